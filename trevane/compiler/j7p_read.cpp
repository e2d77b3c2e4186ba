// Reading a module: the first statement (MODULE or BODY), sections, the statement rules, the
// module's result, parsing a section later, and the outside reader and checker.
#include "base/text.h"

#include <algorithm>
#include <cstring>

#include "j7i_internal.h"
#include "j7p_internal.h"
#include "j7t_internal.h"
#include "trevane/hs.h"
#include "trevane/j7b.h"
#include "trevane/j7c.h"
#include "trevane/j7e.h"
#include "trevane/j7it.h"
#include "trevane/ostrelreg.h"

namespace {

// The external reader is used only for USED-mode reads. g_initialised makes J7P_Initialise run
// once until J7P_CleanUp.
void* g_readerContext = nullptr;
J7P_Reader g_reader = nullptr;
bool g_initialised = false;

// Text before the first dot: "alpha.j7" gives "alpha", and a name with no dot comes back whole.
std::string baseOf(const std::string& fileName)
{
    std::string base = fileName.substr(0, fileName.find('.'));
    return base;
}

// The module's own identifier in its domain (pragmas such as DLL_NAME attach to it).
void declareModule(J7P_Module* module, J7T_Statement* statement)
{
    J7I_NewIdentifier(module->dataTypes, module->domain, statement, module->name.c_str(), nullptr, nullptr);
}

int32_t physicalLines(const J7T_Statement* statement)
{
    const char* text = J7T_StatementChars(statement);
    // One more than the count of newlines: a statement spread as "A\nB\nC" counts 3.
    return 1 + int32_t(std::count(text, text + std::strlen(text), '\n'));
}

// A private FUNCTION, TREE or DATA statement outside any function starts a section named by the
// word after its type.
void startSection(J7P_Module* module, J7T_Statement* statement, int keyword)
{
    // Rewinds the statement and consumes its keyword, so the next two tokens are the type word and
    // the name.
    J7T_ResetStatement(statement, 1);
    J7T_GetToken(statement, nullptr);
    // Defaults apply when those tokens are missing or not identifiers. "FUNCTION INT Foo" gives
    // type "INT" and name "Foo"; a bare "FUNCTION" gives "VOID" and "<unknown>".
    std::string type = "VOID", name = "<unknown>";
    char text[J7T_TEXT_SIZE];
    if (J7T_NextToken(statement, nullptr) == J7T_IDENTIFIER) {
        J7T_GetToken(statement, text);
        type = text;
        if (J7T_NextToken(statement, nullptr) == J7T_IDENTIFIER) {
            J7T_GetToken(statement, text);
            name = text;
        }
    }
    // FUNCTION makes a function section and TREE a tree section. DATA takes its kind from the type
    // word, falling back to unknown.
    int kind = keyword == J7T_FUNCTION ? J7P_SECTION_FUNCTION : J7P_SECTION_TREE;
    if (keyword == J7T_DATA) {
        kind = vantor::jexa7::sectionKindOf(type);
        if (kind < 0) {
            kind = J7P_SECTION_UNKNOWN;
            // In the other modes the header's own parse reports it.
            if (module->mode == J7P_MODE_SPLIT)
                vantor::jexa7::raise(statement, J7T_ERROR, "Unknown type after a DATA keyword");
        }
    }
    J7P_Section* section = J7P_NewSection(kind, name.c_str());
    J7P_LinkSection(module, section);
    module->current = section;
    if ((module->flags & J7P_RESTART_LINES) != 0) {
        J7T_SetStatementLineNumber(statement, 1);
        module->lineNumber = physicalLines(statement);
    }
}

// The MODULE or BODY statement that must open the source; 3 when it does not.
int readHeader(J7P_Module* module, J7T_Statement* statement)
{
    int token = J7T_GetToken(statement, nullptr);
    char name[J7T_TEXT_SIZE] = "";
    // The header must be exactly MODULE or BODY, one identifier and the end of the line. Anything
    // else returns J7P_FATAL.
    bool good = (token == J7T_MODULE || token == J7T_BODY) && J7T_NextToken(statement, nullptr) == J7T_IDENTIFIER;
    if (good) {
        J7T_GetToken(statement, name);
        good = J7T_NextToken(statement, nullptr) == J7T_END_OF_LINE;
    }
    if (!good) {
        vantor::jexa7::raise(statement, J7T_FATAL, "Compilation abandoned");
        return J7P_FATAL;
    }
    module->sourceType = token;
    std::string fileBase = baseOf(module->sourceFile);
    // The compare ignores case and applies only to MODULE. A mismatch is just information, e.g.
    // file "util.j7" with "MODULE Tools".
    if (token == J7T_MODULE && !fileBase.empty() && vantor::toLowerAscii(fileBase) != vantor::toLowerAscii(name))
        vantor::jexa7::raise(statement, J7T_INFORMATION, "Filename and Module are different");
    module->name = vantor::toUpperAscii(vantor::jexa7::cutName(name));
    // The domain is remade after the rename so that it carries the name from the statement, not
    // the one from the file name.
    vantor::jexa7::remakeDomain(module);
    declareModule(module, statement);
    module->headerRead = true;
    if (module->main == module)
        module->reading.push_back(module->name);
    if (token == J7T_BODY) {
        // The header, named after the module, is read first.
        if (vantor::jexa7::openSource(module, statement, vantor::toLowerAscii(module->name), false) != J7P_SUCCESSFUL) {
            if (J7T_StatementError(statement) < J7T_FATAL)
                vantor::jexa7::raise(statement, J7T_FATAL, "Cannot open the header of BODY '" + module->name + "'");
            return J7P_FATAL;
        }
        // Lets exactly one later MODULE statement through: the header's own.
        module->bodyHeaderPending = true;
    }
    return J7P_SUCCESSFUL;
}

// The rule of a MODULE or BODY statement after the first.
void laterModuleStatement(J7P_Module* module, J7T_Statement* statement)
{
    int token = J7T_GetToken(statement, nullptr);
    // The first MODULE after a BODY must name the same module, compared without case. Any other
    // MODULE or BODY statement is fatal.
    if (token == J7T_MODULE && module->bodyHeaderPending) {
        module->bodyHeaderPending = false;
        char name[J7T_TEXT_SIZE] = "";
        if (!J7T_Expect(statement, J7T_IDENTIFIER, name) ||
            vantor::toLowerAscii(vantor::jexa7::cutName(name)) != vantor::toLowerAscii(module->name))
            vantor::jexa7::raise(statement, J7T_ERROR, "Incorrect header for this BODY");
        return;
    }
    vantor::jexa7::raise(statement, J7T_FATAL, "Multiple MODULE declarations");
}

void countAll(J7P_Module* module)
{
    // Dropped statements are counted with no section; the others go into their own section's
    // level.
    for (J7T_Statement* statement : module->dropped)
        vantor::jexa7::countMessages(module, nullptr, statement);
    for (J7P_Section* section : module->sections)
        for (J7T_Statement* statement : section->statements)
            vantor::jexa7::countMessages(module, section, statement);
}

void atLeast(J7P_Module* module, int result)
{
    // Keeps the larger of the current and the new result, so a result can only grow.
    module->result = std::max(module->result, result);
}

// Reads the opened source into the module.
void parseFile(J7P_Module* module)
{
    J7T_Statement* statement = nullptr;
    // Lines without tokens before MODULE or BODY (a comment header) are passed over.
    while ((statement = vantor::jexa7::readStatement(module)) != nullptr) {
        module->dropped.push_back(statement);
        if (J7T_ResetStatement(statement, 0) != 0)
            break;
    }
    // Reached when no line of the source had a token.
    if (statement == nullptr) {
        vantor::jexa7::raise(nullptr, J7T_FATAL, "Empty source file");
        module->result = J7P_FATAL;
        return;
    }
    if (readHeader(module, statement) == J7P_FATAL) {
        module->result = J7P_FATAL;
        // Counts messages even on a fatal header, so the error raised on it still reaches the
        // totals.
        countAll(module);
        return;
    }
    bool stopped = false;
    while ((statement = vantor::jexa7::readStatement(module)) != nullptr) {
        J7T_ResetStatement(statement, 0);
        int token = J7T_NextToken(statement, nullptr);
        // Later MODULE and BODY statements are kept apart from the sections. In split mode they
        // are not checked at all.
        if (token == J7T_MODULE || token == J7T_BODY) {
            module->dropped.push_back(statement);
            if (module->mode != J7P_MODE_SPLIT) {
                laterModuleStatement(module, statement);
                if (J7T_StatementError(statement) == J7T_FATAL) {
                    stopped = true;
                    break;
                }
            }
            continue;
        }
        // Split mode does not evaluate conditionals, so every private FUNCTION, TREE or DATA there
        // starts a section. In the other modes, one skipped by a conditional does not.
        bool live = module->mode == J7P_MODE_SPLIT || !vantor::jexa7::skipping(module);
        if (live && module->privatePart && module->openFunctions.empty() &&
            (token == J7T_FUNCTION || token == J7T_TREE || token == J7T_DATA))
            startSection(module, statement, token);
        // Every other statement joins the current section, including conditional lines and skipped
        // statements, so that a section can be parsed again later.
        J7P_AddStatement(module->current, statement);
        // Split mode parses nothing and only watches for PRIVATE, to know where sections may
        // start.
        if (module->mode == J7P_MODE_SPLIT) {
            if (token == J7T_PRIVATE)
                module->privatePart = 1;
            continue;
        }
        if (vantor::jexa7::parseStatement(module, statement) == J7P_FATAL) {
            stopped = true;
            break;
        }
        // A used module is read only as far as its PRIVATE statement, which has just been parsed.
        if (module->mode == J7P_MODE_USED && module->privatePart)
            break;
    }
    countAll(module);
    if (stopped) {
        module->result = J7P_FATAL;
        return;
    }
    if (!module->privatePart) {
        vantor::jexa7::raise(nullptr, J7T_ERROR, "No PRIVATE keyword");
        atLeast(module, J7P_ERRORS);
    }
    // A function still open at the end of the private part is an error. One opened in the public
    // part is not checked here.
    if (!module->openFunctions.empty() && module->privatePart) {
        vantor::jexa7::raise(nullptr, J7T_ERROR, "Premature end of file");
        atLeast(module, J7P_ERRORS);
    }
}

void initialiseParts()
{
    HS_Initialise();
    J7T_Initialise();
    J7I_Initialise();
    J7E_Initialise();
    J7B_Initialise();
}

void printScopes(J7P_Module* module)
{
    // Nothing is printed without a listing stream. Statics exist only once PRIVATE was seen.
    if (module->out == nullptr)
        return;
    J7I_PrintScope(module->out, module->globals, 0);
    if (module->statics != nullptr)
        J7I_PrintScope(module->out, module->statics, 0);
}

} // namespace

