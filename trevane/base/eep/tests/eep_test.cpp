// The standard opcode table, user opcodes and the system-call table, with the refusals of numbers
// outside the tables.
#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <string>
#include <unistd.h>

#include "trevane/eep.h"

namespace {

// Deletes through EEP_DelModule, so each module is released even when an ASSERT ends a test early.
struct ModuleDeleter {
    void operator()(EEP_Module* m) const { EEP_DelModule(m); }
};
using Module = std::unique_ptr<EEP_Module, ModuleDeleter>;

Module newModule()
{
    return Module(EEP_NewModule());
}

// The named opcodes as the instruction-set table lists them: opcode, mnemonic, operand kind.
struct Row {
    int opcode;
    const char* mnemonic;
    int kind;
};
// Rows are interleaved column by column rather than sorted. The NUL rows are the unnamed numbers
// 90 to 95, which keep their placeholders and kind 0.
const Row kTable[] = {
    {32, "SLIT", 1},
    {70, "JN", 4},
    {108, "SLBP", 0},
    {33, "MLIT", 2},
    {71, "JNN", 4},
    {109, "SLWP", 0},
    {34, "LIT", 3},
    {72, "ARGS", 0},
    {110, "SP", 0},
    {35, "LLB", 0},
    {73, "CALL", 5},
    {111, "ROT3", 0},
    {36, "LLW", 0},
    {74, "RET", 0},
    {112, "SHORT_SYSCALL", 1},
    {37, "LLA", 0},
    {75, "ALLOC", 2},
    {113, "START_VARIANT", 0},
    {38, "LSA", 3},
    {76, "DUP", 0},
    {114, "VARIANTARG", 2},
    {39, "LSI", 3},
    {77, "DUP2", 0},
    {115, "DISPATCH", 3},
    {40, "LCA", 5},
    {78, "POP", 0},
    {116, "CREATE", 0},
    {41, "LB", 0},
    {79, "EXCH", 0},
    {117, "RELEASE", 0},
    {42, "LW", 0},
    {80, "STOP", 0},
    {118, "GET", 2},
    {43, "SLB", 0},
    {81, "SYSCALL", 2},
    {119, "PUT", 2},
    {44, "SLW", 0},
    {82, "LINE", 2},
    {120, "FIND_SCOPE", 5},
    {45, "SB", 0},
    {83, "SWITCH", 1},
    {121, "LOCAL_SCOPE", 0},
    {46, "SW", 0},
    {84, "NODE", 1},
    {122, "FADD", 0},
    {47, "ARGB", 0},
    {85, "NOP", 0},
    {123, "FSUB", 0},
    {48, "ADD", 0},
    {86, "SMUL", 0},
    {124, "FMUL", 0},
    {49, "SUB", 0},
    {87, "SDIV", 0},
    {125, "FDIV", 0},
    {50, "MUL", 0},
    {88, "LP", 0},
    {126, "FREM", 0},
    {51, "DIV", 0},
    {89, "CHECK", 0},
    {127, "FNEG", 0},
    {52, "REM", 0},
    {90, "NUL(90)", 0},
    {128, "FGTR", 0},
    {53, "NEG", 0},
    {91, "NUL(91)", 0},
    {129, "FGE", 0},
    {54, "INV", 0},
    {92, "NUL(92)", 0},
    {130, "FLESS", 0},
    {55, "AND", 0},
    {93, "NUL(93)", 0},
    {131, "FLE", 0},
    {56, "OR", 0},
    {94, "NUL(94)", 0},
    {132, "FLOAT", 0},
    {57, "XOR", 0},
    {95, "NUL(95)", 0},
    {133, "FIX", 0},
    {58, "NOT", 0},
    {96, "ADW", 0},
    {134, "BREAKPOINT", 2},
    {59, "SL", 0},
    {97, "EXCEPTION", 4},
    {135, "ATTR", 2},
    {60, "SR", 0},
    {98, "RAISE", 0},
    {136, "FIND_DATA", 0},
    {61, "EQ", 0},
    {99, "END_EXCEPTION", 1},
    {137, "FIND_COM", 0},
    {62, "NEQ", 0},
    {100, "SEQ", 0},
    {138, "LLS", 0},
    {63, "GTR", 0},
    {101, "CVT", 1},
    {139, "SLS", 0},
    {64, "GE", 0},
    {102, "ATTR", 1},
    {140, "LS", 0},
    {65, "LESS", 0},
    {103, "CALLI", 0},
    {141, "SS", 0},
    {66, "LE", 0},
    {104, "COPYB", 0},
    {142, "FIND_IMMEDIATE", 0},
    {67, "JUMP", 4},
    {105, "STRCMP", 1},
    {143, "ATTR_INDEX", 2},
    {68, "JZ", 4},
    {106, "SBP", 0},
    {144, "SET_ATTR", 2},
    {69, "JNZ", 4},
    {107, "SWP", 0},
    {145, "UPB", 0},
};
// An independent copy of the kind-to-size rule, so any change to kOperandSize shows up here.
const int kSizeOfKind[] = {0, 1, 2, 4, 2, 4};

// Ties the header's opcode constants to the numbers in the table. EEP_USER_FIRST at 146 is where
// USER_PCODE names begin.
static_assert(EEP_SLIT == 32 && EEP_LCA == 40 && EEP_JUMP == 67 && EEP_CHECK == 89 && EEP_ADW == 96);
static_assert(EEP_ATTR_BYTE == 102 && EEP_SHORT_SYSCALL == 112 && EEP_FIND_SCOPE == 120);
static_assert(EEP_ATTR_WORD == 135 && EEP_ATTR_INDEX == 143 && EEP_UPB == 145 && EEP_USER_FIRST == 146);

TEST(EepOpcodes, EveryOpcodeHasItsMnemonicKindAndOperandSize)
{
    // Keyed by opcode, so the loop below finds rows by number whatever order kTable uses.
    std::map<int, Row> named;
    for (const Row& row : kTable)
        named[row.opcode] = row;
    // 145 − 32 + 1 = 114, so a repeated or missing opcode in kTable fails here.
    ASSERT_EQ(named.size(), 114u); // 32 to 145, each once

    Module m = newModule();
    // Below 32 the expected text is the decimal number, 32 to 145 come from kTable, and 146 up are
    // USER_PCODE. Together with the refusal of 256 further down, this pins the opcode range to 0
    // to 255.
    for (int opcode = 0; opcode < 256; ++opcode) {
        SCOPED_TRACE(opcode);
        std::string mnemonic;
        int kind = 0;
        if (opcode < 32)
            mnemonic = std::to_string(opcode);
        else if (opcode <= 145)
            mnemonic = named.at(opcode).mnemonic, kind = named.at(opcode).kind;
        else
            mnemonic = "USER_PCODE(" + std::to_string(opcode) + ")";
        // The -1 starting values prove that EEP_Mnemonic writes both outputs.
        int gotKind = -1;
        int gotSize = -1;
        const char* text = EEP_Mnemonic(m.get(), opcode, &gotKind, &gotSize);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text, mnemonic);
        EXPECT_EQ(gotKind, kind);
        EXPECT_EQ(gotSize, kSizeOfKind[kind]);
    }
}

