// The writer's output, byte for byte, for a table of small modules. Every expected byte is spelled
// out from the file layout: header fields, the code area, static offsets, symbol records (with
// their lengths worked out by hand), frames newest first with entries by offset.
#include "qzm_test_support.h"
#include "testing/test_prefix.h"

#include <gtest/gtest.h>

#include <ctime>
#include <functional>

using namespace qzmtest;

namespace {

// Each case pairs the writer calls with the bytes expected from them; the test compares the two
// once the time stamp has been taken over.
struct LayoutCase {
    const char* label;
    // Writes the module to the given path (without extension unless the case needs one) and
    // returns the path of the file written.
    std::function<std::string(const std::string& base)> write;
    std::function<ByteVector()> expected;
};

void mustSucceed(int status)
{
    // The failure message carries QZM_Message's text for the status.
    ASSERT_EQ(status, 0) << QZM_Message(status);
}

const LayoutCase kCases[] = {
    {"code, static offset, start symbol, two types, external, one frame",
     [](const std::string& base) {
         QzmModule* m = nullptr;
         // The module name "demo" is passed on its own, apart from the path base/demo.
         mustSucceed(QZM_NewNameModule(&m, (base + "/demo").c_str(), 0, "1.0", "demo"));
         const unsigned char code[] = {1, 2, 3, 4, 5};
         EXPECT_EQ(QZM_Code(m, code, 5), 0u);
         QZM_SetStaticSize(m, 8);
         // Static size 8 and one static offset of 2 give the header staticSize 8 and staticCount
         // 1, and a big-endian 2 after the code.
         QZM_StaticData(m, 2);
         // The writer adds START, $demo and the CODE type to main and ext, which makes the five
         // symbols expected.
         mustSucceed(QZM_Symbol(m, QZM_ENTRY_POINT, "main", "CODE", 0));
         mustSucceed(QZM_Symbol(m, QZM_EXTERNAL, "ext", "CODE", 3));
         QzmFrame* f = nullptr;
         mustSucceed(QZMD_Frame(m, &f, "F1", QZMD_FUNCTION, 4, 10));
         mustSucceed(QZMD_Entry(f, nullptr, "x", "INT", 0x1000, 1, 0));
         // Closed with 1 as the first argument, where the other cases pass 0.
         mustSucceed(QZM_CloseModule(m, 1, 1));
         return base + "/demo.qzm";
     },
     [] {
         // code 162..166; the static table opens with an odd code size: header says 6, table at 167.
         Bytes b = header({.name = "demo",
                           .toolVersion = "1.0",
                           .flags = 0x11,
                           .codeOffset = 162,
                           .codeSize = 6,
                           .staticOffset = 167,
                           .staticCount = 1,
                           .staticSize = 8,
                           .symbolOffset = 171,
                           .symbolCount = 5,
                           .frameOffset = 239,
                           .frameCount = 1,
                           .length = 349,
                           .lastFrame = 239});
         b.raw({1, 2, 3, 4, 5}).be32(2);
         b.symbol(0, 0, 14, 2, "START").symbol(0, 0, 14, 0, "$demo").symbol(1, 0, 14, 2, "CODE");
         // main is class 4 with type 1, CODE. ext is class 1 with value 3, and its record is 8 + 3
         // + 1 = 12 bytes, already even.
         b.symbol(0, 1, 14, 4, "main").symbol(3, 1, 12, 1, "ext");
         b.frame("F1", 0, 4, 10, 1).entry("x", "INT", 0x1000, 1, 0);
         b.zeros(1); // the byte that the rounded code size adds
         return b.bytes();
     }},
    {"odd code and nothing else keeps its size",
     [](const std::string& base) {
         QzmModule* m = nullptr;
         mustSucceed(QZM_NewModule(&m, (base + "/plain").c_str(), 2, "2.4", 0));
         const unsigned char code[] = {9, 8, 7, 6, 5};
         QZM_Code(m, code, 5);
         mustSucceed(QZM_CloseModule(m, 0, 1));
         return base + "/plain.qzm";
     },
     [] {
         Bytes b = header(
             {.name = "plain", .tool = 2, .toolVersion = "2.4", .codeOffset = 162, .codeSize = 5, .length = 167});
         b.raw({9, 8, 7, 6, 5});
         return b.bytes();
     }},
    {"odd code then symbols, names of odd and even length",
     [](const std::string& base) {
         QzmModule* m = nullptr;
         // The path carries its own extension .mod, and the module name syms is taken from the
         // path. The empty tool version leaves that header field at its default.
         mustSucceed(QZM_NewModule(&m, (base + "/syms.mod").c_str(), 4, "", 0));
         const unsigned char code[] = {1, 1, 1, 1, 1};
         QZM_Code(m, code, 5);
         mustSucceed(QZM_Symbol(m, QZM_GLOBAL, "abc", "T", 9));
         // -1 is stored as 0xFFFFFFFF.
         mustSucceed(QZM_Symbol(m, QZM_LOCAL, "abcd", "T", -1));
         mustSucceed(QZM_CloseModule(m, 0, 1));
         return base + "/syms.mod";
     },
     [] {
         // TYPE "T": 8 + 1 + 1 = 10; "abc": 8 + 3 + 1 = 12; "abcd": 8 + 4 + 1 = 13, padded to 14.
         Bytes b = header({.name = "syms",
                           .tool = 4,
                           .codeOffset = 162,
                           .codeSize = 6,
                           .symbolOffset = 167,
                           .symbolCount = 3,
                           .length = 203});
         // The header says code size 6, yet the symbols sit at 167. Length 203 = 167 + 10 + 12 +
         // 14 counts up to the padded last record, and the rounding byte follows outside it.
         b.raw({1, 1, 1, 1, 1});
         b.symbol(0, 0, 10, 2, "T").symbol(9, 0, 12, 0, "abc").symbol(0xFFFFFFFF, 0, 14, 3, "abcd");
         b.zeros(1);
         return b.bytes();
     }},
    {"frames newest first, entries by offset, no code",
     [](const std::string& base) {
         QzmModule* m = nullptr;
         mustSucceed(QZM_NewModule(&m, (base + "/frames").c_str(), 1, "9", 0));
         QzmFrame* a = nullptr;
         // A is declared first but written last; its line number -2 is kept as given.
         mustSucceed(QZMD_Frame(m, &a, "A", QZMD_RECORD, 12, -2));
         mustSucceed(QZMD_Frame(m, nullptr, "B", QZMD_ENUMERATION, 0, 7));
         mustSucceed(QZMD_Entry(a, nullptr, "e1", "INT", 0, 1, 8));
         mustSucceed(QZMD_Entry(a, nullptr, "e2", "BYTE", 0, 2, 0));
         mustSucceed(QZMD_Entry(a, nullptr, "e3", "REAL", 0x1000, 1, 8));
         mustSucceed(QZMD_Entry(a, nullptr, "e4", "INT", 0, 1, 4));
         mustSucceed(QZM_CloseModule(m, 0, 1));
         return base + "/frames.qzm";
     },
     [] {
         // B (40 bytes) at 162, then A at 202 with four entries: 202 + 40 + 280 = 522.
         Bytes b = header({.name = "frames",
                           .tool = 1,
                           .toolVersion = "9",
                           .frameOffset = 162,
                           .frameCount = 2,
                           .length = 522,
                           .lastFrame = 202});
         b.frame("B", 4, 0, 7, 0);
         b.frame("A", 3, 12, -2, 4);
         // Entries are in offset order, and the two at offset 8 keep their declaration order, e1
         // before e3.
         b.entry("e2", "BYTE", 0, 2, 0).entry("e4", "INT", 0, 1, 4);
         b.entry("e1", "INT", 0, 1, 8).entry("e3", "REAL", 0x1000, 1, 8);
         return b.bytes();
     }},
    {"types placed before their first user; a VALUEREF sets the externals flag",
     [](const std::string& base) {
         QzmModule* m = nullptr;
         mustSucceed(QZM_NewModule(&m, (base + "/types").c_str(), 0, "1", 0));
         // INT becomes type 0 with its record placed before a, and b reuses it. REAL becomes type
         // 1, placed just before c.
         mustSucceed(QZM_Symbol(m, QZM_LOCAL, "a", "INT", 1));
         mustSucceed(QZM_Symbol(m, QZM_VALUEREF, "b", "INT", 2));
         mustSucceed(QZM_Symbol(m, QZM_LOCAL, "c", "REAL", 3));
         mustSucceed(QZM_CloseModule(m, 0, 1));
         return base + "/types.qzm";
     },
     [] {
         Bytes b = header({.name = "types",
                           .toolVersion = "1",
                           .flags = 0x10,
                           .symbolOffset = 162,
                           .symbolCount = 5,
                           .length = 218});
         // "INT" takes 8 + 3 + 1 = 12 bytes, each one-letter name 10, and "REAL" 8 + 4 + 1 = 13,
         // padded to 14. In all, 162 + 12 + 10 + 10 + 14 + 10 = 218.
         b.symbol(0, 0, 12, 2, "INT").symbol(1, 0, 10, 3, "a").symbol(2, 0, 10, 6, "b");
         b.symbol(1, 0, 14, 2, "REAL").symbol(3, 1, 10, 3, "c");
         return b.bytes();
     }},
    {"code variables sorted by value, a range ending where the next begins joins it",
     [](const std::string& base) {
         QzmModule* m = nullptr;
         mustSucceed(QZM_NewModule(&m, (base + "/ranges").c_str(), 0, "1", 0));
         mustSucceed(QZM_Symbol(m, QZM_CODE_VAR_START, "v", "INT", 4));
         mustSucceed(QZM_Symbol(m, QZM_CODE_VAR_END, "v", "INT", 10));
         mustSucceed(QZM_Symbol(m, QZM_CODE_VAR_START, "w", "INT", 10));
         mustSucceed(QZM_Symbol(m, QZM_CODE_VAR_END, "w", "INT", 20));
         mustSucceed(QZM_Symbol(m, QZM_GLOBAL, "g", "INT", 7));
         mustSucceed(QZM_Symbol(m, QZM_CODE_VAR_START, "x", "INT", 0));
         mustSucceed(QZM_Symbol(m, QZM_CODE_VAR_END, "y", "INT", 20));
         mustSucceed(QZM_CloseModule(m, 0, 1));
         return base + "/ranges.qzm";
     },
     [] {
         // Sorted: start x 0, start v 4, end v 10, start w 10, end y 20, end w 20. The end at 10
         // and the start at 10 are left out; two ends of equal value are both kept.
         Bytes b = header({.name = "ranges", .toolVersion = "1", .symbolOffset = 162, .symbolCount = 6, .length = 224});
         // g stays ahead of all the code variables, though x and v have lower values. Length is
         // 162 + 12 + 5 × 10 = 224.
         b.symbol(0, 0, 12, 2, "INT").symbol(7, 0, 10, 0, "g");
         b.symbol(0, 0, 10, 7, "x").symbol(4, 0, 10, 7, "v").symbol(20, 0, 10, 8, "y").symbol(20, 0, 10, 8, "w");
         return b.bytes();
     }},
};

class LayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutTest, WritesTheExpectedBytes)
{
    const LayoutCase& c = GetParam();
    // Wall-clock seconds taken before and after the write bound the stamp the writer puts at bytes
    // 40 to 43.
    std::uint32_t before = std::uint32_t(std::time(nullptr));
    std::string path = c.write(vantor::testing::prefix().string());
    std::uint32_t after = std::uint32_t(std::time(nullptr));
    ByteVector actual = readFile(path);
    ByteVector expected = c.expected();
    // Guards the reads of bytes 40 to 43 below.
    ASSERT_GE(actual.size(), 44u);
    // The time stamp is the time of creation; check it, then take it over for the comparison.
    std::uint32_t stamp = (std::uint32_t(actual[40]) << 24) | (actual[41] << 16) | (actual[42] << 8) | actual[43];
    EXPECT_GE(stamp, before);
    EXPECT_LE(stamp, after);
    // Copying the stamp into the expected bytes leaves it as the only field exempt from the byte
    // comparison.
    std::copy(actual.begin() + 40, actual.begin() + 44, expected.begin() + 40);
    // Sizes are checked on their own, apart from the search for the first differing byte.
    EXPECT_EQ(actual.size(), expected.size());
    EXPECT_EQ(firstDifference(actual, expected), -1) << c.label;
}

// Tests are named Case0 to Case5 by index, since the labels hold spaces and commas that gtest does
// not allow in names.
INSTANTIATE_TEST_SUITE_P(Modules, LayoutTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<LayoutCase>& p) {
                             return "Case" + std::to_string(p.index);
                         });

} // namespace
