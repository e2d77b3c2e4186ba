// Case folding for names that Windows compares without case (file names, INI sections and keys):
// ASCII, Latin-1, Latin Extended-A, basic Greek and Cyrillic letters are folded to lower case;
// every other character, and bytes that are not valid UTF-8, compare as they are.
#pragma once

#include <string>
#include <string_view>

namespace vantor {

std::string foldCase(std::string_view utf8);
bool equalsNoCase(std::string_view a, std::string_view b);

} // namespace vantor
