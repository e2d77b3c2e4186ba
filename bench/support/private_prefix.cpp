#include "private_prefix.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <thread>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bench {

namespace {

// A prefix given in VANTOR_PREFIX that cannot be made ends the benchmark before main, as it ends
// every program of the suite: one line naming the folder and the reason, status 1. Before main,
// because several benchmarks make their prefix inside a benchmark, after Google Benchmark has
// printed its context, or build a fixture in it first.
[[maybe_unused]] const bool kGivenPrefixUsable = [] {
    const char* given = std::getenv("VANTOR_PREFIX");
    if (given == nullptr || *given == '\0')
        return true;
    std::error_code error;
    std::filesystem::create_directories(given, error);
    if (!error && !std::filesystem::is_directory(given, error) && !error)
        error = std::make_error_code(std::errc::not_a_directory);
    if (!error)
        return true;
    std::fprintf(stderr, "%s: %s: cannot make the prefix folder: %s\n", program_invocation_short_name, given,
                 error.message().c_str());
    std::_Exit(1);
}();

} // namespace

PrivatePrefix::PrivatePrefix()
{
    // The server a client starts is detached from it; as a subreaper this process adopts it, so
    // that it can reap it at the end instead of leaving it to whatever reaper runs the benchmark.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);
    if (const char* given = std::getenv("VANTOR_PREFIX"); given && *given) {
        m_path = given;
        m_owned = false;
        return;
    }
    char folder[] = "/tmp/vantor-bench-XXXXXX";
    if (!::mkdtemp(folder))
        return;
    ::setenv("VANTOR_PREFIX", folder, 1);
    m_path = folder;
}

PrivatePrefix::~PrivatePrefix()
{
    if (m_path.empty())
        return;
    const auto socket = m_path / "run" / "kaplo.sock";
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::filesystem::exists(socket) && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Reap every process this one started or adopted, waiting for those still ending.
    while (std::chrono::steady_clock::now() < giveUp) {
        const pid_t pid = ::waitpid(-1, nullptr, WNOHANG);
        if (pid < 0)
            break; // no children left
        if (pid == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!m_owned)
        return;
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

} // namespace bench
