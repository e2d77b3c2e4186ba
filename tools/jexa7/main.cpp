// jexa7: the Jexa7 compiler program.
//   jexa7 FILE [-o OUT.qzm] [--defs NAME=A,B] [--flags N] [--driver-flags N] [--time T]
//         [--tool-version V] [--tree]
// compiles the module FILE into a QZM module (by default <base>.qzm in the current folder),
// printing every message as it is raised; a module with an error is discarded (an older module
// of that name stays as it was) and the exit status is 1. The module's file is OUT with the
// extension "qzm" when OUT has none; a path that is not absent or a regular file that may be
// replaced (a device, a link, a folder, a read-only file) is refused before anything is compiled. --time T writes T as the module's time stamp, so that
// a module is the same on every run; --tree prints each decision tree's nodes and connections.
//   jexa7 FILE --c [-o DIR]
// writes the module as C, MODULE.h and MODULE.c (after the module's name), into DIR or here.
//   jexa7 FILE --java [-o DIR]
// writes the module as Java, MODULE.java (one class extending Diagnostic), into DIR or here.
//   jexa7 --parse FILE [--defs NAME=A,B] [--flags N]
// reads the module FILE (and the modules it uses) and prints its listing and messages; the exit
// status is 1 when the module has errors.
//   jexa7 --expr "TEXT" --decl FILE
// prints the expression TEXT as parsed in the scope of the declarations of FILE.
//   jexa7 --expr "TEXT" --decl FILE [--in FUNCTION] --disasm
// prints the p-code of TEXT as a statement emits it (its value, then POP), in the scope of
// FUNCTION when given, laid out into a module and disassembled as qzmdump --disasm shows it.
//   jexa7 --tokens FILE
// prints every logical line (physical lines joined at a trailing "\") as its tokens, one a line
// ("number<TAB>text<TAB>value<TAB>quantity", value and quantity 0 for tokens other than numbers,
// the end-of-line token included), followed by the statement's messages as the compiler prints
// them. In token texts a backslash, tab, newline, carriage return and other control characters
// are written as C escapes so that each token stays on one line.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/atomic_file.h"
#include "base/checked_file.h"
#include "base/error.h"
#include "base/program_usage.h"
#include "pcode_check.h"
#include "qzm_files.h"
#include "qzm_internal.h"
#include "trevane/eep.h"
#include "trevane/f.h"
#include "trevane/j7c.h"
#include "trevane/j7cg.h"
#include "trevane/j7e.h"
#include "trevane/j7i.h"
#include "trevane/j7iv.h"
#include "trevane/j7p.h"
#include "trevane/j7s.h"
#include "trevane/j7t.h"
#include "trevane/qzm.h"

namespace {

const vantor::ProgramUsage kUsage{
    "jexa7", R"(usage: jexa7 FILE [-o OUT.qzm] [--defs NAME=A,B] [--flags N] [--driver-flags N] [--time T]
             [--tool-version V] [--tree]
       jexa7 FILE --c [-o DIR]
       jexa7 FILE --java [-o DIR]
       jexa7 --tokens FILE
       jexa7 --parse FILE [--defs NAME=A,B] [--flags N]
       jexa7 --expr TEXT --decl FILE [--in FUNCTION] [--disasm]
  --tokens FILE  print each logical line of FILE as its tokens and messages
  --parse FILE   read the module FILE and print its listing and messages
  --defs TEXT    conditional names for #IFDEF ("DEFS=A,B")
  --flags N      module flags (decimal or 0x hexadecimal)
  --expr TEXT    print the expression TEXT parsed in the scope of --decl FILE
  --in FUNCTION  parse TEXT in the scope of FUNCTION (with --disasm)
  --disasm       print TEXT's p-code as a statement emits it, disassembled
  FILE           compile the module FILE into a QZM module
  -o OUT.qzm     the module's file (default: FILE's base name with .qzm, here)
  --driver-flags N  2 line numbers, 8 list blocks, 0x10 progress, 0x20 debug frames
  --time T       the module's time stamp (seconds since 1970)
  --tool-version V  the compiler version written into the module
  --tree         print the decision trees' nodes and connections
  --c            write the module as C (NAME.h, NAME.c) into the folder -o DIR or here
  --java         write the module as Java (NAME.java) into the folder -o DIR or here
  -h, --help     print this help
Each message is printed with its statement. The modules a module USES are found along the search
path "Jexa7Include": the value under Software\Vantor\Ostrel in the registry, else the environment
variable of that name (folders separated by ";"). A module with an error leaves no file of its own
(an older module of that name stays as it was) and the exit status is 1; warnings alone keep it,
with module flag 1 (but for the warnings of debug frames not written, which leave the module as it
would be without them). What --c and --java write, and the limits of debug frames:
docs/jexa7-output.md.
)"};

