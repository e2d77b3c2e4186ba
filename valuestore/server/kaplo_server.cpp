#include "valuestore/server/kaplo_server.h"

#include "valuestore/engine/kaplo_ids.h"
#include "valuestore/server/kaplo_objects.h"

namespace vantor::valuestore {

// Which sink a client Id or a monitor key names. Touched by delivery jobs only, so it needs no
// lock: the jobs run one after the other on the delivery thread.
struct DeliveryBook {
    std::map<std::int32_t, SinkAddress> clients;
    std::map<std::uint64_t, SinkAddress> monitors;
};

namespace {

// What a receiver's event ends with: a sink that still answers DISP_E_EXCEPTION after its three
// repetitions is reported by the failure text; any other failure (a client gone) is passed over.
com::EventDone reportOnException(const char* failureText, const std::function<void(const std::string&)>& report)
{
    return std::make_shared<const std::function<void(HRESULT)>>([failureText, report](HRESULT result) {
        if (result == com::DISP_E_EXCEPTION)
            report(failureText);
    });
}

} // namespace

KaploState::KaploState(com::ComServer& server, const KaploOptions& options)
    : m_server(server), m_options(options), m_book(std::make_shared<DeliveryBook>())
{
    if (!m_options.report)
        m_options.report = [&server](const std::string& text) { server.log(text); };
}

void KaploState::post(ChangeNotice notice)
{
    auto shared = std::make_shared<ChangeNotice>(std::move(notice));
    auto book = m_book;
    const com::EventRetry retry{3, m_options.changeRetryPause};
    auto report = m_options.report;
    m_server.post([shared, book, retry, report](com::EventChannels& channels) {
        ChangeNotice& n = *shared;
        // Queued to every receiver's connection at once; each connection delivers in order and
        // repeats on its own, so a slow or failing client holds up only its own queue.
        std::vector<Variant> args{Variant::fromBstr(n.name), n.value, Variant::fromI4(n.change)};
        if (n.target == NoticeTarget::Monitors) {
            args.push_back(Variant::fromDate(n.timestamp));
            const std::string encoded = com::EventChannels::encodeArgs(args);
            const auto done = reportOnException(kMonitorFailedText, report);
            for (std::uint64_t key : n.receivers)
                if (auto it = book->monitors.find(key); it != book->monitors.end())
                    channels.sendEncoded(it->second.connection, it->second.token, dispid::ValueChanged, encoded, retry,
                                         done);
            return;
        }
        const std::string encoded = com::EventChannels::encodeArgs(args);
        const auto done = reportOnException(kChangeFailedText, report);
        for (std::uint64_t receiver : n.receivers) {
            // Id 0 is nobody; an Id no sink was given is never called.
            auto it = book->clients.find(static_cast<std::int32_t>(receiver));
            if (receiver == 0 || it == book->clients.end())
                continue;
            channels.sendEncoded(it->second.connection, it->second.token, dispid::ValueChanged, encoded, retry, done);
        }
    });
}

std::int32_t KaploState::allocateId(std::uint32_t connection)
{
    // Ids are positive as signed numbers (clients wait for one above 0) and never reused.
    if (m_lastId == INT32_MAX)
        return 0;
    const std::int32_t id = ++m_lastId;
    m_idsOfConnection[connection].insert(id);
    return id;
}

std::int32_t KaploState::callerId(std::uint32_t connection, std::int32_t id) const
{
    auto it = m_idsOfConnection.find(connection);
    return (it != m_idsOfConnection.end() && it->second.count(id)) ? id : 0;
}

void KaploState::connectClient(std::int32_t id, SinkAddress sink)
{
    auto book = m_book;
    const com::EventRetry retry{3, m_options.connectRetryPause};
    auto done = reportOnException(kConnectFailedText, m_options.report);
    m_server.post([book, id, sink, retry, done](com::EventChannels& channels) {
        book->clients[id] = sink;
        channels.send(sink.connection, sink.token, dispid::Connected, {Variant::fromI4(id)}, retry, done);
    });
}

void KaploState::attachMonitor(std::uint64_t key, SinkAddress sink)
{
    auto book = m_book;
    m_server.post([book, key, sink](com::EventChannels&) { book->monitors[key] = sink; });
}

void KaploState::detachMonitor(std::uint64_t key)
{
    auto book = m_book;
    m_server.post([book, key](com::EventChannels&) { book->monitors.erase(key); });
}

std::shared_ptr<ValueStoreObject> KaploState::findStore(const std::string& name) const
{
    auto it = m_stores.find(name);
    return it == m_stores.end() ? nullptr : it->second.lock();
}

std::shared_ptr<ValueStoreObject> KaploState::getStore(const std::string& name)
{
    if (auto existing = findStore(name))
        return existing;
    auto store = std::make_shared<ValueStoreObject>(shared_from_this(), name);
    m_stores[name] = store;
    storeUpdate(name, vsCreated);
    return store;
}

void KaploState::removeStore(const std::string& name, const ValueStoreObject* store)
{
    auto it = m_stores.find(name);
    if (it == m_stores.end())
        return;
    // The entry may already name a newer store of the same name; that one stays.
    auto current = it->second.lock();
    if (current && current.get() != store)
        return;
    m_stores.erase(it);
    storeUpdate(name, vsDeleted);
}

std::vector<std::string> KaploState::storeNames() const
{
    std::vector<std::string> names;
    for (const auto& [name, store] : m_stores)
        names.push_back(name);
    return names;
}

std::uint32_t KaploState::addManagerSink(SinkAddress sink)
{
    const std::uint32_t cookie = ++m_lastManagerCookie;
    m_managerSinks[cookie] = sink;
    return cookie;
}

bool KaploState::removeManagerSink(std::uint32_t cookie)
{
    return m_managerSinks.erase(cookie) > 0;
}

void KaploState::storeUpdate(const std::string& name, Status change)
{
    // Sent by the delivery thread like every other event, so the main thread never waits for a
    // client; a sink that fails is passed over.
    std::vector<SinkAddress> sinks;
    for (const auto& [cookie, sink] : m_managerSinks)
        sinks.push_back(sink);
    if (sinks.empty())
        return;
    m_server.post([sinks, name, change](com::EventChannels& channels) {
        const std::vector<Variant> args{Variant::fromBstr(name), Variant::fromI4(change)};
        for (const auto& sink : sinks)
            channels.send(sink.connection, sink.token, dispid::StoreUpdate, args);
    });
}

namespace {

bool knownInterface(const com::Guid& iid, const com::Guid& own)
{
    return iid == own || iid == IID_IUnknown || iid == IID_IDispatch;
}

class ManagerFactory : public com::ClassFactory {
public:
    explicit ManagerFactory(std::shared_ptr<KaploState> state) : m_state(std::move(state)) {}
    HRESULT createInstance(com::CallContext&, const com::Guid& iid, std::shared_ptr<com::ServerObject>& out) override
    {
        if (!knownInterface(iid, IID_IStoreManager))
            return com::E_NOINTERFACE;
        // The one manager of this process: every creation gives it.
        if (!m_manager)
            m_manager = std::make_shared<StoreManagerObject>(m_state);
        out = m_manager;
        return com::S_OK;
    }

private:
    std::shared_ptr<KaploState> m_state;
    std::shared_ptr<StoreManagerObject> m_manager;
};

class ValueStoreFactory : public com::ClassFactory {
public:
    explicit ValueStoreFactory(std::shared_ptr<KaploState> state) : m_state(std::move(state)) {}
    HRESULT createInstance(com::CallContext&, const com::Guid& iid, std::shared_ptr<com::ServerObject>& out) override
    {
        if (!knownInterface(iid, IID_IValueStoreAsync))
            return com::E_NOINTERFACE;
        out = m_state->getStore("DEFAULT");
        return com::S_OK;
    }

private:
    std::shared_ptr<KaploState> m_state;
};

class MonitorFactory : public com::ClassFactory {
public:
    explicit MonitorFactory(std::shared_ptr<KaploState> state) : m_state(std::move(state)) {}
    HRESULT createInstance(com::CallContext&, const com::Guid& iid, std::shared_ptr<com::ServerObject>& out) override
    {
        if (!knownInterface(iid, IID_IMonitor))
            return com::E_NOINTERFACE;
        out = std::make_shared<MonitorObject>(m_state);
        return com::S_OK;
    }

private:
    std::shared_ptr<KaploState> m_state;
};

} // namespace

KaploServer::KaploServer(KaploOptions options)
{
    if (options.server.name.empty())
        options.server.name = kServerName;
    m_server = std::make_unique<com::ComServer>(options.server);
    m_state = std::make_shared<KaploState>(*m_server, options);
    m_server->registerClass(CLSID_StoreManager, std::make_shared<ManagerFactory>(m_state));
    m_server->registerClass(CLSID_ValueStoreAsync, std::make_shared<ValueStoreFactory>(m_state));
    m_server->registerClass(CLSID_Monitor, std::make_shared<MonitorFactory>(m_state));
}

KaploServer::~KaploServer()
{
    // The server goes first: it releases every object, whose stores may still post notices.
    m_server.reset();
}

bool KaploServer::start()
{
    return m_server->start();
}

void KaploServer::run()
{
    m_server->run();
}

void KaploServer::stop()
{
    m_server->stop();
}

} // namespace vantor::valuestore
