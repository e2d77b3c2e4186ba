// The module reader: finding sources, MODULE and BODY, conditional lines, continuation lines,
// the statement rules with their limits, sections and listings. Sources are written into the
// test's own prefix; used modules are found through "Jexa7Include".
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "j7_test_support.h"
#include "registry/registry.h"
#include "testing/test_prefix.h"
#include "trevane/j7e.h"
#include "trevane/j7it.h"
#include "trevane/j7iv.h"
#include "trevane/j7p.h"
#include "trevane/ostrelreg.h"

namespace fs = std::filesystem;
using j7test::MessageRecorder;

namespace {

constexpr const char* kSearchPath = "Jexa7Include";

// A module read from sources written into the prefix; the module is deleted with the reader.
class Reader {
public:
    // The constructor clears the search path so that a value set by an earlier test cannot make a
    // read succeed here.
    Reader() { unsetenv(kSearchPath); }
    // The destructor frees the last module read and then cleans up the registry state, and clears
    // the search path again so that the next test starts without it.
    ~Reader()
    {
        J7P_DelModule(module);
        OSTRELREG_CleanUp();
        unsetenv(kSearchPath);
    }
    // Copying is refused because each copy would delete the same module pointer in its destructor.
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // Sources live in "src" under the test's prefix. Tests pass a full path from here, or a bare
    // name when the file must be found through the search path.
    fs::path folder() const { return vantor::testing::prefix() / "src"; }
    // The file's path is returned so that a caller can write a source and read it back in one
    // expression.
    fs::path write(const std::string& name, const std::string& text) const
    {
        vantor::testing::writeFile(folder() / name, text);
        return folder() / name;
    }
    // The previous module and messages are dropped first, so `module` and `texts()` describe only
    // this read. The tests expect `module` to stay null when the result is J7P_FATAL and to be set
    // for any lower result.
    int read(const std::string& name, int mode = J7P_MODE_PARSE, int32_t flags = 0, const char* defs = nullptr,
             FILE* listing = nullptr)
    {
        J7P_DelModule(module);
        module = nullptr;
        recorder.clear();
        return J7P_ReadModule2(nullptr, name.c_str(), &module, listing, flags, mode, nullptr, defs);
    }
    // Reads a source text given here as the file "m.j7".
    int readText(const std::string& text, int32_t flags = 0, const char* defs = nullptr)
    {
        // Every call overwrites the same "m.j7". A MODULE name other than M therefore brings the
        // "Filename and Module are different" message.
        return read(write("m.j7", text).string(), J7P_MODE_PARSE, flags, defs);
    }
    std::vector<std::string> texts() const { return recorder.texts(); }
    // The name is looked up through the module's data type domain and module domain. Null means it
    // was not declared, which is how the tests see which conditional lines and statements were
    // taken.
    J7I_Identifier* find(const char* name) const
    {
        return J7I_FindIdentifier(J7P_DataTypeDomain(module), J7P_ModuleDomain(module), name);
    }

    // The recorder collects the texts of the messages raised, and each read clears it.
    MessageRecorder recorder;
    J7P_Module* module = nullptr;
};

// The read's listing goes to a captured stream whose text is returned. The lambda cannot return
// the read's result, so it is passed out through the optional pointer.
std::string listing(Reader& reader, const std::string& name, int32_t flags, int* result = nullptr)
{
    return j7test::captureStream([&](FILE* out) {
        int r = reader.read(name, J7P_MODE_PARSE, flags, nullptr, out);
        if (result != nullptr)
            *result = r;
    });
}

} // namespace

