// The catalogue's own client: keys below the program's application key ("KVO" or "YRN"), the
// connected flag the view waits for, and the program's context items that the suite toolbar hands
// to the other programs on a switch.
#pragma once

#include "value_store_client.h"

namespace kvo {

class CKVOValueStoreClient : public CValueStoreClient {
public:
    explicit CKVOValueStoreClient(std::string appKey) : CValueStoreClient(std::move(appKey)) {}

    bool IsConnected() const { return m_connected; }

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

    void SetContextItem(const std::string& item, const std::string& value);
    void RemoveContextItem(const std::string& item);

    void OnConnected(std::int32_t id) override;

protected:
    bool m_connected = false;
};

} // namespace kvo
