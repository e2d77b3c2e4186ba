// The toolbar's store on the value store's engine, in this process: for tests and for running the
// toolbar's logic without a server. Events are delivered through the scheduler, in the order the
// engine posts them, never from inside a store call, as KAPLO delivers them.
#pragma once

#include "toolbar/core/seams.h"

#include "valuestore/engine/store_data.h"

#include <cstdint>
#include <map>
#include <memory>

namespace wexo {

class EngineStoreHub : private vantor::valuestore::NoticePoster {
public:
    explicit EngineStoreHub(Scheduler& scheduler);
    ~EngineStoreHub() override;

    // A store object whose Connected event comes through the scheduler with a new id.
    std::unique_ptr<ToolbarStore> connect(StoreEvents& events);
    // The StoreFactory of connect().
    StoreFactory factory();

    // The engine itself: other programs of the suite write through it with ids of their own.
    vantor::valuestore::StoreData& data() { return m_data; }
    // A write by another program (writer id 1000).
    void write(const std::string& name, const Variant& value);

    // Makes the next `count` calls of any store object fail with `code`.
    void failNextCalls(int count, HRESULT code);
    // Every call made so far, as "Name(key)" or "Put(key)".
    const std::vector<std::string>& calls() const { return m_calls; }

private:
    class Connection;
    void post(vantor::valuestore::ChangeNotice notice) override;
    HRESULT enter(std::string call);

    Scheduler& m_scheduler;
    vantor::valuestore::StoreData m_data;
    std::map<std::int32_t, StoreEvents*> m_sinks;
    std::int32_t m_nextId = 1;
    int m_failCount = 0;
    HRESULT m_failCode = 0;
    std::vector<std::string> m_calls;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace wexo