std::string escaped(const char* text)
{
    std::string out;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
        switch (*p) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default:
            if (*p < 0x20 || *p == 0x7F) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02x", *p);
                out += hex;
            } else
                out.push_back(char(*p));
        }
    }
    return out;
}

void printMessage(void* context, J7T_Statement* statement, int severity, const char* text)
{
    J7T_PrintMessage(static_cast<FILE*>(context), statement, severity, text);
}

// Why a source named on the command line could not be read, as ": REASON", or empty when the file
// itself can be read (then its contents or a module it uses were at fault). A name without
// extension is looked for with ".j7" too, as the module reader does.
std::string sourceProblem(const char* path)
{
    std::string reason;
    for (const std::string& candidate : {std::string(path), std::string(path) + ".j7"}) {
        try {
            ::close(vantor::openRegularFile(candidate, std::uintmax_t(J7P_MAX_SOURCE_BYTES)));
            return {};
        } catch (const vantor::Error& e) {
            if (reason.empty())
                reason = ": " + e.message();
        }
        if (std::filesystem::path(path).has_extension())
            break;
    }
    return reason;
}

// Tokenises one logical line and prints it.
void printStatement(J7T_Statement* statement, bool tooLong)
{
    if (tooLong)
        J7T_Error(statement, "Line too long");
    char buffer[J7T_TEXT_SIZE];
    for (;;) {
        int token = J7T_GetToken(statement, buffer);
        int quantity = 0;
        int32_t value = J7T_GetNumber(statement, &quantity);
        if (token != J7T_NUMBER)
            value = quantity = 0;
        std::printf("%d\t%s\t%d\t%d\n", token, escaped(buffer).c_str(), int(value), quantity);
        if (token == J7T_END_OF_LINE)
            break;
    }
    J7T_AllMessages(statement, printMessage, stdout);
}

