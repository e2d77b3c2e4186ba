#include "com/socket.h"

#include "base/error.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace vantor::com {

Fd& Fd::operator=(Fd&& other) noexcept
{
    if (this != &other)
        reset(other.release());
    return *this;
}

int Fd::release()
{
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

void Fd::reset(int fd)
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
}

namespace {

sockaddr_un addressOf(const std::filesystem::path& path)
{
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string& text = path.native();
    if (text.size() >= sizeof addr.sun_path)
        throw Error(ENAMETOOLONG, "socket path is too long", text);
    std::memcpy(addr.sun_path, text.c_str(), text.size() + 1);
    return addr;
}

int remainingMs(Deadline deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() <= 0 ? 0 : static_cast<int>(std::min<long long>(left.count(), 1 << 30));
}

// Waits for `events` on fd; false on time-out.
bool waitFor(int fd, short events, Deadline deadline)
{
    for (;;) {
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, remainingMs(deadline));
        if (n > 0)
            return true;
        if (n == 0)
            return false;
        if (errno != EINTR)
            return true; // let the following read or write report the error
    }
}

} // namespace

Fd listenUnix(const std::filesystem::path& path)
{
    const sockaddr_un addr = addressOf(path);
    Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!fd.valid())
        throwErrno("socket", path.string());
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode))
        ::unlink(path.c_str());
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0)
        throwErrno("bind", path.string());
    if (::listen(fd.get(), 256) != 0)
        throwErrno("listen", path.string());
    return fd;
}

Fd connectUnix(const std::filesystem::path& path)
{
    const sockaddr_un addr = addressOf(path);
    Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd.valid())
        throwErrno("socket", path.string());
    while (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        if (errno == EINTR)
            continue;
        return Fd();
    }
    return fd;
}

IoStatus writeAll(int fd, std::string_view data, Deadline deadline)
{
    while (!data.empty()) {
        const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            data.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!waitFor(fd, POLLOUT, deadline))
                return IoStatus::Timeout;
            continue;
        }
        return (errno == EPIPE || errno == ECONNRESET) ? IoStatus::Eof : IoStatus::Error;
    }
    return IoStatus::Ok;
}

bool sendWithoutWaiting(int fd, std::string& output)
{
    std::size_t sent = 0;
    bool alive = true;
    while (sent < output.size()) {
        const ssize_t n = ::send(fd, output.data() + sent, output.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        alive = n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        break;
    }
    output.erase(0, sent);
    return alive;
}

void watchForRoom(int epoll, int fd, std::uint64_t key, bool pending, bool& watching)
{
    if (pending == watching)
        return;
    epoll_event ev{};
    ev.events = EPOLLIN | (pending ? EPOLLOUT : 0u);
    ev.data.u64 = key;
    ::epoll_ctl(epoll, EPOLL_CTL_MOD, fd, &ev);
    watching = pending;
}

IoStatus readFrame(int fd, wire::FrameBuffer& buffer, wire::Frame& frame, Deadline deadline)
{
    char chunk[16384];
    for (;;) {
        switch (buffer.next(frame)) {
        case wire::FrameBuffer::kComplete: return IoStatus::Ok;
        case wire::FrameBuffer::kTooLarge: return IoStatus::Error;
        case wire::FrameBuffer::kNeedMore: break;
        }
        // Wait first: a reply is rarely there already, and a read that finds nothing costs a call.
        if (!waitFor(fd, POLLIN, deadline))
            return IoStatus::Timeout;
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
        if (n > 0) {
            buffer.append(chunk, static_cast<std::size_t>(n));
            continue;
        }
        if (n == 0)
            return IoStatus::Eof;
        if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
            continue;
        return errno == ECONNRESET ? IoStatus::Eof : IoStatus::Error;
    }
}

std::optional<PeerCredentials> socketPeerCredentials(int fd)
{
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return std::nullopt;
    return PeerCredentials{cred.pid, cred.uid, cred.gid};
}

std::string randomCookie()
{
    std::string cookie(wire::kCookieSize, '\0');
    std::size_t filled = 0;
    while (filled < cookie.size()) {
        const ssize_t n = ::getrandom(cookie.data() + filled, cookie.size() - filled, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throwErrno("getrandom");
        }
        filled += static_cast<std::size_t>(n);
    }
    return cookie;
}

} // namespace vantor::com
