// Hand-made bitmap headers and files for the DIB tests.
#pragma once

#include <cstdint>
#include <string>

namespace vantor::viewer::testing {

inline std::string le32(std::uint32_t v)
{
    return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
}
inline std::string le16(std::uint16_t v)
{
    return {char(v), char(v >> 8)};
}

// A BITMAPINFOHEADER (or, with `size` above 40, a longer header of that size, zero-filled).
inline std::string infoHeader(std::int32_t width, std::int32_t height, std::uint16_t bits,
                              std::uint32_t compression = 0, std::uint32_t clrUsed = 0, std::uint32_t size = 40)
{
    std::string h = le32(size) + le32(std::uint32_t(width)) + le32(std::uint32_t(height)) + le16(1) + le16(bits) +
                    le32(compression) + le32(0) + le32(2835) + le32(2835) + le32(clrUsed) + le32(0);
    h.resize(size, '\0');
    return h;
}

inline std::string coreHeader(std::uint16_t width, std::uint16_t height, std::uint16_t bits)
{
    return le32(12) + le16(width) + le16(height) + le16(1) + le16(bits);
}

// A bitmap file: the 14-byte file header of `type`, then the packed DIB.
inline std::string bmpFile(const std::string& dib, const std::string& type = "BM")
{
    return type + le32(std::uint32_t(14 + dib.size())) + le32(0) + le32(0) + dib;
}

} // namespace vantor::viewer::testing
