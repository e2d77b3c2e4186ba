// Redis as a peer for the value store's figures, when a redis-server is on the PATH: a private
// server on a Unix socket, and the two loads the value store is compared with (publish to N
// subscribers, SET from N clients at once), each client a process of its own. Nothing here is
// needed for the value store's own figures; without Redis the peer is skipped with a note.
#pragma once

#include <filesystem>
#include <optional>
#include <sys/types.h>

namespace bench {

class RedisPeer {
public:
    // Starts redis-server with its socket in `dir`; nullopt when there is none on the PATH or it
    // does not come up.
    static std::optional<RedisPeer> start(const std::filesystem::path& dir);
    RedisPeer(RedisPeer&& other) noexcept;
    RedisPeer& operator=(RedisPeer&&) = delete;
    ~RedisPeer();

    // Messages per second received by `subscribers` processes for `messages` publishes, each
    // PUBLISH waited for by the publisher; 0 on failure.
    double fanOut(int subscribers, long messages) const;
    // SETs per second from `clients` processes at once, `each` synchronous SETs each; 0 on failure.
    double parallelSets(int clients, long each) const;

private:
    RedisPeer(pid_t pid, std::filesystem::path socket) : m_pid(pid), m_socket(std::move(socket)) {}

    pid_t m_pid = -1;
    std::filesystem::path m_socket;
};

} // namespace bench
