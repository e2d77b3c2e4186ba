/*
 * Folds UTF-8 text to lower case so two strings can be compared without regard to case. It decodes
 * each code point, maps it through a fixed table of ranges and re-encodes it. The ranges are
 * ASCII, Latin-1, Latin Extended-A, Greek and basic Cyrillic. Every other code point, and any byte
 * that does not decode, passes through unchanged.
 */
#include "path/case_fold.h"

#include "base/text.h"

#include <cstddef>

namespace vantor {

namespace {

char32_t foldCodePoint(char32_t c)
{
    if (c >= 'A' && c <= 'Z')
        return c + 0x20;
    if (c < 0xC0)
        return c;
    // 0xC0 to 0xDE move up by 0x20, except 0xD7, which is kept. 0xDF falls through the later
    // checks and is kept too.
    if (c <= 0xDE)
        return c == 0xD7 ? c : c + 0x20;
    if (c >= 0x100 && c <= 0x17F) {
        if (c == 0x178)
            return 0xFF;
        // Upper-case letters sit at even code points in some runs and at odd ones in others. For
        // example, 0x100 becomes 0x101, 0x139 becomes 0x13A, and 0x178 is special-cased above to
        // 0xFF.
        const bool evenUpper = (c <= 0x12F) || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177);
        const bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if ((evenUpper && c % 2 == 0) || (oddUpper && c % 2 == 1))
            return c + 1;
        return c;
    }
    if (c >= 0x386 && c <= 0x3A9) {
        // Greek capitals 0x391 to 0x3A9 move up by 0x20, skipping the unassigned 0x3A2. Accented
        // capitals get their own offsets, for example 0x388 becomes 0x3AD.
        if (c >= 0x391 && c != 0x3A2)
            return c + 0x20;
        if (c == 0x386)
            return 0x3AC;
        if (c >= 0x388 && c <= 0x38A)
            return c + 0x25;
        if (c == 0x38C)
            return 0x3CC;
        if (c == 0x38E || c == 0x38F)
            return c + 0x3F;
        return c;
    }
    // 0x400 to 0x40F move up by 0x50, so 0x400 becomes 0x450.
    if (c >= 0x400 && c <= 0x40F)
        return c + 0x50;
    if (c >= 0x410 && c <= 0x42F)
        return c + 0x20;
    return c;
}

} // namespace

std::string foldCase(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t cp = 0;
        const std::size_t len = decodeUtf8At(utf8, i, cp);
        // When decoding gives no length, the single byte is copied unchanged and the scan advances
        // by one, so no input byte is lost.
        if (len == 0) {
            out += utf8[i++];
            continue;
        }
        appendUtf8(out, foldCodePoint(cp));
        i += len;
    }
    return out;
}

bool equalsNoCase(std::string_view a, std::string_view b)
{
    // Compares folded copies, so characters outside the folded ranges must match exactly.
    return foldCase(a) == foldCase(b);
}

} // namespace vantor
