/*
 * A CArchive is either storing, appending to its byte string, or loading, reading that string
 * forward from a position. Every byte access checks the mode and throws vantor::Error on the wrong
 * one. Integers go through putLittle and getLittle, doubles as their 64-bit pattern, and strings
 * and counts with escalating length prefixes. Loading checks the remaining bytes before each copy,
 * so a short archive throws instead of reading past the end.
 */
#include "core/archive.h"

#include "base/error.h"
#include "base/text.h"

#include <cstring>
#include <limits>
#include <type_traits>

namespace kvo {

namespace {
constexpr int kEndOfArchive = 3; // CArchiveException::endOfFile
constexpr int kWrongMode = 2;    // CArchiveException::readOnly / writeOnly

// UTF-16 code units to UTF-8; unpaired surrogates become U+FFFD.
std::string utf16ToUtf8(const std::u16string& in)
{
    std::string out;
    for (std::size_t i = 0; i < in.size(); ++i) {
        std::uint32_t c = in[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < in.size() && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF) {
            // Example: D83D followed by DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which
            // is emitted below as F0 9F 98 80.
            c = 0x10000 + ((c - 0xD800) << 10) + (in[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // A lone high or low surrogate becomes the replacement character.
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}
} // namespace

CArchive::CArchive() : m_mode(store) {}

CArchive::CArchive(std::string bytes) : m_mode(load), m_bytes(std::move(bytes)) {}

void CArchive::put(const void* data, std::size_t size)
{
    if (m_mode != store)
        throw vantor::Error(kWrongMode, "archive is open for loading", "CArchive");
    m_bytes.append(static_cast<const char*>(data), size);
}

void CArchive::get(void* data, std::size_t size)
{
    if (m_mode != load)
        throw vantor::Error(kWrongMode, "archive is open for storing", "CArchive");
    // Checked before copying, so a short read throws and leaves the position unchanged.
    if (Remaining() < size)
        throw vantor::Error(kEndOfArchive, "archive ends early", "CArchive");
    std::memcpy(data, m_bytes.data() + m_pos, size);
    m_pos += size;
}

template <typename T>
CArchive& CArchive::putLittle(T v)
{
    using U = std::make_unsigned_t<T>;
    // Converting to unsigned makes the shifts defined for negative values: int16 -2 becomes 0xFFFE
    // and is stored as FE FF.
    U u = static_cast<U>(v);
    unsigned char b[sizeof(T)];
    for (std::size_t i = 0; i < sizeof(T); ++i)
        b[i] = static_cast<unsigned char>((u >> (8 * i)) & 0xFF);
    put(b, sizeof b);
    return *this;
}

template <typename T>
CArchive& CArchive::getLittle(T& v)
{
    using U = std::make_unsigned_t<T>;
    unsigned char b[sizeof(T)];
    get(b, sizeof b);
    U u = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        u = static_cast<U>(u | (U(b[i]) << (8 * i)));
    v = static_cast<T>(u);
    return *this;
}

CArchive& CArchive::operator<<(std::int8_t v)
{
    return putLittle(v);
}
CArchive& CArchive::operator<<(std::uint8_t v)
{
    return putLittle(v);
}
CArchive& CArchive::operator<<(std::int16_t v)
{
    return putLittle(v);
}
CArchive& CArchive::operator<<(std::uint16_t v)
{
    return putLittle(v);
}
CArchive& CArchive::operator<<(std::int32_t v)
{
    return putLittle(v);
}
CArchive& CArchive::operator<<(std::uint32_t v)
{
    return putLittle(v);
}
CArchive& CArchive::operator>>(std::int8_t& v)
{
    return getLittle(v);
}
CArchive& CArchive::operator>>(std::uint8_t& v)
{
    return getLittle(v);
}
CArchive& CArchive::operator>>(std::int16_t& v)
{
    return getLittle(v);
}
CArchive& CArchive::operator>>(std::uint16_t& v)
{
    return getLittle(v);
}
CArchive& CArchive::operator>>(std::int32_t& v)
{
    return getLittle(v);
}
CArchive& CArchive::operator>>(std::uint32_t& v)
{
    return getLittle(v);
}

CArchive& CArchive::operator<<(double v)
{
    std::uint64_t bits;
    // Stored as the double's 8-byte pattern, little-endian like the integers.
    std::memcpy(&bits, &v, sizeof bits);
    return putLittle(bits);
}

CArchive& CArchive::operator>>(double& v)
{
    std::uint64_t bits;
    getLittle(bits);
    std::memcpy(&v, &bits, sizeof v);
    return *this;
}

CArchive& CArchive::operator<<(std::string_view text)
{
    const std::size_t n = text.size();
    // Prefixes: a length under 255 takes one byte. A length under 65534 takes FF and then a 16-bit
    // value, so 300 becomes FF 2C 01. Anything longer takes FF FF FF and then a 32-bit value. FF
    // FE is kept free because the reader treats it as the wide-text marker.
    if (n < 0xFF) {
        *this << std::uint8_t(n);
    } else if (n < 0xFFFE) {
        *this << std::uint8_t(0xFF) << std::uint16_t(n);
    } else {
        if (n >= 0xFFFFFFFFu)
            throw vantor::Error(kWrongMode, "text too long for the archive", "CArchive");
        *this << std::uint8_t(0xFF) << std::uint16_t(0xFFFF) << std::uint32_t(n);
    }
    // The bytes go out unchanged, with no encoding conversion on storing.
    put(text.data(), n);
    return *this;
}

CArchive& CArchive::operator>>(std::string& text)
{
    bool wide = false;
    std::uint32_t n = 0;
    // Loops so that an FF FE FF marker is followed by a fresh length prefix for the wide text.
    for (;;) {
        std::uint8_t b;
        *this >> b;
        if (b < 0xFF) {
            n = b;
            break;
        }
        std::uint16_t w;
        *this >> w;
        if (w == 0xFFFE) { // wide-character marker; the real length follows
            wide = true;
            continue;
        }
        if (w < 0xFFFF) {
            n = w;
            break;
        }
        *this >> n;
        break;
    }
    if (wide) {
        // n counts UTF-16 units of two bytes each. It is checked before the buffer is allocated,
        // so a bogus length cannot demand a huge buffer.
        if (Remaining() / 2 < n)
            throw vantor::Error(kEndOfArchive, "archive ends early", "CArchive");
        std::u16string units(n, u'\0');
        for (auto& u : units) {
            std::uint16_t w;
            *this >> w;
            u = char16_t(w);
        }
        text = utf16ToUtf8(units);
        return *this;
    }
    if (Remaining() < n)
        throw vantor::Error(kEndOfArchive, "archive ends early", "CArchive");
    // Narrow text is converted by decodeLegacyText rather than copied as is.
    text = vantor::decodeLegacyText(std::string_view(m_bytes).substr(m_pos, n));
    m_pos += n;
    return *this;
}

void CArchive::WriteCount(std::uint32_t count)
{
    // 70000 is written as FF FF, then 70 11 01 00, and ReadCount reads it back the same way.
    if (count < 0xFFFF) {
        *this << std::uint16_t(count);
    } else {
        *this << std::uint16_t(0xFFFF) << count;
    }
}

std::uint32_t CArchive::ReadCount()
{
    std::uint16_t w;
    *this >> w;
    if (w != 0xFFFF)
        return w;
    std::uint32_t n;
    *this >> n;
    return n;
}

} // namespace kvo
