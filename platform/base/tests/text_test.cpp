/*
 * Tests the text helpers: UTF-8 validation, decoding and encoding of a single code point,
 * Windows-1252 decoding of input that is not UTF-8, ASCII-only case folding, and splitting on a
 * separator. Each table pairs an input with its expected result and is checked case by case, and
 * the case name or input is reported on failure.
 */
#include "base/text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

struct Utf8Case {
    const char* name;
    std::string bytes;
    bool valid;
};

TEST(TextTest, Utf8ValidationRejectsMalformedSequences)
{
    const Utf8Case cases[] = {
        {"ascii", "Bremsscheibe", true},
        {"two-byte",
         "Stra\xC3\x9F"
         "e",
         true},
        {"euro sign", "\xE2\x82\xAC", true},
        {"four-byte", "\xF0\x9F\x98\x80", true},
        {"lone continuation", "\x80", false},
        {"truncated", "\xE2\x82", false},
        {"overlong slash", "\xC0\xAF", false},
        {"surrogate", "\xED\xA0\x80", false},
        {"past U+10FFFF", "\xF4\x90\x80\x80", false},
        {"latin-1 byte",
         "Gr\xF6"
         "\xDF"
         "e",
         false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vantor::isValidUtf8(c.bytes), c.valid) << c.name;
}

TEST(TextTest, Utf8SequencesDecodeAndEncodeOneCodePointAtATime)
{
    struct Case {
        std::string bytes;
        std::size_t length;
        char32_t codePoint;
    };
    const Case cases[] = {
        {"A", 1, U'A'},
        {"\xC3\x9F", 2, 0xDF},
        {"\xE2\x82\xAC", 3, 0x20AC},
        {"\xF0\x9F\x98\x80", 4, 0x1F600},
        {"\xF4\x8F\xBF\xBF", 4, 0x10FFFF},
    };
    for (const auto& c : cases) {
        char32_t cp = 0;
        // The leading "x" makes decoding start at offset 1, so the returned length and code point
        // must come from that position rather than the start of the string. Encoding then appends
        // after the same "x".
        EXPECT_EQ(vantor::decodeUtf8At("x" + c.bytes, 1, cp), c.length) << c.bytes;
        EXPECT_EQ(cp, c.codePoint) << c.bytes;
        std::string out = "x";
        vantor::appendUtf8(out, c.codePoint);
        EXPECT_EQ(out, "x" + c.bytes);
    }
    // Each malformed input must decode to length 0; the last one has its sequence broken by an
    // ASCII byte.
    for (const std::string bad : {"\x80", "\xE2\x82", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2(\xAC"}) {
        char32_t cp = 0;
        EXPECT_EQ(vantor::decodeUtf8At(bad, 0, cp), 0u) << bad;
    }
}

TEST(TextTest, LegacyBytesDecodeAsWindows1252)
{
    // Input that is not valid UTF-8 is read byte by byte as Windows-1252 and returned as UTF-8.
    EXPECT_EQ(vantor::decodeLegacyText("Gr\xF6\xDF"
                                       "e"),
              "Gr\xC3\xB6\xC3\x9F"
              "e");
    EXPECT_EQ(vantor::decodeLegacyText("\x80 10"), "\xE2\x82\xAC 10");
    EXPECT_EQ(vantor::decodeLegacyText("\x81"), "\xEF\xBF\xBD");
    // Valid UTF-8 is never decoded twice.
    EXPECT_EQ(vantor::decodeLegacyText("Gr\xC3\xB6\xC3\x9F"
                                       "e"),
              "Gr\xC3\xB6\xC3\x9F"
              "e");
}

TEST(TextTest, AsciiCaseFoldingLeavesOtherBytesAlone)
{
    EXPECT_TRUE(vantor::iequalsAscii("KVO-0312.MDB", "kvo-0312.mdb"));
    EXPECT_FALSE(vantor::iequalsAscii("KVO", "KVO "));
    // Only ASCII letters change: the multi-byte sequence passes through untouched while the
    // trailing L is lowered.
    EXPECT_EQ(vantor::toLowerAscii("\xC3\x96L"), "\xC3\x96l");
    EXPECT_EQ(vantor::toUpperAscii("about/left"), "ABOUT/LEFT");
}

TEST(TextTest, SplitKeepsEveryFieldBetweenSeparators)
{
    struct Case {
        std::string_view text;
        char separator;
        std::vector<std::string> fields;
    };
    const Case cases[] = {
        {"", ',', {""}},
        {"KVO", ',', {"KVO"}},
        {"KVO,YRN,EQUIVALENTS", ',', {"KVO", "YRN", "EQUIVALENTS"}},
        {",a,,b,", ',', {"", "a", "", "b", ""}},
        {",", ',', {"", ""}},
        {"Arvo/J - 1988", '/', {"Arvo", "J - 1988"}},
        {"line 1\r\nline 2\n", '\n', {"line 1\r", "line 2", ""}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vantor::split(c.text, c.separator), c.fields) << '"' << c.text << '"';
}

} // namespace
