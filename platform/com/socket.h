// Unix-domain stream sockets for the calls between our processes: an owning descriptor, listen
// and connect by path, whole writes and frame reads with a deadline, and the peer's credentials.
#pragma once

#include "com/wire.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace vantor::com {

// Owns one descriptor; closes it on destruction.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : m_fd(fd) {}
    Fd(Fd&& other) noexcept : m_fd(other.release()) {}
    Fd& operator=(Fd&& other) noexcept;
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    int release();
    void reset(int fd = -1);

private:
    int m_fd = -1;
};

// Listening socket at `path` (non-blocking, close-on-exec); a stale file there is replaced.
// Throws vantor::Error.
Fd listenUnix(const std::filesystem::path& path);
// Connected blocking socket, or an invalid Fd when nobody listens at `path`.
Fd connectUnix(const std::filesystem::path& path);

enum class IoStatus { Ok, Eof, Timeout, Error };

using Deadline = std::chrono::steady_clock::time_point;

// Writes all bytes, waiting for room until the deadline.
IoStatus writeAll(int fd, std::string_view data, Deadline deadline);
// Sends what the socket takes now of `output` without waiting, and removes it from `output`.
// False when the peer has gone or the send failed.
bool sendWithoutWaiting(int fd, std::string& output);
// Adds EPOLLOUT to the descriptor's interest in `epoll` (EPOLLIN always) while `pending` is true,
// and takes it away once it is false; `watching` records the interest set last.
void watchForRoom(int epoll, int fd, std::uint64_t key, bool pending, bool& watching);
// Reads into `buffer` until it holds a whole frame, or the deadline passes. A frame beyond the
// maximum size is an Error.
IoStatus readFrame(int fd, wire::FrameBuffer& buffer, wire::Frame& frame, Deadline deadline);

struct PeerCredentials {
    pid_t pid = 0;
    uid_t uid = 0;
    gid_t gid = 0;
};

// The kernel's record of who connected (SO_PEERCRED); nullopt when it cannot be had.
std::optional<PeerCredentials> socketPeerCredentials(int fd);

// How a server learns a connection's peer; tests inject another user here.
using CredentialSource = std::function<std::optional<PeerCredentials>(int fd)>;

// 16 random bytes.
std::string randomCookie();

} // namespace vantor::com
