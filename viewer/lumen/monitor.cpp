/*
 * Sends text lines to a monitor over a Unix datagram socket named "monitor" in the runtime folder,
 * and parses such datagrams back into lines. One process-wide Monitor, guarded by its mutex, keeps
 * the socket and the address once found. If a send reports the socket gone, the next message looks
 * for it again. MonPrintf formats into a fixed buffer and hands the text to MonMsg, whose datagram
 * layout parseMonitorDatagram checks and reverses.
 */
#include "viewer/lumen/monitor.h"

#include "base/prefix.h"

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace vantor::viewer {

namespace {

// The header holds three 4-byte words in native byte order: the level, the text's byte count
// including its closing NUL, and the sender's process ID.
constexpr std::size_t kHeaderBytes = 12;

struct Monitor {
    std::mutex mutex;
    int fd = -1;
    bool found = false;
    sockaddr_un address{};
};

Monitor& monitor()
{
    static Monitor m;
    return m;
}

// Looks for the socket; true when it is there (and the address is set).
bool find(Monitor& m)
{
    if (m.found)
        return true;
    std::string path;
    try {
        path = monitorSocketPath().string();
    } catch (const std::exception&) {
        return false; // no usable runtime folder: no monitor
    }
    struct stat status {};
    // sun_path must hold the path and its NUL, so a path of sizeof sun_path characters or more
    // means no monitor.
    if (path.size() >= sizeof m.address.sun_path || ::stat(path.c_str(), &status) != 0 || !S_ISSOCK(status.st_mode))
        return false;
    if (m.fd < 0)
        m.fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (m.fd < 0)
        return false;
    m.address = sockaddr_un{};
    m.address.sun_family = AF_UNIX;
    std::memcpy(m.address.sun_path, path.c_str(), path.size() + 1);
    m.found = true;
    return true;
}

} // namespace

std::filesystem::path monitorSocketPath()
{
    return runtimeDir() / "monitor";
}

void MonMsg(std::string_view text, int level)
{
    Monitor& m = monitor();
    std::lock_guard lock(m.mutex);
    if (!find(m))
        return;
    const auto count = std::uint32_t(text.size() + 1);
    const auto sender = std::uint32_t(::getpid());
    const std::int32_t word = level;
    std::string datagram(kHeaderBytes, '\0');
    std::memcpy(datagram.data(), &word, 4);
    std::memcpy(datagram.data() + 4, &count, 4);
    std::memcpy(datagram.data() + 8, &sender, 4);
    datagram.append(text);
    datagram.push_back('\0');
    // MSG_DONTWAIT drops a line rather than block the caller when the monitor's queue is full, and
    // MSG_NOSIGNAL avoids SIGPIPE. Errors other than these two keep the found address.
    if (::sendto(m.fd, datagram.data(), datagram.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
                 reinterpret_cast<const sockaddr*>(&m.address), sizeof m.address) < 0 &&
        (errno == ENOENT || errno == ECONNREFUSED))
        m.found = false; // the monitor went away: look again next time
}

namespace {

int format(int level, const char* text, std::va_list args)
{
    char buffer[1024];
    const int n = std::vsnprintf(buffer, sizeof buffer, text, args);
    if (n < 0)
        return 0;
    // vsnprintf returns the length it would have written, so the length is taken from the buffer:
    // a 1500-character line is sent as its first 1023.
    const std::size_t length = std::strlen(buffer);
    MonMsg(std::string_view(buffer, length), level);
    return int(length);
}

} // namespace

int MonPrintf(const char* text, ...)
{
    std::va_list args;
    va_start(args, text);
    const int n = format(0, text, args);
    va_end(args);
    return n;
}

int MonPrintf(int level, const char* text, ...)
{
    std::va_list args;
    va_start(args, text);
    const int n = format(level, text, args);
    va_end(args);
    return n;
}

bool parseMonitorDatagram(std::string_view bytes, MonitorLine& line)
{
    if (bytes.size() < kHeaderBytes + 1)
        return false;
    std::int32_t level = 0;
    std::uint32_t count = 0, sender = 0;
    std::memcpy(&level, bytes.data(), 4);
    std::memcpy(&count, bytes.data() + 4, 4);
    std::memcpy(&sender, bytes.data() + 8, 4);
    // Example: the text "hello" arrives as 18 bytes, with count 6 (18 - 12) and a final NUL. The
    // stored text leaves out that NUL.
    if (count == 0 || count != bytes.size() - kHeaderBytes || bytes.back() != '\0')
        return false;
    line.level = level;
    line.sender = sender;
    line.text.assign(bytes.data() + kHeaderBytes, count - 1);
    return true;
}

} // namespace vantor::viewer
