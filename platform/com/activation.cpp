/*
 * Helpers for starting a local server: a file lock taken with flock, the detached start of the
 * server program, and the lookup of its registered command line.
 */
#include "com/activation.h"

#include "com/client.h"
#include "path/path.h"
#include "process/process.h"
#include "registry/registry.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>

namespace vantor::com {

// The file is created if missing and kept open in m_fd; O_CLOEXEC keeps the descriptor, and so the
// lock, out of programs this process executes. The non-blocking flock is retried every 10 ms, also
// after EINTR, until the timeout has passed; any other error, or the timeout, drops the descriptor
// and returns false.
bool ActivationLock::acquire(std::chrono::milliseconds timeout)
{
    m_fd.reset(::open(m_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (!m_fd.valid())
        return false;
    const auto giveUp = std::chrono::steady_clock::now() + timeout;
    while (::flock(m_fd.get(), LOCK_EX | LOCK_NB) != 0) {
        if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() > giveUp) {
            m_fd.reset();
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

std::optional<pid_t> startServerProgram(const std::filesystem::path& program)
{
    process::Command command;
    command.program = program;
    command.arguments = {"-Embedding"};
    return process::startDetached(command);
}

// Reads the default value of CLSID\{class}\LocalServer32 under HKEY_CLASSES_ROOT; a read that
// throws or finds no value gives nothing.
std::optional<std::filesystem::path> registeredLocalServer(const Guid& classId)
{
    std::optional<std::string> text;
    try {
        text = registry::readString(HKEY_CLASSES_ROOT, "CLSID\\" + classId.toString() + "\\LocalServer32", "");
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (!text)
        return std::nullopt;
    // The registered command may be quoted; only the program part names the file.
    std::string_view program = *text;
    while (!program.empty() && program.front() == ' ')
        program.remove_prefix(1);
    // Example: '  "C:\App\srv.exe" -Automation' gives C:\App\srv.exe. Without a closing quote the
    // rest of the text is kept, and an unquoted command is kept whole apart from its outer spaces.
    if (!program.empty() && program.front() == '"') {
        program.remove_prefix(1);
        program = program.substr(0, program.find('"'));
    }
    while (!program.empty() && program.back() == ' ')
        program.remove_suffix(1);
    if (program.empty())
        return std::nullopt;
    // nativePath turns the registered program into a file path; if it throws, the lookup gives
    // nothing.
    try {
        return nativePath(program);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace vantor::com
