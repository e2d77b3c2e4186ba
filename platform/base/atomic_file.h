// Replacing a file's contents so that a crash or a full disk never leaves a truncated file, and
// reading a whole file; both through the checks of checked_file.h.
#pragma once

#include "base/checked_file.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace vantor {

// Writes bytes through a FileReplacement: throws Error (with the target as context) when the target
// is not a regular file it may replace or any step fails; the old file is then unchanged and the
// temporary file is removed.
void writeFileAtomically(const std::filesystem::path& target, std::string_view bytes);

// Reads a whole file. Throws Error when it cannot be opened or read, is not a regular file (a FIFO,
// folder or device: refused at once, never waited on) or is larger than maxBytes (refused before
// reading when its size says so).
std::string readWholeFile(const std::filesystem::path& file, std::size_t maxBytes = std::size_t(1) << 30);

} // namespace vantor
