// Whether a folder a program is about to use (the prefix, a drive's folder) can be one it writes in,
// asked before the program starts work it could not finish there.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace vantor {

// Why `folder` cannot be a folder this user writes in: it, or the nearest entry above it that
// exists, is not a folder or may not be written, or a missing folder cannot be made there (under
// /proc, on a read-only file system). Nothing when it can. Leaves nothing behind: a folder made to
// find out is removed again. The reason names the entry that fails, e.g.
// "/home/u/file: Not a directory".
std::optional<std::string> whyNotWritableFolder(const std::filesystem::path& folder);

} // namespace vantor
