// Zstandard frames of runs and the TIFF pages made of them.
#include "zstd_runs.h"

#include <tiffio.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vantor::viewer::testing {

namespace {

// A frame's blocks regenerate at most this many bytes: the window the frame header declares.
constexpr std::uint64_t kBlockBytes = std::uint64_t(1) << 17;

// Zstandard block types, as the 2-bit type field of a block header; only raw and run-length blocks
// are written here.
enum BlockType : std::uint32_t { Raw = 0, Rle = 1 };

void appendBlock(std::string& frame, BlockType type, std::uint32_t size, bool last)
{
    // The 3-byte little-endian header puts the last-block flag in bit 0, the type in bits 1-2 and
    // the size above them; a run-length block's size is the bytes it regenerates, though its
    // content is one byte. Example: a last run of 131072 bytes gives (131072 << 3) | 2 | 1 =
    // 0x100003, written as 03 00 10.
    const std::uint32_t header = (size << 3) | (type << 1) | (last ? 1u : 0u);
    for (int i = 0; i < 3; ++i)
        frame += char(header >> (8 * i));
}

} // namespace

std::string zstdFrame(const std::vector<ZstdPiece>& pieces)
{
    // Magic number; a header of no content size, not a single segment, no checksum, no dictionary;
    // a window of 2^(10 + 7) bytes.
    std::string frame = {'\x28', '\xB5', '\x2F', '\xFD', '\x00', '\x38'};
    // Each block is written once the next is known, so that the last one carries its flag.
    struct Block {
        BlockType type;
        std::uint32_t size;
        std::string content;
    };
    std::vector<Block> blocks;
    for (const ZstdPiece& piece : pieces) {
        if (!piece.literal.empty()) {
            // Literal bytes go into raw blocks of at most kBlockBytes each, and only the final one
            // may be shorter.
            for (std::size_t at = 0; at < piece.literal.size(); at += kBlockBytes) {
                const std::string part = piece.literal.substr(at, kBlockBytes);
                blocks.push_back({Raw, std::uint32_t(part.size()), part});
            }
            continue;
        }
        // Runs split the same way: a count of 300000 gives blocks of 131072, 131072 and 37856, and
        // a count of 0 with no literal adds no block.
        for (std::uint64_t left = piece.count; left > 0;) {
            const auto size = std::uint32_t(std::min(left, kBlockBytes));
            blocks.push_back({Rle, size, std::string(1, char(piece.byte))});
            left -= size;
        }
    }
    // A frame must hold at least one block, so a frame of nothing gets one empty raw block, marked
    // last.
    if (blocks.empty())
        blocks.push_back({Raw, 0, {}});
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        appendBlock(frame, blocks[i].type, blocks[i].size, i + 1 == blocks.size());
        frame += blocks[i].content;
    }
    return frame;
}

std::string writeRunPage(const RunPage& page, const std::filesystem::path& path)
{
    // The "l" mode makes libtiff write the file little-endian.
    TIFF* tif = TIFFOpen(path.c_str(), "wl");
    if (!tif)
        throw std::runtime_error("cannot write " + path.string());
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, page.width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, page.height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, page.bitsPerSample);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, page.samples);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ZSTD);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, page.photometric);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, page.separatePlanes ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, page.orientation);
    // Every extra sample is unspecified except the first; with none the tag is left unset, so
    // kinds[0] always exists when it is written.
    if (page.extraSamples) {
        std::vector<std::uint16_t> kinds(page.extraSamples, EXTRASAMPLE_UNSPECIFIED);
        kinds[0] = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, page.extraSamples, kinds.data());
    }
    if (page.photometric == PHOTOMETRIC_YCBCR) {
        TIFFSetField(tif, TIFFTAG_YCBCRSUBSAMPLING, page.subsampling[0], page.subsampling[1]);
        float referenceBlackWhite[6] = {0, 255, 128, 255, 128, 255};
        TIFFSetField(tif, TIFFTAG_REFERENCEBLACKWHITE, referenceBlackWhite);
    }
    const bool tiled = page.tileWidth != 0;
    if (tiled) {
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, page.tileWidth);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, page.tileLength);
    } else {
        // A rowsPerStrip of 0 puts the whole height in one strip.
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, page.rowsPerStrip ? page.rowsPerStrip : page.height);
    }
    bool written = true;
    // Frames go in raw, so libtiff stores them as the strip or tile data without coding them,
    // strile i taking striles[i]; the loop stops at the first that libtiff writes short.
    for (std::size_t i = 0; i < page.striles.size() && written; ++i) {
        auto* data = const_cast<char*>(page.striles[i].data());
        const auto size = tmsize_t(page.striles[i].size());
        written = (tiled ? TIFFWriteRawTile(tif, std::uint32_t(i), data, size)
                         : TIFFWriteRawStrip(tif, std::uint32_t(i), data, size)) == size;
    }
    // The file is closed on success and failure alike, and closing writes the directory before the
    // file is read back.
    TIFFClose(tif);
    if (!written)
        throw std::runtime_error("cannot write the strips of " + path.string());
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

} // namespace vantor::viewer::testing