// Reading seven after the second call shows the two texts share no buffer; a shared one would make
// both read "30".
TEST(EepOpcodes, LiteralTextsStayValidAcrossCalls)
{
    Module m = newModule();
    const char* seven = EEP_Mnemonic(m.get(), 7, nullptr, nullptr);
    const char* thirty = EEP_Mnemonic(m.get(), 30, nullptr, nullptr);
    EXPECT_STREQ(seven, "7");
    EXPECT_STREQ(thirty, "30");
}

TEST(EepOpcodes, DeclaredOpcodeReplacesTheSlotOfThatModuleOnly)
{
    Module m = newModule();
    Module other = newModule();
    char mnemonic[] = "MYOP";
    EXPECT_EQ(EEP_DeclarePCode(m.get(), 150, mnemonic, 2), 1);
    mnemonic[0] = 'X'; // the module keeps its own copy
    int kind = 0;
    int size = 0;
    EXPECT_STREQ(EEP_Mnemonic(m.get(), 150, &kind, &size), "MYOP");
    EXPECT_EQ(kind, 2);
    EXPECT_EQ(size, 2);
    EXPECT_STREQ(EEP_Mnemonic(other.get(), 150, &kind, &size), "USER_PCODE(150)");
    EXPECT_EQ(kind, 0);

    // A standard opcode can be redeclared too.
    EXPECT_EQ(EEP_DeclarePCode(m.get(), 67, "GOTO", 5), 1);
    // JUMP redeclared with kind 5 reports size 4 from kOperandSize[5], not the size 2 of its
    // standard kind 4.
    EXPECT_STREQ(EEP_Mnemonic(m.get(), 67, &kind, &size), "GOTO");
    EXPECT_EQ(size, 4);
}

TEST(EepOpcodes, OutOfRangeOpcodesAndKindsAreRefused)
{
    Module m = newModule();
    for (int opcode : {-1, 256, 1000, INT32_MIN}) {
        SCOPED_TRACE(opcode);
        // The 9s show that a refused opcode still resets kind and size to 0.
        int kind = 9;
        int size = 9;
        EXPECT_EQ(EEP_Mnemonic(m.get(), opcode, &kind, &size), nullptr);
        EXPECT_EQ(kind, 0);
        EXPECT_EQ(size, 0);
        EXPECT_EQ(EEP_DeclarePCode(m.get(), opcode, "BAD", 0), 0);
    }
    // Kinds 6 and -1 lie just outside 0 to 5. After these refusals, slot 150 must still hold its
    // placeholder.
    EXPECT_EQ(EEP_DeclarePCode(m.get(), 150, "BAD", 6), 0);
    EXPECT_EQ(EEP_DeclarePCode(m.get(), 150, "BAD", -1), 0);
    EXPECT_EQ(EEP_DeclarePCode(m.get(), 150, nullptr, 1), 0);
    EXPECT_STREQ(EEP_Mnemonic(m.get(), 150, nullptr, nullptr), "USER_PCODE(150)");
}

