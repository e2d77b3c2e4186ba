#include "base/checked_file.h"

#include "base/error.h"
#include "base/fd_io.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/file.h>
#include <sys/single_threaded.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantor {

namespace {

constexpr std::string_view kTemporaryTag = ".tmp";
constexpr std::size_t kTemporaryRandom = 6; // mkstemp's XXXXXX, made of these letters
constexpr const char* kTemporaryLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The umask as the kernel reports it ("Umask:\t0022" in /proc/self/status since Linux 4.7), read
// without changing it; nothing where it is not reported.
std::optional<mode_t> reportedUmask()
{
    const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    char buffer[4096];
    std::string status;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        status.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    const std::size_t at = status.find("\nUmask:\t");
    if (at == std::string::npos)
        return std::nullopt;
    mode_t mask = 0;
    std::size_t digits = 0;
    for (std::size_t i = at + 8; i < status.size() && status[i] >= '0' && status[i] <= '7'; ++i, ++digits)
        mask = mask * 8 + static_cast<mode_t>(status[i] - '0');
    if (digits == 0)
        return std::nullopt;
    return mask & 0777;
}

// Where the kernel does not report the umask, it can only be read by setting it and setting it
// back, which would give a file that another thread creates in that instant the wrong permissions.
// So that is done only while the process is still one thread: at the program's own start (a static
// initializer). This file is also built into libraries that are loaded once threads run; they
// never set the umask, and without the kernel's answer they take the most private mask, 077.
const std::optional<mode_t> kUmaskAtStart = []() -> std::optional<mode_t> {
    if (const auto reported = reportedUmask())
        return reported;
    if (!__libc_single_threaded)
        return std::nullopt;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}();

// The current umask, read without changing it.
mode_t currentUmask()
{
    if (const auto reported = reportedUmask())
        return *reported;
    return kUmaskAtStart.value_or(077);
}

mode_t defaultMode()
{
    return 0666 & ~currentUmask();
}

// Refuses target unless it is absent or a regular file this process may write (root included: a
// file without a write bit counts as read-only). `refusal` opens the message ("not replaced").
// Returns whether it exists, and its identity when it does.
bool checkWritableTarget(const std::filesystem::path& target, const std::string& refusal, struct stat& info)
{
    const std::string context = target.string();
    if (::lstat(target.c_str(), &info) != 0) {
        if (errno == ENOENT)
            return false;
        throwErrno("cannot be checked", context);
    }
    if (!S_ISREG(info.st_mode))
        throw Error(EINVAL, refusal + ": it " + fileKindText(info.st_mode), context);
    // Root may write any file; a file without a write bit still counts as read-only, as the
    // read-only attribute does for every user on Windows.
    if ((info.st_mode & 0222) == 0 || ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
        throw Error(EACCES, refusal + ": the file is read-only", context);
    return true;
}

} // namespace

const char* fileKindText(mode_t mode)
{
    if (S_ISLNK(mode))
        return "is a symbolic link";
    if (S_ISDIR(mode))
        return "is a folder";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "is a device";
    if (S_ISFIFO(mode))
        return "is a FIFO";
    if (S_ISSOCK(mode))
        return "is a socket";
    return "is not a regular file";
}

bool checkReplaceableTarget(const std::filesystem::path& target)
{
    struct stat info {};
    return checkWritableTarget(target, "not replaced", info);
}

bool removeWrittenFile(const std::filesystem::path& path, const FileIdentity& written) noexcept
{
    struct stat info {};
    if (!written.valid() || ::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_dev != written.device || info.st_ino != written.inode)
        return false;
    return ::unlink(path.c_str()) == 0;
}

FileIdentity identityOf(const std::filesystem::path& path) noexcept
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        return {};
    return FileIdentity{info.st_dev, info.st_ino};
}

bool removeBoundSocket(const std::filesystem::path& path, const FileIdentity& bound) noexcept
{
    struct stat info {};
    if (!bound.valid() || ::lstat(path.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode) || info.st_dev != bound.device ||
        info.st_ino != bound.inode)
        return false;
    return ::unlink(path.c_str()) == 0;
}

void removeStaleTemporaries(const std::filesystem::path& target) noexcept
{
    const std::string prefix = target.filename().string() + std::string(kTemporaryTag);
    std::filesystem::path folder = target.parent_path();
    if (folder.empty())
        folder = ".";
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return;
    const int dirFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name.size() != prefix.size() + kTemporaryRandom || name.substr(0, prefix.size()) != prefix ||
            name.find_first_not_of(kTemporaryLetters, prefix.size()) != std::string_view::npos)
            continue;
        const int fd = ::openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat opened {
        }, named{};
        // A writer that is alive holds its lock; the kernel dropped the lock of one that died.
        if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(dirFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(opened, named))
            ::unlinkat(dirFd, entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(dir);
}

FileReplacement::FileReplacement(std::filesystem::path target) : m_target(std::move(target))
{
    const std::string context = m_target.string();
    struct stat existing {};
    m_mode = checkReplaceableTarget(m_target) && ::stat(m_target.c_str(), &existing) == 0 ? existing.st_mode & 07777
                                                                                          : defaultMode();
    removeStaleTemporaries(m_target);
    for (int attempt = 0; attempt < 10; ++attempt) {
        std::string pattern = context + std::string(kTemporaryTag) + std::string(kTemporaryRandom, 'X');
        const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd < 0)
            throwErrno("cannot create temporary file", context);
        // Locked before anyone could take it for a dead writer's; should another writer's clean-up
        // have removed it in the instant before, the name no longer leads here and we start again.
        struct stat opened {
        }, named{};
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 && ::lstat(pattern.c_str(), &named) == 0 &&
            sameFile(opened, named)) {
            m_fd = fd;
            m_temporary = pattern;
            return;
        }
        ::close(fd);
    }
    throw Error(EAGAIN, "cannot create temporary file", context);
}

