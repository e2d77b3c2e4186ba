// One store of named values with its advices and monitor registrations, and the rules by which a
// write, a deletion or an advice decides who is told what. No I/O and no threads: notices leave
// through a NoticePoster, and the caller runs everything on one thread.
#pragma once

#include "com/variant.h"
#include "valuestore/engine/kaplo_types.h"

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <string>
#include <vector>

namespace vantor::valuestore {

using com::Variant;

// Which event a notice becomes: ValueChanged of the clients' or of the monitors' event interface.
enum class NoticeTarget { Clients, Monitors };

// A self-contained record of one change for the delivery side. Receivers are client Ids (for
// Clients; 0 is never delivered) or monitor sink keys (for Monitors), in delivery order.
struct ChangeNotice {
    NoticeTarget target = NoticeTarget::Clients;
    std::vector<std::uint64_t> receivers;
    double timestamp = 0;
    std::string name;
    Variant value;
    Status change = vsChanged;
};

class NoticePoster {
public:
    virtual ~NoticePoster() = default;
    // Takes the notice; the store never looks at it again.
    virtual void post(ChangeNotice notice) = 0;
};

struct StoreEntry {
    Variant value;
    std::int16_t category = 0;
    double timestamp = 0;
};

struct AdviseRecord {
    std::int32_t flags = 0;
    std::int32_t id = 0;
};

// Invariants: an advice list exists only for a name that has a value (deleting a value removes
// its advices); advice lists and the monitor list are newest first.
class StoreData {
public:
    using Clock = std::function<double()>;

    explicit StoreData(NoticePoster& poster, Clock clock = com::nowAsDate);

    // VARTYPE of the value; 0 when missing or a placeholder (any VT_ERROR).
    std::int16_t typeOf(const std::string& name) const;
    std::int16_t categoryOf(const std::string& name) const;
    // S_OK with a copy, or VS_VALUE_NOT_FOUND.
    HRESULT getValue(const std::string& name, Variant& out) const;

    // Always S_OK: a write of another type than the stored one is ignored, not refused.
    HRESULT setValue(std::int32_t writer, const std::string& name, std::int16_t category, const Variant& value);
    // False when there was no such value.
    bool deleteValue(const std::string& name);
    // current: nullptr, or a value that counts only when it is not VT_ERROR.
    HRESULT advise(const std::string& name, const Variant* current, std::int32_t id, std::int32_t flags);
    HRESULT removeAdvise(const std::string& name, std::int32_t id);

    void addMonitor(std::uint64_t sink);
    void removeMonitor(std::uint64_t sink);

    std::string formatValueInfo(Style style) const;

    // For inspection by tests and listings.
    const std::map<std::string, StoreEntry>& values() const { return m_values; }
    std::vector<AdviseRecord> advices(const std::string& name) const;
    std::size_t monitorCount() const { return m_monitors.size(); }

private:
    void postToMonitors(const std::string& name, const StoreEntry& entry, Status change);
    // Hands the entry's present value and time to the poster as one notice.
    void post(NoticeTarget target, std::vector<std::uint64_t> receivers, const std::string& name,
              const StoreEntry& entry, Status change);

    NoticePoster& m_poster;
    Clock m_clock;
    std::map<std::string, StoreEntry> m_values;
    std::map<std::string, std::list<AdviseRecord>> m_advices;
    std::list<std::uint64_t> m_monitors;
};

} // namespace vantor::valuestore
