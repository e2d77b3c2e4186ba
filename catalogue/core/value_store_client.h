// The catalogue's client of the suite's value store: typed reads and writes under key paths,
// advices, the client id the store hands out, and the broken flag that turns the client into a
// silent no-op once a write has failed (the store went away), so that the catalogue goes on
// without the suite.
#pragma once

#include "com/hresult.h"
#include "com/variant.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace kvo {

using vantor::com::HRESULT;
using vantor::com::Variant;

// The calls the client makes on a store; the real one is a KAPLO proxy, tests use an in-memory
// store. Each returns the store's HRESULT.
class IValueStoreBackend {
public:
    virtual ~IValueStoreBackend() = default;
    virtual HRESULT typeOf(const std::string& name, std::int16_t& type) = 0;
    virtual HRESULT value(std::int32_t id, const std::string& name, Variant& out) = 0;
    virtual HRESULT putValue(std::int32_t id, const std::string& name, const Variant& value,
                             const Variant& category) = 0;
    virtual HRESULT deleteValue(const std::string& name) = 0;
    virtual HRESULT setupAdvise(std::int32_t id, const std::string& name, std::int32_t flags) = 0;
    virtual HRESULT removeAdviseOnChange(std::int32_t id, const std::string& name) = 0;
    // The client is going: disconnect its event sink, so that no event reaches it any more.
    virtual void detach() {}
};

// Continuous, on every write, on change, and create (placeholder; replaces an earlier advice).
constexpr std::int32_t kCatalogueAdviseFlags = 0x27;

class CValueStoreClient {
public:
    explicit CValueStoreClient(std::string appKey);
    virtual ~CValueStoreClient();
    CValueStoreClient(const CValueStoreClient&) = delete;
    CValueStoreClient& operator=(const CValueStoreClient&) = delete;

    // Hands the client its store; without one every call behaves as on a broken client.
    void AttachStore(std::shared_ptr<IValueStoreBackend> store);
    bool HasStore() const { return static_cast<bool>(m_store); }

    void SetAppKey(const std::string& name); // part of the client's interface; no caller here yet
    const std::string& GetAppKey() const { return m_appKey; }
    bool IsBroken() const { return m_broken; }
    // The session is ending (logout or shutdown): the client makes no further calls.
    void MarkBroken() { m_broken = true; }
    std::int32_t GetClientId() const { return m_clientId; }

    static std::string MakeKeyPath(const std::string& p1, const std::string& p2 = {}, const std::string& p3 = {},
                                   const std::string& p4 = {}, const std::string& p5 = {});

    // Store errors on reads and deletions give the empty default instead of an error: no caller
    // could handle one. A failure of the connection itself marks the client broken.
    HRESULT GetValue(const std::string& key, Variant& out);
    HRESULT PutValue(const std::string& key, const Variant& value);
    HRESULT DeleteValue(const std::string& key);
    std::int16_t GetValueType(const std::string& key);
    HRESULT SetupAdvise(const std::string& key, std::int32_t flags = kCatalogueAdviseFlags);
    HRESULT RemoveAdvise(const std::string& key);

    std::string GetString(const std::string& p1, const std::string& p2 = {}, const std::string& p3 = {},
                          const std::string& p4 = {}, const std::string& p5 = {});
    std::int16_t GetShort(const std::string& p1, const std::string& p2 = {}, const std::string& p3 = {},
                          const std::string& p4 = {}, const std::string& p5 = {});
    bool GetBool(const std::string& p1, const std::string& p2 = {}, const std::string& p3 = {},
                 const std::string& p4 = {}, const std::string& p5 = {});

    HRESULT PutString(const std::string& value, const std::string& p1, const std::string& p2 = {},
                      const std::string& p3 = {}, const std::string& p4 = {}, const std::string& p5 = {});
    HRESULT PutShort(std::int16_t value, const std::string& p1, const std::string& p2 = {}, const std::string& p3 = {},
                     const std::string& p4 = {}, const std::string& p5 = {});
    HRESULT PutLong(std::int32_t value, const std::string& p1, const std::string& p2 = {}, const std::string& p3 = {},
                    const std::string& p4 = {}, const std::string& p5 = {});
    HRESULT PutBool(bool value, const std::string& p1, const std::string& p2 = {}, const std::string& p3 = {},
                    const std::string& p4 = {}, const std::string& p5 = {});

    void DeleteAppKey(const std::string& p1, const std::string& p2 = {}, const std::string& p3 = {},
                      const std::string& p4 = {});

    // Event entry points; the event pump calls them on the user-interface thread.
    virtual void OnValueChanged(const std::string& name, const Variant& value, std::int32_t change);
    virtual void OnConnected(std::int32_t id);

protected:
    // True when the store answered; a transport failure marks the client broken.
    bool storeAnswered(HRESULT result);
    bool usable() const { return m_store && !m_broken; }
    // The key's value, or nothing when the store holds no such key.
    std::optional<Variant> readPresent(const std::string& key);

    std::string m_appKey;
    bool m_broken = false;
    std::shared_ptr<IValueStoreBackend> m_store;
    std::int32_t m_clientId = -1;
};

} // namespace kvo