// Lookup by exact name, by a name in another case, by a file in another case, by a missing
// extension, and through each of the three sources of "Jexa7Include".
TEST(J7pSources, FoundByNameCaseExtensionAndSearchPath)
{
    Reader r;
    // A missing file: result 3, nothing printed, no module.
    EXPECT_EQ(r.read((r.folder() / "absent.j7").string()), J7P_FATAL);
    EXPECT_EQ(r.module, nullptr);
    EXPECT_TRUE(r.texts().empty());

    r.write("exact.j7", "MODULE EXACT\nPRIVATE\n");
    r.write("Mixed.J7", "MODULE MIXED\nPRIVATE\n");
    r.write("plain.j7", "MODULE PLAIN\nPRIVATE\n");
    // The file in "inc" can only be found once "inc" is on the search path.
    r.write("inc/deep.j7", "MODULE DEEP\nPRIVATE\n");
    // `sourceFile` is the name the module records, which is lower case and carries ".j7". For
    // example, "EXACT.J7" records "exact.j7", the request "mixed.j7" for the file "Mixed.J7"
    // records "mixed.j7", and "plain" records "plain.j7".
    struct Case {
        std::string name;
        const char* module;
        const char* sourceFile;
    } cases[] = {
        {(r.folder() / "exact.j7").string(), "EXACT", "exact.j7"},
        {(r.folder() / "EXACT.J7").string(), "EXACT", "exact.j7"}, // name in another case
        {(r.folder() / "mixed.j7").string(), "MIXED", "mixed.j7"}, // file in another case
        {(r.folder() / "plain").string(), "PLAIN", "plain.j7"},    // default extension
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(r.read(c.name), J7P_SUCCESSFUL);
        ASSERT_NE(r.module, nullptr);
        EXPECT_STREQ(J7P_ModuleName(r.module), c.module);
        EXPECT_STREQ(J7P_ModuleSourceFile(r.module), c.sourceFile);
        EXPECT_TRUE(r.texts().empty());
    }

    // Through "Jexa7Include": the environment, the registry stand-in, the host's callback.
    EXPECT_EQ(r.read("deep"), J7P_FATAL);
    // The last argument, 1, overwrites any value already in the environment.
    setenv(kSearchPath, (r.folder() / "inc").c_str(), 1);
    EXPECT_EQ(r.read("deep"), J7P_SUCCESSFUL);
    unsetenv(kSearchPath);
    namespace reg = vantor::registry;
    // The environment was just cleared, so this success comes from the value under the current
    // user's key. The name in another case, "DEEP.j7", is still found.
    reg::writeString(vantor::HKEY_CURRENT_USER, "Software\\Vantor\\Ostrel", kSearchPath, (r.folder() / "inc").string());
    EXPECT_EQ(r.read("DEEP.j7"), J7P_SUCCESSFUL);
    reg::deleteValue(vantor::HKEY_CURRENT_USER, "Software\\Vantor\\Ostrel", kSearchPath);
    // Once the registry value is deleted, nothing points at "inc" any more.
    EXPECT_EQ(r.read("deep"), J7P_FATAL);
    // The folder is a static because the callback is a lambda without captures, converted to a
    // plain function pointer, so it can reach only statics.
    static std::string folder;
    folder = (r.folder() / "inc").string();
    // The callback answers only the "Jexa7Include" name and returns null for every other name
    // asked.
    OSTRELREG_SetExternalValueCallback(nullptr, [](void*, const char* name) -> const char* {
        return std::string(name) == kSearchPath ? folder.c_str() : nullptr;
    });
    EXPECT_EQ(r.read("deep"), J7P_SUCCESSFUL);
    EXPECT_STREQ(J7P_ModuleName(r.module), "DEEP");
}

// The same source in CRLF and LF form must give identical listings and messages.
TEST(J7pSources, CrLfSourceReadsLikeLf)
{
    Reader r;
    const std::string text = "MODULE M\r\nCONST INT A[3] = 1, \\\r\n  2\r\nPRIVATE\r\nVAR INT x\r\n";
    std::string lf = text;
    // Every '\r' is erased to make the LF copy.
    for (std::size_t at; (at = lf.find('\r')) != std::string::npos;)
        lf.erase(at, 1);
    r.write("m.j7", text);
    // The LF copy has the same file name in another folder, so anything the listing prints from
    // the file name is the same for both.
    r.write("n/m.j7", lf);
    std::string crlfListing = listing(r, (r.folder() / "m.j7").string(), J7P_PRINT_SECTIONS | J7P_LIST_STATEMENTS);
    std::vector<std::string> crlfMessages = r.texts();
    std::string lfListing = listing(r, (r.folder() / "n/m.j7").string(), J7P_PRINT_SECTIONS | J7P_LIST_STATEMENTS);
    EXPECT_EQ(crlfListing, lfListing);
    EXPECT_EQ(crlfMessages, r.texts());
    // Both readings give this single message for A[3] with the two initialisers 1 and 2. The
    // backslash before "\r\n" thus continues the statement exactly as it does before "\n".
    EXPECT_EQ(r.texts(), (std::vector<std::string>{"Wrong number of constant initialisers"}));
}

