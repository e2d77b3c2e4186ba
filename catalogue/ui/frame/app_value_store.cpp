/*
 * Creates the application's single value-store client under the upper-cased application name,
 * points the pick list at it and connects it through a replaceable connector kept in a
 * function-local static. Create does nothing while a client exists. Destroy, which the destructor
 * also calls, detaches the pick list, drops the connection and then the client, in that order.
 */
#include "frame/app_value_store.h"

#include "core/kaplo_value_store.h"
#include "core/qt/kaplo_qt_event_pump.h"

#include <algorithm>
#include <cctype>

namespace kvo::ui {

namespace {

AppValueStore::Connector& connector()
{
    static AppValueStore::Connector current = AppValueStore::DefaultConnector();
    return current;
}

} // namespace

void AppValueStore::SetConnector(Connector value)
{
    // Passing an empty connector restores the default.
    connector() = value ? std::move(value) : DefaultConnector();
}

AppValueStore::Connector AppValueStore::DefaultConnector()
{
    return [](CKVOValueStoreClient& client) -> std::shared_ptr<void> {
        KaploConnectOptions options;
        // Connected arrives through the event loop; the view waits for it without blocking.
        options.connectedTimeout = std::chrono::milliseconds(0);
        std::shared_ptr<KaploValueStore> store;
        KaploValueStore::connect(client, options, store);
        // When connect gives no store, the connection is null but the client is kept anyway.
        if (!store)
            return nullptr;
        return std::make_shared<KaploQtEventPump>(store);
    };
}

AppValueStore::AppValueStore() = default;

AppValueStore::~AppValueStore()
{
    Destroy();
}

void AppValueStore::Create(const std::string& appName, ISuiteHost* host)
{
    if (m_client)
        return;
    // For example, "kvo" becomes "KVO". Each character is passed to toupper as an unsigned char.
    std::string key = appName;
    std::transform(key.begin(), key.end(), key.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    m_client = std::make_unique<CKVOValueStoreClient>(key);
    m_client->SetHost(host);
    m_pickList.SetValueStoreClient(m_client.get());
    // Whatever the connector returns is kept only as an owner and released in Destroy before the
    // client.
    m_connection = connector()(*m_client);
}

void AppValueStore::Destroy()
{
    // The pick list is detached first, so it holds no pointer to the client being destroyed.
    m_pickList.SetValueStoreClient(nullptr);
    // The event pump goes first: no event may reach a client that is being destroyed.
    m_connection.reset();
    m_client.reset();
}

} // namespace kvo::ui
