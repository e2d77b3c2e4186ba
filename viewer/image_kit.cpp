// The imaging kit on libtiff: decoding into packed DIBs, the handle table and the kit's messages.
#include "viewer/image_kit.h"

#include "viewer/image_file_limit.h"
#include "viewer/memory_tiff.h"
#include "viewer/message_box.h"

#include "base/checked_file.h"
#include "base/error.h"
#include "base/format.h"
#include "messages/messages.h"
#include "path/path.h"

#include <tiffio.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vantor::viewer {

namespace {

struct KitImage {
    long width = 0;
    long height = 0;
    std::uint32_t bits = 0;
    HDIB dib;
};

// Handles are indexes + 1 into the table, so that 0 and negatives never name an image.
constexpr std::size_t kMaxImages = 4096;
std::mutex g_tableMutex;
std::vector<std::optional<KitImage>> g_images;

std::atomic<bool> g_kitMissing{false};
thread_local std::string t_lastError;
thread_local std::uint64_t t_decodeBytes = 0;

// libtiff allocates no single block larger than this (strip and tile buffers of forged headers).
constexpr tmsize_t kMaxLibtiffAllocation = tmsize_t(256) << 20;

// Collects what libtiff reports for one TIFF handle: its first error and its first warning (a fax
// row that ends early is only a warning), and the kit's own reason for refusing the image.
struct TiffDiagnostics {
    bool failed = false;
    std::string first;
    std::string firstWarning;
    std::string reason;
    int refusal = 0; // the result that goes with `reason`
};

int onTiffError(TIFF*, void* user, const char* module, const char* format, va_list args)
{
    auto* diagnostics = static_cast<TiffDiagnostics*>(user);
    if (!diagnostics->failed) {
        char text[512];
        std::vsnprintf(text, sizeof text, format, args);
        diagnostics->first = std::string(module ? module : "") + ": " + text;
    }
    diagnostics->failed = true;
    return 1;
}

int onTiffWarning(TIFF*, void* user, const char* module, const char* format, va_list args)
{
    // Only the first is kept: a damaged fax strip may warn at every row.
    auto* diagnostics = static_cast<TiffDiagnostics*>(user);
    if (diagnostics->firstWarning.empty()) {
        char text[512];
        std::vsnprintf(text, sizeof text, format, args);
        diagnostics->firstWarning = std::string(module ? module : "") + ": " + text;
    }
    return 1;
}

class OpenOptions {
public:
    explicit OpenOptions(TiffDiagnostics& diagnostics) : m_options(TIFFOpenOptionsAlloc())
    {
        TIFFOpenOptionsSetMaxSingleMemAlloc(m_options, kMaxLibtiffAllocation);
        TIFFOpenOptionsSetErrorHandlerExtR(m_options, onTiffError, &diagnostics);
        TIFFOpenOptionsSetWarningHandlerExtR(m_options, onTiffWarning, &diagnostics);
    }
    OpenOptions(const OpenOptions&) = delete;
    OpenOptions& operator=(const OpenOptions&) = delete;
    ~OpenOptions() { TIFFOpenOptionsFree(m_options); }
    TIFFOpenOptions* get() const { return m_options; }

private:
    TIFFOpenOptions* m_options;
};

struct TiffCloser {
    void operator()(TIFF* tif) const { TIFFClose(tif); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

void storeColour(BYTE* quad, BYTE red, BYTE green, BYTE blue)
{
    quad[0] = blue;
    quad[1] = green;
    quad[2] = red;
    quad[3] = 0;
}

// A zero-filled packed DIB with its header and colour table; null when it cannot be sized.
HDIB newDib(std::uint32_t width, std::uint32_t height, unsigned bits, DWORD colours)
{
    const std::uint64_t stride = dibStride(width, bits);
    const std::uint64_t image = stride * height;
    if (stride == 0 || image > 0xFFFFFFFFu)
        return nullptr;
    BITMAPINFOHEADER header;
    CDIB::InitBitmapInfoHeader(header, width, height, int(bits));
    header.biClrUsed = colours;
    auto dib = std::make_shared<DibBlock>(kInfoHeaderSize + colours * 4 + std::size_t(image), BYTE(0));
    storeInfoHeader(header, dib->data());
    return dib;
}

// Where pixel (x, y) of the stored image lands in the picture, by the orientation tag; the
// picture's top-left is (0, 0).
struct Placement {
    std::uint32_t x;
    std::uint32_t y;
};

Placement place(std::uint16_t orientation, std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h)
{
    switch (orientation) {
    case ORIENTATION_TOPRIGHT: return {w - 1 - x, y};
    case ORIENTATION_BOTRIGHT: return {w - 1 - x, h - 1 - y};
    case ORIENTATION_BOTLEFT: return {x, h - 1 - y};
    case ORIENTATION_LEFTTOP: return {y, x};
    case ORIENTATION_RIGHTTOP: return {h - 1 - y, x};
    case ORIENTATION_RIGHTBOT: return {h - 1 - y, w - 1 - x};
    case ORIENTATION_LEFTBOT: return {y, w - 1 - x};
    default: return {x, y};
    }
}

// Records a refusal's reason for imageKitLastError and gives its result code.
int refuse(TiffDiagnostics& diagnostics, int result, std::string why)
{
    if (diagnostics.reason.empty()) {
        diagnostics.reason = std::move(why);
        diagnostics.refusal = result;
    }
    return result;
}

std::string pixels(std::uint64_t width, std::uint64_t height)
{
    return std::to_string(width) + " x " + std::to_string(height) + " pixels";
}

// The fax codecs code every row in at least one bit: a strip of n bytes describes at most 8n rows,
// and libtiff makes the rest of the strip blank rows, which are left white here undecoded.
bool faxCompression(std::uint16_t compression)
{
    return compression == COMPRESSION_CCITTRLE || compression == COMPRESSION_CCITTFAX3 ||
           compression == COMPRESSION_CCITTFAX4 || compression == COMPRESSION_CCITTRLEW;
}

// Calls `row(y, bytes)` for every stored row of a 1-bit image that its data describes, top to
// bottom, from strips (one row at a time) or tiles (one row of tiles at a time); false (with the
// reason) on the first decoding failure.
template <typename RowSink>
bool readBilevelRows(TIFF* tif, std::uint32_t width, std::uint32_t height, TiffDiagnostics& diagnostics, RowSink row)
{
    const std::size_t rowBytes = (std::size_t(width) + 7) / 8;
    auto failed = [&](const std::string& why) {
        refuse(diagnostics, kKitDecodeFailed, diagnostics.first.empty() ? why : diagnostics.first);
        return false;
    };
    if (TIFFIsTiled(tif)) {
        std::uint32_t tileWidth = 0, tileLength = 0;
        if (!TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileWidth) || !TIFFGetField(tif, TIFFTAG_TILELENGTH, &tileLength) ||
            tileWidth == 0 || tileLength == 0 || tileWidth % 8 != 0)
            return failed("tiles of " + pixels(tileWidth, tileLength) + " (only whole bytes wide are read)");
        const tmsize_t tileSize = TIFFTileSize(tif);
        const tmsize_t tileRowBytes = TIFFTileRowSize(tif);
        if (tileSize <= 0 || tileRowBytes <= 0 || std::uint64_t(tileRowBytes) * tileLength > std::uint64_t(tileSize))
            return failed("tiles of " + pixels(tileWidth, tileLength) + " whose size cannot be worked out");
        if (std::uint64_t(tileSize) > kMaxBilevelTileBytes ||
            std::uint64_t(rowBytes) * tileLength > kMaxBilevelTileRowBytes) {
            refuse(diagnostics, kKitTooLarge,
                   "tiles of " + pixels(tileWidth, tileLength) + " on a page " + std::to_string(width) +
                       " pixels wide, more than " + std::to_string(kMaxBilevelTileBytes >> 20) + " MB a tile or " +
                       std::to_string(kMaxBilevelTileRowBytes >> 20) + " MB a row of tiles");
            return false;
        }
        std::vector<BYTE> tile(static_cast<std::size_t>(tileSize));
        std::vector<BYTE> band(rowBytes * tileLength);
        t_decodeBytes += tile.size() + band.size();
        for (std::uint32_t top = 0; top < height; top += tileLength) {
            const std::uint32_t rows = std::min(tileLength, height - top);
            for (std::uint32_t left = 0; left < width; left += tileWidth) {
                if (TIFFReadEncodedTile(tif, TIFFComputeTile(tif, left, top, 0, 0), tile.data(), tileSize) < 0)
                    return failed("the tile at " + std::to_string(left) + ", " + std::to_string(top) +
                                  " cannot be decoded");
                const std::size_t bytes = std::min<std::size_t>(tileRowBytes, rowBytes - left / 8);
                for (std::uint32_t r = 0; r < rows; ++r)
                    std::memcpy(band.data() + r * rowBytes + left / 8, tile.data() + r * tileRowBytes, bytes);
            }
            for (std::uint32_t r = 0; r < rows; ++r)
                row(top + r, band.data() + r * rowBytes);
        }
        return true;
    }
    std::uint32_t rowsPerStrip = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    if (rowsPerStrip == 0 || rowsPerStrip > height)
        rowsPerStrip = height;
    std::uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    const tmsize_t scanline = TIFFScanlineSize(tif);
    if (scanline <= 0 || std::size_t(scanline) < rowBytes)
        return failed("rows whose size cannot be worked out");
    std::vector<BYTE> line(static_cast<std::size_t>(scanline));
    t_decodeBytes += line.size();
    for (std::uint32_t top = 0; top < height; top += rowsPerStrip) {
        const std::uint32_t strip = TIFFComputeStrip(tif, top, 0);
        std::uint64_t rows = std::min(rowsPerStrip, height - top);
        if (faxCompression(compression))
            rows = std::min<std::uint64_t>(rows, TIFFGetStrileByteCount(tif, strip) * 8);
        for (std::uint32_t r = 0; r < rows; ++r) {
            if (TIFFReadScanline(tif, line.data(), top + r, 0) < 0) {
                const std::string at = "row " + std::to_string(top + r) + " of " + std::to_string(height) + " (strip " +
                                       std::to_string(strip) + ") cannot be decoded";
                return failed(diagnostics.firstWarning.empty() ? at : at + ": " + diagnostics.firstWarning);
            }
            row(top + r, line.data());
        }
    }
    return true;
}

// The smallest whole factor that reduces a picture to at most kMaxDibSide a side and
// kMaxBilevelPixels in all.
std::uint32_t bilevelReduction(std::uint64_t width, std::uint64_t height)
{
    auto fits = [&](std::uint64_t k) {
        const std::uint64_t w = (width + k - 1) / k, h = (height + k - 1) / k;
        return w <= std::uint64_t(kMaxDibSide) && h <= std::uint64_t(kMaxDibSide) && w * h <= kMaxBilevelPixels;
    };
    std::uint64_t k = 1;
    while (!fits(k))
        ++k;
    return std::uint32_t(k);
}

int decodeBilevel(TIFF* tif, std::uint32_t width, std::uint32_t height, std::uint16_t photometric,
                  std::uint16_t orientation, TiffDiagnostics& diagnostics, KitImage& out)
{
    const std::size_t rowBytes = (std::size_t(width) + 7) / 8;
    if (rowBytes > kMaxBilevelRowBytes)
        return refuse(diagnostics, kKitTooLarge,
                      "the header claims " + pixels(width, height) + ", more than " +
                          std::to_string(kMaxBilevelRowBytes * 8) + " a row");
    const bool transposed = orientation >= ORIENTATION_LEFTTOP && orientation <= ORIENTATION_LEFTBOT;
    const std::uint32_t pageWidth = transposed ? height : width;
    const std::uint32_t pageHeight = transposed ? width : height;
    const std::uint32_t k = bilevelReduction(pageWidth, pageHeight);
    const std::uint32_t pictureWidth = (pageWidth + k - 1) / k, pictureHeight = (pageHeight + k - 1) / k;
    HDIB dib = newDib(pictureWidth, pictureHeight, 1, 2);
    if (!dib)
        return refuse(diagnostics, kKitTooLarge, "the header claims " + pixels(width, height));
    t_decodeBytes += dib->size();
    // The DIB holds ink: 1 is black whatever the file's photometric, 0 (and every row the data does
    // not describe) white.
    BYTE* table = dib->data() + kInfoHeaderSize;
    storeColour(table, 255, 255, 255);
    storeColour(table + 4, 0, 0, 0);
    BYTE* bits = table + 8;
    const std::size_t stride = std::size_t(dibStride(pictureWidth, 1));
    // The DIB is bottom-up: picture row y is DIB row (height - 1 - y).
    auto dibRow = [&](std::uint32_t y) { return bits + std::size_t(pictureHeight - 1 - y) * stride; };
    const bool inverted = photometric == PHOTOMETRIC_MINISBLACK;
    const BYTE lastMask = width % 8 ? BYTE(0xFF << (8 - width % 8)) : BYTE(0xFF);
    std::vector<BYTE> ink(rowBytes);
    t_decodeBytes += ink.size();
    const bool copyRows = k == 1 && (orientation <= ORIENTATION_TOPLEFT || orientation > ORIENTATION_LEFTBOT ||
                                     orientation == ORIENTATION_BOTLEFT);

    const bool ok = readBilevelRows(tif, width, height, diagnostics, [&](std::uint32_t y, const BYTE* row) {
        for (std::size_t i = 0; i < rowBytes; ++i)
            ink[i] = inverted ? BYTE(~row[i]) : row[i];
        ink[rowBytes - 1] &= lastMask;
        if (copyRows) {
            std::memcpy(dibRow(orientation == ORIENTATION_BOTLEFT ? height - 1 - y : y), ink.data(), rowBytes);
            return;
        }
        // Each black pixel blackens the pixel it falls in, turned and reduced.
        for (std::size_t i = 0; i < rowBytes; ++i) {
            if (!ink[i])
                continue;
            for (unsigned b = 0; b < 8; ++b) {
                if (!(ink[i] & (0x80 >> b)))
                    continue;
                const Placement at = place(orientation, std::uint32_t(i * 8 + b), y, width, height);
                const std::uint32_t px = at.x / k;
                dibRow(at.y / k)[px / 8] |= BYTE(0x80 >> (px % 8));
            }
        }
    });
    if (!ok)
        return diagnostics.refusal != 0 ? diagnostics.refusal : kKitDecodeFailed;
    out = KitImage{long(pictureWidth), long(pictureHeight), 1, std::move(dib)};
    return 0;
}

// True when the image's first extra sample is unassociated alpha (ExtraSamples 2): its colours are
// not yet multiplied by their alpha.
bool unassociatedAlpha(TIFF* tif)
{
    std::uint16_t count = 0;
    std::uint16_t* types = nullptr;
    return TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &count, &types) && count >= 1 && types &&
           types[0] == EXTRASAMPLE_UNASSALPHA;
}

// libtiff's RGBA reader drops the alpha of 16-bit grey (it keeps it at 8 bits): this puts such
// pixels as the 8-bit reader does, the grey's high byte unmultiplied with the alpha's high byte.
void putGrey16WithAlpha(TIFFRGBAImage* img, std::uint32_t* to, std::uint32_t, std::uint32_t, std::uint32_t w,
                        std::uint32_t h, std::int32_t fromSkew, std::int32_t toSkew, unsigned char* from)
{
    const int samples = img->samplesperpixel;
    const bool whiteIsZero = img->photometric == PHOTOMETRIC_MINISWHITE;
    auto* sample = reinterpret_cast<const std::uint16_t*>(from);
    for (; h > 0; --h) {
        for (std::uint32_t x = 0; x < w; ++x, sample += samples) {
            const std::uint32_t grey = whiteIsZero ? 255u - (sample[0] >> 8) : std::uint32_t(sample[0] >> 8);
            const std::uint32_t alpha = sample[1] >> 8;
            *to++ = grey | grey << 8 | grey << 16 | alpha << 24;
        }
        to += toSkew;
        sample += std::ptrdiff_t(fromSkew) * samples;
    }
}

// TIFFReadRGBAImageOriented, with 16-bit grey's alpha kept.
bool readRgba(TIFF* tif, std::uint32_t width, std::uint32_t height, std::uint32_t* raster, std::uint16_t request,
              TiffDiagnostics& diagnostics)
{
    char message[1024] = {};
    TIFFRGBAImage img{};
    if (!TIFFRGBAImageOK(tif, message) || !TIFFRGBAImageBegin(&img, tif, 1, message)) {
        refuse(diagnostics, kKitDecodeFailed, message);
        return false;
    }
    img.req_orientation = request;
    if (img.isContig && img.alpha && img.bitspersample == 16 && img.samplesperpixel >= 2 &&
        (img.photometric == PHOTOMETRIC_MINISBLACK || img.photometric == PHOTOMETRIC_MINISWHITE))
        img.put.contig = putGrey16WithAlpha;
    const bool ok = TIFFRGBAImageGet(&img, raster, width, height) != 0;
    TIFFRGBAImageEnd(&img);
    return ok;
}

// The most bytes one byte of coded data can decode to, for the codings whose decoders fail when a
// strip or tile runs out of data before its rows do; 0 where no bound is known (the check is
// skipped: JPEG, whose decoder pads a short strip, and the rest).
// - Uncompressed: 1.
// - PackBits: a repeat run takes 2 bytes for at most 128 (a header of -127 and its byte), a literal
//   run one byte more than it copies: 64.
// - Deflate: a match is at most 258 bytes and takes at least a 1-bit length code and a 1-bit
//   distance code: 258 * 8 / 2 = 1032.
// - LZW: codes are 9 to 12 bits; the decoder refuses a code not yet in its table, and each new entry
//   is the previous code's string and one byte, so entry e (258 onwards) holds at most e - 256
//   bytes and the longest string a code can name (at most 4095, in 12 bits) is 3839 bytes:
//   3839 * 8 / 12 = 2559.3 a byte. An encoder's blank page reaches about 1,400.
std::uint64_t mostBytesPerCodedByte(std::uint16_t compression)
{
    switch (compression) {
    case COMPRESSION_NONE: return 1;
    case COMPRESSION_PACKBITS: return 64;
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE: return 1032;
    case COMPRESSION_LZW: return 2560;
    default: return 0;
    }
}

const char* codingName(std::uint16_t compression)
{
    switch (compression) {
    case COMPRESSION_NONE: return "uncompressed";
    case COMPRESSION_PACKBITS: return "PackBits";
    case COMPRESSION_LZW: return "LZW";
    default: return "Deflate";
    }
}

// Refuses (kKitDecodeFailed, with the reason) a grey or colour image one of whose strips or tiles
// cannot decode to the bytes its rows need, judged from its byte count and its coding's densest
// expansion before anything is allocated for the pixels: libtiff fails on that strip or tile all
// the same, but only after allocating it whole and the RGBA raster. Only the planes the RGBA reader
// reads are judged (the colour planes of separate planes). 0 when the data can describe the picture
// or its coding has no known bound.
int checkDataCanDescribe(TIFF* tif, std::uint32_t width, std::uint32_t height, std::uint16_t photometric,
                         TiffDiagnostics& diagnostics)
{
    std::uint16_t compression = COMPRESSION_NONE, planar = PLANARCONFIG_CONTIG, samples = 1;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    const std::uint64_t expansion = mostBytesPerCodedByte(compression);
    // The reader sizes subsampled YCbCr rows its own way: not judged here.
    if (expansion == 0 || photometric == PHOTOMETRIC_YCBCR || samples == 0)
        return 0;
    const bool tiled = TIFFIsTiled(tif);
    const bool separate = planar == PLANARCONFIG_SEPARATE;
    const std::uint32_t striles = tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    const std::uint32_t perPlane = separate ? striles / samples : striles;
    const std::uint32_t planes =
        separate ? std::min<std::uint32_t>(samples, photometric == PHOTOMETRIC_RGB ? 3 : 1) : 1;
    std::uint32_t rowsPerStrip = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    if (rowsPerStrip == 0 || rowsPerStrip > height)
        rowsPerStrip = height;
    const std::uint64_t fileSize = TIFFGetSizeProc(tif)(TIFFClientdata(tif));
    std::uint64_t codedTotal = 0;
    struct Short {
        std::uint32_t strile;
        std::uint64_t coded, needed;
    };
    std::optional<Short> first;
    for (std::uint32_t s = 0; s < perPlane * planes && s < striles; ++s) {
        std::uint64_t needed = 0;
        if (tiled) {
            needed = TIFFTileSize64(tif);
        } else {
            const std::uint64_t top = std::uint64_t(s % perPlane) * rowsPerStrip;
            if (top >= height)
                continue;
            needed = TIFFVStripSize64(tif, std::uint32_t(std::min<std::uint64_t>(rowsPerStrip, height - top)));
        }
        // A strip holds no more than the file does from its offset on.
        const std::uint64_t offset = TIFFGetStrileOffset(tif, s);
        const std::uint64_t coded = offset < fileSize ? std::min(TIFFGetStrileByteCount(tif, s), fileSize - offset) : 0;
        codedTotal += coded;
        if (coded * expansion < needed && !first)
            first = Short{s, coded, needed};
    }
    if (!first)
        return 0;
    return refuse(diagnostics, kKitDecodeFailed,
                  std::to_string(codedTotal) + " bytes of " + codingName(compression) +
                      " data cannot describe a picture of " + pixels(width, height) + " (" +
                      (tiled ? "tile " : "strip ") + std::to_string(first->strile) + " has " +
                      std::to_string(first->coded) + " bytes for " + std::to_string(first->needed) + ")");
}

// Decoded through libtiff's RGBA reader and put over white. A picture whose pixels are all grey
// (grey and 1-bit palette files, colour files of a line drawing) becomes an 8-bit DIB through a
// table of the 256 greys, so that it is reduced as line art and takes a third of the memory.
int decodeColour(TIFF* tif, std::uint32_t width, std::uint32_t height, std::uint16_t orientation,
                 std::uint16_t photometric, TiffDiagnostics& diagnostics, KitImage& out)
{
    if (std::uint64_t(width) * height > kMaxColourPixels)
        return refuse(diagnostics, kKitTooLarge,
                      "the header claims " + pixels(width, height) + ", more than 2^26 for a grey or colour image");
    char reason[1024] = {};
    if (!TIFFRGBAImageOK(tif, reason))
        return refuse(diagnostics, kKitDecodeFailed, reason);
    if (const int refused = checkDataCanDescribe(tif, width, height, photometric, diagnostics))
        return refused;
    // The reader mirrors orientations 2-4 itself but takes 5-8 for 1-4 and never turns the image:
    // for those it is asked for the stored order (5 read as 1, ..., 8 as 4), which is placed here.
    const bool transposed = orientation >= ORIENTATION_LEFTTOP && orientation <= ORIENTATION_LEFTBOT;
    const std::uint16_t request = transposed ? std::uint16_t(orientation - 4) : std::uint16_t(ORIENTATION_TOPLEFT);
    // Left unfilled: the reader writes every pixel when it succeeds, and the pages of rows a forged
    // header claims but its data never reaches are never touched (a large block is mapped lazily).
    const std::size_t count = std::size_t(width) * height;
    const std::unique_ptr<std::uint32_t[]> raster(new (std::nothrow) std::uint32_t[count]);
    if (!raster)
        return refuse(diagnostics, kKitTooLarge, "no memory for " + pixels(width, height));
    t_decodeBytes += count * sizeof(std::uint32_t);
    if (!readRgba(tif, width, height, raster.get(), request, diagnostics))
        return refuse(diagnostics, kKitDecodeFailed,
                      diagnostics.first.empty() ? "the pixel data cannot be decoded" : diagnostics.first);
    // The reader multiplies RGB by an unassociated alpha but passes grey through as it is stored.
    const bool greyUnassociated =
        (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE) && unassociatedAlpha(tif);
    auto overWhite = [greyUnassociated](unsigned value, unsigned alpha) {
        if (greyUnassociated)
            return BYTE((value * alpha + 127) / 255 + (255 - alpha));
        return BYTE(std::min(255u, value + (255 - alpha)));
    };
    bool grey = true;
    for (std::size_t i = 0; i < count && grey; ++i) {
        const std::uint32_t abgr = raster[i];
        grey = TIFFGetR(abgr) == TIFFGetG(abgr) && TIFFGetG(abgr) == TIFFGetB(abgr);
    }
    const std::uint32_t pictureWidth = transposed ? height : width;
    const std::uint32_t pictureHeight = transposed ? width : height;
    HDIB dib = newDib(pictureWidth, pictureHeight, grey ? 8 : 24, grey ? 256 : 0);
    if (!dib)
        return refuse(diagnostics, kKitTooLarge, "the header claims " + pixels(width, height));
    t_decodeBytes += dib->size();
    BYTE* table = dib->data() + kInfoHeaderSize;
    if (grey)
        for (int i = 0; i < 256; ++i)
            storeColour(table + 4 * i, BYTE(i), BYTE(i), BYTE(i));
    BYTE* bits = table + (grey ? 256 * 4 : 0);
    const std::size_t stride = std::size_t(dibStride(pictureWidth, grey ? 8 : 24));
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint32_t* from = raster.get() + std::size_t(y) * width;
        for (std::uint32_t x = 0; x < width; ++x) {
            const Placement at = transposed ? place(orientation, x, y, width, height) : Placement{x, y};
            BYTE* to = bits + std::size_t(pictureHeight - 1 - at.y) * stride; // bottom-up
            const std::uint32_t abgr = from[x];
            const unsigned alpha = TIFFGetA(abgr);
            if (grey) {
                to[at.x] = overWhite(TIFFGetR(abgr), alpha);
            } else {
                to[3 * at.x] = overWhite(TIFFGetB(abgr), alpha);
                to[3 * at.x + 1] = overWhite(TIFFGetG(abgr), alpha);
                to[3 * at.x + 2] = overWhite(TIFFGetR(abgr), alpha);
            }
        }
    }
    out = KitImage{long(pictureWidth), long(pictureHeight), grey ? 8u : 24u, std::move(dib)};
    return 0;
}

