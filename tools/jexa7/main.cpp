// jexa7: the Jexa7 compiler program.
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

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "pcode_check.h"
#include "qzm_internal.h"
#include "trevane/eep.h"
#include "trevane/f.h"
#include "trevane/j7c.h"
#include "trevane/j7e.h"
#include "trevane/j7i.h"
#include "trevane/j7iv.h"
#include "trevane/j7p.h"
#include "trevane/j7t.h"
#include "trevane/qzm.h"

namespace {

void usage(FILE* out)
{
    std::fputs("Usage: jexa7 --tokens FILE\n"
               "       jexa7 --parse FILE [--defs NAME=A,B] [--flags N]\n"
               "       jexa7 --expr TEXT --decl FILE [--in FUNCTION] [--disasm]\n"
               "  --tokens FILE  print each logical line of FILE as its tokens and messages\n"
               "  --parse FILE   read the module FILE and print its listing and messages\n"
               "  --defs TEXT    conditional names for #IFDEF (\"DEFS=A,B\")\n"
               "  --flags N      module flags (decimal or 0x hexadecimal)\n"
               "  --expr TEXT    print the expression TEXT parsed in the scope of --decl FILE\n"
               "  --in FUNCTION  parse TEXT in the scope of FUNCTION (with --disasm)\n"
               "  --disasm       print TEXT's p-code as a statement emits it, disassembled\n",
               out);
}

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
    if (F_OpenFile(&file, path, F_MODE_READ) != F_OK) {
        std::fprintf(stderr, "jexa7: %s cannot be opened\n", path);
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
        std::fprintf(stderr, "jexa7: %s: %s\n", path, J7P_Message(*result));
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

// A module file of our own for the emitted code, removed when the disassembly is printed.
class ScratchModule {
public:
    ScratchModule()
    {
        // The module writer wants the ".qzm" extension on the name it is given.
        std::string pattern = (std::filesystem::temp_directory_path() / "jexa7-XXXXXX.qzm").string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        int fd = ::mkstemps(buffer.data(), 4);
        if (fd >= 0) {
            ::close(fd);
            m_path = buffer.data();
        }
    }
    ~ScratchModule()
    {
        if (!m_path.empty())
            std::remove(m_path.c_str());
    }
    ScratchModule(const ScratchModule&) = delete;
    ScratchModule& operator=(const ScratchModule&) = delete;
    const std::string& path() const { return m_path; }

private:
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
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), {});
    std::string reason, text;
    if (vantor::qzm::checkImage(bytes.data(), bytes.size(), &reason) != 0
        || !vantor::qzmdump::disassemble(bytes.data(), text, &reason)) {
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

bool parseFlags(const char* text, int32_t* flags)
{
    char* end = nullptr;
    long value = std::strtol(text, &end, 0);
    if (end == text || *end != 0 || value < 0 || value > 0x7FFFFFFF)
        return false;
    *flags = int32_t(value);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
            usage(stdout);
            return 0;
        }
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
        if (argc == 5 && std::strcmp(argv[1], "--expr") == 0 && std::strcmp(argv[3], "--decl") == 0)
            return printExpression(argv[2], argv[4]);
        if (argc >= 6 && std::strcmp(argv[1], "--expr") == 0 && std::strcmp(argv[3], "--decl") == 0
            && std::strcmp(argv[argc - 1], "--disasm") == 0) {
            if (argc == 6)
                return disassembleExpression(argv[2], argv[4], nullptr);
            if (argc == 8 && std::strcmp(argv[5], "--in") == 0)
                return disassembleExpression(argv[2], argv[4], argv[6]);
        }
        usage(stderr);
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "jexa7: %s\n", e.what());
        return 1;
    }
}
