/*
 * Converts identifiers between their 16 bytes and the braced 8-4-4-4-12 hex text, byte for byte in
 * text order, and prints results as hexadecimal text.
 */
#include "com/guid.h"

#include "com/hresult.h"

#include <cstdio>
#include <cstdlib>

namespace vantor::com {

namespace {

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::optional<Guid> Guid::parse(std::string_view text)
{
    // {8-4-4-4-12}
    if (text.size() != 38 || text.front() != '{' || text.back() != '}')
        return std::nullopt;
    Guid guid;
    std::size_t byte = 0;
    // Indexes 1 to 36 lie inside the braces; dashes sit at 9, 14, 19 and 24, and every other pair
    // of characters becomes the next byte, so 32 digits fill exactly 16 bytes.
    for (std::size_t i = 1; i < 37;) {
        if (i == 9 || i == 14 || i == 19 || i == 24) {
            if (text[i] != '-')
                return std::nullopt;
            ++i;
            continue;
        }
        const int hi = hexDigit(text[i]);
        const int lo = hexDigit(text[i + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        guid.bytes[byte++] = static_cast<std::uint8_t>(hi * 16 + lo);
        i += 2;
    }
    return guid;
}

std::string Guid::toString() const
{
    std::string out = "{";
    char hex[3];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Dashes go before bytes 4, 6, 8 and 10, the grouping parse reads, so parse(toString())
        // gives back the same bytes.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            out += '-';
        std::snprintf(hex, sizeof hex, "%02X", bytes[i]);
        out += hex;
    }
    out += '}';
    return out;
}

bool Guid::isNull() const
{
    for (auto b : bytes)
        if (b)
            return false;
    return true;
}

Guid guidOf(std::string_view text)
{
    auto guid = Guid::parse(text);
    if (!guid)
        std::abort();
    return *guid;
}

std::string hresultText(HRESULT result)
{
    char text[16];
    // The cast prints a negative result as its unsigned bits, so E_FAIL shows as 0x80004005; 16
    // chars hold the 10 characters and the terminator.
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(result));
    return text;
}

} // namespace vantor::com
