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

// An RLE8 line drawing of width x height (bottom row first, index 0 white, 1 black) whose codes put
// pixels only into the rows of its lines: a one-pixel row at y 2001, a three-pixel band at y
// 1000-1002 (both the whole width) and a one-pixel column at x 2001 from y 500 to 3499. Every other
// row is an end of line alone, so a picture above 4096 x 4096 decodes into bands.
inline std::string runLengthLineDrawing(std::int32_t width, std::int32_t height)
{
    std::string runs;
    for (std::int32_t y = height - 1; y >= 0; --y) {
        if (y == 2001 || (y >= 1000 && y <= 1002)) {
            for (std::int32_t left = width; left > 0; left -= 255)
                runs += {char(left < 255 ? left : 255), '\x01'};
        } else if (y >= 500 && y < 3500) {
            for (std::int32_t dx = 2001; dx > 0; dx -= 255) // a delta right, no row down
                runs += {'\0', '\x02', char(dx < 255 ? dx : 255), '\0'};
            runs += {'\x01', '\x01'};
        }
        runs += {'\0', '\0'};
    }
    runs += {'\0', '\x01'};
    return infoHeader(width, height, 8, 1, 2) + std::string("\xff\xff\xff\0\0\0\0\0", 8) + runs;
}

// A bitmap file: the 14-byte file header of `type`, then the packed DIB.
inline std::string bmpFile(const std::string& dib, const std::string& type = "BM")
{
    return type + le32(std::uint32_t(14 + dib.size())) + le32(0) + le32(0) + dib;
}

} // namespace vantor::viewer::testing
