// The declaration statements, read from small modules written into the test's prefix: constants
// and their initialisers, enumerations, variables, records, pointers, function headers and their
// arguments, system calls, USES, PRAGMA and ASSERT; and the corpus's declarations.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "j7_test_support.h"
#include "testing/test_prefix.h"
#include "trevane/eep.h"
#include "trevane/j7e.h"
#include "trevane/j7it.h"
#include "trevane/j7iv.h"
#include "trevane/j7p.h"
#include "trevane/j7s.h"
#include "trevane/ostrelreg.h"

namespace fs = std::filesystem;
using j7test::Message;
using j7test::MessageRecorder;

namespace {

// Tests the module reader on declaration statements by writing source text into the prefix's "src"
// folder and parsing it with J7P_ReadModule2 in parse mode, then checking the recorded message
// texts and the declared identifiers. SetUp points the environment variable named by
// kIncludePathValue at that folder, so USES statements find the sibling files that write()
// creates. CorpusMessages points the same variable at the fixture corpus instead. Each read() or
// readFile() frees the previous module and clears the recorder before parsing, so every check
// after a call sees only that call's module and messages. TearDown frees the last module, resets
// the external reader and USES checker hooks a test may install, and removes the variable.
constexpr const char* kIncludePathValue = "Jexa7Include";

// Modules read from the prefix's folder "src", which is also the search path for USES.
class Modules : public ::testing::Test {
protected:
    // The third argument 1 replaces any value already set, so lookups go to this test's folder
    // even when the variable existed before the test.
    void SetUp() override { setenv(kIncludePathValue, folder().c_str(), 1); }
    // Both hooks go back to null so the lambdas installed by OutsideReaderAndUsesChecker are not
    // called while a later test reads modules.
    void TearDown() override
    {
        J7P_DelModule(module);
        J7P_SetExternalJ7Reader(nullptr, nullptr);
        J7P_SetExternalDTypeUsesChecker(nullptr, nullptr);
        unsetenv(kIncludePathValue);
    }
    static fs::path folder() { return vantor::testing::prefix() / "src"; }
    static void write(const std::string& name, const std::string& text)
    {
        vantor::testing::writeFile(folder() / name, text);
    }
    // Every call overwrites the same file "m.j7", so a later read replaces the earlier source, and
    // "USES M" in UsesFailures names the module that is being read.
    int read(const std::string& text, int32_t flags = 0)
    {
        write("m.j7", text);
        return readFile((folder() / "m.j7").string(), flags);
    }
    // The previous module is freed and the pointer set to null before reading, so a fatal read
    // that leaves the output unset ends with module == nullptr, as UsesFailures expects, and
    // TearDown does not free the same module a second time.
    int readFile(const std::string& path, int32_t flags = 0)
    {
        J7P_DelModule(module);
        module = nullptr;
        recorder.clear();
        // Only the path, the output module, the flags and J7P_MODE_PARSE are given. The result is
        // compared by the tests against J7P_SUCCESSFUL, J7P_ERRORS and J7P_FATAL.
        return J7P_ReadModule2(nullptr, path.c_str(), &module, nullptr, flags, J7P_MODE_PARSE, nullptr, nullptr);
    }
    std::vector<std::string> texts() const { return recorder.texts(); }
    // Looks the name up through both the data type domain and the module domain. It also resolves
    // qualified names such as "A.ONLY_A", and it gives nullptr for a declaration the reader
    // refused.
    J7I_Identifier* find(const char* name) const
    {
        return J7I_FindIdentifier(J7P_DataTypeDomain(module), J7P_ModuleDomain(module), name);
    }
    // EXPECT_EQ does not stop the test, so when J7IC_ConstantValue does not return 1 the failure
    // names "name[index]" and the function returns the starting value -1.
    int32_t value(const char* name, int index = 0) const
    {
        TRV_Value v = -1;
        EXPECT_EQ(J7IC_ConstantValue(module, find(name), index, &v), 1) << name << "[" << index << "]";
        return int32_t(v);
    }

