// The codings the kit reads and how much one coded byte can describe at each one's densest: an
// image whose strips or tiles hold too few bytes for the picture its header claims is refused before
// anything is decoded, and a coding without such a bound is not read.
#include "viewer/tiff_decode.h"

#include "viewer/image_kit.h"

#include "base/byte_order.h"

#include <algorithm>
#include <array>
#include <optional>

namespace vantor::viewer::tiffkit {

namespace {

// What one coded byte can decode to at most, counted in decoded bytes, in pixels or in rows.
struct Density {
    enum Unit { Bytes, Pixels, Rows } unit;
    std::uint64_t most;
};

// The bound of each coding, argued from its format; nullopt for a coding whose data has none.
// - Uncompressed: 1 byte.
// - PackBits: a repeat run takes 2 bytes for at most 128 (a header of -127 and its byte), a literal
//   run one byte more than it copies: 64 bytes.
// - Deflate: a match is at most 258 bytes and takes at least a 1-bit length code and a 1-bit
//   distance code: 258 * 8 / 2 = 1032 bytes.
// - LZW: codes are 9 to 12 bits; the decoder refuses a code not yet in its table, and each new entry
//   is the previous code's string and one byte, so entry e (258 onwards) holds at most e - 256
//   bytes and the longest string a code can name (at most 4095, in 12 bits) is 3839 bytes:
//   3839 * 8 / 12 = 2559.3 bytes. An encoder's blank page reaches about 1,400.
// - LZMA: its range coder keeps every probability within 31/2048 of 0 and 1, so each binary
//   decision costs at least -log2(2017/2048) = 0.022 bits; the densest step, a repeat of the last
//   match at the longest length (273 bytes), takes 14 decisions: 273 / (14 * 0.022) = 886 bytes a
//   bit, 7,090 a byte (xz reaches 6,840 on one repeated byte, raw LZMA 7,070).
// - Zstandard: a block decodes to at most 128 KiB, and the smallest block that does, a run of one
//   byte, takes a 3-byte header and the byte: 32,768 bytes.
// - PixarLog: Deflate data of 2-byte samples, each given to the reader as at most a 4-byte float:
//   2 * 1032 = 2064 bytes.
// - JPEG (and old-style JPEG): every 8 x 8 block of the first component (which has the largest
//   sampling factors in a TIFF) codes its DC difference in a Huffman code of at least 1 bit: 8
//   blocks of 64 pixels, 512 pixels. (A baseline encoder's blank page takes at least 2 bits a block:
//   256.) An arithmetic-coded JPEG could pack a blank page tighter; no TIFF writer makes one.
// - ThunderScan: the densest code, a run, gives at most 63 pixels.
// - SGI LogLuv: its run-length bytes repeat one byte of a pixel at most 129 times for 2 bytes, and
//   each pixel has at least 2 such bytes: 65 pixels; the 24-bit kind is 3 bytes a pixel.
// - CCITT fax codings and NeXT: every row takes at least one bit (fax) or one byte (NeXT), and their
//   decoders make the rows after the data white rows (counted in rows; nothing is refused).
// JBIG and LERC have none: JBIG's arithmetic coder and LERC's constant blocks describe a blank page
// of any size in a few bytes, and libtiff decodes each of their strips whole.
std::optional<Density> densest(std::uint16_t compression)
{
    switch (compression) {
    case COMPRESSION_NONE: return Density{Density::Bytes, 1};
    case COMPRESSION_PACKBITS: return Density{Density::Bytes, 64};
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE: return Density{Density::Bytes, 1032};
    case COMPRESSION_LZW: return Density{Density::Bytes, 2560};
    case COMPRESSION_LZMA: return Density{Density::Bytes, 7100};
    case COMPRESSION_ZSTD: return Density{Density::Bytes, 32768};
    case COMPRESSION_PIXARLOG: return Density{Density::Bytes, 2064};
    case COMPRESSION_JPEG:
    case COMPRESSION_OJPEG: return Density{Density::Pixels, 512};
    case COMPRESSION_THUNDERSCAN: return Density{Density::Pixels, 63};
    case COMPRESSION_SGILOG: return Density{Density::Pixels, 65};
    case COMPRESSION_SGILOG24: return Density{Density::Pixels, 1};
    case COMPRESSION_CCITTRLE:
    case COMPRESSION_CCITTRLEW:
    case COMPRESSION_CCITTFAX3:
    case COMPRESSION_CCITTFAX4: return Density{Density::Rows, 8};
    case COMPRESSION_NEXT: return Density{Density::Rows, 1};
    default: return std::nullopt;
    }
}

const char* codingName(std::uint16_t compression)
{
    switch (compression) {
    case COMPRESSION_NONE: return "uncompressed";
    case COMPRESSION_PACKBITS: return "PackBits";
    case COMPRESSION_LZW: return "LZW";
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE: return "Deflate";
    case COMPRESSION_LZMA: return "LZMA";
    case COMPRESSION_ZSTD: return "Zstandard";
    case COMPRESSION_PIXARLOG: return "PixarLog";
    case COMPRESSION_JPEG: return "JPEG";
    case COMPRESSION_OJPEG: return "old-style JPEG";
    case COMPRESSION_THUNDERSCAN: return "ThunderScan";
    case COMPRESSION_SGILOG:
    case COMPRESSION_SGILOG24: return "LogLuv";
    case COMPRESSION_NEXT: return "NeXT";
    case COMPRESSION_WEBP: return "WebP";
    case COMPRESSION_JBIG: return "JBIG";
    case COMPRESSION_LERC: return "LERC";
    default: return "fax";
    }
}

// The size a WebP file (its first bytes) gives its picture: a lossy frame's 14-bit width and height,
// a lossless image's 14-bit width - 1 and height - 1, or an extended file's 24-bit canvas size - 1.
std::optional<std::pair<std::uint32_t, std::uint32_t>> webpSize(const unsigned char* p, std::size_t n)
{
    if (n < 30 || std::string_view(reinterpret_cast<const char*>(p), 4) != "RIFF" ||
        std::string_view(reinterpret_cast<const char*>(p) + 8, 4) != "WEBP")
        return std::nullopt;
    const std::string_view chunk(reinterpret_cast<const char*>(p) + 12, 4);
    const unsigned char* body = p + 20;
    if (chunk == "VP8 " && body[3] == 0x9D && body[4] == 0x01 && body[5] == 0x2A)
        return std::pair{std::uint32_t(body[6] | body[7] << 8) & 0x3FFF,
                         std::uint32_t(body[8] | body[9] << 8) & 0x3FFF};
    if (chunk == "VP8L" && body[0] == 0x2F) {
        const std::uint32_t bits = le32(body + 1);
        return std::pair{(bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1};
    }
    if (chunk == "VP8X")
        return std::pair{(std::uint32_t(body[4]) | std::uint32_t(body[5]) << 8 | std::uint32_t(body[6]) << 16) + 1,
                         (std::uint32_t(body[7]) | std::uint32_t(body[8]) << 8 | std::uint32_t(body[9]) << 16) + 1};
    return std::nullopt;
}

// One strip or tile as the check sees it.
struct Strile {
    std::uint32_t index;
    std::uint64_t rows, pixels, bytes; // what it decodes to
    std::uint64_t coded;               // the bytes the file holds for it
};

// The strips or tiles of the planes the reader reads (the colour planes of separate planes), with
// what each must decode to.
std::vector<Strile> striles(TIFF* tif, std::uint32_t width, std::uint32_t height, std::uint16_t photometric)
{
    std::uint16_t planar = PLANARCONFIG_CONTIG, samples = 1;
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    if (samples == 0)
        return {};
    const bool tiled = TIFFIsTiled(tif);
    const bool separate = planar == PLANARCONFIG_SEPARATE;
    const std::uint32_t count = tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    const std::uint32_t perPlane = separate ? count / samples : count;
    const std::uint32_t planes =
        separate ? std::min<std::uint32_t>(samples, photometric == PHOTOMETRIC_RGB ? 3 : 1) : 1;
    const std::uint32_t rowsPerStrip = stripRows(tif, height);
    std::uint32_t tileWidth = 0, tileLength = 0;
    if (tiled) {
        TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileWidth);
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &tileLength);
    }
    const std::uint64_t fileSize = TIFFGetSizeProc(tif)(TIFFClientdata(tif));
    std::vector<Strile> out;
    for (std::uint32_t s = 0; s < perPlane * planes && s < count; ++s) {
        Strile strile{s, 0, 0, 0, 0};
        if (tiled) {
            strile.rows = tileLength;
            strile.pixels = std::uint64_t(tileWidth) * tileLength;
            strile.bytes = TIFFTileSize64(tif);
        } else {
            const std::uint64_t top = std::uint64_t(s % std::max<std::uint32_t>(perPlane, 1)) * rowsPerStrip;
            if (top >= height)
                continue;
            strile.rows = std::min<std::uint64_t>(rowsPerStrip, height - top);
            strile.pixels = strile.rows * width;
            strile.bytes = TIFFVStripSize64(tif, std::uint32_t(strile.rows));
        }
        // A strip holds no more than the file does from its offset on.
        const std::uint64_t offset = TIFFGetStrileOffset(tif, s);
        strile.coded = offset < fileSize ? std::min(TIFFGetStrileByteCount(tif, s), fileSize - offset) : 0;
        out.push_back(strile);
    }
    return out;
}

std::string claimed(std::uint64_t coded, std::uint16_t compression, std::uint32_t width, std::uint32_t height)
{
    return std::to_string(coded) + " bytes of " + codingName(compression) + " data cannot describe a picture of " +
           pixels(width, height);
}

// Each WebP strip or tile must be a picture of its own size (libtiff refuses any other, but only
// after allocating the strip): lossless WebP codes a blank picture of any size in a few bytes, so
// its header is the only bound there is.
int checkWebp(TIFF* tif, std::uint32_t width, std::uint32_t height, const std::vector<Strile>& all,
              TiffDiagnostics& diagnostics)
{
    std::uint32_t tileWidth = 0;
    const bool tiled = TIFFIsTiled(tif);
    if (tiled)
        TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileWidth);
    std::array<unsigned char, 30> head{};
    for (const Strile& s : all) {
        const tmsize_t n = tiled ? TIFFReadRawTile(tif, s.index, head.data(), tmsize_t(head.size()))
                                 : TIFFReadRawStrip(tif, s.index, head.data(), tmsize_t(head.size()));
        const auto size = webpSize(head.data(), n > 0 ? std::size_t(n) : 0);
        const std::uint32_t wide = tiled ? tileWidth : width;
        if (!size || size->first != wide || size->second != s.rows)
            return refuse(diagnostics, kKitDecodeFailed,
                          "WebP data cannot describe a picture of " + pixels(width, height) + " (" +
                              (tiled ? "tile " : "strip ") + std::to_string(s.index) + " holds " +
                              (size ? "a picture of " + pixels(size->first, size->second) : "no WebP picture") +
                              " for " + pixels(wide, s.rows) + ")");
    }
    return 0;
}

} // namespace

