// TIFF pages whose strips and tiles are Zstandard frames written by hand: runs of one byte (blocks
// of at most 128 KB that take 4 bytes each) and literal bytes. A page of gigabytes is a file of
// kilobytes, written without ever holding its pixels, as a forged file would be. Shared by the
// imaging kit's tests and its benchmarks (which compile this file too); it needs libtiff alone.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vantor::viewer::testing {

// `count` repeats of `byte`, or, when `literal` is not empty, its bytes as they are.
struct ZstdPiece {
    std::uint64_t count = 0;
    std::uint8_t byte = 0;
    std::string literal = {};
};

// One Zstandard frame that decodes to the pieces one after the other.
std::string zstdFrame(const std::vector<ZstdPiece>& pieces);

// A little-endian page of Zstandard strips or tiles.
struct RunPage {
    std::uint32_t width = 0, height = 0;
    std::uint16_t bitsPerSample = 8;
    std::uint16_t samples = 1;
    std::uint16_t photometric = 1;  // min-is-black
    std::uint16_t extraSamples = 0; // after the colour samples, the first of them unassociated alpha
    bool separatePlanes = false;
    std::uint32_t rowsPerStrip = 0;              // 0: one strip
    std::uint32_t tileWidth = 0, tileLength = 0; // tiles rather than strips
    std::uint16_t subsampling[2] = {1, 1};       // YCbCr: horizontal and vertical
    std::uint16_t orientation = 1;
    // Each strip or tile, plane after plane: the frame of its data.
    std::vector<std::string> striles = {};
};

// Writes the page to `path` and returns the file's bytes; throws std::runtime_error when libtiff
// refuses it.
std::string writeRunPage(const RunPage& page, const std::filesystem::path& path);

} // namespace vantor::viewer::testing
