// The module record: making and deleting it, its domains, its accessors, the parser's identifier
// look-up with used modules and strict warnings.
#include "base/text.h"

#include <algorithm>

#include "j7i_internal.h"
#include "j7p_internal.h"
#include "j7t_internal.h"
#include "trevane/j7it.h"

extern "C" {
// Global listing stream: J7P_SetModuleOut sets it, and J7P_DelModule clears it when the deleted
// main module still owns it.
FILE* JEXA7_Output = nullptr;
}

namespace {

// A non-strict warning, with the suppression suffix added, is cut to this many characters.
constexpr std::size_t kWarningLength = 119;
constexpr const char* kSuppressed = " - further warnings in this category suppressed";

// Walks the scope chain from domain->current down to the bottom and then deletes the domain. A
// null domain does nothing.
void deleteDomainAndScopes(J7I_Domain* domain)
{
    if (domain == nullptr)
        return;
    // A scope that belongs to an identifier (a record's, a function's) is deleted with it, not here.
    while (J7I_Scope* scope = domain->current) {
        // The bottom scope's next points to itself, so without this check the loop would never
        // end.
        domain->current = scope->next == scope ? nullptr : scope->next;
        // Clearing pushCount and next detaches each scope from the dying domain, including scopes
        // kept because an identifier owns them.
        scope->pushCount = 0;
        scope->next = nullptr;
        if (J7I_GetScopeIdentifier(scope) == nullptr)
            J7I_DelScope(scope);
    }
    J7I_DelDomain(domain);
}

// Only an owned domain is deleted. A used module borrows the main module's data types (see
// J7P_NewModule) and must not delete them. The pointer is forgotten in both cases.
void dropDataTypes(J7P_Module* module)
{
    if (module->ownsDataTypes)
        deleteDomainAndScopes(module->dataTypes);
    module->dataTypes = nullptr;
    module->ownsDataTypes = false;
}

// The identifier of name in one used module's domain.
J7I_Identifier* findInUsed(J7P_Module* used, const std::string& name)
{
    return used->domain != nullptr ? J7I_FindDomainIdentifier(used->domain, name.c_str()) : nullptr;
}

// A dotted name such as "A.B" is first looked up whole in the module's own domain. If that fails,
// or the name has no dot, the general look-up over data types and domain decides.
J7I_Identifier* findInModule(J7P_Module* module, const std::string& name)
{
    if (name.find('.') != std::string::npos)
        if (J7I_Identifier* whole = J7I_FindDomainIdentifier(module->domain, name.c_str()))
            return whole;
    return J7I_FindIdentifier(module->dataTypes, module->domain, name.c_str());
}

} // namespace

namespace vantor::jexa7 {

// Open functions and the open record point into the old domain, so they are forgotten before it is
// deleted. Statics go too; a later PRIVATE makes them again. GLOBALS is pushed as the bottom
// scope.
void remakeDomain(J7P_Module* module)
{
    module->openFunctions.clear();
    module->openFromPublic.clear();
    module->openRecord = nullptr;
    deleteDomainAndScopes(module->domain);
    module->domain = J7I_NewDomain(module->name.c_str());
    module->globals = J7I_NewScope(module->domain, "GLOBALS", J7I_GLOBAL);
    module->statics = nullptr;
    J7I_PushScope(module->domain, module->globals);
}

// Only usedModules is deleted. The usedByName entries are only forgotten, because they point at
// modules held by the main module's list.
void dropUsedModules(J7P_Module* module)
{
    for (J7P_Module* used : module->usedModules)
        J7P_DelModule(used);
    module->usedModules.clear();
    module->usedByName.clear();
}

J7I_Identifier* findQuietly(J7P_Module* module, const std::string& name)
{
    if (module == nullptr)
        return nullptr;
    if (J7I_Identifier* found = findInModule(module, name))
        return found;
    J7P_Module* main = module->main;
    if (main != module)
        if (J7I_Identifier* found = findInModule(main, name))
            return found;
    // Newest first; a NOTAG identifier wins at once, else the module used first counts.
    J7I_Identifier* found = nullptr;
    // Worked case: used modules A (oldest), B, C. If the name is in A and C without NOTAG, C is
    // found first and A then overwrites it, so A's is returned. If B has NOTAG, B is returned as
    // soon as it is reached.
    for (auto it = main->usedModules.rbegin(); it != main->usedModules.rend(); ++it) {
        J7P_Module* used = *it;
        J7I_Identifier* here = findInUsed(used, name);
        if (here == nullptr)
            continue;
        if (J7I_FindPragma(here, "NOTAG") != nullptr)
            return here;
        found = here;
    }
    return found;
}

} // namespace vantor::jexa7

using namespace vantor::jexa7;

