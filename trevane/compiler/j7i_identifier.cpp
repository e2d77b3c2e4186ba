// Identifiers: declaration with its shadowing rules, look-up of plain and qualified names,
// pragmas, the class descriptors' hooks, and listing lines.
#include "base/text.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "j7i_internal.h"
#include "trevane/j7c.h"
#include "j7t_internal.h"
#include "trevane/j7it.h"
#include "trevane/st.h"

namespace vantor::jexa7 {
namespace {

// Given to identifiers declared without a descriptor. Its remaining members are null, so the push
// calls report a missing hook for such identifiers and printing ends with a plain newline.
const J7I_Class kNameClass = {"NAME_CLASS", 0,       J7I_NAME, nullptr, nullptr, nullptr,
                              nullptr,      nullptr, nullptr,  nullptr, nullptr};

// Indexed by the class number from J7I_IdentifierClass. The static_assert makes adding a class
// without a name here fail to compile.
constexpr const char* kClassNames[] = {"NAME",       "CONSTANT",          "TYPE", "VARIABLE", "FUNCTION",
                                       "ENUM_VALUE", "BUILT_IN_FUNCTION", "NODE", "FIELD",    "NON_VOLATILE",
                                       "ARGUMENT"};
static_assert(std::size(kClassNames) == J7I_CLASS_COUNT);

// An empty name is never looked up. Unnamed identifiers are kept in the scope's unnamed list, not
// in its hash table, which stores each identifier pointer as a TRV_Value.
J7I_Identifier* findInScope(J7I_Scope* scope, const std::string& name)
{
    TRV_Value value = 0;
    if (scope == nullptr || name.empty() || !HS_FindName(scope->table, name.c_str(), &value))
        return nullptr;
    return reinterpret_cast<J7I_Identifier*>(value);
}

// Reports a missing push hook on the code stream, with the identifier's listing line.
int missingHook(J7C_Stream* stream, J7I_Identifier* identifier, const char* text)
{
    // The 0 it returns becomes the push call's result, so a missing hook reads as a failed push.
    J7C_Error(stream, text);
    J7I_PrintIdentifier(stderr, identifier, 0);
    return 0;
}

} // namespace

// Every look-up cuts the requested name to J7T_NAME_LENGTH characters; a null name gives the empty
// string.
std::string cutName(const char* name)
{
    std::string text = name != nullptr ? name : "";
    if (text.size() > J7T_NAME_LENGTH)
        text.resize(J7T_NAME_LENGTH);
    return text;
}

void allocateFields(J7I_Identifier* identifier)
{
    // Whole 64-bit words, so that value-initialising them zeroes every byte (a type with padding,
    // such as max_align_t, may leave its padding unset).
    std::size_t words = (identifier->descriptor->size + sizeof(std::uint64_t) - 1) / sizeof(std::uint64_t);
    if (words > 0)
        identifier->fields = std::make_unique<std::uint64_t[]>(words);
}

void freeIdentifier(J7I_Identifier* identifier)
{
    // The delete hook runs before the identifier is destroyed, so it can still read the fields,
    // name and scope.
    if (identifier->descriptor->deleteHook != nullptr)
        identifier->descriptor->deleteHook(identifier);
    delete identifier;
}

J7I_Identifier* findInStack(J7I_Domain* domain, const std::string& name)
{
    if (domain == nullptr)
        return nullptr;
    // The walk goes from the current scope outward and the first hit wins, so an inner declaration
    // shadows an outer one. A scope whose next points to itself ends the walk instead of looping.
    for (J7I_Scope* scope = domain->current; scope != nullptr; scope = scope->next) {
        if (J7I_Identifier* found = findInScope(scope, name))
            return found;
        if (scope->next == scope)
            break;
    }
    return nullptr;
}

} // namespace vantor::jexa7

using namespace vantor::jexa7;

