// The catalogue's own client: keys below the program's application key ("KVO" or "YRN"), the
// connected flag the view waits for, and the program's context items that the suite toolbar hands
// to the other programs on a switch.
#pragma once

#include "core/value_store_client.h"

#include "core/document_services.h"

#include "core/suite_host.h"

#include <filesystem>
#include <optional>

namespace kvo {

class CKVOValueStoreClient : public CValueStoreClient, public IContextItems {
public:
    explicit CKVOValueStoreClient(std::string appKey) : CValueStoreClient(std::move(appKey)) {}

    bool IsConnected() const { return m_connected; }
    // True while the client hands an event of the store to the catalogue: the store's call is
    // waiting for it, so nothing should write to the store from here (Windows' InSendMessage).
    bool IsDeliveringEvent() const { return m_delivering > 0; }

    HRESULT PutAppString(const std::string& value, const std::string& p1, const std::string& p2 = {},
                         const std::string& p3 = {}, const std::string& p4 = {});
    HRESULT PutAppBool(bool value, const std::string& p1, const std::string& p2 = {}, const std::string& p3 = {},
                       const std::string& p4 = {});
    HRESULT PutAppLong(std::int32_t value, const std::string& p1, const std::string& p2 = {},
                       const std::string& p3 = {}, const std::string& p4 = {});
    HRESULT PutAppShort(std::int16_t value, const std::string& p1, const std::string& p2 = {},
                        const std::string& p3 = {}, const std::string& p4 = {});
    std::string GetAppString(const std::string& p1, const std::string& p2 = {}, const std::string& p3 = {},
                             const std::string& p4 = {});
    bool GetAppBool(const std::string& p1, const std::string& p2 = {}, const std::string& p3 = {},
                    const std::string& p4 = {});
    std::int16_t GetAppShort(const std::string& p1, const std::string& p2 = {}, const std::string& p3 = {},
                             const std::string& p4 = {});

    void SetContextItem(const std::string& item, const std::string& value) override;
    void RemoveContextItem(const std::string& item) override;

    void OnConnected(std::int32_t id) override;
    void OnValueChanged(const std::string& name, const Variant& value, std::int32_t change) override;

    // The catalogue's windows and pages; without one, registration and dispatch do nothing.
    void SetHost(ISuiteHost* host) { m_host = host; }

    // Announces the catalogue in the suite: About keys, actions, context, take-over of the
    // host's and toolbar's state, service claims, server starts and advices, in that order.
    void RegisterClient();

    void RequestQelPartNumbers();
    void RequestPricePartNumbers();
    void SendQelPartNumber(const std::string& partNo);
    void SendPricePartNumber(const std::string& partNo);
    void ShowPartInQel(const std::string& partNo);
    void EndPartNumberRequests();

    bool IsQelOpen() const { return m_qelOpen; }
    bool IsPriceOpen() const { return m_priceOpen; }
    const std::string& GetQelRequestKey() const { return m_qelRequestKey; }
    const std::string& GetPriceRequestKey() const { return m_priceRequestKey; }

    // The native program file of a server path from the store, or nothing when it may not be
    // started. Anyone who can write the store can put a path there, so only an absolute path is
    // taken: Windows form with a drive ("C:\Suite\Valmar.exe", mapped through the path layer,
    // names matched without regard to case) or native ("/opt/suite/valmar"); it must name an
    // existing regular file that this user may execute.
    static std::optional<std::filesystem::path> CheckServerPath(const std::string& path);

protected:
    struct DeliveryScope {
        explicit DeliveryScope(int& depth) : m_depth(depth) { ++m_depth; }
        ~DeliveryScope() { --m_depth; }
        DeliveryScope(const DeliveryScope&) = delete;
        DeliveryScope& operator=(const DeliveryScope&) = delete;
        int& m_depth;
    };
    std::string textOf(const Variant& value) const;
    // The key's text when it holds a string; nothing for a missing key or a value of another type.
    // One type query and one read, where a type test followed by GetString would ask twice.
    std::optional<std::string> storedText(const std::string& key);
    void startServer(const std::string& name);
    void resetStalePickListMirror();
    void putInStoredType(const std::string& key, std::int32_t value, std::int16_t otherwise);
    bool claimService(const std::string& serviceKey, const std::string& requestName, const std::string& peer,
                      bool& open, std::string& requestKey, std::string& replyKey);

    bool m_connected = false;
    int m_delivering = 0;
    bool m_qelOpen = false;
    std::string m_qelRequestKey;
    std::string m_qelReplyKey;
    bool m_priceOpen = false;
    std::string m_priceRequestKey;
    std::string m_priceReplyKey;
    ISuiteHost* m_host = nullptr;
};

// Starts a program that CheckServerPath accepted: detached, by its argument vector with no
// arguments, never through a shell. False when it could not be started.
bool StartSuiteProgram(const std::filesystem::path& program);

} // namespace kvo
