// The toolbar's store in a running KAPLO: a ValueStoreAsync object created as a client creates it
// (the server starts through its registration when none runs), with the toolbar's events attached.
// Events arrive only when the session is pumped (a QtEventPump in the program).
#pragma once

#include "toolbar/core/seams.h"

#include "valuestore/client/value_store_client.h"

#include <filesystem>
#include <memory>
#include <optional>

namespace wexo {

class KaploStore final : public ToolbarStore, private vantor::valuestore::ValueStoreEvents {
public:
    // Null when the object cannot be created or its events cannot be attached.
    static std::unique_ptr<KaploStore> create(StoreEvents& events,
                                              std::optional<std::filesystem::path> serverPath = std::nullopt);
    ~KaploStore() override;

    HRESULT typeOf(const std::string& name, std::int16_t& type) override;
    HRESULT value(std::int32_t id, const std::string& name, Variant& out) override;
    HRESULT putValue(std::int32_t id, const std::string& name, const Variant& value) override;
    HRESULT deleteValue(const std::string& name) override;
    HRESULT setupAdvise(std::int32_t id, const std::string& name, std::int32_t flags) override;
    HRESULT removeAdvise(std::int32_t id, const std::string& name) override;

    std::shared_ptr<vantor::com::Session> session() const;
    // Keeps `companion` (the event pump of the session) alive as long as the store.
    void attach(std::shared_ptr<void> companion) { m_companion = std::move(companion); }

private:
    KaploStore(vantor::valuestore::ValueStore store, StoreEvents& events);
    void valueChanged(const std::string& name, const Variant& value, vantor::valuestore::Status change) override;
    void connected(std::int32_t id) override;

    std::shared_ptr<void> m_companion;
    vantor::valuestore::ValueStore m_store;
    StoreEvents& m_events;
    std::uint32_t m_cookie = 0;
    bool m_advised = false;
};

} // namespace wexo