// The first statement must be MODULE. Comments and blank lines may come before it, while anything
// else abandons the read.
TEST(J7pModules, FirstStatementAndEndOfFile)
{
    struct Case {
        const char* text;
        int result;
        std::vector<std::string> messages;
    } cases[] = {
        {"; a comment first\n\nMODULE M\nPRIVATE\n", J7P_SUCCESSFUL, {}},
        {"CONST INT A = 1\nMODULE M\nPRIVATE\n", J7P_FATAL, {"Compilation abandoned"}},
        {"MODULE M N\nPRIVATE\n", J7P_FATAL, {"Compilation abandoned"}},
        {"MODULE\nPRIVATE\n", J7P_FATAL, {"Compilation abandoned"}},
        {"", J7P_FATAL, {"Empty source file"}},
        {"; only a comment\n", J7P_FATAL, {"Empty source file"}},
        {"MODULE M\nCONST INT A = 1\n", J7P_ERRORS, {"No PRIVATE keyword"}},
        {"MODULE M\nPRIVATE\nFUNCTION VOID f()\nBEGIN\n  f()\n", J7P_ERRORS, {"Premature end of file"}},
        {"MODULE M\nPRIVATE\nMODULE N\n", J7P_FATAL, {"Multiple MODULE declarations"}},
        {"MODULE OTHER\nPRIVATE\n", J7P_SUCCESSFUL, {"Filename and Module are different"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Reader r;
        EXPECT_EQ(r.readText(c.text), c.result);
        EXPECT_EQ(r.texts(), c.messages);
        // Warnings and errors still leave a module; only a fatal result leaves none.
        EXPECT_EQ(r.module != nullptr, c.result < J7P_FATAL);
    }
    Reader r;
    // The MODULE name and the file name differ here, and each is kept as it stands.
    r.readText("MODULE OTHER\nPRIVATE\n");
    EXPECT_STREQ(J7P_ModuleName(r.module), "OTHER") << "known by the name in its MODULE statement";
    EXPECT_STREQ(J7P_ModuleSourceFile(r.module), "m.j7");
}

// A BODY is read after its header, which is found through the search path by the BODY's name.
TEST(J7pModules, BodyReadsItsHeaderFirst)
{
    Reader r;
    // The header declares Level publicly, and the body gives its block.
    r.write("gauge.j7", "MODULE GAUGE\nFUNCTION INT Level(INT n)\nPRIVATE\n");
    r.write("gauge_body.j7", "BODY GAUGE\nFUNCTION INT Level(INT n)\nBEGIN\n  RETURN n\nEND\n");
    r.write("wrong.j7", "MODULE OTHER\nPRIVATE\n");
    r.write("wrong_body.j7", "BODY WRONG\n");
    // BODY GAUGE opens "gauge.j7", and BODY WRONG opens "wrong.j7", whose MODULE OTHER brings
    // "Incorrect header for this BODY".
    setenv(kSearchPath, r.folder().c_str(), 1);
    EXPECT_EQ(r.read((r.folder() / "gauge_body.j7").string()), J7P_SUCCESSFUL);
    EXPECT_TRUE(r.texts().empty());
    EXPECT_EQ(J7P_ModuleSourceType(r.module), J7T_BODY);
    EXPECT_STREQ(J7P_ModuleName(r.module), "GAUGE");
    J7I_Identifier* level = r.find("Level");
    ASSERT_NE(level, nullptr);
    // The qualifiers come from the header's declaration, even though the block comes from the
    // body.
    EXPECT_EQ(J7IV_FunctionQualifiers(level), J7IV_DECLARATION) << "declared by the header";
    EXPECT_NE(J7IV_GetFunctionBlock(level), nullptr) << "defined by the body";
    ASSERT_NE(J7P_FindSection(r.module, "Level"), nullptr);

    EXPECT_EQ(r.read((r.folder() / "wrong_body.j7").string()), J7P_ERRORS);
    EXPECT_EQ(r.texts(), (std::vector<std::string>{"Incorrect header for this BODY"}));
    // No "lonely.j7" exists, so the header cannot be opened and the read is fatal.
    r.write("lonely_body.j7", "BODY LONELY\nPRIVATE\n");
    EXPECT_EQ(r.read((r.folder() / "lonely_body.j7").string()), J7P_FATAL);
    EXPECT_EQ(r.texts(), (std::vector<std::string>{"Cannot open the header of BODY 'LONELY'"}));
}

// With A and B defined: INA is taken over NOTA; C is undefined, so its #ELSE gives NOTC and the
// nested #IFDEF A inside C is skipped; "#ifdef b" matches B, so the directive and the name both
// compare without case.
TEST(J7pModules, ConditionalLines)
{
    Reader r;
    const char* source = "MODULE M\n"
                         "#IFDEF A\nCONST INT INA = 1\n#ELSE\nCONST INT NOTA = 1\n#ENDIF\n"
                         "#IFDEF C\nCONST INT INC = 1\n#IFDEF A\nCONST INT INCA = 1\n#ENDIF\n#ELSE\n"
                         "CONST INT NOTC = 1\n#ENDIF\n"
                         "#ifdef b\nCONST INT INB = 1\n#endif\n"
                         "PRIVATE\n";
    EXPECT_EQ(r.readText(source, 0, "DEFS=A,B"), J7P_SUCCESSFUL);
    EXPECT_TRUE(r.texts().empty());
    for (const char* name : {"INA", "NOTC", "INB"})
        EXPECT_NE(r.find(name), nullptr) << name;
    for (const char* name : {"NOTA", "INC", "INCA"})
        EXPECT_EQ(r.find(name), nullptr) << name;

    // Errors of the conditional lines themselves.
    std::string eleven = "MODULE M\n";
    // Eleven nested #IFDEF lines exceed the limit. Only ten #ENDIF lines follow, and the only
    // message is the one for nesting, so no "No matching #ifdef" is raised.
    for (int i = 0; i < 11; ++i)
        eleven += "#IFDEF A\n";
    for (int i = 0; i < 10; ++i)
        eleven += "#ENDIF\n";
    eleven += "PRIVATE\n";
    struct Case {
        std::string text;
        std::vector<std::string> messages;
    } cases[] = {
        {eleven, {"Too many nested #ifdef loops"}},
        {"MODULE M\n#ELSE\nPRIVATE\n", {"No matching #ifdef"}},
        {"MODULE M\n#ENDIF\nPRIVATE\n", {"No matching #ifdef"}},
        {"MODULE M\n#IFDEF A\n#ELSE\n#ELSE\n#ENDIF\nPRIVATE\n", {"Too many #else"}},
        {"MODULE M\n#FOO\nPRIVATE\n", {"Unrecognised preprocessor statement"}},
    };
    // A single Reader is reused, since each read clears the previous module and messages.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(r.readText(c.text, 0, "DEFS=A"), J7P_ERRORS);
        EXPECT_EQ(r.texts(), c.messages);
    }

    // Ten names are kept; an eleventh is refused once.
    EXPECT_EQ(r.readText("MODULE M\n#IFDEF N10\nCONST INT TEN = 1\n#ENDIF\n#IFDEF N11\nCONST INT ELEVEN = 1\n"
                         "#ENDIF\nPRIVATE\n",
                         0, "X=N1,N2,N3,N4,N5,N6,N7,N8,N9,N10,N11,N12"),
              J7P_ERRORS);
    // The key is "X", not "DEFS", yet N10 counts, so the names after "=" are taken whatever the
    // key. N12 brings no second message.
    EXPECT_EQ(r.texts(), (std::vector<std::string>{"Too many pre-processor definition"}));
    EXPECT_NE(r.find("TEN"), nullptr);
    EXPECT_EQ(r.find("ELEVEN"), nullptr);
}

// A continued statement is numbered by its first physical line.
TEST(J7pModules, ContinuedStatementKeepsItsFirstLine)
{
    Reader r;
    EXPECT_EQ(r.readText("MODULE M\n; three lines, one statement\nCONST INT A[3] = 1, \\\n  2, \\\n  3\n"
                         "CONST INT B = 4\nPRIVATE\n"),
              J7P_SUCCESSFUL);
    EXPECT_TRUE(r.texts().empty());
    J7P_Section* header = J7P_FindSection(r.module, "HEADER");
    std::vector<std::pair<int, int>> lines;
    J7P_AllStatements(
        header,
        [](void* context, J7T_Statement* s) {
            static_cast<std::vector<std::pair<int, int>>*>(context)->emplace_back(J7T_StatementSourceLineNumber(s),
                                                                                  J7T_StatementLineNumber(s));
        },
        &lines);
    EXPECT_EQ(lines, (std::vector<std::pair<int, int>>{{2, 2}, {3, 3}, {6, 6}, {7, 7}}));
    EXPECT_EQ(J7I_IdentifierDimension(r.find("A"), nullptr), 3);
    EXPECT_STREQ(J7P_GetSourceFromLineNumber(r.module, 3), "CONST INT A[3] = 1, \n  2, \n  3");
    EXPECT_STREQ(J7P_GetSourceFromLineNumber(r.module, 4), "");

    // A physical line over 511 characters: an error, and its rest is not a statement of its own.
    std::string longLine = "CONST INT LONG = 1 ; " + std::string(600, 'x') + " CONST INT REST = 2\n";
    // The line is 21 + 600 + 19 = 640 characters. LONG, near its start, is still declared, but the
    // cut-off tail is dropped.
    EXPECT_EQ(r.readText("MODULE M\n" + longLine + "PRIVATE\n"), J7P_ERRORS);
    EXPECT_EQ(r.texts(), (std::vector<std::string>{"Line too long"}));
    EXPECT_NE(r.find("LONG"), nullptr);
    EXPECT_EQ(r.find("REST"), nullptr);
}

TEST(J7pModules, ErrorLimitAndIgnoredStatements)
{
    Reader r;
    std::string many = "MODULE M\nPRIVATE\nVAR INT v\n";
    // Sixty statements with an unknown type follow one good declaration.
    for (int i = 0; i < 60; ++i)
        many += "VAR NOTYPE x" + std::to_string(i) + "\n";
    EXPECT_EQ(r.readText(many), J7P_FATAL);
    std::vector<std::string> texts = r.texts();
    ASSERT_FALSE(texts.empty());
    // Twenty-five bad statements give 50 messages and the 26th brings two more, so the abandon
    // message is the 53rd.
    EXPECT_EQ(texts.back(), "Compilation abandoned - too many errors");
    // Each bad statement gives two errors (unknown type, then its unread rest): past 50 on the 26th.
    EXPECT_EQ(texts.size(), 53u);

    // Without the limit, all 60 statements are read for 60 × 2 = 120 messages. The result is only
    // J7P_ERRORS, and the good VAR is declared.
    EXPECT_EQ(r.readText(many, J7P_NO_ERROR_LIMIT), J7P_ERRORS);
    EXPECT_EQ(r.texts().size(), 120u);
    EXPECT_EQ(r.find("x59"), nullptr);
    EXPECT_NE(r.find("v"), nullptr);

    // A VAR in the public part is refused, and each following line with no keyword is ignored on
    // its own until CONST.
    EXPECT_EQ(r.readText("MODULE M\nVAR INT a\nINT b\nINT c\nCONST INT K = 1\nPRIVATE\n"), J7P_ERRORS);
    EXPECT_EQ(r.texts(), (std::vector<std::string>{"VAR section not permitted in public portion", "Statement ignored",
                                                   "Statement ignored", "Statement ignored"}));
    EXPECT_NE(r.find("K"), nullptr) << "the next keyword ends the ignored statements";
    EXPECT_EQ(r.readText("MODULE M\nPRIVATE\nINT a\n"), J7P_ERRORS);
    EXPECT_EQ(r.texts(), (std::vector<std::string>{"Statement ignored"}));
}

// Each text is read after "MODULE M", so lines before its PRIVATE are in the public part. The
// cases show where each keyword may stand and which misplacements are fatal.
TEST(J7pModules, KeywordPlacement)
{
    struct Case {
        const char* text;
        std::vector<std::string> messages;
        int result;
    } cases[] = {
        {"PRIVATE\nSYSCALL(3) VOID s()\n", {"SYSCALL's cannot have definitions", "Statement ignored"}, J7P_ERRORS},
        {"PRIVATE\nENTRY FUNCTION VOID e()\n",
         {"ENTRY should only be specified in the Public part", "Statement ignored"},
         J7P_ERRORS},
        {"FORWARD FUNCTION VOID f()\nPRIVATE\n",
         {"FORWARD should only be specified in the Private part", "Statement ignored"},
         J7P_ERRORS},
        {"PRIVATE\nPRIVATE\n", {"PRIVATE seen already!", "Statement ignored"}, J7P_ERRORS},
        {"BEGIN\nPRIVATE\n", {"BEGIN not permitted in public portion"}, J7P_ERRORS},
        {"PRIVATE\nFUNCTION VOID f()\nBEGIN\nBEGIN\nEND\n", {"Multiple BEGIN's"}, J7P_ERRORS},
        {"PRIVATE\nBEGIN\n  x = 1\nEND\n", {"No FUNCTION declaration - BEGIN-END block discarded"}, J7P_ERRORS},
        {"PRIVATE\nFUNCTION VOID f()\nEND\n", {"END without corresponding BEGIN"}, J7P_ERRORS},
        {"PRIVATE\nFUNCTION VOID f()\nBEGIN\n  f()\nCONST INT K = 1\nEND\n",
         {"Previous BEGIN-END block not closed"},
         J7P_FATAL},
        {"PRIVATE\nFUNCTION VOID f()\nBEGIN\nEND\nFUNCTION VOID f()\nBEGIN\nEND\n",
         {"Function already has a definition", "Unexpected characters or keyword",
          "No FUNCTION declaration - BEGIN-END block discarded"},
         J7P_ERRORS},
        {"PRIVATE\nFUNCTION VOID f()\nFUNCTION VOID f()\nBEGIN\nEND\n",
         {"Missing FORWARD keyword on private prototype", "Unexpected characters or keyword"},
         J7P_FATAL},
        {"PRIVATE\nFORWARD FUNCTION VOID f()\nFUNCTION VOID f()\nBEGIN\nEND\n", {}, J7P_SUCCESSFUL},
        {"CONST INT K = 1\nFUNCTION VOID K()\nPRIVATE\n",
         {"Bad function name", "Unexpected characters or keyword"},
         J7P_ERRORS},
        {"CONST INT K = 1\nCONST INT J = L\nPRIVATE\n", {"'L' - Unknown identifier"}, J7P_ERRORS},
        {"CONST INT K = 1\nVAR K x\nPRIVATE\n",
         {"VAR section not permitted in public portion", "Statement ignored"},
         J7P_ERRORS},
        {"CONST INT K = 1\nPRIVATE\nVAR K x\n",
         {"'K' - Wrong class of identifier", "Unexpected characters or keyword"},
         J7P_ERRORS},
        {"TYPEDEF FOO x\nPRIVATE\n", {"Unknown TYPEDEF"}, J7P_ERRORS},
        {"PRIVATE\nDATA SHAPE s\n",
         {"Unknown type after a DATA keyword", "Unexpected characters or keyword"},
         J7P_ERRORS},
        {"PRIVATE\nDATA PICTURE p\nBEGIN\nEND\n",
         {"Unknown block type", "END without corresponding BEGIN"},
         J7P_ERRORS},
    };
    // A fresh Reader is made per case, so every text starts with no module and no messages.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Reader r;
        EXPECT_EQ(r.readText(std::string("MODULE M\n") + c.text), c.result);
        EXPECT_EQ(r.texts(), c.messages);
    }
}

