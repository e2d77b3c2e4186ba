#include "registry/name_fold.h"

#include "base/text.h"

namespace vantor::registry {

namespace {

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
        const std::size_t len = decodeUtf8At(name, i, cp);
        if (len == 0) {
            out += name[i++];
            continue;
        }
        appendUtf8(out, upper(cp));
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
        const std::size_t len = decodeUtf8At(name, i, cp);
        units += (len == 4) ? 2 : 1;
        i += len == 0 ? 1 : len;
    }
    return units;
}

} // namespace vantor::registry
