// Sections of a module: their records, accessors, listings and the counting of their messages.
#include <cstring>

#include "j7i_internal.h"
#include "j7p_internal.h"
#include "j7t_internal.h"
#include "trevane/j7iv.h"

namespace {

// Keeps a module's sections as heap records in its sections list, each holding a kind, a name, the
// statements read for it and the worst message level counted for it. A section is made by
// J7P_NewSection, added by J7P_LinkSection and filled by J7P_AddStatement. J7P_DelSection frees
// it, drops the function identifier of the same name and clears the module's current section when
// that is the one freed. Identifier lookups try the module's statics before its globals, and the
// block, scope and delete helpers act only when that identifier is a function. countMessages
// raises both the section's level and the module's from each message of a statement.
constexpr const char* kSectionNames[] = {"HEADER",  "FUNCTION", "TREE",     "CONNECTOR", "HELPSCREEN",
                                         "PICTURE", "SYSCALL",  "WAVEFORM", "COMPONENT", "CONVERTER"};
// The static_assert ties this count to J7P_SECTION_UNKNOWN, so each name's index is its section
// kind and J7P_SECTION_UNKNOWN is the first value past the table.
constexpr int kSectionKinds = int(sizeof kSectionNames / sizeof kSectionNames[0]);
static_assert(kSectionKinds == J7P_SECTION_UNKNOWN);

// Yields the section's identifier only when its class is J7I_FUNCTION, and null otherwise; the
// block, scope and delete calls below all go through this test.
J7I_Identifier* sectionFunction(J7P_Module* module, J7P_Section* section)
{
    J7I_Identifier* id = J7P_GetSectionIdentifier(module, section);
    return J7I_IdentifierClass(id) == J7I_FUNCTION ? id : nullptr;
}

// Context that J7T_AllMessages passes to countOne; section may be null, but module is always
// dereferenced.
struct Counting {
    J7P_Module* module;
    J7P_Section* section;
};

void countOne(void* context, J7T_Statement* statement, int severity, const char* text)
{
    auto* c = static_cast<Counting*>(context);
    // Severities map to levels 0 to 3: warning 1, error 2, fatal 3, anything else 0. These are the
    // numbers J7P_Message names "Warnings", "Errors" and "FATAL ERROR". Levels only ever rise, so
    // a section that had an error and then a warning stays at 2.
    int level = severity == J7T_WARNING ? 1 : severity == J7T_ERROR ? 2 : severity == J7T_FATAL ? 3 : 0;
    if (c->section != nullptr && level > c->section->level)
        c->section->level = level;
    if (level > c->module->result)
        c->module->result = level;
    // Messages are echoed only when the module asks for them and has an output stream; counting
    // happens regardless.
    if ((c->module->flags & J7P_PRINT_MESSAGES) != 0 && c->module->out != nullptr)
        J7T_PrintMessage(c->module->out, statement, severity, text);
}

} // namespace

namespace vantor::jexa7 {

// Exact, case-sensitive match against the table: "TREE" gives 2, while "tree" or an unknown name
// gives -1.
int sectionKindOf(const std::string& name)
{
    for (int kind = 0; kind < kSectionKinds; ++kind)
        if (name == kSectionNames[kind])
            return kind;
    return -1;
}

void countMessages(J7P_Module* module, J7P_Section* section, J7T_Statement* statement)
{
    Counting counting{module, section};
    J7T_AllMessages(statement, countOne, &counting);
}

} // namespace vantor::jexa7

using namespace vantor::jexa7;