extern "C" {

// A null main_module makes a top module: it is its own main and gets its own data types and
// syscall data. Otherwise it shares the main module's data types without owning them.
J7P_Module* J7P_NewModule(const char* name, J7P_Module* main_module) noexcept
{
    J7I_Initialise();
    auto* module = new J7P_Module;
    module->name = vantor::toUpperAscii(cutName(name));
    module->main = main_module != nullptr ? main_module : module;
    if (main_module != nullptr)
        module->dataTypes = main_module->dataTypes;
    else {
        J7IT_SetupDataType(module);
        module->syscalls = EEP_NewModule();
    }
    remakeDomain(module);
    return module;
}

void J7P_DelModule(J7P_Module* module) noexcept
{
    if (module == nullptr)
        return;
    // Files are closed and the domain deleted before the used modules and sections go. Owned data
    // types are dropped last.
    closeFiles(module);
    deleteDomainAndScopes(module->domain);
    module->domain = nullptr;
    for (J7S_Block* block : module->blocks)
        J7S_DelBlock(block);
    dropUsedModules(module);
    for (J7P_Section* section : module->sections)
        J7P_DelSection(nullptr, section);
    for (J7T_Statement* statement : module->dropped)
        J7T_DelStatement(statement);
    dropDataTypes(module);
    EEP_DelModule(module->syscalls);
    // Only a main module clears the global stream, and only while the stream is still its own.
    if (JEXA7_Output == module->out && module->main == module)
        JEXA7_Output = nullptr;
    delete module;
}

const char* J7P_ModuleName(const J7P_Module* module) noexcept
{
    return module != nullptr ? module->name.c_str() : "";
}
void J7P_SetModuleName(J7P_Module* module, const char* name) noexcept
{
    if (module != nullptr)
        module->name = vantor::toUpperAscii(cutName(name));
}
const char* J7P_ModuleSourceFile(const J7P_Module* module) noexcept
{
    return module != nullptr ? module->sourceFile.c_str() : "";
}
int J7P_ModuleSourceType(const J7P_Module* module) noexcept
{
    return module != nullptr ? module->sourceType : J7T_MODULE;
}
int32_t J7P_ModuleFlags(const J7P_Module* module) noexcept
{
    return module != nullptr ? module->flags : 0;
}
void J7P_SetModuleFlags(J7P_Module* module, int32_t flags) noexcept
{
    if (module != nullptr)
        module->flags = flags;
}
J7I_Domain* J7P_ModuleDomain(const J7P_Module* module) noexcept
{
    return module != nullptr ? module->domain : nullptr;
}
J7I_Scope* J7P_ModuleGlobals(const J7P_Module* module) noexcept
{
    return module != nullptr ? module->globals : nullptr;
}
J7I_Scope* J7P_ModuleStatics(const J7P_Module* module) noexcept
{
    return module != nullptr ? module->statics : nullptr;
}
J7I_Domain* J7P_DataTypeDomain(const J7P_Module* module) noexcept
{
    return module != nullptr ? module->dataTypes : nullptr;
}
void J7P_SetDataTypeDomain(J7P_Module* module, J7I_Domain* domain) noexcept
{
    // Passing the current domain again is a no-op. Otherwise dropDataTypes would delete it and
    // then store a dangling pointer. Any non-null domain passed in becomes owned.
    if (module == nullptr || module->dataTypes == domain)
        return;
    dropDataTypes(module);
    module->dataTypes = domain;
    module->ownsDataTypes = domain != nullptr;
}
EEP_Module* J7P_SyscallData(const J7P_Module* module) noexcept
{
    // Syscall data always lives in the main module, even when asked through a used module.
    return module != nullptr ? module->main->syscalls : nullptr;
}
void J7P_SetModuleOut(J7P_Module* module, FILE* stream) noexcept
{
    if (module != nullptr)
        module->out = stream;
    // The global stream is set even when module is null.
    JEXA7_Output = stream;
}
FILE* J7P_ModuleOut(const J7P_Module* module) noexcept
{
    return module != nullptr ? module->out : nullptr;
}

void J7P_AllUsesModules(J7P_Module* module, J7P_UsesCallback function, void* context) noexcept
{
    if (module == nullptr || function == nullptr)
        return;
    // usedByName is a std::map, so the callback runs in name order, once per name.
    for (const auto& [name, used] : module->usedByName)
        function(context, name.c_str(), used);
}

int J7P_GetPossUnintendAssignInfo(const J7P_Module* module) noexcept
{
    return module != nullptr && (module->flags & J7P_POSSIBLE_ASSIGNMENTS) != 0 ? 1 : 0;
}

J7I_Identifier* J7P_FindIdentifier(J7P_Module* module, J7T_Statement* statement, const char* name,
                                   int class_number) noexcept
{
    // A null name is looked up as an empty one. A class_number of 0 accepts any class.
    std::string text = name != nullptr ? name : "";
    J7I_Identifier* found = findQuietly(module, text);
    if (found == nullptr) {
        raise(statement, J7T_ERROR, "'" + text + "' - Unknown identifier");
        return nullptr;
    }
    if (class_number != 0 && J7I_IdentifierClass(found) != class_number) {
        raise(statement, J7T_ERROR, "'" + text + "' - Wrong class of identifier");
        return nullptr;
    }
    return found;
}

void J7P_StrictWarning(J7P_Module* module, J7T_Statement* statement, const char* text) noexcept
{
    std::string warning = text != nullptr ? text : "";
    // Without a module, or under J7P_STRICT, every warning is raised in full. Otherwise it is
    // skipped while SPECIFICATION is a conditional, and each distinct text is raised only once,
    // with the suffix added.
    if (module == nullptr || (module->flags & J7P_STRICT) != 0) {
        raise(statement, J7T_WARNING, warning);
        return;
    }
    if (std::find(module->conditionals.begin(), module->conditionals.end(), "SPECIFICATION") !=
        module->conditionals.end())
        return;
    // The set keeps the text without the suffix, so a repeat of the same text is caught here.
    if (!module->warned.insert(warning).second)
        return;
    warning += kSuppressed;
    if (warning.size() > kWarningLength)
        warning.resize(kWarningLength);
    raise(statement, J7T_WARNING, warning);
}

} // extern "C"
