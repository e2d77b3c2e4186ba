// Path helpers shared by the file modules: names from data use "\" or "/", may carry a drive letter
// and may differ in case from the names on disk; search paths come from environment variables and
// configuration values.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace trevane {

// Longest path (in bytes, without terminator) that the file modules accept; longer ones fail
// rather than being cut.
constexpr size_t kMaxPath = 4095;

// The native path to hand to the system for a path from data (through the platform's path layer:
// drive letters, both separators, case-insensitive look-up of each component). nullopt when the
// path is empty, longer than kMaxPath or malformed.
std::optional<std::string> hostPath(const char* path);

// Whether `path` names an existing file system entry.
bool pathExists(const std::string& path);

// The candidate that a search path selects for `name`: the first entry of `list` (split at ";")
// under which the name exists, else the last entry's candidate.
std::string searchPathCandidate(std::string_view list, std::string_view name);

} // namespace trevane
