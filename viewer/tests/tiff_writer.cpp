// Writing the kit's TIFF fixtures.
#include "tiff_writer.h"

#include "testing/test_prefix.h"

#include <tiffio.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace vantor::viewer::testing {

// Maps a stored pixel (x, y) of a w x h stored image to where a viewer honouring the Orientation
// tag shows it; for example orientation 3 with w 4 and h 3 puts stored (0, 0) at (3, 2), and
// orientation 6 puts it at (2, 0).
void shownAt(std::uint16_t orientation, std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h,
             std::uint32_t& px, std::uint32_t& py)
{
    // Orientations 5 to 8 swap the axes, so the shown picture is h wide and w high and px runs up
    // to h - 1.
    switch (orientation) {
    case 5: px = y, py = x; break;
    case 6: px = h - 1 - y, py = x; break;
    case 7: px = h - 1 - y, py = w - 1 - x; break;
    case 8: px = y, py = w - 1 - x; break;
    // Orientation 2 mirrors columns, 4 mirrors rows, 3 does both; 1 and any value outside 2 to 8
    // leave the pixel where it is.
    default:
        px = (orientation == 2 || orientation == 3) ? w - 1 - x : x;
        py = (orientation == 3 || orientation == 4) ? h - 1 - y : y;
    }
}

namespace {

// Reads in binary mode so the fixture's bytes come back unchanged, newlines included.
std::string readBack(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// A little-endian 1-bit min-is-white page in one strip, however high (a RowsPerStrip of the height
// itself would give libtiff no strip near 2^32), open for its data.
TIFF* bilevelPage(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height,
                  std::uint16_t compression, std::uint16_t orientation)
{
    // "wl" makes a little-endian file; the caller gets the open handle, writes the page's data and
    // must call TIFFClose.
    TIFF* tif = TIFFOpen(path.c_str(), "wl");
    if (!tif)
        throw std::runtime_error("cannot write the TIFF fixture");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, orientation);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, std::numeric_limits<std::uint32_t>::max());
    return tif;
}

} // namespace

// Squares of 10 x 10 pixels, black where the square indices sum to an even number: (0, 0) is
// black, (10, 0) white, (10, 10) black.
Rgb checker(std::uint32_t x, std::uint32_t y)
{
    return ((x / 10 + y / 10) % 2 == 0) ? Rgb{0, 0, 0} : Rgb{255, 255, 255};
}