    // Holds the texts of the messages given during the latest read. It is cleared in readFile.
    MessageRecorder recorder;
    // Owned by the fixture. It is freed in readFile before the next read and in TearDown.
    J7P_Module* module = nullptr;
};

// An empty message list, compared with texts() for reads that must give no message at all.
const std::vector<std::string> kNone;

} // namespace

TEST_F(Modules, ConstantsAndTheirInitialisers)
{
    EXPECT_EQ(read("MODULE M\n"
                   "CONST INT A[3] = 1, 2\n"
                   "CONST INT B[] = 1, 2, 3\n"
                   "CONST INT C[2] = 7, 8, D = 9\n"
                   "ENUM E = E0 E1 E2\n"
                   "CONST INT BYE[E] = 10, 20, 30\n"
                   "TYPEDEF RECORD PAIR ( CHAR c, INT n )\n"
                   "CONST PAIR P = ( 'a', 5 )\n"
                   "CONST VOLTAGE V = 14.8V\n"
                   "CONST STRING S = \"text\"\n"
                   "CONST WORD W = 1\n"
                   "CONST INT NEG[-1] = 1\n"
                   "CONST INT BAD[\"x\"] = 1\n"
                   "CONST INT T = 5V\n"
                   "PRIVATE\n"),
              J7P_ERRORS);
    // A statement stopped at an error is also left with tokens unread.
    const std::string unread = "Unexpected characters or keyword";
    // The messages follow the source lines in order. A gives the count message. W gives the type
    // message and leftover tokens. NEG gives only the dimension message. BAD gives the index type
    // message and leftover tokens. T gives the mismatch. B, C, D, E, BYE, PAIR, P, V and S give
    // nothing.
    EXPECT_EQ(texts(),
              (std::vector<std::string>{"Wrong number of constant initialisers", "WORD not a valid constant type",
                                        unread, "Array dimension must be >= 0", "Bad array index type", unread,
                                        "Type mismatch in constant expression"}));
    // A declares 3 elements but has 2 values, so it is not declared at all rather than padded.
    EXPECT_EQ(find("A"), nullptr);
    EXPECT_EQ(J7I_IdentifierDimension(find("B"), nullptr), 3) << "an open array takes every value";
    EXPECT_EQ(value("B", 2), 3);
    EXPECT_EQ(J7I_IdentifierDimension(find("C"), nullptr), 2);
    EXPECT_EQ(value("C", 1), 8);
    // C[2] takes exactly two values, 7 and 8. The comma after 8 then ends C, and "D = 9" is read
    // as a new constant.
    EXPECT_EQ(value("D"), 9) << "a comma after the last element starts the next constant";
    J7I_Identifier* indexType = nullptr;
    // The dimension comes from the enumeration's three values E0, E1 and E2, and the index type is
    // returned through the out parameter.
    EXPECT_EQ(J7I_IdentifierDimension(find("BYE"), &indexType), 3);
    EXPECT_EQ(indexType, find("E"));
    EXPECT_EQ(value("BYE", 2), 30);
    // A record constant is one element: the list of its field values.
    J7E_Expression* fields = J7E_NthExpression(J7IC_ConstantList(find("P")), 0);
    int32_t n = 0;
    ASSERT_NE(J7E_NthExpression(fields, 1), nullptr);
    EXPECT_TRUE(J7E_Constant(J7E_NthExpression(fields, 1), &n));
    EXPECT_EQ(n, 5);
    EXPECT_TRUE(J7E_Constant(J7E_NthExpression(fields, 0), &n));
    EXPECT_EQ(n, 'a');
    // 14.8V is stored as 14800, which is 14.8 × 1000, so a voltage constant is held in thousandths
    // of a volt.
    EXPECT_EQ(value("V"), 14800);
    EXPECT_EQ(J7I_IdentifierType(find("V")), J7IT_Voltage);
    EXPECT_NE(find("S"), nullptr);
    for (const char* refused : {"W", "NEG", "BAD", "T"})
        EXPECT_EQ(find(refused), nullptr) << refused;
}

