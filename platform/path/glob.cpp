/*
 * Matches names against "*" and "?" patterns without regard to case, and lists the folder entries
 * that match. decodeFolded folds case and turns the text into code points, so both pattern and
 * name are compared one character at a time. matchesPattern walks pattern and name greedily,
 * backtracking only to the last "*". globPath splits the pattern at its last separator, maps the
 * folder part with nativePath, keeps the entries whose names match, and sorts them by their
 * on-disk name.
 */
#include "path/path.h"

#include "base/error.h"
#include "path/case_fold.h"

#include <algorithm>
#include <system_error>

namespace fs = std::filesystem;

namespace vantor {

namespace {

// Code points of folded text, so that "?" takes one character, not one byte; a byte that does
// not start a valid sequence counts as one character of its own.
std::u32string decodeFolded(std::string_view text)
{
    const std::string folded = foldCase(text);
    std::u32string out;
    for (std::size_t i = 0; i < folded.size();) {
        const auto b0 = static_cast<unsigned char>(folded[i]);
        // The lead byte gives the sequence length; a stray continuation byte (10xxxxxx) or a byte
        // from 0xF8 up gives 0, which marks it invalid.
        std::size_t len = b0 < 0x80             ? 1
                          : (b0 & 0xE0) == 0xC0 ? 2
                          : (b0 & 0xF0) == 0xE0 ? 3
                          : (b0 & 0xF8) == 0xF0 ? 4
                                                : 0;
        // A sequence cut off by the end of the text is invalid too, as is one whose following
        // bytes are not all 10xxxxxx.
        bool valid = len > 0 && i + len <= folded.size();
        for (std::size_t k = 1; valid && k < len; ++k)
            valid = (static_cast<unsigned char>(folded[i + k]) & 0xC0) == 0x80;
        if (!valid) {
            out += static_cast<char32_t>(0x110000 + b0); // outside Unicode: never equals a letter
            ++i;
            continue;
        }
        // Lead-byte payload, then six bits per continuation byte: "é" folded is C3 A9, so 0x03
        // becomes (0x03 << 6) | 0x29 = 0xE9.
        char32_t cp = len == 1 ? b0 : len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
        for (std::size_t k = 1; k < len; ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(folded[i + k]) & 0x3F);
        out += cp;
        i += len;
    }
    return out;
}

bool isTrailingDotStar(const std::u32string& p, std::size_t at)
{
    return at + 2 == p.size() && p[at] == U'.' && p[at + 1] == U'*';
}

} // namespace

bool matchesPattern(std::string_view pattern, std::string_view name)
{
    const std::u32string p = decodeFolded(pattern);
    const std::u32string n = decodeFolded(name);
    // Greedy match with one backtrack point: the position after the last "*" seen.
    std::size_t pi = 0, ni = 0;
    // starP is npos until a "*" is seen; starN is the name position where that star's run
    // currently ends.
    std::size_t starP = std::u32string::npos, starN = 0;
    while (ni < n.size()) {
        if (pi < p.size() && p[pi] == U'*') {
            starP = pi++;
            starN = ni;
        } else if (pi < p.size() && (p[pi] == U'?' || p[pi] == n[ni])) {
            ++pi;
            ++ni;
        } else if (starP != std::u32string::npos) {
            // On a mismatch the last star takes one more name character and matching restarts just
            // after it: "a*b*c" against "aXbYbZc" lets the second star grow from "Y" to "YbZ".
            pi = starP + 1;
            ni = ++starN;
        } else {
            return false;
        }
    }
    // The name is used up, so the rest of the pattern matches only if it is all stars or ends in
    // ".*": "x.*" against "x" stops at "." and skips ".*", but against "xy" it fails on "y"
    // earlier.
    while (pi < p.size()) {
        if (p[pi] == U'*')
            ++pi;
        else if (isTrailingDotStar(p, pi))
            pi += 2;
        else
            break;
    }
    return pi == p.size();
}

std::vector<fs::path> globPath(std::string_view pattern)
{
    // The error context is the text up to the first NUL.
    if (pattern.find('\0') != std::string_view::npos)
        throw Error(EINVAL, "path holds a NUL byte", std::string(pattern.substr(0, pattern.find('\0'))));

    std::string folder;
    std::string namePattern;
    std::size_t cut = std::string_view::npos;
    // cut is the index just after the last separator, so "C:\a\*.MDB" gives folder "C:\a\" and
    // pattern "*.MDB".
    for (std::size_t i = pattern.size(); i > 0; --i) {
        if (isPathSeparator(pattern[i - 1])) {
            cut = i;
            break;
        }
    }
    if (cut != std::string_view::npos) {
        folder = pattern.substr(0, cut);
        namePattern = pattern.substr(cut);
    } else if (pattern.size() >= 2 && pattern[1] == ':') {
        folder = pattern.substr(0, 2);
        namePattern = pattern.substr(2);
    } else {
        folder = ".";
        namePattern = pattern;
    }
    // A pattern ending in a separator names no entry, so it gives nothing.
    if (namePattern.empty())
        return {};

    const fs::path dir = nativePath(folder);
    std::error_code ec;
    // A missing folder, or a path that is a file, gives nothing; nativePath can still throw for
    // the folder part.
    if (!fs::is_directory(dir, ec))
        return {};

    std::vector<std::pair<std::string, fs::path>> found;
    fs::directory_iterator it(dir, ec);
    if (ec)
        throw Error(ec.value(), "cannot list folder: " + ec.message(), dir.string());
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec)
            throw Error(ec.value(), "cannot list folder: " + ec.message(), dir.string());
        std::string name = it->path().filename().string();
        if (matchesPattern(namePattern, name))
            found.emplace_back(std::move(name), it->path());
    }
    // Names in one folder differ, so the byte-wise order of names is complete.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

    std::vector<fs::path> out;
    out.reserve(found.size());
    for (auto& entry : found)
        out.push_back(std::move(entry.second));
    return out;
}

} // namespace vantor
