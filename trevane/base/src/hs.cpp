// Hashed name domains. Each domain keeps its names in a table of its own that starts small and
// doubles as it fills, so creating a domain costs a few words and a million names stay fast;
// a list through the entries gives the newest-first walk.
#include "trevane/hs.h"

#include <cstring>

#include "trevane/sh.h"

namespace {

struct Entry {
    Entry* chainNext; // next entry of the same bucket
    Entry* newer;     // neighbours in the domain's newest-first list
    Entry* older;
    TRV_Value value;
    uint64_t hash;
    size_t length;
    // the name's bytes and terminator follow the record

    char* name() { return reinterpret_cast<char*>(this + 1); }
};

constexpr size_t kFirstBucketCount = 8;

uint64_t hashName(const char* name, size_t length)
{
    // FNV-1a: cheap on short names and spreads names that differ only in their order of bytes,
    // which a sum of the bytes does not.
    uint64_t h = 14695981039346656037ull;
    for (size_t i = 0; i < length; ++i) {
        h ^= static_cast<unsigned char>(name[i]);
        h *= 1099511628211ull;
    }
    return h ^ (h >> 29);
}

} // namespace

/* Invariants: bucketCount is a power of two; every entry is in exactly one chain (bucket
 * hash & (bucketCount - 1)) and in the newest-first list; count is the number of entries. */
struct HS_Domain {
    Entry** buckets;
    size_t bucketCount;
    size_t count;
    Entry* newest;
    Entry* oldest;
    bool shared; // made by HS_NewDomain: HS_CleanUp empties it
    HS_Domain* nextShared;
    HS_Domain* prevShared;
};

namespace {

bool g_initialised = false;
HS_Domain* g_sharedDomains = nullptr;

Entry** newBuckets(size_t count)
{
    return static_cast<Entry**>(SH_NameAllocate(count * sizeof(Entry*), "HS:HASH_INDEX"));
}

HS_Domain* newDomain(size_t bucketCount, bool shared)
{
    auto* d = static_cast<HS_Domain*>(SH_NameAllocate(sizeof(HS_Domain), "HS:DOMAIN"));
    d->buckets = newBuckets(bucketCount);
    d->bucketCount = bucketCount;
    d->shared = shared;
    if (shared) {
        d->nextShared = g_sharedDomains;
        if (g_sharedDomains != nullptr)
            g_sharedDomains->prevShared = d;
        g_sharedDomains = d;
    }
    return d;
}

void grow(HS_Domain* d)
{
    const size_t count = d->bucketCount * 2;
    Entry** buckets = newBuckets(count);
    for (Entry* e = d->newest; e != nullptr; e = e->older) {
        Entry** head = &buckets[e->hash & (count - 1)];
        e->chainNext = *head;
        *head = e;
    }
    SH_Free(d->buckets);
    d->buckets = buckets;
    d->bucketCount = count;
}

// The link that points at the entry of that name, or at the end of its chain.
Entry** findLink(HS_Domain* d, const char* name, size_t length, uint64_t hash)
{
    Entry** link = &d->buckets[hash & (d->bucketCount - 1)];
    for (; *link != nullptr; link = &(*link)->chainNext) {
        const Entry* e = *link;
        if (e->hash == hash && e->length == length && std::memcmp(const_cast<Entry*>(e)->name(), name, length) == 0)
            break;
    }
    return link;
}

void freeEntries(HS_Domain* d)
{
    for (Entry* e = d->newest; e != nullptr;) {
        Entry* older = e->older;
        SH_Free(e);
        e = older;
    }
    d->newest = d->oldest = nullptr;
    d->count = 0;
    std::memset(d->buckets, 0, d->bucketCount * sizeof(Entry*));
}

} // namespace

extern "C" {

void HS_Initialise(void) noexcept
{
    g_initialised = true;
}

HS_Domain* HS_NewDomain(void) noexcept
{
    HS_Initialise();
    return newDomain(kFirstBucketCount, true);
}

HS_Domain* HS_NewHashTable(int bucket_count) noexcept
{
    size_t count = 1;
    while (count < static_cast<size_t>(bucket_count > 0 ? bucket_count : 1) && count < (size_t{1} << 30))
        count *= 2;
    return newDomain(count, false);
}

const char* HS_NewName(HS_Domain* domain, const char* name, TRV_Value value) noexcept
{
    if (domain == nullptr || name == nullptr)
        return nullptr;
    const size_t length = std::strlen(name);
    const uint64_t hash = hashName(name, length);
    Entry** link = findLink(domain, name, length, hash);
    if (*link != nullptr)
        return nullptr;
    auto* e = static_cast<Entry*>(SH_NameAllocate(sizeof(Entry) + length + 1, "HS:ENTRY"));
    std::memcpy(e->name(), name, length);
    e->value = value;
    e->hash = hash;
    e->length = length;
    *link = e;
    e->older = domain->newest;
    if (domain->newest != nullptr)
        domain->newest->newer = e;
    else
        domain->oldest = e;
    domain->newest = e;
    if (++domain->count > domain->bucketCount)
        grow(domain);
    return e->name();
}

int HS_FindName(HS_Domain* domain, const char* name, TRV_Value* value) noexcept
{
    if (domain == nullptr || name == nullptr)
        return 0;
    const size_t length = std::strlen(name);
    const Entry* e = *findLink(domain, name, length, hashName(name, length));
    if (e == nullptr)
        return 0;
    if (value != nullptr)
        *value = e->value;
    return 1;
}

int HS_DelName(HS_Domain* domain, const char* name) noexcept
{
    if (domain == nullptr || name == nullptr)
        return 0;
    const size_t length = std::strlen(name);
    Entry** link = findLink(domain, name, length, hashName(name, length));
    Entry* e = *link;
    if (e == nullptr)
        return 0;
    *link = e->chainNext;
    (e->newer != nullptr ? e->newer->older : domain->newest) = e->older;
    (e->older != nullptr ? e->older->newer : domain->oldest) = e->newer;
    --domain->count;
    SH_Free(e);
    return 1;
}

int HS_AllNames(HS_Domain* domain, HS_NameCallback callback, void* context) noexcept
{
    int result = 1;
    if (domain == nullptr)
        return result;
    for (Entry* e = domain->newest; e != nullptr && result != 0; e = e->older)
        result = callback(context, e->name(), e->value);
    return result;
}

int HS_DomainSize(const HS_Domain* domain) noexcept
{
    return domain != nullptr ? static_cast<int>(domain->count) : 0;
}

void HS_DelDomain(HS_Domain* domain) noexcept
{
    if (domain == nullptr)
        return;
    freeEntries(domain);
    if (domain->shared) {
        (domain->prevShared != nullptr ? domain->prevShared->nextShared : g_sharedDomains) = domain->nextShared;
        if (domain->nextShared != nullptr)
            domain->nextShared->prevShared = domain->prevShared;
    }
    SH_Free(domain->buckets);
    SH_Free(domain);
}

void HS_CleanUp(void) noexcept
{
    for (HS_Domain* d = g_sharedDomains; d != nullptr; d = d->nextShared)
        freeEntries(d);
    g_initialised = false;
}

} // extern "C"
