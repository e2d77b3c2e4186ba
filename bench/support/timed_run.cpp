// timed_run [--in FILE] COMMAND [ARG...]: runs COMMAND once, its standard input from FILE (or
// /dev/null), its output to /dev/null, and prints "WALL_MS CPU_MS READ_MB EXIT": the wall time from
// the spawn to the reaping of the process, its processor time (user and system) and the megabytes
// it read from the disk, as the kernel accounted them for the process (wait4). The side-by-side
// scripts time both sides with it, so that no shell command (a clock read, a file read) falls into
// one side's time: on a loaded machine each of those takes tens of milliseconds.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

extern char** environ;

namespace {

double milliseconds(const timespec& from, const timespec& to)
{
    return static_cast<double>(to.tv_sec - from.tv_sec) * 1e3 + static_cast<double>(to.tv_nsec - from.tv_nsec) / 1e6;
}

double milliseconds(const timeval& t)
{
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
}

} // namespace

int main(int argc, char** argv)
{
    int first = 1;
    const char* input = "/dev/null";
    if (argc > 2 && std::strcmp(argv[1], "--in") == 0) {
        input = argv[2];
        first = 3;
    }
    if (first >= argc) {
        std::fprintf(stderr, "usage: timed_run [--in FILE] COMMAND [ARG...]\n");
        return 2;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, input, O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    timespec start{}, end{};
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    pid_t pid = 0;
    const int error = ::posix_spawnp(&pid, argv[first], &actions, nullptr, argv + first, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        std::fprintf(stderr, "timed_run: %s: %s\n", argv[first], std::strerror(error));
        return 1;
    }
    int status = 0;
    rusage usage{};
    while (::wait4(pid, &status, 0, &usage) < 0)
        if (errno != EINTR) {
            std::perror("timed_run: wait4");
            return 1;
        }
    ::clock_gettime(CLOCK_MONOTONIC, &end);
    std::printf("%.1f %.1f %.2f %d\n", milliseconds(start, end),
                milliseconds(usage.ru_utime) + milliseconds(usage.ru_stime),
                static_cast<double>(usage.ru_inblock) * 512 / 1e6,
                WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    return 0;
}
