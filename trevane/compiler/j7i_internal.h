// The identifier, scope and domain records behind the J7I functions, for the compiler's modules.
// An identifier is owned by its scope (the scope's table holds the named ones, its list the
// unnamed ones); a scope is owned by whoever made it; a domain owns only its two tables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <string>
#include <utility>
#include <vector>

#include "trevane/hs.h"
#include "trevane/j7i.h"

struct J7I_Identifier {
    const J7I_Class* descriptor = nullptr;
    J7I_Identifier* type = nullptr;
    std::string name;
    J7I_Scope* scope = nullptr;
    J7T_Statement* statement = nullptr;
    std::vector<std::pair<std::string, std::string>> pragmas; // oldest first
    void* psect = nullptr;
    std::unique_ptr<std::uint64_t[]> fields; // the kind's own fields, descriptor->size bytes
};

struct J7I_Scope {
    std::string name;
    int access = J7I_LOCAL;
    int32_t size = 0;
    J7I_Scope* next = nullptr;
    J7I_Domain* domain = nullptr;
    int pushCount = 0;
    HS_Domain* table = nullptr;
    std::vector<J7I_Identifier*> unnamed;
    J7I_Identifier* owner = nullptr;
};

struct J7I_Domain {
    std::string name;
    J7I_Scope* current = nullptr;
    HS_Domain* usedDomains = nullptr;
    HS_Domain* usedScopes = nullptr;
};

namespace vantor::jexa7 {

// The kind's fields of an identifier whose kind is known to have them.
template <typename Fields>
Fields& fieldsOf(J7I_Identifier* identifier)
{
    static_assert(std::is_trivial_v<Fields> && alignof(Fields) <= alignof(std::uint64_t));
    return *reinterpret_cast<Fields*>(identifier->fields.get());
}

// Appends item to a list of identifiers linked through the next field of their kind's Fields.
template <typename Fields>
void appendLinked(J7I_Identifier*& first, J7I_Identifier*& last, J7I_Identifier* item)
{
    if (last != nullptr)
        fieldsOf<Fields>(last).next = item;
    else
        first = item;
    last = item;
}

// A name cut to the language's 31 characters.
std::string cutName(const char* name);
// Gives the identifier its kind's fields, zero-filled.
void allocateFields(J7I_Identifier* identifier);
// Frees an identifier already taken out of its scope: pragmas, the kind's fields, the record.
void freeIdentifier(J7I_Identifier* identifier);
// The scope's named identifiers in table order.
std::vector<J7I_Identifier*> scopeIdentifiers(J7I_Scope* scope);
// Searches the domain's scope stack from the current scope outwards.
J7I_Identifier* findInStack(J7I_Domain* domain, const std::string& name);

} // namespace vantor::jexa7
