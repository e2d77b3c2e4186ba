/*
 * Runs a private redis-server on a Unix socket and drives two loads against it, writing the Redis
 * wire format by hand. start finds the program on the PATH, spawns it with its output sent to
 * /dev/null, and polls the socket until a connect succeeds. The returned object owns the server's
 * pid, and its destructor ends and reaps that process. A moved-from peer holds -1, so only one
 * object ends the server. fanOut and parallelSets each hand a lambda to timedProcesses, so every
 * client is a forked process with its own connection, and they turn the elapsed seconds into a
 * rate.
 */
#include "redis_peer.h"

#include "timed_processes.h"

#include "base/fd_io.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;

std::optional<std::filesystem::path> onPath(const char* program)
{
    const char* path = std::getenv("PATH");
    if (!path)
        return std::nullopt;
    std::string all(path);
    // The loop runs while start <= size, so a trailing colon yields an empty entry; path("") /
    // program is the bare name, checked against the working directory. With "/a:/b",
    // /a/redis-server is tried, then /b/redis-server; after /b, end equals size and start becomes
    // size + 1.
    for (std::size_t start = 0; start <= all.size();) {
        const std::size_t end = std::min(all.find(':', start), all.size());
        const std::filesystem::path candidate = std::filesystem::path(all.substr(start, end - start)) / program;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return std::nullopt;
}

int connectTo(const std::filesystem::path& socket)
{
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // addr is zero-initialised and at most size - 1 bytes are copied, so sun_path always keeps a
    // terminating zero.
    std::strncpy(addr.sun_path, socket.c_str(), sizeof addr.sun_path - 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

std::string command(const std::vector<std::string>& words)
{
    // Each word becomes a bulk string, its length in bytes. For example, {"SET", "k", "1"} gives
    // "*3\r\n$3\r\nSET\r\n$1\r\nk\r\n$1\r\n1\r\n".
    std::string out = "*" + std::to_string(words.size()) + "\r\n";
    for (const auto& w : words)
        out += "$" + std::to_string(w.size()) + "\r\n" + w + "\r\n";
    return out;
}

// Reads one simple reply line (+OK, :n, -ERR); false at end of stream or on an error reply.
bool readLine(int fd, std::string& buffer)
{
    for (;;) {
        const auto end = buffer.find("\r\n");
        if (end != std::string::npos) {
            // Only the line's first byte decides success. Bytes after the line stay in buffer for
            // the next call, so replies that arrive together are each consumed once.
            const bool ok = buffer[0] != '-';
            buffer.erase(0, end + 2);
            return ok;
        }
        char chunk[4096];
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n <= 0)
            return false;
        buffer.append(chunk, static_cast<std::size_t>(n));
    }
}

// Counts how often `word` arrives on fd until `expected` were seen (a word split between two
// reads is found through the kept tail).
bool countArrivals(int fd, const std::string& word, long expected)
{
    long seen = 0;
    std::string tail;
    while (seen < expected) {
        char chunk[65536];
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n <= 0)
            return false;
        std::string text = tail + std::string(chunk, static_cast<std::size_t>(n));
        for (auto at = text.find(word); at != std::string::npos; at = text.find(word, at + word.size()))
            ++seen;
        // Only word.size() - 1 bytes are kept, which is too short to hold a whole word, so no
        // match is counted twice. For "subscribe", 8 bytes carry over to be joined with the next
        // read.
        const std::size_t keep = std::min(text.size(), word.size() - 1);
        tail = text.substr(text.size() - keep);
    }
    return true;
}

} // namespace

