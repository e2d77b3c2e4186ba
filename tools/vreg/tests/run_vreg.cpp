#include "run_vreg.h"

#include "base/atomic_file.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace vantor::testing {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

Outcome vreg(const std::vector<std::string>& args, const fs::path& registryPrefix)
{
    const std::string path = program("vreg").string();
    std::vector<char*> argv = {const_cast<char*>(path.c_str())};
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    std::vector<std::string> envText;
    for (char** e = environ; *e; ++e)
        if (std::string_view(*e).substr(0, 14) != "VANTOR_PREFIX=")
            envText.emplace_back(*e);
    envText.push_back("VANTOR_PREFIX=" + registryPrefix.string());
    std::vector<char*> envp;
    for (auto& e : envText)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    const fs::path outFile = prefix() / "vreg.out";
    const fs::path errFile = prefix() / "vreg.err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    Outcome run;
    if (rc != 0) {
        ADD_FAILURE() << "cannot start " << path;
        return run;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            ADD_FAILURE() << "vreg did not end within 60 s";
            return run;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    run.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = readWholeFile(outFile);
    run.err = readWholeFile(errFile);
    return run;
}

void expectOneLineError(const Outcome& run, const std::string& part)
{
    EXPECT_EQ(1, run.exit);
    EXPECT_THAT(run.err, StartsWith("ERROR: "));
    EXPECT_THAT(run.err, HasSubstr(part));
    EXPECT_EQ(1, std::count(run.err.begin(), run.err.end(), '\n')) << run.err;
}


} // namespace vantor::testing
