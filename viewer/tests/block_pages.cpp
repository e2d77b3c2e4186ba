// Writing pages in one tile or strip through libtiff.
#include "block_pages.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace vantor::viewer::testing {

// Mixes the coordinates and the sample index so that neighbours differ: (1,0,0) gives 7, (0,1,0)
// gives 3, and sample 1 of (0,0) gives 50. The x*y >> 9 term matters only once x*y reaches 512.
std::uint32_t blockSample(std::uint32_t x, std::uint32_t y, std::uint32_t s)
{
    return (x * 7 + y * 3 + s * 50 + (x * y >> 9)) & 0xFF;
}

std::uint32_t scanSample(std::uint32_t x, std::uint32_t y, std::uint32_t s)
{
    // A ramp across the page that folds back at both ends, its phase different in each sample.
    const std::uint32_t ramp = (x / 8 + y / 5 + s * 85) % 512;
    // The ramp runs from 0 to 511 and folds into a triangle, so 300 gives 211; the shade climbs to
    // 255 and comes back down.
    const int shade = int(ramp < 256 ? ramp : 511 - ramp);
    // Hashes x, y and the sample into grain from -12 to 12 that is added to the shade; the clamp
    // keeps the sum within 0 to 255, so at shade 0 negative grain is lost.
    std::uint32_t hash = (x * 0x9E3779B1u) ^ ((y + 0x7F4A7C15u * (s + 1)) * 0x85EBCA77u);
    hash ^= hash >> 15;
    hash *= 0x2C1B3C6Du;
    hash ^= hash >> 12;
    const int grain = int(hash % 25) - 12;
    return std::uint32_t(std::clamp(shade + grain, 0, 255));
}

namespace {

std::uint32_t sampleOf(const BlockPage& p, std::uint32_t x, std::uint32_t y, std::uint32_t s)
{
    return p.scan ? scanSample(x, y, s) : blockSample(x, y, s);
}

// The samples of the block of `width` x `height` pixels of one plane (`plane` of separate planes,
// else all samples of each pixel).
std::vector<std::uint8_t> blockSamples(const BlockPage& p, std::uint32_t width, std::uint32_t height,
                                       std::uint32_t plane)
{
    std::vector<std::uint8_t> block;
    // Subsampled data is packed per block: n x n lumas, then Cb and Cr. Block counts round the
    // sides up, so a width of 17 with n = 2 gives 9 blocks per row.
    if (p.subsampling > 1) {
        // Blocks of n x n lumas and one neutral chroma pair.
        const std::uint32_t n = p.subsampling;
        for (std::uint32_t by = 0; by < (height + n - 1) / n; ++by)
            for (std::uint32_t bx = 0; bx < (width + n - 1) / n; ++bx) {
                for (std::uint32_t i = 0; i < n * n; ++i)
                    block.push_back(std::uint8_t(sampleOf(p, bx * n + i % n, by * n + i / n, 0)));
                // 128 is neutral chroma, so the page comes out grey.
                block.push_back(128);
                block.push_back(128);
            }
        return block;
    }
    // With separate planes each call fills one plane, so s stays 0 and the sample read is plane +
    // s.
    const std::uint32_t perPixel = p.separate ? 1 : p.samples;
    block.resize(std::size_t(width) * height * perPixel * (p.bits / 8));
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x)
            for (std::uint32_t s = 0; s < perPixel; ++s) {
                const std::uint32_t v = sampleOf(p, x, y, plane + s);
                const std::size_t at = (std::size_t(y) * width + x) * perPixel + s;
                if (p.bits == 16) {
                    // Multiplying by 257 spreads 0 to 255 over the full 16-bit range: 255 becomes
                    // 65535 and 1 becomes 257.
                    const auto wide = std::uint16_t(v * 257);
                    std::memcpy(block.data() + 2 * at, &wide, 2); // libtiff swaps it for a big-endian file
                } else {
                    block[at] = std::uint8_t(v);
                }
            }
    return block;
}

} // namespace

