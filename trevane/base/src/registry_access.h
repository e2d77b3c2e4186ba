// The registry as the library's modules see it: the current user's keys and those of the default
// user (HKEY_USERS\.DEFAULT), read and written through the platform's registry. A failure of the
// registry itself (a damaged file, a lock) reads as a missing value and skips a write: these
// modules treat every missing value as an answer, never as an error.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace trevane {

enum class RegistryUser { Current, Default };

// The value's data as stored (a text value keeps its terminating NUL), or nullopt.
std::optional<std::string> readRegistryValue(RegistryUser user, std::string_view key, std::string_view name);

// Creates the key when needed and stores text as a REG_SZ value; false when that failed.
bool writeRegistryString(RegistryUser user, std::string_view key, std::string_view name, std::string_view text);

} // namespace trevane