using namespace vantor::jexa7;

extern "C" {

void J7P_SetExternalJ7Reader(void* context, J7P_Reader reader) noexcept
{
    g_readerContext = context;
    g_reader = reader;
}

int J7P_ReadModule2(J7T_Statement* statement, const char* file_name, J7P_Module** out, FILE* listing, int32_t flags,
                    int mode, J7P_Module* main_module, const char* conditional) noexcept
{
    initialiseParts();
    if (out != nullptr)
        *out = nullptr;
    std::string fileName = file_name != nullptr ? file_name : "";
    // Only a top-level read restarts the message counters. Used modules add their messages to the
    // same totals.
    if (main_module == nullptr)
        J7T_ResetCounters();
    if (g_reader != nullptr && mode == J7P_MODE_USED) {
        J7P_Module* supplied = nullptr;
        // A module from the external reader is not parsed: its stored messages are counted again
        // and its stored result returned. If the reader fails or gives nothing, the source is read
        // as usual.
        if (g_reader(fileName.c_str(), &supplied, g_readerContext, main_module) == 0 && supplied != nullptr) {
            supplied->out = listing;
            supplied->flags = flags;
            supplied->mode = J7P_MODE_USED;
            if ((flags & J7P_VERBOSE) != 0 && listing != nullptr)
                std::fprintf(listing, "-- Reading module %s\n", supplied->name.c_str());
            countAll(supplied);
            J7P_SetConditional(supplied, conditional);
            if (out != nullptr)
                *out = supplied;
            return supplied->result;
        }
    }
    J7P_Module* module = J7P_NewModule("", main_module);
    module->out = listing;
    module->flags = flags;
    module->mode = mode;
    // On an open failure the module is deleted, J7P_FATAL is returned and *out stays null.
    if (openSource(module, statement, fileName, true) != J7P_SUCCESSFUL) {
        J7P_DelModule(module);
        return J7P_FATAL;
    }
    // The first section is always HEADER; private FUNCTION, TREE or DATA statements add the later
    // ones.
    module->current = J7P_NewSection(J7P_SECTION_HEADER, "HEADER");
    J7P_LinkSection(module, module->current);
    if ((flags & J7P_VERBOSE) != 0 && listing != nullptr)
        std::fprintf(listing, "-- Reading module %s\n", module->name.c_str());
    J7P_SetConditional(module, conditional);
    parseFile(module);
    int result = module->result;
    if (result == J7P_SUCCESSFUL) {
        if ((flags & J7P_PRINT_SECTIONS) != 0)
            J7P_PrintSections(listing, module);
        if ((flags & J7P_PRINT_SCOPES) != 0)
            printScopes(module);
    }
    // Files are closed whatever happened. A fatal module is deleted. Any other module goes to the
    // caller, or is deleted when out is null; the result is returned in both cases.
    closeFiles(module);
    if (result == J7P_FATAL) {
        J7P_DelModule(module);
        return result;
    }
    if (out != nullptr)
        *out = module;
    else
        J7P_DelModule(module);
    return result;
}

int J7P_ReadModule(J7T_Statement* statement, const char* file_name, J7P_Module** module, FILE* listing, int32_t flags,
                   int mode, J7P_Module* main_module) noexcept
{
    return J7P_ReadModule2(statement, file_name, module, listing, flags, mode, main_module, nullptr);
}

int J7P_ParseSection(J7P_Module* module, J7P_Section* section) noexcept
{
    if (module == nullptr || section == nullptr)
        return 0;
    closeAllFunctions(module);
    closeRecord(module);
    // Parsing the header again rebuilds the module as at the start of a read: files, domain, used
    // modules, blocks and data types. The module identifier is declared again against the first
    // dropped statement.
    if (section->kind == J7P_SECTION_HEADER) {
        closeFiles(module);
        remakeDomain(module); // before the used modules whose domains it names go
        if (module->main == module)
            dropUsedModules(module);
        // A used module only forgets its named modules; the modules themselves belong to the main
        // module.
        module->usedByName.clear();
        for (J7S_Block* block : module->blocks)
            J7S_DelBlock(block);
        module->blocks.clear();
        if (module->main == module)
            J7IT_SetupDataType(module);
        else
            module->dataTypes = module->main->dataTypes;
        declareModule(module, module->dropped.empty() ? nullptr : module->dropped.front());
        module->handler = nullptr;
        module->keyword = J7T_NO_TOKEN;
        module->depth = 0;
        if (module->main == module)
            module->reading.assign(1, module->name);
    }
    // Counters and level restart, so the returned level covers this section alone.
    J7T_ResetCounters();
    section->level = 0;
    module->current = section;
    // The header section is parsed as the public part and every other section as private.
    module->privatePart = section->kind == J7P_SECTION_HEADER ? 0 : 1;
    for (J7T_Statement* statement : section->statements)
        if (parseStatement(module, statement) == J7P_FATAL)
            break;
    while (!module->openFunctions.empty()) {
        // In a non-header section, each function left open reports a missing END on the last
        // statement. In the header they close silently.
        if (section->kind != J7P_SECTION_HEADER && !section->statements.empty())
            raise(section->statements.back(), J7T_ERROR, "Missing 'END'");
        closeFunction(module);
    }
    closeRecord(module);
    // Pops local scopes left by blocks or functions until statics or globals are on top.
    while (module->domain->current != nullptr && J7I_ScopeType(module->domain->current) == J7I_LOCAL)
        J7I_PopScope(module->domain);
    for (J7T_Statement* statement : section->statements)
        countMessages(module, section, statement);
    return section->level;
}

void J7P_Initialise(void) noexcept
{
    if (g_initialised)
        return;
    g_initialised = true;
    initialiseParts();
    J7C_Initialise();
    // Resets the external reader and the data-type USES checker. J7P_CleanUp clears them too and
    // lets this run again.
    g_reader = nullptr;
    g_readerContext = nullptr;
    J7P_SetExternalDTypeUsesChecker(nullptr, nullptr);
}

void J7P_CleanUp(void) noexcept
{
    g_reader = nullptr;
    g_readerContext = nullptr;
    J7P_SetExternalDTypeUsesChecker(nullptr, nullptr);
    OSTRELREG_CleanUp();
    g_initialised = false;
}

} // extern "C"
