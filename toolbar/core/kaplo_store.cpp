/*
 * Wraps a value store client object as the toolbar's store. The store calls forward unchanged,
 * except that removeAdvise maps to removeAdviseOnChange. The object also registers itself as the
 * client's event sink, so change and connect events pass on to the toolbar's StoreEvents. Creation
 * and destruction bracket that sink registration with a cookie.
 */
#include "toolbar/core/kaplo_store.h"

namespace wexo {

std::unique_ptr<KaploStore> KaploStore::create(StoreEvents& events, std::optional<std::filesystem::path> serverPath)
{
    vantor::valuestore::ValueStore store;
    // A negative result or an empty object gives null.
    if (vantor::valuestore::ValueStore::create(store, std::move(serverPath)) < 0 || !store)
        return nullptr;
    std::unique_ptr<KaploStore> result(new KaploStore(std::move(store), events));
    // The sink is the new object itself, so it must exist first. If attaching fails, the object is
    // destroyed without an unadvise because m_advised is still false.
    if (result->m_store.advise(*result, result->m_cookie) < 0)
        return nullptr;
    result->m_advised = true;
    return result;
}

KaploStore::KaploStore(vantor::valuestore::ValueStore store, StoreEvents& events)
    : m_store(std::move(store)), m_events(events)
{}

KaploStore::~KaploStore()
{
    // Unadvises only when advise succeeded and the session is still connected.
    if (m_advised && m_store.session() && m_store.session()->connected())
        m_store.unadvise(m_cookie);
}

HRESULT KaploStore::typeOf(const std::string& name, std::int16_t& type)
{
    return m_store.typeOf(name, type);
}

HRESULT KaploStore::value(std::int32_t id, const std::string& name, Variant& out)
{
    return m_store.value(id, name, out);
}

HRESULT KaploStore::putValue(std::int32_t id, const std::string& name, const Variant& value)
{
    return m_store.putValue(id, name, value);
}

HRESULT KaploStore::deleteValue(const std::string& name)
{
    return m_store.deleteValue(name);
}

HRESULT KaploStore::setupAdvise(std::int32_t id, const std::string& name, std::int32_t flags)
{
    return m_store.setupAdvise(id, name, flags);
}

HRESULT KaploStore::removeAdvise(std::int32_t id, const std::string& name)
{
    return m_store.removeAdviseOnChange(id, name);
}

std::shared_ptr<vantor::com::Session> KaploStore::session() const
{
    auto* session = m_store.session();
    // The shared pointer is taken from the session itself through shared_from_this; with no
    // session the result is null.
    return session ? session->shared_from_this() : nullptr;
}

void KaploStore::valueChanged(const std::string& name, const Variant& value, vantor::valuestore::Status)
{
    // The change status is not passed on.
    m_events.valueChanged(name, value);
}

void KaploStore::connected(std::int32_t id)
{
    m_events.connected(id);
}

} // namespace wexo
