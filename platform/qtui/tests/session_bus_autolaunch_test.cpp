// Whether D-Bus may find a session bus (a named address, the user's bus socket, dbus-launch in its
// folders or on the path), and the start-up step that sets "disabled:" where it may not.
#include "qtui/session_bus_autolaunch.h"

#include "testing/scoped_env.h"
#include "testing/test_prefix.h"

#include <cstdlib>
#include <optional>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace vantor::qtui {
namespace {

namespace fs = std::filesystem;
using vantor::testing::prefix;
using vantor::testing::ScopedEnv;
using vantor::testing::writeFile;

// A fake dbus-launch, executable or not.
void placeLauncher(const fs::path& folder, bool executable)
{
    // The script only exits 1; the test depends only on whether the file is there and has its
    // execute bit (0755 versus 0644).
    writeFile(folder / "dbus-launch", "#!/bin/sh\nexit 1\n");
    ::chmod((folder / "dbus-launch").c_str(), executable ? 0755 : 0644);
}

TEST(SessionBusMayBeFound, FromTheAddressTheUsersBusOrALauncher)
{
    // Each case gives an address (empty counts as none), whether the user's bus socket exists,
    // where a launcher is placed and the result expected.
    enum class Launcher { None, OnPath, InFolder, NotExecutable, InSecondPathEntry };
    struct Case {
        const char* what;
        const char* address;
        bool userBus;
        Launcher launcher;
        bool expected;
    };
    const Case cases[] = {
        {"named address", "unix:path=/run/user/1000/bus", false, Launcher::None, true},
        {"empty address counts as none", "", false, Launcher::None, false},
        {"user's bus socket", "", true, Launcher::None, true},
        {"launcher on the path", "", false, Launcher::OnPath, true},
        {"launcher in the second path entry", "", false, Launcher::InSecondPathEntry, true},
        {"launcher in a launcher folder", "", false, Launcher::InFolder, true},
        {"launcher that cannot be run", "", false, Launcher::NotExecutable, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a numbered root of its own, so files from an earlier case cannot satisfy
        // a later one.
        const fs::path root = prefix() / std::to_string(n++);
        const fs::path runtime = root / "runtime", onPath = root / "bin", second = root / "bin2",
                       folder = root / "folder";
        for (const auto& dir : {runtime, onPath, second, folder})
            fs::create_directories(dir);
        if (c.userBus)
            writeFile(runtime / "bus", "");
        // NotExecutable places the launcher on the path with mode 0644, so only the execute bit
        // separates it from OnPath.
        if (c.launcher == Launcher::OnPath || c.launcher == Launcher::NotExecutable)
            placeLauncher(onPath, c.launcher == Launcher::OnPath);
        if (c.launcher == Launcher::InSecondPathEntry)
            placeLauncher(second, true);
        if (c.launcher == Launcher::InFolder)
            placeLauncher(folder, true);
        // The path joins two entries with ':', so a launcher only in the second entry must still
        // be found. The launcher folder is passed on its own.
        const SessionBusHints hints{c.address, runtime.string(), onPath.string() + ":" + second.string(), ":0"};
        EXPECT_EQ(sessionBusMayBeFound(hints, {folder}), c.expected);
    }
}

TEST(SessionBusMayBeFound, AFolderNamedLikeTheLauncherIsNoLauncher)
{
    // A directory that has the launcher's name and sits on the path.
    fs::create_directories(prefix() / "bin" / "dbus-launch");
    const SessionBusHints hints{"", (prefix() / "runtime").string(), (prefix() / "bin").string(), ":0"};
    EXPECT_FALSE(sessionBusMayBeFound(hints, {}));
}

TEST(SkipHopelessSessionBusAutolaunch, DisablesTheBusOnlyUnderADisplayWhereNoneMayBeFound)
{
    // An executable dbus-launch in a default folder makes a bus always findable, so the disabling
    // step could not be seen.
    for (const auto& folder : defaultLauncherFolders())
        if (::access((folder / "dbus-launch").c_str(), X_OK) == 0)
            GTEST_SKIP() << "dbus-launch is installed here: a session bus may always be started";
    fs::create_directories(prefix() / "bin");
    // The path holds only an empty folder, the runtime folder has no bus socket yet and no address
    // is set, so nothing can be found.
    const ScopedEnv path("PATH", (prefix() / "bin").string());
    const ScopedEnv runtime("XDG_RUNTIME_DIR", prefix().string());
    const ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
    {
        const ScopedEnv display("DISPLAY", std::nullopt);
        skipHopelessSessionBusAutolaunch();
        // Without DISPLAY the step leaves the address unset.
        EXPECT_EQ(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr) << "no display, no autolaunch to skip";
    }
    const ScopedEnv display("DISPLAY", ":99");
    skipHopelessSessionBusAutolaunch();
    ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr);
    // With a display and nothing to find, the address becomes "disabled:".
    EXPECT_STREQ(std::getenv("DBUS_SESSION_BUS_ADDRESS"), "disabled:");
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");

    // A bus socket now sits in XDG_RUNTIME_DIR, so the step leaves the address unset.
    writeFile(prefix() / "bus", "");
    skipHopelessSessionBusAutolaunch();
    EXPECT_EQ(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr) << "the user's bus is left to D-Bus";
}

} // namespace
} // namespace vantor::qtui