extern "C" {

const char* J7P_SectionTypeName(int kind) noexcept
{
    // Kinds outside the table, such as -1 or J7P_SECTION_UNKNOWN itself, get the fixed placeholder
    // text.
    return kind >= 0 && kind < kSectionKinds ? kSectionNames[kind] : "<Unknown section type>";
}

J7P_Section* J7P_NewSection(int kind, const char* name) noexcept
{
    // The section is created unlinked; J7P_LinkSection adds it to a module and J7P_DelSection
    // frees it.
    auto* section = new J7P_Section;
    section->kind = kind;
    section->name = cutName(name);
    return section;
}

void J7P_DelSectionIdentifier(J7P_Module* module, J7P_Section* section) noexcept
{
    // HEADER sections are skipped, and so is any section whose name resolves to something other
    // than a function.
    if (module == nullptr || section == nullptr || section->kind == J7P_SECTION_HEADER)
        return;
    if (J7I_Identifier* function = sectionFunction(module, section)) {
        J7I_DelUseDomain(module->domain, section->name.c_str());
        J7I_DelIdentifier(function);
    }
}

void J7P_DelSection(J7P_Module* module, J7P_Section* section) noexcept
{
    if (section == nullptr)
        return;
    // The identifier goes first, while the section's name and the module's scopes are still
    // reachable. The section is then unlinked, and the module's current pointer is cleared so
    // J7P_GetSourceFromLineNumber cannot reach a freed section.
    J7P_DelSectionIdentifier(module, section);
    if (module != nullptr) {
        std::erase(module->sections, section);
        if (module->current == section)
            module->current = nullptr;
    }
    // The section's statements are freed with it.
    for (J7T_Statement* statement : section->statements)
        J7T_DelStatement(statement);
    delete section;
}

void J7P_LinkSection(J7P_Module* module, J7P_Section* section) noexcept
{
    if (module != nullptr && section != nullptr)
        module->sections.push_back(section);
}

// Only forgets the links: the sections and their statements are not freed here, so the caller
// still has to free them.
void J7P_DelSectionLink(J7P_Module* module) noexcept
{
    if (module != nullptr) {
        module->sections.clear();
        module->current = nullptr;
    }
}

void J7P_AddStatement(J7P_Section* section, J7T_Statement* statement) noexcept
{
    if (section != nullptr && statement != nullptr)
        section->statements.push_back(statement);
}

void J7P_AllStatements(J7P_Section* section, J7P_StatementCallback function, void* context) noexcept
{
    if (section == nullptr || function == nullptr)
        return;
    for (J7T_Statement* statement : section->statements)
        function(context, statement);
}

void J7P_AllSections(J7P_Module* module, J7P_SectionCallback function, void* context) noexcept
{
    if (module == nullptr || function == nullptr)
        return;
    for (J7P_Section* section : module->sections)
        function(context, section->name.c_str(), section, section->kind);
}

J7P_Section* J7P_FindSection(J7P_Module* module, const char* name) noexcept
{
    if (module == nullptr || name == nullptr)
        return nullptr;
    // Searches from the newest link backwards, so with duplicate names the section linked last is
    // found.
    for (auto it = module->sections.rbegin(); it != module->sections.rend(); ++it)
        if ((*it)->name == name)
            return *it;
    return nullptr;
}

const char* J7P_SectionName(const J7P_Section* section) noexcept
{
    return section != nullptr ? section->name.c_str() : "";
}
int J7P_SectionType(const J7P_Section* section) noexcept
{
    // A null section gives 0, which is also the table index of HEADER.
    return section != nullptr ? section->kind : 0;
}
int J7P_SectionState(const J7P_Section* section) noexcept
{
    // The worst level countMessages recorded for the section; a null section gives 0.
    return section != nullptr ? section->level : 0;
}

J7I_Identifier* J7P_GetSectionIdentifier(J7P_Module* module, J7P_Section* section) noexcept
{
    if (module == nullptr || section == nullptr || module->domain == nullptr)
        return nullptr;
    // A name in the module's statics scope hides the same name among the globals.
    if (module->statics != nullptr)
        if (J7I_Identifier* id = J7I_FindScopeIdentifier(module->statics, section->name.c_str()))
            return id;
    return J7I_FindScopeIdentifier(module->globals, section->name.c_str());
}

J7S_Block* J7P_SectionBlock(J7P_Module* module, J7P_Section* section) noexcept
{
    return static_cast<J7S_Block*>(J7IV_GetFunctionBlock(sectionFunction(module, section)));
}

void J7P_PushScope(J7P_Module* module, J7P_Section* section) noexcept
{
    if (J7I_Identifier* function = sectionFunction(module, section))
        J7IV_PushScope(module->domain, function);
}

void J7P_PopScope(J7P_Module* module, J7P_Section* section) noexcept
{
    if (J7I_Identifier* function = sectionFunction(module, section))
        J7IV_PopScope(module->domain, function);
}

int32_t J7P_FirstStatementLineNumber(const J7P_Section* section) noexcept
{
    // These are the running numbers readStatement assigns across all files, not per-file line
    // numbers; an empty or null section gives 0.
    return section == nullptr || section->statements.empty() ? 0 : J7T_StatementLineNumber(section->statements.front());
}

int32_t J7P_LastStatementLineNumber(const J7P_Section* section) noexcept
{
    return section == nullptr || section->statements.empty() ? 0 : J7T_StatementLineNumber(section->statements.back());
}

const char* J7P_GetSourceFromLineNumber(J7P_Module* module, int32_t source_line) noexcept
{
    // Only the current section is searched, by each statement's line within its own source file,
    // and the first match wins. No current section, or no match, gives an empty string.
    if (module == nullptr || module->current == nullptr)
        return "";
    for (J7T_Statement* statement : module->current->statements)
        if (J7T_StatementSourceLineNumber(statement) == source_line)
            return J7T_StatementChars(statement);
    return "";
}

void J7P_PrintOneSection(FILE* stream, J7P_Module* module, J7P_Section* section, int indent) noexcept
{
    if (stream == nullptr || section == nullptr)
        return;
    // Example: at indent 2, a FUNCTION section named MAIN prints a blank line and then "  SECTION
    // MAIN (Type=FUNCTION)". Statement lines follow only when J7P_LIST_STATEMENTS is set, each as
    // the indent, the running number right-aligned in four columns, and the text.
    std::fprintf(stream, "\n%*sSECTION %s (Type=%s)\n", indent, "", section->name.c_str(),
                 J7P_SectionTypeName(section->kind));
    if (module == nullptr || (module->flags & J7P_LIST_STATEMENTS) == 0)
        return;
    for (J7T_Statement* statement : section->statements)
        std::fprintf(stream, "%*s%4d %s\n", indent, "", int(J7T_StatementLineNumber(statement)),
                     J7T_StatementChars(statement));
}

void J7P_PrintSections(FILE* stream, J7P_Module* module) noexcept
{
    if (module == nullptr)
        return;
    for (J7P_Section* section : module->sections)
        J7P_PrintOneSection(stream, module, section, 0);
}

const char* J7P_Message(int result) noexcept
{
    static const char* const texts[] = {"Successful",
                                        "Warnings",
                                        "Errors",
                                        "FATAL ERROR",
                                        "Module does not have any PRIVATE functions",
                                        "Uncompiled",
                                        "File cannot be opened"};
    // Results 0 to 6 have fixed texts, and 0 to 3 are the levels countOne records.
    if (result >= 0 && result < int(sizeof texts / sizeof texts[0]))
        return texts[result];
    // Any other number, negative ones included, is formatted into one static buffer that the next
    // such call overwrites: 9 gives "J7P_Message : Number = 9" followed by a newline.
    static char other[64];
    std::snprintf(other, sizeof other, "J7P_Message : Number = %d\n", result);
    return other;
}

} // extern "C"
