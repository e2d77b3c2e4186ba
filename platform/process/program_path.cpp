// The one check a program path from data passes before anything starts it.
#include "process.h"

#include "base/error.h"
#include "path/path.h"

#include <sys/stat.h>
#include <unistd.h>

namespace vantor::process {

std::optional<std::filesystem::path> checkProgramPath(std::string_view path)
{
    // A native path starts with exactly one slash and has at least one more byte: "/opt/x" passes,
    // while "/" and "//server/x" do not.
    const bool native = path.size() > 1 && path[0] == '/' && path[1] != '/';
    // OR-ing with 0x20 folds an ASCII capital to lower case, so 'C' and 'c' both give 'c'; only
    // bytes in A–Z or a–z land in 'a'..'z'.
    const char letter = path.empty() ? '\0' : static_cast<char>(path[0] | 0x20);
    // The third byte must be a separator, so "C:\x" passes while the drive-relative "C:x" and a
    // bare "C:" are refused.
    const bool drive = path.size() > 2 && letter >= 'a' && letter <= 'z' && path[1] == ':' && isPathSeparator(path[2]);
    if (!native && !drive)
        return std::nullopt;
    std::filesystem::path program;
    try {
        // A path that nativePath rejects with Error counts as unusable rather than propagating.
        program = nativePath(path);
    } catch (const Error&) {
        return std::nullopt;
    }
    struct stat info {};
    // stat follows links, so a link to an executable regular file passes.
    if (::stat(program.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || ::access(program.c_str(), X_OK) != 0)
        return std::nullopt;
    return program;
}

} // namespace vantor::process
