// Path helpers shared by the file modules: names from data use "\" or "/" and may differ in case
// from the names on disk; search paths come from environment variables and configuration values.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace trevane {

// Longest path (in bytes, without terminator) that the file modules accept; longer ones fail
// rather than being cut.
constexpr size_t kMaxPath = 4095;

// The path to hand to the system for `path`: "\" separates like "/", and each component that does
// not exist under its exact name is replaced by an entry of its folder whose name differs only in
// ASCII case (the first in folder order), so that files named on Windows are found. A component
// without such an entry stays as written (a file about to be created). nullopt when the path is
// empty or longer than kMaxPath.
std::optional<std::string> hostPath(const char* path);

// Whether `path` names an existing file system entry (after hostPath).
bool pathExists(const std::string& path);

// directory joined with name by "/" (none after an empty directory or one ending in "/", "\" or ":").
std::string joinPath(std::string_view directory, std::string_view name);

// The candidate that a search path selects for `name`: the first entry of `list` (split at ";")
// under which the name exists, else the last entry's candidate.
std::string searchPathCandidate(std::string_view list, std::string_view name);

} // namespace trevane
