// How the registry compares and measures names: upper-casing for case-insensitive comparison and
// enumeration order, and the length in UTF-16 units that Windows' limits count.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vantor::registry {

// The name upper-cased for comparison. ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic
// letters fold; everything else, including bytes that are not UTF-8, stays as it is.
std::string foldName(std::string_view name);

// The name's length in UTF-16 units (a byte that is not part of a UTF-8 sequence counts as one).
std::size_t utf16Length(std::string_view name);

} // namespace vantor::registry
