// Grey and colour pages whose one tile or strip holds the whole page, written through libtiff: a
// page in one tile (its sides rounded up to 16), subsampled YCbCr in one strip, a palette's page.
// Shared by the imaging kit's tests and its benchmarks (which compile this file too); it needs
// libtiff alone.
#pragma once

#include <tiffio.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace vantor::viewer::testing {

struct BlockPage {
    const char* name;
    std::uint32_t width, height;
    std::uint16_t bits, samples, photometric, compression;
    bool tiled = true; // one tile, else one strip (a palette's page: strips of 64 rows)
    std::uint16_t predictor = PREDICTOR_NONE;
    bool bigEndian = false;
    bool separate = false;                       // planes one after the other, a tile each
    std::uint16_t subsampling = 1;               // YCbCr: blocks of this many pixels a side, the chroma neutral
    bool scan = false;                           // scanSample's photograph, else blockSample's pattern
    std::uint16_t fillOrder = FILLORDER_MSB2LSB; // FILLORDER_LSB2MSB: each byte's bits in reverse order
};

// Sample s of pixel (x, y), 0 to 255: a pattern every sample of which differs from its neighbours'.
// 16-bit samples are it times 257, which any reading brings back to it; a palette's page holds
// entry sample 0 of a table of greys; a YCbCr page's luma is sample 0.
std::uint32_t blockSample(std::uint32_t x, std::uint32_t y, std::uint32_t s);
// Sample s of pixel (x, y) of a scanned photograph, 0 to 255: smooth shading with grain of up to 12
// levels either way, which codes as a grainy scan does, to about its own size (LZW to a quarter more),
// where blockSample's pattern codes to a fraction of it.
std::uint32_t scanSample(std::uint32_t x, std::uint32_t y, std::uint32_t s);

// Writes the page to `path` and returns the file's bytes; throws std::runtime_error when libtiff
// refuses it.
std::string writeBlockPage(const BlockPage& page, const std::filesystem::path& path);

} // namespace vantor::viewer::testing