int checkCoding(TIFF* tif, std::uint32_t width, std::uint32_t height, std::uint16_t photometric, bool bilevel,
                TiffDiagnostics& diagnostics)
{
    std::uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    const auto density = densest(compression);
    if (!density && compression != COMPRESSION_WEBP)
        return refuse(diagnostics, kKitUnsupportedCompression,
                      "compression " + std::to_string(compression) + " (" + codingName(compression) +
                          "), whose data has no bound on the picture it decodes to");
    // A 1-bit page is decoded a row at a time into rows its data fills: a decoder that runs out of
    // data fails at that row. The fax codings and NeXT make the rows after their data white rows
    // (each a row's fill): there is nothing to refuse.
    if (bilevel || (density && density->unit == Density::Rows))
        return 0;
    const std::vector<Strile> all = striles(tif, width, height, photometric);
    if (compression == COMPRESSION_WEBP)
        return checkWebp(tif, width, height, all, diagnostics);
    // The reader sizes subsampled YCbCr rows its own way: not judged by their bytes.
    if (density->unit == Density::Bytes && photometric == PHOTOMETRIC_YCBCR)
        return 0;
    // Old-style JPEG may keep its data outside the strips: the whole file is its bound.
    if (compression == COMPRESSION_OJPEG) {
        const std::uint64_t fileSize = TIFFGetSizeProc(tif)(TIFFClientdata(tif));
        if (fileSize * density->most >= std::uint64_t(width) * height)
            return 0;
        return refuse(diagnostics, kKitDecodeFailed, claimed(fileSize, compression, width, height));
    }
    std::uint64_t codedTotal = 0;
    const Strile* first = nullptr;
    for (const Strile& s : all) {
        codedTotal += s.coded;
        const std::uint64_t needed = density->unit == Density::Pixels ? s.pixels : s.bytes;
        if (s.coded * density->most < needed && !first)
            first = &s;
    }
    if (!first)
        return 0;
    const bool inPixels = density->unit == Density::Pixels;
    const std::uint64_t needed = inPixels ? first->pixels : first->bytes;
    return refuse(diagnostics, kKitDecodeFailed,
                  claimed(codedTotal, compression, width, height) + " (" + (TIFFIsTiled(tif) ? "tile " : "strip ") +
                      std::to_string(first->index) + " has " + std::to_string(first->coded) + " bytes for " +
                      std::to_string(needed) + (inPixels ? " pixels)" : ")"));
}

} // namespace vantor::viewer::tiffkit
