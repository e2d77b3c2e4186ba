// A program a test starts with its standard output and error on pipes, for tests that read what a
// program prints, signal it in the middle of its work or hold it by not reading. The destructor
// kills and reaps it, so no test leaves it running.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace vantor::testing {

class ChildProcess {
public:
    // argv[0] is the program's path; the environment is the test's own.
    explicit ChildProcess(const std::vector<std::string>& argv);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Reads standard output until it holds `text` (true), the stream ends or 30 s pass.
    bool readUntil(const std::string& text);
    // Reads both streams to their end and reaps the program: its exit status, or 128 + signal.
    int finish();
    void signal(int number);
    pid_t pid() const { return m_pid; }

    std::string out;
    std::string err;

private:
    pid_t m_pid = -1;
    int m_out = -1;
    int m_err = -1;
};

} // namespace vantor::testing
