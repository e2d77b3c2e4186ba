// The one way programs here put a file in place, remove a file they wrote and open a file a user
// named. A writer touches only its own file: it replaces a path only when that path is absent or a
// regular file it may write, and refuses a device, FIFO, socket, folder, symbolic link or read-only
// file before writing a byte. A reader opens only a regular file within a size cap, without ever
// waiting on a FIFO or a device.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace vantor {

// What is at a name where a regular file was wanted, for a refusal's reason: "is a folder",
// "is a symbolic link", "is a device", "is a FIFO", "is a socket" or "is not a regular file".
const char* fileKindText(mode_t mode);

// Throws Error (context: target) unless target is absent or a regular file that this process may
// replace: a symbolic link (to anything), folder, device, FIFO or socket is refused, and so is a
// file without write permission (the read-only attribute), for root too. Returns whether it exists.
bool checkReplaceableTarget(const std::filesystem::path& target);

// Which file a run wrote (device and inode), so that it can later remove that file and no other.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool valid() const { return inode != 0; }
};

// Removes path only when it is still the regular file `written` names; a file that took its place
// since, or anything that is not a regular file, stays. Returns whether it removed the file.
bool removeWrittenFile(const std::filesystem::path& path, const FileIdentity& written) noexcept;

// What path names itself (a link is not followed); invalid when nothing is there.
FileIdentity identityOf(const std::filesystem::path& path) noexcept;

// Removes path only when it is still the socket `bound` names (one this process bound); a socket
// another process bound there since, or anything else, stays. Returns whether it removed it.
bool removeBoundSocket(const std::filesystem::path& path, const FileIdentity& bound) noexcept;

// Removes the temporaries "TARGET.tmp..." that writers of target left beside it when they died:
// a live writer holds a lock on its temporary, so only unlocked regular files are removed.
void removeStaleTemporaries(const std::filesystem::path& target) noexcept;

// A new file that takes the place of target only when committed. The constructor checks the target
// (checkReplaceableTarget), removes stale temporaries of earlier writers and creates a locked
// temporary "TARGET.tmpXXXXXX" beside it; the bytes go to that temporary. commit() flushes it,
// checks the target again and renames the temporary onto it, so that a crash or a full disk never
// leaves a truncated target. Without commit the temporary is removed (discard() or destructor);
// nothing else is ever removed. All failures throw Error naming the target; after a failed commit
// the target is as it was and the temporary is gone.
class FileReplacement {
public:
    explicit FileReplacement(std::filesystem::path target);
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // The temporary's descriptor, open for writing; valid until commit or discard.
    int descriptor() const { return m_fd; }
    const std::filesystem::path& target() const { return m_target; }
    // The temporary's path, for a writer that can only open a file by name (SQLite); empty after
    // commit or discard.
    const std::filesystem::path& temporary() const { return m_temporary; }
    void write(std::string_view bytes);
    // Permissions the file gets (default: those of the file it replaces, else 0666 & ~umask).
    void setMode(mode_t mode) { m_mode = mode; }
    FileIdentity commit();
    void discard() noexcept;

private:
    std::filesystem::path m_target;
    std::filesystem::path m_temporary;
    int m_fd = -1;
    mode_t m_mode;
};

// The largest file a reader takes unless it names another cap.
inline constexpr std::uintmax_t kDefaultReadCap = std::uintmax_t(1) << 30;

// Opens file for reading and returns its descriptor (blocking, close-on-exec; the caller closes
// it). Throws Error (context: file) when it cannot be opened, is not a regular file (FIFO, folder,
// device, socket: refused at once, never waited on) or is larger than maxBytes.
int openRegularFile(const std::filesystem::path& file, std::uintmax_t maxBytes = kDefaultReadCap);

// Reads fd (an open regular file) from its current offset to its end, or up to maxBytes when it
// is longer. The buffer is sized by the file's size, never by the cap, and grows only when the
// file grew while it was read. Throws Error (context: context) when a read fails.
std::string readUpTo(int fd, std::size_t maxBytes, const std::string& context);

// Opens a log for appending (created with mode when absent; close-on-exec, the caller closes it).
// Throws Error (context: file) when a symbolic link, FIFO, device, folder or socket has its name,
// or a read-only file (for root too), as checkReplaceableTarget does: never opening a device,
// writing through the link or waiting on the FIFO, and never taking a terminal as the process's
// controlling one.
int openLogForAppending(const std::filesystem::path& file, mode_t mode = 0600);

} // namespace vantor
