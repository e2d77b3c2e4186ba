// Paths from data (registry values, INI files, store values, command lines) mapped to native paths
// at the file-system boundary. Data keeps Windows-form text ("C:\TOVI\KVO\", "data\kvo.mdb") or
// native absolute paths ("/opt/..."); only the file-system calls see native paths.
//
// Rules of the mapping:
// - A drive letter X maps to the folder $VANTOR_DRIVE_X when that variable holds an absolute path,
//   else to $VANTOR_PREFIX/drive_x (lower-case letter): C: is $VANTOR_PREFIX/drive_c unless
//   VANTOR_DRIVE_C says otherwise. "C:foo" (drive-relative) counts from the drive's root, as the
//   suite keeps no current folder per drive.
// - "\" and "/" both separate; doubled separators and "." count as one; ".." is resolved lexically,
//   before any look-up. A drive path that climbs above its drive's folder is an error.
// - A path beginning with one "\" is rooted on drive C: (the only drive the suite installs on); one
//   beginning with "/" is a native absolute path; two leading separators (UNC, "\\server\share") are
//   an error. Any other path is relative to a base folder (the current folder unless given).
// - Each component is looked up case-insensitively when the exact name does not exist: the exact
//   name wins, else among case-insensitive matches the byte-wise smallest name on disk. A component
//   that does not exist in any case is kept as written, and so is everything after it, so that a
//   path for a new file maps to where Windows would create it.
// - A NUL byte is an error. Errors are vantor::Error with code EINVAL and the path as context.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vantor {

// The native folder of a drive letter (either case); throws Error for anything but A-Z.
std::filesystem::path driveFolder(char letter);

// The native path for a path from data, resolved case-insensitively against the disk.
std::filesystem::path nativePath(std::string_view path);

// As nativePath, with relative paths counted from `base` (a native folder) instead of the current
// folder. A base under a drive's folder keeps a relative path from climbing above that drive.
std::filesystem::path nativePath(std::string_view path, const std::filesystem::path& base);

// True when the path maps and names an existing file system entry of any kind; false also when
// the path is malformed (no exception), for callers that only ask "is it there".
bool pathExists(std::string_view path);

// Windows form ("C:\TOVI\KVO\Data") of a native path under a drive's folder, for display and for
// values written into data. Other absolute paths come back unchanged; relative ones are first made
// absolute from the current folder. The drive folder itself gives "C:\".
std::string windowsPath(const std::filesystem::path& native);

// The entries matching a pattern whose last component may hold "*" (any run of characters) and
// "?" (one character), compared case-insensitively; a trailing ".*" also matches names without a
// dot, as on Windows. The folder part is mapped as nativePath maps it. Results are full native paths
// with names as they are on disk, sorted by name byte by byte; "." and ".." are never returned.
// A folder that does not exist gives no results; an unreadable one throws Error.
std::vector<std::filesystem::path> globPath(std::string_view pattern);

// True when `name` matches `pattern` ("*", "?", case-insensitive) as globPath matches names.
bool matchesPattern(std::string_view pattern, std::string_view name);

// Splitting and joining paths in text form, with "\" and "/" both taken as separators.
bool isPathSeparator(char c);
// Everything before the last separator ("C:\a\b.ini" -> "C:\a"); empty when there is none.
std::string pathParent(std::string_view path);
// Everything after the last separator ("C:\a\b.ini" -> "b.ini"); the whole text when there is none.
std::string pathFileName(std::string_view path);
// dir, then `separator` unless dir is empty or already ends in a separator or ":", then name.
std::string pathJoin(std::string_view dir, std::string_view name, char separator = '\\');
// The non-empty components between separators ("C:\\a/b\" -> "C:", "a", "b").
std::vector<std::string> pathComponents(std::string_view path);

} // namespace vantor