// Always writes to the same fixture.tif under the test prefix, so each call replaces the previous
// fixture; only the returned bytes persist.
std::string writeTiff(const TiffLayout& layout)
{
    const auto path = vantor::testing::prefix() / "fixture.tif";
    TIFF* tif = TIFFOpen(path.c_str(), layout.bigEndian ? "wb" : "wl");
    if (!tif)
        throw std::runtime_error("cannot write the TIFF fixture");
    // 24 bits are three 8-bit samples, 8 bits one 8-bit sample, 1 bit one 1-bit sample.
    const std::uint16_t samples = layout.bits == 24 ? 3 : 1;
    const std::uint16_t bitsPerSample = layout.bits == 1 ? 1 : 8;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, layout.width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, layout.height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bitsPerSample);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, layout.compression);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, layout.orientation);
    TIFFSetField(tif, TIFFTAG_FILLORDER, layout.fillOrder);
    // Only 1-bit pages take the layout's photometric; 8-bit pages are always palette and all
    // others RGB.
    const std::uint16_t photometric = layout.bits == 1   ? layout.photometric
                                      : layout.bits == 8 ? std::uint16_t(PHOTOMETRIC_PALETTE)
                                                         : std::uint16_t(PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric);
    if (layout.compression == COMPRESSION_WEBP && layout.lossless)
        TIFFSetField(tif, TIFFTAG_WEBP_LOSSLESS, 1);

    // The palette fixture: index i is (i, 255 - i, i / 2), so black (0,0,0) is not in it; the
    // picture function gives the index in r.
    std::vector<std::uint16_t> red(256), green(256), blue(256);
    for (int i = 0; i < 256; ++i) {
        // Multiplying by 257 spreads 0..255 over TIFF's 16-bit range: 255 * 257 = 65535; index 10
        // becomes (10, 245, 5).
        red[std::size_t(i)] = std::uint16_t(i * 257);
        green[std::size_t(i)] = std::uint16_t((255 - i) * 257);
        blue[std::size_t(i)] = std::uint16_t((i / 2) * 257);
    }
    if (layout.bits == 8)
        TIFFSetField(tif, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());

    // The stored image, row by row.
    const std::size_t rowBytes = layout.bits == 1 ? (layout.width + 7) / 8 : std::size_t(layout.width) * samples;
    // Zero-filled because 1-bit rows only OR in their set bits.
    std::vector<std::uint8_t> image(rowBytes * layout.height, 0);
    for (std::uint32_t y = 0; y < layout.height; ++y) {
        for (std::uint32_t x = 0; x < layout.width; ++x) {
            std::uint32_t px, py;
            // The stored pixel takes the colour the picture function wants at its shown position,
            // so a reader that applies the orientation reproduces layout.pixel exactly.
            shownAt(layout.orientation, x, y, layout.width, layout.height, px, py);
            const Rgb c = layout.pixel(px, py);
            std::uint8_t* row = image.data() + y * rowBytes;
            if (layout.bits == 1) {
                // Only red decides black or white; red below 128 counts as black.
                const bool black = c.r < 128;
                // Under MinIsWhite a set bit is black, otherwise a set bit is white; the first
                // pixel of a byte is its high bit, so x = 9 sets 0x40 of row[1].
                const bool one = layout.photometric == PHOTOMETRIC_MINISWHITE ? black : !black;
                if (one)
                    row[x / 8] |= std::uint8_t(0x80 >> (x % 8));
            } else if (layout.bits == 8) {
                // The palette page stores the red value itself as the index.
                row[x] = c.r;
            } else {
                row[3 * x] = c.r;
                row[3 * x + 1] = c.g;
                row[3 * x + 2] = c.b;
            }
        }
    }

    if (layout.tiled) {
        // 32 satisfies TIFF's rule that tile sides be multiples of 16.
        const std::uint32_t tile = 32;
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, tile);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, tile);
        const tmsize_t tileRow = TIFFTileRowSize(tif);
        std::vector<std::uint8_t> buffer(std::size_t(TIFFTileSize(tif)));
        for (std::uint32_t top = 0; top < layout.height; top += tile) {
            for (std::uint32_t left = 0; left < layout.width; left += tile) {
                // Cleared per tile so the parts past the right or bottom edge hold zeros, not the
                // previous tile.
                std::fill(buffer.begin(), buffer.end(), 0);
                const std::size_t leftByte = layout.bits == 1 ? left / 8 : std::size_t(left) * samples;
                for (std::uint32_t r = 0; r < tile && top + r < layout.height; ++r) {
                    // Clips the copy at the right edge: a 24-bit page 50 wide has 150-byte rows,
                    // and the tile at left 32 starts at byte 96, so n = min(96, 54) = 54.
                    const std::size_t n = std::min<std::size_t>(std::size_t(tileRow), rowBytes - leftByte);
                    std::copy_n(image.data() + (top + r) * rowBytes + leftByte, n,
                                buffer.data() + r * std::size_t(tileRow));
                }
                if (TIFFWriteTile(tif, buffer.data(), left, top, 0, 0) < 0)
                    throw std::runtime_error("cannot write a tile");
            }
        }
    } else {
        // Strip rows are written in order from y = 0, as TIFFWriteScanline needs for compressed
        // data.
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, layout.rowsPerStrip);
        for (std::uint32_t y = 0; y < layout.height; ++y)
            if (TIFFWriteScanline(tif, image.data() + y * rowBytes, y, 0) < 0)
                throw std::runtime_error("cannot write a row");
    }
    // The directory is only complete once TIFFClose has flushed it, so the file is read back
    // afterwards.
    TIFFClose(tif);
    return readBack(path);
}

// Each row's ink starts all zero (white on this min-is-white page) before the callback sets its
// bits; writtenRows below the height leaves the page short of rows.
std::string bilevelTiff(std::uint32_t width, std::uint32_t height, std::uint16_t compression,
                        const std::function<void(std::uint32_t y, std::vector<std::uint8_t>& ink)>& row,
                        std::uint16_t orientation, std::optional<std::uint32_t> writtenRows)
{
    const auto path = vantor::testing::prefix() / "page.tif";
    TIFF* tif = bilevelPage(path, width, height, compression, orientation);
    // The coded rows are written out as the buffer fills: libtiff's own buffer would be a whole
    // strip, 2^32 bytes for a page of 1 x (2^32 - 1).
    if (!TIFFWriteBufferSetup(tif, nullptr, 1 << 16))
        throw std::runtime_error("no buffer for the coded rows");
    // One bit a pixel, rounded up to whole bytes: a width of 10 gives 2 bytes.
    std::vector<std::uint8_t> ink((std::size_t(width) + 7) / 8);
    for (std::uint32_t y = 0; y < writtenRows.value_or(height); ++y) {
        std::fill(ink.begin(), ink.end(), 0);
        row(y, ink);
        if (TIFFWriteScanline(tif, ink.data(), y, 0) < 0)
            throw std::runtime_error("cannot write a row");
    }
    TIFFClose(tif);
    return readBack(path);
}

