// The hidden file a copy is written to before it is renamed over its destination
// (".NAME.rendex-PID-N" beside it), and its removal on every way out the installer can catch: a
// failed copy, SIGINT, SIGTERM or SIGHUP while it is written, and, at the next run, the leftovers of
// an installer that was killed outright.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace rendex {

// ".NAME.rendex-PID-N": a name only the installer writes.
std::string CopyTemporaryName(const std::string& fileName, pid_t pid, int attempt);

// The process id in a name of that form, else 0.
pid_t CopyTemporaryOwner(const std::string& name);

// Installs the handlers of SIGINT, SIGTERM and SIGHUP that remove the temporary being written and
// then end the process by the same signal. Called once at start.
void RemoveCopyTemporaryOnSignals();

// The temporary one copy is writing: removed by the signal handlers while it is registered, and by
// the destructor unless keep() was called after it was renamed into place.
class CopyTemporary {
public:
    explicit CopyTemporary(std::filesystem::path path);
    ~CopyTemporary();
    CopyTemporary(const CopyTemporary&) = delete;
    CopyTemporary& operator=(const CopyTemporary&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    // The temporary has become the destination: nothing is removed any more.
    void keep();

private:
    std::filesystem::path m_path;
    bool m_kept = false;
};

// Removes from the folder (native path) the temporaries of installers that are no longer running:
// regular files of this user named as CopyTemporaryName names them whose process is gone. Returns
// how many were removed.
int RemoveStaleCopyTemporaries(const std::filesystem::path& folder);

} // namespace rendex