int decode(TIFF* tif, TiffDiagnostics& diagnostics, KitImage& out)
{
    std::uint32_t width = 0, height = 0;
    if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height) ||
        width == 0 || height == 0)
        return refuse(diagnostics, kKitNotTiff, "no image size (" + pixels(width, height) + ")");
    std::uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    if (!TIFFIsCODECConfigured(compression))
        return refuse(diagnostics, kKitUnsupportedCompression,
                      "compression " + std::to_string(compression) + ", which has no decoder here");
    std::uint16_t bitsPerSample = 1, samplesPerPixel = 1, photometric = 0, orientation = ORIENTATION_TOPLEFT;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bitsPerSample);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samplesPerPixel);
    TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
    const bool hasPhotometric = TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric) != 0;

    // What libtiff reported while reading the directory is not the decoder's: it may still succeed.
    diagnostics.failed = false;
    diagnostics.first.clear();
    diagnostics.firstWarning.clear();
    int result;
    if (bitsPerSample == 1 && samplesPerPixel == 1 && hasPhotometric &&
        (photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_MINISBLACK)) {
        result = decodeBilevel(tif, width, height, photometric, orientation, diagnostics, out);
    } else {
        result = decodeColour(tif, width, height, orientation, photometric, diagnostics, out);
    }
    // A row the codec could not decode fails the whole image, never a partly blank picture.
    if (result == 0 && diagnostics.failed)
        return refuse(diagnostics, kKitDecodeFailed, diagnostics.first);
    return result;
}