TEST_F(Modules, AnOpenArrayOfAMillionValues)
{
    // One statement over a million continued lines (6 MB): read in one pass, each value added
    // at the list's end without walking it (walking it made this take about half an hour).
    std::string text = "MODULE M\nCONST INT MANY[] = 0";
    for (int n = 1; n < 1000000; ++n)
        text += ",\\\n" + std::to_string(n % 1000);
    // On failure the recorded messages are printed with the result.
    EXPECT_EQ(read(text + "\nPRIVATE\n"), J7P_SUCCESSFUL) << testing::PrintToString(texts());
    EXPECT_EQ(J7I_IdentifierDimension(find("MANY"), nullptr), 1000000);
    EXPECT_EQ(value("MANY", 1), 1);
    EXPECT_EQ(value("MANY", 999999), 999);
}

TEST_F(Modules, EnumerationsVariablesRecordsAndPointers)
{
    EXPECT_EQ(read("MODULE M\n"
                   "ENUM COLOUR = RED GREEN BLUE\n"
                   "TYPEDEF RECORD POINT2 ( INT x, INT y )\n"
                   "TYPEDEF RECORD POINT2 ( INT z )\n"
                   "TYPEDEF -> LATER PLATER\n"
                   "TYPEDEF RECORD LATER ( INT a, COLOUR c[COLOUR] )\n"
                   "TYPEDEF RECORD COLOUR ( INT q )\n"
                   "TYPEDEF RECORD NOPAREN INT q\n"
                   "TYPEDEF -> COLOUR PC\n"
                   "PRIVATE\n"
                   "VAR INT v, w[4]\n"
                   "VAR POINT2 p\n"
                   "NONVOLATILE INT runs\n"),
              J7P_ERRORS);
    // "TYPEDEF RECORD COLOUR" reuses the enumeration's name and gives the first two messages.
    // NOPAREN, which has no parenthesis, gives the next two but is still declared. The pointer to
    // the enumeration COLOUR gives the last. The reopened POINT2, the forward pointer PLATER and
    // LATER give nothing.
    EXPECT_EQ(texts(), (std::vector<std::string>{"Name is not a RECORD type", "Unexpected characters or keyword",
                                                 "'(' expected here", "Unexpected characters or keyword",
                                                 "POINTERs can only point to RECORDs"}));
    J7I_Identifier* colour = find("COLOUR");
    // ASSERT, because the loop below indexes values 0 to 2.
    ASSERT_EQ(J7IT_EnumRange(colour), 3);
    const char* names[] = {"RED", "GREEN", "BLUE"};
    for (int i = 0; i < 3; ++i)
        EXPECT_STREQ(J7I_IdentifierName(J7IT_EnumGetValue(colour, i)), names[i]);
    // Reopened: the fields of both statements, in order.
    J7I_Identifier* point = find("POINT2");
    int dimension = 0;
    std::vector<std::string> fields;
    // The loop ends when RecordNthField returns null past the last field. Each call overwrites
    // dimension.
    for (int i = 0; J7I_Identifier* field = J7IT_RecordNthField(point, i, &dimension); ++i)
        fields.push_back(J7I_IdentifierName(field));
    EXPECT_EQ(fields, (std::vector<std::string>{"x", "y", "z"}));
    // A pointer declared before its record points at the record declared later.
    J7I_Identifier* later = find("LATER");
    EXPECT_EQ(J7IT_PointerAt(find("PLATER")), later);
    // Field 1 of LATER is c, declared "COLOUR c[COLOUR]", so its dimension is COLOUR's range of 3.
    ASSERT_NE(J7IT_RecordNthField(later, 1, &dimension), nullptr);
    EXPECT_EQ(dimension, 3);
    EXPECT_NE(find("NOPAREN"), nullptr);
    EXPECT_EQ(find("PC"), nullptr);
    // Variables in the statics, in declaration order.
    EXPECT_EQ(J7I_IdentifierScope(find("v")), J7P_ModuleStatics(module));
    EXPECT_EQ(J7IV_Offset(find("v")), 0);
    // w follows v, so it starts at 4, the space that the one INT v takes.
    EXPECT_EQ(J7IV_Offset(find("w")), 4);
    EXPECT_EQ(J7I_IdentifierDimension(find("w"), nullptr), 4);
    EXPECT_EQ(J7I_IdentifierType(find("p")), point);
    EXPECT_EQ(J7I_IdentifierClass(find("runs")), J7I_NON_VOLATILE);
    // The globals and the statics both report J7I_GLOBAL as their scope type.
    EXPECT_EQ(J7I_ScopeType(J7P_ModuleGlobals(module)), J7I_GLOBAL);
    EXPECT_EQ(J7I_ScopeType(J7P_ModuleStatics(module)), J7I_GLOBAL);
}

