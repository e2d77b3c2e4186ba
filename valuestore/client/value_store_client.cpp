/*
 * Client proxies over com::ObjectRef: each proxy holds only the object that createObject activated
 * (through activationOptions and com::createInstance) or that a store manager adopted. Each member
 * packs its arguments into Variants and invokes a dispid as a method, property get or property put
 * through call, which replaces m_lastError with that call's error, so lastError() reflects only
 * the latest invoke. Results are read from the first out value only when the HRESULT succeeded.
 * The event sinks turn incoming dispids and argument lists into their virtual callbacks.
 */
#include "valuestore/client/value_store_client.h"

namespace vantor::valuestore {

using com::wire::kMethod;
using com::wire::kPropertyGet;
using com::wire::kPropertyPut;

// With serverPath left empty, the options carry no program, so activation falls to the server's
// registration.
com::ActivationOptions activationOptions(const com::Guid& classId, std::optional<std::filesystem::path> serverPath)
{
    com::ActivationOptions options;
    options.serverName = kServerName;
    options.classId = classId;
    options.serverPath = std::move(serverPath);
    return options;
}

// out is assigned only on success; after a failure it keeps whatever object it held before.
HRESULT ProxyBase::createObject(ProxyBase& out, const com::Guid& classId, const com::Guid& iid,
                                std::optional<std::filesystem::path> serverPath)
{
    com::ObjectRef object;
    const HRESULT hr = com::createInstance(activationOptions(classId, std::move(serverPath)), iid, object);
    if (com::succeeded(hr))
        out = ProxyBase(std::move(object));
    return hr;
}

com::CallResult ProxyBase::call(std::int32_t dispid, std::uint8_t kind, std::vector<Variant> args)
{
    // The error field is stored even when the call succeeds, overwriting any earlier failure's
    // information.
    com::CallResult result = m_object.invoke(dispid, kind, std::move(args));
    m_lastError = result.error;
    return result;
}

HRESULT ProxyBase::callHr(std::int32_t dispid, std::uint8_t kind, std::vector<Variant> args)
{
    return call(dispid, kind, std::move(args)).hr;
}

HRESULT ValueStoreEvents::onEvent(std::int32_t dispid, std::vector<Variant>& args)
{
    // Both dispid and exact argument count must match: a ValueChanged with 2 or 4 arguments falls
    // through to DISP_E_MEMBERNOTFOUND. The third argument is read as i4 and cast to Status
    // without a range check.
    if (dispid == dispid::ValueChanged && args.size() == 3) {
        valueChanged(com::toText(args[0]), args[1], static_cast<Status>(args[2].i4()));
        return com::S_OK;
    }
    if (dispid == dispid::Connected && args.size() == 1) {
        connected(args[0].i4());
        return com::S_OK;
    }
    return com::DISP_E_MEMBERNOTFOUND;
}

HRESULT MonitorEvents::onEvent(std::int32_t dispid, std::vector<Variant>& args)
{
    // The monitor's ValueChanged carries a fourth argument, the timestamp, read as r8; the store
    // sink's 3-argument form is not accepted here.
    if (dispid == dispid::ValueChanged && args.size() == 4) {
        valueChanged(com::toText(args[0]), args[1], static_cast<Status>(args[2].i4()), args[3].r8());
        return com::S_OK;
    }
    return com::DISP_E_MEMBERNOTFOUND;
}

namespace {

// Every name crosses the wire as a BSTR Variant built from the std::string.
Variant text(const std::string& s)
{
    return Variant::fromBstr(s);
}

} // namespace

HRESULT ValueStore::create(ValueStore& out, std::optional<std::filesystem::path> serverPath)
{
    return createObject(out, CLSID_ValueStoreAsync, IID_IValueStoreAsync, std::move(serverPath));
}

HRESULT ValueStore::typeOf(const std::string& name, std::int16_t& type)
{
    auto r = call(dispid::TypeOf, kPropertyGet, {text(name)});
    if (com::succeeded(r.hr))
        type = r.out.empty() ? 0 : r.out[0].i2();
    return r.hr;
}

HRESULT ValueStore::value(std::int32_t id, const std::string& name, Variant& out)
{
    auto r = call(dispid::Value, kPropertyGet, {Variant::fromI4(id), text(name), Variant::missing()});
    // Unlike typeOf, out is left untouched when a success brings back no value.
    if (com::succeeded(r.hr) && !r.out.empty())
        out = std::move(r.out[0]);
    return r.hr;
}

HRESULT ValueStore::putValue(std::int32_t id, const std::string& name, const Variant& value, const Variant& category)
{
    // The wire order is id, name, category, value: value goes last although the parameters take it
    // before category, and category defaults to missing.
    return callHr(dispid::Value, kPropertyPut, {Variant::fromI4(id), text(name), category, value});
}

HRESULT ValueStore::categoryOf(const std::string& name, std::int16_t& category)
{
    auto r = call(dispid::CategoryOf, kPropertyGet, {text(name)});
    if (com::succeeded(r.hr))
        category = r.out.empty() ? 0 : r.out[0].i2();
    return r.hr;
}

HRESULT ValueStore::adviseOnChange(std::int32_t id, const std::string& name, const Variant& current)
{
    return callHr(dispid::AdviseOnChange, kMethod, {Variant::fromI4(id), text(name), current});
}

HRESULT ValueStore::deleteValue(const std::string& name)
{
    return callHr(dispid::DeleteValue, kMethod, {text(name)});
}

HRESULT ValueStore::deleteCategory(std::int16_t category)
{
    return callHr(dispid::DeleteCategory, kMethod, {Variant::fromI2(category)});
}

HRESULT ValueStore::deleteStore()
{
    return callHr(dispid::DeleteStore, kMethod, {});
}

HRESULT ValueStore::adviseOnChangeContinuous(std::int32_t id, const std::string& name)
{
    return callHr(dispid::AdviseOnChangeContinuous, kMethod, {Variant::fromI4(id), text(name)});
}

HRESULT ValueStore::removeAdviseOnChange(std::int32_t id, const std::string& name)
{
    return callHr(dispid::RemoveAdviseOnChange, kMethod, {Variant::fromI4(id), text(name)});
}

HRESULT ValueStore::setupAdvise(std::int32_t id, const std::string& name, std::int32_t flags, const Variant& current)
{
    return callHr(dispid::SetupAdvise, kMethod, {Variant::fromI4(id), text(name), Variant::fromI4(flags), current});
}

HRESULT ValueStore::advise(ValueStoreEvents& sink, std::uint32_t& cookie)
{
    // Goes to the object's connection directly rather than through call, so m_lastError is not
    // updated by advise or unadvise.
    return m_object.advise(sink, cookie);
}

HRESULT ValueStore::unadvise(std::uint32_t cookie)
{
    return m_object.unadvise(cookie);
}

HRESULT StoreManager::create(StoreManager& out, std::optional<std::filesystem::path> serverPath)
{
    return createObject(out, CLSID_StoreManager, IID_IStoreManager, std::move(serverPath));
}

HRESULT StoreManager::getStore(const Variant& name, ValueStore& out)
{
    auto r = call(dispid::GetStore, kMethod, {name, Variant::missing()});
    if (com::succeeded(r.hr)) {
        // The returned interface must be adopted into this object's session to become usable; no
        // out value or a null adoption turns the server's success into E_UNEXPECTED, and out keeps
        // its previous object.
        com::ObjectRef store = r.out.empty() ? com::ObjectRef() : m_object.session()->adopt(r.out[0]);
        if (!store)
            return com::E_UNEXPECTED;
        out = ValueStore(std::move(store));
    }
    return r.hr;
}

HRESULT StoreManager::stores(std::vector<std::string>& names)
{
    auto r = call(dispid::Stores, kPropertyGet, {});
    if (com::succeeded(r.hr))
        names = r.out.empty() ? std::vector<std::string>() : r.out[0].array();
    return r.hr;
}

HRESULT Monitor::create(Monitor& out, std::optional<std::filesystem::path> serverPath)
{
    return createObject(out, CLSID_Monitor, IID_IMonitor, std::move(serverPath));
}

HRESULT Monitor::connect(const Variant& name, Status& status)
{
    auto r = call(dispid::Connect, kMethod, {name, Variant::missing()});
    if (com::succeeded(r.hr))
        status = r.out.empty() ? vsConnectFailed : static_cast<Status>(r.out[0].i4());
    return r.hr;
}

HRESULT Monitor::start()
{
    return callHr(dispid::Start, kMethod, {});
}

HRESULT Monitor::stop()
{
    return callHr(dispid::Stop, kMethod, {});
}

HRESULT Monitor::valueInfo(Style style, std::string& listing)
{
    auto r = call(dispid::ValueInfo, kPropertyGet, {Variant::fromI4(style), Variant::missing()});
    if (com::succeeded(r.hr))
        listing = r.out.empty() ? std::string() : com::toText(r.out[0]);
    return r.hr;
}

HRESULT Monitor::value(const std::string& name, Variant& out)
{
    auto r = call(dispid::MonitorValue, kPropertyGet, {text(name)});
    if (com::succeeded(r.hr) && !r.out.empty())
        out = std::move(r.out[0]);
    return r.hr;
}

HRESULT Monitor::advise(MonitorEvents& sink, std::uint32_t& cookie)
{
    return m_object.advise(sink, cookie);
}

HRESULT Monitor::unadvise(std::uint32_t cookie)
{
    return m_object.unadvise(cookie);
}

} // namespace vantor::valuestore
