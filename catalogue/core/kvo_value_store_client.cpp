#include "core/kvo_value_store_client.h"

namespace kvo {

HRESULT CKVOValueStoreClient::PutAppString(const std::string& value, const std::string& p1, const std::string& p2,
                                           const std::string& p3, const std::string& p4)
{
    return PutString(value, m_appKey, p1, p2, p3, p4);
}

HRESULT CKVOValueStoreClient::PutAppBool(bool value, const std::string& p1, const std::string& p2,
                                         const std::string& p3, const std::string& p4)
{
    return PutBool(value, m_appKey, p1, p2, p3, p4);
}

HRESULT CKVOValueStoreClient::PutAppLong(std::int32_t value, const std::string& p1, const std::string& p2,
                                         const std::string& p3, const std::string& p4)
{
    return PutLong(value, m_appKey, p1, p2, p3, p4);
}

HRESULT CKVOValueStoreClient::PutAppShort(std::int16_t value, const std::string& p1, const std::string& p2,
                                          const std::string& p3, const std::string& p4)
{
    return PutShort(value, m_appKey, p1, p2, p3, p4);
}

std::string CKVOValueStoreClient::GetAppString(const std::string& p1, const std::string& p2, const std::string& p3,
                                               const std::string& p4)
{
    return GetString(m_appKey, p1, p2, p3, p4);
}

bool CKVOValueStoreClient::GetAppBool(const std::string& p1, const std::string& p2, const std::string& p3,
                                      const std::string& p4)
{
    return GetBool(m_appKey, p1, p2, p3, p4);
}

std::int16_t CKVOValueStoreClient::GetAppShort(const std::string& p1, const std::string& p2, const std::string& p3,
                                               const std::string& p4)
{
    return GetShort(m_appKey, p1, p2, p3, p4);
}

void CKVOValueStoreClient::SetContextItem(const std::string& item, const std::string& value)
{
    std::string list = GetAppString("Context");
    if (list.find(item) == std::string::npos) {
        if (!list.empty())
            list += ',';
        list += item;
    }
    PutAppString(list, "Context");
    PutAppString(value, "Context/" + item);
}

void CKVOValueStoreClient::RemoveContextItem(const std::string& item)
{
    DeleteAppKey("Context/" + item);
    std::string list = GetAppString("Context");
    const std::size_t at = list.find(item);
    if (at == std::string::npos)
        return;
    std::size_t begin = at;
    std::size_t end = at + item.size();
    if (end < list.size() && list[end] == ',')
        ++end;
    else if (begin > 0 && list[begin - 1] == ',')
        --begin;
    list.erase(begin, end - begin);
    PutAppString(list, "Context");
}

void CKVOValueStoreClient::OnConnected(std::int32_t id)
{
    const DeliveryScope delivering(m_delivering);
    CValueStoreClient::OnConnected(id);
    m_connected = true;
}

} // namespace kvo
