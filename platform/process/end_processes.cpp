#include "process/process.h"

#include "base/atomic_file.h"
#include "base/error.h"
#include "base/text.h"

#include <algorithm>
#include <cerrno>
#include <functional>
#include <csignal>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace vantor::process {

namespace {

// A /proc file of a process that may end at any moment: empty when it cannot be read.
std::string readSmallFile(const std::filesystem::path& file)
{
    try {
        return readWholeFile(file);
    } catch (const Error&) {
        return {};
    }
}

// The program file of a process, a trailing " (deleted)" removed; empty when it cannot be read.
std::string executableOf(const fs::path& procDir)
{
    std::error_code ec;
    std::string exe = fs::read_symlink(procDir / "exe", ec).string();
    if (ec)
        return {};
    constexpr std::string_view deleted = " (deleted)";
    if (exe.size() > deleted.size() && exe.compare(exe.size() - deleted.size(), deleted.size(), deleted) == 0)
        exe.resize(exe.size() - deleted.size());
    return exe;
}

// A zombie has ended already; only its parent can make it go away.
bool isGone(pid_t pid)
{
    std::string stat = readSmallFile("/proc/" + std::to_string(pid) + "/stat");
    if (stat.empty())
        return true;
    std::size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
}

// SIGKILLs this user's processes (other than the caller) that `matches` accepts and waits at most
// `bound` for them to be gone; returns how many were signalled.
int endMatchingProcesses(const std::function<bool(const fs::path& procDir)>& matches, std::chrono::milliseconds bound)
{
    const uid_t self = ::geteuid();
    const pid_t own = ::getpid();
    std::vector<pid_t> signalled;
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        pid_t pid = static_cast<pid_t>(std::stol(name));
        if (pid == own)
            continue;
        struct stat st {};
        if (::stat(entry.path().c_str(), &st) != 0 || st.st_uid != self)
            continue;
        if (isGone(pid) || !matches(entry.path()))
            continue;
        if (::kill(pid, SIGKILL) == 0)
            signalled.push_back(pid);
    }
    auto deadline = std::chrono::steady_clock::now() + bound;
    for (pid_t pid : signalled) {
        while (!isGone(pid) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return static_cast<int>(signalled.size());
}

} // namespace

int endProcessesByImageName(std::string_view imageName, const std::vector<fs::path>& folders,
                            std::chrono::milliseconds bound)
{
    if (imageName.empty() || imageName.find('/') != std::string_view::npos || folders.empty())
        return 0;
    std::vector<fs::path> resolved;
    for (const fs::path& folder : folders) {
        std::error_code ec;
        const fs::path canonical = fs::weakly_canonical(folder, ec);
        resolved.push_back(ec ? folder.lexically_normal() : canonical);
    }
    return endMatchingProcesses(
        [&](const fs::path& procDir) {
            const fs::path exe = executableOf(procDir);
            if (exe.empty() || !iequalsAscii(exe.filename().string(), imageName))
                return false;
            return std::find(resolved.begin(), resolved.end(), exe.parent_path()) != resolved.end();
        },
        bound);
}

} // namespace vantor::process
