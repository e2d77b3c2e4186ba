#include "base/atomic_file.h"

#include "base/error.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace vantor {

namespace {

class FdOwner {
public:
    explicit FdOwner(int fd) : m_fd(fd) {}
    ~FdOwner() { if (m_fd >= 0) ::close(m_fd); }
    FdOwner(const FdOwner&) = delete;
    FdOwner& operator=(const FdOwner&) = delete;
    int get() const { return m_fd; }
    int release() { int fd = m_fd; m_fd = -1; return fd; }

private:
    int m_fd;
};

void writeAll(int fd, std::string_view bytes, const std::string& context)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throwErrno("write failed", context);
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

} // namespace

void writeFileAtomically(const std::filesystem::path& target, std::string_view bytes)
{
    const std::string context = target.string();
    std::string temp = context + ".tmpXXXXXX";
    FdOwner fd(::mkstemp(temp.data()));
    if (fd.get() < 0)
        throwErrno("cannot create temporary file", context);
    try {
        // Keep the permissions of the file being replaced; a new file gets the usual 0666 & ~umask.
        struct stat st {};
        mode_t mode = 0;
        if (::stat(target.c_str(), &st) == 0) {
            mode = st.st_mode & 07777;
        } else {
            const mode_t mask = ::umask(0);
            ::umask(mask);
            mode = 0666 & ~mask;
        }
        if (::fchmod(fd.get(), mode) != 0)
            throwErrno("cannot set permissions", context);
        writeAll(fd.get(), bytes, context);
        if (::fsync(fd.get()) != 0)
            throwErrno("cannot flush", context);
        if (::close(fd.release()) != 0)
            throwErrno("cannot close", context);
        if (::rename(temp.c_str(), target.c_str()) != 0)
            throwErrno("cannot replace file", context);
    } catch (...) {
        ::unlink(temp.c_str());
        throw;
    }
}

std::string readWholeFile(const std::filesystem::path& file, std::size_t maxBytes)
{
    const std::string context = file.string();
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; what is not a regular file
    // (FIFO, folder, device, socket) is refused before a byte is read, as is a file over the cap.
    FdOwner fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0)
        throwErrno("cannot open", context);
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0)
        throwErrno("cannot read", context);
    if (!S_ISREG(info.st_mode))
        throw Error(EINVAL, "not a regular file", context);
    if (static_cast<std::uintmax_t>(info.st_size) > maxBytes)
        throw Error(EFBIG, "file is larger than " + std::to_string(maxBytes) + " bytes", context);
    std::string data;
    data.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throwErrno("cannot read", context);
        }
        if (n == 0)
            break;
        if (data.size() + static_cast<std::size_t>(n) > maxBytes)
            throw Error(EFBIG, "file is larger than " + std::to_string(maxBytes) + " bytes", context);
        data.append(buffer, static_cast<std::size_t>(n));
    }
    return data;
}

} // namespace vantor
