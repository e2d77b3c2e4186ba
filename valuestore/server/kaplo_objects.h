// The served objects of the value store (StoreManager, ValueStoreAsync, Monitor) and the state they
// share on the main thread. Internal to the server.
#pragma once

#include "com/server.h"
#include "valuestore/engine/store_data.h"
#include "valuestore/server/kaplo_server.h"

#include <map>
#include <memory>
#include <set>
#include <string>

namespace vantor::valuestore {

class ValueStoreObject;
struct DeliveryBook;

// Where a sink lives: its client's connection and the token the client gave it.
struct SinkAddress {
    std::uint32_t connection = 0;
    std::uint32_t token = 0;
};

// Main-thread state shared by the objects; also posts the store's notices to the delivery thread.
// Delivery-thread state (which sink an Id or monitor names) lives only inside posted jobs.
class KaploState : public NoticePoster, public std::enable_shared_from_this<KaploState> {
public:
    KaploState(com::ComServer& server, const KaploOptions& options);

    void post(ChangeNotice notice) override;

    // A new client Id for a sink of `connection`: positive, never reused in this process.
    std::int32_t allocateId(std::uint32_t connection);
    // The Id when `connection` was given it, else 0, so that nobody acts under another's Id.
    std::int32_t callerId(std::uint32_t connection, std::int32_t id) const;
    void connectClient(std::int32_t id, SinkAddress sink);
    void attachMonitor(std::uint64_t key, SinkAddress sink);
    void detachMonitor(std::uint64_t key);
    std::uint64_t newMonitorKey() { return ++m_lastMonitorKey; }

    std::shared_ptr<ValueStoreObject> findStore(const std::string& name) const;
    std::shared_ptr<ValueStoreObject> getStore(const std::string& name);
    // Removes the name when it still names `store`, and tells the manager's sinks.
    void removeStore(const std::string& name, const ValueStoreObject* store);
    std::vector<std::string> storeNames() const;

    std::uint32_t addManagerSink(SinkAddress sink);
    bool removeManagerSink(std::uint32_t cookie);

    com::ComServer& server() { return m_server; }

private:
    void storeUpdate(const std::string& name, Status change);

    com::ComServer& m_server;
    KaploOptions m_options;
    std::shared_ptr<DeliveryBook> m_book;
    std::int32_t m_lastId = 0;
    std::map<std::uint32_t, std::set<std::int32_t>> m_idsOfConnection;
    std::uint64_t m_lastMonitorKey = 0;
    std::map<std::string, std::weak_ptr<ValueStoreObject>> m_stores;
    std::map<std::uint32_t, SinkAddress> m_managerSinks;
    std::uint32_t m_lastManagerCookie = 0;
};

class StoreManagerObject : public com::ServerObject {
public:
    explicit StoreManagerObject(std::shared_ptr<KaploState> state) : m_state(std::move(state)) {}
    com::InvokeResult invoke(com::CallContext& caller, std::int32_t dispid, std::uint8_t kind,
                             std::vector<Variant>& args) override;
    HRESULT advise(com::CallContext& caller, std::uint32_t sinkToken, std::uint32_t& cookie) override;
    HRESULT unadvise(com::CallContext& caller, std::uint32_t cookie) override;

private:
    std::shared_ptr<KaploState> m_state;
};

// One per store; owns the store's data until the store ends (DeleteStore or its last reference).
class ValueStoreObject : public com::ServerObject {
public:
    ValueStoreObject(std::shared_ptr<KaploState> state, std::string name);
    ~ValueStoreObject() override;

    com::InvokeResult invoke(com::CallContext& caller, std::int32_t dispid, std::uint8_t kind,
                             std::vector<Variant>& args) override;
    HRESULT advise(com::CallContext& caller, std::uint32_t sinkToken, std::uint32_t& cookie) override;
    HRESULT unadvise(com::CallContext& caller, std::uint32_t cookie) override;

    // Null once the store has ended.
    StoreData* store() { return m_store.get(); }
    const std::string& name() const { return m_name; }

private:
    void endStore();

    std::shared_ptr<KaploState> m_state;
    std::string m_name;
    std::unique_ptr<StoreData> m_store;
    std::set<std::uint32_t> m_cookies;
};

class MonitorObject : public com::ServerObject {
public:
    explicit MonitorObject(std::shared_ptr<KaploState> state);
    ~MonitorObject() override;

    com::InvokeResult invoke(com::CallContext& caller, std::int32_t dispid, std::uint8_t kind,
                             std::vector<Variant>& args) override;
    HRESULT advise(com::CallContext& caller, std::uint32_t sinkToken, std::uint32_t& cookie) override;
    HRESULT unadvise(com::CallContext& caller, std::uint32_t cookie) override;

private:
    std::shared_ptr<KaploState> m_state;
    std::uint64_t m_key;
    std::shared_ptr<ValueStoreObject> m_attached;
    bool m_started = false;
    bool m_hasSink = false;
};

} // namespace vantor::valuestore
