// The module record: its domains, the parser's identifier look-up and strict warnings.
#include "j7i_internal.h"
#include "j7p_internal.h"
#include "j7t_internal.h"
#include "trevane/j7it.h"

extern "C" {
FILE* JEXA7_Output = nullptr;
}

namespace {

constexpr std::size_t kWarningLength = 119;
constexpr const char* kSuppressed = " - further warnings in this category suppressed";

void deleteDomainAndScopes(J7I_Domain* domain)
{
    if (domain == nullptr)
        return;
    // A scope that belongs to an identifier (a record's) is deleted with it, not here.
    while (J7I_Scope* scope = domain->current) {
        domain->current = scope->next == scope ? nullptr : scope->next;
        scope->pushCount = 0;
        scope->next = nullptr;
        if (J7I_GetScopeIdentifier(scope) == nullptr)
            J7I_DelScope(scope);
    }
    J7I_DelDomain(domain);
}

void dropDataTypes(J7P_Module* module)
{
    if (module->ownsDataTypes)
        deleteDomainAndScopes(module->dataTypes);
    module->dataTypes = nullptr;
    module->ownsDataTypes = false;
}

} // namespace

using namespace vantor::jexa7;

extern "C" {

J7P_Module* J7P_NewModule(const char* name, J7P_Module* main_module) noexcept
{
    J7I_Initialise();
    auto* module = new J7P_Module;
    module->name = cutName(name);
    for (char& c : module->name)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    module->main = main_module != nullptr ? main_module : module;
    if (main_module != nullptr)
        module->dataTypes = main_module->dataTypes;
    else
        J7IT_SetupDataType(module);
    module->domain = J7I_NewDomain(module->name.c_str());
    module->globals = J7I_NewScope(module->domain, "GLOBALS", J7I_GLOBAL);
    J7I_PushScope(module->domain, module->globals);
    return module;
}

void J7P_DelModule(J7P_Module* module) noexcept
{
    if (module == nullptr)
        return;
    deleteDomainAndScopes(module->domain);
    dropDataTypes(module);
    delete module;
}

const char* J7P_ModuleName(const J7P_Module* module) noexcept
{
    return module != nullptr ? module->name.c_str() : "";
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
J7I_Domain* J7P_DataTypeDomain(const J7P_Module* module) noexcept
{
    return module != nullptr ? module->dataTypes : nullptr;
}
void J7P_SetDataTypeDomain(J7P_Module* module, J7I_Domain* domain) noexcept
{
    if (module == nullptr || module->dataTypes == domain)
        return;
    dropDataTypes(module);
    module->dataTypes = domain;
    module->ownsDataTypes = domain != nullptr;
}

int J7P_GetPossUnintendAssignInfo(const J7P_Module* module) noexcept
{
    return module != nullptr && (module->flags & J7P_POSSIBLE_ASSIGNMENTS) != 0 ? 1 : 0;
}

J7I_Identifier* J7P_FindIdentifier(J7P_Module* module, J7T_Statement* statement, const char* name, int class_number) noexcept
{
    std::string text = name != nullptr ? name : "";
    J7I_Identifier* found = nullptr;
    if (module != nullptr) {
        found = J7I_FindIdentifier(module->dataTypes, module->domain, text.c_str());
        if (found == nullptr && module->main != module)
            found = J7I_FindIdentifier(module->main->dataTypes, module->main->domain, text.c_str());
    }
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
    if (module == nullptr || (module->flags & J7P_STRICT) != 0) {
        raise(statement, J7T_WARNING, warning);
        return;
    }
    for (const std::string& name : module->conditionals)
        if (name == "SPECIFICATION")
            return;
    if (!module->warned.insert(warning).second)
        return;
    warning += kSuppressed;
    if (warning.size() > kWarningLength)
        warning.resize(kWarningLength);
    raise(statement, J7T_WARNING, warning);
}

} // extern "C"
