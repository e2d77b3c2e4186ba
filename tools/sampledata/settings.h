// The catalogue's settings in the sample installation: the values under the two editions'
// settings keys of the local machine, with the paths of the sample's folders.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace sampledata {

struct SettingValue {
    std::string key; // below HKEY_LOCAL_MACHINE
    std::string name;
    std::variant<std::string, std::uint32_t> value; // REG_SZ or REG_DWORD
};

inline constexpr const char* kFirstEditionKey = "Software\\Vantor\\KVO\\Settings";
inline constexpr const char* kSecondEditionKey = "Software\\Vantor\\YRN\\Settings";

// Values that both editions read from the first edition's key live only there; the rest are
// under each edition's own key.
std::vector<SettingValue> sampleSettings();

// Writes the settings into the registry of the current VANTOR_PREFIX (HKEY_LOCAL_MACHINE).
// Throws vantor::Error when the registry cannot be written.
void writeSettingsToRegistry(const std::vector<SettingValue>& settings);

// The settings as a registry export file (".reg", version 5 format), for people and for `vreg import`.
std::string settingsAsRegFile(const std::vector<SettingValue>& settings);

} // namespace sampledata
