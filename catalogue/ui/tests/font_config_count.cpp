// Counts the fontconfig configurations a process builds, by the opens of the configuration file
// that each build reads first ("fonts.conf", or the file FONTCONFIG_FILE names). fontconfig calls
// its own FcInitLoadConfigAndFonts directly, so a definition of that would not see its builds;
// its opens go through the C library, which this program's definitions stand in front of. The
// first build is held up for a while in the open, so that a second thread that asks fontconfig
// for a configuration meanwhile would build one of its own, as it does when the two meet by chance.
#undef _FORTIFY_SOURCE
#include "font_config_count.h"

#include <dlfcn.h>
#include <fcntl.h>

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>

namespace {

std::atomic<int> g_builds{0};

void noteOpen(const char* path)
{
    if (!path)
        return;
    const std::string_view name = std::strrchr(path, '/') ? std::strrchr(path, '/') + 1 : path;
    const char* named = std::getenv("FONTCONFIG_FILE");
    if (name != "fonts.conf" && !(named && std::strcmp(path, named) == 0))
        return;
    if (g_builds.fetch_add(1) == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

template <typename Function>
Function next(const char* name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

} // namespace

namespace kvo::ui::testing {

int FontConfigBuilds()
{
    return g_builds.load();
}

} // namespace kvo::ui::testing

extern "C" {

int open(const char* path, int flags, ...)
{
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list arguments;
        va_start(arguments, flags);
        mode = static_cast<mode_t>(va_arg(arguments, int));
        va_end(arguments);
    }
    noteOpen(path);
    static const auto real = next<int (*)(const char*, int, ...)>("open");
    return real(path, flags, mode);
}

int __open_2(const char* path, int flags)
{
    noteOpen(path);
    static const auto real = next<int (*)(const char*, int)>("__open_2");
    return real(path, flags);
}

} // extern "C"