extern "C" {

J7I_Identifier* J7I_NewScopeIdentifier(J7I_Scope* scope, J7T_Statement* statement, const char* name,
                                       J7I_Identifier* type, const J7I_Class* descriptor) noexcept
{
    if (scope == nullptr)
        return nullptr;
    std::string text = name != nullptr ? name : "";
    // A duplicate in the same scope is an error and returns null. An empty name is never found, so
    // any number of unnamed identifiers may share a scope.
    if (findInScope(scope, text) != nullptr) {
        raise(statement, J7T_ERROR, "'" + text + "' already declared in scope '" + scope->name + "'");
        return nullptr;
    }
    auto* identifier = new J7I_Identifier;
    identifier->descriptor = descriptor != nullptr ? descriptor : &kNameClass;
    identifier->type = type;
    identifier->name = std::move(text);
    identifier->scope = scope;
    identifier->statement = statement;
    // Fields are allocated after the descriptor is set, because their size comes from the
    // descriptor.
    allocateFields(identifier);
    if (identifier->name.empty())
        scope->unnamed.push_back(identifier);
    else
        HS_NewName(scope->table, identifier->name.c_str(), reinterpret_cast<TRV_Value>(identifier));
    return identifier;
}

J7I_Identifier* J7I_NewIdentifier(J7I_Domain* data_types, J7I_Domain* domain, J7T_Statement* statement,
                                  const char* name, J7I_Identifier* type, const J7I_Class* descriptor) noexcept
{
    // Identifiers go into the scope that J7I_GetScope gives for the statement.
    J7I_Scope* scope = J7I_GetScope(domain, statement);
    if (scope == nullptr)
        return nullptr;
    std::string text = name != nullptr ? name : "";
    if (findInScope(scope, text) != nullptr) {
        raise(statement, J7T_ERROR, "'" + text + "' already declared");
        return nullptr;
    }
    // An earlier declaration visible anywhere, including the language domain, is either removed or
    // shadowed. It is deleted only when it is a TYPE whose base is the data type and a data-type
    // domain was given. Otherwise the new identifier hides it and an information message says so.
    if (J7I_Identifier* earlier = text.empty() ? nullptr : J7I_FindIdentifier(data_types, domain, text.c_str())) {
        if (data_types != nullptr && J7I_IdentifierClass(earlier) == J7I_TYPE &&
            J7IT_TypeBaseType(nullptr, earlier) == J7IT_DataType)
            J7I_DelIdentifier(earlier); // a data type of the run time that the module redefines
        else
            raise(statement, J7T_INFORMATION, "Previous declaration of '" + text + "' hidden");
    }
    return J7I_NewScopeIdentifier(scope, statement, text.c_str(), type, descriptor);
}

int J7I_DelIdentifier(J7I_Identifier* identifier) noexcept
{
    if (identifier == nullptr)
        return 0;
    // An identifier must be the very one stored under its name, or present in the unnamed list. If
    // it is not, nothing is freed and 0 is returned. An identifier with no scope is freed
    // directly.
    if (J7I_Scope* scope = identifier->scope) {
        if (identifier->name.empty()) {
            auto& list = scope->unnamed;
            auto at = std::find(list.begin(), list.end(), identifier);
            if (at == list.end())
                return 0;
            list.erase(at);
        } else if (findInScope(scope, identifier->name) != identifier ||
                   !HS_DelName(scope->table, identifier->name.c_str()))
            return 0;
    }
    freeIdentifier(identifier);
    return 1;
}

J7I_Identifier* J7I_FindIdentifier(J7I_Domain* data_types, J7I_Domain* domain, const char* name) noexcept
{
    // The name is cut before it is split at the dot, so a qualified name must have its dot within
    // the first J7T_NAME_LENGTH characters.
    std::string key = cutName(name);
    std::size_t dot = key.find('.');
    // A plain name is searched in the domain first, then in the data types, then in the language
    // domain. A module's own declaration therefore hides a run-time type or a language name.
    if (dot == std::string::npos) {
        if (J7I_Identifier* found = findInStack(domain, key))
            return found;
        if (J7I_Identifier* found = findInStack(data_types, key))
            return found;
        return findInStack(J7IT_LanguageDomain(), key);
    }
    if (domain == nullptr)
        return nullptr;
    // Data statements are declared under their qualified name ("C1.FRONT"): the whole name first.
    if (J7I_Identifier* found = findInStack(domain, key))
        return found;
    // For example, "C1.FRONT" gives the prefix "C1" and the rest "FRONT". A used domain named C1
    // is searched for "FRONT" first. After that, a used scope C1 is tried for the whole name and
    // then for "FRONT". Last, the domain itself is searched when it is named C1.
    std::string prefix = key.substr(0, dot), rest = key.substr(dot + 1);
    if (J7I_Domain* used = J7I_FindUsedDomain(domain, prefix.c_str()))
        return findInStack(used, rest);
    TRV_Value value = 0;
    if (HS_FindName(domain->usedScopes, prefix.c_str(), &value)) {
        auto* scope = reinterpret_cast<J7I_Scope*>(value);
        if (J7I_Identifier* found = findInScope(scope, key))
            return found;
        return findInScope(scope, rest);
    }
    if (prefix == domain->name)
        return findInStack(domain, rest);
    return nullptr;
}

J7I_Identifier* J7I_FindDomainIdentifier(J7I_Domain* domain, const char* name) noexcept
{
    return findInStack(domain, cutName(name));
}

J7I_Identifier* J7I_FindScopeIdentifier(J7I_Scope* scope, const char* name) noexcept
{
    return findInScope(scope, cutName(name));
}

int J7I_CheckIdentifier(J7I_Identifier* identifier, int class_number, J7I_Identifier* type) noexcept
{
    // The type is compared by pointer, so an equivalent but distinct type identifier does not
    // match.
    return identifier != nullptr && J7I_IdentifierClass(identifier) == class_number && identifier->type == type ? 1 : 0;
}

const char* J7I_IdentifierName(const J7I_Identifier* identifier) noexcept
{
    return identifier != nullptr ? identifier->name.c_str() : "<NULL IDENTIFIER>";
}
J7I_Identifier* J7I_IdentifierType(const J7I_Identifier* identifier) noexcept
{
    return identifier != nullptr ? identifier->type : nullptr;
}
J7I_Domain* J7I_IdentifierDomain(const J7I_Identifier* identifier) noexcept
{
    return identifier != nullptr && identifier->scope != nullptr ? identifier->scope->domain : nullptr;
}
J7I_Scope* J7I_IdentifierScope(const J7I_Identifier* identifier) noexcept
{
    return identifier != nullptr ? identifier->scope : nullptr;
}
J7T_Statement* J7I_IdentifierStatement(const J7I_Identifier* identifier) noexcept
{
    return identifier != nullptr ? identifier->statement : nullptr;
}
void J7I_SetIdentifierStatement(J7I_Identifier* identifier, J7T_Statement* statement) noexcept
{
    if (identifier != nullptr)
        identifier->statement = statement;
}
void* J7I_IdentifierPSect(const J7I_Identifier* identifier) noexcept
{
    return identifier != nullptr ? identifier->psect : nullptr;
}
void J7I_SetPSect(J7I_Identifier* identifier, void* psect) noexcept
{
    if (identifier != nullptr)
        identifier->psect = psect;
}
int J7I_IdentifierFlags(J7I_Identifier* identifier) noexcept
{
    if (identifier == nullptr)
        return 0;
    const J7I_Class* d = identifier->descriptor;
    // A flags hook overrides the descriptor's fixed flags. The class is the part of the flags
    // selected by J7I_CLASS_MASK.
    return d->flagsHook != nullptr ? d->flagsHook(identifier) : d->flags;
}
int J7I_IdentifierClass(J7I_Identifier* identifier) noexcept
{
    return J7I_IdentifierFlags(identifier) & J7I_CLASS_MASK;
}
const char* J7I_ClassName(int class_number) noexcept
{
    // An out-of-range class number gives an empty name rather than failing.
    return class_number >= 0 && class_number < J7I_CLASS_COUNT ? kClassNames[class_number] : "";
}
int J7I_IdentifierDimension(J7I_Identifier* identifier, J7I_Identifier** index_type) noexcept
{
    // The out value is cleared first, so callers see null whenever there is no dimension hook.
    if (index_type != nullptr)
        *index_type = nullptr;
    if (identifier == nullptr || identifier->descriptor->dimensionHook == nullptr)
        return J7I_NO_DIMENSION;
    return identifier->descriptor->dimensionHook(identifier, index_type);
}

// The whole name, however long: each user cuts or refuses it as its record requires (a module
// symbol over 31 characters fails with "Symbol too long", a debug frame's name is cut to 31).
char* J7I_FullName(const J7I_Identifier* identifier) noexcept
{
    if (identifier == nullptr)
        return nullptr;
    const J7I_Domain* domain = J7I_IdentifierDomain(identifier);
    std::string full = identifier->name;
    if (domain != nullptr && !domain->name.empty() && J7I_FindPragma(identifier, "NOTAG") == nullptr)
        full = domain->name + "." + identifier->name;
    return ST_Allocate(full.c_str());
}

int J7I_PushValue(J7C_Stream* stream, J7I_Identifier* identifier, int index) noexcept
{
    if (identifier == nullptr)
        return 0;
    if (identifier->descriptor->pushValueHook == nullptr)
        return missingHook(stream, identifier, "Failed to push value");
    // Any non-zero result from the hook is reduced to 1.
    return identifier->descriptor->pushValueHook(stream, identifier, index) != 0 ? 1 : 0;
}
int J7I_PushAddress(J7C_Stream* stream, J7I_Identifier* identifier, int index) noexcept
{
    if (identifier == nullptr)
        return 0;
    if (identifier->descriptor->pushAddressHook == nullptr)
        return missingHook(stream, identifier, "Failed to push address");
    return identifier->descriptor->pushAddressHook(stream, identifier, index) != 0 ? 1 : 0;
}
int J7I_PushDimension(J7C_Stream* stream, J7I_Identifier* identifier) noexcept
{
    if (identifier == nullptr)
        return 0;
    if (identifier->descriptor->pushDimensionHook == nullptr)
        return missingHook(stream, identifier, "Failed to push a dimension");
    return identifier->descriptor->pushDimensionHook(stream, identifier) != 0 ? 1 : 0;
}

void J7I_Pragma(J7I_Identifier* identifier, const char* name, const char* value) noexcept
{
    if (identifier == nullptr)
        return;
    identifier->pragmas.emplace_back(vantor::toUpperAscii(cutName(name)), value != nullptr ? value : "");
}

const char* J7I_FindPragma(const J7I_Identifier* identifier, const char* name) noexcept
{
    if (identifier == nullptr || name == nullptr)
        return nullptr;
    // The search runs newest first, so the last value set wins. The comparison is exact, so
    // callers must pass the name in upper case: "notag" does not find a stored "NOTAG".
    for (auto it = identifier->pragmas.rbegin(); it != identifier->pragmas.rend(); ++it)
        if (it->first == name)
            return it->second.c_str();
    return nullptr;
}

void J7I_AllPragmas(J7I_Identifier* identifier, J7I_PragmaCallback callback, void* context) noexcept
{
    if (identifier == nullptr || callback == nullptr)
        return;
    for (auto it = identifier->pragmas.rbegin(); it != identifier->pragmas.rend(); ++it)
        if (callback(context, it->first.c_str(), it->second.c_str()) == 0)
            return;
}

void J7I_PrintIdentifier(FILE* stream, J7I_Identifier* identifier, int indent) noexcept
{
    if (stream == nullptr || identifier == nullptr)
        return;
    std::fprintf(stream, "%*s%-8s %-18s %-12s %s", indent > 0 ? indent : 0, "",
                 J7I_ClassName(J7I_IdentifierClass(identifier)), identifier->descriptor->name,
                 identifier->type != nullptr ? identifier->type->name.c_str() : "<NO TYPE>", identifier->name.c_str());
    for (auto it = identifier->pragmas.rbegin(); it != identifier->pragmas.rend(); ++it)
        std::fprintf(stream, " {%s=%s}", it->first.c_str(), it->second.c_str());
    if (identifier->descriptor->printHook != nullptr)
        identifier->descriptor->printHook(stream, identifier);
    else
        std::fputs("\n", stream);
}

} // extern "C"