std::string writeBlockPage(const BlockPage& p, const std::filesystem::path& path)
{
    // "wb" writes a big-endian file, "wl" a little-endian one.
    TIFF* tif = TIFFOpen(path.c_str(), p.bigEndian ? "wb" : "wl");
    if (!tif)
        throw std::runtime_error("cannot write the TIFF fixture");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, p.width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, p.height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, p.bits);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, p.samples);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, p.photometric);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, p.compression);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, p.separate ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    if (p.samples == 4) {
        const std::uint16_t alpha = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &alpha);
    }
    // Fill order and predictor are set only when they differ from the TIFF defaults, so default
    // pages carry neither tag.
    if (p.fillOrder != FILLORDER_MSB2LSB)
        TIFFSetField(tif, TIFFTAG_FILLORDER, p.fillOrder);
    if (p.predictor != PREDICTOR_NONE)
        TIFFSetField(tif, TIFFTAG_PREDICTOR, p.predictor);
    if (p.subsampling > 1)
        TIFFSetField(tif, TIFFTAG_YCBCRSUBSAMPLING, p.subsampling, p.subsampling);
    // The JPEG quality tag exists only once the compression is JPEG, so it must come after the
    // compression field above.
    if (p.compression == COMPRESSION_JPEG)
        TIFFSetField(tif, TIFFTAG_JPEGQUALITY, 90);
    bool ok = true;
    if (p.photometric == PHOTOMETRIC_PALETTE) {
        // The grey table has 2^bits entries, the same for red, green and blue: with 8 bits, entry
        // i is i * 65535 / 255, so entry 1 is 257 and entry 255 is 65535.
        std::vector<std::uint16_t> grey(std::size_t(1) << p.bits);
        for (std::size_t i = 0; i < grey.size(); ++i)
            grey[i] = std::uint16_t(i * 65535 / (grey.size() - 1));
        TIFFSetField(tif, TIFFTAG_COLORMAP, grey.data(), grey.data(), grey.data());
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 64);
        std::vector<std::uint8_t> row(p.width);
        for (std::uint32_t y = 0; y < p.height && ok; ++y) {
            for (std::uint32_t x = 0; x < p.width; ++x)
                row[x] = std::uint8_t(sampleOf(p, x, y, 0));
            ok = TIFFWriteScanline(tif, row.data(), y, 0) >= 0;
        }
    } else {
        // Tile sides must be multiples of 16, so a 100-pixel side becomes a 112-pixel tile; the
        // one tile holds the whole page, with its padding filled from the same pattern.
        const std::uint32_t width = p.tiled ? (p.width + 15) / 16 * 16 : p.width;
        const std::uint32_t height = p.tiled ? (p.height + 15) / 16 * 16 : p.height;
        if (p.tiled) {
            TIFFSetField(tif, TIFFTAG_TILEWIDTH, width);
            TIFFSetField(tif, TIFFTAG_TILELENGTH, height);
        } else {
            TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, p.height);
        }
        // Writes one block per plane, numbered by plane, so separate planes give one tile or strip
        // per sample while contiguous data gives a single one.
        for (std::uint32_t plane = 0; plane < (p.separate ? p.samples : 1u) && ok; ++plane) {
            std::vector<std::uint8_t> block = blockSamples(p, width, height, plane);
            const auto n = tmsize_t(block.size());
            ok = (p.tiled ? TIFFWriteEncodedTile(tif, plane, block.data(), n)
                          : TIFFWriteEncodedStrip(tif, plane, block.data(), n)) >= 0;
        }
    }
    // The file is closed even after a failed write, and before the throw or the read-back, so the
    // bytes returned are the complete file.
    TIFFClose(tif);
    if (!ok)
        throw std::runtime_error("libtiff did not write the page");
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

} // namespace vantor::viewer::testing