FileReplacement::~FileReplacement()
{
    discard();
}

void FileReplacement::write(std::string_view bytes)
{
    if (m_fd < 0)
        throw Error(EBADF, "write after the file was closed", m_target.string());
    if (!writeWhole(m_fd, bytes))
        throwErrno("write failed", m_target.string());
}

FileIdentity FileReplacement::commit()
{
    const std::string context = m_target.string();
    try {
        if (m_fd < 0)
            throw Error(EBADF, "commit after the file was closed", context);
        if (::fchmod(m_fd, m_mode) != 0)
            throwErrno("cannot set permissions", context);
        if (::fsync(m_fd) != 0)
            throwErrno("cannot flush", context);
        struct stat written {};
        if (::fstat(m_fd, &written) != 0)
            throwErrno("cannot read", context);
        // Checked again: the target may have changed while the bytes were written. A target that
        // was absent must still be absent, so nothing that appeared meanwhile is replaced.
        const bool exists = checkReplaceableTarget(m_target);
        int renamed =
            ::renameat2(AT_FDCWD, m_temporary.c_str(), AT_FDCWD, m_target.c_str(), exists ? 0 : RENAME_NOREPLACE);
        if (renamed != 0 && !exists && (errno == EINVAL || errno == ENOSYS))
            renamed = ::rename(m_temporary.c_str(), m_target.c_str()); // a file system without NOREPLACE
        if (renamed != 0)
            throwErrno("cannot replace file", context);
        m_temporary.clear();
        const int fd = m_fd;
        m_fd = -1;
        if (::close(fd) != 0)
            throwErrno("cannot close", context);
        return FileIdentity{written.st_dev, written.st_ino};
    } catch (...) {
        discard();
        throw;
    }
}

void FileReplacement::discard() noexcept
{
    if (!m_temporary.empty())
        ::unlink(m_temporary.c_str());
    m_temporary.clear();
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

int openRegularFile(const std::filesystem::path& file, std::uintmax_t maxBytes)
{
    const std::string context = file.string();
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; it is cleared once the file
    // is known to be a regular one.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        throwErrno("cannot open", context);
    struct stat info {};
    try {
        if (::fstat(fd, &info) != 0)
            throwErrno("cannot read", context);
        if (!S_ISREG(info.st_mode))
            throw Error(EINVAL, std::string("not a regular file: it ") + fileKindText(info.st_mode), context);
        if (static_cast<std::uintmax_t>(info.st_size) > maxBytes)
            throw Error(EFBIG, "file is larger than " + std::to_string(maxBytes) + " bytes", context);
        if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
            throwErrno("cannot read", context);
    } catch (...) {
        ::close(fd);
        throw;
    }
    return fd;
}

std::string readUpTo(int fd, std::size_t maxBytes, const std::string& context)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        throwErrno("cannot read", context);
    const std::size_t size = info.st_size > 0 ? static_cast<std::size_t>(info.st_size) : 0;
    std::string data(std::min(size, maxBytes), '\0');
    std::size_t got = 0;
    char more[4096];
    while (got < maxBytes) {
        // Past the size the file had, it is read on in small steps: it grew meanwhile, or not.
        const bool past = got == data.size();
        char* into = past ? more : data.data() + got;
        const std::size_t room = past ? std::min(sizeof more, maxBytes - got) : data.size() - got;
        const ssize_t n = ::read(fd, into, room);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throwErrno("cannot read", context);
        }
        if (n == 0)
            break;
        if (past)
            data.append(more, static_cast<std::size_t>(n));
        got += static_cast<std::size_t>(n);
    }
    data.resize(got);
    return data;
}

int openLogForAppending(const std::filesystem::path& file, mode_t mode)
{
    const std::string context = file.string();
    // The checks of a replaced file, made before the open: a device is never opened (an open alone
    // can act on one), and a read-only log is refused for root too. The open then must find what
    // was checked, or create the log where nothing was: O_EXCL, O_NOFOLLOW (a link planted at the
    // name meanwhile is not written through), O_NONBLOCK (a FIFO does not hold the open) and
    // O_NOCTTY (a terminal never becomes this process's controlling one).
    const int flags = O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    struct stat checked {};
    bool exists = false;
    int fd = -1;
    // Another writer may create the log between the check and the open: it is then checked again.
    for (int attempt = 0; fd < 0 && attempt < 3; ++attempt) {
        exists = checkWritableTarget(file, "not appended to", checked);
        fd = exists ? ::open(file.c_str(), flags) : ::open(file.c_str(), flags | O_CREAT | O_EXCL, mode);
        if (fd < 0 && (exists || errno != EEXIST))
            break;
    }
    if (fd < 0)
        throwErrno("cannot open", context);
    struct stat info {};
    try {
        if (::fstat(fd, &info) != 0)
            throwErrno("cannot write", context);
        if (!S_ISREG(info.st_mode))
            throw Error(EINVAL, std::string("not appended to: it ") + fileKindText(info.st_mode), context);
        if (exists && (!sameFile(info, checked) || (info.st_mode & 0222) == 0))
            throw Error(EAGAIN, "not appended to: the file changed while it was opened", context);
        if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
            throwErrno("cannot write", context);
    } catch (...) {
        ::close(fd);
        throw;
    }
    return fd;
}

} // namespace vantor
