// The verifier against a table of modules, sound and corrupted, laid out byte by byte with the raw
// module functions; and the disassembly's line format.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "pcode_check.h"
#include "trevane/qzm.h"

namespace {

// One symbol put after the two TYPE symbols. In the cases below, a GLOBAL's value must be an
// instruction start and an EXTERNAL's the offset of an instruction's operand.
struct Sym {
    const char* name;
    int symbolClass;
    unsigned type; // index among the TYPE symbols below
    int32_t value;
};

// A module given by its parts, which image() lays out with the raw module functions; empty parts
// are simply not put.
struct Module {
    std::vector<unsigned char> code;
    std::vector<Sym> symbols;
    std::vector<uint32_t> staticOffsets;
    uint32_t staticSize = 0;
    // frame: size and entry offsets in file order
    std::vector<std::pair<int, std::vector<int>>> frames;
};

// Every part but the code has a default, so a table row names only what its case needs.
Module mod(std::vector<unsigned char> code, std::vector<Sym> symbols = {}, std::vector<uint32_t> staticOffsets = {},
           uint32_t staticSize = 0, std::vector<std::pair<int, std::vector<int>>> frames = {})
{
    Module m;
    m.code = std::move(code);
    m.symbols = std::move(symbols);
    m.staticOffsets = std::move(staticOffsets);
    m.staticSize = staticSize;
    m.frames = std::move(frames);
    return m;
}

// Types: 0 "CODE", 1 "STRINGS".
std::vector<unsigned char> image(const Module& m)
{
    unsigned char* image = QZMR_NewModule("T", QZM_TOOL_JEXA7, "1", 0);
    // Empty code is not put at all, so such a module gets no code from this helper.
    if (!m.code.empty())
        QZMR_PutCode(&image, m.code.data(), uint32_t(m.code.size()));
    for (uint32_t offset : m.staticOffsets)
        QZMR_PutStaticOffset(&image, offset);
    QZMR_SetStaticSize(image, m.staticSize);
    std::vector<unsigned char*> blocks;
    for (const char* type : {"CODE", "STRINGS"}) {
        // blocks.size() is read before the push, so CODE gets the value 0 and STRINGS 1, the
        // indices a Sym's type refers to.
        blocks.push_back(QZMR_NewSymbol(type, QZM_TYPE, 0, int32_t(blocks.size())));
        QZMR_PutSymbol(&image, blocks.back());
    }
    for (const Sym& s : m.symbols) {
        unsigned char* record = QZMR_NewSymbol(s.name, s.symbolClass, s.type, s.value);
        QZMR_PutSymbol(&image, record);
        QZMR_DeleteSymbol(record);
    }
    for (unsigned char* b : blocks)
        QZMR_DeleteSymbol(b);
    // Entries are put in the listed order, so an out-of-order frame reaches the verifier unsorted.
    // Every frame is named f and every entry e, the names the expected messages quote.
    for (const auto& frame : m.frames) {
        unsigned char* f = QZMR_NewFrame("f", 0, frame.first, 1);
        QZMR_PutFrame(&image, f);
        for (int offset : frame.second) {
            unsigned char* e = QZMR_NewEntry("e", "INT", 0, 1, offset);
            QZMR_PutEntry(&image, e);
            QZMR_DeleteEntry(e);
        }
        QZMR_DeleteFrame(f);
    }
    unsigned char* buffer = nullptr;
    uint32_t size = 0;
    // The completed bytes are copied into the vector before the module is deleted.
    QZMR_CompleteModule(image, 0, &buffer, &size);
    std::vector<unsigned char> bytes(buffer, buffer + size);
    QZMR_DeleteModule(image);
    return bytes;
}

// The result is "ok" or the verifier's first fault, so each case compares one string either way.
std::string verdict(const Module& m)
{
    std::vector<unsigned char> bytes = image(m);
    std::string reason;
    return vantor::qzmdump::verify(bytes.data(), bytes.size(), nullptr, &reason) ? "ok" : reason;
}

TEST(Verifier, AcceptsSoundModulesAndNamesEachFault)
{
    // Strings "HI\0" at 0..2, code from 4 (".$CODE"): LCA at 4 with its operand at 5.
    auto withString = [](int32_t displacement) {
        Module m;
        // Bytes 0..3 lie before the code start of 4 that t.$CODE sets. LCA at 4 takes a big-endian
        // displacement counted from its operand at 5, so -5 reaches offset 0 and 100 reaches 105
        // (0x69).
        m.code = {0x48, 0x49, 0x00, 0x00, 0x28};
        // Shifts 24, 16, 8 and 0 write the most significant byte first; for example -5 gives FF FF
        // FF FB.
        for (int shift = 24; shift >= 0; shift -= 8)
            m.code.push_back(uint8_t(uint32_t(displacement) >> shift));
        m.code.push_back(0x50);
        m.symbols = {{"T.STRINGS", QZM_GLOBAL, 1, 0}, {"t.$CODE", QZM_GLOBAL, 0, 4}};
        return m;
    };
    // Jump targets count from the operand's own offset. 43 00 02 at 0 reaches 1+2=3, 00 04 reaches
    // 5 inside MLIT's operand, and JZ's 7F 00 reaches 1+0x7F00=0x7F01. SWITCH entries count the
    // same way: DEFAULT at 2 with 4 and CASE at 4 with 2 both reach STOP at 6, while CASE with 0
    // stays at its own offset 4.
    struct Case {
        const char* what;
        Module module;
        const char* expected;
    } cases[] = {
        // JUMP at 0, operand at 1; MLIT at 3 with its operand at 4..5; STOP at 6.
        {"jump to an instruction", mod({0x43, 0x00, 0x02, 0x21, 0x00, 0x05, 0x50}), "ok"},
        {"jump into an operand", mod({0x43, 0x00, 0x04, 0x21, 0x00, 0x05, 0x50}),
         "JUMP at 00000000 goes to 00000005, which is not an instruction start"},
        {"jump outside the code", mod({0x44, 0x7F, 0x00, 0x50}),
         "JZ at 00000000 goes to 00007F01, which is not an instruction start"},
        // SWITCH 1: default and one entry, each counted from its own first byte.
        {"switch table", mod({0x53, 0x01, 0x00, 0x04, 0x00, 0x02, 0x50, 0x50}), "ok"},
        {"switch entry into the table", mod({0x53, 0x01, 0x00, 0x04, 0x00, 0x00, 0x50, 0x50}),
         "CASE at 00000004 goes to 00000004, which is not an instruction start"},
        {"string start", withString(0 - 5), "ok"},
        {"string middle", withString(1 - 5), "LCA at 00000004 refers to 00000001, which is not the start of a string"},
        {"string outside the code", withString(100), "LCA at 00000004 refers to 00000069, outside the code"},
        {"undeclared opcode", mod({0x5A, 0x50}), "undeclared opcode 90 at 00000000"},
        {"user opcode without EXTREF", mod({0x96, 0x50}), "undeclared opcode 150 at 00000000"},
        {"user opcode with EXTREF", mod({0x96, 0x50}, {{"$T", QZM_EXTREF, 0, 1}}), "ok"},
        {"static offset in range", mod({0x26, 0x00, 0x00, 0x00, 0x0C, 0x50}, {}, {1}, 16), "ok"},
        {"static offset beyond the static size", mod({0x26, 0x00, 0x00, 0x00, 0x40, 0x50}, {}, {1}, 16),
         "static offset 00000001 holds 64, beyond the static size 16"},
        {"static offset not on an LSA", mod({0x22, 0x00, 0x00, 0x00, 0x00, 0x50}, {}, {1}, 16),
         "static offset 00000001 is not the operand of an LSA"},
        {"external on a CALL operand", mod({0x49, 0, 0, 0, 0, 0x4A}, {{"M.F", QZM_EXTERNAL, 0, 1}}), "ok"},
        {"external inside an instruction", mod({0x49, 0, 0, 0, 4, 0x4A}, {{"M.F", QZM_EXTERNAL, 0, 2}}),
         "symbol 'M.F' at 00000002 is not an instruction's operand"},
        {"external to a function of the module",
         mod({0x49, 0, 0, 0, 0, 0x4A}, {{"M.F", QZM_GLOBAL, 0, 5}, {"M.F", QZM_EXTERNAL, 0, 1}}),
         "external 'M.F' names a function of this module"},
        {"function symbol inside an operand", mod({0x21, 0x00, 0x05, 0x4A}, {{"M.F", QZM_GLOBAL, 0, 1}}),
         "symbol 'M.F' at 00000001 is not an instruction start"},
        {"instruction past the end", mod({0x50, 0x22, 0x00}),
         "instruction LIT at 00000001 runs past the end of the code"},
        {"frames in order", mod({0x50}, {}, {}, 0, {{8, {0, 4}}}), "ok"},
        {"frames out of order", mod({0x50}, {}, {}, 0, {{8, {4, 0}}}),
         "frame 'f': entry 'e' at 0 comes after one at 4"},
        {"frame entry outside its size", mod({0x50}, {}, {}, 0, {{4, {0, 8}}}),
         "frame 'f': entry 'e' at 8 lies outside its size 4"},
    };
    // EXPECT_EQ keeps checking after a failing case, and each failure is tagged with its case's
    // description.
    for (const Case& c : cases)
        EXPECT_EQ(verdict(c.module), c.expected) << c.what;
}

TEST(Verifier, DisassemblyLines)
{
    Module m;
    // Strings "A\0" then code at 2: LCA to the string, SWITCH with its table, SLIT -2, STOP.
    m.code = {0x41, 0x00, 0x28, 0xFF, 0xFF, 0xFF, 0xFD, 0x53, 0x01, 0x00, 0x04, 0x00, 0x02, 0x20, 0xFE, 0x50};
    // X.Y at 3 lies on LCA's operand, which is why the LCA line ends with "= X.Y". The two bytes
    // before t.$CODE at 2 print as one DATA line with their count.
    m.symbols = {{"T.STRINGS", QZM_GLOBAL, 1, 0}, {"t.$CODE", QZM_GLOBAL, 0, 2}, {"X.Y", QZM_EXTERNAL, 0, 3}};
    std::vector<unsigned char> bytes = image(m);
    std::string text, reason;
    ASSERT_TRUE(vantor::qzmdump::disassemble(bytes.data(), text, &reason)) << reason;
    // LCA's FF FF FF FD is -3 from its operand at 3 and so reaches the string at 0. DEFAULT at 9
    // plus 4 and CASE at 0x0B plus 2 both show -> 0000000D, and SLIT's FE prints signed as -2.
    EXPECT_EQ(text, "00000000\t\tDATA\t2\n"
                    "00000002\t28 FF FF FF FD\tLCA\t-3\t= X.Y\n"
                    "00000007\t53 01\tSWITCH\t1\n"
                    "00000009\t00 04\tDEFAULT\t4\t-> 0000000D\n"
                    "0000000B\t00 02\tCASE\t2\t-> 0000000D\n"
                    "0000000D\t20 FE\tSLIT\t-2\n"
                    "0000000F\t50\tSTOP\n");
}

// A line number above 32767 is unsigned; the zero byte that rounds an odd code area up is padding,
// not an instruction.
TEST(Verifier, DisassemblyOfLargeLinesAndTheRoundingByte)
{
    Module m;
    // 9C 40 is 40000, above 32767, so LINE's operand must be read unsigned to print as expected.
    m.code = {0x52, 0x9C, 0x40, 0x50, 0x50, 0x00}; // LINE 40000, STOP, STOP, rounding byte
    m.symbols = {{"t.$CODE", QZM_GLOBAL, 0, 0}};
    std::vector<unsigned char> bytes = image(m);
    std::string text, reason;
    ASSERT_TRUE(vantor::qzmdump::disassemble(bytes.data(), text, &reason)) << reason;
    EXPECT_EQ(text, "00000000\t52 9C 40\tLINE\t40000\n"
                    "00000003\t50\tSTOP\n"
                    "00000004\t50\tSTOP\n"
                    "00000005\t00\tPADDING\n");
    // The same image also passes verify, so the final zero byte is not taken as an undeclared
    // opcode there.
    EXPECT_TRUE(vantor::qzmdump::verify(bytes.data(), bytes.size(), nullptr, &reason)) << reason;
}

} // namespace
