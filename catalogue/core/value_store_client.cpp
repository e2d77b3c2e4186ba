/*
 * Wraps an IValueStoreBackend for the catalogue. Every call first checks usable(), a store
 * attached and not broken, and otherwise returns S_OK, 0 or an empty value without touching the
 * store. storeAnswered sorts results: the store's refusal range leaves the client working, and any
 * other failure latches m_broken. PutValue latches it on any failure at all. The typed getters and
 * putters build the key with MakeKeyPath and read through readPresent, which asks for the key's
 * type first so absent keys give defaults.
 */
#include "core/value_store_client.h"

#include "base/text.h"

namespace kvo {

namespace {

// The store's own refusals (0x80041001-0x80041004) leave the connection intact; any other
// failure means the server or the connection is gone.
bool isStoreRefusal(HRESULT result)
{
    // Compared as unsigned 32-bit bits, so the range test does not depend on the signedness of
    // HRESULT.
    const auto bits = static_cast<std::uint32_t>(result);
    return bits >= 0x80041001u && bits <= 0x80041004u;
}

} // namespace

CValueStoreClient::CValueStoreClient(std::string appKey) : m_appKey(std::move(appKey)) {}

CValueStoreClient::~CValueStoreClient()
{
    // Disconnects the store's event sink so no event arrives at a destroyed client.
    if (m_store)
        m_store->detach();
}

void CValueStoreClient::AttachStore(std::shared_ptr<IValueStoreBackend> store)
{
    // Only a different store is detached. Re-attaching the same one keeps its sink, and the broken
    // flag and client id stay as they were.
    if (m_store && m_store != store)
        m_store->detach();
    m_store = std::move(store);
}

void CValueStoreClient::SetAppKey(const std::string& name)
{
    // Example: "Yrn" and "yrn" both become "YRN".
    m_appKey = vantor::toUpperAscii(name);
}

std::string CValueStoreClient::MakeKeyPath(const std::string& p1, const std::string& p2, const std::string& p3,
                                           const std::string& p4, const std::string& p5)
{
    // p1 is copied even when empty, so it always leads the path.
    std::string key = p1;
    for (const std::string* part : {&p2, &p3, &p4, &p5}) {
        if (!part->empty()) {
            key += '/';
            key += *part;
        }
    }
    return key;
}

bool CValueStoreClient::storeAnswered(HRESULT result)
{
    // No code in this file clears m_broken once it is set.
    if (vantor::com::succeeded(result))
        return true;
    if (!isStoreRefusal(result))
        m_broken = true;
    return false;
}

HRESULT CValueStoreClient::GetValue(const std::string& key, Variant& out)
{
    if (!usable())
        return vantor::com::S_OK;
    // The value is read into a temporary, so out keeps its old contents whenever the store fails.
    Variant read;
    const HRESULT result = m_store->value(m_clientId, key, read);
    if (storeAnswered(result))
        out = std::move(read);
    return result;
}

HRESULT CValueStoreClient::PutValue(const std::string& key, const Variant& value)
{
    if (!usable())
        return vantor::com::S_OK;
    // Unlike reads, any write failure breaks the client, refusals included. The category argument
    // is always an I2 zero.
    const HRESULT result = m_store->putValue(m_clientId, key, value, Variant::fromI2(0));
    if (vantor::com::failed(result))
        m_broken = true;
    return result;
}

HRESULT CValueStoreClient::DeleteValue(const std::string& key)
{
    if (!usable())
        return vantor::com::S_OK;
    const HRESULT result = m_store->deleteValue(key);
    storeAnswered(result);
    return result;
}

// Returns 0 when unusable, when the store fails, or when it reports no type. readPresent and
// DeleteAppKey treat 0 as "key absent".
std::int16_t CValueStoreClient::GetValueType(const std::string& key)
{
    if (!usable())
        return 0;
    std::int16_t type = 0;
    if (!storeAnswered(m_store->typeOf(key, type)))
        return 0;
    return type;
}

HRESULT CValueStoreClient::SetupAdvise(const std::string& key, std::int32_t flags)
{
    // An advice is worthless on a dead connection, and one made before the store named this
    // client is never delivered.
    if (!usable() || m_clientId == -1)
        return vantor::com::S_OK;
    const HRESULT result = m_store->setupAdvise(m_clientId, key, flags);
    storeAnswered(result);
    return result;
}

HRESULT CValueStoreClient::RemoveAdvise(const std::string& key)
{
    if (!usable())
        return vantor::com::S_OK;
    const HRESULT result = m_store->removeAdviseOnChange(m_clientId, key);
    storeAnswered(result);
    return result;
}

// Two store calls: the type, then the value. If GetValue fails after a non-zero type, a
// default-constructed Variant is returned.
std::optional<Variant> CValueStoreClient::readPresent(const std::string& key)
{
    if (GetValueType(key) == 0)
        return std::nullopt;
    Variant value;
    GetValue(key, value);
    return value;
}

std::string CValueStoreClient::GetString(const std::string& p1, const std::string& p2, const std::string& p3,
                                         const std::string& p4, const std::string& p5)
{
    const auto value = readPresent(MakeKeyPath(p1, p2, p3, p4, p5));
    return value ? vantor::com::toText(*value) : std::string();
}

std::int16_t CValueStoreClient::GetShort(const std::string& p1, const std::string& p2, const std::string& p3,
                                         const std::string& p4, const std::string& p5)
{
    const auto value = readPresent(MakeKeyPath(p1, p2, p3, p4, p5));
    return value ? vantor::com::toShort(*value) : std::int16_t{0};
}

bool CValueStoreClient::GetBool(const std::string& p1, const std::string& p2, const std::string& p3,
                                const std::string& p4, const std::string& p5)
{
    const auto value = readPresent(MakeKeyPath(p1, p2, p3, p4, p5));
    return value && vantor::com::toBool(*value);
}

HRESULT CValueStoreClient::PutString(const std::string& value, const std::string& p1, const std::string& p2,
                                     const std::string& p3, const std::string& p4, const std::string& p5)
{
    return PutValue(MakeKeyPath(p1, p2, p3, p4, p5), Variant::fromBstr(value));
}

HRESULT CValueStoreClient::PutShort(std::int16_t value, const std::string& p1, const std::string& p2,
                                    const std::string& p3, const std::string& p4, const std::string& p5)
{
    return PutValue(MakeKeyPath(p1, p2, p3, p4, p5), Variant::fromI2(value));
}

HRESULT CValueStoreClient::PutLong(std::int32_t value, const std::string& p1, const std::string& p2,
                                   const std::string& p3, const std::string& p4, const std::string& p5)
{
    return PutValue(MakeKeyPath(p1, p2, p3, p4, p5), Variant::fromI4(value));
}

HRESULT CValueStoreClient::PutBool(bool value, const std::string& p1, const std::string& p2, const std::string& p3,
                                   const std::string& p4, const std::string& p5)
{
    // Suite programs compare the stored 16-bit value with 1.
    return PutValue(MakeKeyPath(p1, p2, p3, p4, p5), Variant::fromBoolRaw(value ? 1 : 0));
}

void CValueStoreClient::DeleteAppKey(const std::string& p1, const std::string& p2, const std::string& p3,
                                     const std::string& p4)
{
    // Prefixed with the application key. The deletion is only sent when the key has a type, so
    // absent keys cost no delete call.
    const std::string key = MakeKeyPath(m_appKey, p1, p2, p3, p4);
    if (GetValueType(key) != 0)
        DeleteValue(key);
}

// Empty in this class; subclasses override it to react to advised keys.
void CValueStoreClient::OnValueChanged(const std::string&, const Variant&, std::int32_t) {}

void CValueStoreClient::OnConnected(std::int32_t id)
{
    // Until this runs the id is -1, and SetupAdvise makes no call on the store.
    m_clientId = id;
}

} // namespace kvo
