// The text stamp by which the installer compares two files: the file version of a program with a
// version record, "000005.000002.000000.000011" (27 characters), else the local modification time
// "yymmddhhnnss" (12 characters).
#pragma once

#include <string>
#include <string_view>

namespace rendex {

// `path` is a path from data. A file that cannot be found gives an empty stamp.
std::string GetVersionStamp(std::string_view path);

} // namespace rendex
