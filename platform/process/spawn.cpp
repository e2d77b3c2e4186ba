/*
 * Starts other programs in two ways: detached, through a double fork whose grandchild execs, or
 * attached through posix_spawn followed by a bounded wait. Both ways first build an ArgvBlock, so
 * the program path and argv pointers exist before any fork or spawn. startDetached learns the
 * outcome over two close-on-exec pipes: one carries the grandchild's pid from the middle child,
 * the other an errno when fork, chdir or execve failed. runAndWait then waits on a pidfd, or
 * sleeps in short steps, until the deadline, and afterwards kills and reaps the child or leaves it
 * to a detached reaper thread.
 */
#include "process/process.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Passed unchanged to execve and posix_spawn, so every started program inherits the caller's
// environment.
extern char** environ;

namespace fs = std::filesystem;

namespace vantor::process {

namespace {

// Owns the strings that execve and posix_spawn read, built before any fork so that the child
// only calls async-signal-safe functions.
struct ArgvBlock {
    std::string program;
    std::vector<std::string> strings;
    std::vector<char*> pointers;

    explicit ArgvBlock(const Command& command)
    {
        std::error_code ec;
        // Resolved against the caller's folder before any chdir in the child: "bin/x" with
        // workingDir "/tmp" runs <caller folder>/bin/x, not /tmp/bin/x.
        fs::path absolute = command.program.empty() ? fs::path() : fs::absolute(command.program, ec);
        // When fs::absolute fails, the path is used as given.
        program = (ec || absolute.empty()) ? command.program.string() : absolute.string();
        // argv[0] keeps the program as written, not its absolute form.
        strings.push_back(command.argv0 ? *command.argv0 : command.program.string());
        strings.insert(strings.end(), command.arguments.begin(), command.arguments.end());
        // Pointers are taken only after strings is complete, because growing the vector afterwards
        // could move the strings they point into.
        for (std::string& s : strings)
            pointers.push_back(s.data());
        // execve and posix_spawn need the argument vector ended by a null pointer.
        pointers.push_back(nullptr);
    }
};

// Owns one descriptor, closing it on reset or destruction; -1 means none.
class Fd {
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }
    int get() const { return m_fd; }
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

bool makePipe(Fd& readEnd, Fd& writeEnd)
{
    int fds[2];
    // Close-on-exec makes the grandchild's exec close the error pipe's write end, which is how the
    // parent tells a successful start from a failed one.
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return false;
    readEnd.reset(fds[0]);
    writeEnd.reset(fds[1]);
    return true;
}

// Reads exactly `size` bytes unless the pipe is closed first; returns the bytes read.
std::size_t readFull(int fd, void* buffer, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::read(fd, static_cast<char*>(buffer) + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero means every write end is closed, so a short count signals that the writer ended
        // first.
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

// Retries after EINTR; returns the pid once reaped, 0 under WNOHANG while it still runs, or -1.
pid_t waitForChild(pid_t pid, int* status, int options)
{
    pid_t r;
    do
        r = ::waitpid(pid, status, options);
    while (r < 0 && errno == EINTR);
    return r;
}

// Runs in the grandchild of startDetached: async-signal-safe calls only.
[[noreturn]] void execDetached(const ArgvBlock& argv, const char* workingDir, int errorFd)
{
    ::setsid();
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    // Resets every signal to its default so handlers and ignores of the caller do not carry into
    // the program; sigaction's failure for SIGKILL and SIGSTOP is ignored.
    for (int sig = 1; sig < NSIG; ++sig)
        ::sigaction(sig, &dfl, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        // If /dev/null itself landed on 0, 1 or 2 it is now a standard stream and must stay open.
        if (null > 2)
            ::close(null);
    }
    int err = 0;
    // A chdir failure skips exec and is reported with its errno just like an exec failure.
    if (workingDir && ::chdir(workingDir) != 0)
        err = errno;
    else {
        ::execve(argv.program.c_str(), argv.pointers.data(), environ);
        err = errno;
    }
    // Reached only when chdir or execve failed; the errno is the parent's only sign of it.
    ssize_t ignored = ::write(errorFd, &err, sizeof err);
    (void)ignored;
    ::_exit(127);
}

std::string startError(const Command& command, int err)
{
    return "cannot start " + command.program.string() + ": " + std::strerror(err);
}

} // namespace

std::optional<pid_t> startDetached(const Command& command, std::string* errorOut)
{
    auto fail = [&](int err) -> std::optional<pid_t> {
        if (errorOut)
            *errorOut = startError(command, err);
        return std::nullopt;
    };
    // An empty program is reported as a missing file.
    if (command.program.empty())
        return fail(ENOENT);
    ArgvBlock argv(command);
    // Copied before fork so the child need not allocate.
    std::string workingDir = command.workingDir.string();
    Fd pidRead, pidWrite, errRead, errWrite;
    if (!makePipe(pidRead, pidWrite) || !makePipe(errRead, errWrite))
        return fail(errno);

    // The intermediate child starts the program and ends at once, so the program is adopted by
    // init (or the nearest subreaper) and never waits as our zombie.
    pid_t middle = ::fork();
    if (middle < 0)
        return fail(errno);
    if (middle == 0) {
        pid_t grandchild = ::fork();
        if (grandchild == 0)
            execDetached(argv, workingDir.empty() ? nullptr : workingDir.c_str(), errWrite.get());
        // A fork failure in the middle child travels through the error pipe like an exec failure.
        if (grandchild < 0) {
            int err = errno;
            ssize_t ignored = ::write(errWrite.get(), &err, sizeof err);
            (void)ignored;
            ::_exit(127);
        }
        ssize_t ignored = ::write(pidWrite.get(), &grandchild, sizeof grandchild);
        (void)ignored;
        ::_exit(0);
    }
    // The parent must drop its write ends, or readFull would never see end of file and would block
    // for good.
    pidWrite.reset();
    errWrite.reset();
    int status = 0;
    // Reaps the middle child, whose exit also closes its copies of the write ends.
    waitForChild(middle, &status, 0);

    pid_t started = -1;
    bool havePid = readFull(pidRead.get(), &started, sizeof started) == sizeof started;
    int err = 0;
    // Closed without data once the program's exec succeeded (the pipe is close-on-exec).
    if (readFull(errRead.get(), &err, sizeof err) == sizeof err)
        return fail(err);
    if (!havePid)
        return fail(ECHILD);
    return started;
}

namespace {

RunResult notStarted(const Command& command, int err)
{
    RunResult result;
    result.outcome = Outcome::NotStarted;
    result.error = startError(command, err);
    return result;
}

// A status of 0 from the reaped-elsewhere case reads as Exited with code 0.
RunResult fromStatus(int status)
{
    RunResult result;
    if (WIFEXITED(status)) {
        result.outcome = Outcome::Exited;
        result.exitCode = WEXITSTATUS(status);
    } else {
        result.outcome = Outcome::Signalled;
        result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    }
    return result;
}

// Waits for the child to end within the deadline. True with its status once it has ended (and
// been reaped), false when the deadline passed first.
bool waitUntil(pid_t pid, std::chrono::steady_clock::time_point deadline, int& status)
{
    // pidfd_open can fail and return -1; the Fd then holds nothing and the loop falls back to
    // sleeping.
    Fd pidfd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    for (;;) {
        pid_t r = waitForChild(pid, &status, WNOHANG);
        if (r == pid)
            return true;
        if (r < 0) {
            // Reaped elsewhere (SIGCHLD ignored by the host program): the exit status is lost.
            status = 0;
            return true;
        }
        auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return false;
        // The +1 rounds up: 0.4 ms left truncates to 0, and a zero poll timeout would spin until
        // the deadline.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1;
        if (pidfd.get() >= 0) {
            pollfd p{pidfd.get(), POLLIN, 0};
            ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 60000)));
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min<long long>(left, 5)));
        }
    }
}

} // namespace

