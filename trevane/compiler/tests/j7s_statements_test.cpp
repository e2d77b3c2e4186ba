// Statements and the QZM driver: modules written into the test's prefix are read, compiled with
// J7CG_GenerateQZMCode and reopened with QZM_OpenModule. The expected code bytes are worked out
// by hand from the instruction set (operands big-endian, jumps relative to their operand).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "j7_test_support.h"
#include "j7c_test_support.h"
#include "testing/test_prefix.h"
#include "trevane/j7cg.h"
#include "trevane/j7p.h"
#include "trevane/qzm.h"

namespace fs = std::filesystem;
using j7test::MessageRecorder;

namespace {

struct Compiled {
    int result = -1;
    int status = -1;
    bool kept = false;
    uint32_t flags = 0;
    std::string code;                 // upper-case hexadecimal, bytes separated by blanks
    std::vector<std::string> symbols; // "CLASS NAME"
    std::vector<std::string> messages;
    std::vector<std::string> warnings; // the texts of the messages raised as warnings
};

Compiled compile(const std::string& text, int32_t driverFlags = 0, int32_t moduleFlags = 0)
{
    MessageRecorder recorder;
    const fs::path folder = vantor::testing::prefix() / "src";
    vantor::testing::writeFile(folder / "m.j7", text);
    const fs::path out = vantor::testing::prefix() / "m.qzm";
    fs::remove(out);
    Compiled c;
    J7CG_Initialise();
    J7P_Module* module = nullptr;
    c.result = J7P_ReadModule2(nullptr, (folder / "m.j7").c_str(), &module, nullptr, moduleFlags, J7P_MODE_PARSE,
                               nullptr, nullptr);
    if (module != nullptr) {
        c.status = J7CG_GenerateQZMCode(module, driverFlags, out.c_str(), QZM_TOOL_JEXA7, "7.1");
        c.flags = J7CG_LastModuleFlags();
        J7P_DelModule(module);
    }
    c.messages = recorder.texts();
    for (const j7test::Message& m : recorder.messages())
        if (m.severity == J7T_WARNING)
            c.warnings.push_back(m.text);
    QzmModule* qzm = nullptr;
    c.kept = fs::exists(out) && QZM_OpenModule(&qzm, out.c_str()) == QZM_SUCCESS;
    if (!c.kept)
        return c;
    std::vector<uint8_t> bytes(QZM_CodeSize(qzm));
    if (!bytes.empty())
        QZM_ReadCode(qzm, bytes.data(), 0, uint32_t(bytes.size()));
    c.code = j7test::hex(bytes);
    QZM_AllSymbols(
        qzm,
        [](void* context, QzmSymbol* symbol, const char* name) {
            if (QZM_SymbolClass(symbol) != QZM_TYPE)
                static_cast<std::vector<std::string>*>(context)->push_back(
                    std::string(QZM_ClassName(QZM_SymbolClass(symbol))) + " " + name);
            return 1;
        },
        &c.symbols);
    QZM_CloseModule(qzm, 0, 1);
    return c;
}

bool has(const std::vector<std::string>& list, const std::string& text)
{
    return std::find(list.begin(), list.end(), text) != list.end();
}

} // namespace

