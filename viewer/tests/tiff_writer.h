// TIFF fixtures for the kit's tests, written through libtiff (and one hand-built directory for
// files libtiff would not write).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace vantor::viewer::testing {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

struct TiffLayout {
    std::uint32_t width = 64;
    std::uint32_t height = 48;
    // 1 (bilevel), 8 with a palette, or 24 (RGB).
    int bits = 1;
    std::uint16_t compression = 1;
    std::uint16_t photometric = 0; // bilevel: 0 min-is-white or 1 min-is-black
    bool tiled = false;
    std::uint32_t rowsPerStrip = 16;
    // With 5-8 the stored image is `width` x `height` and the picture `height` x `width`.
    std::uint16_t orientation = 1;
    std::uint16_t fillOrder = 1;
    bool bigEndian = false;
    // The picture: the colour of pixel (x, y) with (0, 0) at the top left as shown.
    std::function<Rgb(std::uint32_t x, std::uint32_t y)> pixel;
    // WebP: lossless (else libtiff's default, lossy).
    bool lossless = false;
};

// The TIFF file's bytes.
std::string writeTiff(const TiffLayout& layout);

// A little-endian TIFF with one uncompressed-size strip of zeros and the given tags, for headers
// libtiff refuses to write (a compression without a codec, absurd sizes).
std::string handMadeTiff(std::uint32_t width, std::uint32_t height, std::uint16_t compression, std::uint16_t bits,
                         std::uint16_t samples, std::uint16_t photometric);

// A little-endian TIFF (as writeTiff writes it) whose first directory's entries of these tags (one
// value each) hold these values instead: a header that claims more than its strips hold.
std::string retagged(std::string tiff, const std::vector<std::pair<std::uint16_t, std::uint32_t>>& tags);

// Two colours on a 10-pixel checkerboard, black at the top left.
Rgb checker(std::uint32_t x, std::uint32_t y);

} // namespace vantor::viewer::testing