int addImage(KitImage image, HIGEAR* handle)
{
    std::lock_guard lock(g_tableMutex);
    std::size_t slot = 0;
    while (slot < g_images.size() && g_images[slot])
        ++slot;
    if (slot == kMaxImages)
        return kKitNoHandles;
    if (slot == g_images.size())
        g_images.emplace_back();
    g_images[slot] = std::move(image);
    *handle = HIGEAR(slot + 1);
    return 0;
}

// Runs `body` on the live image of `handle` under the table's lock; kKitBadArgument otherwise.
template <typename Body>
int withImage(HIGEAR handle, Body body)
{
    std::lock_guard lock(g_tableMutex);
    if (handle <= 0 || std::size_t(handle) > g_images.size() || !g_images[std::size_t(handle) - 1])
        return kKitBadArgument;
    return body(*g_images[std::size_t(handle) - 1]);
}

int finishLoad(TIFF* tif, TiffDiagnostics& diagnostics, HIGEAR* image)
{
    t_decodeBytes = 0;
    if (!tif) {
        t_lastError = diagnostics.first.empty() ? "not a TIFF file" : diagnostics.first;
        return kKitNotTiff;
    }
    TiffHandle owner(tif);
    KitImage decoded;
    const int result = decode(tif, diagnostics, decoded);
    t_lastError.clear();
    if (result != 0) {
        t_lastError = !diagnostics.reason.empty()  ? diagnostics.reason
                      : !diagnostics.first.empty() ? diagnostics.first
                                                   : "the image cannot be decoded";
        return result;
    }
    const int added = addImage(std::move(decoded), image);
    if (added != 0)
        t_lastError = "no image handle is free";
    return added;
}

} // namespace

