// Small text helpers shared by the stand-ins: ASCII case folding for names that Windows compares
// without case, UTF-8 validation, and decoding of legacy Windows-1252 bytes.
#pragma once

#include <string>
#include <string_view>

namespace vantor {

std::string toLowerAscii(std::string_view text);
std::string toUpperAscii(std::string_view text);
bool iequalsAscii(std::string_view a, std::string_view b);

bool isValidUtf8(std::string_view bytes);

// Windows-1252 bytes as UTF-8 (the five undefined bytes map to U+FFFD).
std::string cp1252ToUtf8(std::string_view bytes);

// Text read from a file made on either system: valid UTF-8 stays as it is, anything else is
// taken as Windows-1252.
std::string decodeLegacyText(std::string_view bytes);

} // namespace vantor
