#pragma once
// D-Bus's "autolaunch" of a session bus, skipped where it cannot start one.
//
// Where no session bus is named and the user has none, D-Bus autolaunches one: it forks the
// process to run dbus-launch, which looks for a bus on the X display and starts one if there is
// none. Qt asks for the session bus when it shows the first window (for its accessibility
// bridge), so a program under an X server without a session bus forks there once, whether or not
// dbus-launch is installed. Without it the fork can only fail, and in a large process with busy
// threads it holds the first window up by about ten milliseconds (the copy, the child's faults,
// the parent's faults afterwards).
#include <filesystem>
#include <string>
#include <vector>

namespace vantor::qtui {

// What D-Bus goes by to find the session bus, each empty where it is not set.
struct SessionBusHints {
    std::string address;    // DBUS_SESSION_BUS_ADDRESS
    std::string runtimeDir; // XDG_RUNTIME_DIR, which may hold the user's bus, "bus"
    std::string path;       // PATH, searched for dbus-launch
    std::string display;    // DISPLAY: without it D-Bus does not autolaunch at all

    static SessionBusHints fromEnvironment();
};

// The folders D-Bus runs dbus-launch from before it searches PATH.
const std::vector<std::filesystem::path>& defaultLauncherFolders();

// Whether D-Bus may find or start a session bus: one is named, the user's bus socket is there,
// or dbus-launch is an executable file in one of `launcherFolders` or on the path. An empty entry
// of the path is the current folder, as for execvp.
bool sessionBusMayBeFound(const SessionBusHints& hints, const std::vector<std::filesystem::path>& launcherFolders);

// Under an X display where no session bus may be found, sets DBUS_SESSION_BUS_ADDRESS to
// "disabled:", an address D-Bus refuses at once, so that no one forks for it. Changes the
// environment: call before the process starts a thread. The programs it starts inherit the
// setting, and could not have found a bus either.
void skipHopelessSessionBusAutolaunch();

} // namespace vantor::qtui