TEST(EepSyscalls, DeclarationsAndLookUpBothWays)
{
    Module m = newModule();
    struct Step {
        const char* name;
        int number;
        uint32_t flags;
        int result;
    };
    // Rows run in order and later ones depend on earlier ones: "OPEN" at 5 is why both the CLOSE
    // row and the second OPEN row fail. 65535 is the last number in the table.
    const Step steps[] = {
        {"OPEN", 5, 0x10, 1}, {"OPEN", 5, 0x20, 1}, // the same pair again: accepted, flags unchanged
        {"CLOSE", 5, 0, 0},                         // number taken by another name
        {"OPEN", 6, 0, 0},                          // name taken by another number
        {"open", 6, 0x3, 1},                        // names are case-sensitive
        {"ZERO", 0, 0x1, 1},  {"LAST", 65535, 0x80000000u, 1},
    };
    for (const Step& s : steps)
        EXPECT_EQ(EEP_NewSyscall(m.get(), s.name, s.number, s.flags), s.result) << s.name << " " << s.number;

    EXPECT_EQ(EEP_Syscall(m.get(), "OPEN"), 5);
    EXPECT_EQ(EEP_Syscall(m.get(), "open"), 6);
    EXPECT_EQ(EEP_Syscall(m.get(), "LAST"), 65535);
    // CLOSE was refused, so looking it up gives 0, just like an unknown name.
    EXPECT_EQ(EEP_Syscall(m.get(), "CLOSE"), 0);
    EXPECT_EQ(EEP_Syscall(m.get(), "UNKNOWN"), 0);
    EXPECT_STREQ(EEP_SyscallName(m.get(), 5), "OPEN");
    EXPECT_STREQ(EEP_SyscallName(m.get(), 0), "ZERO");
    EXPECT_STREQ(EEP_SyscallName(m.get(), 65535), "LAST");
    EXPECT_EQ(EEP_SyscallFlags(m.get(), 5), 0x10u);
    EXPECT_EQ(EEP_SyscallFlags(m.get(), 6), 0x3u);
    EXPECT_EQ(EEP_SyscallFlags(m.get(), 65535), 0x80000000u);
    EXPECT_EQ(EEP_SyscallFlags(m.get(), 7), 0u);
}

TEST(EepSyscalls, NumbersOutsideTheTableAreRefused)
{
    Module m = newModule();
    // Negative numbers are refused with 0, not with the exception raised for numbers past the
    // table.
    EXPECT_EQ(EEP_NewSyscall(m.get(), "NEG", -1, 1), 0);
    EXPECT_EQ(EEP_NewSyscall(m.get(), "NEG", INT32_MIN, 1), 0);
    EXPECT_EQ(EEP_Syscall(m.get(), "NEG"), 0);
    EXPECT_EQ(EEP_NewSyscall(m.get(), "NEG", 3, 1), 1); // the refused name was not kept
    // Only EEP_NewSyscall raises on large numbers. The name and flags lookups answer 65536 and
    // beyond with the bad text and 0.
    for (int number : {-1, 65536, 70000, INT32_MIN, INT32_MAX}) {
        SCOPED_TRACE(number);
        EXPECT_STREQ(EEP_SyscallName(m.get(), number), "<BAD SYSCALL>");
        EXPECT_EQ(EEP_SyscallFlags(m.get(), number), 0u);
    }
    // 4 is inside the table but was never declared.
    EXPECT_STREQ(EEP_SyscallName(m.get(), 4), "<BAD SYSCALL>");
}

TEST(EepSyscalls, NumberBeyondTheTableEndsTheProcess)
{
    // EXPECT_EXIT runs the block in a child process and matches the message against its standard
    // error. dup2 sends standard output there too, so the text matches whichever stream
    // SM_Exception writes to. 65536 is the first number past the table.
    EXPECT_EXIT(
        {
            dup2(2, 1);
            Module m = newModule();
            EEP_NewSyscall(m.get(), "FAR", 65536, 0);
        },
        testing::KilledBySignal(SIGABRT), "Program Exception : EEP : Syscall array exceeded");
}

TEST(EepSyscalls, ModulesAreIndependentAndSurviveRepeatedUse)
{
    // Each module has its own domain, so "OPEN" can bind to 5 in a and 9 in b.
    Module a = newModule();
    Module b = newModule();
    EXPECT_EQ(EEP_NewSyscall(a.get(), "OPEN", 5, 0), 1);
    EXPECT_EQ(EEP_NewSyscall(b.get(), "OPEN", 9, 0), 1);
    EXPECT_EQ(EEP_Syscall(a.get(), "OPEN"), 5);
    EXPECT_EQ(EEP_Syscall(b.get(), "OPEN"), 9);
    // Deleting a must leave b's domain usable.
    a.reset();
    EXPECT_EQ(EEP_Syscall(b.get(), "OPEN"), 9);
}

} // namespace
