// Starting a local server: the activation lock that lets one client start it while the others
// wait, and the detached start of the server program with "-Embedding".
#pragma once

#include "com/socket.h"

#include <chrono>
#include <filesystem>
#include <optional>

#include <sys/types.h>

namespace vantor::com {

// An flock'd file held while a client starts a server; the kernel frees it if the client dies.
class ActivationLock {
public:
    explicit ActivationLock(std::filesystem::path path) : m_path(std::move(path)) {}
    // Waits up to `timeout` for the lock.
    bool acquire(std::chrono::milliseconds timeout);

private:
    std::filesystem::path m_path;
    Fd m_fd;
};

// Starts `program` with the single argument "-Embedding", detached from the caller (own session,
// standard streams on /dev/null, no inherited descriptors). Its process id, or nothing when it
// could not be executed.
std::optional<pid_t> startServerProgram(const std::filesystem::path& program);

} // namespace vantor::com
