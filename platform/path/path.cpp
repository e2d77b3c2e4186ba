#include "path/path.h"

#include "base/error.h"
#include "base/prefix.h"
#include "path/case_fold.h"

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <system_error>

namespace fs = std::filesystem;

namespace vantor {

namespace {

[[noreturn]] void fail(const std::string& message, std::string_view path)
{
    std::string context(path);
    // Keep the context printable when the path holds a NUL.
    for (char& c : context)
        if (c == '\0')
            c = '?';
    throw Error(EINVAL, message, context);
}

bool isDriveLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

char upperLetter(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Applies "." and ".." to the components of `rest`, appending to `out`. `floor` is the number of
// components of `out` that ".." may not remove; climbing below it is an error when `strict`,
// otherwise it stays at the floor (as "/.." is "/").
void appendNormalised(std::vector<std::string>& out, std::string_view rest, std::size_t floor, bool strict,
                      std::string_view whole)
{
    for (std::string& comp : pathComponents(rest)) {
        if (comp == ".")
            continue;
        if (comp == "..") {
            if (out.size() > floor)
                out.pop_back();
            else if (strict)
                fail("path climbs above the root of its drive", whole);
            continue;
        }
        out.push_back(std::move(comp));
    }
}

// The name in `dir` that stands for `name`: the exact name when it exists, else the byte-wise
// smallest name that equals it without case; nothing when there is none.
std::optional<std::string> findEntry(const fs::path& dir, const std::string& name)
{
    std::error_code ec;
    if (fs::exists(fs::symlink_status(dir / name, ec)))
        return name;
    const std::string folded = foldCase(name);
    std::optional<std::string> best;
    fs::directory_iterator it(dir, ec);
    if (ec)
        return std::nullopt;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec)
            break;
        std::string candidate = it->path().filename().string();
        if (foldCase(candidate) == folded && (!best || candidate < *best))
            best = std::move(candidate);
    }
    return best;
}

fs::path resolve(fs::path root, const std::vector<std::string>& comps)
{
    // Most paths exist as written, or nearly: find the longest prefix that exists exactly by
    // halving (a prefix exists only if every shorter one does), so that a deep path costs a few
    // look-ups instead of one per folder, and match case only below it. The prefixes are cut
    // from one string: joining a deep path component by component for each look-up would cost
    // more than the look-ups.
    std::string whole = root.string();
    std::vector<std::size_t> ends{whole.size()};
    ends.reserve(comps.size() + 1);
    for (const std::string& comp : comps) {
        if (!whole.empty() && whole.back() != '/')
            whole += '/';
        whole += comp;
        ends.push_back(whole.size());
    }
    std::size_t exact = 0, beyond = comps.size() + 1;
    while (beyond - exact > 1) {
        const std::size_t middle = exact + (beyond - exact) / 2;
        std::error_code ec;
        if (fs::exists(fs::symlink_status(fs::path(whole.substr(0, ends[middle])), ec)))
            exact = middle;
        else
            beyond = middle;
    }
    if (exact == comps.size())
        return fs::path(std::move(whole));
    root = fs::path(whole.substr(0, ends[exact]));
    bool onDisk = true;
    for (std::size_t i = exact; i < comps.size(); ++i) {
        if (onDisk) {
            if (std::optional<std::string> found = findEntry(root, comps[i])) {
                root /= *found;
                continue;
            }
            onDisk = false;
        }
        root /= comps[i];
    }
    return root;
}

} // namespace

bool isPathSeparator(char c)
{
    return c == '\\' || c == '/';
}

fs::path driveFolder(char letter)
{
    if (!isDriveLetter(letter))
        fail("not a drive letter", std::string(1, letter));
    const char upper = upperLetter(letter);
    const std::string variable = std::string("VANTOR_DRIVE_") + upper;
    if (const char* value = std::getenv(variable.c_str()); value && *value == '/')
        return fs::path(value).lexically_normal();
    const char lower = static_cast<char>(upper - 'A' + 'a');
    fs::path prefix = prefixDir();
    if (!prefix.is_absolute())
        prefix = fs::absolute(prefix);
    return (prefix / (std::string("drive_") + lower)).lexically_normal();
}