// Reads the file's logical lines as the module reader does (a physical line longer than the
// language allows is cut, its rest dropped, and its statement gets the error "Line too long")
// and prints each, numbered from 1.
int printTokens(const char* path)
{
    FILE* file = nullptr;
    const std::string problem = sourceProblem(path);
    if (!problem.empty() || F_OpenFile(&file, path, F_MODE_READ) != F_OK) {
        std::fprintf(stderr, "jexa7: %s cannot be opened%s\n", path, problem.c_str());
        return 1;
    }
    std::string fileName = path;
    if (std::size_t slash = fileName.find_last_of("/\\"); slash != std::string::npos)
        fileName.erase(0, slash + 1);
    int32_t lines = 0;
    int statements = 0, tooLong = 0;
    while (J7T_Statement* statement = J7P_ReadSourceStatement(file, fileName.c_str(), &lines, &tooLong)) {
        J7T_SetStatementLineNumber(statement, ++statements);
        printStatement(statement, tooLong != 0);
        J7T_DelStatement(statement);
    }
    F_CloseFile(file);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

void printRaised(J7T_Statement* statement, int severity, const char* text)
{
    J7T_PrintMessage(stdout, statement, severity, text);
}

// Reads the module in mode 0 with every message printed as it is raised; null when it could not
// be read (result 3).
J7P_Module* readModule(const char* path, const char* defs, int32_t flags, int* result)
{
    J7P_Initialise();
    J7T_DefaultMessageHandler(printRaised);
    J7P_Module* module = nullptr;
    *result = J7P_ReadModule2(nullptr, path, &module, stdout, flags, J7P_MODE_PARSE, nullptr, defs);
    if (*result >= J7P_ERRORS)
        std::fprintf(stderr, "jexa7: %s: %s%s\n", path, J7P_Message(*result),
                     module == nullptr ? sourceProblem(path).c_str() : "");
    return module;
}

int parseModule(const char* path, const char* defs, int32_t flags)
{
    int result = 0;
    J7P_DelModule(readModule(path, defs, flags, &result));
    std::fflush(stdout);
    return result >= J7P_ERRORS ? 1 : 0;
}

int printExpression(const char* text, const char* path)
{
    int result = 0;
    J7P_Module* module = readModule(path, nullptr, 0, &result);
    if (module == nullptr)
        return 1;
    J7T_Statement* statement = J7T_NewStatement(text, "expression", 1, 1);
    J7E_Expression* expression = J7E_ParseExpression(module, statement, J7E_VALUE, J7T_END_OF_LINE);
    if (expression != nullptr)
        J7T_ExpectEmpty(statement);
    std::fflush(stdout);
    if (expression != nullptr)
        J7E_PrintExpression(text, expression, 0);
    std::fflush(stdout);
    bool bad = expression == nullptr || J7T_StatementError(statement) >= J7T_ERROR;
    J7E_DelExpression(expression);
    J7T_DelStatement(statement);
    J7P_DelModule(module);
    return bad ? 1 : 0;
}

// A module file of our own for the emitted code, in a folder only this run uses, removed with
// the folder when the disassembly is printed.
class ScratchModule {
public:
    ScratchModule()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "jexa7-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) {
            m_folder = pattern;
            m_path = m_folder + "/expression.qzm";
        }
    }
    ~ScratchModule()
    {
        if (!m_folder.empty()) {
            ::unlink(m_path.c_str());
            ::rmdir(m_folder.c_str());
        }
    }
    ScratchModule(const ScratchModule&) = delete;
    ScratchModule& operator=(const ScratchModule&) = delete;
    const std::string& path() const { return m_path; }

private:
    std::string m_folder;
    std::string m_path;
};

// Lays the stream out into a module written to path and prints its disassembly; false when
// the code could not be written or decoded.
bool writeAndDisassemble(J7P_Module* module, J7C_Stream* stream, const std::string& path)
{
    QzmModule* writer = nullptr;
    if (QZM_NewNameModule(&writer, path.c_str(), QZM_TOOL_JEXA7, "1", J7P_ModuleName(module)) != 0) {
        std::fprintf(stderr, "jexa7: %s: cannot be written\n", path.c_str());
        return false;
    }
    QZM_SetStaticSize(writer, uint32_t(J7I_ScopeSize(J7P_ModuleStatics(module))));
    J7C_GenerateObjectCode(stream, writer);
    const bool emitted = J7C_ErrorCount(stream) == 0;
    if (QZM_CloseModule(writer, 0, 1) != 0 || !emitted)
        return false;
    const std::string read = vantor::readWholeFile(path);
    std::vector<unsigned char> bytes(read.begin(), read.end());
    std::string reason, text;
    if (vantor::qzm::checkImage(bytes.data(), bytes.size(), &reason) != 0 ||
        !vantor::qzmdump::disassemble(bytes.data(), text, &reason)) {
        std::fprintf(stderr, "jexa7: the emitted module: %s\n", reason.c_str());
        return false;
    }
    std::fputs(text.c_str(), stdout);
    return true;
}

