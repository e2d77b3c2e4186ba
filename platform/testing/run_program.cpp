/*
 * Runs a program to its end and collects its exit code, its standard output and its standard
 * error. Output goes to files under the test prefix, named after the program, not to pipes. A
 * program that writes a great deal therefore cannot stall on a full pipe. The environment is the
 * test's own, with the given entries added or replacing entries of the same name. The run is given
 * up with a test failure after 60 s.
 */
#include "testing/run_program.h"

#include "base/atomic_file.h"
#include "testing/test_prefix.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace vantor::testing {

namespace fs = std::filesystem;

ProgramRun runProgram(const fs::path& programPath, const std::vector<std::string>& args,
                      const std::vector<std::string>& environment)
{
    const std::string path = programPath.string();
    std::vector<char*> argv = {const_cast<char*>(path.c_str())};
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    std::vector<std::string> envText;
    // An inherited entry is dropped when an entry of `environment` has the same "NAME=" prefix.
    // For example, passing "LANG=x" drops the inherited LANG, whatever its value was.
    for (char** e = environ; *e; ++e) {
        const std::string_view entry(*e);
        bool replaced = false;
        for (const std::string& own : environment)
            replaced =
                replaced || entry.substr(0, own.find('=') + 1) == std::string_view(own).substr(0, own.find('=') + 1);
        if (!replaced)
            envText.emplace_back(entry);
    }
    // The given entries go after the inherited ones that are kept.
    envText.insert(envText.end(), environment.begin(), environment.end());
    std::vector<char*> envp;
    for (auto& e : envText)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    // The file names come only from the program's name, so each run truncates the files of any
    // earlier run of the same program.
    const fs::path outFile = prefix() / (programPath.filename().string() + ".out");
    const fs::path errFile = prefix() / (programPath.filename().string() + ".err");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ProgramRun run;
    // On a failed start the run is returned as it was constructed, and the test is marked failed.
    if (rc != 0) {
        ADD_FAILURE() << "cannot start " << path;
        return run;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    // Checks every 5 ms without blocking, so the deadline can be enforced.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            // The program is reaped after the kill so that it does not remain a zombie.
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            ADD_FAILURE() << path << " did not end within 60 s";
            return run;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A program ended by a signal reports -1 rather than an exit code.
    run.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = readWholeFile(outFile);
    run.err = readWholeFile(errFile);
    return run;
}

} // namespace vantor::testing