TEST_F(Modules, FunctionHeadersAndArguments)
{
    EXPECT_EQ(read("MODULE M\n"
                   "FUNCTION VOID f(VAR INT a, b, INT c, CONST STRING s, VAR INT all[])\n"
                   "FUNCTION INT g(INT a)\n"
                   "FUNCTION INT h(INT a)\n"
                   "ENTRY FUNCTION INT Main()\n"
                   "TYPEDEF FUNCTION INT HANDLER(INT code)\n"
                   "FUNCTION VOID bad(a)\n"
                   "FUNCTION VOID extra(INT a, ..)\n"
                   "DATA COMPONENT ECU\n"
                   "PRIVATE\n"
                   "VAR HANDLER handler\n"
                   "FUNCTION VOID f(VAR INT a, b, INT c, CONST STRING s, VAR INT all[])\nBEGIN\nEND\n"
                   "FUNCTION INT g(INT a)\nBEGIN\nEND\n"
                   "TREE INT h(INT a)\nBEGIN\nEND\n"
                   "FUNCTION INT Main()\nVAR INT local\nFUNCTION INT inner()\nBEGIN\nEND\nBEGIN\nEND\n"
                   "DATA COMPONENT ECU\nBEGIN\n  Name = \"x\"\nEND\n"),
              J7P_ERRORS);
    // "bad(a)" has no argument type and gives the first two messages. "extra" uses ".." outside a
    // SYSCALL. h is declared as a FUNCTION but defined as a TREE, which gives the mismatch.
    EXPECT_EQ(texts(), (std::vector<std::string>{"<Type> expected", "Unexpected characters or keyword",
                                                 "Extra arguments only permitted on SYSCALLs",
                                                 "FUNCTION/TREE Prototype doesn't match declaration"}));
    J7I_Identifier* f = find("f");
    // A null type means the argument's type is not checked; this is used for the open array all[].
    struct Argument {
        const char* name;
        J7I_Identifier* type;
        int pass;
    } expected[] = {{"a", J7IT_IntType, J7IV_BY_VAR},
                    {"b", J7IT_IntType, J7IV_BY_VAR},
                    {"c", J7IT_IntType, J7IV_BY_VALUE},
                    {"s", J7IT_StringType, J7IV_BY_CONST},
                    {"all", nullptr, J7IV_BY_VAR}};
    // "VAR INT a, b" gives b the type and pass mode of a. "INT c" starts a new group that is
    // passed by value, and "CONST STRING s" is passed by const.
    for (int i = 0; i < 5; ++i) {
        J7I_Identifier* argument = J7IV_GetFunctionArgument(f, i);
        ASSERT_NE(argument, nullptr) << i;
        EXPECT_STREQ(J7I_IdentifierName(argument), expected[i].name);
        if (expected[i].type != nullptr) {
            EXPECT_EQ(J7I_IdentifierType(argument), expected[i].type) << expected[i].name;
        }
        EXPECT_EQ(J7IV_ArgumentPassType(argument), expected[i].pass) << expected[i].name;
    }
    // The open array argument all[] has dimension 0.
    EXPECT_EQ(J7I_IdentifierDimension(J7IV_GetFunctionArgument(f, 4), nullptr), 0);
    // There are exactly five arguments, so index 5 gives null.
    EXPECT_EQ(J7IV_GetFunctionArgument(f, 5), nullptr);
    EXPECT_EQ(J7IV_FunctionQualifiers(f), J7IV_DECLARATION) << "the public declaration is the function";
    EXPECT_NE(J7IV_GetFunctionBlock(f), nullptr);
    EXPECT_EQ(J7IV_FunctionClass(find("h")), J7IV_CLASS_TREE) << "the definition's kind wins";
    EXPECT_EQ(J7IV_FunctionQualifiers(find("Main")), J7IV_ENTRY);
    // A function type: the type under its own name, its prototype "_HANDLER", nothing left open.
    J7I_Identifier* handler = find("HANDLER");
    ASSERT_EQ(J7I_IdentifierClass(handler), J7I_TYPE);
    EXPECT_STREQ(J7I_IdentifierName(J7IT_FunctionTypePrototype(handler)), "_HANDLER");
    EXPECT_EQ(J7I_IdentifierType(find("handler")), handler);
    // A nested function is declared in its function's scope.
    EXPECT_EQ(find("inner"), nullptr);
    EXPECT_NE(J7I_FindScopeIdentifier(J7IV_FunctionScope(find("Main")), "inner"), nullptr);
    EXPECT_NE(J7I_FindScopeIdentifier(J7IV_FunctionScope(find("Main")), "local"), nullptr);
    // A DATA section: its class is its section kind, its scope visible under its name.
    J7I_Identifier* ecu = find("ECU");
    EXPECT_EQ(J7IV_FunctionClass(ecu), J7P_SECTION_COMPONENT);
    EXPECT_EQ(J7P_SectionType(J7P_FindSection(module, "ECU")), J7P_SECTION_COMPONENT);
    EXPECT_EQ(J7P_GetSectionIdentifier(module, J7P_FindSection(module, "ECU")), ecu);
    EXPECT_EQ(J7S_BlockStatementCount(J7P_SectionBlock(module, J7P_FindSection(module, "ECU"))), 2)
        << "the body's statement and END";
}