int disassembleExpression(const char* text, const char* path, const char* function)
{
    int result = 0;
    J7P_Module* module = readModule(path, nullptr, 0, &result);
    if (module == nullptr)
        return 1;
    J7I_Domain* domain = J7P_ModuleDomain(module);
    if (function != nullptr) {
        J7I_Identifier* scope = J7I_FindIdentifier(J7P_DataTypeDomain(module), domain, function);
        if (scope == nullptr || J7I_IdentifierClass(scope) != J7I_FUNCTION) {
            std::fprintf(stderr, "jexa7: %s: no function '%s'\n", path, function);
            J7P_DelModule(module);
            return 1;
        }
        J7IV_PushScope(domain, scope);
    }
    J7T_Statement* statement = J7T_NewStatement(text, "expression", 1, 1);
    J7E_Expression* expression = J7E_ParseExpression(module, statement, J7E_STATEMENT, J7T_END_OF_LINE);
    if (expression != nullptr)
        J7T_ExpectEmpty(statement);
    std::fflush(stdout);
    bool good = expression != nullptr && J7T_StatementError(statement) < J7T_ERROR;
    if (good) {
        ScratchModule scratch;
        J7C_Stream* stream = J7C_NewStream(module, 0);
        J7E_ExpressionCode(stream, expression, J7E_CODE_VALUE);
        J7C_PCode(stream, EEP_POP);
        good = !scratch.path().empty() && writeAndDisassemble(module, stream, scratch.path());
        J7C_DelStream(stream);
    }
    std::fflush(stdout);
    if (function != nullptr)
        J7I_PopScope(domain);
    J7E_DelExpression(expression);
    J7T_DelStatement(statement);
    J7P_DelModule(module);
    return good ? 0 : 1;
}

// The decision-tree export printed: nodes as pass 0 makes them, then pass 1's connections.
struct TreePrinter {
    std::vector<std::unique_ptr<std::string>> names;

    static void* node(TreePrinter* self, const char* kind, const char* name, int32_t line)
    {
        std::printf("%s %s (line %d)\n", kind, name, int(line));
        self->names.push_back(std::make_unique<std::string>(name));
        return self->names.back().get();
    }
    static const char* nameOf(void* node) { return node != nullptr ? static_cast<std::string*>(node)->c_str() : "?"; }
};

void printTrees(J7P_Module* module)
{
    static const J7SS_Callbacks callbacks{
        [](void* context, int keyword, const char* name, int32_t line) {
            return TreePrinter::node(static_cast<TreePrinter*>(context), J7T_TokenValue(keyword), name, line);
        },
        [](void* context, const char* name, int32_t line) {
            return TreePrinter::node(static_cast<TreePrinter*>(context), "LEAF", name, line);
        },
        [](void*, void* from, int32_t leg, void* to, const char* text) {
            std::printf("CONNECT %s %d -> %s%s%s\n", TreePrinter::nameOf(from), int(leg), TreePrinter::nameOf(to),
                        *text != 0 ? " " : "", text);
        },
        [](void*, void* node, const char* name) { std::printf("SUBTREE %s %s\n", TreePrinter::nameOf(node), name); },
    };
    struct Trees {
        J7P_Module* module;
        std::vector<J7S_Block*> blocks;
    } trees{module, {}};
    J7P_AllSections(
        module,
        [](void* context, const char*, J7P_Section* section, int kind) {
            auto* found = static_cast<Trees*>(context);
            if (kind == J7P_SECTION_TREE)
                if (J7S_Block* block = J7P_SectionBlock(found->module, section))
                    found->blocks.push_back(block);
        },
        &trees);
    TreePrinter printer;
    J7SS_SetCallbacks(&callbacks);
    for (int pass = 0; pass < 2; ++pass)
        for (J7S_Block* block : trees.blocks)
            J7S_BlockTree(&printer, pass, block);
    J7SS_SetCallbacks(nullptr);
}

// The file the module writer makes of the name it is given: the extension "qzm" when the name
// has none (a name ending in "." gets "qzm" after the dot).
std::string moduleFile(const std::string& name)
{
    const vantor::qzm::PathParts parts = vantor::qzm::splitPath(name);
    if (!parts.extension.empty())
        return name;
    return name + (parts.hasDot ? "qzm" : ".qzm");
}

