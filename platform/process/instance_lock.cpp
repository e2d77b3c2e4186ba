#include "process/process.h"

#include "base/error.h"
#include "base/prefix.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace vantor::process {

namespace {

bool isPlainNameByte(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.';
}

// Escapes every byte outside the plain set as %XX; "." and ".." cannot come out as a whole name
// because every file name gets the "mutex-" prefix.
std::string lockFileName(std::string_view name)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out = "mutex-";
    for (unsigned char c : name) {
        if (isPlainNameByte(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out + ".lock";
}

} // namespace

std::filesystem::path instanceLockFile(std::string_view name)
{
    if (name.empty())
        throw Error(EINVAL, "a single-instance lock needs a name");
    return runtimeDir() / lockFileName(name);
}

std::optional<InstanceLock> InstanceLock::tryAcquire(std::string_view name)
{
    std::filesystem::path file = instanceLockFile(name);
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        throwErrno("cannot open lock file", file.string());
    int r;
    do
        r = ::flock(fd, LOCK_EX | LOCK_NB);
    while (r != 0 && errno == EINTR);
    if (r != 0) {
        int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK)
            return std::nullopt;
        errno = err;
        throwErrno("cannot lock", file.string());
    }
    return InstanceLock(fd, std::move(file));
}

InstanceLock::InstanceLock(int fd, std::filesystem::path file) : m_fd(fd), m_file(std::move(file)) {}

InstanceLock::InstanceLock(InstanceLock&& other) noexcept : m_fd(other.m_fd), m_file(std::move(other.m_file))
{
    other.m_fd = -1;
}

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = other.m_fd;
        m_file = std::move(other.m_file);
        other.m_fd = -1;
    }
    return *this;
}

// The file stays: removing it would let a third process lock a new file of the same name while a
// second one still waits on the old one.
InstanceLock::~InstanceLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

} // namespace vantor::process