std::optional<RedisPeer> RedisPeer::start(const std::filesystem::path& dir)
{
    const auto program = onPath("redis-server");
    if (!program)
        return std::nullopt;
    const std::filesystem::path socket = dir / "redis.sock";
    std::vector<std::string> args{program->string(), "--port", "0",     "--unixsocket", socket.string(), "--save", "",
                                  "--appendonly",    "no",     "--dir", dir.string()};
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    // posix_spawn reports failure through its return value, and pid is only meaningful when rc is
    // 0.
    const int rc = ::posix_spawn(&pid, program->c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return std::nullopt;
    // The peer is built before the wait, so the failure return below still kills and reaps the
    // spawned server.
    RedisPeer peer(pid, socket);
    const auto giveUp = Clock::now() + std::chrono::seconds(10);
    // A connect that succeeds proves the server is listening, and the probe connection is closed
    // at once. Connects are retried every 20 ms for up to 10 s.
    while (Clock::now() < giveUp) {
        const int fd = connectTo(socket);
        if (fd >= 0) {
            ::close(fd);
            return peer;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::fprintf(stderr, "%s did not answer on %s within 10 s\n", program->c_str(), socket.c_str());
    return std::nullopt; // the peer's destructor ends the server
}

RedisPeer::RedisPeer(RedisPeer&& other) noexcept : m_pid(other.m_pid), m_socket(std::move(other.m_socket))
{
    // Setting the pid to -1 makes the moved-from destructor skip kill and waitpid.
    other.m_pid = -1;
}

RedisPeer::~RedisPeer()
{
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
    }
}

double RedisPeer::fanOut(int subscribers, long messages) const
{
    const std::filesystem::path socket = m_socket;
    // Process 0 publishes once every subscriber is subscribed; the others count what they get.
    int subscribed[2];
    // The pipe is made before timedProcesses forks, so every child inherits it. Each subscriber
    // writes one byte once its subscription is confirmed, and the publisher reads one byte per
    // subscriber before it reports ready.
    if (::pipe(subscribed) != 0)
        return 0;
    const double seconds = timedProcesses(subscribers + 1, [&](int index, int ready, int go) {
        const int fd = connectTo(socket);
        if (fd < 0)
            return false;
        char byte;
        if (index == 0) {
            for (int i = 0; i < subscribers; ++i)
                if (::read(subscribed[0], &byte, 1) != 1)
                    return false;
            vantor::writeWhole(ready, "r");
            if (::read(go, &byte, 1) != 1)
                return false;
            std::string buffer;
            const std::string publish = command({"PUBLISH", "bench", "0123456789abcdef"});
            // Each PUBLISH waits for its reply before the next is sent, so the publisher keeps
            // only one command in flight.
            for (long i = 0; i < messages; ++i)
                if (!vantor::writeWhole(fd, publish) || !readLine(fd, buffer))
                    return false;
            return true;
        }
        if (!vantor::writeWhole(fd, command({"SUBSCRIBE", "bench"})) || !countArrivals(fd, "subscribe", 1))
            return false;
        vantor::writeWhole(subscribed[1], "s");
        vantor::writeWhole(ready, "r");
        return countArrivals(fd, "0123456789abcdef", messages);
    });
    ::close(subscribed[0]);
    ::close(subscribed[1]);
    // For example, 2000 publishes to 10 subscribers in 0.5 s give 40000 messages per second. The
    // result is 0 when timedProcesses reported a failure.
    return seconds > 0 ? static_cast<double>(messages) * subscribers / seconds : 0;
}

double RedisPeer::parallelSets(int clients, long each) const
{
    const std::filesystem::path socket = m_socket;
    const double seconds = timedProcesses(clients, [&](int index, int ready, int go) {
        const int fd = connectTo(socket);
        if (fd < 0)
            return false;
        vantor::writeWhole(ready, "r");
        char byte;
        if (::read(go, &byte, 1) != 1)
            return false;
        std::string buffer;
        // Each client writes its own key, one SET per loop, each waiting for its reply.
        const std::string key = "bench/" + std::to_string(index);
        for (long i = 0; i < each; ++i)
            if (!vantor::writeWhole(fd, command({"SET", key, std::to_string(i)})) || !readLine(fd, buffer))
                return false;
        return true;
    });
    // For example, 10 clients doing 2000 SETs each in 0.4 s give 50000 SETs per second.
    return seconds > 0 ? static_cast<double>(each) * clients / seconds : 0;
}

} // namespace bench
