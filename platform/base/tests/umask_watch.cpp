// umask_watch.so, preloaded into a program under test (LD_PRELOAD) with VANTOR_UMASK_WATCH naming
// a log: appends "loaded PID" when it comes into a process, and "umask PID THREADS" for every call
// of umask, THREADS being the number of the process's threads at that moment, before passing the
// call on. Setting the umask while a second thread runs could give a file that thread creates in
// that instant the wrong permissions; the log shows whether a program ever does.
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int threadCount()
{
    DIR* tasks = ::opendir("/proc/self/task");
    if (!tasks)
        return -1;
    int count = 0;
    while (const dirent* entry = ::readdir(tasks))
        if (entry->d_name[0] != '.')
            ++count;
    ::closedir(tasks);
    return count;
}

// One write of the whole line, appended: lines of several processes do not mix.
void appendLine(const char* line, int length)
{
    const char* log = std::getenv("VANTOR_UMASK_WATCH");
    if (!log || !*log || length <= 0)
        return;
    const int fd = ::open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    [[maybe_unused]] const ssize_t written = ::write(fd, line, static_cast<std::size_t>(length));
    ::close(fd);
}

[[gnu::constructor]] void announce()
{
    char line[64];
    appendLine(line, std::snprintf(line, sizeof line, "loaded %ld\n", static_cast<long>(::getpid())));
}

} // namespace

extern "C" mode_t umask(mode_t mask)
{
    using Umask = mode_t (*)(mode_t);
    static const auto real = reinterpret_cast<Umask>(::dlsym(RTLD_NEXT, "umask"));
    char line[64];
    appendLine(line, std::snprintf(line, sizeof line, "umask %ld %d\n", static_cast<long>(::getpid()), threadCount()));
    return real(mask);
}
