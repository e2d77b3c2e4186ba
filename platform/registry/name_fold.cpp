#include "registry/name_fold.h"

#include <cstdint>

namespace vantor::registry {

namespace {

// Decodes one UTF-8 sequence at text[i]; returns its length, or 0 when the bytes there are not a
// well-formed sequence.
std::size_t decode(std::string_view text, std::size_t i, char32_t& cp)
{
    const auto b0 = static_cast<std::uint8_t>(text[i]);
    std::size_t len = 0;
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    if ((b0 & 0xE0) == 0xC0) { len = 2; cp = b0 & 0x1F; }
    else if ((b0 & 0xF0) == 0xE0) { len = 3; cp = b0 & 0x0F; }
    else if ((b0 & 0xF8) == 0xF0) { len = 4; cp = b0 & 0x07; }
    else return 0;
    if (i + len > text.size())
        return 0;
    for (std::size_t k = 1; k < len; ++k) {
        const auto b = static_cast<std::uint8_t>(text[i + k]);
        if ((b & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    static constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMinimum[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

void encode(std::string& out, char32_t cp)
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

char32_t upper(char32_t cp)
{
    if (cp >= 'a' && cp <= 'z')
        return cp - 0x20;
    if (cp < 0xE0)
        return cp;
    if (cp <= 0xFE)
        return cp == 0xF7 ? cp : cp - 0x20; // U+00F7 is the division sign
    if (cp == 0xFF)
        return 0x178;
    // Latin Extended-A: pairs of capital (even) and small (odd) letters, shifted by one in
    // U+0139..U+0148 and U+0179..U+017E; U+0131, U+0138, U+0149 and U+017F have no capital here.
    if (cp >= 0x100 && cp <= 0x137 && cp != 0x131)
        return cp & ~char32_t{1};
    if ((cp >= 0x139 && cp <= 0x148) || (cp >= 0x179 && cp <= 0x17E))
        return (cp & 1) ? cp : cp - 1;
    if (cp >= 0x14A && cp <= 0x177)
        return cp & ~char32_t{1};
    if (cp >= 0x3B1 && cp <= 0x3C9 && cp != 0x3C2) // Greek small letters; final sigma stays
        return cp - 0x20;
    if (cp >= 0x430 && cp <= 0x44F)
        return cp - 0x20;
    if (cp >= 0x450 && cp <= 0x45F)
        return cp - 0x50;
    return cp;
}

} // namespace

std::string foldName(std::string_view name)
{
    std::string out;
    out.reserve(name.size());
    std::size_t i = 0;
    while (i < name.size()) {
        char32_t cp = 0;
        const std::size_t len = decode(name, i, cp);
        if (len == 0) {
            out += name[i++];
            continue;
        }
        encode(out, upper(cp));
        i += len;
    }
    return out;
}

std::size_t utf16Length(std::string_view name)
{
    std::size_t units = 0;
    std::size_t i = 0;
    while (i < name.size()) {
        char32_t cp = 0;
        const std::size_t len = decode(name, i, cp);
        units += (len == 4) ? 2 : 1;
        i += len == 0 ? 1 : len;
    }
    return units;
}

} // namespace vantor::registry
