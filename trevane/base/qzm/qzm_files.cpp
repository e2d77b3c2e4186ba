// File handling of the module functions (see qzm_files.h).
#include "qzm_files.h"

#include "base/checked_file.h"
#include "base/error.h"
#include "base/text.h"
#include "qzm_internal.h"
#include "trevane/ostrelreg.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vantor::qzm {

namespace {

bool isRegularFile(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool existsAny(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// The entry of `directory` whose name equals `name` without regard to case; the first in sorted
// order when several do, so that the choice does not depend on the directory's order.
std::optional<std::string> matchInDirectory(const std::string& directory, const std::string& name)
{
    DIR* dir = ::opendir(directory.empty() ? "." : directory.c_str());
    if (!dir)
        return std::nullopt;
    std::optional<std::string> best;
    while (dirent* entry = ::readdir(dir)) {
        std::string_view candidate = entry->d_name;
        if (iequalsAscii(candidate, name) && (!best || candidate < *best))
            best = std::string(candidate);
    }
    ::closedir(dir);
    return best;
}

} // namespace

PathParts splitPath(const std::string& path)
{
    PathParts parts;
    std::size_t slash = path.find_last_of("/\\");
    std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    parts.directory = path.substr(0, nameStart);
    std::string rest = path.substr(nameStart);
    std::size_t dot = rest.rfind('.');
    if (dot == std::string::npos) {
        parts.name = rest;
    } else {
        parts.hasDot = true;
        parts.name = rest.substr(0, dot);
        parts.extension = rest.substr(dot + 1);
    }
    return parts;
}

std::optional<std::string> findExisting(const std::string& path)
{
    if (path.empty())
        return std::nullopt;
    if (existsAny(path))
        return path;
    // Walk the components, keeping each one that exists and matching the others without case.
    std::string resolved = path[0] == '/' ? "/" : "";
    std::size_t at = path[0] == '/' ? 1 : 0;
    while (at <= path.size()) {
        std::size_t end = path.find('/', at);
        if (end == std::string::npos)
            end = path.size();
        std::string component = path.substr(at, end - at);
        at = end + 1;
        if (component.empty())
            continue;
        std::string direct = resolved + component;
        if (existsAny(direct)) {
            resolved = direct;
        } else {
            auto match = matchInDirectory(resolved, component);
            if (!match)
                return std::nullopt;
            resolved += *match;
        }
        if (end < path.size())
            resolved += '/';
    }
    return resolved;
}

std::optional<std::string> locateModule(const std::string& name)
{
    std::string path = name;
    auto existing = findExisting(path);
    if (!existing) {
        PathParts parts = splitPath(name);
        path = parts.directory + parts.name + ".qzm";
        existing = findExisting(path);
    }
    if (existing && isRegularFile(*existing))
        return existing;

    // Not found where named: look for its file name in each directory of the search path.
    std::string list = moduleSearchPath();
    if (list.empty())
        return std::nullopt;
    PathParts parts = splitPath(path);
    std::string fileName = parts.name + (parts.hasDot ? "." + parts.extension : "");
    std::size_t at = 0;
    while (at <= list.size()) {
        std::size_t end = list.find(';', at);
        if (end == std::string::npos)
            end = list.size();
        std::string directory = list.substr(at, end - at);
        at = end + 1;
        if (directory.empty())
            continue;
        if (directory.back() != '/' && directory.back() != '\\')
            directory += '/';
        auto found = findExisting(directory + fileName);
        if (found && isRegularFile(*found))
            return found;
    }
    return std::nullopt;
}

unsigned char* readModuleFile(const std::string& path, std::size_t* size)
{
    int fd = -1;
    try {
        fd = openRegularFile(path, kMaxModuleFile);
    } catch (const Error&) {
        return nullptr;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_size <= 0) {
        ::close(fd);
        return nullptr;
    }
    std::size_t length = std::size_t(st.st_size);
    auto* buffer = static_cast<unsigned char*>(std::calloc(length + 1, 1));
    std::size_t done = 0;
    while (buffer && done < length) {
        ssize_t n = ::read(fd, buffer + done, length - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // The file shrank or cannot be read: take only what it now holds.
            if (n < 0) {
                std::free(buffer);
                buffer = nullptr;
            }
            break;
        }
        done += std::size_t(n);
    }
    ::close(fd);
    if (buffer)
        *size = done;
    return buffer;
}

std::string moduleSearchPath()
{
    // The configuration value "QzmInclude" from the host's callback, the registry or the
    // environment, in the configuration look-up's order; copied, as the next look-up reuses it.
    const char* value = OSTRELREG_GetOstrelKeyValue("QzmInclude");
    return value ? value : "";
}

} // namespace vantor::qzm
