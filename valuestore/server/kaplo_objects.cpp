/*
 * Serves the value store's three dispatch objects. Each invoke checks the call kind and the
 * argument shape, converts the arguments as IDispatch coercion would, and forwards the call to
 * KaploState or to a store's StoreData. Each ValueStoreObject owns one StoreData until DeleteStore
 * or its destruction ends it; after that its calls fail with VS_NOT_CONNECTED. A client gets its
 * Id as the cookie of advising a store and passes it back in later calls, where callerId lets a
 * connection act only under Ids it was given. A MonitorObject attaches to an existing store with
 * Connect, registers its key with Start, and reads values and listings.
 */
#include "valuestore/server/kaplo_objects.h"

#include "valuestore/engine/kaplo_ids.h"

#include <cmath>
#include <cstdlib>

namespace vantor::valuestore {

using com::InvokeResult;
using com::VarType;

namespace {

// ProgIDs reported as the error source of store and monitor failures.
constexpr const char* kStoreSource = "KAPLO.ValueStoreAsync.1";
constexpr const char* kMonitorSource = "KAPLO.Monitor.1";

// A bare result code with no output and no error information.
InvokeResult result(HRESULT hr)
{
    InvokeResult r;
    r.hr = hr;
    return r;
}

InvokeResult value(Variant v)
{
    InvokeResult r;
    r.out.push_back(std::move(v));
    return r;
}

// A failure reported through the error object: the text of the code, the object's ProgID as
// source and the store interface's identifier, for monitors too.
InvokeResult error(HRESULT hr, const char* source, const char* text = nullptr)
{
    InvokeResult r;
    r.hr = hr;
    // An explicit text wins over the table's text; a code with neither gets an empty description.
    const char* description = text ? text : errorText(hr);
    r.error = com::ErrorInfo{description ? description : "", source, IID_IValueStoreAsync.toString()};
    return r;
}

bool isGet(std::uint8_t kind)
{
    // A method call or a property get both pass; a put alone does not.
    return kind & (com::wire::kMethod | com::wire::kPropertyGet);
}

// Arguments as IDispatch would coerce them to the declared parameter types.
class Args {
public:
    Args(std::vector<Variant>& args, std::size_t required, std::size_t total)
        : m_args(args), m_required(required), m_total(total)
    {}

    // DISP_E_BADPARAMCOUNT or DISP_E_PARAMNOTFOUND when the count or a required argument is wrong.
    HRESULT check() const
    {
        // Example: with required 2 and total 3, two or three arguments pass the count test, and a
        // missing first or second argument fails.
        if (m_args.size() > m_total || m_args.size() < m_required)
            return com::DISP_E_BADPARAMCOUNT;
        for (std::size_t i = 0; i < m_required; ++i)
            if (m_args[i].isMissing())
                return com::DISP_E_PARAMNOTFOUND;
        return com::S_OK;
    }

    // Null when the optional argument was left out.
    const Variant* optional(std::size_t i) const
    {
        return (i < m_args.size() && !m_args[i].isMissing()) ? &m_args[i] : nullptr;
    }

    bool toLong(std::size_t i, std::int32_t& out) const
    {
        const Variant& v = m_args[i];
        switch (v.type()) {
        case com::VT_I2:
        // VT_BOOL is read through the 16-bit field, like VT_I2.
        case com::VT_BOOL: out = v.i2(); return true;
        case com::VT_I4: out = v.i4(); return true;
        case com::VT_UI1: out = v.ui1(); return true;
        case com::VT_R4:
        case com::VT_R8: {
            // Floating values round with the current rounding mode, which is to nearest with ties
            // to even by default, so 2.5 gives 2. The negated range test also rejects NaN.
            const double d = std::nearbyint(v.r8());
            if (!(d >= INT32_MIN && d <= INT32_MAX))
                return false;
            out = static_cast<std::int32_t>(d);
            return true;
        }
        case com::VT_BSTR: {
            char* end = nullptr;
            // Text must be a whole decimal number within 32 bits. "12" gives 12, while "12a" or an
            // empty string fails. strtoll skips leading blanks.
            const long long n = std::strtoll(v.bstr().c_str(), &end, 10);
            if (v.bstr().empty() || *end || n < INT32_MIN || n > INT32_MAX)
                return false;
            out = static_cast<std::int32_t>(n);
            return true;
        }
        default: return false;
        }
    }

