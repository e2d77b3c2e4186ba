// Quoted strings written by ST_PutString and read back by ST_GetString.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "testing/test_prefix.h"
#include "trevane/st.h"

namespace {

// A stream on a file in the test's prefix holding `content`, positioned at its start.
FILE* streamWith(const std::string& content)
{
    // Every call reuses the same path, and mode "w+b" truncates it, so the stream holds only
    // content; rewinding puts the read position back at its first byte.
    const auto path = vantor::testing::prefix() / "quoted.txt";
    FILE* f = std::fopen(path.c_str(), "w+b");
    std::fwrite(content.data(), 1, content.size(), f);
    std::rewind(f);
    return f;
}

// Returns the exact bytes ST_PutString writes for text, quotes included, by reading the same
// stream back from its start.
std::string written(const std::string& text)
{
    FILE* f = streamWith("");
    ST_PutString(f, text.c_str());
    std::string out;
    // A positioning call is needed between writing and reading an update stream, and rewind also
    // moves back to the first written byte.
    std::rewind(f);
    for (int c = std::fgetc(f); c != EOF; c = std::fgetc(f))
        out += static_cast<char>(c);
    std::fclose(f);
    return out;
}

TEST(QuotedStrings, WrittenForm)
{
    struct Case {
        std::string text;
        std::string form;
    };
    // The forms show the encoding: a quote, backslash, tab, backspace and form feed get a
    // backslash escape; line feed and carriage return are escaped and then followed by a real line
    // break; bytes below 0x10 and from 0x80 up become a backslash, a zero and three octal digits,
    // as 0x0f gives \0017 and 0xff gives \0377; bytes 0x10 to 0x1f and 0x7f pass unchanged.
    const Case cases[] = {
        {"a\tb\"c", "\"a\\tb\\\"c\""},
        {"x\\y", "\"x\\\\y\""},
        {"l1\nl2", "\"l1\\n\nl2\""},
        {"r\r", "\"r\\r\n\""},
        {"\b\f", "\"\\b\\f\""},
        {"\x01"
         "7",
         "\"\\0001"
         "7\""}, // three octal digits, so the 7 stays a 7
        {"\x0f", "\"\\0017\""},
        {"\x10\x1f\x7f", "\"\x10\x1f\x7f\""},
        {"\xff", "\"\\0377\""},
        {"\x80", "\"\\0200\""},
        {"", "\"\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(written(c.text), c.form);
}

// Every non-zero byte, alone and followed by each digit, reads back as written.
TEST(QuotedStrings, RoundTripOfEveryByte)
{
    // Byte 0 is left out since it would end the C text; the tails 0, 3 and 7 are octal digits that
    // must not join a preceding octal escape, and 8 is not one.
    for (int byte = 1; byte <= 255; ++byte) {
        for (const char* tail : {"", "0", "3", "7", "8"}) {
            const std::string text = std::string(1, static_cast<char>(byte)) + tail + "x";
            FILE* f = streamWith("");
            ST_PutString(f, text.c_str());
            std::rewind(f);
            // Prefilled so that a reader that wrote nothing, or no terminator, would not compare
            // equal.
            char buffer[16] = "garbage";
            ASSERT_EQ(ST_GetString(f, buffer, sizeof buffer), 1) << "byte " << byte;
            EXPECT_EQ(std::string(buffer), text) << "byte " << byte << " followed by '" << tail << "'";
            std::fclose(f);
        }
    }
}

TEST(QuotedStrings, Reading)
{
    struct Case {
        const char* what;
        std::string stream;
        int size;
        int result;
        std::string text;
        int next; // the next character left in the stream, or EOF
    };
    // Two cases show how much is consumed: with no quote the leading blanks are used up and the
    // buffer is emptied, and with size 4 a longer text keeps three characters, drops the d and
    // leaves the e.
    const Case cases[] = {
        {"white space first", " \t\r\n\f\"ab\"z", 16, 1, "ab", 'z'},
        {"no quote", "  abc", 16, 0, "", 'a'},
        {"raw line feeds ignored", "\"a\nb\r\nc\"", 16, 1, "abc", EOF},
        {"end of stream ends it", "\"abc", 16, 1, "abc", EOF},
        {"escapes", "\"\\\"\\\\\\b\\f\\n\\r\\t\\q\"", 16, 1, "\"\\\b\f\n\r\tq", EOF},
        {"octal of one digit", "\"\\1x\"", 16, 1, "\x01x", EOF},
        {"octal takes at most four digits", "\"\\01234\"", 16, 1,
         "\x53"
         "4",
         EOF},
        {"octal 377", "\"\\377\"", 16, 1, "\xff", EOF},
        {"fits exactly", "\"abc\"", 4, 1, "abc", EOF},
        {"too long keeps size - 1", "\"abcdef\"", 4, 0, "abc", 'e'},
    };
    for (const Case& c : cases) {
        FILE* f = streamWith(c.stream);
        char buffer[16] = "garbage";
        EXPECT_EQ(ST_GetString(f, buffer, c.size), c.result) << c.what;
        EXPECT_EQ(std::string(buffer), c.text) << c.what;
        EXPECT_EQ(std::fgetc(f), c.next) << c.what;
        std::fclose(f);
    }
}

} // namespace