// In split mode the source is only cut into sections, and each one is parsed later on request.
TEST(J7pModules, SectionsSplitAndParsedLater)
{
    Reader r;
    const char* source = "MODULE M\nCONST INT K = 1\nFUNCTION INT f(INT a)\nPRIVATE\nVAR INT v\n"
                         "FUNCTION INT f(INT a)\nBEGIN\n  RETURN a\nEND\n"
                         "TREE INT t()\nBEGIN\n  LEAF L 0\n"
                         "DATA WAVEFORM w\nBEGIN\n  1, 2\nEND\n"
                         "DATA SHAPE odd\n";
    r.write("m.j7", source);
    // Only the DATA SHAPE line is reported while splitting. The tree's missing END waits until
    // that section is parsed.
    EXPECT_EQ(r.read((r.folder() / "m.j7").string(), J7P_MODE_SPLIT), J7P_ERRORS);
    EXPECT_EQ(r.texts(), (std::vector<std::string>{"Unknown type after a DATA keyword"}));
    struct Seen {
        std::string name;
        int kind;
        int statements;
    };
    std::vector<Seen> seen;
    J7P_AllSections(
        r.module,
        [](void* context, const char* name, J7P_Section* section, int kind) {
            int count = 0;
            J7P_AllStatements(
                section, [](void* n, J7T_Statement*) { ++*static_cast<int*>(n); }, &count);
            static_cast<std::vector<Seen>*>(context)->push_back({name, kind, count});
        },
        &seen);
    // There is one HEADER section and then one section per block, in source order. The counts are
    // FUNCTION, BEGIN, RETURN and END for f; three for t, whose END is missing; and the lone DATA
    // line for odd.
    ASSERT_EQ(seen.size(), 5u);
    const Seen expected[] = {{"HEADER", J7P_SECTION_HEADER, 4},
                             {"f", J7P_SECTION_FUNCTION, 4},
                             {"t", J7P_SECTION_TREE, 3},
                             {"w", J7P_SECTION_WAVEFORM, 4},
                             {"odd", J7P_SECTION_UNKNOWN, 1}};
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].name, expected[i].name);
        EXPECT_EQ(seen[i].kind, expected[i].kind) << seen[i].name;
        EXPECT_EQ(seen[i].statements, expected[i].statements) << seen[i].name;
    }
    EXPECT_STREQ(J7P_SectionTypeName(J7P_SECTION_UNKNOWN), "<Unknown section type>");
    EXPECT_EQ(r.find("K"), nullptr) << "nothing is declared before the sections are parsed";

    r.recorder.clear();
    // A result of 0 means the section parsed cleanly. The header declares both the public K and
    // the private VAR v.
    EXPECT_EQ(J7P_ParseSection(r.module, J7P_FindSection(r.module, "HEADER")), 0);
    EXPECT_NE(r.find("K"), nullptr);
    EXPECT_NE(r.find("v"), nullptr);
    EXPECT_EQ(J7P_ParseSection(r.module, J7P_FindSection(r.module, "f")), 0);
    EXPECT_NE(J7P_SectionBlock(r.module, J7P_FindSection(r.module, "f")), nullptr);
    EXPECT_EQ(J7P_FirstStatementLineNumber(J7P_FindSection(r.module, "f")), 6);
    EXPECT_EQ(J7P_LastStatementLineNumber(J7P_FindSection(r.module, "f")), 9);
    // The tree's result and its section's state are both 2, the code J7P_Message calls "Errors".
    EXPECT_EQ(J7P_ParseSection(r.module, J7P_FindSection(r.module, "t")), 2);
    EXPECT_EQ(r.texts(), (std::vector<std::string>{"Missing 'END'"}));
    EXPECT_EQ(J7P_SectionState(J7P_FindSection(r.module, "t")), 2);
    EXPECT_EQ(J7P_ParseSection(r.module, J7P_FindSection(r.module, "w")), 0);
    // After the sections are parsed, the current scope of the module domain is global again.
    EXPECT_EQ(J7I_ScopeType(J7I_GetScope(J7P_ModuleDomain(r.module), nullptr)), J7I_GLOBAL)
        << "a section's function scopes are popped after it";
    // Parsing the header again starts the module afresh.
    EXPECT_EQ(J7P_ParseSection(r.module, J7P_FindSection(r.module, "HEADER")), 0);
    EXPECT_NE(r.find("K"), nullptr);
    // After the restart only the header's names are found: K is back and w is not.
    EXPECT_EQ(r.find("w"), nullptr);
}

