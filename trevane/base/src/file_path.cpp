// Path helpers shared by the file modules.
#include "file_path.h"

#include "base/error.h"
#include "path/path.h"

namespace trevane {

// The length limit is checked on the path as given and again on the native result, and any
// exception from the path layer gives nullopt.
std::optional<std::string> hostPath(const char* path)
{
    if (path == nullptr)
        return std::nullopt;
    const std::string_view text(path);
    if (text.empty() || text.size() > kMaxPath)
        return std::nullopt;
    try {
        std::string native = vantor::nativePath(text).string();
        if (native.empty() || native.size() > kMaxPath)
            return std::nullopt;
        return native;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool pathExists(const std::string& path)
{
    return path.size() <= kMaxPath && vantor::pathExists(path);
}

// Each ";"-separated entry of list is joined with name and tried in order. For list "a;b", the
// candidate under a is returned if it exists, else the one under b, whether or not that exists.
std::string searchPathCandidate(std::string_view list, std::string_view name)
{
    std::string candidate;
    size_t pos = 0;
    while (true) {
        const size_t end = list.find(';', pos);
        candidate = vantor::pathJoin(
            list.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos), name, '/');
        if (pathExists(candidate) || end == std::string_view::npos)
            return candidate;
        pos = end + 1;
    }
}

} // namespace trevane
