#include "private_prefix.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bench {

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
