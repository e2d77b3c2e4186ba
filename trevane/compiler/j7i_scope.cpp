// Scopes and domains: the scope stack of a domain, the domains and scopes it uses, storage
// allocation inside a scope, and the scope and domain listings.
#include <climits>
#include <set>

#include "j7i_internal.h"
#include "j7t_internal.h"
#include "trevane/as.h"
#include "trevane/j7it.h"

namespace vantor::jexa7 {

// Collects the scope's named identifiers into a vector, so callers can walk a fixed list even if
// the table changes while they walk it. The unnamed list is not included.
std::vector<J7I_Identifier*> scopeIdentifiers(J7I_Scope* scope)
{
    std::vector<J7I_Identifier*> out;
    HS_AllNames(
        scope->table,
        [](void* context, const char*, TRV_Value value) {
            static_cast<std::vector<J7I_Identifier*>*>(context)->push_back(reinterpret_cast<J7I_Identifier*>(value));
            return 1;
        },
        &out);
    return out;
}

namespace {

// Takes a pushed scope out of its domain's stack wherever it sits, not only from the top. It walks
// the next links from the current scope and rewires the one link that points at the scope.
void unlinkFromStack(J7I_Scope* scope)
{
    J7I_Domain* domain = scope->domain;
    // A scope that was never pushed, or has been popped down to a count of zero, is on no stack,
    // so there is nothing to unlink.
    if (domain == nullptr || scope->pushCount == 0)
        return;
    for (J7I_Scope** link = &domain->current; *link != nullptr; link = &(*link)->next) {
        if (*link == scope) {
            *link = scope->next;
            return;
        }
        // A scope whose next is itself ends the chain; without this check the walk would never
        // finish.
        if ((*link)->next == *link)
            return;
    }
}

// Prints a domain's scope stack, top first, then recurses into each domain it uses. The printed
// set stops any domain from being printed twice, and stops domains that use each other from
// recursing without end.
void printDomain(FILE* stream, J7I_Domain* domain, int indent, std::set<J7I_Domain*>& printed)
{
    if (!printed.insert(domain).second)
        return;
    std::fprintf(stream, "DOMAIN %s\n\n", domain->name.c_str());
    for (J7I_Scope* scope = domain->current; scope != nullptr; scope = scope->next) {
        J7I_PrintScope(stream, scope, indent);
        // Same self-link guard as in unlinkFromStack.
        if (scope->next == scope)
            break;
    }
    std::fputs("USED SCOPES :\n\n", stream);
    // The used domains are first gathered in table order, then each is printed in turn.
    std::vector<J7I_Domain*> used;
    HS_AllNames(
        domain->usedDomains,
        [](void* context, const char*, TRV_Value value) {
            static_cast<std::vector<J7I_Domain*>*>(context)->push_back(reinterpret_cast<J7I_Domain*>(value));
            return 1;
        },
        &used);
    for (J7I_Domain* d : used)
        printDomain(stream, d, indent, printed);
}

} // namespace
} // namespace vantor::jexa7

using namespace vantor::jexa7;

