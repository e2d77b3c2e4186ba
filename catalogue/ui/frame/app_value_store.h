// The application's one value-store client and the pick list mirrored through it: made once per
// run (the view's initial update or the automation object's Start), connected to KAPLO without
// waiting for its Connected event (which the Qt event loop delivers later), and gone at the end.
#pragma once

#include "core/kvo_value_store_client.h"
#include "core/pick_list.h"

#include <functional>
#include <memory>
#include <string>

namespace kvo::ui {

class AppValueStore {
public:
    // How a client reaches its store. The default connects to KAPLO and pumps the store's events
    // from the Qt event loop; tests put an in-memory store in its place. What it returns is kept
    // for as long as the client lives and released before it.
    using Connector = std::function<std::shared_ptr<void>(CKVOValueStoreClient& client)>;
    static void SetConnector(Connector connector);
    static Connector DefaultConnector();

    AppValueStore();
    ~AppValueStore();
    AppValueStore(const AppValueStore&) = delete;
    AppValueStore& operator=(const AppValueStore&) = delete;

    // Creates and connects the client once; a second call does nothing.
    void Create(const std::string& appName, ISuiteHost* host);
    void Destroy();
    CKVOValueStoreClient* client() const { return m_client.get(); }
    CKVOPickList& pickList() { return m_pickList; }

private:
    std::unique_ptr<CKVOValueStoreClient> m_client;
    std::shared_ptr<void> m_connection;
    CKVOPickList m_pickList;
};

} // namespace kvo::ui