// Function bodies compiled to the bytes worked out by hand (default flags, no LINE records).
TEST(J7sStatements, GoldenCode)
{
    struct Case {
        const char* name;
        std::string body;
        std::string code;
    } cases[] = {
        {"Max: IF with RETURN in its block",
         "FUNCTION INT F(INT a, INT b)\nBEGIN\n  IF a > b\n    RETURN a\n  RETURN b\nEND\n",
         // ALLOC 8; a > b; JZ +5 (operand 9 to 14); RETURN a; RETURN b; STOP
         "4B 00 08 00 24 04 24 3F 44 00 05 00 24 4A 04 24 4A 50"},
        {"Count: WHILE",
         "FUNCTION INT F(INT n)\nVAR INT i\nBEGIN\n  i = 0\n  WHILE i < n\n    i = i + 1\n  RETURN i\nEND\n",
         // JZ operand 12 to the end at 23 (+11); JUMP operand 21 back to the condition at 6 (-15); size 28
         "4B 00 08 00 04 6D 04 24 00 24 41 44 00 0B 04 24 01 30 04 6D 43 FF F1 04 24 4A 50 00"},
        {"IF / ELSEIF / ELSE",
         "FUNCTION INT F(INT c)\nVAR INT r\nBEGIN\n  IF c == 1\n    r = 1\n  ELSEIF c == 2\n    r = 2\n"
         "  ELSE\n    r = 3\n  RETURN r\nEND\n",
         // IF: JZ at 8 to the ELSEIF at 16; JUMP at 14 to the end at 32. ELSEIF: JZ at 21 to 29,
         // JUMP at 27 to 32.
         "4B 00 08 00 24 01 3D 44 00 08 01 04 6D 43 00 12 00 24 02 3D 44 00 08 02 04 6D 43 00 05 "
         "03 04 6D 04 24 4A 50"},
        {"WHEN / RAISE / END_EXCEPTION",
         "FUNCTION INT F(INT c)\nBEGIN\n  WHEN c\n    END_EXCEPTION\n  ELSE\n    RAISE 5, 6\n  RETURN 0\nEND\n",
         // c EXCEPTION (operand 6 to the guarded block at 15); END_EXCEPTION 0; END_EXCEPTION 1;
         // JUMP (13 to 23); 5 6 RAISE; c EXCEPTION (21 to 23); 0 RET; STOP
         "4B 00 04 00 24 61 00 09 63 00 63 01 43 00 0A 05 06 62 00 24 61 00 02 00 4A 50"},
        {"FOR with TO, BY and FROM",
         "FUNCTION INT F()\nVAR INT i, n\nBEGIN\n  n = 0\n  FOR i TO 9 BY 2 FROM 1\n    n = n + i\n  RETURN n\nEND\n",
         // 9 DUP 2 EXCH 1; head at 11: 0 SLW LESS JNZ (15 to the exit at 31); n = n + i; DUP2 i ADD
         // JUMP (29 back to 11); POP POP
         "4B 00 08 00 04 6D 09 4C 02 4F 01 00 2C 41 45 00 10 04 24 00 24 30 04 6D 4D 00 24 30 43 FF EE "
         "4E 4E 04 24 4A 50 00"},
        {"SWITCH over 10 to 12",
         "FUNCTION INT F(INT v)\nVAR INT r\nBEGIN\n  SWITCH v\n  CASE 10\n    r = 1\n  CASE 11, 12\n"
         "    RETURN 2\n  DEFAULT\n    r = 0\n  RETURN r\nEND\n",
         // v; 10 SUB SWITCH 3, default (9 to 25), 10 (11 to 17), 11 and 12 (13, 15 to 23); r = 1;
         // JUMP (21 to the end at 28); 2 RET; r = 0; RETURN r; STOP
         "4B 00 08 00 24 0A 31 53 03 00 10 00 06 00 0A 00 08 01 04 6D 43 00 07 02 4A 00 04 6D 04 24 4A 50"},
        {"NODE over INT with legs, LEAF",
         "TREE INT F(INT n)\nBEGIN\n  NODE Start n\n  CASE GOTO Yes\n  CASE GOTO No\n  LEAF Yes 1\n  LEAF No 0\nEND\n",
         // n NODE 2, legs 0 and 1 to the leaves at 11 and 13; 1 RET; 0 RET; STOP
         "4B 00 04 00 24 54 02 00 04 00 04 01 4A 00 4A 50"},
        {"NODE without cases, GOTO", "TREE INT F(INT n)\nBEGIN\n  NODE Start n\n  GOTO Done\n  LEAF Done n\nEND\n",
         // n POP; JUMP (6 to the leaf at 8); n RET; STOP
         "4B 00 04 00 24 4E 43 00 02 00 24 4A 50 00"},
        {"a:b:c, grouped to the right, compiled as (a:b):c",
         "TYPEDEF RECORD IN ( INT c )\nTYPEDEF RECORD OUT ( INT n, IN b )\n"
         "FUNCTION INT F()\nVAR OUT o\nBEGIN\n  RETURN o:b:c\nEND\n",
         // o's address (0 LLA), b at 4, c at 0 (its ADD folded away), LW, RET, STOP
         "4B 00 08 00 25 04 30 2A 4A 50"},
        {"END of a VOID function", "FUNCTION VOID F()\nBEGIN\nEND\n", "00 4A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Compiled out = compile("MODULE M\nPRIVATE\n" + c.body);
        EXPECT_EQ(out.messages, std::vector<std::string>{});
        ASSERT_TRUE(out.kept);
        EXPECT_EQ(out.code, c.code);
    }
}

// Line numbers: each statement's code begins with LINE and its source line.
TEST(J7sStatements, LineNumbersWithDriverFlag2)
{
    Compiled out = compile("MODULE M\nPRIVATE\nFUNCTION INT F(INT a)\nBEGIN\n  RETURN a\nEND\n", 2);
    ASSERT_TRUE(out.kept);
    EXPECT_EQ(out.code, "4B 00 04 52 00 05 00 24 4A 52 00 06 50 00");
}

// Each error of the statements' checks, on a function of a small module.
TEST(J7sStatements, ErrorTable)
{
    const std::string head = "MODULE M\nENUM DAY = MON TUE WED\nPRIVATE\nFUNCTION INT F(INT c, BOOL b)\n"
                             "VAR INT i, a[4], r\nVAR DAY d\nBEGIN\n";
    struct Case {
        const char* body;
        const char* message;
    } cases[] = {
        {"  ELSE\n    r = 1\n", "Unmatched ELSE statement"},
        {"  IF b\n    r = 1\n  ELSE\n    r = 2\n  ELSE\n    r = 3\n", "Multiple ELSE statements"},
        {"  IF b\n", "Useless IF statement"},
        {"  WHEN TRUE\n    r = 1\n", "Type mismatch - Expression should return INT"},
        {"  END_EXCEPTION\n", "END_EXCEPTION can only be used in an exception handler block"},
        {"  WHEN c\n    RETURN 1\n", "RETURN not permitted from a WHEN block"},
        {"  FOR i FROM 1 TO 10 BY 0\n    r = i\n", "BY value must be positive"},
        {"  FOR a[2] FROM 1 TO 3\n    r = 1\n", "First parameter of FOR must be a variable"},
        {"  FOR d FROM MON TO WED BY 1\n    r = 1\n", "BY not allowed with ENUM values"},
        {"  FOR i FROM 1\n    r = 1\n", "FOR needs FROM and TO"},
        {"  WHILE b\n", "Useless WHILE statement"},
        {"  SWITCH b\n  CASE TRUE\n    r = 1\n", "SWITCH condition must be INT or ENUM"},
        {"  SWITCH c\n  CASE 5\n    r = 1\n  CASE 300\n    r = 2\n",
         "Too many CASE values (implementation restriction)"},
        {"  SWITCH c\n  CASE 3\n    r = 1\n  CASE 3\n    r = 2\n", "Multiple CASE value"},
        {"  SWITCH c\n", "No CASE values for SWITCH statement"},
        {"  CASE 1\n    r = 1\n", "CASE not part of a SWITCH statement"},
        {"  r = 1\n      r = 2\n", "New block in wrong place"},
        {"  IF b\n    r = 1\n   r = 2\n", "New block in wrong place"},
        {"  IF b\n    IF b\n      r = 1\n   r = 2\n", "Indent does not match an outer block"},
        {"  RETURN 1\n  r = 2\n", "Unreachable code"},
        {"  RETURN\n", "No value supplied with RETURN statement"},
        {"  RETURN \"a\"\n", "Type mismatch - Expression should return INT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        Compiled out = compile(head + c.body + "  RETURN 0\nEND\n");
        EXPECT_TRUE(has(out.messages, c.message)) << ::testing::PrintToString(out.messages);
    }
    // Trees.
    const std::string tree = "MODULE M\nENUM LIGHT = RED AMBER GREEN\nPRIVATE\nTREE INT T(LIGHT l, INT n)\nBEGIN\n";
    struct TreeCase {
        const char* body;
        const char* message;
    } trees[] = {
        {"  NODE S l\n  CASE RED GOTO A\n  CASE GREEN GOTO A\n", "All CASE values must be specified"},
        {"  NODE S n\n  CASE 1 GOTO A\n", "CASE values only permitted with enumerations"},
        {"  NODE S n\n  BREAK\n", "Unconnected Leg"},
        {"  NODE S n\n  CASE GOTO A\n  GOTO A\n", "GOTO only permitted after a NODE"},
        {"  NODE S n\n  CASE GOTO A\n  BREAK\n", "BREAK not permitted with CASE's"},
        {"  n = 1\n", "Illegal in a TREE block"},
        {"  NODE S n\n  CASE\n", "Unconnected Leg"},
        {"  LEAF B\n", "No value supplied with LEAF statement"},
    };
    for (const TreeCase& c : trees) {
        SCOPED_TRACE(c.body);
        Compiled out = compile(tree + c.body + "  LEAF A 0\nEND\n");
        EXPECT_TRUE(has(out.messages, c.message)) << ::testing::PrintToString(out.messages);
        EXPECT_FALSE(out.kept);
    }
}

// Symbols and module flags.
TEST(J7sStatements, SymbolsAndModuleFlags)
{
    const std::string module = "MODULE M\nFUNCTION INT Pub()\nENTRY FUNCTION INT Main()\nPRIVATE\n"
                               "FUNCTION INT Priv()\nBEGIN\n  RETURN 2\nEND\n"
                               "FUNCTION INT Pub()\nBEGIN\n  RETURN 1\nEND\n"
                               "FUNCTION INT Main()\nBEGIN\n  RETURN Priv()\nEND\n";
    Compiled plain = compile(module);
    ASSERT_TRUE(plain.kept);
    EXPECT_TRUE(has(plain.symbols, "GLOBAL M.Pub"));
    EXPECT_TRUE(has(plain.symbols, "ENTRY_POINT M.Main"));
    EXPECT_FALSE(has(plain.symbols, "LOCAL M.Priv"));
    EXPECT_EQ(plain.flags, 0u);
    Compiled local = compile(module, 0, J7P_LOCAL_SYMBOLS);
    EXPECT_TRUE(has(local.symbols, "LOCAL M.Priv"));

    // Warnings only: kept with flag 1. An error: no file, flag 2.
    Compiled warned = compile("MODULE M\nPRIVATE\nFUNCTION INT F()\nBEGIN\n  RETURN 1\n  RETURN 2\nEND\n");
    EXPECT_TRUE(warned.kept);
    EXPECT_EQ(warned.flags, 1u);
    Compiled failed = compile("MODULE M\nPRIVATE\nFUNCTION INT F()\nBEGIN\n  RETURN\nEND\n");
    EXPECT_FALSE(failed.kept);
    EXPECT_EQ(failed.flags & 2u, 2u);

    // A public function without a body.
    Compiled missing = compile("MODULE M\nFUNCTION INT G()\nPRIVATE\n");
    EXPECT_TRUE(has(missing.messages, "Public function 'G' has no definition"));
    EXPECT_FALSE(missing.kept);

    // Debug frames set 4 even without statics; a tree sets 0x40.
    Compiled frames = compile("MODULE M\nPRIVATE\nFUNCTION VOID F()\nBEGIN\nEND\n", 0x20);
    EXPECT_EQ(frames.flags, 4u);
    Compiled tree = compile("MODULE M\nPRIVATE\nTREE INT T()\nBEGIN\n  LEAF A 1\nEND\n");
    EXPECT_EQ(tree.flags, 0x40u);

    // A public INT constant gets its VALUE symbol.
    Compiled value = compile("MODULE M\nCONST INT N = 5\nPRIVATE\n");
    EXPECT_TRUE(has(value.symbols, "VALUE M.N"));
}

// Debug frames: entry flags, one enumeration frame for two variables, nested functions first,
// and the limits of the frame records.
TEST(J7sStatements, DebugFrames)
{
    MessageRecorder quiet;
    const fs::path out = vantor::testing::prefix() / "m.qzm";
    Compiled c = compile("MODULE M\nENUM DAY = MON TUE\nPRIVATE\nVAR DAY d1, d2\n"
                         "FUNCTION INT F(VAR INT v, CHAR ch)\nBEGIN\n  RETURN v\nEND\n",
                         0x20);
    ASSERT_TRUE(c.kept);
    QzmModule* qzm = nullptr;
    ASSERT_EQ(QZM_OpenModule(&qzm, out.c_str()), QZM_SUCCESS);
    QzmFrame* day = QZMD_FindFrame(qzm, "M.DAY");
    ASSERT_NE(day, nullptr);
    EXPECT_EQ(QZMD_FrameClass(day), QZMD_ENUMERATION);
    EXPECT_EQ(QZMD_EntryOffset(QZMD_FindEntry(day, "TUE")), 1);
    QzmFrame* statics = QZMD_FindFrame(qzm, "M.$STATICS");
    ASSERT_NE(statics, nullptr);
    EXPECT_STREQ(QZMD_EntryType(QZMD_FindEntry(statics, "d2")), "M.DAY");
    QzmFrame* f = QZMD_FindFrame(qzm, "M.F");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(QZMD_EntryFlags(QZMD_FindEntry(f, "v")) & 0x1000, 0x1000);
    EXPECT_EQ(QZMD_EntryFlags(QZMD_FindEntry(f, "ch")), 100);
    QZM_CloseModule(qzm, 0, 1);

    // A function declared inside another: its code and its frame come first.
    Compiled nested = compile("MODULE N\nPRIVATE\nFUNCTION INT Main()\nVAR INT local\nFUNCTION INT inner(INT a)\n"
                              "BEGIN\n  RETURN a\nEND\nBEGIN\n  local = inner(2)\n  RETURN local\nEND\n",
                              0x20, J7P_LOCAL_SYMBOLS);
    ASSERT_TRUE(nested.kept) << ::testing::PrintToString(nested.messages);
    // inner: ALLOC 4, a, RET, STOP; Main: ALLOC 4, ARGS 2 CALL (-13 to 0), SLWP, RETURN local, STOP
    EXPECT_EQ(nested.code, "4B 00 04 00 24 4A 50 4B 00 04 48 02 49 FF FF FF F3 00 6D 00 24 4A 50 00");
    EXPECT_TRUE(has(nested.symbols, "LOCAL N.inner"));
    ASSERT_EQ(QZM_OpenModule(&qzm, out.c_str()), QZM_SUCCESS);
    std::vector<std::string> names;
    QZMD_AllFrames(
        qzm,
        [](void* context, QzmFrame*, const char* name) {
            static_cast<std::vector<std::string>*>(context)->push_back(name);
            return 1;
        },
        &names);
    QZM_CloseModule(qzm, 0, 1);
    // In the order they were made: the statics' frame, then inner's before Main's.
    EXPECT_EQ(names, (std::vector<std::string>{"N.$STATICS", "N.inner", "N.Main"}));

    // 40,000 bytes of statics do not fit a frame's size: an error and no file.
    Compiled big = compile("MODULE M\nPRIVATE\nVAR INT big[10000]\n", 0x20);
    EXPECT_FALSE(big.kept);
    EXPECT_TRUE(has(big.messages, "Frame value out of range - frame 'M.$STATICS'"))
        << ::testing::PrintToString(big.messages);
    Compiled fine = compile("MODULE M\nPRIVATE\nVAR INT big[10000]\n");
    EXPECT_TRUE(fine.kept) << "without frames the size is no limit";
}

namespace {

// The frames of a module read back, in the order they were declared: "NAME size SIZE line LINE"
// and one "  ENTRY TYPE offset OFFSET" line per entry.
std::vector<std::string> framesOf(const fs::path& file)
{
    std::vector<std::string> lines;
    QzmModule* qzm = nullptr;
    if (QZM_OpenModule(&qzm, file.c_str()) != QZM_SUCCESS)
        return {"not a module"};
    QZMD_AllFrames(
        qzm,
        [](void* context, QzmFrame* frame, const char* name) {
            auto* out = static_cast<std::vector<std::string>*>(context);
            out->push_back(std::string(name) + " size " + std::to_string(QZMD_FrameSize(frame)) + " line " +
                           std::to_string(QZMD_FrameLineNumber(frame)));
            QZMD_AllEntries(
                frame,
                [](void* inner, QzmEntry* entry, const char* entryName) {
                    static_cast<std::vector<std::string>*>(inner)->push_back("  " + std::string(entryName) + " " +
                                                                             QZMD_EntryType(entry) + " offset " +
                                                                             std::to_string(QZMD_EntryOffset(entry)));
                    return 1;
                },
                context);
            return 1;
        },
        &lines);
    QZM_CloseModule(qzm, 0, 1);
    return lines;
}

} // namespace

// A frame's name is the full name cut to the 31 characters its record holds, the record's entry
// type names its frame by the same cut, and the module library finds each frame by its full name
// as well as by the cut. Worked out by hand: 21 + 1 + 9 = 31 characters stay whole, 22 + 1 + 9 =
// 32 lose the last one, 28 + 1 + 31 = 60 keep the module's name, "." and two more.
TEST(J7sStatements, LongFrameNamesAreCutAndFoundByTheirFullNames)
{
    struct Case {
        std::string module, function, storedFunction, storedRecord, storedStatics;
    } cases[] = {
        {"N21_56789012345678901", "g9_456789", "N21_56789012345678901.g9_456789", "N21_56789012345678901.Rec",
         "N21_56789012345678901.$STATICS"},
        {"N22_5678901234567890AB", "g9_456789", "N22_5678901234567890AB.g9_45678", "N22_5678901234567890AB.Rec",
         "N22_5678901234567890AB.$STATICS"},
        {"N28_567890123456789012345678", "f31_567890123456789012345678901", "N28_567890123456789012345678.f3",
         "N28_567890123456789012345678.Re", "N28_567890123456789012345678.$S"},
    };
    const fs::path out = vantor::testing::prefix() / "m.qzm";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.module + "." + c.function);
        ASSERT_EQ(c.storedFunction.size(), std::min<std::size_t>(31, c.module.size() + 1 + c.function.size()));
        const std::string text = "MODULE " + c.module + "\nTYPEDEF RECORD Rec ( INT p, INT q )\nPRIVATE\n" +
                                 "FUNCTION INT " + c.function + "(INT a)\nVAR Rec r\nBEGIN\n  r:p = a\n" +
                                 "  RETURN r:q\nEND\n";
        Compiled withFrames = compile(text, 0x20);
        ASSERT_TRUE(withFrames.kept) << ::testing::PrintToString(withFrames.messages);
        EXPECT_TRUE(withFrames.warnings.empty()) << ::testing::PrintToString(withFrames.warnings);
        // The statics first; then the function (a, then r at 4: 12 bytes, line 4), whose entry r
        // declares the record's frame (8 bytes, line 2) before the function's frame is written.
        EXPECT_EQ(framesOf(out), (std::vector<std::string>{
                                     c.storedStatics + " size 0 line 0",
                                     c.storedFunction + " size 12 line 4",
                                     "  a INT offset 0",
                                     "  r " + c.storedRecord + " offset 4",
                                     c.storedRecord + " size 8 line 2",
                                     "  p INT offset 0",
                                     "  q INT offset 4",
                                 }));
        QzmModule* qzm = nullptr;
        ASSERT_EQ(QZM_OpenModule(&qzm, out.c_str()), QZM_SUCCESS);
        QzmFrame* function = QZMD_FindFrame(qzm, (c.module + "." + c.function).c_str());
        ASSERT_NE(function, nullptr);
        EXPECT_STREQ(QZMD_FrameName(function), c.storedFunction.c_str());
        EXPECT_EQ(QZMD_FindFrame(qzm, c.storedFunction.c_str()), function);
        QzmFrame* record = QZMD_FindFrame(qzm, (c.module + ".Rec").c_str());
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(QZMD_FrameClass(record), QZMD_RECORD);
        EXPECT_EQ(QZMD_FindFrame(qzm, QZMD_EntryType(QZMD_FindEntry(function, "r"))), record);
        QZM_CloseModule(qzm, 0, 1);
        EXPECT_TRUE(compile(text).kept) << "without frames";
    }

    // Two full names alike in their first 31 characters name one frame: the function declared
    // inside comes first (b and c: 8 bytes, line 5), the outer one (line 3) is not written.
    const std::string module = "N28_567890123456789012345678";
    const std::string outer = "f31_567890123456789012345678901", inner = "f31_56789012345678901234567890X";
    Compiled clash = compile("MODULE " + module + "\nPRIVATE\nFUNCTION INT " + outer + "(INT a)\nVAR INT v\n" +
                                 "FUNCTION INT " + inner + "(INT b, INT c)\nBEGIN\n  RETURN b + c\nEND\n" +
                                 "BEGIN\n  v = " + inner + "(a, a)\n  RETURN v\nEND\n",
                             0x20);
    ASSERT_TRUE(clash.kept) << ::testing::PrintToString(clash.messages);
    EXPECT_EQ(framesOf(out), (std::vector<std::string>{
                                 module + ".$S size 0 line 0",
                                 module + ".f3 size 8 line 5",
                                 "  b INT offset 0",
                                 "  c INT offset 4",
                             }));
    const std::vector<std::string> outerNotWritten{
        "Debug frame of FUNCTION '" + module + "." + outer + "' not written - its name cut to 31 characters, '" +
        module + ".f3', is that of the frame of FUNCTION '" + module + "." + inner + "'"};
    EXPECT_EQ(clash.warnings, outerNotWritten);

    // Of two functions side by side the one declared later has its frame made first (a scope lists
    // its newest identifier first), and the other's frame is not written: nor is it held to the 16
    // bits, so the first function's 40,004 bytes (a, then big at 4) are no error. The second (a: 4
    // bytes, line 9) is written.
    Compiled large = compile("MODULE " + module + "\nPRIVATE\nFUNCTION INT " + outer + "(INT a)\n" +
                                 "VAR INT big[10000]\nBEGIN\n  big[1] = a\n  RETURN big[1]\nEND\n" + "FUNCTION INT " +
                                 inner + "(INT a)\nBEGIN\n  RETURN a\nEND\n",
                             0x20);
    ASSERT_TRUE(large.kept) << ::testing::PrintToString(large.messages);
    EXPECT_EQ(framesOf(out), (std::vector<std::string>{
                                 module + ".$S size 0 line 0",
                                 module + ".f3 size 4 line 9",
                                 "  a INT offset 0",
                             }));
    EXPECT_EQ(large.warnings, outerNotWritten);
}

