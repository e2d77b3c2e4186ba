// Starting other programs, single-instance locks and ending programs by file name: the stand-ins
// for CreateProcess/WaitForSingleObject, named mutexes and "taskkill /F /IM NAME".
//
// Programs are always started from an argument vector, never through a shell, so no character
// of a path or argument can change what runs.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace vantor::process {

// What to start: the program file (an absolute or relative path, never searched for in PATH) and
// the arguments that follow argv[0]. argv[0] is the program path unless argv0 is given.
struct Command {
    Command() = default;
    explicit Command(std::filesystem::path programPath, std::vector<std::string> args = {})
        : program(std::move(programPath)), arguments(std::move(args))
    {}
    Command& withArgv0(std::string name)
    {
        argv0 = std::move(name);
        return *this;
    }
    Command& inFolder(std::filesystem::path folder)
    {
        workingDir = std::move(folder);
        return *this;
    }
    // runAndWait: start the program in a session of its own with its standard streams on
    // /dev/null, as startDetached always does, so that it keeps running unattached when the
    // wait gives up on it.
    Command& unattached()
    {
        ownSession = true;
        return *this;
    }

    std::filesystem::path program;
    std::vector<std::string> arguments;
    std::optional<std::string> argv0;
    // Empty: the caller's current folder.
    std::filesystem::path workingDir;
    bool ownSession = false;
};

// Starts the program in a session of its own with its standard streams on /dev/null, so that it
// outlives the caller and its terminal and is never a zombie of the caller (it is reparented at
// once). Returns its process id, or std::nullopt when it could not be started (missing file, not
// executable, bad working folder); errorOut, when given, receives the reason.
std::optional<pid_t> startDetached(const Command& command, std::string* errorOut = nullptr);

enum class Outcome {
    Exited,     // ended by itself; exitCode holds its exit status
    Signalled,  // ended by a signal; signal holds it
    TimedOut,   // still running when the bound passed
    NotStarted, // could not be started; error holds why
};

enum class OnTimeout {
    Kill,        // SIGKILL the program and reap it before returning
    LeaveRunning // leave it running; a background reaper collects it when it ends
};

struct RunResult {
    Outcome outcome = Outcome::NotStarted;
    int exitCode = -1;
    int signal = 0;
    std::string error;
};

// Starts the program (standard streams inherited) and waits until it ends or `bound` has passed.
RunResult runAndWait(const Command& command, std::chrono::milliseconds bound, OnTimeout onTimeout = OnTimeout::Kill);

// Splits a Windows command line into arguments as the Microsoft C run time does: blanks and tabs
// separate, double quotes group, 2n backslashes before a quote give n backslashes and an opening
// or closing quote, 2n+1 give n backslashes and a literal quote, and "" inside a quoted run gives
// a literal quote. The first argument (the program) follows the simpler rule of Windows: it ends
// at the first blank outside quotes and backslashes are taken as they are.
std::vector<std::string> splitWindowsCommandLine(std::string_view commandLine);

// A program path from data (a registry value, a store value) checked before anything starts it:
// absolute in Windows form under a drive ("C:\TOVI\KVO.EXE") or native ("/opt/..."), mapped
// through vantor::nativePath, naming an existing regular file that this user may execute. The
// native path, or nothing for a relative, drive-relative or UNC path, one above its drive, a
// folder, a missing file or one that is not executable.
std::optional<std::filesystem::path> checkProgramPath(std::string_view path);

// A named mutex held for the life of the process: an flock'd file in the runtime folder. The kernel
// releases it when the holder ends in any way, so a crash leaves no stale lock. The file is opened
// close-on-exec: programs that the holder starts do not hold it.
class InstanceLock {
public:
    // Takes the lock named `name` without waiting. std::nullopt when another process holds it.
    // Any byte of the name that is not a letter, digit, '-', '_' or '.' is written as %XX in the
    // file name, so every name stays inside the runtime folder and two names never share a file.
    // Throws Error when the name is empty or the lock file cannot be opened.
    static std::optional<InstanceLock> tryAcquire(std::string_view name);

    InstanceLock(InstanceLock&& other) noexcept;
    InstanceLock& operator=(InstanceLock&& other) noexcept;
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;
    ~InstanceLock();

    const std::filesystem::path& file() const { return m_file; }

private:
    InstanceLock(int fd, std::filesystem::path file);
    int m_fd = -1;
    std::filesystem::path m_file;
};

// The lock file that InstanceLock uses for a name (for diagnostics and tests).
std::filesystem::path instanceLockFile(std::string_view name);

// "taskkill /F /IM NAME" limited to programs run from the given folders: sends SIGKILL to this
// user's processes (other than the caller) whose executable (the target of /proc/PID/exe, a
// trailing " (deleted)" removed) has the file name imageName (without regard to ASCII case) and
// lies directly in one of the folders (compared after resolving links), and waits at most `bound`
// for them to be gone. Returns how many processes were signalled. An empty name, one holding '/'
// or an empty folder list matches nothing. (A search by name alone would end the programs of
// every prefix of the user.)
int endProcessesByImageName(std::string_view imageName, const std::vector<std::filesystem::path>& folders,
                            std::chrono::milliseconds bound = std::chrono::milliseconds(3000));

} // namespace vantor::process
