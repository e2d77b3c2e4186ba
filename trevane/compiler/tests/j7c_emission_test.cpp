// Emission streams and object code: literal forms, the peephole, loads and stores, jumps and
// their displacements, shared strings, psect layout with even padding, the special symbols,
// calls of every class, static offsets, and the limits that make a module fail instead of
// writing wrong bytes. Expected bytes are worked out by hand from the opcode numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "j7_test_support.h"
#include "j7c_test_support.h"
#include "trevane/eep.h"
#include "trevane/j7c.h"
#include "trevane/j7e.h"
#include "trevane/j7it.h"
#include "trevane/j7iv.h"
#include "trevane/j7p.h"
#include "trevane/qzm.h"

using j7test::emitModule;
using j7test::Emitted;
using j7test::ofClass;
using j7test::Symbol;

namespace {

// Each test starts from a fresh module 'demo' with its type and module domains and a declarations
// statement, and the recorder member captures messages. TearDown also deletes library, which only
// two tests set.
class Emission : public ::testing::Test {
protected:
    void SetUp() override
    {
        J7E_Initialise();
        J7C_Initialise();
        module = J7P_NewModule("demo", nullptr);
        dt = J7P_DataTypeDomain(module);
        d = J7P_ModuleDomain(module);
        decl = J7T_NewStatement("declarations", "demo.j7", 1, 1);
        messages.clear();
    }
    void TearDown() override
    {
        J7P_DelModule(module);
        J7P_DelModule(library);
        J7T_DelStatement(decl);
    }
    // Bytes of the code area when only `emit` wrote into one code psect.
    std::string code(const std::function<void(J7C_Stream*)>& emit, int32_t flags = 0)
    {
        Emitted e = emitModule(module, flags, emit);
        EXPECT_TRUE(e.reopened);
        return e.code;
    }
    // Declares a void function definition of the given class in d or in domain, then pops that
    // domain's scope.
    J7I_Identifier* function(const char* name, int functionClass, J7I_Domain* domain = nullptr)
    {
        J7I_Identifier* fn = J7IV_Function(dt, domain != nullptr ? domain : d, decl, name, functionClass,
                                           J7IV_DEFINITION, J7IT_VoidType);
        J7I_PopScope(domain != nullptr ? domain : d);
        return fn;
    }

