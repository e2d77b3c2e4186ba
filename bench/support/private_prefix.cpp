#include "private_prefix.h"

#include <chrono>
#include <cstdlib>
#include <thread>
#include <unistd.h>

namespace bench {

PrivatePrefix::PrivatePrefix()
{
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
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

} // namespace bench
