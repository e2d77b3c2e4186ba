/*
 * Keeps the picked part lines as owned copies in a std::list, where each item's address serves as
 * its POSITION, and can mirror them into a value store as numbered entries (description, part
 * number, quantity, bookmark) plus a stored length. List-only operations leave the mirror alone,
 * while PublishItem, RemoveItem, RemoveLine, DecrementLine, AddToQuantity and Clear also write the
 * mirror. Mirror lookups go through a cached vector of the stored part numbers, which the writes
 * here keep in the same order as the stored entries. The list matches lines by catalogue, group,
 * section, line and part number, but the mirror matches by part number alone.
 */
#include "core/pick_list.h"

#include "core/kvo_value_store_client.h"

#include <algorithm>

namespace kvo {

namespace {

// The four fields of one mirror entry, as deleted entry by entry.
const char* const kEntryFields[] = {"Descr", "PartNum", "Qty", "Bookmark"};

} // namespace

void CKVOPickList::SetValueStoreClient(CKVOValueStoreClient* store)
{
    m_store = store;
    // A new client may hold other entries, so the cached part numbers are read again on the next
    // lookup.
    m_shadowLoaded = false;
}

// Two lines are the same pick when catalogue, group, section, line number and part number agree;
// quantities and texts are not compared.
bool CKVOPickList::IsSamePick(const CKVOTextline& a, const CKVOTextline& b)
{
    return a.m_catalogue == b.m_catalogue && a.m_group == b.m_group && a.m_section == b.m_section &&
           a.m_lineNo == b.m_lineNo && a.m_partNo == b.m_partNo;
}

// Linear search by address; a null or foreign position yields end(), which callers treat as not
// found.
CKVOPickList::ItemList::iterator CKVOPickList::locate(POSITION position)
{
    return std::find_if(m_items.begin(), m_items.end(), [&](const auto& item) { return item.get() == position; });
}

CKVOPickList::ItemList::const_iterator CKVOPickList::locate(POSITION position) const
{
    return std::find_if(m_items.begin(), m_items.end(), [&](const auto& item) { return item.get() == position; });
}

// Adds to an existing same pick's quantity instead of storing a second item, so adding quantity 2
// to an item of 3 leaves one item of 5; otherwise a copy goes to the end.
CKVOTextline* CKVOPickList::AddItem(const CKVOTextline& line)
{
    if (POSITION found = FindLine(line)) {
        // POSITION points to const, but the pointee is an item this list owns and may change.
        auto* item = const_cast<CKVOTextline*>(found);
        item->m_orderQuantity += line.m_orderQuantity;
        return item;
    }
    m_items.push_back(std::make_unique<CKVOTextline>(line));
    return m_items.back().get();
}

bool CKVOPickList::DecrementItem(const CKVOTextline& line)
{
    const auto it = locate(FindLine(line));
    if (it == m_items.end())
        return false;
    // An item at exactly 1 is removed; any other quantity is lowered by one.
    if ((*it)->m_orderQuantity == 1)
        m_items.erase(it);
    else
        --(*it)->m_orderQuantity;
    return true;
}

CKVOPickList::POSITION CKVOPickList::FindLine(const CKVOTextline& line, POSITION start) const
{
    // The start item itself is checked, so passing a previous result returns it again; a start not
    // in this list finds nothing.
    for (auto it = start ? locate(start) : m_items.begin(); it != m_items.end(); ++it)
        if (IsSamePick(**it, line))
            return it->get();
    return nullptr;
}

CKVOPickList::POSITION CKVOPickList::FindPartNo(const std::string& partNo, POSITION start) const
{
    for (auto it = start ? locate(start) : m_items.begin(); it != m_items.end(); ++it)
        if ((*it)->m_partNo == partNo)
            return it->get();
    return nullptr;
}

// A null or foreign position leaves the list as it is and returns false.
bool CKVOPickList::DeleteItemAt(POSITION position)
{
    if (!position)
        return false;
    const auto it = locate(position);
    if (it == m_items.end())
        return false;
    m_items.erase(it);
    return true;
}

std::string CKVOPickList::GetPartText(const std::string& partNo) const
{
    // An unknown part number gives an empty text.
    const auto it = m_partTexts.find(partNo);
    return it == m_partTexts.end() ? std::string() : it->second;
}

std::unique_ptr<CKVOPickList> CKVOPickList::GetSectionItems(std::int16_t catalogue, std::int16_t group,
                                                            std::int16_t section) const
{
    // The copy has no value store and no part texts, so changes to it never reach the mirror.
    auto result = std::make_unique<CKVOPickList>();
    for (const auto& item : m_items)
        if (item->m_catalogue == catalogue && item->m_group == group && item->m_section == section)
            result->m_items.push_back(std::make_unique<CKVOTextline>(*item));
    return result;
}

std::unique_ptr<CKVOPickList> CKVOPickList::GetMergedItems() const
{
    auto result = std::make_unique<CKVOPickList>();
    // Maps each part number to its item in the result; list nodes never move, so the pointers stay
    // valid while items are appended. A×2, B×1, A×3 gives A×5 then B×1, A keeping the fields of
    // its first line.
    std::map<std::string, CKVOTextline*> byPart;
    for (const auto& item : m_items) {
        const auto found = byPart.find(item->m_partNo);
        if (found != byPart.end()) {
            found->second->m_orderQuantity += item->m_orderQuantity;
            continue;
        }
        result->m_items.push_back(std::make_unique<CKVOTextline>(*item));
        byPart.emplace(item->m_partNo, result->m_items.back().get());
    }
    return result;
}

std::string CKVOPickList::MakeStoreKey(int index)
{
    // Index 3 gives "Picklist[3]".
    return "Picklist[" + std::to_string(index) + "]";
}

std::int16_t CKVOPickList::GetStoreLength()
{
    // Without a store the mirror counts as empty.
    return m_store ? m_store->GetAppShort("PickList", "Length") : 0;
}

std::string CKVOPickList::GetStorePartNum(int index)
{
    return m_store ? m_store->GetAppString(MakeStoreKey(index), "PartNum") : std::string();
}

const std::vector<std::string>& CKVOPickList::storePartNums(std::int16_t length)
{
    // A negative stored length is read as 0.
    const std::size_t wanted = length > 0 ? static_cast<std::size_t>(length) : 0;
    // The cache is read again when never loaded or when the stored length differs from its size.
    if (!m_shadowLoaded || m_shadow.size() != wanted) {
        m_shadow.clear();
        for (std::size_t i = 0; i < wanted; ++i)
            m_shadow.push_back(GetStorePartNum(static_cast<int>(i)));
        m_shadowLoaded = true;
    }
    return m_shadow;
}

int CKVOPickList::storeIndexOf(const std::string& partNo, std::int16_t length)
{
    const auto& partNums = storePartNums(length);
    // The first entry with that part number wins; -1 when none.
    const auto it = std::find(partNums.begin(), partNums.end(), partNo);
    return it == partNums.end() ? -1 : static_cast<int>(it - partNums.begin());
}

int CKVOPickList::FindStoreIndex(const std::string& partNo)
{
    return m_store ? storeIndexOf(partNo, GetStoreLength()) : -1;
}

void CKVOPickList::RemoveStoreEntry(int index)
{
    if (index == -1 || !m_store)
        return;
    removeStoreEntry(index, GetStoreLength());
}

void CKVOPickList::removeFromStore(const std::string& partNo)
{
    if (!m_store)
        return;
    const std::int16_t length = GetStoreLength();
    const int index = storeIndexOf(partNo, length);
    if (index != -1)
        removeStoreEntry(index, length);
}

void CKVOPickList::removeStoreEntry(int index, std::int16_t length)
{
    // Brings the cache in line with length before one of its elements is erased below.
    storePartNums(length);
    // Each later entry moves one slot down with all four fields: for length 4 and index 1, entries
    // 2 and 3 move to 1 and 2, slot 3 is deleted and the length becomes 3.
    for (int j = index; j <= length - 2; ++j) {
        const std::string from = MakeStoreKey(j + 1);
        const std::string to = MakeStoreKey(j);
        m_store->PutAppString(m_store->GetAppString(from, "Descr"), to, "Descr");
        m_store->PutAppString(m_store->GetAppString(from, "PartNum"), to, "PartNum");
        m_store->PutAppShort(m_store->GetAppShort(from, "Qty"), to, "Qty");
        m_store->PutAppString(m_store->GetAppString(from, "Bookmark"), to, "Bookmark");
    }
    if (length >= 1) {
        for (const char* field : kEntryFields)
            m_store->DeleteAppKey(MakeStoreKey(length - 1), field);
    }
    m_store->PutAppShort(static_cast<std::int16_t>(length - 1), "PickList", "Length");
    if (index >= 0 && static_cast<std::size_t>(index) < m_shadow.size())
        m_shadow.erase(m_shadow.begin() + index);
}

CKVOTextline* CKVOPickList::PublishItem(const CKVOTextline& line)
{
    if (m_store) {
        const std::int16_t length = GetStoreLength();
        const int index = storeIndexOf(line.m_partNo, length);
        // A part number already in the mirror only has its stored quantity raised by one, whatever
        // the line's quantity.
        if (index != -1) {
            const std::string key = MakeStoreKey(index);
            m_store->PutAppShort(static_cast<std::int16_t>(m_store->GetAppShort(key, "Qty") + 1), key, "Qty");
        } else {
            // A new entry takes slot length with quantity 1 and the section number in decimal as
            // its bookmark; the cache, just read with that length, grows with it to stay in step.
            const std::string key = MakeStoreKey(length);
            m_store->PutAppString(line.m_description, key, "Descr");
            m_store->PutAppString(line.m_partNo, key, "PartNum");
            m_store->PutAppShort(1, key, "Qty");
            m_store->PutAppString(std::to_string(line.m_section), key, "Bookmark");
            m_store->PutAppShort(static_cast<std::int16_t>(length + 1), "PickList", "Length");
            m_shadow.push_back(line.m_partNo);
        }
    }
    // The list merges by IsSamePick, so two lines with one part number but different sections make
    // two list items yet share one mirror entry.
    return AddItem(line);
}

bool CKVOPickList::RemoveItem(POSITION position)
{
    if (!position)
        return false;
    // The part number is read before DeleteItemAt frees the item the position points to.
    removeFromStore(position->m_partNo);
    return DeleteItemAt(position);
}

bool CKVOPickList::RemoveLine(const CKVOTextline& line)
{
    // The mirror entry goes even when the list holds no matching line.
    removeFromStore(line.m_partNo);
    return DeleteLine(line);
}

bool CKVOPickList::DecrementLine(const CKVOTextline& line)
{
    // Without a store this reads 0 and index stays -1, so only the list changes.
    const std::int16_t length = GetStoreLength();
    const int index = m_store ? storeIndexOf(line.m_partNo, length) : -1;
    if (index != -1) {
        const std::string key = MakeStoreKey(index);
        const auto qty = static_cast<std::int16_t>(m_store->GetAppShort(key, "Qty") - 1);
        // A stored quantity falling to 0 or below removes the entry and shifts later ones down.
        if (qty <= 0)
            removeStoreEntry(index, length);
        else
            m_store->PutAppShort(qty, key, "Qty");
    }
    return DecrementItem(line);
}

// Only the mirror quantity changes; the list item keeps its own.
void CKVOPickList::AddToQuantity(const CKVOTextline& line, int delta)
{
    const int index = FindStoreIndex(line.m_partNo);
    if (index == -1)
        return;
    const std::string key = MakeStoreKey(index);
    // The sum is truncated to 16 bits.
    m_store->PutAppShort(static_cast<std::int16_t>(m_store->GetAppShort(key, "Qty") + delta), key, "Qty");
}

void CKVOPickList::ClearStoreEntries(CKVOValueStoreClient& store)
{
    for (int k = store.GetAppShort("PickList", "Length") - 1; k >= 0; --k)
        for (const char* field : kEntryFields)
            store.DeleteAppKey(MakeStoreKey(k), field);
    store.PutAppShort(0, "PickList", "Length");
}

void CKVOPickList::Clear()
{
    if (m_store)
        ClearStoreEntries(*m_store);
    m_shadow.clear();
    // With a store the empty cache now matches the stored length 0, so it counts as loaded; part
    // texts survive, as RemoveAll clears only the items.
    m_shadowLoaded = m_store != nullptr;
    RemoveAll();
}

} // namespace kvo
