/*
 * Tests CKVOPickList, which keeps picked lines in memory and mirrors them into a value store
 * through CKVOValueStoreClient. The mirror holds a "KVO/PickList/Length" key and, for each entry
 * i, "KVO/Picklist[i]/" keys for PartNum, Qty, Descr and Bookmark; in these tests, lines with the
 * same part number share one entry. AddItem and the list queries stay in memory, while
 * PublishItem, the remove and decrement calls, AddToQuantity and Clear also change the mirror.
 * PickListFixture connects the client to a FakeValueStore whose values, log and call count the
 * tests inspect.
 */
#include "core/kvo_value_store_client.h"
#include "core/pick_list.h"

#include "fake_value_store.h"

#include <gtest/gtest.h>

namespace kvo {
namespace {

using testing::FakeValueStore;

// Builds a line in catalogue 1, group 3; an empty description becomes "Descr " plus the part
// number, which the mirror strings below expect.
CKVOTextline makeLine(std::int16_t section, std::int16_t lineNo, const std::string& partNo, int orderQuantity = 1,
                      const std::string& description = "")
{
    CKVOTextline line;
    line.m_catalogue = 1;
    line.m_group = 3;
    line.m_section = section;
    line.m_lineNo = lineNo;
    line.m_partNo = partNo;
    line.m_orderQuantity = orderQuantity;
    line.m_description = description.empty() ? "Descr " + partNo : description;
    return line;
}

struct PickListFixture : ::testing::Test {
    std::shared_ptr<FakeValueStore> store = std::make_shared<FakeValueStore>();
    CKVOValueStoreClient client{"KVO"};
    CKVOPickList list{&client};
    void SetUp() override
    {
        client.AttachStore(store);
        client.OnConnected(1);
    }
    // The mirror as "Length|PartNum:Qty:Descr:Bookmark|..." plus any stray entry keys.
    std::string mirror() const
    {
        std::string text = store->text("KVO/PickList/Length");
        // Counts every entry key so the walk below knows when to stop; entries left past Length
        // therefore still show up in the text.
        int entries = 0;
        for (const auto& [name, value] : store->values)
            if (name.rfind("KVO/Picklist[", 0) == 0)
                ++entries;
        // Each round prints index i and subtracts the fields found there, with missing fields
        // printing as empty; for example, A and B at indices 0 and 1 under Length 2 give
        // "2|A:..|B:..".
        for (int i = 0; entries > 0; ++i) {
            const std::string key = "KVO/Picklist[" + std::to_string(i) + "]/";
            text += "|" + store->text(key + "PartNum") + ":" + store->text(key + "Qty") + ":" +
                    store->text(key + "Descr") + ":" + store->text(key + "Bookmark");
            for (const char* field : {"Descr", "PartNum", "Qty", "Bookmark"})
                entries -= static_cast<int>(store->values.count(key + field));
        }
        return text;
    }
};

TEST_F(PickListFixture, PublishingSharesOneEntryPerPartNumberAndMergesTheSameLine)
{
    // A's entry keeps the first publication's quantity, text and section 10, although the second A
    // is a separate list line; the repeated B line becomes one list item of quantity 1+3=4, while
    // its entry's Qty reads 2.
    list.PublishItem(makeLine(10, 1, "A", 2, "First A"));
    list.PublishItem(makeLine(20, 4, "A", 1, "Second A"));
    list.PublishItem(makeLine(10, 2, "B"));
    list.PublishItem(makeLine(10, 2, "B", 3));
    EXPECT_EQ(mirror(), "2|A:2:First A:10|B:2:Descr B:10");
    ASSERT_EQ(list.GetCount(), 3u);
    EXPECT_EQ(list.Items().back()->m_orderQuantity, 4);
    // Qty is stored as a 16-bit integer variant, not as text.
    EXPECT_EQ(store->values["KVO/Picklist[0]/Qty"].type(), vantor::com::VT_I2);
}

TEST_F(PickListFixture, RemovingAnEntryShiftsTheLaterOnesDown)
{
    for (const char* part : {"A", "B", "C"})
        list.PublishItem(makeLine(5, 1, part));
    // Removing A's item drops entry 0 and moves B and C down to 0 and 1, deleting index 2.
    EXPECT_TRUE(list.RemoveItem(list.FindPartNo("A")));
    EXPECT_EQ(mirror(), "2|B:1:Descr B:5|C:1:Descr C:5");
    EXPECT_EQ(store->values.count("KVO/Picklist[2]/PartNum"), 0u);
    EXPECT_FALSE(list.RemoveItem(nullptr));
    // A later publication of a removed part number appends a fresh entry.
    list.PublishItem(makeLine(6, 1, "A"));
    EXPECT_EQ(mirror(), "3|B:1:Descr B:5|C:1:Descr C:5|A:1:Descr A:6");
}

TEST_F(PickListFixture, RemovingAMirrorEntryByIndexLeavesTheListAlone)
{
    for (const char* part : {"A", "B", "C"})
        list.PublishItem(makeLine(5, 1, part));
    // Removes entry 1 (B) only, and C moves down to index 1.
    list.RemoveStoreEntry(1);
    EXPECT_EQ(mirror(), "2|A:1:Descr A:5|C:1:Descr C:5");
    EXPECT_EQ(list.GetCount(), 3u) << "only the mirror changes";
    // -1, the index of a part number not in the mirror, removes nothing and writes nothing.
    store->log.clear();
    list.RemoveStoreEntry(-1);
    EXPECT_TRUE(store->log.empty());
    EXPECT_EQ(mirror(), "2|A:1:Descr A:5|C:1:Descr C:5");
}

TEST_F(PickListFixture, RemovingALineDropsTheWholeEntryEvenWhenOthersShareThePartNumber)
{
    list.PublishItem(makeLine(10, 1, "A"));
    list.PublishItem(makeLine(20, 1, "A"));
    // Both A lines shared entry 0, so that entry is gone and Length is 0, while the section-20
    // line stays in the list.
    EXPECT_TRUE(list.RemoveLine(makeLine(10, 1, "A")));
    EXPECT_EQ(mirror(), "0");
    EXPECT_EQ(list.GetCount(), 1u);
}

TEST_F(PickListFixture, DecrementingLowersBothAndRemovesAtOne)
{
    list.PublishItem(makeLine(10, 1, "A", 2));
    list.PublishItem(makeLine(10, 1, "A"));
    list.PublishItem(makeLine(10, 3, "B"));
    // The list item drops from 2+1=3 to 2 and A's entry now reads 1; B, at quantity 1, is then
    // removed from both the list and the mirror.
    EXPECT_TRUE(list.DecrementLine(makeLine(10, 1, "A")));
    EXPECT_EQ(mirror(), "2|A:1:Descr A:10|B:1:Descr B:10");
    EXPECT_EQ(list.Items().front()->m_orderQuantity, 2);
    EXPECT_TRUE(list.DecrementLine(makeLine(10, 3, "B")));
    EXPECT_EQ(mirror(), "1|A:1:Descr A:10");
    EXPECT_EQ(list.GetCount(), 1u);
    // A line that is not in the list returns false.
    EXPECT_FALSE(list.DecrementLine(makeLine(99, 3, "Z")));
    // Raises A's entry by 4, from 1 to 5.
    list.AddToQuantity(makeLine(10, 1, "A"), 4);
    EXPECT_EQ(mirror(), "1|A:5:Descr A:10");
}

TEST_F(PickListFixture, ClearDeletesFromTheTopAndAnEmptyClearOnlyWritesTheLength)
{
    list.Clear();
    EXPECT_EQ(store->log, std::vector<std::string>{"put KVO/PickList/Length=0"});
    list.PublishItem(makeLine(1, 1, "A"));
    list.PublishItem(makeLine(1, 2, "B"));
    store->log.clear();
    list.Clear();
    // Two entries of four fields give eight deletes, highest index first, followed by the Length
    // put.
    ASSERT_EQ(store->log.size(), 9u);
    EXPECT_EQ(store->log.front(), "delete KVO/Picklist[1]/Descr");
    EXPECT_EQ(store->log.back(), "put KVO/PickList/Length=0");
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(mirror(), "0");
}

TEST_F(PickListFixture, ListQueriesCopyAndMerge)
{
    list.AddItem(makeLine(10, 1, "A", 2));
    list.AddItem(makeLine(11, 1, "B", 1));
    list.AddItem(makeLine(10, 2, "A", 3));
    // Merging sums the two A lines across sections to 5 in a new list; the original items keep
    // their own quantities.
    auto merged = list.GetMergedItems();
    ASSERT_EQ(merged->GetCount(), 2u);
    EXPECT_EQ(merged->Items().front()->m_partNo, "A");
    EXPECT_EQ(merged->Items().front()->m_orderQuantity, 5);
    EXPECT_EQ(merged->Items().back()->m_orderQuantity, 1);
    EXPECT_EQ(list.Items().front()->m_orderQuantity, 2);

    // Selects the two section-10 lines of catalogue 1, group 3, in the order they were added.
    auto section = list.GetSectionItems(1, 3, 10);
    ASSERT_EQ(section->GetCount(), 2u);
    EXPECT_EQ(section->Items().back()->m_lineNo, 2);

    // Part numbers compare byte for byte; a different line number is another pick.
    EXPECT_EQ(list.FindLine(makeLine(10, 1, "a")), nullptr);
    EXPECT_EQ(list.FindLine(makeLine(10, 3, "A")), nullptr);
    const auto first = list.FindPartNo("A");
    // The search includes its start item, so starting at B finds the A added after B.
    EXPECT_EQ(list.FindPartNo("A", first), first);
    EXPECT_NE(list.FindPartNo("A", list.FindPartNo("B")), first);

    // Part texts live in memory only: the store log stays empty through this whole test.
    list.SetPartText("A", "urgent");
    EXPECT_EQ(list.GetPartText("A"), "urgent");
    EXPECT_EQ(list.GetPartText("B"), "");
    EXPECT_TRUE(store->log.empty());
}

TEST_F(PickListFixture, PublishingCostsTheSameNumberOfStoreCallsAtAnyLength)
{
    for (int i = 0; i < 50; ++i)
        list.PublishItem(makeLine(1, static_cast<std::int16_t>(i), "P" + std::to_string(i)));
    const int before = store->calls;
    // A new part number creates an entry and the second call merges into it; with 50 entries
    // already present, both stay within 10 store calls, so neither rewrites the existing entries.
    list.PublishItem(makeLine(1, 100, "NEW"));
    const int newEntry = store->calls - before;
    list.PublishItem(makeLine(1, 101, "NEW"));
    EXPECT_LE(newEntry, 10);
    EXPECT_LE(store->calls - before - newEntry, 10);
}

TEST_F(PickListFixture, ADeadStoreStopsTheMirrorButNotTheList)
{
    list.PublishItem(makeLine(1, 1, "A"));
    // From here on every store call fails: the client marks itself broken, while the list still
    // applies each change and ends holding only C.
    store->dead = true;
    list.PublishItem(makeLine(1, 2, "B"));
    list.RemoveLine(makeLine(1, 1, "A"));
    list.Clear();
    list.PublishItem(makeLine(1, 3, "C"));
    EXPECT_TRUE(client.IsBroken());
    ASSERT_EQ(list.GetCount(), 1u);
    EXPECT_EQ(list.Items().front()->m_partNo, "C");
    store->dead = false;
    // Readable again, the store still shows only A, the state from before it failed.
    EXPECT_EQ(mirror(), "1|A:1:Descr A:1");
}

} // namespace
} // namespace kvo