// Prints why path cannot be written and returns false, before anything is compiled.
bool writable(const std::string& path)
{
    try {
        vantor::checkReplaceableTarget(path);
        return true;
    } catch (const vantor::Error& e) {
        std::fprintf(stderr, "jexa7: %s\n", e.what());
        return false;
    }
}

struct CompileOptions {
    const char* source = nullptr;
    std::string output;
    const char* defs = nullptr;
    int32_t flags = 0;
    int32_t driverFlags = 0;
    bool timed = false;
    uint32_t time = 0;
    std::string toolVersion = JEXA7_VERSION;
    bool tree = false;
    bool c = false;    // C text (NAME.h and NAME.c) into the folder -o names, instead of QZM
    bool java = false; // Java text (NAME.java) into the folder -o names
};

// The module as C or Java, named after the module so that other modules' includes and full names match;
// nothing is written for a module whose reading gave errors.
int compileText(const CompileOptions& options)
{
    int result = 0;
    J7CG_Initialise();
    J7P_Module* module = readModule(options.source, options.defs, options.flags, &result);
    if (module == nullptr || result >= J7P_ERRORS) {
        if (module != nullptr)
            J7P_DelModule(module);
        return 1;
    }
    std::error_code failed;
    if (!options.output.empty())
        std::filesystem::current_path(options.output, failed);
    if (failed) {
        std::fprintf(stderr, "jexa7: %s: %s\n", options.output.c_str(), failed.message().c_str());
        J7P_DelModule(module);
        return 1;
    }
    std::fflush(stdout);
    const std::string name = J7P_ModuleName(module);
    const std::vector<std::string> files =
        options.java ? std::vector<std::string>{name + ".java"} : std::vector<std::string>{name + ".h", name + ".c"};
    for (const std::string& file : files)
        if (!writable(file)) {
            J7P_DelModule(module);
            return 1;
        }
    int status = options.java ? J7CG_GenerateJavaCode(module, options.driverFlags, name.c_str(), QZM_TOOL_JEXA7,
                                                      options.toolVersion.c_str())
                              : J7CG_GenerateCCode(module, options.driverFlags, name.c_str(), QZM_TOOL_JEXA7,
                                                   options.toolVersion.c_str());
    J7P_DelModule(module);
    if (status == 1 || status == 2)
        std::fprintf(stderr, "jexa7: %s: %s\n", name.c_str(), J7CG_Message(status));
    else if (status != 0)
        std::fprintf(stderr, "jexa7: %s: the %s text holds error comments\n", name.c_str(),
                     options.java ? "Java" : "C");
    return status == 0 ? 0 : 1;
}

int compileModule(const CompileOptions& options)
{
    std::string output = options.output;
    if (output.empty())
        output = std::filesystem::path(options.source).stem().string() + ".qzm";
    output = moduleFile(output);
    if (!writable(output))
        return 1;
    // The writer stamps a new module with this time instead of now.
    if (options.timed)
        ::setenv("SOURCE_DATE_EPOCH", std::to_string(options.time).c_str(), 1);
    int result = 0;
    J7CG_Initialise();
    J7P_Module* module = readModule(options.source, options.defs, options.flags, &result);
    if (module == nullptr)
        return 1;
    if (options.tree)
        printTrees(module);
    std::fflush(stdout);
    int status =
        J7CG_GenerateQZMCode(module, options.driverFlags, output.c_str(), QZM_TOOL_JEXA7, options.toolVersion.c_str());
    std::fflush(stdout);
    J7P_DelModule(module);
    // A module with errors was discarded by the writer, which removes only what this run wrote.
    const bool kept = status == 0 && (J7CG_LastModuleFlags() & J7CG_FLAG_ERRORS) == 0;
    if (status != 0)
        std::fprintf(stderr, "jexa7: %s: %s\n", output.c_str(), J7CG_Message(status));
    return kept && result < J7P_ERRORS ? 0 : 1;
}

