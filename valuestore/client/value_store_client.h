// The value store as clients see it: proxies for StoreManager, ValueStoreAsync and Monitor that
// call the server KAPLO (starting it through its registration when none runs), and event sinks
// for their events. Every member returns the server's HRESULT; a failure's error information is
// kept as lastError() of the proxy.
#pragma once

#include "com/client.h"
#include "valuestore/engine/kaplo_ids.h"
#include "valuestore/engine/kaplo_types.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vantor::valuestore {

using com::Variant;

// How the server is found: its registration, unless a program is named (tests, build trees).
com::ActivationOptions activationOptions(const com::Guid& classId,
                                         std::optional<std::filesystem::path> serverPath = std::nullopt);

class ProxyBase {
public:
    explicit operator bool() const { return static_cast<bool>(m_object); }
    const com::ObjectRef& object() const { return m_object; }
    const std::optional<com::ErrorInfo>& lastError() const { return m_lastError; }
    // The session of the object, for event loops (eventFd, pumpEvents).
    com::Session* session() const { return m_object.session(); }

protected:
    ProxyBase() = default;
    explicit ProxyBase(com::ObjectRef object) : m_object(std::move(object)) {}
    // Activates the class and points `out` at the new object (the proxies hold nothing else).
    static HRESULT createObject(ProxyBase& out, const com::Guid& classId, const com::Guid& iid,
                                std::optional<std::filesystem::path> serverPath);
    com::CallResult call(std::int32_t dispid, std::uint8_t kind, std::vector<Variant> args);
    // A call whose only result is its HRESULT.
    HRESULT callHr(std::int32_t dispid, std::uint8_t kind, std::vector<Variant> args);

    com::ObjectRef m_object;
    std::optional<com::ErrorInfo> m_lastError;
};

// _IValueStoreAsyncEvents. Overrides run on the thread that pumps the session's events.
class ValueStoreEvents : public com::EventSink {
public:
    virtual void valueChanged(const std::string& name, const Variant& value, Status change) = 0;
    virtual void connected(std::int32_t id) = 0;
    HRESULT onEvent(std::int32_t dispid, std::vector<Variant>& args) override;
};

// _IMonitorEvents.
class MonitorEvents : public com::EventSink {
public:
    virtual void valueChanged(const std::string& name, const Variant& value, Status change, double timestamp) = 0;
    HRESULT onEvent(std::int32_t dispid, std::vector<Variant>& args) override;
};

class ValueStore : public ProxyBase {
public:
    ValueStore() = default;
    explicit ValueStore(com::ObjectRef object) : ProxyBase(std::move(object)) {}

    // Creating the ValueStoreAsync class: the store "DEFAULT".
    static HRESULT create(ValueStore& out, std::optional<std::filesystem::path> serverPath = std::nullopt);

    HRESULT typeOf(const std::string& name, std::int16_t& type);
    HRESULT value(std::int32_t id, const std::string& name, Variant& out);
    HRESULT putValue(std::int32_t id, const std::string& name, const Variant& value,
                     const Variant& category = Variant::missing());
    HRESULT categoryOf(const std::string& name, std::int16_t& category);
    HRESULT adviseOnChange(std::int32_t id, const std::string& name, const Variant& current = Variant::missing());
    HRESULT deleteValue(const std::string& name);
    HRESULT deleteCategory(std::int16_t category);
    HRESULT deleteStore();
    HRESULT adviseOnChangeContinuous(std::int32_t id, const std::string& name);
    HRESULT removeAdviseOnChange(std::int32_t id, const std::string& name);
    HRESULT setupAdvise(std::int32_t id, const std::string& name, std::int32_t flags,
                        const Variant& current = Variant::missing());

    // Connects a sink; its Connected event brings the Id to pass in later calls.
    HRESULT advise(ValueStoreEvents& sink, std::uint32_t& cookie);
    HRESULT unadvise(std::uint32_t cookie);
};

class StoreManager : public ProxyBase {
public:
    StoreManager() = default;
    static HRESULT create(StoreManager& out, std::optional<std::filesystem::path> serverPath = std::nullopt);

    // A left-out name (Variant::missing()) is the store "DEFAULT".
    HRESULT getStore(const Variant& name, ValueStore& out);
    HRESULT stores(std::vector<std::string>& names);

private:
    explicit StoreManager(com::ObjectRef object) : ProxyBase(std::move(object)) {}
};

class Monitor : public ProxyBase {
public:
    Monitor() = default;
    static HRESULT create(Monitor& out, std::optional<std::filesystem::path> serverPath = std::nullopt);

    HRESULT connect(const Variant& name, Status& status);
    HRESULT start();
    HRESULT stop();
    HRESULT valueInfo(Style style, std::string& listing);
    HRESULT value(const std::string& name, Variant& out);
    HRESULT advise(MonitorEvents& sink, std::uint32_t& cookie);
    HRESULT unadvise(std::uint32_t cookie);

private:
    explicit Monitor(com::ObjectRef object) : ProxyBase(std::move(object)) {}
};

} // namespace vantor::valuestore
