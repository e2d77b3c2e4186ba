// Texts the catalogue builds from its data: part numbers grouped for display, option codes turned
// into option names, and the fixed names of serial-number types.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kvo {

// Groups a part number of seven (2-2-3), eight (2-3-3) or nine (3-3-3) characters, a leading "X"
// aside and put back; returns false and leaves other lengths as they are.
bool FormatPartNumber(std::string& partNumber);

// The names of the codes in a "|"-separated code text ("03|05|"), joined by ", "; codes outside
// the name array add nothing.
std::string CodesToNames(std::string_view codes, const std::vector<std::string>& names);
// Appends ", " (when target is not empty) and CodesToNames when that is not empty.
void AppendCodeNames(std::string& target, std::string_view codes, const std::vector<std::string>& names);

// "Ch.", "Gear box", "Engine", "Body", "VIN" for types 1 to 5; empty otherwise.
std::string SerialNumberTypeName(int type);

// Text with trailing (or leading) blanks, tabs and line ends removed.
std::string TrimRight(std::string_view text);
std::string TrimLeft(std::string_view text);

} // namespace kvo
