/*
 * Reads the about-box figures. ParseMemAvailableKb scans a meminfo text line by line for the
 * MemAvailable entry, and AvailableMemoryKb passes it the whole of /proc/meminfo. FreeDiskSpaceKb
 * asks statvfs for the space left to ordinary users on the folder's file system. DriveLetterOf
 * turns a folder into an upper-case drive letter through its Windows form. The three figures
 * return nothing when their source fails, while the drive letter falls back to 'C'.
 */
#include "core/system_info.h"

#include "path/path.h"

#include <cctype>
#include <charconv>
#include <fstream>
#include <sstream>
#include <sys/statvfs.h>

namespace kvo {

std::optional<std::uint64_t> ParseMemAvailableKb(std::string_view meminfo)
{
    constexpr std::string_view key = "MemAvailable:";
    std::size_t at = 0;
    // Each pass takes one line and moves past its newline. A last line with no newline ends at the
    // text's end, so a file without a trailing newline still counts.
    while (at < meminfo.size()) {
        std::size_t end = meminfo.find('\n', at);
        if (end == std::string_view::npos)
            end = meminfo.size();
        std::string_view line = meminfo.substr(at, end - at);
        at = end + 1;
        // Only a line that starts with the whole key, colon included, is read. Lines such as
        // "MemTotal:" are skipped.
        if (line.substr(0, key.size()) != key)
            continue;
        line.remove_prefix(key.size());
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        std::uint64_t value = 0;
        auto [rest, error] = std::from_chars(line.data(), line.data() + line.size(), value);
        // A failed parse covers both no digits at all (as in "lots") and a number too large for 64
        // bits.
        if (error != std::errc() || rest == line.data())
            return std::nullopt;
        std::string_view unit(rest, static_cast<std::size_t>(line.data() + line.size() - rest));
        while (!unit.empty() && unit.front() == ' ')
            unit.remove_prefix(1);
        // The unit must be exactly "kB" or absent. For example "12 MB" gives nothing rather than a
        // wrongly scaled figure.
        if (unit != "kB" && !unit.empty())
            return std::nullopt;
        // The first MemAvailable line decides the result, and any later one is never looked at.
        return value;
    }
    return std::nullopt;
}

std::optional<std::uint64_t> AvailableMemoryKb()
{
    std::ifstream in("/proc/meminfo");
    if (!in)
        return std::nullopt;
    std::stringstream text;
    text << in.rdbuf();
    return ParseMemAvailableKb(text.str());
}

std::optional<std::uint64_t> FreeDiskSpaceKb(const std::filesystem::path& folder)
{
    struct statvfs fs {};
    if (::statvfs(folder.c_str(), &fs) != 0)
        return std::nullopt;
    // Both factors are widened before the multiplication. For example, 1,000,000 free blocks of
    // 4096 bytes is 4,096,000,000 bytes, which is 4,000,000 kB.
    return static_cast<std::uint64_t>(fs.f_bavail) * static_cast<std::uint64_t>(fs.f_frsize) / 1024u;
}

char DriveLetterOf(const std::filesystem::path& folder)
{
    std::string windows;
    try {
        // Any exception from the path conversion is taken as "no drive" and gives the default
        // letter.
        windows = vantor::windowsPath(folder);
    } catch (...) {
        return 'C';
    }
    // The form must start with a letter followed by a colon. For example "d:\TOVI" gives 'D', and
    // a Windows form without a drive prefix gives 'C'.
    if (windows.size() >= 2 && windows[1] == ':' && std::isalpha(static_cast<unsigned char>(windows[0])))
        return static_cast<char>(std::toupper(static_cast<unsigned char>(windows[0])));
    return 'C';
}

} // namespace kvo
