#include "base/writable_folder.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace vantor {

namespace {

std::string because(const fs::path& entry, int error)
{
    return entry.string() + ": " + std::strerror(error);
}

} // namespace

std::optional<std::string> whyNotWritableFolder(const fs::path& folder)
{
    std::error_code ec;
    fs::path probe = fs::absolute(folder, ec).lexically_normal();
    if (ec)
        return because(folder, ec.value());
    if (probe.filename().empty() && probe.has_relative_path())
        probe = probe.parent_path(); // "/a/b/" names the folder "/a/b"
    // The nearest entry that exists decides, and the first missing folder below it must be one
    // that can be made there.
    fs::path firstMissing;
    struct stat st {};
    while (::stat(probe.c_str(), &st) != 0) {
        if (errno != ENOENT || probe == probe.parent_path())
            return because(probe, errno);
        firstMissing = probe;
        probe = probe.parent_path();
    }
    if (!S_ISDIR(st.st_mode))
        return because(probe, ENOTDIR);
    if (::access(probe.c_str(), W_OK | X_OK) != 0)
        return because(probe, errno);
    if (!firstMissing.empty()) {
        if (::mkdir(firstMissing.c_str(), 0700) == 0)
            ::rmdir(firstMissing.c_str());
        else if (errno != EEXIST) // made meanwhile by another process: it can be
            return because(firstMissing, errno);
    }
    return std::nullopt;
}

} // namespace vantor
