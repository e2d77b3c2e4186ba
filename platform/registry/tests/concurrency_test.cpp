// Several processes writing one registry at once lose nothing, and each sees the others' changes.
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

pid_t spawnRegistryWriter(std::vector<std::string> args)
{
    const std::string program = (testing::buildDir() / "tests" / "registry_writer").string();
    args.insert(args.begin(), program);
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    EXPECT_EQ(0, posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ));
    return pid;
}

pid_t spawnWriter(const std::string& key, const std::string& name, int count)
{
    return spawnRegistryWriter({key, name, std::to_string(count)});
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

// This process keeps the key ids it has walked to; they must not outlive another process's
// changes: a key deleted there is gone here, and one made again there is found anew.
TEST(RegistryConcurrency, ReadsSeeWhatAnotherProcessChanged)
{
    const std::string key = "Software\\Vantor\\Shared\\Key";
    const auto runWriter = [](std::vector<std::string> args) {
        const pid_t pid = spawnRegistryWriter(std::move(args));
        ASSERT_GT(pid, 0);
        ASSERT_EQ(0, waitBounded(pid, std::chrono::seconds(60)));
    };
    registry::writeDword(HKEY_LOCAL_MACHINE, key, "v1", 100);
    EXPECT_EQ(std::optional<DWORD>(100), registry::readDword(HKEY_LOCAL_MACHINE, key, "v1"));
    registry::Key handle;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyEx(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, handle.out()));

    runWriter({key, "v", "2"}); // v0 = 0, v1 = 1
    EXPECT_EQ(std::optional<DWORD>(1), registry::readDword(HKEY_LOCAL_MACHINE, key, "v1"));

    runWriter({"--delete-tree", "Software\\Vantor\\Shared"});
    EXPECT_FALSE(registry::keyExists(HKEY_LOCAL_MACHINE, key));
    EXPECT_FALSE(registry::keyExists(HKEY_LOCAL_MACHINE, "Software\\Vantor\\Shared"));
    EXPECT_TRUE(registry::keyExists(HKEY_LOCAL_MACHINE, "Software\\Vantor"));
    EXPECT_EQ(std::nullopt, registry::readDword(HKEY_LOCAL_MACHINE, key, "v1"));
    registry::Key missing;
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyEx(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, missing.out()));
    EXPECT_EQ(ERROR_KEY_DELETED, RegQueryValueEx(handle.get(), "v1", nullptr, nullptr, nullptr, nullptr));

    runWriter({key, "v", "3"}); // made again, under new ids: v0 = 0, v1 = 1, v2 = 2
    EXPECT_EQ(std::optional<DWORD>(2), registry::readDword(HKEY_LOCAL_MACHINE, key, "v2"));
    EXPECT_EQ(std::optional<DWORD>(1), registry::readDword(HKEY_LOCAL_MACHINE, key, "v1"));
    EXPECT_EQ(ERROR_KEY_DELETED, RegQueryValueEx(handle.get(), "v1", nullptr, nullptr, nullptr, nullptr))
        << "the key made again is another key";

    // And this process's own deletion and re-creation.
    EXPECT_TRUE(registry::deleteTree(HKEY_LOCAL_MACHINE, "Software\\Vantor\\Shared"));
    EXPECT_FALSE(registry::keyExists(HKEY_LOCAL_MACHINE, key));
    registry::writeDword(HKEY_LOCAL_MACHINE, key, "v1", 7);
    EXPECT_EQ(std::optional<DWORD>(7), registry::readDword(HKEY_LOCAL_MACHINE, key, "v1"));
    EXPECT_EQ(std::nullopt, registry::readDword(HKEY_LOCAL_MACHINE, key, "v2"));
}

} // namespace
} // namespace vantor
