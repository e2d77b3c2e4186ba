// Runs a set of benchmark client processes that start their timed work together.
#pragma once

#include <chrono>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace bench {

// Forks `count` processes running `body(index, ready, go)`: each writes one byte on `ready` when
// set up and waits for one byte on `go`. The parent starts them all at once and gives the seconds
// until every one has ended with success, or 0 when one failed.
template <typename Body>
double timedProcesses(int count, Body body)
{
    int ready[2], go[2];
    if (::pipe(ready) != 0 || ::pipe(go) != 0)
        return 0;
    std::vector<pid_t> children;
    for (int i = 0; i < count; ++i) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(ready[0]);
            ::close(go[1]);
            ::_exit(body(i, ready[1], go[0]) ? 0 : 1);
        }
        children.push_back(pid);
    }
    ::close(ready[1]);
    ::close(go[0]);
    bool ok = true;
    char byte;
    for (int i = 0; i < count && ok; ++i)
        ok = ::read(ready[0], &byte, 1) == 1;
    const auto start = std::chrono::steady_clock::now();
    const std::string all(static_cast<std::size_t>(count), 'g');
    ok = ok && ::write(go[1], all.data(), all.size()) == static_cast<ssize_t>(all.size());
    ::close(go[1]);
    for (pid_t pid : children) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        ok = ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ::close(ready[0]);
    return ok ? seconds : 0;
}

} // namespace bench
