// Several processes writing one registry at once lose nothing.
#include "registry/registry.h"
#include "testing/test_prefix.h"

#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace vantor {
namespace {

pid_t spawnWriter(const std::string& key, const std::string& name, int count)
{
    const std::string program = (testing::buildDir() / "tests" / "registry_writer").string();
    const std::string countText = std::to_string(count);
    std::vector<char*> argv = {const_cast<char*>(program.c_str()), const_cast<char*>(key.c_str()),
                               const_cast<char*>(name.c_str()), const_cast<char*>(countText.c_str()), nullptr};
    pid_t pid = 0;
    EXPECT_EQ(0, posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ));
    return pid;
}

// The child's exit status, or -1 when it did not end within the bound (it is then killed).
int waitBounded(pid_t pid, std::chrono::seconds bound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(RegistryConcurrency, TwoProcessesWritingAThousandValuesEachLoseNone)
{
    constexpr int kCount = 1000;
    const std::string key = "Software\\Vantor\\Race";
    const pid_t a = spawnWriter(key, "a", kCount);
    const pid_t b = spawnWriter(key, "b", kCount);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    EXPECT_EQ(0, waitBounded(a, std::chrono::seconds(120)));
    EXPECT_EQ(0, waitBounded(b, std::chrono::seconds(120)));

    const auto list = registry::values(HKEY_LOCAL_MACHINE, key);
    ASSERT_EQ(2u * kCount, list.size());
    for (const char* prefix : {"a", "b"})
        for (int i = 0; i < kCount; ++i)
            ASSERT_EQ(std::optional<DWORD>(static_cast<DWORD>(i)),
                      registry::readDword(HKEY_LOCAL_MACHINE, key, prefix + std::to_string(i)))
                << prefix << i;
}

} // namespace
} // namespace vantor
