/*
 * Table-driven checks of the splitting rules: separators at either end, empty middle fields,
 * quotes kept even when unbalanced, and white space kept. It also checks that the char, unsigned
 * char, wide, null and separator-only constructors agree, and that CleanString returns 1 only when
 * a step removed something.
 */
#include "common/field_list_string.h"

#include <gtest/gtest.h>

namespace {

using Fields = std::vector<std::string>;

TEST(FieldListStringTest, SplitsOnTheSeparatorOutsideQuotes)
{
    struct Case {
        const char* text;
        char separator;
        Fields fields;
    };
    const Case cases[] = {
        {"a;b;c", ';', {"a", "b", "c"}},
        {";a", ';', {"", "a"}},
        {"a;", ';', {"a"}},
        {"a;;b", ';', {"a", "", "b"}},
        {"", ';', {}},
        {"\"x;y\";z", ';', {"\"x;y\"", "z"}},
        {"a;\"b;c", ';', {"a", "\"b;c"}},
        {" C:\\IMAGES ; D:\\IMG ", ';', {" C:\\IMAGES ", " D:\\IMG "}},
        {"1,2", ',', {"1", "2"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CFieldListString(c.text, c.separator).m_fields, c.fields) << c.text;
}

TEST(FieldListStringTest, ConstructorsAgree)
{
    const unsigned char bytes[] = "a;b";
    EXPECT_EQ(CFieldListString(bytes, ';').m_fields, (Fields{"a", "b"}));
    // The wide U+00E4 must arrive as its two-byte UTF-8 form, with the separator still splitting
    // after it.
    EXPECT_EQ(CFieldListString(L"\u00e4;b", ';').m_fields, (Fields{"\xC3\xA4", "b"}));
    EXPECT_EQ(CFieldListString(static_cast<const char*>(nullptr), ';').GetSize(), 0);
    // The separator-only constructor has an empty source and so no fields.
    EXPECT_EQ(CFieldListString(';').GetSize(), 0);
}

TEST(FieldListStringTest, CleanStringRunsTheSelectedSteps)
{
    struct Case {
        std::string field;
        int flags;
        char character;
        std::string cleaned;
        int result;
    };
    // The flags are bit sums: 3 trims both ends, 4 strips quotes, 7 trims and then strips, 8
    // removes the given character, and 15 runs every step. An empty field returns 0 whatever the
    // flags are.
    const Case cases[] = {
        {" x ", 3, 0, "x", 1},   {"x", 3, 0, "x", 0},         {" \"x\" ", 4, 0, " x ", 1}, {" \"x\" ", 7, 0, "x", 1},
        {"x\"", 4, 0, "x\"", 0}, {"a-b-c", 8, '-', "abc", 1}, {"abc", 8, '-', "abc", 0},   {"   ", 1, 0, "", 1},
        {"\t\r\n", 2, 0, "", 1}, {"", 15, '-', "", 0},        {"\"", 4, 0, "", 1},
    };
    for (const auto& c : cases) {
        std::string field = c.field;
        EXPECT_EQ(CFieldListString::CleanString(&field, c.flags, c.character), c.result) << "[" << c.field << "]";
        EXPECT_EQ(field, c.cleaned) << "[" << c.field << "] flags " << c.flags;
    }
}

} // namespace