RunResult runAndWait(const Command& command, std::chrono::milliseconds bound, OnTimeout onTimeout)
{
    if (command.program.empty())
        return notStarted(command, ENOENT);
    ArgvBlock argv(command);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    if (!command.workingDir.empty())
        posix_spawn_file_actions_addchdir_np(&actions, command.workingDir.c_str());
    // Together with the sets below, the child starts with no signal blocked and every signal at
    // its default, as execDetached arranges by hand.
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (command.ownSession) {
        flags |= POSIX_SPAWN_SETSID;
        for (int fd = 0; fd < 3; ++fd)
            posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    }
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, flags);

    // The deadline is fixed before spawning, so the time spent in posix_spawn counts against
    // bound.
    auto deadline = std::chrono::steady_clock::now() + bound;
    pid_t pid = -1;
    // posix_spawn returns an error number instead of setting errno.
    int err = ::posix_spawn(&pid, argv.program.c_str(), &actions, &attr, argv.pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (err != 0)
        return notStarted(command, err);

    int status = 0;
    if (waitUntil(pid, deadline, status))
        return fromStatus(status);

    if (onTimeout == OnTimeout::Kill) {
        ::kill(pid, SIGKILL);
        // The blocking reap after SIGKILL leaves no zombie behind.
        waitForChild(pid, &status, 0);
    } else {
        // The detached thread blocks in waitpid until the program ends so it does not remain a
        // zombie; pid is captured by value.
        std::thread([pid] {
            int ignored = 0;
            waitForChild(pid, &ignored, 0);
        }).detach();
    }
    // TimedOut keeps the defaults exitCode -1 and signal 0.
    RunResult result;
    result.outcome = Outcome::TimedOut;
    return result;
}

} // namespace vantor::process
