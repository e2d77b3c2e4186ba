/*
 * ASCII-only text helpers and the UTF-8 and Windows-1252 conversions behind decodeLegacyText.
 * decodeUtf8At does the checking for isValidUtf8, and appendUtf8 does the encoding for
 * cp1252ToUtf8. That conversion maps bytes 0x80-0x9F through kCp1252High and every other byte to
 * the code point of the same value. Case folding touches only A-Z and a-z, so the bytes of
 * multi-byte UTF-8 sequences pass through unchanged.
 */
#include "base/text.h"

#include <array>
#include <cstdint>

namespace vantor {

namespace {

char lowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
char upperAscii(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Code points of bytes 0x80-0x9F in Windows-1252; 0xFFFD where the code page leaves a byte undefined.
constexpr std::array<char16_t, 32> kCp1252High = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                                                  0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

} // namespace

std::string toLowerAscii(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = lowerAscii(c);
    return out;
}

std::string toUpperAscii(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = upperAscii(c);
    return out;
}

// When the text is empty or all blanks, find_first_not_of gives npos and the result is empty;
// otherwise find_last_not_of is sure to find a character at or after `first`. Example: "  ab "
// gives first 2 and last 3, so substr(2, 2) is "ab".
std::string trimmed(std::string_view text, std::string_view blanks)
{
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    return std::string(text.substr(first, text.find_last_not_of(blanks) - first + 1));
}

// Each pass takes the field up to the next separator; substr(0, npos) takes the rest, so the last
// field is always emitted, even when it is empty after a trailing separator.
std::vector<std::string> split(std::string_view text, char separator)
{
    std::vector<std::string> fields;
    for (;;) {
        const auto at = text.find(separator);
        fields.emplace_back(text.substr(0, at));
        if (at == std::string_view::npos)
            return fields;
        text.remove_prefix(at + 1);
    }
}

bool iequalsAscii(std::string_view a, std::string_view b)
{
    // Texts of different lengths never match, so the loop below can index both with the same i.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    return true;
}

// The lead byte fixes the length and gives the first payload bits; each continuation byte must be
// 10xxxxxx and adds six bits. Example: C3 A9 gives len 2 and cp 0x03, then (0x03 << 6) | 0x29 =
// 0xE9. kMin rejects overlong forms: C0 80 decodes to 0, below 0x80.
std::size_t decodeUtf8At(std::string_view text, std::size_t pos, char32_t& cp)
{
    const auto b0 = static_cast<std::uint8_t>(text[pos]);
    std::size_t len = 0;
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    if ((b0 & 0xE0) == 0xC0) {
        len = 2;
        cp = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3;
        cp = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4;
        cp = b0 & 0x07;
    } else
        return 0;
    // A sequence cut off by the end of the text is refused before any byte past the end is read.
    if (pos + len > text.size())
        return 0;
    for (std::size_t k = 1; k < len; ++k) {
        const auto b = static_cast<std::uint8_t>(text[pos + k]);
        if ((b & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

// Example: 0xE9 is below 0x800, so it becomes 0xC0 | (0xE9 >> 6) = 0xC3, then 0x80 | 0x29 = 0xA9.
void appendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool isValidUtf8(std::string_view bytes)
{
    char32_t cp = 0;
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t len = decodeUtf8At(bytes, i, cp);
        if (len == 0)
            return false;
        i += len;
    }
    return true;
}

// The reserve allows a quarter more bytes than the input, since each byte from 0x80 up grows to
// two or three. Bytes 0xA0-0xFF become the code point of the same value, e.g. 0xE9 as C3 A9; bytes
// 0x80-0x9F are looked up at index b - 0x80.
std::string cp1252ToUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 4);
    for (char c : bytes) {
        const auto b = static_cast<std::uint8_t>(c);
        if (b < 0x80)
            out += c;
        else if (b < 0xA0)
            appendUtf8(out, kCp1252High[b - 0x80]);
        else
            appendUtf8(out, b);
    }
    return out;
}

// The check covers the whole text: one invalid byte anywhere makes every byte be read as
// Windows-1252, well-formed multi-byte sequences included.
std::string decodeLegacyText(std::string_view bytes)
{
    return isValidUtf8(bytes) ? std::string(bytes) : cp1252ToUtf8(bytes);
}

} // namespace vantor
