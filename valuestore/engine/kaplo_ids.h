// Identities of the value store server's classes and interfaces and the DISPIDs of their members
// and events; clients and server share them.
#pragma once

#include "com/guid.h"

#include <cstdint>

namespace vantor::valuestore {

inline const com::Guid kLibraryId = com::guidOf("{C32B8AF6-094E-11D4-B4C7-00C04F4B07C4}");
inline const com::Guid kAppId = com::guidOf("{C32B8AF7-094E-11D4-B4C7-00C04F4B07C4}");

inline const com::Guid CLSID_StoreManager = com::guidOf("{C32B8B03-094E-11D4-B4C7-00C04F4B07C4}");
inline const com::Guid IID_IStoreManager = com::guidOf("{C32B8B02-094E-11D4-B4C7-00C04F4B07C4}");
inline const com::Guid DIID_IStoreManagerEvents = com::guidOf("{C32B8B04-094E-11D4-B4C7-00C04F4B07C4}");
inline const com::Guid CLSID_ValueStoreAsync = com::guidOf("{C32B8B06-094E-11D4-B4C7-00C04F4B07C4}");
inline const com::Guid IID_IValueStoreAsync = com::guidOf("{C32B8B05-094E-11D4-B4C7-00C04F4B07C4}");
inline const com::Guid DIID_IValueStoreAsyncEvents = com::guidOf("{C32B8B07-094E-11D4-B4C7-00C04F4B07C4}");
inline const com::Guid CLSID_Monitor = com::guidOf("{C32B8B09-094E-11D4-B4C7-00C04F4B07C4}");
inline const com::Guid IID_IMonitor = com::guidOf("{C32B8B08-094E-11D4-B4C7-00C04F4B07C4}");
inline const com::Guid DIID_IMonitorEvents = com::guidOf("{C32B8B0A-094E-11D4-B4C7-00C04F4B07C4}");

inline const com::Guid IID_IUnknown = com::guidOf("{00000000-0000-0000-C000-000000000046}");
inline const com::Guid IID_IDispatch = com::guidOf("{00020400-0000-0000-C000-000000000046}");

// The socket and lock names of the server in the runtime folder.
constexpr const char* kServerName = "kaplo";
constexpr const char* kServerProgram = "KAPLO.EXE";

namespace dispid {
// IStoreManager
constexpr std::int32_t GetStore = 1;
constexpr std::int32_t Stores = 2;
constexpr std::int32_t StoreInfo = 3;
// IValueStoreAsync
constexpr std::int32_t TypeOf = 1;
constexpr std::int32_t Value = 2;
constexpr std::int32_t CategoryOf = 3;
constexpr std::int32_t AdviseOnChange = 4;
constexpr std::int32_t DeleteValue = 5;
constexpr std::int32_t DeleteCategory = 6;
constexpr std::int32_t DeleteStore = 7;
constexpr std::int32_t AdviseOnChangeContinuous = 8;
constexpr std::int32_t RemoveAdviseOnChange = 9;
constexpr std::int32_t SetupAdvise = 10;
// IMonitor
constexpr std::int32_t Connect = 1;
constexpr std::int32_t Start = 2;
constexpr std::int32_t Stop = 3;
constexpr std::int32_t ValueInfo = 4;
constexpr std::int32_t MonitorValue = 5;
// Events: StoreUpdate of the manager; ValueChanged and Connected of a store; ValueChanged of a monitor.
constexpr std::int32_t StoreUpdate = 1;
constexpr std::int32_t ValueChanged = 1;
constexpr std::int32_t Connected = 2;
} // namespace dispid

} // namespace vantor::valuestore
