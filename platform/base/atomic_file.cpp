#include "base/atomic_file.h"

#include "base/checked_file.h"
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
    ~FdOwner()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FdOwner(const FdOwner&) = delete;
    FdOwner& operator=(const FdOwner&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

} // namespace

void writeFileAtomically(const std::filesystem::path& target, std::string_view bytes)
{
    FileReplacement file(target);
    file.write(bytes);
    file.commit();
}

std::string readWholeFile(const std::filesystem::path& file, std::size_t maxBytes)
{
    const std::string context = file.string();
    FdOwner fd(openRegularFile(file, maxBytes));
    std::string data;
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