TEST(J7pModules, Listings)
{
    Reader r;
    r.write("lib.j7", "MODULE LIB\nCONST INT L = 2\nPRIVATE\n");
    r.write("m.j7", "MODULE M\nUSES LIB\nUSES LIB\nCONST INT K = 5\nPRIVATE\nFUNCTION VOID f()\n"
                    "BEGIN\nEND\n");
    // USES finds LIB through the search path.
    setenv(kSearchPath, r.folder().c_str(), 1);
    const std::string path = (r.folder() / "m.j7").string();
    // Verbose output names each module as it is read, reports the second USES as ignored, and
    // prints each function name indented.
    EXPECT_EQ(listing(r, path, J7P_VERBOSE), "-- Reading module M\n-- Reading module LIB\n"
                                             "-- USE LIB ignored - already used\n     f\n");
    // LIB's header section is printed first, since it is read while M's USES is handled, and M's
    // follows.
    EXPECT_EQ(listing(r, path, J7P_PRINT_SECTIONS),
              "\nSECTION HEADER (Type=HEADER)\n\nSECTION HEADER (Type=HEADER)\n\nSECTION f (Type=FUNCTION)\n");
    EXPECT_EQ(listing(r, path, J7P_PRINT_SECTIONS | J7P_LIST_STATEMENTS),
              "\nSECTION HEADER (Type=HEADER)\n   2 CONST INT L = 2\n   3 PRIVATE\n"
              "\nSECTION HEADER (Type=HEADER)\n   2 USES LIB\n   3 USES LIB\n   4 CONST INT K = 5\n   5 PRIVATE\n"
              "\nSECTION f (Type=FUNCTION)\n   6 FUNCTION VOID f()\n   7 BEGIN\n   8 END\n");
    // RESTART_LINES numbers each function section from 1, while the header sections keep their
    // file lines.
    EXPECT_EQ(listing(r, path, J7P_PRINT_SECTIONS | J7P_LIST_STATEMENTS | J7P_RESTART_LINES),
              "\nSECTION HEADER (Type=HEADER)\n   2 CONST INT L = 2\n   3 PRIVATE\n"
              "\nSECTION HEADER (Type=HEADER)\n   2 USES LIB\n   3 USES LIB\n   4 CONST INT K = 5\n   5 PRIVATE\n"
              "\nSECTION f (Type=FUNCTION)\n   1 FUNCTION VOID f()\n   2 BEGIN\n   3 END\n");
    // Scopes: the function's at its END, then the globals and statics.
    std::string scopes = listing(r, path, J7P_PRINT_SCOPES);
    // (LIB's globals come first, printed after LIB was read.)
    std::size_t function = scopes.find("\nSCOPE f\n"), globals = scopes.rfind("\nSCOPE GLOBALS\n"),
                statics = scopes.rfind("\nSCOPE STATICS\n");
    ASSERT_NE(function, std::string::npos) << scopes;
    ASSERT_NE(globals, std::string::npos) << scopes;
    ASSERT_NE(statics, std::string::npos) << scopes;
    // M's function scope is printed at its END, before M's globals and statics, which are found as
    // the last headings of their kind.
    EXPECT_LT(function, globals);
    EXPECT_LT(globals, statics);
    // K's value of 5 appears after M's own globals heading.
    EXPECT_NE(scopes.find(" Value=5\n", globals), std::string::npos) << scopes;
    // Messages go to the listing under flag 0x40.
    int result = 0;
    r.write("bad.j7", "MODULE BAD\nCONST INT K = X\nPRIVATE\n");
    std::string printed = listing(r, (r.folder() / "bad.j7").string(), J7P_PRINT_MESSAGES, &result);
    EXPECT_EQ(result, J7P_ERRORS);
    EXPECT_NE(printed.find("** ERROR : 'X' - Unknown identifier\n"), std::string::npos) << printed;
    // With flags 0 nothing reaches the listing, even though the same source raises an error.
    EXPECT_EQ(listing(r, (r.folder() / "bad.j7").string(), 0), "");
}

