// The pick list: the part lines the user picked for ordering, with their order quantities, a text
// per part number, and a mirror in the value store (one entry per part number below the
// application key) that the suite's other programs read.
#pragma once

#include "core/textline.h"

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kvo {

class CKVOValueStoreClient;

class CKVOPickList {
public:
    using ItemList = std::list<std::unique_ptr<CKVOTextline>>;
    // An item's place in the list; null for none. Stays valid until that item is removed.
    using POSITION = const CKVOTextline*;

    explicit CKVOPickList(CKVOValueStoreClient* store = nullptr) : m_store(store) {}
    ~CKVOPickList() { RemoveAll(); }
    CKVOPickList(const CKVOPickList&) = delete;
    CKVOPickList& operator=(const CKVOPickList&) = delete;

    void SetValueStoreClient(CKVOValueStoreClient* store);

    // List operations; the mirror is not touched.
    CKVOTextline* AddItem(const CKVOTextline& line);
    bool DecrementItem(const CKVOTextline& line);
    POSITION FindLine(const CKVOTextline& line, POSITION start = nullptr) const;
    POSITION FindPartNo(const std::string& partNo, POSITION start = nullptr) const;
    bool DeleteItemAt(POSITION position);
    bool DeleteLine(const CKVOTextline& line) { return DeleteItemAt(FindLine(line)); }
    void RemoveAll() { m_items.clear(); }
    std::string GetPartText(const std::string& partNo) const;
    void SetPartText(const std::string& partNo, const std::string& text) { m_partTexts[partNo] = text; }
    std::unique_ptr<CKVOPickList> GetSectionItems(std::int16_t catalogue, std::int16_t group,
                                                  std::int16_t section) const;
    std::unique_ptr<CKVOPickList> GetMergedItems() const;

    // The list and its mirror together.
    CKVOTextline* PublishItem(const CKVOTextline& line);
    bool RemoveItem(POSITION position);
    bool RemoveLine(const CKVOTextline& line);
    bool DecrementLine(const CKVOTextline& line);
    void AddToQuantity(const CKVOTextline& line, int delta);
    void Clear();

    // The mirror.
    static std::string MakeStoreKey(int index);
    std::int16_t GetStoreLength();
    std::string GetStorePartNum(int index);
    int FindStoreIndex(const std::string& partNo);
    void RemoveStoreEntry(int index); // part of the mirror's interface; no caller here yet
    // Deletes every entry of a client's mirror, last first, and sets its length to 0.
    static void ClearStoreEntries(CKVOValueStoreClient& store);

    static bool IsSamePick(const CKVOTextline& a, const CKVOTextline& b);

    const ItemList& Items() const { return m_items; }
    std::size_t GetCount() const { return m_items.size(); }
    bool IsEmpty() const { return m_items.empty(); }

private:
    ItemList::iterator locate(POSITION position);
    ItemList::const_iterator locate(POSITION position) const;
    // The part numbers of the mirror's entries, read once and then kept in step with this list's
    // own writes, so that finding an entry costs no store reads per entry. Read again whenever
    // the stored length no longer matches.
    const std::vector<std::string>& storePartNums(std::int16_t length);
    // The mirror operations on a stored length read once by the caller: each read of the length
    // is a round trip to the store.
    int storeIndexOf(const std::string& partNo, std::int16_t length);
    void removeStoreEntry(int index, std::int16_t length);
    void removeFromStore(const std::string& partNo);

    CKVOValueStoreClient* m_store;
    ItemList m_items;
    std::map<std::string, std::string> m_partTexts;
    std::vector<std::string> m_shadow;
    bool m_shadowLoaded = false;
};

} // namespace kvo