TEST_F(Modules, SystemCallsEnterTheMainModulesTable)
{
    write("lib.j7", "MODULE LIB\nSYSCALL(7, 2) VOID Beep(INT n, ..)\nPRIVATE\n");
    // "SYSCALL(X)" gives all three messages: the unknown name, the missing INT constant and the
    // leftover tokens. Print and ReadVolts are entered with no message.
    EXPECT_EQ(read("MODULE M\nUSES LIB\n"
                   "SYSCALL(40) VOID Print(STRING fmt, ..)\n"
                   "SYSCALL(41, 128) VOLTAGE ReadVolts(INT channel)\n"
                   "SYSCALL(X) VOID Bad()\n"
                   "PRIVATE\n"),
              J7P_ERRORS);
    EXPECT_EQ(texts(), (std::vector<std::string>{"'X' - Unknown identifier", "'INT' constant expected here",
                                                 "Unexpected characters or keyword"}));
    EEP_Module* table = J7P_SyscallData(module);
    EXPECT_EQ(EEP_Syscall(table, "M.Print"), 40);
    EXPECT_EQ(EEP_Syscall(table, "M.ReadVolts"), 41);
    // The second number in "SYSCALL(41, 128)" is stored as the call's flags, found by its number
    // 41.
    EXPECT_EQ(EEP_SyscallFlags(table, 41), 128u);
    EXPECT_EQ(EEP_Syscall(table, "LIB.Beep"), 7) << "a used module's system calls go to the main module";
    EXPECT_EQ(EEP_SyscallFlags(table, 7), 2u);
    EXPECT_TRUE(J7IV_ExtraArgumentsAllowed(find("Print")));

    // DLL_NAME on the module adds 256 times its number.
    const std::string unread = "Unexpected characters or keyword";
    struct Case {
        const char* pragma;
        int number;
        std::vector<std::string> messages;
        int entered;
    } cases[] = {
        {"PRAGMA(M, DLL_NAME) = \"io.so,3\"\n", 40, {}, 40 + 3 * 256},
        {"PRAGMA(M, DLL_NAME) = \"io.so\"\n", 40, {"Bad DLL_NAME pragma for SYSCALL", unread}, -1},
        {"PRAGMA(M, DLL_NAME) = \"io.so,255\"\n", 255, {}, 65535},
        {"PRAGMA(M, DLL_NAME) = \"io.so,256\"\n", 0, {"SYSCALL number out of range", unread}, -1},
        {"", 65536, {"SYSCALL number out of range", unread}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pragma);
        // The read's result is not checked here; only its messages and the table are.
        read(std::string("MODULE M\n") + c.pragma + "SYSCALL(" + std::to_string(c.number) + ") VOID Out()\nPRIVATE\n");
        EXPECT_EQ(texts(), c.messages);
        if (c.entered >= 0) {
            EXPECT_EQ(EEP_Syscall(J7P_SyscallData(module), "M.Out"), c.entered);
            EXPECT_STREQ(EEP_SyscallName(J7P_SyscallData(module), c.entered), "M.Out");
        } else
            EXPECT_STREQ(EEP_SyscallName(J7P_SyscallData(module), 0), "<BAD SYSCALL>");
    }
}