// Codes 0 to 6 have fixed texts. Any other code, such as 7 or -1, gives a line that shows the
// number and ends in a newline.
TEST(J7pModules, ResultTexts)
{
    const std::pair<int, const char*> texts[] = {{0, "Successful"},
                                                 {1, "Warnings"},
                                                 {2, "Errors"},
                                                 {3, "FATAL ERROR"},
                                                 {4, "Module does not have any PRIVATE functions"},
                                                 {5, "Uncompiled"},
                                                 {6, "File cannot be opened"},
                                                 {7, "J7P_Message : Number = 7\n"},
                                                 {-1, "J7P_Message : Number = -1\n"}};
    for (const auto& [result, text] : texts)
        EXPECT_STREQ(J7P_Message(result), text);
}

// Damaged input ends in a result and messages, never a fault.
TEST(J7pModules, BadInputGivesMessagesNotFaults)
{
    Reader r;
    std::string binary;
    // 131 is odd, so each run of 256 bytes takes every byte value once, and the 4096 bytes hold
    // sixteen such runs.
    for (int i = 0; i < 4096; ++i)
        binary.push_back(char((i * 131 + 7) % 256));
    r.write("bin.j7", binary);
    EXPECT_EQ(r.read((r.folder() / "bin.j7").string()), J7P_FATAL);

    std::string names = "DEFS=";
    // A thousand names far exceed the ten kept, and N9 is among the first ten, so K is still
    // declared.
    for (int i = 0; i < 1000; ++i)
        names += "N" + std::to_string(i) + ",";
    EXPECT_EQ(r.readText("MODULE M\n#IFDEF N9\nCONST INT K = 1\n#ENDIF\nPRIVATE\n", 0, names.c_str()), J7P_ERRORS);
    EXPECT_NE(r.find("K"), nullptr);
    // A 400-character name, both in the definitions and after #IFDEF, brings one "Field too
    // large".
    const std::string huge(400, 'Q');
    EXPECT_EQ(
        r.readText("MODULE M\n#IFDEF " + huge + "\nCONST INT K = 1\n#ENDIF\nPRIVATE\n", 0, ("DEFS=" + huge).c_str()),
        J7P_ERRORS);
    EXPECT_EQ(r.texts(), (std::vector<std::string>{"Field too large"}));
    EXPECT_NE(r.find("K"), nullptr) << "names compare in their first 31 characters";

    // The file ends inside an IF's condition, so the unknown name is reported before the premature
    // end.
    EXPECT_EQ(r.readText("MODULE M\nPRIVATE\nFUNCTION VOID f()\nBEGIN\n  IF x"), J7P_ERRORS);
    EXPECT_EQ(r.texts(), (std::vector<std::string>{"'x' - Unknown identifier", "Premature end of file"}));
    // The BODY's header "nothead.j7" holds the binary bytes, so reading the BODY is fatal.
    r.write("nothead_body.j7", "BODY NOTHEAD\nPRIVATE\n");
    r.write("nothead.j7", binary);
    setenv(kSearchPath, r.folder().c_str(), 1);
    EXPECT_EQ(r.read((r.folder() / "nothead_body.j7").string()), J7P_FATAL);
    // A name of 40 + 3 = 43 characters is refused with its own message.
    EXPECT_EQ(r.read(std::string(40, 'a') + ".j7"), J7P_FATAL);
    EXPECT_EQ(r.texts(), (std::vector<std::string>{"File name too long"}));
}