// A frame that is not written because another frame holds its stored name is one warning, naming
// both by their full names; the module is written as before (its flags only the debug frames'
// 4, with no warning flag for these), and a look-up by the lost frame's name finds the other.
TEST(J7sStatements, AFrameNotWrittenIsOneWarningNamingTheFrameThatTookItsName)
{
    const std::string m30 = "N30_567890123456789012345678AB"; // 30 characters: with "." all 31
    const std::string m28 = "N28_567890123456789012345678";   // 28: the cut keeps two after "."
    const std::string m25 = "N25_567890123456789012345";      // 25: with "." and 5 more all 31
    const std::string m10 = "N10_567890";                     // 10: a 21-character name passes 31 by one
    const std::string twin = "twin_678901234567890";          // 20 characters, then A or B
    auto cut = [](const std::string& name, const std::string& stored, const std::string& holder,
                  const std::string& lostClass, const std::string& holderClass) {
        return "Debug frame of " + lostClass + " '" + name + "' not written - its name cut to 31 characters, '" +
               stored + "', is that of the frame of " + holderClass + " '" + holder + "'";
    };
    struct Case {
        std::string name, source;
        std::vector<std::string> frames, warnings;
        std::vector<std::pair<std::string, std::string>> lookups; // a name, the frame it finds
    } cases[] = {
        // The statics' frame is made first, as "N30_...AB." (31): g's frame (declared later, made
        // next) and f's both cut to that and are not written; the statics are found for both.
        {"module name of 30 characters",
         "MODULE " + m30 + "\nPRIVATE\nFUNCTION INT f(INT a)\nBEGIN\n  RETURN a\nEND\n" +
             "FUNCTION INT g(INT b, INT c)\nBEGIN\n  RETURN b + c\nEND\n",
         {m30 + ". size 0 line 0"},
         {cut(m30 + ".g", m30 + ".", m30 + ".$STATICS", "FUNCTION", "STATIC DATA"),
          cut(m30 + ".f", m30 + ".", m30 + ".$STATICS", "FUNCTION", "STATIC DATA")},
         {{m30 + ".f", m30 + "."}, {m30 + ".g", m30 + "."}}},
        // Read's frame (a, then r at 4: 12 bytes, line 4) is made before the frames its entries
        // name: Rec's cuts to "...8.Re" as Read's does, so r's type names Read's frame.
        {"module name of 28 characters and a record",
         "MODULE " + m28 + "\nTYPEDEF RECORD Rec ( INT p, INT q )\nPRIVATE\nFUNCTION INT Read(INT a)\n" +
             "VAR Rec r\nBEGIN\n  r:p = a\n  RETURN r:q\nEND\n",
         {m28 + ".$S size 0 line 0", m28 + ".Re size 12 line 4", "  a INT offset 0", "  r " + m28 + ".Re offset 4"},
         {cut(m28 + ".Rec", m28 + ".Re", m28 + ".Read", "RECORD", "FUNCTION")},
         {{m28 + ".Rec", m28 + ".Re"}}},
        // Two functions alike in their first 31 characters: the later one (b and c: 8 bytes,
        // line 7) has its frame made first; the earlier one's is not written and finds it.
        {"two functions alike in 31 characters",
         "MODULE " + m10 + "\nPRIVATE\nFUNCTION INT " + twin + "A(INT a)\nBEGIN\n  RETURN a\nEND\n" + "FUNCTION INT " +
             twin + "B(INT b, INT c)\nBEGIN\n  RETURN b + c\nEND\n",
         {m10 + ".$STATICS size 0 line 0", m10 + "." + twin + " size 8 line 7", "  b INT offset 0", "  c INT offset 4"},
         {cut(m10 + "." + twin + "A", m10 + "." + twin, m10 + "." + twin + "B", "FUNCTION", "FUNCTION")},
         {{m10 + "." + twin + "A", m10 + "." + twin}}},
        // A name of 31 characters whole is the cut of a longer one: abcdeX, declared later, is made
        // first (b and c: 8 bytes, line 7) and holds "...5.abcde", so abcde's frame is not written.
        {"a whole name that is the cut of another",
         "MODULE " + m25 + "\nPRIVATE\nFUNCTION INT abcde(INT a)\nBEGIN\n  RETURN a\nEND\n" +
             "FUNCTION INT abcdeX(INT b, INT c)\nBEGIN\n  RETURN b + c\nEND\n",
         {m25 + ".$STAT size 0 line 0", m25 + ".abcde size 8 line 7", "  b INT offset 0", "  c INT offset 4"},
         {"Debug frame of FUNCTION '" + m25 + ".abcde' not written - its name is that of the frame of FUNCTION '" +
          m25 + ".abcdeX' cut to 31 characters"},
         {{m25 + ".abcde", m25 + ".abcde"}, {m25 + ".abcdeX", m25 + ".abcde"}}},
        // Two functions named alike inside two others: one full name, nothing cut. B's X (line 12)
        // is made first, then B (line 11); A's X is not written, A (line 3) is.
        {"one full name for two inner functions",
         "MODULE DUP\nPRIVATE\nFUNCTION INT A(INT a)\nFUNCTION INT X(INT b)\nBEGIN\n  RETURN b\nEND\n"
         "BEGIN\n  RETURN a\nEND\nFUNCTION INT B(INT a)\nFUNCTION INT X(INT b, INT c)\nBEGIN\n  RETURN b + c\n"
         "END\nBEGIN\n  RETURN a\nEND\n",
         {"DUP.$STATICS size 0 line 0", "DUP.X size 8 line 12", "  b INT offset 0", "  c INT offset 4",
          "DUP.B size 4 line 11", "  a INT offset 0", "DUP.A size 4 line 3", "  a INT offset 0"},
         {"Debug frame of FUNCTION 'DUP.X' not written - its name is that of the frame of FUNCTION 'DUP.X'"},
         {{"DUP.X", "DUP.X"}}},
        // No clash: an enumeration of two variables asks twice for its one frame, a record's
        // frame sits beside the function's; nothing is lost and nothing is said.
        {"no clash",
         "MODULE FINE\nENUM DAY = MON TUE\nTYPEDEF RECORD Rec ( INT p, INT q )\nPRIVATE\nVAR DAY d1, d2\n"
         "FUNCTION INT F(INT a)\nVAR Rec r\nBEGIN\n  r:p = a\n  RETURN r:q\nEND\n",
         {"FINE.$STATICS size 2 line 0", "  d1 FINE.DAY offset 0", "  d2 FINE.DAY offset 1", "FINE.DAY size 0 line 2",
          "  MON  offset 0", "  TUE  offset 1", "FINE.F size 12 line 6", "  a INT offset 0", "  r FINE.Rec offset 4",
          "FINE.Rec size 8 line 3", "  p INT offset 0", "  q INT offset 4"},
         {},
         {{"FINE.Rec", "FINE.Rec"}, {"FINE.DAY", "FINE.DAY"}}},
    };
    const fs::path out = vantor::testing::prefix() / "m.qzm";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Compiled compiled = compile(c.source, 0x20);
        ASSERT_TRUE(compiled.kept) << ::testing::PrintToString(compiled.messages);
        EXPECT_EQ(compiled.flags, 0x4u);
        EXPECT_EQ(compiled.warnings, c.warnings);
        EXPECT_EQ(framesOf(out), c.frames);
        QzmModule* qzm = nullptr;
        ASSERT_EQ(QZM_OpenModule(&qzm, out.c_str()), QZM_SUCCESS);
        for (const auto& [name, found] : c.lookups) {
            QzmFrame* frame = QZMD_FindFrame(qzm, name.c_str());
            EXPECT_EQ(frame != nullptr ? QZMD_FrameName(frame) : "no frame", found) << name;
        }
        QZM_CloseModule(qzm, 0, 1);
    }
}