TEST_F(Modules, UsesReadsPublicPartsOnce)
{
    write("a.j7", "MODULE A\nCONST INT X = 1\nCONST INT ONLY_A = 11\nPRIVATE\nVAR INT hidden\n");
    write("b.j7", "MODULE B\nCONST INT X = 2\nCONST INT ONLY_B = 22\nPRIVATE\n");
    // C uses A again, so A is reached twice through M's USES, yet it is listed once below.
    write("c.j7", "MODULE C\nUSES A\nCONST INT Y = ONLY_A\nPRIVATE\n");
    EXPECT_EQ(read("MODULE M\nUSES A B\nUSES C\nCONST INT GOT = X\nCONST INT BOTH = ONLY_A + ONLY_B\n"
                   "CONST INT QUALIFIED = B.X\nPRIVATE\n"),
              J7P_SUCCESSFUL);
    EXPECT_EQ(texts(), kNone);
    EXPECT_EQ(value("GOT"), 1) << "without NOTAG the module used first counts";
    // 11 from A plus 22 from B gives 33.
    EXPECT_EQ(value("BOTH"), 33);
    // The qualified name picks B's X even though A's X wins when the name is unqualified.
    EXPECT_EQ(value("QUALIFIED"), 2);
    // hidden is declared after PRIVATE in A, so it is not visible to modules that use A.
    EXPECT_EQ(find("hidden"), nullptr);
    std::vector<std::string> used;
    // The captureless lambda converts to a plain function pointer. The vector reaches it through
    // the context argument, and the modules come in the order A, B, C.
    J7P_AllUsesModules(
        module,
        [](void* context, const char* name, J7P_Module*) {
            static_cast<std::vector<std::string>*>(context)->push_back(name);
        },
        &used);
    EXPECT_EQ(used, (std::vector<std::string>{"A", "B", "C"}));

    // NOTAG on the later module's name wins.
    write("b.j7", "MODULE B\nCONST INT X = 2\nPRAGMA(X, NOTAG) = \"\"\nPRIVATE\n");
    EXPECT_EQ(read("MODULE M\nUSES A B\nCONST INT GOT = X\nPRIVATE\n"), J7P_SUCCESSFUL);
    EXPECT_EQ(value("GOT"), 2);
    // A pragma without a value attaches nothing.
    write("b.j7", "MODULE B\nCONST INT X = 2\nPRAGMA(X, NOTAG)\nPRIVATE\n");
    EXPECT_EQ(read("MODULE M\nUSES A B\nCONST INT GOT = X\nPRIVATE\n"), J7P_SUCCESSFUL);
    EXPECT_EQ(value("GOT"), 1);

    // "USES A, B": A is read, then the comma is an error and B is not read.
    EXPECT_EQ(read("MODULE M\nUSES A, B\nPRIVATE\n"), J7P_ERRORS);
    EXPECT_EQ(texts(), (std::vector<std::string>{"Unexpected characters or keyword"}));
    EXPECT_NE(find("A.ONLY_A"), nullptr);
    EXPECT_EQ(find("B.ONLY_B"), nullptr);
}