fs::path nativePath(std::string_view path)
{
    // Only a relative path is resolved against the current folder: don't ask for it otherwise.
    const bool rooted =
        !path.empty() && (isPathSeparator(path[0]) || (path.size() >= 2 && isDriveLetter(path[0]) && path[1] == ':'));
    if (rooted)
        return nativePath(path, fs::path("/"));
    std::error_code ec;
    fs::path cwd = fs::current_path(ec);
    if (ec)
        throw Error(ec.value(), "cannot determine the current folder: " + ec.message(), std::string(path));
    return nativePath(path, cwd);
}

fs::path nativePath(std::string_view path, const fs::path& base)
{
    if (path.find('\0') != std::string_view::npos)
        fail("path holds a NUL byte", path);
    if (path.empty())
        fail("empty path", path);
    if (path.size() >= 2 && isPathSeparator(path[0]) && isPathSeparator(path[1]))
        fail("network (UNC) paths are not supported", path);

    std::vector<std::string> comps;
    if (path.size() >= 2 && isDriveLetter(path[0]) && path[1] == ':') {
        appendNormalised(comps, path.substr(2), 0, true, path);
        return resolve(driveFolder(path[0]), comps);
    }
    if (path[0] == '\\') {
        appendNormalised(comps, path, 0, true, path);
        return resolve(driveFolder('C'), comps);
    }
    if (path[0] == '/') {
        appendNormalised(comps, path, 0, false, path);
        return resolve("/", comps);
    }

    // Relative: a base inside a drive keeps the drive's floor, so go through its Windows form.
    const fs::path absBase = (base.is_absolute() ? base : fs::absolute(base)).lexically_normal();
    const std::string winBase = windowsPath(absBase);
    if (winBase.size() >= 3 && winBase[1] == ':')
        return nativePath(pathJoin(winBase, path), absBase);
    appendNormalised(comps, absBase.string(), 0, false, path);
    appendNormalised(comps, path, 0, false, path);
    return resolve("/", comps);
}

bool pathExists(std::string_view path)
{
    try {
        std::error_code ec;
        return fs::exists(fs::symlink_status(nativePath(path), ec));
    } catch (const Error&) {
        return false;
    }
}

std::string windowsPath(const fs::path& native)
{
    std::error_code ec;
    fs::path abs = native.is_absolute() ? native : fs::absolute(native, ec);
    abs = abs.lexically_normal();

    // The deepest drive folder holding the path wins, so a drive mounted inside another maps to
    // its own letter.
    std::optional<char> bestLetter;
    std::size_t bestDepth = 0;
    fs::path bestRest;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const fs::path folder = driveFolder(letter).lexically_normal();
        const fs::path rest = abs.lexically_relative(folder);
        if (rest.empty() || *rest.begin() == "..")
            continue;
        const auto depth = static_cast<std::size_t>(std::distance(folder.begin(), folder.end()));
        if (!bestLetter || depth > bestDepth) {
            bestLetter = letter;
            bestDepth = depth;
            bestRest = rest;
        }
    }
    if (!bestLetter)
        return abs.string();

    std::string out = std::string(1, *bestLetter) + ":\\";
    bool first = true;
    for (const fs::path& comp : bestRest) {
        const std::string text = comp.string();
        if (text.empty() || text == ".")
            continue;
        if (!first)
            out += '\\';
        out += text;
        first = false;
    }
    return out;
}

std::string pathParent(std::string_view path)
{
    for (std::size_t i = path.size(); i > 0; --i)
        if (isPathSeparator(path[i - 1]))
            return std::string(path.substr(0, i - 1));
    return {};
}

std::string pathFileName(std::string_view path)
{
    for (std::size_t i = path.size(); i > 0; --i)
        if (isPathSeparator(path[i - 1]))
            return std::string(path.substr(i));
    return std::string(path);
}

std::string pathJoin(std::string_view dir, std::string_view name, char separator)
{
    std::string out(dir);
    if (!out.empty() && !isPathSeparator(out.back()) && out.back() != ':')
        out += separator;
    out += name;
    return out;
}

std::vector<std::string> pathComponents(std::string_view path)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || isPathSeparator(path[i])) {
            if (i > start)
                out.emplace_back(path.substr(start, i - start));
            start = i + 1;
        }
    }
    return out;
}

} // namespace vantor
