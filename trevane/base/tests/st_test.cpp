// Bounded strings, case, wildcards and number conversions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "trevane/st.h"

namespace {

TEST(BoundedStrings, CopyAppendConcatStayWithinSize)
{
    struct Case {
        const char* what;
        int size;
        const char* start; // destination before the call
        const char* expect;
    };
    // ST_Copy keeps at most size - 1 characters and terminates them; a size of zero or less writes
    // nothing, not even a terminator, and dest is returned in each case.
    const Case copies[] = {
        {"fits", 10, "zzzzzzzzz", "hello"},
        {"cut to size - 1", 4, "zzzzzzzzz", "hel"},
        {"size 1 leaves it empty", 1, "zzzzzzzzz", ""},
        {"size 0 leaves it untouched", 0, "zzzzzzzzz", "zzzzzzzzz"},
        {"negative size leaves it untouched", -3, "zzzzzzzzz", "zzzzzzzzz"},
    };
    for (const Case& c : copies) {
        char dest[16];
        std::strcpy(dest, c.start);
        EXPECT_EQ(ST_Copy(dest, c.size, "hello"), dest) << c.what;
        EXPECT_STREQ(dest, c.expect) << c.what;
    }

    // Size counts the whole destination, existing text included: "ab" plus "cde" in 4 bytes leaves
    // room for one more character, giving "abc", and with size 3 "ab" already fills it.
    const Case appends[] = {
        {"fits", 10, "ab", "abcde"},
        {"whole stays within size", 4, "ab", "abc"},
        {"full destination unchanged", 3, "ab", "ab"},
        {"size 0 untouched", 0, "ab", "ab"},
    };
    for (const Case& c : appends) {
        char dest[16];
        std::strcpy(dest, c.start);
        EXPECT_EQ(ST_Append(dest, c.size, "cde"), dest) << c.what;
        EXPECT_STREQ(dest, c.expect) << c.what;
    }

    char dest[16] = "zzz";
    // The list ends at a null pointer, cast so that the variadic reader gets the pointer type it
    // reads; with size 6 the output is cut after five characters, across source boundaries.
    EXPECT_STREQ(ST_Concat(dest, 6, "ab", "cd", "ef", static_cast<const char*>(nullptr)), "abcde");
    EXPECT_STREQ(ST_Concat(dest, 16, static_cast<const char*>(nullptr)), "");
    EXPECT_STREQ(ST_Concat(dest, 16, "a", "", "b", static_cast<const char*>(nullptr)), "ab");
    std::strcpy(dest, "keep");
    // Unlike ST_Copy, a zero size makes ST_Concat return nullptr, and the destination keeps its
    // text.
    EXPECT_EQ(ST_Concat(dest, 0, "x", static_cast<const char*>(nullptr)), nullptr);
    EXPECT_STREQ(dest, "keep");
}

TEST(BoundedStrings, FindAndCase)
{
    const char* text = "abcabc";
    EXPECT_EQ(ST_FindString(text, "ca"), text + 2);
    // An empty pattern is found at the end of the text, text + 6, not at its start.
    EXPECT_EQ(ST_FindString(text, ""), text + 6);
    EXPECT_EQ(ST_FindString(text, "x"), nullptr);

    char buffer[8];
    EXPECT_STREQ(ST_Upper(buffer, 8, "mIxed-1"), "MIXED-1");
    EXPECT_STREQ(ST_Lower(buffer, 4, "MIXED"), "mix");
    std::strcpy(buffer, "InPlace");
    // Source and destination may be the same buffer.
    EXPECT_STREQ(ST_Upper(buffer, 8, buffer), "INPLACE");

    struct Compare {
        const char* a;
        const char* b;
        int result;
    };
    // The result is exactly -1, 0 or 1 after case folding, so "b" follows "A", and a proper prefix
    // orders first.
    for (const Compare& c : {Compare{"abc", "ABC", 0}, Compare{"abc", "abd", -1}, Compare{"b", "A", 1},
                             Compare{"ab", "abc", -1}, Compare{"abc", "ab", 1}, Compare{"", "", 0}}) {
        EXPECT_EQ(ST_CompareCI(c.a, c.b), c.result) << c.a << " vs " << c.b;
    }
    // The second argument is the prefix: a text shorter than it gives 0, and an empty prefix
    // matches.
    EXPECT_EQ(ST_StartsCI("Module.QZM", "module"), 1);
    EXPECT_EQ(ST_StartsCI("Mod", "module"), 0);
    EXPECT_EQ(ST_StartsCI("anything", ""), 1);

    // Lists end at a null pointer; the result is the index of the case-blind match ("TWO" gives 1)
    // or -1 when there is none.
    const char* const list[] = {"one", "Two", "three", nullptr};
    const char* const empty[] = {nullptr};
    EXPECT_EQ(ST_ListSearchCI("TWO", list), 1);
    EXPECT_EQ(ST_ListSearchCI("four", list), -1);
    EXPECT_EQ(ST_ListSearchCI("one", empty), -1);
}

TEST(Wildcards, PatternLanguage)
{
    struct Case {
        const char* pattern;
        const char* text;
        int match;
    };
    // The cases fix the language: * takes any run, empty included; ? takes exactly one character;
    // [..] takes one from a set and [~..] one outside it; a backslash escapes the next character,
    // ] inside a set too; + repeats the next item zero or more times, so +ab matches aaab and b.
    // The whole text must match, and case counts.
    const Case cases[] = {
        {"a*c", "abbc", 1},  {"a*c", "ac", 1},        {"a*c", "abcd", 0}, {"*", "", 1},      {"", "", 1},
        {"", "a", 0},        {"a?c", "ac", 0},        {"a?c", "abc", 1},  {"?", "", 0},      {"[~ab]x", "cx", 1},
        {"[~ab]x", "ax", 0}, {"[ab]x", "bx", 1},      {"[ab]", "", 0},    {"[\\]]", "]", 1}, {"+[ab]c", "abac", 1},
        {"+[ab]c", "c", 1},  {"+[ab]c", "abxc", 0},   {"+ab", "aaab", 1}, {"+ab", "b", 1},   {"\\*", "*", 1},
        {"\\*", "x", 0},     {"a*b*c", "aXbYbZc", 1}, {"abc", "ABC", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ST_Match(c.pattern, c.text), c.match) << c.pattern << " against " << c.text;
    EXPECT_EQ(ST_MatchCI("A*", "abc"), 1);
    // Both pattern and text are folded, so [x]Y? matches xyz.
    EXPECT_EQ(ST_MatchCI("[x]Y?", "xyz"), 1);
}

TEST(Numbers, IntegerToText)
{
    struct Case {
        int32_t value;
        int base;
        const char* text;
    };
    // Base 0 writes signed decimal, 1 octal and 2 upper-case hexadecimal of the 32 bits taken
    // unsigned, so -1 gives 37777777777 and FFFFFFFF, and 8 in base 1 gives 10.
    const Case cases[] = {
        {0, 0, "0"},         {-12, 0, "-12"}, {INT32_MIN, 0, "-2147483648"}, {8, 1, "10"}, {-1, 1, "37777777777"},
        {-1, 2, "FFFFFFFF"}, {255, 2, "FF"},  {2147483647, 0, "2147483647"},
    };
    for (const Case& c : cases) {
        char buffer[ST_INTCHAR_SIZE];
        EXPECT_STREQ(ST_IntChar(buffer, c.value, c.base), c.text) << c.value << " base " << c.base;
    }
    char buffer[ST_INTCHAR_SIZE];
    EXPECT_EQ(ST_IntChar(buffer, 1, 3), nullptr);
}

TEST(Numbers, TextToInteger)
{
    struct Case {
        const char* text;
        int base;
        bool read;     // a position is returned
        int32_t value; // stored value
        int used;      // characters used when read
    };
    // Base 3 takes the base from the text: 0x means hexadecimal, a leading 0 octal, otherwise
    // decimal, and a sign forces decimal. Reading stops at the first character outside the base,
    // so 778 in base 1 is 077, 63, using two characters. A failed read still stores 0; an overflow
    // stores INT32_MAX or INT32_MIN in decimal and -1, all bits set, in hexadecimal.
    const Case cases[] = {
        {"0x1F", 3, true, 31, 4},
        {"017", 3, true, 15, 3},
        {"-12", 3, true, -12, 3},
        {"+7z", 3, true, 7, 2},
        {"-012", 3, true, -12, 4}, // a sign forces decimal
        {"0", 3, true, 0, 1},
        {"19", 3, true, 19, 2},
        {"0xg", 3, false, 0, 0}, // no hexadecimal digit after "0x"
        {"x", 0, false, 0, 0},
        {"-", 0, false, 0, 0},
        {"123abc", 0, true, 123, 3},
        {"778", 1, true, 63, 2},
        {"fFz", 2, true, 255, 2},
        {"FFFFFFFF", 2, true, -1, 8},
        {"2147483647", 0, true, 2147483647, 10},
        {"-2147483648", 0, true, INT32_MIN, 11},
        // beyond 32 bits: the value saturates and the call fails
        {"2147483648", 0, false, 2147483647, 0},
        {"-2147483649", 0, false, INT32_MIN, 0},
        {"99999999999999999999", 3, false, 2147483647, 0},
        {"100000000", 2, false, -1, 0},
        {"0x100000000", 3, false, -1, 0},
    };
    for (const Case& c : cases) {
        // The sentinel shows whether anything was stored; only the unknown base leaves it in
        // place.
        int32_t value = 555;
        const char* end = ST_CharInt(c.text, &value, c.base);
        EXPECT_EQ(end != nullptr, c.read) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
        if (c.read && end != nullptr) {
            EXPECT_EQ(end - c.text, c.used) << c.text;
        }
    }
    int32_t value = 555;
    EXPECT_EQ(ST_CharInt("12", &value, 7), nullptr);
    EXPECT_EQ(value, 555) << "an unknown base stores nothing";
}

TEST(Numbers, TextToDouble)
{
    struct Case {
        const char* text;
        bool read;
        double value;
        int used;
    };
    // A point must be followed by a digit, while digits before it are optional; there is no
    // exponent, so 1e5 reads 1 using one character, and an integer part past 32 bits still reads.
    const Case cases[] = {
        {"-.25", true, -0.25, 4},
        {".5", true, 0.5, 2},
        {"5", true, 5.0, 1},
        {"+12.5x", true, 12.5, 5},
        {"5.", false, 0, 0},
        {".", false, 0, 0},
        {"-", false, 0, 0},
        {"x", false, 0, 0},
        {"1e5", true, 1.0, 1},                    // no exponent
        {"0.1234567891", true, 0.1234567891, 12}, // ten fraction digits keep their worth
        {"12345678901.5", true, 12345678901.5, 13},
    };
    for (const Case& c : cases) {
        double value = -99;
        const char* end = ST_CharFloat(c.text, &value);
        EXPECT_EQ(end != nullptr, c.read) << c.text;
        if (c.read && end != nullptr) {
            EXPECT_DOUBLE_EQ(value, c.value) << c.text;
            EXPECT_EQ(end - c.text, c.used) << c.text;
        }
    }
}

} // namespace