std::string whiteTiff(std::uint32_t width, std::uint32_t height, std::uint16_t compression)
{
    std::string strip;
    if (compression == COMPRESSION_CCITTFAX4) {
        // A 1 bit a row (vertical mode 0: as the white row above), then the end of the page, two
        // end-of-line codes.
        std::string bits(height, '1');
        bits += "000000000001000000000001";
        bits.resize((bits.size() + 7) / 8 * 8, '0');
        for (std::size_t i = 0; i < bits.size(); i += 8)
            strip += char(std::stoi(bits.substr(i, 8), nullptr, 2));
    } else if (compression == COMPRESSION_ZSTD) {
        // A frame (magic, no content size, a window of 2^17 bytes) of run-length blocks: a 3-byte
        // header (the last-block bit, type 1 and the run's length) and the byte repeated.
        strip = std::string("\x28\xB5\x2F\xFD\x00\x38", 6);
        // Every byte of the page is zero, white on a min-is-white page: width 8 and height 3 give
        // 3 bytes in one block.
        for (std::uint64_t left = (std::uint64_t(width) + 7) / 8 * height; left > 0;) {
            // No block is longer than the frame's window of 2^17 bytes.
            const std::uint64_t run = std::min<std::uint64_t>(left, 1 << 17);
            left -= run;
            // For that 3-byte page: 3 << 3 | 2 | 1 = 27, one last block.
            const std::uint64_t header = run << 3 | 1 << 1 | (left == 0 ? 1 : 0);
            // Three header bytes low first, then the single byte the block repeats.
            strip += {char(header), char(header >> 8), char(header >> 16), '\0'};
        }
    } else {
        // Any other compression is refused rather than written wrongly.
        throw std::runtime_error("whiteTiff codes G4 and Zstandard");
    }
    const auto path = vantor::testing::prefix() / "white.tif";
    TIFF* tif = bilevelPage(path, width, height, compression, 1);
    // The hand-coded strip goes in as it is, past libtiff's own encoder.
    if (TIFFWriteRawStrip(tif, 0, strip.data(), tmsize_t(strip.size())) < 0)
        throw std::runtime_error("cannot write the strip");
    TIFFClose(tif);
    return readBack(path);
}

// Overwrites in place the values of tags already in the first directory; listed tags the file
// lacks are ignored, and a tag listed twice ends with its later value.
std::string retagged(std::string tiff, const std::vector<std::pair<std::uint16_t, std::uint32_t>>& tags)
{
    // Reads 2 or 4 bytes little-endian; tiff.at throws std::out_of_range past the end of the data.
    auto at = [&](std::size_t offset, int bytes) {
        std::uint32_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v |= std::uint32_t(std::uint8_t(tiff.at(offset + std::size_t(i)))) << (8 * i);
        return v;
    };
    if (tiff.substr(0, 2) != "II")
        throw std::runtime_error("retagged takes little-endian TIFFs");
    // The first directory's offset sits at byte 4, after the byte order and the 42.
    const std::size_t directory = at(4, 4);
    for (std::uint32_t i = 0; i < at(directory, 2); ++i) {
        // Each 12-byte entry holds tag, type, count and, from byte 8, the value itself.
        const std::size_t entry = directory + 2 + 12 * std::size_t(i);
        for (const auto& [tag, value] : tags) {
            if (at(entry, 2) != tag)
                continue;
            // A SHORT value fills the first 2 bytes of the value field, anything else all 4.
            const int bytes = at(entry + 2, 2) == 3 ? 2 : 4; // SHORT or LONG
            for (int b = 0; b < bytes; ++b)
                tiff[entry + 8 + std::size_t(b)] = char(value >> (8 * b));
        }
    }
    return tiff;
}

std::string handMadeTiff(std::uint32_t width, std::uint32_t height, std::uint16_t compression, std::uint16_t bits,
                         std::uint16_t samples, std::uint16_t photometric)
{
    auto le16 = [](std::string& s, std::uint16_t v) { s += char(v), s += char(v >> 8); };
    auto le32 = [](std::string& s, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            s += char(v >> (8 * i));
    };
    std::string out = "II";
    le16(out, 42);
    le32(out, 8);
    struct Tag {
        std::uint16_t id, type;
        std::uint32_t value;
    };
    // Header 8 + entry count 2 + nine entries of 12 + next-directory offset 4 put the strip at
    // byte 122.
    const std::uint32_t stripOffset = 8 + 2 + 9 * 12 + 4;
    const std::uint32_t stripBytes = 64;
    // Standard tags in ascending order: width, length, bits per sample, compression, photometric,
    // strip offsets, samples per pixel, rows per strip, strip byte counts; type 3 is SHORT, 4
    // LONG.
    const Tag tags[] = {{256, 4, width},       {257, 4, height},      {258, 3, bits},
                        {259, 3, compression}, {262, 3, photometric}, {273, 4, stripOffset},
                        {277, 3, samples},     {278, 4, height},      {279, 4, stripBytes}};
    le16(out, 9);
    for (const Tag& t : tags) {
        le16(out, t.id);
        le16(out, t.type);
        le32(out, 1);
        // A SHORT value is left-justified in the 4-byte field and padded with zeros.
        if (t.type == 3) {
            le16(out, std::uint16_t(t.value));
            le16(out, 0);
        } else {
            le32(out, t.value);
        }
    }
    // A next-directory offset of 0 makes this the only page.
    le32(out, 0);
    // The strip is 64 zero bytes whatever the dimensions, bits and compression claim.
    out.append(stripBytes, '\0');
    return out;
}

} // namespace vantor::viewer::testing