int IG_load_file(const char* path, HIGEAR* image)
{
    if (imageKitMissing())
        return kKitMissing;
    if (!path || !image)
        return kKitBadArgument;
    *image = 0;
    int fd = -1;
    try {
        fd = openRegularFile(nativePath(path), kMaxImageFileBytes);
    } catch (const Error&) {
        fd = -1; // missing, not a regular file (never waited on) or too large
    }
    if (fd < 0) {
        t_lastError = "the file cannot be opened (missing, not a regular file or larger than 256 MB)";
        return kKitNotFound;
    }
    // Read whole and decoded from memory, the way libtiff reads a mapped file (it is lenient there
    // with uncompressed tiles whose byte counts are padded), without mapping the file itself: a file
    // cut short by another process while it is decoded must not give SIGBUS.
    std::vector<unsigned char> bytes;
    {
        struct stat st {};
        const bool sized = ::fstat(fd, &st) == 0 && st.st_size >= 0;
        if (sized)
            bytes.resize(std::size_t(st.st_size));
        std::size_t done = 0;
        while (sized && done < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += std::size_t(n);
        }
        ::close(fd);
        if (!sized) {
            t_lastError = "the file cannot be read";
            return kKitNotFound;
        }
        bytes.resize(done);
    }
    MemoryTiffSource source{bytes.data(), toff_t(bytes.size()), 0};
    TiffDiagnostics diagnostics;
    OpenOptions options(diagnostics);
    TIFF* tif = openMemoryTiff(path, source, options.get());
    return finishLoad(tif, diagnostics, image);
}

