// Qt asks for the session's runtime folder when a window program starts and warns "QStandardPaths:
// XDG_RUNTIME_DIR not set" where none is given (a container, ssh, cron, CI). With a prefix, a
// private folder inside the prefix's runtime folder stands in. It is set up while the library
// loads, before main() builds the QApplication, so every window program gets it without a line of
// its own. Without VANTOR_PREFIX nothing changes: runtimeDir() itself follows XDG_RUNTIME_DIR
// then, and the processes of one prefix must agree on it.
#include "base/error.h"
#include "base/prefix.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace vantor::qtui {

namespace {

bool unset(const char* name)
{
    const char* value = std::getenv(name);
    return !value || !*value;
}

// Qt takes a runtime folder only when it is a folder of this user's, closed to others.
bool privateFolder(const std::filesystem::path& folder)
{
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st {};
    return ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 0777) == 0700;
}

bool setUpRuntimeFolder()
{
    if (!unset("XDG_RUNTIME_DIR") || unset("VANTOR_PREFIX"))
        return false;
    try {
        const std::filesystem::path folder = runtimeDir() / "xdg";
        return privateFolder(folder) && ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1) == 0;
    } catch (const Error&) {
        return false; // an unusable prefix: the program says so itself when it needs it
    }
}

} // namespace

} // namespace vantor::qtui

// Named for the static library's link option (--undefined), which keeps this file in a program
// that calls nothing of it.
extern "C" {
extern const bool vantor_qtui_runtime_folder_set_up;
const bool vantor_qtui_runtime_folder_set_up = vantor::qtui::setUpRuntimeFolder();
}