// Bad input: deep nesting, many cases, a file ending inside a block give messages, no fault.
TEST(J7sStatements, BadInputGivesMessages)
{
    // Indentation in tabs (8 columns) and blanks, so that every line stays short.
    auto indent = [](int columns) {
        return std::string(std::size_t(columns / 8), '\t') + std::string(std::size_t(columns % 8), ' ');
    };
    std::string deep = "MODULE M\nPRIVATE\nFUNCTION INT F(INT c)\nBEGIN\n";
    for (int i = 0; i < 1000; ++i)
        deep += indent(2 + i) + "IF c > " + std::to_string(i) + "\n";
    deep += indent(1002) + "c = 1\n  RETURN c\nEND\n";
    Compiled nested = compile(deep);
    EXPECT_TRUE(nested.kept) << ::testing::PrintToString(nested.messages);

    std::string many = "MODULE M\nPRIVATE\nFUNCTION INT F(INT c)\nBEGIN\n  SWITCH c\n";
    for (int i = 0; i < 300; ++i)
        many += "  CASE " + std::to_string(i) + "\n    RETURN " + std::to_string(i) + "\n";
    many += "  RETURN 0\nEND\n";
    Compiled cases = compile(many);
    EXPECT_TRUE(has(cases.messages, "Too many CASE values (implementation restriction)"));
    EXPECT_FALSE(cases.kept);

    // An IF around more than 32 KB of code: its jump cannot reach.
    std::string large = "MODULE M\nPRIVATE\nFUNCTION INT F(INT c)\nBEGIN\n  IF c > 0\n";
    for (int i = 0; i < 5000; ++i)
        large += "    c = c + 1000\n";
    large += "  RETURN c\nEND\n";
    Compiled far = compile(large);
    EXPECT_TRUE(has(far.messages, "Jump out of range")) << ::testing::PrintToString(far.messages);
    EXPECT_FALSE(far.kept);

    Compiled cut = compile("MODULE M\nPRIVATE\nFUNCTION INT F(INT c)\nBEGIN\n  WHILE c > 0\n    c = c - 1\n");
    EXPECT_FALSE(cut.kept);
    EXPECT_FALSE(cut.messages.empty());
}
