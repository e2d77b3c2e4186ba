// The figures of the about box: available memory and the free space of the current folder's
// file system, in kilobytes and 64 bits (a 32-bit product of clusters and bytes overflows past 4 GB).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace kvo {

// "MemAvailable" of a meminfo text, in kilobytes; nothing when the line is missing or malformed.
std::optional<std::uint64_t> ParseMemAvailableKb(std::string_view meminfo);
// The same from /proc/meminfo.
std::optional<std::uint64_t> AvailableMemoryKb();

// Free space (available to this user) of the file system holding `folder`, in kilobytes.
std::optional<std::uint64_t> FreeDiskSpaceKb(const std::filesystem::path& folder);

// The drive letter of a folder: the one its Windows form names, "C" when it lies under no drive.
char DriveLetterOf(const std::filesystem::path& folder);

} // namespace kvo
