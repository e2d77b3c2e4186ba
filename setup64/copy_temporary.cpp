/*
 * Names, parses, registers and sweeps the hidden temporaries a copy writes to. The constructor
 * copies the path into one of two static slots and publishes it through an atomic pointer; keep()
 * and the destructor clear the pointer, and the destructor unlinks the file unless keep() ran. The
 * signal handler unlinks whatever is published, restores the default action and raises the signal
 * again, so the process still ends by that signal. RemoveStaleCopyTemporaries uses
 * CopyTemporaryOwner to pick out names whose process has gone.
 */
#include "copy_temporary.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>

namespace rendex {

namespace {

constexpr std::string_view kMarker = ".rendex-";

// The path the signal handlers remove: one of two static buffers, so that a handler that loaded
// the pointer just before the next copy registered its temporary still reads a whole path.
char g_slots[2][PATH_MAX];
std::atomic<const char*> g_registered{nullptr};
int g_nextSlot = 0;
static_assert(std::atomic<const char*>::is_always_lock_free);

extern "C" void removeAndEnd(int signalNumber)
{
    // unlink can change errno inside the handler, so it is saved and restored around the call.
    const int saved = errno;
    if (const char* path = g_registered.load())
        ::unlink(path);
    errno = saved;
    ::signal(signalNumber, SIG_DFL);
    ::raise(signalNumber);
}

bool allDigits(std::string_view text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

} // namespace

std::string CopyTemporaryName(const std::string& fileName, pid_t pid, int attempt)
{
    // For example, CopyTemporaryName("a.txt", 42, 3) gives ".a.txt.rendex-42-3".
    return "." + fileName + std::string(kMarker) + std::to_string(pid) + "-" + std::to_string(attempt);
}

pid_t CopyTemporaryOwner(const std::string& name)
{
    if (name.size() < 2 || name.front() != '.')
        return 0;
    // The last marker is taken, so a file name that itself contains ".rendex-" still parses;
    // marker < 2 requires at least one character between the leading dot and the marker.
    const std::size_t marker = name.rfind(kMarker);
    if (marker == std::string::npos || marker < 2)
        return 0;
    const std::string_view rest = std::string_view(name).substr(marker + kMarker.size());
    const std::size_t dash = rest.find('-');
    // Both numbers must be non-empty and all digits, and the process id has at most 9 digits so it
    // fits in pid_t. ".a.rendex-42-3" gives 42; ".a.rendex-42" and ".a.rendex-x-3" give 0.
    if (dash == std::string_view::npos || !allDigits(rest.substr(0, dash)) || !allDigits(rest.substr(dash + 1)) ||
        dash > 9)
        return 0;
    return static_cast<pid_t>(std::stol(std::string(rest.substr(0, dash))));
}

void RemoveCopyTemporaryOnSignals()
{
    struct sigaction action {};
    action.sa_handler = removeAndEnd;
    // All three signals are blocked while the handler runs, so another one cannot interrupt the
    // unlink; the re-raised signal stays pending until the handler returns and then takes its
    // default action.
    sigemptyset(&action.sa_mask);
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&action.sa_mask, signalNumber);
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signalNumber, &action, nullptr);
}

CopyTemporary::CopyTemporary(std::filesystem::path path) : m_path(std::move(path))
{
    const std::string& text = m_path.native();
    // A path that does not fit in a slot with its terminator is not published.
    if (text.size() < PATH_MAX) {
        char* slot = g_slots[g_nextSlot];
        // The slots alternate, so the slot a handler may still be reading is never the one being
        // overwritten.
        g_nextSlot ^= 1;
        std::memcpy(slot, text.c_str(), text.size() + 1);
        g_registered.store(slot);
    }
}

CopyTemporary::~CopyTemporary()
{
    g_registered.store(nullptr);
    if (!m_kept)
        ::unlink(m_path.c_str());
}

void CopyTemporary::keep()
{
    g_registered.store(nullptr);
    m_kept = true;
}

int RemoveStaleCopyTemporaries(const std::filesystem::path& folder)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return 0;
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const pid_t owner = CopyTemporaryOwner(entry->d_name);
        // An owner of 0 means the name is not a temporary; the installer's own temporaries are
        // skipped.
        if (owner <= 0 || owner == ::getpid())
            continue;
        // A process that exists (also one of another user: EPERM) may still be writing it.
        if (::kill(owner, 0) == 0 || errno != ESRCH)
            continue;
        // The entry is not followed if it is a link, and only a regular file owned by the
        // effective user is removed.
        struct stat st {};
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != ::geteuid())
            continue;
        if (::unlinkat(::dirfd(dir), entry->d_name, 0) == 0)
            ++removed;
    }
    ::closedir(dir);
    return removed;
}

} // namespace rendex