int IG_load_mem(const void* bytes, std::size_t size, std::uint32_t, std::uint32_t, HIGEAR* image)
{
    if (imageKitMissing())
        return kKitMissing;
    if (!bytes || !image)
        return kKitBadArgument;
    *image = 0;
    MemoryTiffSource source{static_cast<const unsigned char*>(bytes), toff_t(size), 0};
    TiffDiagnostics diagnostics;
    OpenOptions options(diagnostics);
    TIFF* tif = openMemoryTiff("memory", source, options.get());
    return finishLoad(tif, diagnostics, image);
}

int IG_image_is_valid(HIGEAR image)
{
    if (imageKitMissing())
        return kKitMissing;
    return withImage(image, [](KitImage&) { return 1; }) == 1 ? 1 : 0;
}

int IG_image_dimensions_get(HIGEAR image, long* width, long* height, std::uint32_t* bitsPerPixel)
{
    if (imageKitMissing())
        return kKitMissing;
    return withImage(image, [&](KitImage& kit) {
        if (width)
            *width = kit.width;
        if (height)
            *height = kit.height;
        if (bitsPerPixel)
            *bitsPerPixel = kit.bits;
        return 0;
    });
}

int IG_IP_convert_runs_to_DIB(HIGEAR image)
{
    if (imageKitMissing())
        return kKitMissing;
    return withImage(image, [](KitImage& kit) { return kit.bits == 1 ? 0 : kKitBadArgument; });
}

