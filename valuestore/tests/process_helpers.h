// Helpers for tests that run KAPLO and vsctl as real processes in the test's prefix.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace vantor::valuestore::testing {

// A child process whose standard output the test reads line by line.
class Child {
public:
    Child(const std::filesystem::path& program, const std::vector<std::string>& args);
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return m_pid; }
    // The next line of output (without its newline), or nullopt at end of output or time-out.
    std::optional<std::string> readLine(std::chrono::milliseconds timeout);
    // Everything still to come, until the output ends or the time-out passes.
    std::string readRest(std::chrono::milliseconds timeout);
    // The exit status, or nullopt when the child is still running after the bound.
    std::optional<int> wait(std::chrono::milliseconds bound);
    void kill(int signal);

private:
    pid_t m_pid = -1;
    int m_out = -1;
    std::string m_buffer;
    bool m_reaped = false;
    int m_status = 0;
};

// Runs vsctl to its end (bounded) and gives its exit status and output.
struct RunOutput {
    int status = -1;
    std::string out;
};
RunOutput vsctl(const std::vector<std::string>& args, std::chrono::milliseconds bound = std::chrono::seconds(20));

// Registers KAPLO.EXE of the build tree in the test's prefix ("KAPLO.EXE /RegServer").
void registerKaplo();

// Process ids of running KAPLO servers of the current test prefix.
std::vector<pid_t> kaploProcesses();
// Waits until no KAPLO of the prefix runs; false when one is still there after the bound.
bool waitForNoKaplo(std::chrono::milliseconds bound);
// The end of a test that ran KAPLO: its servers end by themselves once their last client is gone.
// Waits up to `bound` for that; a server still running then is killed and the answer is false.
bool endKaploOfTest(std::chrono::milliseconds bound = std::chrono::seconds(15));
// Waits until `pid` has ended (any process, child or not).
bool waitForExit(pid_t pid, std::chrono::milliseconds bound);

} // namespace vantor::valuestore::testing
