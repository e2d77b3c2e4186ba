// TIFF fixtures for the kit's tests, written through libtiff (and one hand-built directory for
// files libtiff would not write).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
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

// Where stored pixel (x, y) of a w x h stored image shows in the picture, by the TIFF orientation
// tag: 1-4 keep rows as rows (mirrored left-right for 2 and 3, bottom-up for 3 and 4); 5-8 make
// stored rows picture columns (row 0 is the left side for 5 and 8, the right for 6 and 7; column 0
// is the top for 5 and 6, the bottom for 7 and 8).
void shownAt(std::uint16_t orientation, std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h,
             std::uint32_t& px, std::uint32_t& py);

// A little-endian TIFF with one uncompressed-size strip of zeros and the given tags, for headers
// libtiff refuses to write (a compression without a codec, absurd sizes).
std::string handMadeTiff(std::uint32_t width, std::uint32_t height, std::uint16_t compression, std::uint16_t bits,
                         std::uint16_t samples, std::uint16_t photometric);

// A 1-bit min-is-white page of `width` x `height` in one strip, row by row: `row(y, ink)` sets the
// black pixels of stored row y (the first in the top bit of ink[0]; ink starts white). For pages too
// large for writeTiff's pixel function. With `writtenRows`, only that many rows are written: a
// header that claims far more rows than its data describes (up to 2^32 - 1).
std::string bilevelTiff(std::uint32_t width, std::uint32_t height, std::uint16_t compression,
                        const std::function<void(std::uint32_t y, std::vector<std::uint8_t>& ink)>& row,
                        std::uint16_t orientation = 1, std::optional<std::uint32_t> writtenRows = std::nullopt);

// A valid 1-bit min-is-white page of `width` x `height`, all white, in one strip coded by hand in
// a few bytes: G4 (CCITTFAX4), a bit a row, or Zstandard (COMPRESSION_ZSTD), 4 bytes a run of 128 KiB
// of zeros.
std::string whiteTiff(std::uint32_t width, std::uint32_t height, std::uint16_t compression);

// A little-endian TIFF (as writeTiff writes it) whose first directory's entries of these tags (one
// value each) hold these values instead: a header that claims more than its strips hold.
std::string retagged(std::string tiff, const std::vector<std::pair<std::uint16_t, std::uint32_t>>& tags);

// Two colours on a 10-pixel checkerboard, black at the top left.
Rgb checker(std::uint32_t x, std::uint32_t y);

} // namespace vantor::viewer::testing