TEST_F(Modules, UsesFailures)
{
    // BAD fails to read with errors, and this makes the reading of M fatal.
    write("bad.j7", "MODULE BAD\nCONST INT K = NOPE\nPRIVATE\n");
    write("c1.j7", "MODULE C1\nUSES C2\nPRIVATE\n");
    // C1 and C2 use each other. The cycle is reported at C1, and then each level on the way back
    // reports its own failure, C2 first and then C1.
    write("c2.j7", "MODULE C2\nUSES C1\nPRIVATE\n");
    write("self.j7", "MODULE SELF\nUSES SELF\nPRIVATE\n");
    std::string chain;
    // Writes a chain D0 → D1 → … → D100 in which only D100 uses nothing.
    for (int i = 0; i < 100; ++i)
        write("d" + std::to_string(i) + ".j7",
              "MODULE D" + std::to_string(i) + "\nUSES D" + std::to_string(i + 1) + "\nPRIVATE\n");
    write("d100.j7", "MODULE D100\nPRIVATE\n");
    struct Case {
        const char* text;
        std::vector<std::string> messages;
    } cases[] = {
        {"USES BAD\n", {"'NOPE' - Unknown identifier", "Failed to USE module 'BAD' : Errors"}},
        {"USES NONE\n", {"Failed to USE module 'NONE' : FATAL ERROR"}},
        {"USES C1\n",
         {"Circular USES of module 'C1'", "Failed to USE module 'C2' : FATAL ERROR",
          "Failed to USE module 'C1' : FATAL ERROR"}},
        {"USES M\n", {"Circular USES of module 'M'"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(read(std::string("MODULE M\n") + c.text + "PRIVATE\n"), J7P_FATAL);
        EXPECT_EQ(module, nullptr);
        EXPECT_EQ(texts(), c.messages);
    }
    EXPECT_EQ(read("MODULE M\nUSES D0\nPRIVATE\n"), J7P_FATAL);
    ASSERT_FALSE(texts().empty());
    EXPECT_EQ(texts().front(), "USES nested too deeply");
    // The depth message comes first, followed by J7P_MAX_USES_DEPTH - 1 further messages, one for
    // each enclosing level as the reading unwinds.
    EXPECT_EQ(texts().size(), 1u + J7P_MAX_USES_DEPTH - 1);

    // A thousand USES of one module read it once.
    std::string many = "MODULE M\n";
    for (int i = 0; i < 1000; ++i)
        many += "USES D100\n";
    // Only success is checked. The J7P_VERBOSE flag does not add to what is compared here.
    EXPECT_EQ(read(many + "PRIVATE\n", J7P_VERBOSE), J7P_SUCCESSFUL);
}

TEST_F(Modules, OutsideReaderAndUsesChecker)
{
    // The state is static because the captureless lambdas below must convert to function pointers
    // and so cannot capture locals.
    static J7P_Module* supplied = nullptr;
    static int asked = 0;
    asked = 0;
    write("real.j7", "MODULE REAL\nCONST INT R = 1\nPRIVATE\n");
    // Returning 1 leaves the file to the reader. Returning 0 with *out set supplies the module.
    // The reader is asked once for GIVEN and once for REAL, so asked ends at 2.
    J7P_SetExternalJ7Reader(nullptr, [](const char* name, J7P_Module** out, void*, J7P_Module* main) {
        ++asked;
        if (std::string(name) != "given")
            return 1; // not supplied: the reader reads the file
        supplied = J7P_NewModule("GIVEN", main);
        // Builds the constant G = 7 directly in the supplied module, so K = G + R = 7 + 1 = 8.
        J7IC_Constant(J7P_DataTypeDomain(supplied), J7P_ModuleDomain(supplied), nullptr, "G", J7IT_IntType, J7IV_SCALAR,
                      nullptr, J7E_Append(nullptr, J7E_ConstantTerm(J7E_CONSTANT, J7IT_IntType, 7)));
        *out = supplied;
        return 0;
    });
    EXPECT_EQ(read("MODULE M\nUSES GIVEN REAL\nCONST INT K = G + R\nPRIVATE\n"), J7P_SUCCESSFUL);
    EXPECT_EQ(texts(), kNone);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(value("K"), 8);

    static std::vector<std::pair<std::string, int>> checked;
    checked.clear();
    // The checker receives each used module's name and a private flag. It answers 1 for REAL and 0
    // otherwise. With these answers the read stops fatally after asking about both modules.
    J7P_SetExternalDTypeUsesChecker(nullptr, [](const char* name, void*, int privateFlag) {
        checked.emplace_back(name, privateFlag);
        return std::string(name) == "REAL" ? 1 : 0;
    });
    EXPECT_EQ(read("MODULE M\nUSES GIVEN\nUSES REAL\nPRIVATE\n"), J7P_FATAL);
    EXPECT_EQ(texts(), (std::vector<std::string>{
                           "Compilation abandoned - mismatch between runtime and non-runtime data in USES."}));
    EXPECT_EQ(checked, (std::vector<std::pair<std::string, int>>{{"GIVEN", 0}, {"REAL", 0}}));
}

TEST_F(Modules, PragmasAndAssertions)
{
    struct Case {
        const char* text;
        std::vector<std::string> messages;
    } cases[] = {
        {"CONST INT K = 3\nASSERT K > 2\n", {}},
        {"CONST INT K = 3\nASSERT K > 5\n", {"ASSERT statement failed"}},
        {"CONST INT K = 3\nASSERT K + 1\n", {"ASSERT expression must be a BOOL constant"}},
        {"ASSERT TRUE\nASSERT FALSE\n", {"ASSERT statement failed"}},
        {"CONST INT K = 3\nPRAGMA(K, DISPID) = \"7\"\n", {}},
        {"PRAGMA(NOWHERE, DISPID) = \"7\"\n", {"'NOWHERE' - Unknown identifier"}},
        {"PRAGMA(\"K\", DISPID)\n", {"IDENTIFIER expected here", "Unexpected characters or keyword"}},
        // The handler before PRAGMA and ASSERT takes the statements after them.
        {"CONST INT K = 3\nPRAGMA(K, DISPID) = \"7\"\nINT J = 4\nASSERT J == 4\nINT L = 5\n", {}},
    };
    // The read's result is ignored; each case checks only the message texts.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        read(std::string("MODULE M\n") + c.text + "PRIVATE\n");
        EXPECT_EQ(texts(), c.messages);
    }
    // L and K come from the last case, because each read replaces the module that the earlier
    // cases produced.
    EXPECT_EQ(value("L"), 5);
    EXPECT_STREQ(J7I_FindPragma(find("K"), "DISPID"), "7");
}

// The corpus's modules give the messages worked out for them.
TEST_F(Modules, CorpusMessages)
{
    const fs::path corpus = vantor::testing::sourceDir() / "trevane/compiler/tests/fixtures/corpus";
    // USES lookups go to the corpus for this test only, since TearDown removes the variable.
    setenv(kIncludePathValue, corpus.c_str(), 1);
    // Short names for the message severities used in the expected lists.
    const int I = J7T_INFORMATION, W = J7T_WARNING, E = J7T_ERROR, F = J7T_FATAL;
    const std::string different = "Filename and Module are different";
    struct Case {
        const char* file;
        int result;
        std::vector<Message> messages;
    } cases[] = {
        {"demo.j7", J7P_SUCCESSFUL, {}},
        {"syslib.j7", J7P_SUCCESSFUL, {}},
        {"gauge_body.j7", J7P_SUCCESSFUL, {}},
        {"declarations.j7",
         J7P_ERRORS,
         {{I, different},
          {E, "Wrong number of constant initialisers"},
          {E, "VAR section not permitted in public portion"},
          {E, "Statement ignored"},
          {E, "Unexpected characters or keyword"},
          {W, "FUNCTION/TREE Prototype doesn't match declaration"},
          {E, "Function declaration does not match prototype"}}},
        {"renamed.j7", J7P_ERRORS, {{I, different}, {E, "Statement ignored"}}},
        {"t.j7", J7P_ERRORS, {{E, "Statement ignored"}, {E, "No PRIVATE keyword"}}},
        {"names.j7",
         J7P_ERRORS,
         {{E, "'count' already declared"},
          {I, "Previous declaration of 'count' hidden"},
          {E, "'NOWHERE.count' - Unknown identifier"}}},
        {"empty.j7", J7P_FATAL, {{F, "Empty source file"}}},
        {"no_module.j7", J7P_FATAL, {{F, "Compilation abandoned"}}},
        {"enum_limit.j7", J7P_ERRORS, {{I, different}, {E, "ENUM types can only have 256 values"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // The corpus files are read where they are, through readFile, without copying them into
        // the prefix.
        EXPECT_EQ(readFile((corpus / c.file).string()), c.result);
        EXPECT_EQ(recorder.messages(), c.messages);
    }
}
