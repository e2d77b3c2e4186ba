#include "qtui/session_bus_autolaunch.h"

#include <cstdlib>
#include <string_view>
#include <system_error>

#include <unistd.h>

namespace vantor::qtui {

namespace {

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool executableFile(const std::filesystem::path& file)
{
    std::error_code error;
    return std::filesystem::is_regular_file(file, error) && ::access(file.c_str(), X_OK) == 0;
}

bool launcherOnPath(std::string_view path)
{
    while (true) {
        const std::size_t colon = path.find(':');
        const std::string_view entry = path.substr(0, colon);
        if (executableFile(std::filesystem::path(entry.empty() ? "." : entry) / "dbus-launch"))
            return true;
        if (colon == std::string_view::npos)
            return false;
        path.remove_prefix(colon + 1);
    }
}

} // namespace

SessionBusHints SessionBusHints::fromEnvironment()
{
    return {environment("DBUS_SESSION_BUS_ADDRESS"), environment("XDG_RUNTIME_DIR"), environment("PATH"),
            environment("DISPLAY")};
}

const std::vector<std::filesystem::path>& defaultLauncherFolders()
{
    static const std::vector<std::filesystem::path> folders{"/usr/bin", "/usr/local/bin", "/bin"};
    return folders;
}

bool sessionBusMayBeFound(const SessionBusHints& hints, const std::vector<std::filesystem::path>& launcherFolders)
{
    // An empty address counts as none: D-Bus then autolaunches as well.
    if (!hints.address.empty())
        return true;
    std::error_code error;
    // Only a socket of the user's is taken, but anything there is left to D-Bus to judge.
    if (!hints.runtimeDir.empty() &&
        std::filesystem::symlink_status(std::filesystem::path(hints.runtimeDir) / "bus", error).type() !=
            std::filesystem::file_type::not_found)
        return true;
    for (const auto& folder : launcherFolders)
        if (executableFile(folder / "dbus-launch"))
            return true;
    return !hints.path.empty() && launcherOnPath(hints.path);
}

void skipHopelessSessionBusAutolaunch()
{
    const SessionBusHints hints = SessionBusHints::fromEnvironment();
    if (hints.display.empty() || sessionBusMayBeFound(hints, defaultLauncherFolders()))
        return;
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}

} // namespace vantor::qtui