extern "C" {

// Creates a domain with an empty scope stack and its two empty use tables; the name is cut to 31
// characters. The caller must push a scope before J7I_GetScope is used, or that call raises a
// fatal error.
J7I_Domain* J7I_NewDomain(const char* name) noexcept
{
    auto* domain = new J7I_Domain;
    domain->name = cutName(name);
    domain->usedDomains = HS_NewDomain();
    domain->usedScopes = HS_NewDomain();
    return domain;
}

void J7I_DelDomain(J7I_Domain* domain) noexcept
{
    if (domain == nullptr)
        return;
    // The scopes outlive the domain; they must not point back at it.
    for (J7I_Scope* scope = domain->current; scope != nullptr && scope->next != scope; scope = scope->next)
        if (scope->domain == domain)
            scope->domain = nullptr;
    // Only the domain's two tables and the record itself are freed; the scopes that were on its
    // stack stay with whoever made them.
    HS_DelDomain(domain->usedDomains);
    HS_DelDomain(domain->usedScopes);
    delete domain;
}

const char* J7I_DomainName(const J7I_Domain* domain) noexcept
{
    return domain != nullptr ? domain->name.c_str() : "";
}

// The scope is not pushed here: it starts with a push count and size of zero. An access_type of 0
// lets J7I_ScopeAccessType decide by the scope's place in the stack.
J7I_Scope* J7I_NewScope(J7I_Domain* domain, const char* name, int access_type) noexcept
{
    auto* scope = new J7I_Scope;
    scope->name = cutName(name);
    scope->access = access_type;
    scope->domain = domain;
    scope->table = HS_NewDomain();
    return scope;
}

void J7I_DelScope(J7I_Scope* scope) noexcept
{
    if (scope == nullptr)
        return;
    // The scope is first taken off its domain's stack, so the stack never holds a freed scope.
    unlinkFromStack(scope);
    // A kind's delete hook may delete other scopes (a record's), never this one's identifiers.
    std::vector<J7I_Identifier*> doomed = scopeIdentifiers(scope);
    doomed.insert(doomed.end(), scope->unnamed.begin(), scope->unnamed.end());
    // The old table is dropped and an empty one put in its place before any identifier is freed.
    // While the delete hooks run, the scope holds no names and its unnamed list is empty.
    HS_DelDomain(scope->table);
    scope->table = HS_NewDomain();
    scope->unnamed.clear();
    for (J7I_Identifier* identifier : doomed)
        freeIdentifier(identifier);
    // This is the empty table put in above.
    HS_DelDomain(scope->table);
    if (scope->domain != nullptr) {
        TRV_Value value = 0;
        // The entry is removed only when the name maps to this very scope; another scope used
        // under the same name keeps its entry.
        if (HS_FindName(scope->domain->usedScopes, scope->name.c_str(), &value) &&
            reinterpret_cast<J7I_Scope*>(value) == scope)
            HS_DelName(scope->domain->usedScopes, scope->name.c_str());
    }
    delete scope;
}

// Pushing a scope that is already on the stack only raises its count and leaves its place
// unchanged; it must then be popped as many times before it leaves. Example: push A, push B, push
// A again: B stays current, A's count is 2, and after B is popped A needs two pops.
void J7I_PushScope(J7I_Domain* domain, J7I_Scope* scope) noexcept
{
    if (domain == nullptr || scope == nullptr)
        return;
    if (scope->pushCount == 0) {
        scope->next = domain->current;
        domain->current = scope;
    }
    ++scope->pushCount;
}

// Pops only the current scope. It returns 1 whenever there was one, even if the pop only lowered
// its count, and 0 on a null domain or an empty stack.
int J7I_PopScope(J7I_Domain* domain) noexcept
{
    if (domain == nullptr || domain->current == nullptr)
        return 0;
    J7I_Scope* top = domain->current;
    if (--top->pushCount <= 0) {
        top->pushCount = 0;
        // A self-linked scope leaves the stack empty rather than becoming current again.
        domain->current = top->next == top ? nullptr : top->next;
        // Clearing next lets the scope be pushed afresh later.
        top->next = nullptr;
    }
    return 1;
}

// Raises a fatal error against the statement and returns null when the domain has no current
// scope.
J7I_Scope* J7I_GetScope(J7I_Domain* domain, J7T_Statement* statement) noexcept
{
    if (domain == nullptr || domain->current == nullptr) {
        raise(statement, J7T_FATAL, "Lost global scope??");
        return nullptr;
    }
    return domain->current;
}

int J7I_ScopeType(const J7I_Scope* scope) noexcept
{
    return scope != nullptr ? scope->access : J7I_LOCAL;
}

// A non-zero access type is reported as set. A scope made with 0 is local only while it is its
// domain's current scope; it is non-local when it lies deeper in the stack or has no domain.
int J7I_ScopeAccessType(const J7I_Scope* scope) noexcept
{
    if (scope == nullptr)
        return J7I_LOCAL;
    if (scope->access != 0)
        return scope->access;
    return scope->domain != nullptr && scope->domain->current == scope ? J7I_LOCAL : J7I_NON_LOCAL;
}

// Reserves count elements of type in the scope and returns their offset. It returns -1 on a null
// scope, a type with no positive size, or a total past INT32_MAX. A count of zero or less reserves
// one element, and elements bigger than one byte start at an even offset. Example: size 3, a
// 4-byte type, count 2: the offset rises to 4, the size becomes 12, and 4 is returned.
int32_t J7I_ScopeAllocate(J7I_Scope* scope, J7I_Identifier* type, int32_t count) noexcept
{
    if (scope == nullptr)
        return -1;
    int64_t element = J7IT_TypeSizeof(type, 0);
    if (element <= 0)
        return -1;
    int64_t size = scope->size;
    if (element > 1 && size % 2 != 0)
        ++size;
    int64_t grown = size + element * (count > 0 ? count : 1);
    // The sum is kept in 64 bits so that this test sees growth past 32 bits; on failure the
    // scope's size is left as it was.
    if (grown > INT32_MAX)
        return -1;
    scope->size = static_cast<int32_t>(grown);
    return static_cast<int32_t>(size);
}

// Rounds the used size up to an even number: a scope that has used 5 bytes reports 6.
int32_t J7I_ScopeSize(const J7I_Scope* scope) noexcept
{
    return scope != nullptr ? scope->size + (scope->size & 1) : 0;
}

J7I_Identifier* J7I_GetScopeIdentifier(const J7I_Scope* scope) noexcept
{
    return scope != nullptr ? scope->owner : nullptr;
}

// J7IT_Record sets this to the record type, so a record's field scope can be traced back to it.
void J7I_SetScopeIdentifier(J7I_Scope* scope, J7I_Identifier* identifier) noexcept
{
    if (scope != nullptr)
        scope->owner = identifier;
}

// Walks the snapshot from scopeIdentifiers, so the callback can add or remove names without
// upsetting the walk. A callback result of 0 stops the walk.
void J7I_AllIdentifiers(J7I_Scope* scope, J7I_IdentifierCallback callback, void* context) noexcept
{
    if (scope == nullptr || callback == nullptr)
        return;
    for (J7I_Identifier* identifier : scopeIdentifiers(scope))
        if (callback(context, identifier) == 0)
            return;
}

// The callback and its context are packed into one struct because HS_AllNames passes a single
// context pointer. Each callback result is handed back to HS_AllNames unchanged.
void J7I_AllUseScopes(J7I_Domain* domain, J7I_ScopeCallback callback, void* context) noexcept
{
    if (domain == nullptr || callback == nullptr)
        return;
    struct Call {
        J7I_ScopeCallback callback;
        void* context;
    } call{callback, context};
    HS_AllNames(
        domain->usedScopes,
        [](void* c, const char* name, TRV_Value value) {
            auto* target = static_cast<Call*>(c);
            return target->callback(target->context, name, reinterpret_cast<J7I_Scope*>(value));
        },
        &call);
}

// Records used under name; any null argument makes this do nothing.
void J7I_UseDomain(J7I_Domain* domain, const char* name, J7I_Domain* used) noexcept
{
    if (domain != nullptr && name != nullptr && used != nullptr)
        HS_NewName(domain->usedDomains, name, reinterpret_cast<TRV_Value>(used));
}

void J7I_DelUseDomain(J7I_Domain* domain, const char* name) noexcept
{
    if (domain != nullptr && name != nullptr)
        HS_DelName(domain->usedDomains, name);
}

int J7I_IsUsedDomain(J7I_Domain* domain, const char* name) noexcept
{
    return J7I_FindUsedDomain(domain, name) != nullptr ? 1 : 0;
}

// Returns null on a null domain or name, or when no domain is used under that name.
J7I_Domain* J7I_FindUsedDomain(J7I_Domain* domain, const char* name) noexcept
{
    TRV_Value value = 0;
    if (domain == nullptr || name == nullptr || !HS_FindName(domain->usedDomains, name, &value))
        return nullptr;
    return reinterpret_cast<J7I_Domain*>(value);
}

void J7I_UseScope(J7I_Domain* domain, const char* name, J7I_Scope* scope) noexcept
{
    if (domain != nullptr && name != nullptr && scope != nullptr)
        HS_NewName(domain->usedScopes, name, reinterpret_cast<TRV_Value>(scope));
}

// Prints a header, then each named identifier; unnamed ones are not listed.
void J7I_PrintScope(FILE* stream, J7I_Scope* scope, int indent) noexcept
{
    if (stream == nullptr || scope == nullptr)
        return;
    std::fprintf(stream, "\nSCOPE %s\n\n", scope->name.c_str());
    for (J7I_Identifier* identifier : scopeIdentifiers(scope))
        J7I_PrintIdentifier(stream, identifier, indent);
}

void J7I_PrintDomain(FILE* stream, J7I_Domain* domain, int indent) noexcept
{
    if (stream == nullptr || domain == nullptr)
        return;
    // A fresh set for each call, so each listing prints every domain it reaches exactly once.
    std::set<J7I_Domain*> printed;
    printDomain(stream, domain, indent, printed);
}

// Brings up the modules this one rests on, the type module first. J7IT_Initialise also initialises
// J7T and HS itself, and it returns at once after its first call.
void J7I_Initialise(void) noexcept
{
    J7T_Initialise();
    J7IT_Initialise();
    AS_Initialise();
    HS_Initialise();
}

} // extern "C"
