/*
 * Runs a program under a test with its standard output and error on two pipes. Text is collected
 * into the public out and err strings. readUntil waits for a text on standard output, and finish
 * drains both streams and reaps the program. The destructor kills and reaps a program that finish
 * did not reap, since finish sets the pid to -1.
 */
#include "child_process.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace vantor::testing {

namespace {

// False at the end of the stream; true after reading or when `ms` passed without data.
bool readSome(int fd, std::string& into, int ms)
{
    pollfd p{fd, POLLIN, 0};
    // A timeout or a poll error counts as "no data yet", not as the end of the stream.
    if (::poll(&p, 1, ms) <= 0)
        return true;
    char buffer[4096];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    // Zero means every writer has closed, which is the end of the stream. A read error is treated
    // the same way.
    if (n <= 0)
        return false;
    into.append(buffer, static_cast<std::size_t>(n));
    return true;
}

} // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv)
{
    int outPipe[2], errPipe[2];
    // O_CLOEXEC keeps these descriptors out of the program once exec runs. Only the copies dup2
    // places on 1 and 2 survive into it.
    if (argv.empty() || ::pipe2(outPipe, O_CLOEXEC) != 0)
        throw std::runtime_error("cannot start a program");
    if (::pipe2(errPipe, O_CLOEXEC) != 0) {
        ::close(outPipe[0]);
        ::close(outPipe[1]);
        throw std::runtime_error("cannot start a program");
    }
    // The pointers point into argv's strings, which outlive the exec that uses them.
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    m_pid = ::fork();
    // In the child, standard output and error go to the pipes. If exec fails, _exit(127) ends the
    // child without running the parent's cleanup.
    if (m_pid == 0) {
        ::dup2(outPipe[1], 1);
        ::dup2(errPipe[1], 2);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    // The parent closed its write ends above, so a read sees end of stream once the program and
    // its copies of the pipes are gone.
    m_out = outPipe[0];
    m_err = errPipe[0];
}

ChildProcess::~ChildProcess()
{
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    ::close(m_out);
    ::close(m_err);
}

bool ChildProcess::readUntil(const std::string& text)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Output gathered by earlier calls counts too, so a text printed before this call is found at
    // once.
    while (out.find(text) == std::string::npos) {
        // Polls in 100 ms steps, so the 30 s deadline is overshot by at most about one step.
        if (std::chrono::steady_clock::now() > end || !readSome(m_out, out, 100))
            return out.find(text) != std::string::npos;
    }
    return true;
}

int ChildProcess::finish()
{
    // Standard output is drained to its end first, then standard error.
    while (readSome(m_out, out, 30000)) {
    }
    while (readSome(m_err, err, 30000)) {
    }
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    m_pid = -1;
    // A program killed by SIGKILL (9) gives 128 + 9 = 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void ChildProcess::signal(int number)
{
    if (m_pid > 0)
        ::kill(m_pid, number);
}

} // namespace vantor::testing
