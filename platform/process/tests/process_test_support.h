// Helpers shared by the process tests: bounded waiting, reading what the helper wrote, and a
// guard that kills started programs when a test fails half-way.
#pragma once

#include "base/atomic_file.h"
#include "base/error.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <unistd.h>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace vantor::process::testing {

inline const char* helper()
{
    return PROCESS_TEST_HELPER;
}

inline bool waitFor(const std::function<bool()>& condition,
                    std::chrono::milliseconds bound = std::chrono::milliseconds(5000))
{
    auto deadline = std::chrono::steady_clock::now() + bound;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The file's bytes; empty while it does not exist or cannot be read.
inline std::string slurp(const std::filesystem::path& file)
{
    try {
        return readWholeFile(file);
    } catch (const Error&) {
        return {};
    }
}

// True while /proc holds the process in any state but zombie.
inline bool isAlive(pid_t pid)
{
    std::string stat = slurp("/proc/" + std::to_string(pid) + "/stat");
    std::size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

// Kills every process it was given when the test ends, passed or not.
class KillGuard {
public:
    KillGuard() = default;
    KillGuard(const KillGuard&) = delete;
    KillGuard& operator=(const KillGuard&) = delete;
    ~KillGuard()
    {
        for (pid_t pid : m_pids)
            ::kill(pid, SIGKILL);
        for (pid_t pid : m_pids)
            waitFor([pid] { return !isAlive(pid); });
    }
    void add(pid_t pid) { m_pids.push_back(pid); }

private:
    std::vector<pid_t> m_pids;
};

} // namespace vantor::process::testing
