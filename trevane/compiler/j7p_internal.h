// The module record behind the J7P functions: the sources being read, the sections their
// statements fall into, the conditional state, the declaration handler that parses the next
// statement, the functions still open and the modules used. Shared by the j7p_*.cpp sources.
#pragma once

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "trevane/eep.h"
#include "trevane/j7iv.h"
#include "trevane/j7p.h"
#include "trevane/j7s.h"

struct J7P_Section {
    int level = 0;
    int kind = J7P_SECTION_HEADER;
    std::string name;
    std::vector<J7T_Statement*> statements; // owned, in source order
};

// Parses one statement (the rest of its tokens) for the current declaration.
using J7P_Handler = void (*)(J7P_Module* module, J7T_Statement* statement);

struct J7P_Module {
    struct OpenFile {
        FILE* file = nullptr;
        std::string path;  // as opened
        std::string name;  // base name and extension, for the statements
        int32_t lines = 0; // lines read from it
    };

    std::string name;
    std::string sourceFile;
    int32_t flags = 0;
    int mode = J7P_MODE_PARSE;
    int sourceType = J7T_MODULE;
    FILE* out = nullptr;
    int result = 0;
    J7P_Module* main = nullptr; // itself for a top module

    std::vector<OpenFile> files; // the last is read
    int32_t lineNumber = 0;

    int keyword = J7T_NO_TOKEN; // of the current declaration
    J7P_Handler handler = nullptr;
    int privatePart = 0;
    bool headerRead = false;        // the MODULE or BODY statement has been seen
    bool bodyHeaderPending = false; // a BODY source whose header's MODULE statement is still to come

    std::vector<J7P_Section*> sections;
    J7P_Section* current = nullptr;
    std::vector<J7T_Statement*> dropped;    // MODULE and BODY statements, kept for their messages
    std::set<const J7T_Statement*> tooLong; // statements with a physical line that was cut

    J7I_Domain* dataTypes = nullptr;
    bool ownsDataTypes = false;
    J7I_Domain* domain = nullptr;
    J7I_Scope* globals = nullptr;
    J7I_Scope* statics = nullptr;

    std::vector<J7I_Identifier*> openFunctions; // innermost last
    std::vector<bool> openFromPublic;           // opened by a public header (closed by the next keyword)
    int headerKind = J7IV_DEFINITION;
    bool forwardDeclaration = false; // the statement being parsed started with FORWARD

    std::set<std::string> warned; // strict warnings already given

    std::vector<J7P_Module*> usedModules;          // owned; oldest first (main module only)
    std::map<std::string, J7P_Module*> usedByName; // the modules this one named in USES
    std::vector<std::string> reading;              // main module: modules being read, outermost first
    int mismatch = 0;

    int depth = 0;
    bool skip[J7P_MAX_IFDEF_DEPTH + 1] = {};
    bool elseSeen[J7P_MAX_IFDEF_DEPTH + 1] = {};
    std::string conditionalText;
    std::vector<std::string> conditionals; // upper case

    J7I_Identifier* openRecord = nullptr;

    EEP_Module* syscalls = nullptr; // main module only
    std::vector<J7S_Block*> blocks; // begun by this module's BEGIN statements
};

namespace vantor::jexa7 {

// Identifier look-up of the parser without messages: the module, the main module, then the
// main module's used modules with NOTAG priority.
J7I_Identifier* findQuietly(J7P_Module* module, const std::string& name);

// Statement rules: parses one statement of the module; 3 when it ended the section with a fatal
// error, else 0.
int parseStatement(J7P_Module* module, J7T_Statement* statement);

// Declarations: runs the rule of the statement's first token (already read: token); returns
// false when the token starts no declaration, so that the current handler takes the statement.
bool startDeclaration(J7P_Module* module, J7T_Statement* statement, int token);

// Closes the innermost open function (pops its scope).
void closeFunction(J7P_Module* module);
// Closes every open function.
void closeAllFunctions(J7P_Module* module);
// Closes the record whose scope is open, listing it under flag J7P_PRINT_SCOPES.
void closeRecord(J7P_Module* module);

// Handlers used by the statement rules.
void parseFunctionHeader(J7P_Module* module, J7T_Statement* statement);
void beginBlock(J7P_Module* module, J7T_Statement* statement);
void endBlock(J7P_Module* module, J7T_Statement* statement);

// Modules: finding and opening a source (fatal errors on statement); 3 when nothing was opened.
int openSource(J7P_Module* module, J7T_Statement* statement, const std::string& fileName, bool setName);
// The next statement of the module's sources, or null at their end.
J7T_Statement* readStatement(J7P_Module* module);
void closeFiles(J7P_Module* module);
// Conditional lines.
void conditionalLine(J7P_Module* module, J7T_Statement* statement);
bool skipping(const J7P_Module* module);

// Makes the module domain (named like the module) with "GLOBALS", deleting an earlier one.
void remakeDomain(J7P_Module* module);
// Deletes the used modules (main module) and forgets those named.
void dropUsedModules(J7P_Module* module);
// Counts the messages of a statement into the section's level and module result; under flag
// J7P_PRINT_MESSAGES prints them.
void countMessages(J7P_Module* module, J7P_Section* section, J7T_Statement* statement);
// The name's section kind, or -1.
int sectionKindOf(const std::string& name);

} // namespace vantor::jexa7
