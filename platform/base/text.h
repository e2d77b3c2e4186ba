// Small text helpers shared by the stand-ins: ASCII case folding for names that Windows compares
// without case, trimming and splitting, UTF-8 validation, and decoding of legacy Windows-1252 bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vantor {

std::string toLowerAscii(std::string_view text);
std::string toUpperAscii(std::string_view text);
bool iequalsAscii(std::string_view a, std::string_view b);
// The text without the characters of `blanks` at its start and its end.
std::string trimmed(std::string_view text, std::string_view blanks = " ");
// The fields of `text` between its separators, empty ones kept: "a,,b," gives "a", "", "b", "";
// an empty text is one empty field.
std::vector<std::string> split(std::string_view text, char separator);

bool isValidUtf8(std::string_view bytes);

// The well-formed UTF-8 sequence at text[pos]: its length (1-4) with its code point in `cp`, or 0
// when the bytes there are not one (stray or truncated bytes, overlong forms, surrogates, values
// past U+10FFFF). `pos` must be inside `text`.
std::size_t decodeUtf8At(std::string_view text, std::size_t pos, char32_t& cp);

// Appends a code point (at most U+10FFFF) as UTF-8.
void appendUtf8(std::string& out, char32_t cp);

// Windows-1252 bytes as UTF-8 (the five undefined bytes map to U+FFFD).
std::string cp1252ToUtf8(std::string_view bytes);

// Text read from a file made on either system: valid UTF-8 stays as it is, anything else is
// taken as Windows-1252.
std::string decodeLegacyText(std::string_view bytes);

} // namespace vantor
