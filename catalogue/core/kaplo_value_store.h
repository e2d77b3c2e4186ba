// The client's store in a running KAPLO: the value-store proxy behind IValueStoreBackend, the event
// sink that hands ValueChanged and Connected to the client, and the connection that sets it all up.
//
// Events are dispatched only by the thread that pumps them (pumpEvents here for core code and
// tests, a QtEventPump on session() in programs with a Qt event loop), never while a store call
// waits for its reply. When the server goes away every call fails with a transport HRESULT
// (RPC_S_SERVER_UNAVAILABLE), which the client takes as the end of the store: it marks itself broken.
#pragma once

#include "core/value_store_client.h"

#include "valuestore/client/value_store_client.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace kvo {

struct KaploConnectOptions {
    // The server program to start when none runs; without one the StoreManager class's
    // registration names it.
    std::optional<std::filesystem::path> serverPath;
    // The store to open; without a name the server hands out its store "DEFAULT".
    std::optional<std::string> storeName;
    // How long to wait for the Connected event that brings the client's id.
    std::chrono::milliseconds connectedTimeout{10000};
};

// Owned by the client it serves (through AttachStore); detach() at the client's end disconnects
// the sink, so no event reaches a client that has gone.
class KaploValueStore final : public IValueStoreBackend, private vantor::valuestore::ValueStoreEvents {
public:
    ~KaploValueStore() override;
    KaploValueStore(const KaploValueStore&) = delete;
    KaploValueStore& operator=(const KaploValueStore&) = delete;

    // Creates the store (activation through the registration or the given program), connects the
    // sink, attaches the store to the client and waits, bounded, for Connected. On failure the
    // client is left without a store and `out` stays empty. A Connected that does not come in time
    // gives RPC_E_TIMEOUT; the store is still attached (the event may come later through a pump).
    static HRESULT connect(CValueStoreClient& client, const KaploConnectOptions& options,
                           std::shared_ptr<KaploValueStore>& out);

    HRESULT typeOf(const std::string& name, std::int16_t& type) override;
    HRESULT value(std::int32_t id, const std::string& name, Variant& out) override;
    HRESULT putValue(std::int32_t id, const std::string& name, const Variant& value, const Variant& category) override;
    HRESULT deleteValue(const std::string& name) override;
    HRESULT setupAdvise(std::int32_t id, const std::string& name, std::int32_t flags) override;
    HRESULT removeAdviseOnChange(std::int32_t id, const std::string& name) override;
    void detach() override;

    // Dispatches the events that have arrived and waits up to `timeout` for more when none had;
    // returns how many were dispatched. Returns 0 at once once the server has gone.
    int pumpEvents(std::chrono::milliseconds timeout);
    // Pumps until `done` holds or `bound` has passed; false on time-out or when the server is gone.
    template <typename Done>
    bool pumpUntil(std::chrono::milliseconds bound, Done done);

    // False once the server has gone (calls or the event connection failed).
    bool serverAlive() const;
    // The session of the store, for a QtEventPump; null when there is none.
    std::shared_ptr<vantor::com::Session> session() const;

private:
    explicit KaploValueStore(vantor::valuestore::ValueStore store);
    void valueChanged(const std::string& name, const Variant& value, vantor::valuestore::Status change) override;
    void connected(std::int32_t id) override;

    vantor::valuestore::ValueStore m_store;
    CValueStoreClient* m_client = nullptr;
    std::uint32_t m_cookie = 0;
    bool m_advised = false;
};

template <typename Done>
bool KaploValueStore::pumpUntil(std::chrono::milliseconds bound, Done done)
{
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= end || !serverAlive())
            return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - now);
        pumpEvents(std::min(left, std::chrono::milliseconds(50)));
    }
    return true;
}

} // namespace kvo
