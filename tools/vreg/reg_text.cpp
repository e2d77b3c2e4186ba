/*
 * Turns registry value bytes into display text and converts text between the registry's UTF-8 and
 * the UTF-16LE bytes of string data. A fixed table pairs type numbers with names and is searched
 * linearly in both directions. Display picks a form by type, reads fixed-size numbers as
 * little-endian and otherwise falls back to upper-case hex. For valid text the converters undo
 * each other: code points above U+FFFF become surrogate pairs, and pairs join back into one
 * character.
 */
#include "reg_text.h"

#include "base/text.h"

#include <cstdint>
#include <stdexcept>

using namespace vantor;

namespace vreg {

namespace {

struct TypeEntry {
    DWORD type;
    const char* name;
};

constexpr TypeEntry kTypes[] = {
    {REG_NONE, "REG_NONE"},
    {REG_SZ, "REG_SZ"},
    {REG_EXPAND_SZ, "REG_EXPAND_SZ"},
    {REG_BINARY, "REG_BINARY"},
    {REG_DWORD, "REG_DWORD"},
    {REG_DWORD_BIG_ENDIAN, "REG_DWORD_BIG_ENDIAN"},
    {REG_LINK, "REG_LINK"},
    {REG_MULTI_SZ, "REG_MULTI_SZ"},
    {8, "REG_RESOURCE_LIST"},
    {9, "REG_FULL_RESOURCE_DESCRIPTOR"},
    {10, "REG_RESOURCE_REQUIREMENTS_LIST"},
    {REG_QWORD, "REG_QWORD"},
};

std::string hexUpper(std::string_view data)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(data.size() * 2);
    for (char c : data) {
        const auto b = static_cast<unsigned char>(c);
        out += kDigits[b >> 4];
        out += kDigits[b & 0xF];
    }
    return out;
}

// Walks from the last byte down, so data[0] ends up lowest: bytes EF BE AD DE give 0xdeadbeef.
std::uint64_t littleEndian(std::string_view data)
{
    std::uint64_t value = 0;
    for (std::size_t i = data.size(); i-- > 0;)
        value = (value << 8) | static_cast<unsigned char>(data[i]);
    return value;
}

// The do-while emits at least one digit, so zero gives "0x0"; each digit is prepended, lowest
// first.
std::string hexNumber(std::uint64_t value)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string digits;
    do {
        digits.insert(digits.begin(), kDigits[value & 0xF]);
        value >>= 4;
    } while (value != 0);
    return "0x" + digits;
}

// Writes the low byte first, as UTF-16LE needs; only the lower 16 bits of the unit are kept.
void appendUnit(std::string& out, char32_t unit)
{
    out += static_cast<char>(unit & 0xFF);
    out += static_cast<char>((unit >> 8) & 0xFF);
}

} // namespace

std::string typeName(DWORD type)
{
    for (const auto& entry : kTypes)
        if (entry.type == type)
            return entry.name;
    return "REG_UNKNOWN";
}

std::optional<DWORD> typeFromName(std::string_view name)
{
    for (const auto& entry : kTypes)
        if (iequalsAscii(name, entry.name))
            return entry.type;
    return std::nullopt;
}

std::string displayData(DWORD type, std::string_view data)
{
    switch (type) {
    case REG_SZ:
    // Text stops at the first NUL, or runs to the end when there is none.
    case REG_EXPAND_SZ: return std::string(data.substr(0, data.find('\0')));
    case REG_DWORD:
        // A DWORD whose data is not exactly four bytes breaks out to the hex form at the end.
        if (data.size() == 4)
            return hexNumber(littleEndian(data));
        break;
    case REG_QWORD:
        if (data.size() == 8)
            return hexNumber(littleEndian(data));
        break;
    case REG_MULTI_SZ: {
        std::string out;
        for (const std::string& s : registry::splitMultiString(data)) {
            if (!out.empty())
                out += "\\0";
            out += s;
        }
        return out;
    }
    default: break;
    }
    return hexUpper(data);
}

std::string utf8ToUtf16le(std::string_view utf8)
{
    // A single byte that is not UTF-8 makes the whole input Windows-1252, converted to UTF-8
    // first, so the loop only decodes valid UTF-8.
    const std::string text = isValidUtf8(utf8) ? std::string(utf8) : cp1252ToUtf8(utf8);
    std::string out;
    out.reserve(text.size() * 2);
    std::size_t i = 0;
    while (i < text.size()) {
        char32_t cp = 0;
        i += decodeUtf8At(text, i, cp);
        // Splits into a pair: U+1F697 less 0x10000 is 0xF697, giving units 0xD83D and 0xDE97.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            appendUnit(out, 0xD800 + (cp >> 10));
            appendUnit(out, 0xDC00 + (cp & 0x3FF));
        } else {
            appendUnit(out, cp);
        }
    }
    return out;
}

std::string utf16leToUtf8(std::string_view bytes, bool& unpaired)
{
    unpaired = false;
    // An odd length throws before any output is built.
    if (bytes.size() % 2 != 0)
        throw std::invalid_argument("odd number of bytes in UTF-16 text");
    std::string out;
    const std::size_t units = bytes.size() / 2;
    auto unitAt = [&](std::size_t k) {
        return static_cast<char32_t>(static_cast<unsigned char>(bytes[2 * k]) |
                                     (static_cast<unsigned char>(bytes[2 * k + 1]) << 8));
    };
    for (std::size_t k = 0; k < units; ++k) {
        char32_t unit = unitAt(k);
        if (unit >= 0xD800 && unit <= 0xDBFF && k + 1 < units) {
            const char32_t low = unitAt(k + 1);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                ++k;
                continue;
            }
        }
        // A lone low surrogate, or a high one with no low unit after it, reaches here and is
        // replaced.
        if (unit >= 0xD800 && unit <= 0xDFFF) {
            unit = 0xFFFD;
            unpaired = true;
        }
        appendUtf8(out, unit);
    }
    return out;
}

} // namespace vreg
