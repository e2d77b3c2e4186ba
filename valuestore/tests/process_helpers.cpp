/*
 * Starts real processes for tests and watches them. Child spawns a program with its standard
 * output on a pipe and splits that output into lines under a deadline. It reaps the child through
 * wait, or kills and reaps it when destroyed. The free functions build on Child to run vsctl to
 * its end and to register KAPLO.EXE. They also find the KAPLO.EXE processes of the current test
 * prefix by scanning /proc, then wait for them to end or kill them.
 */
#include "process_helpers.h"

#include "testing/test_prefix.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// The parent's environment is handed unchanged to every spawned child.
extern char** environ;

namespace vantor::valuestore::testing {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

Child::Child(const fs::path& program, const std::vector<std::string>& args)
{
    int pipeFds[2];
    // O_CLOEXEC keeps both pipe ends out of the child after exec; only the dup2 copy on descriptor
    // 1 survives, because dup2 clears the flag on its target.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    // argv[0] is the program path, then args; the char pointers point into argvText, which must
    // outlive the posix_spawn call.
    std::vector<std::string> argvText{program.string()};
    argvText.insert(argvText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argvText)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const int rc = ::posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    m_out = pipeFds[0];
    if (rc != 0)
        throw std::runtime_error("cannot start " + program.string() + ": " + std::strerror(rc));
}

Child::~Child()
{
    if (!m_reaped && m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    if (m_out >= 0)
        ::close(m_out);
}

// A whole line already in m_buffer is returned before the pipe is touched, so a chunk holding
// several lines serves several calls, and a partial line waits in m_buffer for the rest.
std::optional<std::string> Child::readLine(std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (auto nl = m_buffer.find('\n'); nl != std::string::npos) {
            std::string line = m_buffer.substr(0, nl);
            m_buffer.erase(0, nl + 1);
            return line;
        }
        // The time left is recomputed on each pass, so timeout bounds the whole call, not each
        // poll.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return std::nullopt;
        pollfd p{m_out, POLLIN, 0};
        // A poll time-out or interruption loops back, and the deadline check above then ends the
        // call.
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0)
            continue;
        char chunk[4096];
        const ssize_t n = ::read(m_out, chunk, sizeof chunk);
        // End of file or a read error ends the lines; text without a final newline stays in
        // m_buffer for readRest.
        if (n <= 0)
            return std::nullopt;
        m_buffer.append(chunk, static_cast<std::size_t>(n));
    }
}

std::string Child::readRest(std::chrono::milliseconds timeout)
{
    std::string out;
    // Each readLine gets the full timeout again, so a child that keeps printing lines can keep
    // this loop going past timeout.
    while (auto line = readLine(timeout))
        out += *line + "\n";
    out += m_buffer;
    m_buffer.clear();
    return out;
}

// Polls waitpid without blocking every 5 ms; once reaped, the status is kept, so later calls
// return it at once, and kill and the destructor leave the pid alone.
std::optional<int> Child::wait(std::chrono::milliseconds bound)
{
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!m_reaped) {
        int status = 0;
        const pid_t r = ::waitpid(m_pid, &status, WNOHANG);
        if (r == m_pid) {
            m_reaped = true;
            // A death by signal gives 128 plus the signal number, e.g. SIGKILL (9) gives 137.
            m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        if (std::chrono::steady_clock::now() > end)
            return std::nullopt;
        std::this_thread::sleep_for(5ms);
    }
    return m_status;
}

void Child::kill(int signal)
{
    if (!m_reaped)
        ::kill(m_pid, signal);
}

RunOutput vsctl(const std::vector<std::string>& args, std::chrono::milliseconds bound)
{
    Child child(vantor::testing::program("vsctl"), args);
    RunOutput result;
    // Output is read before waiting, so a child blocked on a full pipe cannot stall the wait; a
    // child still running after the bound gives status -1.
    result.out = child.readRest(bound);
    result.status = child.wait(bound).value_or(-1);
    return result;
}

void registerKaplo()
{
    Child child(vantor::testing::program("KAPLO.EXE"), {"/RegServer"});
    // A time-out (nullopt) also differs from 0 and counts as failure.
    if (child.wait(20s) != 0)
        throw std::runtime_error("KAPLO.EXE /RegServer failed");
}

std::vector<pid_t> kaploProcesses()
{
    // A process belongs to this test when its environment holds exactly this entry.
    const std::string wanted = "VANTOR_PREFIX=" + vantor::testing::prefix().string();
    std::vector<pid_t> pids;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::error_code ec;
        const fs::path exe = fs::read_symlink(entry.path() / "exe", ec);
        // A process gone meanwhile, or one whose link cannot be read, sets ec and is skipped.
        if (ec || exe.filename() != "KAPLO.EXE")
            continue;
        std::ifstream environ(entry.path() / "environ", std::ios::binary);
        std::string var;
        // /proc/<pid>/environ holds its entries separated by NUL bytes.
        while (std::getline(environ, var, '\0'))
            if (var == wanted) {
                pids.push_back(std::stoi(name));
                break;
            }
    }
    return pids;
}

bool waitForNoKaplo(std::chrono::milliseconds bound)
{
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!kaploProcesses().empty()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// After the bound, leftovers are killed and up to 10 s more is spent waiting for them to vanish,
// yet the answer stays false.
bool endKaploOfTest(std::chrono::milliseconds bound)
{
    if (waitForNoKaplo(bound))
        return true;
    for (pid_t pid : kaploProcesses())
        ::kill(pid, SIGKILL);
    waitForNoKaplo(10s);
    return false;
}

bool waitForExit(pid_t pid, std::chrono::milliseconds bound)
{
    const auto end = std::chrono::steady_clock::now() + bound;
    // A zombie counts as ended: it is no longer serving anybody.
    auto alive = [pid] {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string text;
        if (!std::getline(stat, text))
            return false;
        const auto close = text.rfind(')');
        // The state letter sits two characters after the last ')', because the command name in
        // parentheses may itself hold ')' or spaces; a stat file that is missing or empty counts
        // as ended.
        return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
    };
    while (alive()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

} // namespace vantor::valuestore::testing
