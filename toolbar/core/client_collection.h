// The toolbar's clients: one record per suite program it knows and one per fixed element of its
// strip, kept in insertion order and found by key without regard to case.
#pragma once

#include "com/variant.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace wexo {

using vantor::com::Variant;

// Strip button styles.
enum ButtonStyle : std::int16_t { kGroupButton = 2, kSpacerButton = 4, kDropDownButton = 5 };

struct ContextItem {
    std::string name;
    Variant value;
};

struct ClientRecord {
    std::int16_t ButtonType = kGroupButton;
    std::string AppKey;
    std::string AppPath;
    std::string IconPath;
    std::string ToolTipText;
    std::int16_t ToolBarOrder = 9;
    std::string IsServer;
    bool DoingClick = false;
    // Filled by a switch from this client and emptied after the hand-over.
    std::vector<ContextItem> Context;

    // The kind in upper case, as the bar compares it ("APP", "SERVER", "BOTH", "SPACER", "DROP").
    std::string kind() const;
    // A program that has a button on the strip: kind "APP" or "BOTH" with an order of 0 to 10.
    bool hasProgramButton() const;
    bool isServer() const;
};

// Records are held by shared pointers so that a switch keeps its target alive after the record
// has left the collection.
class ClientCollection {
public:
    // Adds an empty record under key and returns it; nullptr when a key equal without case is held.
    std::shared_ptr<ClientRecord> Add(const std::string& key);
    // By key, compared without ASCII case; nullptr when missing.
    std::shared_ptr<ClientRecord> Item(const std::string& key) const;
    // By position from 1; nullptr out of range.
    std::shared_ptr<ClientRecord> Item(std::size_t position) const;
    std::size_t Count() const { return m_records.size(); }
    // False when there is no such record.
    bool Remove(const std::string& key);

    auto begin() const { return m_records.begin(); }
    auto end() const { return m_records.end(); }

private:
    std::vector<std::shared_ptr<ClientRecord>> m_records;
};

} // namespace wexo
