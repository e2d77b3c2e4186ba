// formatText: the conversions bundle texts use, missing and surplus arguments, and the
// conversions it refuses to act on.
#include "base/format.h"

#include <gtest/gtest.h>

namespace vantor {
namespace {

TEST(FormatText, EachConversionAsTheWindowsProgramsPrintedIt)
{
    struct Case {
        const char* format;
        std::vector<FormatArg> args;
        const char* expected;
    };
    const Case cases[] = {
        {"Error code %d.", {3021}, "Error code 3021."},
        {"%d", {-17}, "-17"},
        {"%i|%ld|%hd", {1, -2L, short(3)}, "1|-2|3"},
        {"%u %lu", {4000000000u, 7ul}, "4000000000 7"},
        {"%u", {-1}, "4294967295"}, // a 32-bit program's unsigned view of -1
        {"%c - %d", {'B', 12}, "B - 12"},
        {"%c", {65}, "A"},
        {"%x|%X|%lX", {255, 255, 0xABCDu}, "ff|FF|ABCD"},
        {"%08lX", {0x80040154u}, "80040154"},
        {"%08lX", {static_cast<std::int32_t>(0x80040154u)}, "80040154"}, // the HRESULT as a signed long
        {"%08lX", {0x7Eu}, "0000007E"},
        {"%04d", {7}, "0007"},
        {"%04d", {-7}, "-007"},
        {"%04d", {123456}, "123456"},
        {"%-6s|", {"ab"}, "ab    |"},
        {"%6s|", {"ab"}, "    ab|"},
        {"%s/%d", {"C:\\TOVI", 5}, "C:\\TOVI/5"},
        {"%s", {std::string("a %d inside a value stays")}, "a %d inside a value stays"},
        {"100%% of %s", {"it"}, "100% of it"},
        {"%d and %s", {"text for %d", 4}, "text for %d and 4"}, // typed: no reinterpretation
        {"%s", {42}, "42"},
        {"", {1}, ""},
        {"trailing %", {}, "trailing %"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(formatText(c.format, c.args), c.expected);
    }
}

TEST(FormatText, MissingArgumentsPrintNothingAndSurplusOnesAreIgnored)
{
    EXPECT_EQ(formatText("Section %s of %s, page %04d.", {"A1"}), "Section A1 of , page .");
    EXPECT_EQ(formatText("%d", {1, 2, "three"}), "1");
    EXPECT_EQ(formatText("no conversions", {"x"}), "no conversions");
}

TEST(FormatText, RefusesConversionsItDoesNotKnowAndTakesNoArgumentForThem)
{
    struct Case {
        const char* format;
        const char* expected;
    };
    const Case cases[] = {
        {"%n%d", "%n1"}, // never writes through an argument
        {"%ln%d", "%ln1"},
        {"%p %d", "%p 1"},
        {"%f %d", "%f 1"},
        {"%*d|%d", "%*d|1"},
        {"%.3s|%s", "%.3s|1"},
        {"%65d|%d", "%65d|1"}, // a width past the limit
        {"%1000000000d|%d", "%1000000000d|1"},
        {"%lld %d", "%ll"
                    "d 1"}, // only one length letter
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(formatText(c.format, {1, 2}), c.expected);
    }
}

} // namespace
} // namespace vantor
