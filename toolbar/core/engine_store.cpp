/*
 * Hosts the value store engine's data in this process and hands out store connections that log
 * each call, can be made to fail on demand, and otherwise forward to that data. Each connection
 * gets an id from connect, which is registered with its event sink. The engine sends change
 * notices back through post, which schedules one zero-delay delivery per receiver id. Deliveries
 * and the Connected event run later from the scheduler. Each one checks a shared alive flag and
 * the sink map first, so events for a destroyed hub or a closed connection are dropped.
 */
#include "toolbar/core/engine_store.h"

#include "valuestore/engine/kaplo_types.h"

namespace wexo {

using vantor::valuestore::ChangeNotice;
using vantor::valuestore::NoticeTarget;

class EngineStoreHub::Connection final : public ToolbarStore {
public:
    Connection(EngineStoreHub& hub, std::int32_t id) : m_hub(hub), m_id(id) {}
    // Unregistering the sink makes deliveries already scheduled for this id find nothing and do
    // nothing.
    ~Connection() override { m_hub.m_sinks.erase(m_id); }

    HRESULT typeOf(const std::string& name, std::int16_t& type) override
    {
        // enter records the call and returns the injected failure code while one is pending; a
        // negative code returns before the data is touched.
        if (HRESULT failure = m_hub.enter("TypeOf(" + name + ")"); failure < 0)
            return failure;
        type = m_hub.m_data.typeOf(name);
        return vantor::com::S_OK;
    }
    // The caller's id is not used for reads.
    HRESULT value(std::int32_t, const std::string& name, Variant& out) override
    {
        if (HRESULT failure = m_hub.enter("Value(" + name + ")"); failure < 0)
            return failure;
        return m_hub.m_data.getValue(name, out);
    }
    HRESULT putValue(std::int32_t id, const std::string& name, const Variant& value) override
    {
        if (HRESULT failure = m_hub.enter("Put(" + name + ")"); failure < 0)
            return failure;
        // The caller's id goes to the engine as the writer.
        return m_hub.m_data.setValue(id, name, 0, value);
    }
    HRESULT deleteValue(const std::string& name) override
    {
        if (HRESULT failure = m_hub.enter("Delete(" + name + ")"); failure < 0)
            return failure;
        // The engine's false result is turned into VS_VALUE_NOT_FOUND.
        return m_hub.m_data.deleteValue(name) ? vantor::com::S_OK : vantor::valuestore::VS_VALUE_NOT_FOUND;
    }
    HRESULT setupAdvise(std::int32_t id, const std::string& name, std::int32_t flags) override
    {
        if (HRESULT failure = m_hub.enter("SetupAdvise(" + name + ")"); failure < 0)
            return failure;
        // Subscriptions are registered by id with no direct target, so notices reach the
        // connection only through post.
        return m_hub.m_data.advise(name, nullptr, id, flags);
    }
    HRESULT removeAdvise(std::int32_t id, const std::string& name) override
    {
        if (HRESULT failure = m_hub.enter("RemoveAdvise(" + name + ")"); failure < 0)
            return failure;
        return m_hub.m_data.removeAdvise(name, id);
    }

private:
    EngineStoreHub& m_hub;
    std::int32_t m_id;
};

EngineStoreHub::EngineStoreHub(Scheduler& scheduler) : m_scheduler(scheduler), m_data(*this) {}

EngineStoreHub::~EngineStoreHub()
{
    *m_alive = false;
}

std::unique_ptr<ToolbarStore> EngineStoreHub::connect(StoreEvents& events)
{
    // Ids start at 1 and rise with each connection, and none is reused.
    const std::int32_t id = m_nextId++;
    m_sinks[id] = &events;
    // The task keeps its own copy of the alive flag, so it can still read the flag after the hub
    // is gone.
    auto alive = m_alive;
    m_scheduler.after(std::chrono::milliseconds(0), [this, alive, id] {
        if (!*alive)
            return;
        if (const auto it = m_sinks.find(id); it != m_sinks.end())
            it->second->connected(id);
    });
    return std::make_unique<Connection>(*this, id);
}

StoreFactory EngineStoreHub::factory()
{
    return [this](StoreEvents& events) { return connect(events); };
}

void EngineStoreHub::write(const std::string& name, const Variant& value)
{
    m_data.setValue(1000, name, 0, value);
}

void EngineStoreHub::failNextCalls(int count, HRESULT code)
{
    // A count of 0 or less injects nothing; each injected failure uses up one.
    m_failCount = count;
    m_failCode = code;
}

HRESULT EngineStoreHub::enter(std::string call)
{
    m_calls.push_back(std::move(call));
    if (m_failCount > 0) {
        --m_failCount;
        return m_failCode;
    }
    return vantor::com::S_OK;
}

void EngineStoreHub::post(ChangeNotice notice)
{
    // Notices for any target other than the clients are dropped.
    if (notice.target != NoticeTarget::Clients)
        return;
    for (const std::uint64_t receiver : notice.receivers) {
        // Receivers are the ids given out by connect, narrowed back to 32 bits.
        const auto id = static_cast<std::int32_t>(receiver);
        auto alive = m_alive;
        // Name and value are copied into the task because delivery happens after post has
        // returned.
        m_scheduler.after(std::chrono::milliseconds(0), [this, alive, id, name = notice.name, value = notice.value] {
            if (!*alive)
                return;
            if (const auto it = m_sinks.find(id); it != m_sinks.end())
                it->second->valueChanged(name, value);
        });
    }
}

} // namespace wexo