int IG_IP_color_promote(HIGEAR image, int mode)
{
    if (imageKitMissing())
        return kKitMissing;
    if (mode != kPromoteTo8)
        return kKitBadArgument;
    return withImage(image, [](KitImage& kit) {
        if (kit.bits >= 8)
            return 0;
        const auto width = std::uint32_t(kit.width), height = std::uint32_t(kit.height);
        HDIB promoted = newDib(width, height, 8, 2);
        if (!promoted)
            return kKitTooLarge;
        std::memcpy(promoted->data() + kInfoHeaderSize, kit.dib->data() + kInfoHeaderSize, 8);
        const BYTE* from = kit.dib->data() + kInfoHeaderSize + 8;
        BYTE* to = promoted->data() + kInfoHeaderSize + 8;
        const std::size_t fromStride = std::size_t(dibStride(width, 1));
        const std::size_t toStride = std::size_t(dibStride(width, 8));
        for (std::uint32_t y = 0; y < height; ++y)
            for (std::uint32_t x = 0; x < width; ++x)
                to[y * toStride + x] = (from[y * fromStride + x / 8] >> (7 - x % 8)) & 1;
        kit.dib = std::move(promoted);
        kit.bits = 8;
        return 0;
    });
}

int IG_image_DIB_pntr_get(HIGEAR image, HDIB* dib)
{
    if (imageKitMissing())
        return kKitMissing;
    if (!dib)
        return kKitBadArgument;
    return withImage(image, [&](KitImage& kit) {
        *dib = kit.dib;
        return 0;
    });
}

