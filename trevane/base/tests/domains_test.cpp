// Hashed and ordered name domains, checked against a model map.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "trevane/as.h"
#include "trevane/hs.h"

namespace {

using Pairs = std::vector<std::pair<std::string, TRV_Value>>;

// Walk callback that appends each name and value in visit order and returns 1 so the walk
// continues.
int collect(void* context, const char* name, TRV_Value value)
{
    static_cast<Pairs*>(context)->emplace_back(name, value);
    return 1;
}

// Also asserts that a walk the callback never stops returns 1.
Pairs hsNames(HS_Domain* d)
{
    Pairs out;
    EXPECT_EQ(HS_AllNames(d, collect, &out), 1);
    return out;
}

// The result of AS_AllNames is not checked here.
Pairs asNames(AS_Domain* d)
{
    Pairs out;
    AS_AllNames(d, collect, &out);
    return out;
}

TEST(HashDomains, NamesAndValues)
{
    // A domain can be made and used without a prior HS_Initialise.
    HS_Domain* d = HS_NewDomain(); // before any HS_Initialise
    ASSERT_NE(d, nullptr);
    const char* copy = HS_NewName(d, "alpha", 1);
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy, "alpha");
    // A duplicate name makes HS_NewName return nullptr.
    EXPECT_EQ(HS_NewName(d, "alpha", 2), nullptr) << "a second add is refused";
    TRV_Value v = 0;
    EXPECT_EQ(HS_FindName(d, "alpha", &v), 1);
    EXPECT_EQ(v, 1) << "and keeps the first value";
    v = 77;
    // v is preset to 77 so that a miss writing it would show.
    EXPECT_EQ(HS_FindName(d, "Alpha", &v), 0) << "names are case-sensitive";
    EXPECT_EQ(v, 77) << "a miss leaves the value untouched";

    EXPECT_EQ(HS_DelName(d, "alpha"), 1);
    EXPECT_EQ(HS_FindName(d, "alpha", &v), 0);
    EXPECT_EQ(HS_DelName(d, "alpha"), 0);
    EXPECT_NE(HS_NewName(d, "alpha", 3), nullptr) << "a removed name can be added again";
    EXPECT_EQ(HS_FindName(d, "alpha", &v), 1);
    EXPECT_EQ(v, 3);
    // The size counts "alpha" and "", so it is 2.
    EXPECT_NE(HS_NewName(d, "", 4), nullptr) << "the empty name is a name";
    EXPECT_EQ(HS_DomainSize(d), 2);
    HS_DelDomain(d);
}

TEST(HashDomains, DomainsAreIndependent)
{
    HS_Domain* a = HS_NewDomain();
    HS_Domain* b = HS_NewDomain();
    // HS_NewHashTable gives a domain its own table. Domains from HS_NewDomain share one table, yet
    // each keeps separate names.
    HS_Domain* own = HS_NewHashTable(64);
    int x = 0;
    ASSERT_NE(HS_NewName(a, "same", 10), nullptr);
    ASSERT_NE(HS_NewName(b, "same", 20), nullptr);
    ASSERT_NE(HS_NewName(own, "same", reinterpret_cast<TRV_Value>(&x)), nullptr);
    // Deleting a leaves the same name in b untouched.
    HS_DelDomain(a);
    TRV_Value v = 0;
    EXPECT_EQ(HS_FindName(b, "same", &v), 1);
    EXPECT_EQ(v, 20);
    EXPECT_EQ(HS_FindName(own, "same", &v), 1);
    EXPECT_EQ(reinterpret_cast<int*>(v), &x) << "a value holds a whole pointer";
    HS_DelDomain(b);
    HS_DelDomain(own);
}

