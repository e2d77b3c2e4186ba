// Ordered named-value domains on a balanced tree (std::map), so that names arriving in sorted
// order, as a compiler's often do, cost O(log n) each instead of degrading to a list.
#include "trevane/as.h"

#include <map>
#include <new>
#include <string>

#include "trevane/sm.h"

/* The names compare as std::string does: byte by byte, each byte unsigned, a prefix first. A
 * node's key is never moved while it is in the map, so its text is the domain's copy. */
struct AS_Domain {
    std::map<std::string, TRV_Value> names;
};

extern "C" {

void AS_Initialise(void) noexcept {}

AS_Domain* AS_NewDomain(void) noexcept
{
    auto* d = new (std::nothrow) AS_Domain;
    if (d == nullptr)
        SM_FatalError("AS: Out of memory");
    return d;
}

const char* AS_NewName(AS_Domain* domain, const char* name, TRV_Value value) noexcept
{
    if (domain == nullptr || name == nullptr)
        return nullptr;
    try {
        auto [it, added] = domain->names.try_emplace(name, value);
        return added ? it->first.c_str() : nullptr;
    } catch (const std::bad_alloc&) {
        SM_FatalError("AS: Out of memory");
    }
}

int AS_FindName(AS_Domain* domain, const char* name, TRV_Value* value) noexcept
{
    if (domain == nullptr || name == nullptr)
        return 0;
    try {
        const auto it = domain->names.find(name);
        if (it == domain->names.end())
            return 0;
        if (value != nullptr)
            *value = it->second;
        return 1;
    } catch (const std::bad_alloc&) {
        SM_FatalError("AS: Out of memory");
    }
}

int AS_DelName(AS_Domain* domain, const char* name) noexcept
{
    if (domain == nullptr || name == nullptr)
        return 0;
    try {
        return domain->names.erase(name) != 0 ? 1 : 0;
    } catch (const std::bad_alloc&) {
        SM_FatalError("AS: Out of memory");
    }
}

void AS_AllNames(AS_Domain* domain, AS_NameCallback callback, void* context) noexcept
{
    if (domain == nullptr)
        return;
    for (const auto& [name, value] : domain->names)
        callback(context, name.c_str(), value);
}

int AS_DomainSize(const AS_Domain* domain) noexcept
{
    return domain != nullptr ? static_cast<int>(domain->names.size()) : 0;
}

void AS_DelDomain(AS_Domain* domain, AS_ReleaseFunction release) noexcept
{
    if (domain == nullptr)
        return;
    if (release != nullptr) {
        for (auto it = domain->names.rbegin(); it != domain->names.rend(); ++it)
            release(it->second);
    }
    delete domain;
}

} // extern "C"