    j7test::MessageRecorder messages;
    J7P_Module* module = nullptr;
    J7P_Module* library = nullptr;
    J7I_Domain *dt = nullptr, *d = nullptr;
    J7T_Statement* decl = nullptr;
};

TEST_F(Emission, LiteralsTakeTheShortestForm)
{
    // Literal sizes as these cases show: 0..31 take one byte equal to the value. Other signed-byte
    // values take two bytes (-1 gives 20 FF), and signed 16-bit values take three, big-endian
    // (-129 gives 21 FF 7F). The rest take five, so 40000 = 0x9C40 gives 22 00 00 9C 40.
    struct Case {
        int32_t value;
        const char* bytes;
    } cases[] = {
        {0, "00"},
        {31, "1F"},
        {32, "20 20"},
        {127, "20 7F"},
        {-1, "20 FF"},
        {-128, "20 80"},
        {128, "21 00 80"},
        {-129, "21 FF 7F"},
        {32767, "21 7F FF"},
        {-32768, "21 80 00"},
        {32768, "22 00 00 80 00"},
        {40000, "22 00 00 9C 40"},
        {-32769, "22 FF FF 7F FF"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(code([&](J7C_Stream* s) { J7C_Literal(s, c.value); }), c.bytes) << c.value;
}

TEST_F(Emission, PeepholeFoldsPairsAsTheyArrive)
{
    // Folding happens as each opcode arrives. 0 ADD, SUB, OR, SL and SR and 1 MUL and DIV
    // disappear as identities, while 0 MUL, 0 AND and 1 ADD change the value and stay.
    struct Case {
        const char* what;
        std::function<void(J7C_Stream*)> emit;
        const char* bytes;
    } cases[] = {
        {"0 ADD",
         [](J7C_Stream* s) {
             J7C_Literal(s, 0);
             J7C_PCode(s, EEP_ADD);
         },
         ""},
        {"0 SUB",
         [](J7C_Stream* s) {
             J7C_Literal(s, 0);
             J7C_PCode(s, EEP_SUB);
         },
         ""},
        {"0 OR",
         [](J7C_Stream* s) {
             J7C_Literal(s, 0);
             J7C_PCode(s, EEP_OR);
         },
         ""},
        {"0 SL",
         [](J7C_Stream* s) {
             J7C_Literal(s, 0);
             J7C_PCode(s, EEP_SL);
         },
         ""},
        {"0 SR",
         [](J7C_Stream* s) {
             J7C_Literal(s, 0);
             J7C_PCode(s, EEP_SR);
         },
         ""},
        {"1 MUL",
         [](J7C_Stream* s) {
             J7C_Literal(s, 1);
             J7C_PCode(s, EEP_MUL);
         },
         ""},
        {"1 DIV",
         [](J7C_Stream* s) {
             J7C_Literal(s, 1);
             J7C_PCode(s, EEP_DIV);
         },
         ""},
        {"0 MUL stays",
         [](J7C_Stream* s) {
             J7C_Literal(s, 0);
             J7C_PCode(s, EEP_MUL);
         },
         "00 32"},
        {"1 ADD stays",
         [](J7C_Stream* s) {
             J7C_Literal(s, 1);
             J7C_PCode(s, EEP_ADD);
         },
         "01 30"},
        {"0 AND stays",
         [](J7C_Stream* s) {
             J7C_Literal(s, 0);
             J7C_PCode(s, EEP_AND);
         },
         "00 37"},
        {"raw byte between",
         [](J7C_Stream* s) {
             // A byte written with J7C_Code8 sits between the literal and ADD, so nothing folds.
             J7C_Literal(s, 0);
             J7C_Code8(s, 5);
             J7C_PCode(s, EEP_ADD);
         },
         "00 05 30"},
        {"LLA LB",
         [](J7C_Stream* s) {
             // LLA followed by a load or store becomes one opcode. LP folds like LW and SP like
             // SW, each to the same byte.
             J7C_PCode(s, EEP_LLA);
             J7C_PCode(s, EEP_LB);
         },
         "23"},
        {"LLA LW",
         [](J7C_Stream* s) {
             J7C_PCode(s, EEP_LLA);
             J7C_PCode(s, EEP_LW);
         },
         "24"},
        {"LLA LP",
         [](J7C_Stream* s) {
             J7C_PCode(s, EEP_LLA);
             J7C_PCode(s, EEP_LP);
         },
         "24"},
        {"LLA SB",
         [](J7C_Stream* s) {
             J7C_PCode(s, EEP_LLA);
             J7C_PCode(s, EEP_SB);
         },
         "2B"},
        {"LLA SW",
         [](J7C_Stream* s) {
             J7C_PCode(s, EEP_LLA);
             J7C_PCode(s, EEP_SW);
         },
         "2C"},
        {"LLA SP",
         [](J7C_Stream* s) {
             J7C_PCode(s, EEP_LLA);
             J7C_PCode(s, EEP_SP);
         },
         "2C"},
        {"SLB POP",
         [](J7C_Stream* s) {
             J7C_PCode(s, EEP_SLB);
             J7C_PCode(s, EEP_POP);
         },
         "6C"},
        {"SLW POP",
         [](J7C_Stream* s) {
             J7C_PCode(s, EEP_SLW);
             J7C_PCode(s, EEP_POP);
         },
         "6D"},
        {"SB POP",
         [](J7C_Stream* s) {
             J7C_PCode(s, EEP_SB);
             J7C_PCode(s, EEP_POP);
         },
         "6A"},
        {"SW POP",
         [](J7C_Stream* s) {
             J7C_PCode(s, EEP_SW);
             J7C_PCode(s, EEP_POP);
         },
         "6B"},
        {"SP POP stays",
         [](J7C_Stream* s) {
             // SP with POP has no folded form, so both opcodes remain.
             J7C_PCode(s, EEP_SP);
             J7C_PCode(s, EEP_POP);
         },
         "6E 4E"},
        // A replaced byte is the new last opcode: LLA SW becomes SLW, then POP makes it SLWP.
        {"LLA SW POP",
         [](J7C_Stream* s) {
             J7C_PCode(s, EEP_LLA);
             J7C_PCode(s, EEP_SW);
             J7C_PCode(s, EEP_POP);
         },
         "6D"},
        {"LLA LW POP",
         [](J7C_Stream* s) {
             // LLA LW folds to 24, but 24 followed by POP does not fold further.
             J7C_PCode(s, EEP_LLA);
             J7C_PCode(s, EEP_LW);
             J7C_PCode(s, EEP_POP);
         },
         "24 4E"},
        // A folded pair leaves nothing to fold with what came before it.
        {"4 0 ADD ADD",
         [](J7C_Stream* s) {
             J7C_Literal(s, 4);
             J7C_Literal(s, 0);
             J7C_PCode(s, EEP_ADD);
             J7C_PCode(s, EEP_ADD);
         },
         "04 30"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(code(c.emit), c.bytes) << c.what;
    // None of these foldings raises a message.
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(Emission, LoadsAndStoresBySizeAndAccess)
{
    // 1-, 2- and 4-byte values work with access 0 and 1. Of those tried, only 4 bytes works with
    // access 2, and sizes 3 and 8 fail.
    struct Case {
        int32_t size;
        int access;
        bool store;
        const char* bytes; // empty: the size's error
    } cases[] = {
        {1, 0, false, "23"},
        {1, 1, false, "29"},
        {1, 2, false, ""},
        {4, 0, false, "24"},
        {4, 1, false, "2A"},
        {4, 2, false, "58"},
        {1, 0, true, "2B"},
        {1, 1, true, "2D"},
        {1, 2, true, ""},
        {4, 0, true, "2C"},
        {4, 1, true, "2E"},
        {4, 2, true, "6E"},
        {3, 0, false, ""},
        {8, 1, true, ""},
        // Two-byte values use the word forms (LLW, SW), never LLS/LS/SLS/SS.
        {2, 0, false, "24"},
        {2, 1, false, "2A"},
        {2, 0, true, "2C"},
        {2, 1, true, "2E"},
    };
    for (const Case& c : cases) {
        // Cleared per case so texts() holds only this case's message.
        messages.clear();
        Emitted e = emitModule(module, 0, [&](J7C_Stream* s) {
            if (c.store)
                J7C_StoreValue(s, c.size, c.access);
            else
                J7C_LoadValue(s, c.size, c.access);
        });
        std::string what = std::to_string(c.size) + "/" + std::to_string(c.access) + (c.store ? " store" : " load");
        EXPECT_EQ(e.code, c.bytes) << what;
        // An empty expected string marks an error case: no bytes, one 'illegal size' message and
        // one counted error.
        if (*c.bytes == 0) {
            EXPECT_EQ(messages.texts(), std::vector<std::string>{c.store ? "Store illegal size" : "Load illegal size"})
                << what;
            EXPECT_EQ(e.errors, 1) << what;
        }
    }
}

TEST_F(Emission, AddressArithmeticAndRangeChecks)
{
    // Element sizes: 1 ADD, 4 ADW, others EXCH size MUL ADD.
    EXPECT_EQ(code([](J7C_Stream* s) { J7C_AddAddress(s, 1); }), "30");
    EXPECT_EQ(code([](J7C_Stream* s) { J7C_AddAddress(s, 4); }), "60");
    EXPECT_EQ(code([](J7C_Stream* s) { J7C_AddAddress(s, 2); }), "4F 02 32 30");
    // Local value at offset 8, 4-byte elements: constant index 3 -> 20 LLW; computed -> 8 LLA ADW LW.
    EXPECT_EQ(code([](J7C_Stream* s) { J7C_LoadLocalValue(s, 4, 8, 10, 3); }), "14 24");
    EXPECT_EQ(code([](J7C_Stream* s) { J7C_LoadLocalValue(s, 4, 8, 10, -1); }), "08 25 60 2A");
    // With range checks the computed index is checked against the count first; a constant is not.
    EXPECT_EQ(code([](J7C_Stream* s) { J7C_LoadLocalValue(s, 4, 8, 10, -1); }, J7C_RANGE_CHECKS), "0A 59 08 25 60 2A");
    EXPECT_EQ(code([](J7C_Stream* s) { J7C_LoadLocalValue(s, 4, 8, 10, 3); }, J7C_RANGE_CHECKS), "14 24");
    // 1-byte elements: offset 2, LLA, a plain ADD instead of ADW, then the 1-byte store 2D.
    EXPECT_EQ(code([](J7C_Stream* s) { J7C_StoreLocalValue(s, 1, 2, 4, -1); }), "02 25 30 2D");
    // Address only: 8 + 1 * 4 = 12 = 0x0C, then LLA with no load.
    EXPECT_EQ(code([](J7C_Stream* s) { J7C_LoadLocalAddress(s, 4, 8, 10, 1); }), "0C 25");
    // Offsets: constant -> one literal; computed -> size MUL, offset ADD (0 ADD and 1 MUL vanish).
    EXPECT_EQ(code([](J7C_Stream* s) { J7C_LoadOffset(s, 4, 2, 5, 1); }), "06");
    EXPECT_EQ(code([](J7C_Stream* s) { J7C_LoadOffset(s, 4, 2, 5, -1); }), "04 32 02 30");
    // Size 1 and offset 0 leave 1 MUL and 0 ADD, which both fold away, so nothing is written.
    EXPECT_EQ(code([](J7C_Stream* s) { J7C_LoadOffset(s, 1, 0, 5, -1); }), "");
}

TEST_F(Emission, JumpsCountFromTheirOwnOperand)
{
    Emitted e = emitModule(module, 0, [](J7C_Stream* s) {
        J7C_PSect* first = J7C_NewPSect(s);
        J7C_PSect* filler = J7C_NewPSect(s);
        J7C_PSect* target = J7C_NewPSect(s);
        J7C_SetPSect(s, first);
        J7C_PCode(s, EEP_JUMP); // at 0, operand at 1
        J7C_Jump(s, target);
        J7C_SetPSect(s, filler); // 3..10
        for (int i = 0; i < 8; ++i)
            J7C_PCode(s, EEP_NOP);
        J7C_SetPSect(s, target); // at 11
        J7C_PCode(s, EEP_JZ);    // operand at 12, back to 0
        J7C_Jump(s, first);
    });
    // Displacements are the target minus the operand position: 11 - 1 = 10 (00 0A) forward and 0 -
    // 12 = -12 (FF F4) back. The psects are laid out in creation order, not in the order they were
    // written.
    EXPECT_EQ(e.code, "43 00 0A 55 55 55 55 55 55 55 55 44 FF F4");
    EXPECT_EQ(e.errors, 0);
}

TEST_F(Emission, JumpBeyondSixteenBitsFailsTheModule)
{
    Emitted e = emitModule(module, 0, [](J7C_Stream* s) {
        J7C_PSect* first = J7C_NewPSect(s);
        J7C_NewPSect(s);
        // 40000 bytes put the target beyond the 32767 that a signed 16-bit displacement reaches.
        for (int i = 0; i < 40000; ++i)
            J7C_Code8(s, EEP_NOP);
        J7C_PSect* target = J7C_NewPSect(s);
        J7C_SetPSect(s, first);
        J7C_PCode(s, EEP_JUMP);
        J7C_Jump(s, target);
    });
    EXPECT_EQ(messages.texts(), std::vector<std::string>{"Jump out of range"});
    EXPECT_EQ(e.errors, 1);
    int errors = 0;
    // J7T_GetCounters returns 0 only when a fatal message has been counted since the recorder
    // reset the counters.
    EXPECT_EQ(J7T_GetCounters(nullptr, nullptr, &errors), 0) << "counted as fatal";
}

TEST_F(Emission, StringsAreSharedAndReferencedByDisplacement)
{
    Emitted e = emitModule(module, 0, [](J7C_Stream* s) {
        // The second 'HI' reuses the first string's bytes, so only 'HI' and 'YO' are stored.
        for (const char* text : {"HI", "HI", "YO"}) {
            J7C_PCode(s, EEP_LCA);
            J7C_String(s, text);
        }
    });
    // Strings "HI\0YO\0" at 0; code at 6: LCA at 6 (operand 7: 0 - 7), at 11 (operand 12: 0 - 12),
    // at 16 (operand 17: 3 - 17).
    EXPECT_EQ(e.code, "48 49 00 59 4F 00 "
                      "28 FF FF FF F9 28 FF FF FF F4 28 FF FF FF F2");
    // Global symbols mark the strings psect at 0 and the code at 6, and SOURCE names the file at
    // 0.
    EXPECT_EQ(ofClass(e.symbols, QZM_GLOBAL),
              (std::vector<Symbol>{{QZM_GLOBAL, "DEMO.STRINGS", "STRINGS", 0}, {QZM_GLOBAL, "demo.$CODE", "CODE", 6}}));
    EXPECT_EQ(ofClass(e.symbols, QZM_SOURCE), (std::vector<Symbol>{{QZM_SOURCE, "demo.j7", "CODE", 0}}));
}

TEST_F(Emission, EvenPSectAfterAnOddOneStartsOnePastAZeroByte)
{
    // Traced: the string occupies bytes 0..2, a zero pad sits at 3, the constant 00 00 00 07 sits
    // at 4..7, and code starts at 8. The LCA operand at 9 points back to 0, and 0 - 9 = -9 = F7.
    Emitted e = emitModule(module, 0, [](J7C_Stream* s) {
        J7C_PCode(s, EEP_LCA);
        J7C_String(s, "HI"); // string psect: 3 bytes
        J7C_ConstantPSect(s);
        J7C_Code32(s, 7); // even: at 4 after a zero byte at 3
        J7C_NewPSect(s);  // code: not even, at 8
        J7C_PCode(s, EEP_NOP);
    });
    // The first code psect holds the LCA (made before the constant psect), then the NOP psect.
    EXPECT_EQ(e.code, "48 49 00 00 00 00 00 07 28 FF FF FF F7 55");
    EXPECT_EQ(ofClass(e.symbols, QZM_GLOBAL), (std::vector<Symbol>{{QZM_GLOBAL, "DEMO.STRINGS", "STRINGS", 0},
                                                                   {QZM_GLOBAL, "DEMO.CONSTANTS", "CONSTANTS", 4},
                                                                   {QZM_GLOBAL, "demo.$CODE", "CODE", 8}}));
}

TEST_F(Emission, NonVolatilesAreBracketedByTheirSymbols)
{
    Emitted e = emitModule(module, 0, [](J7C_Stream* s) {
        J7C_NonVolPSect(s);
        for (int i = 0; i < 3; ++i)
            J7C_Code8(s, 0);
        J7C_NewPSect(s);
        J7C_PCode(s, EEP_NOP); // even non-volatile start at 0; end marker at 3; code at 3
    });
    // The non-volatile bytes are 0..2, so the end symbol is at 0 + 3 = 3. The code psect needs no
    // even start, so the NOP follows at 3 unpadded.
    EXPECT_EQ(e.code, "00 00 00 55");
    EXPECT_EQ(ofClass(e.symbols, QZM_CODE_VAR_START),
              (std::vector<Symbol>{{QZM_CODE_VAR_START, "DEMO.$NONVOLSTART", "CODE", 0}}));
    EXPECT_EQ(ofClass(e.symbols, QZM_CODE_VAR_END),
              (std::vector<Symbol>{{QZM_CODE_VAR_END, "DEMO.$NONVOLEND", "CODE", 3}}));
    EXPECT_EQ(ofClass(e.symbols, QZM_GLOBAL), (std::vector<Symbol>{{QZM_GLOBAL, "demo.$CODE", "CODE", 3}}))
        << "no .STRINGS without strings, no .CONSTANTS without constants";
}

TEST_F(Emission, EmptyStreamWritesOnlyTheSourceSymbol)
{
    Emitted e = emitModule(module, 0, [](J7C_Stream*) {});
    EXPECT_TRUE(e.reopened);
    EXPECT_EQ(e.code, "");
    // With nothing emitted, only the SOURCE symbol for demo.j7 remains.
    EXPECT_EQ(e.symbols, (std::vector<Symbol>{{QZM_SOURCE, "demo.j7", "CODE", 0}}));
}

TEST_F(Emission, StaticOffsetsGoIntoTheModuleTable)
{
    Emitted e = emitModule(module, 0, [](J7C_Stream* s) {
        J7C_PCode(s, EEP_NOP);
        // Constant index 2: 8 + 2 * 4 = 16 = 0x10.
        J7C_LoadGlobalAddress(s, 4, 8, 10, 2);  // LSA 16 at 1, operand at 2
        J7C_LoadGlobalAddress(s, 4, 8, 10, -1); // LSA 8 at 6, operand at 7, ADW
    });
    EXPECT_EQ(e.code, "55 26 00 00 00 10 26 00 00 00 08 60");
    // Sorted so the check does not depend on the order the offsets were recorded in.
    std::sort(e.staticOffsets.begin(), e.staticOffsets.end());
    // 2 and 7 are the two LSA operand positions.
    EXPECT_EQ(e.staticOffsets, (std::vector<uint32_t>{2, 7}));
}

TEST_F(Emission, CallsInsideTheModuleAreDisplacementsAndOthersExternalSymbols)
{
    library = J7P_NewModule("lib", module);
    J7I_Identifier* local = function("Local", J7IV_CLASS_FUNCTION);
    J7I_Identifier* other = function("Other", J7IV_CLASS_FUNCTION, J7P_ModuleDomain(library));
    Emitted e = emitModule(module, 0, [&](J7C_Stream* s) {
        J7C_StartCall(s, local, 1);
        J7C_Call(s, local, 1); // ARGS at 0, CALL at 1, operand at 2
        J7C_StartCall(s, other, 1);
        J7C_Call(s, other, 1); // ARGS at 6, CALL at 7, operand at 8
        // The psect is attached to Local after the calls that name it, yet its four-byte
        // displacement 12 - 2 = 10 (00 00 00 0A) is still filled. Other, in another module, gets
        // zeros and a LIB.Other external symbol at its operand position, 8.
        J7I_SetPSect(local, J7C_NewPSect(s));
        J7C_PCode(s, EEP_RET); // at 12
    });
    EXPECT_EQ(e.code, "48 49 00 00 00 0A 48 49 00 00 00 00 4A");
    EXPECT_EQ(ofClass(e.symbols, QZM_EXTERNAL), (std::vector<Symbol>{{QZM_EXTERNAL, "LIB.Other", "CODE", 8}}));
}

TEST_F(Emission, UserPCodeAndSystemCalls)
{
    J7I_Identifier* user = function("Fast", J7IV_CLASS_FUNCTION);
    // PCODE 150 = 0x96 replaces the call by that single opcode plus an EXTREF symbol '$DEMO' at
    // the next byte, 1.
    J7I_Pragma(user, "PCODE", "150");
    J7I_Identifier* odd = function("Odd", J7IV_CLASS_FUNCTION);
    J7I_Pragma(odd, "PCODE", "fast");
    J7I_Identifier* small = function("Small", J7IV_CLASS_SYSCALL);
    J7I_Pragma(small, "JEXA7_OVERLAY", "OVL1");
    J7I_Pragma(small, "JEXA7_QZM_FLAG", "ALLOCATE_SPACE");
    J7I_Identifier* zero = function("Zero", J7IV_CLASS_SYSCALL);
    J7I_Identifier* big = function("Big", J7IV_CLASS_SYSCALL);
    // Nope gets no syscall entry below.
    J7I_Identifier* unknown = function("Nope", J7IV_CLASS_SYSCALL);
    EEP_Module* syscalls = EEP_NewModule();
    EEP_NewSyscall(syscalls, "DEMO.Small", 5, 0x40);
    EEP_NewSyscall(syscalls, "DEMO.Zero", 0, 0);
    EEP_NewSyscall(syscalls, "DEMO.Big", 300, 0x1000);
    Emitted e = emitModule(module, 0, [&](J7C_Stream* s) {
        J7C_SetSyscallTable(s, syscalls);
        J7C_Call(s, user, 1);    // 96 at 0, EXTREF at 1
        J7C_Call(s, small, 1);   // 70 05 at 1
        J7C_Call(s, zero, 1);    // 70 00 at 3
        J7C_Call(s, big, 1);     // 51 01 2C at 5
        J7C_Call(s, unknown, 1); // nothing
        J7C_Call(s, odd, 1);     // CALL at 8, operand at 9
    });
    EEP_DelModule(syscalls);
    // Syscall numbers 5 and 0 take 70 and one byte, while 300 = 0x12C takes 51 and two bytes. Nope
    // has no entry, so it writes nothing. Odd's non-numeric PCODE raises an error and falls back
    // to an ordinary call.
    EXPECT_EQ(e.code, "96 70 05 70 00 51 01 2C 49 00 00 00 00");
    EXPECT_EQ(messages.texts(),
              (std::vector<std::string>{"Bad syscall 'DEMO.Nope'", "PCode pragma has non-numeric value"}));
    EXPECT_EQ(e.errors, 2);
    // The syscalls' flag words 0x40 and 0x1000 are or-ed into the stream flags along with 128.
    EXPECT_EQ(e.streamFlags, 0x40u | 128u | 0x1000u);
    EXPECT_EQ(ofClass(e.symbols, QZM_EXTREF), (std::vector<Symbol>{{QZM_EXTREF, "$DEMO", "CODE", 1}}));
    EXPECT_EQ(ofClass(e.symbols, QZM_C_OVERLAY_REF),
              (std::vector<Symbol>{{QZM_C_OVERLAY_REF, "OVL1", "OVLY_ENTRY", 0}}));
    EXPECT_EQ(ofClass(e.symbols, QZM_SYSCALL), (std::vector<Symbol>{{QZM_SYSCALL, "DEMO.Big", "SYSCALL_DEF", 300},
                                                                    {QZM_SYSCALL, "DEMO.Small", "SYSCALL_DEF", 5},
                                                                    {QZM_SYSCALL, "DEMO.Zero", "SYSCALL_DEF", 0}}));
    EXPECT_EQ(ofClass(e.symbols, QZM_EXTERNAL), (std::vector<Symbol>{{QZM_EXTERNAL, "DEMO.Odd", "CODE", 9}}));
}

TEST_F(Emission, OperandsOutsideTheirFieldAreErrors)
{
    J7I_Identifier* huge = function("Huge", J7IV_CLASS_FUNCTION);
    J7I_Pragma(huge, "PCODE", "256");
    struct Case {
        std::function<void(J7C_Stream*)> emit;
        const char* message;
    } cases[] = {
        {[](J7C_Stream* s) { J7C_PCode16(s, EEP_ALLOC, 65536); }, "Value out of range for ALLOC"},
        {[](J7C_Stream* s) { J7C_PCode16(s, EEP_VARIANTARG, -32769); }, "Value out of range for VARIANTARG"},
        {[](J7C_Stream* s) { J7C_LineNumber(s, 70000); }, "Value out of range for LINE"},
        {[&](J7C_Stream* s) { J7C_Call(s, huge, 1); }, "Value out of range for PCODE"},
    };
    for (const Case& c : cases) {
        messages.clear();
        // J7C_LINE_NUMBERS is on so the line-number case writes its record.
        Emitted e = emitModule(module, J7C_LINE_NUMBERS, c.emit);
        EXPECT_EQ(messages.texts(), std::vector<std::string>{c.message});
        EXPECT_EQ(e.errors, 1) << c.message;
    }
    // The edges are accepted: 65535 and -32768.
    messages.clear();
    // The accepted edges are written big-endian: 65535 as FF FF and -32768 as 80 00.
    EXPECT_EQ(code([](J7C_Stream* s) {
                  J7C_PCode16(s, EEP_ALLOC, 65535);
                  J7C_PCode16(s, EEP_GET, -32768);
              }),
              "4B FF FF 76 80 00");
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(Emission, LineRecordsOnlyWithTheirFlagAndOncePerPSect)
{
    J7T_Statement* first = J7T_NewStatement("x = 1", "demo.j7", 12, 12);
    J7T_Statement* second = J7T_NewStatement("y = 2", "demo.j7", 13, 13);
    auto emit = [&](J7C_Stream* s) {
        J7C_Statement(s, first);
        J7C_PCode(s, EEP_NOP);
        J7C_Statement(s, second); // same psect: nothing
        J7C_NewPSect(s);
        J7C_Statement(s, second);
    };
    EXPECT_EQ(code(emit, J7C_LINE_NUMBERS), "52 00 0C 55 52 00 0D");
    // Without the flag, only the NOP remains.
    EXPECT_EQ(code(emit, 0), "55");
    J7T_DelStatement(first);
    J7T_DelStatement(second);
}

TEST_F(Emission, SymbolsTheModuleCannotHoldFailTheModule)
{
    // 32 characters: the format holds 31.
    std::string name = "DEMO.ABCDEFGHIJKLMNOPQRSTUVWXYZA";
    ASSERT_EQ(name.size(), 32u);
    Emitted e = emitModule(module, 0, [&](J7C_Stream* s) { J7C_NameSymbol(s, QZM_EXTERNAL, nullptr, name.c_str()); });
    EXPECT_EQ(messages.texts(), std::vector<std::string>{"Failed to create symbol '" + name + "' : Symbol too long"});
    // e.errors counts the one rejection.
    EXPECT_EQ(e.errors, 1);
    messages.clear();
    // A blank inside the name is an illegal character.
    e = emitModule(module, 0, [](J7C_Stream* s) { J7C_NameSymbol(s, QZM_EXTERNAL, nullptr, "BAD NAME"); });
    EXPECT_EQ(messages.texts(),
              std::vector<std::string>{"Failed to create symbol 'BAD NAME' : Illegal characters in symbol"});
    messages.clear();
    // A QZM_VALUE symbol cannot be made through J7C_NameSymbol.
    e = emitModule(module, 0, [](J7C_Stream* s) { J7C_NameSymbol(s, QZM_VALUE, nullptr, "X"); });
    EXPECT_EQ(messages.texts(), std::vector<std::string>{"Unknown symbol class"});
}

TEST_F(Emission, TheTwoHundredFiftySeventhTypeNameIsAnErrorNotAnAbort)
{
    std::vector<J7I_Identifier*> types;
    // Makes 255 enumeration types, T0..T254.
    for (int i = 0; i < 255; ++i)
        types.push_back(J7IT_EnumerationType(dt, d, decl, ("T" + std::to_string(i)).c_str()));
    Emitted e = emitModule(module, 0, [&](J7C_Stream* s) {
        // START and CODE (the SOURCE symbol) are two; T0..T253 make 256; T254 is the 257th.
        for (J7I_Identifier* t : types)
            J7C_NameSymbol(s, QZM_EXTERNAL, t, "X");
    });
    EXPECT_EQ(messages.texts(), std::vector<std::string>{"Too many types in module (256)"});
    EXPECT_EQ(e.errors, 1);
    // Only T0..T253 are written, and T254 is refused with one error.
    EXPECT_EQ(ofClass(e.symbols, QZM_EXTERNAL).size(), 254u);
}

TEST_F(Emission, ModulePragmasAndValues)
{
    J7I_Identifier* self = J7I_NewIdentifier(dt, d, decl, "DEMO", nullptr, nullptr);
    J7I_Pragma(self, "DLL_NAME", "DEMODLL,7");
    library = J7P_NewModule("lib", module);
    J7I_UseDomain(d, "LIB", J7P_ModuleDomain(library));
    J7I_Identifier* lib = J7I_NewIdentifier(nullptr, J7P_ModuleDomain(library), decl, "LIB", nullptr, nullptr);
    J7I_Pragma(lib, "DLL_NAME", "LIBDLL");
    J7I_Identifier* k = J7IC_Constant(dt, d, decl, "K", J7IT_IntType, J7IV_SCALAR, nullptr,
                                      J7E_Append(nullptr, J7E_ConstantTerm(J7E_CONSTANT, J7IT_IntType, -5)));
    J7I_Identifier* text = J7IC_Constant(dt, d, decl, "TEXT", J7IT_StringType, J7IV_SCALAR, nullptr, nullptr);
    Emitted e = emitModule(module, 0, [&](J7C_Stream* s) {
        J7C_GlobalValue(s, k);
        J7C_GlobalValue(s, text);
    });
    EXPECT_EQ(ofClass(e.symbols, QZM_DLLNAME), (std::vector<Symbol>{{QZM_DLLNAME, "DEMODLL", "DLL_NAME", 7}}));
    EXPECT_EQ(messages.texts(), std::vector<std::string>{"Bad DLL_NAME pragma"});
    // K gives a value symbol with its type INT and the value -5, and the string constant TEXT
    // gives none.
    EXPECT_EQ(ofClass(e.symbols, QZM_VALUE), (std::vector<Symbol>{{QZM_VALUE, "DEMO.K", "INT", -5}}));
}

TEST_F(Emission, TextStreamsWriteTextAndErrorsAsComments)
{
    std::string out = j7test::captureStream([&](FILE* f) {
        J7C_Stream* s = J7C_NewCStream(f, module, 0);
        J7C_Literal(s, 42);
        J7C_String(s, "a\"b\\c\n");
        J7C_NameSymbol(s, QZM_EXTERNAL, nullptr, "MOD.NAME");
        J7C_Error(s, "bad */ text");
        J7C_PCode(s, EEP_ADD);
        J7C_DelStream(s);
    });
    EXPECT_EQ(out, "42\"a\\\"b\\\\c\\012\"MOD_NAME/*ERROR - bad * / text */\n");
    EXPECT_TRUE(messages.messages().empty()) << "text streams count nothing";
}

} // namespace