bool parseFlags(const char* text, int32_t* flags)
{
    char* end = nullptr;
    long value = std::strtol(text, &end, 0);
    if (end == text || *end != 0 || value < 0 || value > 0x7FFFFFFF)
        return false;
    *flags = int32_t(value);
    return true;
}

int programMain(int argc, char** argv)
{
    try {
        if (argc == 3 && std::strcmp(argv[1], "--tokens") == 0) {
            J7T_Initialise();
            return printTokens(argv[2]);
        }
        if (argc >= 3 && std::strcmp(argv[1], "--parse") == 0) {
            const char* defs = nullptr;
            int32_t flags = 0;
            bool good = true;
            for (int i = 3; good && i < argc; i += 2) {
                if (i + 1 >= argc)
                    good = false;
                else if (std::strcmp(argv[i], "--defs") == 0)
                    defs = argv[i + 1];
                else if (std::strcmp(argv[i], "--flags") == 0)
                    good = parseFlags(argv[i + 1], &flags);
                else
                    good = false;
            }
            if (good)
                return parseModule(argv[2], defs, flags);
        }
        if (argc >= 2 && argv[1][0] != '-') {
            CompileOptions options;
            options.source = argv[1];
            bool good = true;
            for (int i = 2; good && i < argc; ++i) {
                const std::string option = argv[i];
                if (option == "--tree" || option == "--c" || option == "--java") {
                    (option == "--c" ? options.c : option == "--java" ? options.java : options.tree) = true;
                    continue;
                }
                if (i + 1 >= argc) {
                    good = false;
                    break;
                }
                const char* value = argv[++i];
                int32_t number = 0;
                if (option == "-o")
                    options.output = value;
                else if (option == "--defs")
                    options.defs = value;
                else if (option == "--flags")
                    good = parseFlags(value, &options.flags);
                else if (option == "--driver-flags")
                    good = parseFlags(value, &options.driverFlags);
                else if (option == "--tool-version")
                    options.toolVersion = value;
                else if (option == "--time" && parseFlags(value, &number)) {
                    options.timed = true;
                    options.time = uint32_t(number);
                } else
                    good = false;
            }
            if (good)
                return options.c || options.java ? compileText(options) : compileModule(options);
        }
        if (argc == 5 && std::strcmp(argv[1], "--expr") == 0 && std::strcmp(argv[3], "--decl") == 0)
            return printExpression(argv[2], argv[4]);
        if (argc >= 6 && std::strcmp(argv[1], "--expr") == 0 && std::strcmp(argv[3], "--decl") == 0 &&
            std::strcmp(argv[argc - 1], "--disasm") == 0) {
            if (argc == 6)
                return disassembleExpression(argv[2], argv[4], nullptr);
            if (argc == 8 && std::strcmp(argv[5], "--in") == 0)
                return disassembleExpression(argv[2], argv[4], argv[6]);
        }
        for (int i = 1; i < argc; ++i) {
            // Values of the options above may start with "-"; only an option-looking word that is
            // not one of ours is named.
            static const char* const kKnown[] = {
                "-o",     "--defs",   "--flags", "--driver-flags", "--time", "--tool-version", "--tree",  "--c",
                "--java", "--tokens", "--parse", "--expr",         "--decl", "--in",           "--disasm"};
            const std::string word = argv[i];
            if (word.size() > 1 && word[0] == '-' &&
                std::none_of(std::begin(kKnown), std::end(kKnown), [&](const char* k) { return word == k; }))
                return vantor::reportUsageError(kUsage, "unknown option " + word);
        }
        return vantor::reportUsageError(kUsage, argc < 2 ? "nothing to do" : "unexpected command line");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "jexa7: %s\n", e.what());
        return 1;
    }
}

} // namespace

int main(int argc, char** argv)
{
    return vantor::guardedMain(kUsage, argc, argv, programMain);
}