int IG_image_delete(HIGEAR image)
{
    if (imageKitMissing())
        return kKitMissing;
    std::lock_guard lock(g_tableMutex);
    if (image <= 0 || std::size_t(image) > g_images.size() || !g_images[std::size_t(image) - 1])
        return kKitBadArgument;
    g_images[std::size_t(image) - 1].reset();
    return 0;
}

std::string imageKitLastError()
{
    return t_lastError;
}

std::uint64_t imageKitLastDecodeBytes()
{
    return t_decodeBytes;
}

int ImageKitLoadFile(const std::string& path, HIGEAR* image)
{
    // Without the kit there is nothing to report on: the caller gets -1 and no box.
    if (imageKitMissing())
        return kKitMissing;
    const int result = IG_load_file(path.c_str(), image);
    if (result == kKitUnsupportedCompression) {
        messages::messageBox(formatText("File %s\ncontains an unsupported file compression type (LZH) and as a result "
                                        "cannot be loaded.",
                                        {path}));
    } else if (result != 0) {
        messages::messageBox(formatText("File %s\n cannot be found or loaded.  Please check that this file exists and "
                                        "its file type is supported by this product.\nAccusoft error code = %d.",
                                        {path, result}));
    }
    return result;
}

void setImageKitMissingForTesting(bool missing)
{
    g_kitMissing = missing;
}

bool imageKitMissing()
{
    return g_kitMissing;
}

} // namespace vantor::viewer
