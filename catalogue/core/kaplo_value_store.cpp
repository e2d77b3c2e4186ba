#include "core/kaplo_value_store.h"

namespace kvo {

namespace {

namespace com = vantor::com;
namespace vs = vantor::valuestore;

// COM's "the call did not complete in time", for a Connected that never came.
constexpr HRESULT kConnectedTimedOut = com::hr(0x8001011F);

} // namespace

KaploValueStore::KaploValueStore(vs::ValueStore store) : m_store(std::move(store)) {}

KaploValueStore::~KaploValueStore()
{
    detach();
}

HRESULT KaploValueStore::connect(CValueStoreClient& client, const KaploConnectOptions& options,
                                 std::shared_ptr<KaploValueStore>& out)
{
    out.reset();
    vs::StoreManager manager;
    if (const HRESULT hr = vs::StoreManager::create(manager, options.serverPath); com::failed(hr))
        return hr;
    vs::ValueStore proxy;
    const Variant name = options.storeName ? Variant::fromBstr(*options.storeName) : Variant::missing();
    if (const HRESULT hr = manager.getStore(name, proxy); com::failed(hr))
        return hr;

    std::shared_ptr<KaploValueStore> store(new KaploValueStore(std::move(proxy)));
    // The sink is ours from here on: Connected may follow right after the advise's reply.
    store->m_client = &client;
    if (const HRESULT hr = store->m_store.advise(*store, store->m_cookie); com::failed(hr)) {
        store->m_client = nullptr;
        return hr;
    }
    store->m_advised = true;
    client.AttachStore(store);
    out = store;
    if (!store->pumpUntil(options.connectedTimeout, [&client] { return client.GetClientId() != -1; }))
        return store->serverAlive() ? kConnectedTimedOut : com::RPC_S_SERVER_UNAVAILABLE;
    return com::S_OK;
}

HRESULT KaploValueStore::typeOf(const std::string& name, std::int16_t& type)
{
    return m_store.typeOf(name, type);
}

HRESULT KaploValueStore::value(std::int32_t id, const std::string& name, Variant& out)
{
    return m_store.value(id, name, out);
}

HRESULT KaploValueStore::putValue(std::int32_t id, const std::string& name, const Variant& value,
                                  const Variant& category)
{
    return m_store.putValue(id, name, value, category);
}

HRESULT KaploValueStore::deleteValue(const std::string& name)
{
    return m_store.deleteValue(name);
}

HRESULT KaploValueStore::setupAdvise(std::int32_t id, const std::string& name, std::int32_t flags)
{
    return m_store.setupAdvise(id, name, flags);
}

HRESULT KaploValueStore::removeAdviseOnChange(std::int32_t id, const std::string& name)
{
    return m_store.removeAdviseOnChange(id, name);
}

void KaploValueStore::detach()
{
    m_client = nullptr;
    if (m_advised) {
        m_advised = false;
        // A server that has gone dropped the sink with the connection.
        if (serverAlive())
            m_store.unadvise(m_cookie);
    }
}

int KaploValueStore::pumpEvents(std::chrono::milliseconds timeout)
{
    com::Session* session = m_store.session();
    if (!session || !session->eventsConnected())
        return 0;
    return session->pumpEvents(timeout);
}

bool KaploValueStore::serverAlive() const
{
    const com::Session* session = m_store.session();
    return session && session->connected() && session->eventsConnected();
}

std::shared_ptr<com::Session> KaploValueStore::session() const
{
    com::Session* session = m_store.session();
    return session ? session->shared_from_this() : nullptr;
}

void KaploValueStore::valueChanged(const std::string& name, const Variant& value, vs::Status change)
{
    if (m_client)
        m_client->OnValueChanged(name, value, static_cast<std::int32_t>(change));
}

void KaploValueStore::connected(std::int32_t id)
{
    if (m_client)
        m_client->OnConnected(id);
}

} // namespace kvo