TEST(HashDomains, WalkIsNewestFirstAndStopsAtZero)
{
    HS_Domain* d = HS_NewDomain();
    Pairs empty = hsNames(d);
    EXPECT_TRUE(empty.empty());
    for (TRV_Value i = 0; i < 5; ++i)
        HS_NewName(d, std::string(1, static_cast<char>('a' + i)).c_str(), i);
    HS_DelName(d, "c");
    // Names a to e are added in order and c is removed. The walk visits the newest first: e, d, b,
    // a.
    EXPECT_EQ(hsNames(d), (Pairs{{"e", 4}, {"d", 3}, {"b", 1}, {"a", 0}}));

    int calls = 0;
    // Returns 1 on the first call and 0 on the second. The walk stops there, HS_AllNames returns
    // 0, and calls ends at 2.
    auto stopAtSecond = [](void* context, const char*, TRV_Value) -> int { return ++*static_cast<int*>(context) < 2; };
    EXPECT_EQ(HS_AllNames(d, stopAtSecond, &calls), 0);
    EXPECT_EQ(calls, 2);
    HS_DelDomain(d);
}

// Cleaning up with domains still alive empties them; they stay usable and must still be freed.
TEST(HashDomains, CleanUpWithLiveDomains)
{
    HS_Initialise();
    HS_Domain* shared = HS_NewDomain();
    HS_Domain* own = HS_NewHashTable(8);
    HS_NewName(shared, "a", 1);
    HS_NewName(own, "a", 2);
    // Clean-up empties the shared-table domain but leaves the domain with its own table intact.
    HS_CleanUp();
    TRV_Value v = 0;
    EXPECT_EQ(HS_FindName(shared, "a", &v), 0);
    EXPECT_EQ(HS_DomainSize(shared), 0);
    EXPECT_EQ(HS_FindName(own, "a", &v), 1) << "a domain with its own table keeps its names";
    // The emptied domain still accepts names.
    EXPECT_NE(HS_NewName(shared, "a", 3), nullptr);
    HS_Domain* later = HS_NewDomain();
    EXPECT_NE(HS_NewName(later, "a", 4), nullptr);
    HS_DelDomain(shared);
    HS_DelDomain(own);
    HS_DelDomain(later);
    // Balances the HS_Initialise at the start of the test.
    HS_CleanUp();
}

TEST(OrderedDomains, WalkInByteOrder)
{
    AS_Domain* d = AS_NewDomain();
    for (const char* name : {"m", "c", "x", "a"})
        ASSERT_NE(AS_NewName(d, name, name[0]), nullptr);
    // A duplicate name is refused here too.
    EXPECT_EQ(AS_NewName(d, "c", 0), nullptr);
    EXPECT_EQ(asNames(d), (Pairs{{"a", 'a'}, {"c", 'c'}, {"m", 'm'}, {"x", 'x'}}));
    EXPECT_EQ(AS_DomainSize(d), 4);

    // Deleting the first name added (the root of a plain tree, with both subtrees).
    EXPECT_EQ(AS_DelName(d, "m"), 1);
    EXPECT_EQ(AS_DelName(d, "m"), 0);
    EXPECT_EQ(asNames(d), (Pairs{{"a", 'a'}, {"c", 'c'}, {"x", 'x'}}));
    EXPECT_EQ(AS_DomainSize(d), 3);

    AS_Domain* bytes = AS_NewDomain();
    // Includes a byte above 0x7F, a name that is a prefix of another, and an uppercase letter.
    for (const char* name : {"\xe9", "Z", "ab", "a", "b"})
        AS_NewName(bytes, name, 0);
    std::vector<std::string> order;
    for (const auto& [name, value] : asNames(bytes))
        order.push_back(name);
    // Bytes compare as unsigned: 'Z' comes before lowercase, "a" before "ab", and the high byte
    // last.
    EXPECT_EQ(order, (std::vector<std::string>{"Z", "a", "ab", "b", "\xe9"})) << "bytes compare unsigned";
    AS_DelDomain(bytes, nullptr);
    AS_DelDomain(d, nullptr);
}

// A multiset records releases, so a value released twice would show a count of 2.
std::multiset<TRV_Value> g_released;
void release(TRV_Value value)
{
    g_released.insert(value);
}

