// Path helpers shared by the file modules.
#include "file_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include "base/text.h"

namespace trevane {

namespace {

bool exists(const std::string& path)
{
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

// The entry of `folder` whose name equals `name` ignoring ASCII case, if any.
std::optional<std::string> caseInsensitiveEntry(const std::string& folder, const std::string& name)
{
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr)
        return std::nullopt;
    std::optional<std::string> found;
    while (const dirent* entry = readdir(dir)) {
        if (vantor::iequalsAscii(entry->d_name, name)) {
            found = entry->d_name;
            break;
        }
    }
    closedir(dir);
    return found;
}

} // namespace

std::optional<std::string> hostPath(const char* path)
{
    if (path == nullptr)
        return std::nullopt;
    std::string text(path);
    if (text.empty() || text.size() > kMaxPath)
        return std::nullopt;
    for (char& c : text) {
        if (c == '\\')
            c = '/';
    }
    if (exists(text))
        return text;

    // Rebuild component by component; once a component is missing the rest is kept as written.
    std::string resolved = text[0] == '/' ? "/" : "";
    size_t pos = text[0] == '/' ? 1 : 0;
    bool missing = false;
    while (pos <= text.size()) {
        size_t end = text.find('/', pos);
        if (end == std::string::npos)
            end = text.size();
        const std::string component = text.substr(pos, end - pos);
        const bool last = end == text.size();
        if (!component.empty()) {
            std::string candidate = resolved + component;
            if (!missing && !exists(candidate) && component != "." && component != "..") {
                if (auto entry = caseInsensitiveEntry(resolved, component))
                    candidate = resolved + *entry;
                else
                    missing = true;
            }
            resolved = candidate;
            if (!last)
                resolved += '/';
        } else if (!last && !resolved.empty() && resolved.back() != '/') {
            resolved += '/';
        }
        pos = end + 1;
    }
    if (resolved.size() > kMaxPath)
        return std::nullopt;
    return resolved;
}

bool pathExists(const std::string& path)
{
    const auto host = hostPath(path.c_str());
    return host && exists(*host);
}

std::string joinPath(std::string_view directory, std::string_view name)
{
    std::string out(directory);
    if (!out.empty() && out.back() != '/' && out.back() != '\\' && out.back() != ':')
        out += '/';
    out += name;
    return out;
}

std::string searchPathCandidate(std::string_view list, std::string_view name)
{
    std::string candidate;
    size_t pos = 0;
    while (true) {
        const size_t end = list.find(';', pos);
        candidate = joinPath(list.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos), name);
        if (pathExists(candidate) || end == std::string_view::npos)
            return candidate;
        pos = end + 1;
    }
}

} // namespace trevane