    bool toText(std::size_t i, std::string& out) const
    {
        const Variant& v = m_args[i];
        if (v.type() == com::VT_BSTR) {
            out = v.bstr();
            return true;
        }
        // Other types become text through the variant library; a value with no text form fails.
        auto text = com::changeTypeToText(v);
        if (!text)
            return false;
        out = *text;
        return true;
    }

private:
    std::vector<Variant>& m_args;
    std::size_t m_required;
    std::size_t m_total;
};

// Checks the shape of the arguments and reads an Id (when idAt is set) and a name; on failure
// `failure` holds the result to return.
bool readIdAndName(const Args& a, int idAt, int nameAt, std::int32_t& id, std::string& name, InvokeResult& failure)
{
    if (HRESULT shape = a.check(); shape != com::S_OK) {
        failure = result(shape);
        return false;
    }
    // With a negative idAt the Id is not read, and id keeps the caller's value.
    if ((idAt >= 0 && !a.toLong(static_cast<std::size_t>(idAt), id)) ||
        !a.toText(static_cast<std::size_t>(nameAt), name)) {
        failure = result(com::DISP_E_TYPEMISMATCH);
        return false;
    }
    return true;
}

// A store name from an optional argument: "DEFAULT" when left out.
bool storeName(const Args& a, std::size_t at, std::string& name)
{
    // Only a left-out argument falls back to DEFAULT; a given argument that cannot become text
    // fails.
    if (!a.optional(at)) {
        name = "DEFAULT";
        return true;
    }
    return a.toText(at, name);
}

} // namespace

// --- StoreManager ---

com::InvokeResult StoreManagerObject::invoke(com::CallContext& caller, std::int32_t id, std::uint8_t kind,
                                             std::vector<Variant>& args)
{
    // The manager has no settable properties, so a call kind without a get or method bit is
    // rejected.
    if (!isGet(kind))
        return result(com::DISP_E_MEMBERNOTFOUND);
    switch (id) {
    case dispid::GetStore: {
        // Up to two arguments are accepted, but only the first, the store name, is read.
        Args a(args, 0, 2);
        std::string name;
        if (HRESULT shape = a.check(); shape != com::S_OK)
            return result(shape);
        if (!storeName(a, 0, name))
            return result(com::DISP_E_TYPEMISMATCH);
        // The state's store for that name is wrapped as a handle that is valid on the caller's
        // connection.
        return value(caller.wrap(m_state->getStore(name)));
    }
    case dispid::Stores:
        if (!args.empty())
            return result(com::DISP_E_BADPARAMCOUNT);
        return value(Variant::fromBstrArray(m_state->storeNames()));
    case dispid::StoreInfo: {
        // StoreInfo checks only its argument count and answers with an empty Variant.
        Args a(args, 1, 2);
        if (HRESULT shape = a.check(); shape != com::S_OK)
            return result(shape);
        return value(Variant());
    }
    default: return result(com::DISP_E_MEMBERNOTFOUND);
    }
}

HRESULT StoreManagerObject::advise(com::CallContext& caller, std::uint32_t sinkToken, std::uint32_t& cookie)
{
    // The cookie comes from the state and is tied to the caller's connection and sink token.
    cookie = m_state->addManagerSink({caller.connectionId(), sinkToken});
    return com::S_OK;
}

HRESULT StoreManagerObject::unadvise(com::CallContext&, std::uint32_t cookie)
{
    // An unknown cookie gives CONNECT_E_NOCONNECTION.
    return m_state->removeManagerSink(cookie) ? com::S_OK : com::CONNECT_E_NOCONNECTION;
}

// --- ValueStoreAsync ---

ValueStoreObject::ValueStoreObject(std::shared_ptr<KaploState> state, std::string name)
    : m_state(std::move(state)), m_name(std::move(name)), m_store(std::make_unique<StoreData>(*m_state))
{}

ValueStoreObject::~ValueStoreObject()
{
    // Removes the name from the state here, unless DeleteStore already ended the store.
    endStore();
}

void ValueStoreObject::endStore()
{
    // A second call does nothing, so DeleteStore and the destructor may both call this.
    if (!m_store)
        return;
    // The data goes first, so a monitor still holding this object sees store() as null.
    // removeStore then drops the name only if it still names this object, which leaves a newer
    // store of the same name alone.
    m_store.reset();
    m_state->removeStore(m_name, this);
}

com::InvokeResult ValueStoreObject::invoke(com::CallContext& caller, std::int32_t id, std::uint8_t kind,
                                           std::vector<Variant>& args)
{
    // Ids outside TypeOf..SetupAdvise are rejected before the kind check.
    if (id < dispid::TypeOf || id > dispid::SetupAdvise)
        return result(com::DISP_E_MEMBERNOTFOUND);
    const bool put = kind & com::wire::kPropertyPut;
    // Only Value may be put; every other member needs a get or method call.
    if (put ? id != dispid::Value : !isGet(kind))
        return result(com::DISP_E_MEMBERNOTFOUND);
    // After DeleteStore every member fails with VS_NOT_CONNECTED error information, the Value put
    // included.
    if (!m_store)
        return error(VS_NOT_CONNECTED, kStoreSource);

    InvokeResult failure;
    std::int32_t clientId = 0;
    std::string name;
    switch (id) {
    case dispid::TypeOf:
    case dispid::CategoryOf:
    case dispid::DeleteValue: {
        // These three members take the name alone, with no client Id.
        Args a(args, 1, 1);
        if (!readIdAndName(a, -1, 0, clientId, name, failure))
            return failure;
        // TypeOf and CategoryOf answer 0 for a missing name, while DeleteValue reports it through
        // error information.
        if (id == dispid::TypeOf)
            return value(Variant::fromI2(m_store->typeOf(name)));
        if (id == dispid::CategoryOf)
            return value(Variant::fromI2(m_store->categoryOf(name)));
        return m_store->deleteValue(name) ? result(com::S_OK) : error(VS_VALUE_NOT_FOUND, kStoreSource);
    }
    case dispid::Value: {
        if (put) {
            // The new value comes last, after Id, Name and the optional Category.
            if (args.size() < 3 || args.size() > 4)
                return result(com::DISP_E_BADPARAMCOUNT);
            // Taking the value off leaves two or three arguments, which are checked as Id, Name
            // and an optional Category.
            Variant newValue = std::move(args.back());
            args.pop_back();
            Args a(args, 2, 3);
            if (!readIdAndName(a, 0, 1, clientId, name, failure))
                return failure;
            // Object handles name objects on one connection only; stored, they would name
            // another client's objects.
            if (newValue.type() == com::VT_DISPATCH && newValue.dispatch() != 0)
                return result(com::DISP_E_TYPEMISMATCH);
            // A category that is left out or has another type stays 0.
            std::int16_t category = 0;
            if (const Variant* c = a.optional(2); c && (c->type() == com::VT_I2 || c->type() == com::VT_I4))
                category = static_cast<std::int16_t>(c->i4());
            // The writer is the caller's Id only if its connection owns that Id, else 0. setValue
            // answers S_OK even when it ignores a write of another type.
            return result(
                m_store->setValue(m_state->callerId(caller.connectionId(), clientId), name, category, newValue));
        }
        // The get allows a third argument but does not read it.
        Args a(args, 2, 3);
        if (!readIdAndName(a, 0, 1, clientId, name, failure))
            return failure;
        Variant stored;
        if (m_store->getValue(name, stored) != com::S_OK)
            return error(VS_VALUE_NOT_FOUND, kStoreSource);
        return value(std::move(stored));
    }
    case dispid::AdviseOnChange: {
        Args a(args, 2, 3);
        if (!readIdAndName(a, 0, 1, clientId, name, failure))
            return failure;
        // A one-shot on-change advice. The optional third argument is the caller's view of the
        // value: a stale one gets an immediate notice instead of a registration.
        const HRESULT hr =
            m_store->advise(name, a.optional(2), m_state->callerId(caller.connectionId(), clientId), vsAdviseOnChange);
        return com::failed(hr) ? error(hr, kStoreSource) : result(com::S_OK);
    }
    case dispid::AdviseOnChangeContinuous:
    case dispid::RemoveAdviseOnChange: {
        // Exactly two arguments: Id and Name.
        Args a(args, 2, 2);
        if (!readIdAndName(a, 0, 1, clientId, name, failure))
            return failure;
        const std::int32_t owner = m_state->callerId(caller.connectionId(), clientId);
        // Removal drops every advice the owner has on the name, whatever its flags. The continuous
        // advice takes no current value.
        const HRESULT hr = id == dispid::RemoveAdviseOnChange
                               ? m_store->removeAdvise(name, owner)
                               : m_store->advise(name, nullptr, owner, vsAdviseContinuous | vsAdviseOnChange);
        return com::failed(hr) ? error(hr, kStoreSource) : result(com::S_OK);
    }
    case dispid::SetupAdvise: {
        Args a(args, 3, 4);
        if (!readIdAndName(a, 0, 1, clientId, name, failure))
            return failure;
        std::int32_t flags = 0;
        // The flags are read as an integer, so text such as "6" is accepted.
        if (!a.toLong(2, flags))
            return result(com::DISP_E_TYPEMISMATCH);
        const std::int32_t owner = m_state->callerId(caller.connectionId(), clientId);
        // When the name is missing or holds a placeholder, a VT_ERROR placeholder is written, and
        // the owner's earlier advices are dropped so the new one replaces them. Example: flags 36
        // on a missing name create the placeholder, tell the monitors vsCreated, then register a
        // one-shot on-change advice.
        if (flags & vsAdviseCreate) {
            if (m_store->typeOf(name) == 0)
                m_store->setValue(owner, name, 0, Variant::fromError(0));
            m_store->removeAdvise(name, owner);
        }
        // The store's result as it is, without error information.
        return result(m_store->advise(name, a.optional(3), owner, flags));
    }
    case dispid::DeleteCategory: {
        Args a(args, 1, 1);
        if (HRESULT shape = a.check(); shape != com::S_OK)
            return result(shape);
        return error(com::E_NOTIMPL, kStoreSource, kNotImplementedText);
    }
    case dispid::DeleteStore:
        if (!args.empty())
            return result(com::DISP_E_BADPARAMCOUNT);
        // The object stays alive after this; later calls fail with VS_NOT_CONNECTED, and attached
        // monitors lose their store.
        endStore();
        return result(com::S_OK);
    default: return result(com::DISP_E_MEMBERNOTFOUND);
    }
}

HRESULT ValueStoreObject::advise(com::CallContext& caller, std::uint32_t sinkToken, std::uint32_t& cookie)
{
    // Each sink advised on a store gets a fresh Id owned by the caller's connection.
    const std::int32_t id = m_state->allocateId(caller.connectionId());
    if (id == 0)
        return com::hr(0x80040201); // CONNECT_E_ADVISELIMIT: the Ids are used up
    // The cookie is the client Id, which is how a client learns the Id it passes to later calls.
    cookie = static_cast<std::uint32_t>(id);
    m_cookies.insert(cookie);
    // Records the sink address under the Id so that notices for the Id can reach it.
    m_state->connectClient(id, {caller.connectionId(), sinkToken});
    return com::S_OK;
}

HRESULT ValueStoreObject::unadvise(com::CallContext&, std::uint32_t cookie)
{
    // The Id stays reserved for the server's life; its sink goes when its connection does.
    return m_cookies.erase(cookie) ? com::S_OK : com::CONNECT_E_NOCONNECTION;
}

// --- Monitor ---

MonitorObject::MonitorObject(std::shared_ptr<KaploState> state)
    : m_state(std::move(state)), m_key(m_state->newMonitorKey())
{}

MonitorObject::~MonitorObject()
{
    // A started monitor leaves the store's list, unless the store has already ended along with its
    // data.
    if (m_started && m_attached && m_attached->store())
        m_attached->store()->removeMonitor(m_key);
    if (m_hasSink)
        m_state->detachMonitor(m_key);
}

com::InvokeResult MonitorObject::invoke(com::CallContext&, std::int32_t id, std::uint8_t kind,
                                        std::vector<Variant>& args)
{
    // Every monitor member is a get or method call.
    if (!isGet(kind))
        return result(com::DISP_E_MEMBERNOTFOUND);
    if (id == dispid::Connect) {
        Args a(args, 0, 2);
        std::string name;
        if (HRESULT shape = a.check(); shape != com::S_OK)
            return result(shape);
        if (!storeName(a, 0, name))
            return result(com::DISP_E_TYPEMISMATCH);
        // A second Connect answers vsAlreadyConnected, even when the attached store has since
        // ended.
        if (m_attached)
            return value(Variant::fromI4(vsAlreadyConnected));
        // A monitor never creates a store.
        m_attached = m_state->findStore(name);
        return value(Variant::fromI4(m_attached ? vsOK : vsConnectFailed));
    }
    if (id < dispid::Start || id > dispid::MonitorValue)
        return result(com::DISP_E_MEMBERNOTFOUND);
    // A store that DeleteStore ended is out of reach, as if never attached.
    StoreData* store = m_attached ? m_attached->store() : nullptr;
    switch (id) {
    case dispid::Start:
    case dispid::Stop:
        if (!args.empty())
            return result(com::DISP_E_BADPARAMCOUNT);
        if (!store)
            return error(VS_NOT_CONNECTED, kMonitorSource);
        // m_started makes Start and Stop idempotent, so the key is never listed twice.
        if (id == dispid::Start && !m_started) {
            store->addMonitor(m_key);
            m_started = true;
        } else if (id == dispid::Stop && m_started) {
            store->removeMonitor(m_key);
            m_started = false;
        }
        return result(com::S_OK);
    case dispid::ValueInfo: {
        Args a(args, 1, 2);
        if (HRESULT shape = a.check(); shape != com::S_OK)
            return result(shape);
        std::int32_t style = 0;
        // The style is read before the connection check, so a bad style gives a type mismatch even
        // when the monitor is not connected.
        if (!a.toLong(0, style))
            return result(com::DISP_E_TYPEMISMATCH);
        if (!store)
            return error(VS_NOT_CONNECTED, kMonitorSource);
        // Any second argument makes the answer an empty Variant instead of a listing.
        if (a.optional(1))
            return value(Variant());
        return value(Variant::fromBstr(store->formatValueInfo(static_cast<Style>(style))));
    }
    case dispid::MonitorValue: {
        Args a(args, 1, 1);
        // MonitorValue takes only a name, so the Id slot is not used.
        std::int32_t unused = 0;
        std::string name;
        InvokeResult failure;
        if (!readIdAndName(a, -1, 0, unused, name, failure))
            return failure;
        if (!store)
            return error(VS_NOT_CONNECTED, kMonitorSource);
        Variant stored;
        if (store->getValue(name, stored) != com::S_OK)
            return error(VS_VALUE_NOT_FOUND, kMonitorSource);
        return value(std::move(stored));
    }
    default: return result(com::DISP_E_MEMBERNOTFOUND);
    }
}

HRESULT MonitorObject::advise(com::CallContext& caller, std::uint32_t sinkToken, std::uint32_t& cookie)
{
    // A monitor has one sink; a later one replaces it.
    m_hasSink = true;
    m_state->attachMonitor(m_key, {caller.connectionId(), sinkToken});
    // The cookie is always 1, and only that value unadvises.
    cookie = 1;
    return com::S_OK;
}

HRESULT MonitorObject::unadvise(com::CallContext&, std::uint32_t cookie)
{
    if (!m_hasSink || cookie != 1)
        return com::CONNECT_E_NOCONNECTION;
    m_hasSink = false;
    m_state->detachMonitor(m_key);
    return com::S_OK;
}

} // namespace vantor::valuestore