TEST(OrderedDomains, DeleteReleasesEveryValueOnce)
{
    AS_Domain* d = AS_NewDomain();
    // Names are the decimal texts "1" to "100", and each value equals its number.
    for (TRV_Value i = 1; i <= 100; ++i)
        AS_NewName(d, std::to_string(i).c_str(), i);
    // A deleted name's value is not released again when the domain is deleted, so 99 releases
    // remain.
    AS_DelName(d, "50");
    g_released.clear();
    AS_DelDomain(d, release);
    EXPECT_EQ(g_released.size(), 99u);
    EXPECT_EQ(g_released.count(50), 0u);
    EXPECT_EQ(g_released.count(1), 1u);
    EXPECT_EQ(g_released.count(100), 1u);
}

// Random adds, finds and deletes on both kinds of domain, compared step by step with std::map,
// then the walks compared as sets (hash) and in order (ordered).
TEST(Domains, AgreeWithModelMap)
{
    // A fixed seed makes the sequence of operations the same on every run.
    std::mt19937 random(20261212);
    std::uniform_int_distribution<int> nameDist(0, 3999);
    std::uniform_int_distribution<int> opDist(0, 9);
    HS_Domain* hs = HS_NewDomain();
    HS_Domain* other = HS_NewDomain(); // shares the table, must not interfere
    HS_Domain* own = HS_NewHashTable(4);
    AS_Domain* as = AS_NewDomain();
    std::map<std::string, TRV_Value> model;
    for (int step = 0; step < 60000; ++step) {
        // 7919 shares no factor with 4000, so the product modulo 4000 covers all of 0 to 3999.
        // Only 4000 names appear in 60000 steps, which makes adds, finds and deletes of present
        // names frequent.
        const std::string name = "n" + std::to_string(nameDist(random) * 7919 % 4000);
        // Ops 0 to 4 add, 5 to 7 find, and 8 and 9 delete.
        const int op = opDist(random);
        const bool present = model.count(name) != 0;
        TRV_Value v = -1;
        if (op < 5) {
            const TRV_Value value = step;
            const bool added = HS_NewName(hs, name.c_str(), value) != nullptr;
            ASSERT_EQ(added, !present) << name;
            ASSERT_EQ(HS_NewName(own, name.c_str(), value) != nullptr, !present) << name;
            ASSERT_EQ(AS_NewName(as, name.c_str(), value) != nullptr, !present) << name;
            // other shares the table with hs and gets negated values. Its results are never
            // checked; any interference would show up in hs.
            HS_NewName(other, name.c_str(), -value);
            if (!present)
                model[name] = value;
        } else if (op < 8) {
            ASSERT_EQ(HS_FindName(hs, name.c_str(), &v), present ? 1 : 0) << name;
            if (present) {
                ASSERT_EQ(v, model[name]);
            }
            ASSERT_EQ(HS_FindName(own, name.c_str(), &v), present ? 1 : 0) << name;
            ASSERT_EQ(AS_FindName(as, name.c_str(), &v), present ? 1 : 0) << name;
            if (present) {
                ASSERT_EQ(v, model[name]);
            }
        } else {
            ASSERT_EQ(HS_DelName(hs, name.c_str()), present ? 1 : 0) << name;
            ASSERT_EQ(HS_DelName(own, name.c_str()), present ? 1 : 0) << name;
            ASSERT_EQ(AS_DelName(as, name.c_str()), present ? 1 : 0) << name;
            // Erasing an absent name from the model does nothing, matching the 0 returned by each
            // domain.
            model.erase(name);
        }
        // The sizes are checked after every step, not only at the end.
        ASSERT_EQ(HS_DomainSize(hs), static_cast<int>(model.size()));
        ASSERT_EQ(AS_DomainSize(as), static_cast<int>(model.size()));
    }
    const Pairs expected(model.begin(), model.end());
    Pairs hashed = hsNames(hs);
    // A hash walk goes newest first, not by name, so it is sorted before being compared. The
    // ordered walk below is compared as it comes.
    std::sort(hashed.begin(), hashed.end());
    EXPECT_EQ(hashed, expected);
    Pairs ownNames = hsNames(own);
    std::sort(ownNames.begin(), ownNames.end());
    EXPECT_EQ(ownNames, expected);
    EXPECT_EQ(asNames(as), expected);
    HS_DelDomain(hs);
    HS_DelDomain(other);
    HS_DelDomain(own);
    AS_DelDomain(as, nullptr);
}

} // namespace
