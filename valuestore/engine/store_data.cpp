/*
 * Keeps one store's named values in a name-ordered map, with an advice list per name and one
 * monitor list, and turns every write and deletion into ChangeNotice records handed to the
 * NoticePoster. setValue and deleteValue first update the entry and its timestamp from the
 * injected clock, then pick the advised clients, then tell the monitors last. Each notice carries
 * the entry's value and time as they stand when it is posted. Advices are added by advise and
 * dropped by removeAdvise, by firing when not continuous, or all at once by deleteValue. The texts
 * for the store's result codes live here too.
 */
#include "valuestore/engine/store_data.h"

#include <algorithm>

namespace vantor::valuestore {

using com::VT_ERROR;

const char* errorText(HRESULT code)
{
    switch (code) {
    case VS_NOT_CONNECTED: return "Client not connected to a store";
    case VS_VALUE_NOT_FOUND: return "The requested value was not found";
    case VS_TYPE_MISMATCH: return "The values stored is not of the same type";
    case VS_NO_NAME_PARAM: return "A value name is required";
    default: return nullptr;
    }
}

namespace {

// A VT_ERROR value marks an entry with no real content yet: typeOf reports 0 for it, and setValue
// lets a write of any type replace it.
bool isPlaceholder(const Variant& v)
{
    return v.type() == VT_ERROR;
}

// Values the equality has no rule for (arrays) count as different: the write or advice then
// goes ahead as a change instead of failing half-way.
bool sameValue(const Variant& a, const Variant& b)
{
    return com::compareVariants(a, b) == com::S_OK;
}

} // namespace

StoreData::StoreData(NoticePoster& poster, Clock clock) : m_poster(poster), m_clock(std::move(clock)) {}

std::int16_t StoreData::typeOf(const std::string& name) const
{
    auto it = m_values.find(name);
    // A placeholder reports 0 just like a missing name, so a caller cannot tell the two apart from
    // this result.
    if (it == m_values.end() || isPlaceholder(it->second.value))
        return 0;
    return static_cast<std::int16_t>(it->second.value.type());
}

std::int16_t StoreData::categoryOf(const std::string& name) const
{
    auto it = m_values.find(name);
    // A missing name gives category 0, the same as a value stored without a category.
    return it == m_values.end() ? 0 : it->second.category;
}

HRESULT StoreData::getValue(const std::string& name, Variant& out) const
{
    auto it = m_values.find(name);
    if (it == m_values.end())
        return VS_VALUE_NOT_FOUND;
    out = it->second.value;
    return com::S_OK;
}

HRESULT StoreData::setValue(std::int32_t writer, const std::string& name, std::int16_t category, const Variant& value)
{
    auto it = m_values.find(name);
    if (it == m_values.end()) {
        StoreEntry& entry = m_values[name];
        entry.value = value;
        entry.category = category;
        entry.timestamp = m_clock();
        // No client can be told: an advice needs an existing value, and deleting one drops them.
        postToMonitors(name, entry, vsCreated);
        return com::S_OK;
    }
    StoreEntry& entry = it->second;
    // A write of another type is dropped with S_OK and touches nothing, not even the timestamp,
    // while a placeholder accepts any type. A write never changes the category of an existing
    // entry.
    if (!isPlaceholder(entry.value) && entry.value.type() != value.type())
        return com::S_OK;

    // An equal value still counts as a write: the old Variant stays, the timestamp is refreshed,
    // and the change is vsRewritten, which only on-write advices hear of.
    Status change = vsRewritten;
    if (!sameValue(entry.value, value)) {
        entry.value = value;
        change = vsChanged;
    }
    entry.timestamp = m_clock();

    auto advIt = m_advices.find(name);
    if (advIt != m_advices.end()) {
        std::vector<std::uint64_t> receivers;
        bool writerFired = false;
        auto& list = advIt->second;
        // Example: writer 5 stores a new value while the list holds 7 (on-change) and then 5
        // (continuous, on-change). 7 fires and is erased; 5 fires and stays. The receivers end as
        // [7, 5]. Advices that do not fire stay for a later write.
        for (auto a = list.begin(); a != list.end();) {
            const bool fires = (a->flags & vsAdviseOnWrite) || ((a->flags & vsAdviseOnChange) && change == vsChanged);
            if (!fires) {
                ++a;
                continue;
            }
            if (a->id == writer)
                writerFired = true;
            else
                receivers.push_back(static_cast<std::uint32_t>(a->id));
            // One-shot advices go once they fire; erase returns the next element, so the loop must
            // not advance again.
            a = (a->flags & vsAdviseContinuous) ? std::next(a) : list.erase(a);
        }
        // The writer hears of its own write after everybody else, and once.
        if (writerFired)
            receivers.push_back(static_cast<std::uint32_t>(writer));
        // An emptied list is dropped, so the advice map holds no empty lists.
        if (list.empty())
            m_advices.erase(advIt);
        if (!receivers.empty())
            post(NoticeTarget::Clients, std::move(receivers), name, entry, change);
    }
    // Monitors hear of every write that passed the type check, and they hear of it after the
    // clients.
    postToMonitors(name, entry, change);
    return com::S_OK;
}

bool StoreData::deleteValue(const std::string& name)
{
    auto it = m_values.find(name);
    if (it == m_values.end())
        return false;
    StoreEntry& entry = it->second;
    // The value is cleared before posting, so every deletion notice carries an empty Variant.
    entry.value = Variant();
    entry.timestamp = m_clock();

    auto advIt = m_advices.find(name);
    if (advIt != m_advices.end()) {
        std::vector<std::uint64_t> receivers;
        // Only continuous advices hear of a deletion; one-shot ones are dropped silently along
        // with the rest.
        for (const auto& a : advIt->second)
            if (a.flags & vsAdviseContinuous)
                receivers.push_back(static_cast<std::uint32_t>(a.id));
        m_advices.erase(advIt);
        if (!receivers.empty())
            post(NoticeTarget::Clients, std::move(receivers), name, entry, vsDeleted);
    }
    postToMonitors(name, entry, vsDeleted);
    // The entry is erased only after posting, because post reads it through a reference.
    m_values.erase(it);
    return true;
}

HRESULT StoreData::advise(const std::string& name, const Variant* current, std::int32_t id, std::int32_t flags)
{
    auto it = m_values.find(name);
    if (it == m_values.end())
        return VS_VALUE_NOT_FOUND;
    const StoreEntry& entry = it->second;
    // A placeholder entry holds VT_ERROR, so any real current value fails the type check against
    // it.
    if (current && current->type() != VT_ERROR) {
        if (current->type() != entry.value.type())
            return VS_TYPE_MISMATCH;
        if (!sameValue(*current, entry.value)) {
            // The caller's idea of the value is stale: tell it now instead of registering.
            post(NoticeTarget::Clients, {static_cast<std::uint32_t>(id)}, name, entry, vsChanged);
            return com::S_OK;
        }
    }
    // Records go on the front, newest first. Nothing here stops an Id from registering twice;
    // removeAdvise drops all of its records at once.
    m_advices[name].push_front(AdviseRecord{flags, id});
    return com::S_OK;
}

HRESULT StoreData::removeAdvise(const std::string& name, std::int32_t id)
{
    if (!m_values.count(name))
        return VS_VALUE_NOT_FOUND;
    auto advIt = m_advices.find(name);
    if (advIt != m_advices.end()) {
        // Removes every record of this Id on the name, whatever its flags; an Id with no records
        // is not an error.
        advIt->second.remove_if([id](const AdviseRecord& a) { return a.id == id; });
        if (advIt->second.empty())
            m_advices.erase(advIt);
    }
    return com::S_OK;
}

void StoreData::addMonitor(std::uint64_t sink)
{
    // MonitorObject's started flag keeps one key from being added twice; a key added twice would
    // be told twice.
    m_monitors.push_front(sink);
}

void StoreData::removeMonitor(std::uint64_t sink)
{
    // Removes only the first occurrence of the key.
    auto it = std::find(m_monitors.begin(), m_monitors.end(), sink);
    if (it != m_monitors.end())
        m_monitors.erase(it);
}

void StoreData::postToMonitors(const std::string& name, const StoreEntry& entry, Status change)
{
    if (!m_monitors.empty())
        post(NoticeTarget::Monitors, {m_monitors.begin(), m_monitors.end()}, name, entry, change);
}

void StoreData::post(NoticeTarget target, std::vector<std::uint64_t> receivers, const std::string& name,
                     const StoreEntry& entry, Status change)
{
    ChangeNotice notice;
    notice.target = target;
    notice.receivers = std::move(receivers);
    notice.timestamp = entry.timestamp;
    notice.name = name;
    notice.value = entry.value;
    notice.change = change;
    m_poster.post(std::move(notice));
}

std::vector<AdviseRecord> StoreData::advices(const std::string& name) const
{
    auto it = m_advices.find(name);
    if (it == m_advices.end())
        return {};
    return {it->second.begin(), it->second.end()};
}

std::string StoreData::formatValueInfo(Style style) const
{
    // The HTML style lists nothing. Both string styles give the same tab-separated lines.
    if (style == vsHtmlTable)
        return "<TABLE></TABLE>";
    std::string text;
    // Lines follow the map's name order. Each line holds the name, a tab, the date in brackets, a
    // tab, the type name in parentheses, a space, the value text and CRLF.
    for (const auto& [name, entry] : m_values) {
        text += name;
        text += "\t[";
        text += com::dateText(entry.timestamp);
        text += "]\t(";
        if (isPlaceholder(entry.value)) {
            text += "Undefined) ";
        } else {
            text += com::varTypeName(entry.value.type());
            text += ") ";
            // A value without a text form (an array) lists with no value text.
            text += com::changeTypeToText(entry.value).value_or(std::string());
        }
        text += "\r\n";
    }
    return text;
}

} // namespace vantor::valuestore
