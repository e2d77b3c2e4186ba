/*
 * Keeps client records in insertion order, found by key without regard to ASCII case or by
 * one-based position. Each record is classified from its IsServer text.
 */
#include "toolbar/core/client_collection.h"

#include "base/text.h"

#include <algorithm>

namespace wexo {

std::string ClientRecord::kind() const
{
    return vantor::toUpperAscii(IsServer);
}

bool ClientRecord::hasProgramButton() const
{
    const std::string k = kind();
    // Only APP or BOTH records with an order from 0 to 10 get a button, so a ToolBarOrder of 11 or
    // -1 gives none.
    return (k == "APP" || k == "BOTH") && ToolBarOrder >= 0 && ToolBarOrder <= 10;
}

bool ClientRecord::isServer() const
{
    const std::string k = kind();
    return k == "SERVER" || k == "BOTH";
}

std::shared_ptr<ClientRecord> ClientCollection::Add(const std::string& key)
{
    // A key already present in any case gives nullptr and leaves the existing record alone.
    if (Item(key))
        return nullptr;
    auto record = std::make_shared<ClientRecord>();
    record->AppKey = key;
    m_records.push_back(record);
    return record;
}

std::shared_ptr<ClientRecord> ClientCollection::Item(const std::string& key) const
{
    for (const auto& record : m_records)
        if (vantor::iequalsAscii(record->AppKey, key))
            return record;
    return nullptr;
}

std::shared_ptr<ClientRecord> ClientCollection::Item(std::size_t position) const
{
    // Positions start at 1, so 0 or one past the count gives nullptr.
    if (position < 1 || position > m_records.size())
        return nullptr;
    return m_records[position - 1];
}

bool ClientCollection::Remove(const std::string& key)
{
    const auto it = std::find_if(m_records.begin(), m_records.end(),
                                 [&](const auto& record) { return vantor::iequalsAscii(record->AppKey, key); });
    if (it == m_records.end())
        return false;
    m_records.erase(it);
    return true;
}

} // namespace wexo
