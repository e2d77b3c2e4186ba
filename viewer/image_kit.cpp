// The imaging kit on libtiff: loading into packed DIBs (the decoding is in tiff_bilevel.cpp and
// tiff_colour.cpp), the handle table and the kit's messages.
#include "viewer/image_kit.h"

#include "viewer/image_file_limit.h"
#include "viewer/memory_tiff.h"
#include "viewer/message_box.h"
#include "viewer/tiff_decode.h"

#include "base/checked_file.h"
#include "base/error.h"
#include "base/format.h"
#include "messages/messages.h"
#include "path/path.h"

#include <tiffio.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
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

namespace tiffkit {

// Only the first refusal's text and code are recorded in the diagnostics; a later refusal still
// returns its own code but leaves the recorded reason unchanged.
int refuse(TiffDiagnostics& diagnostics, int result, std::string why)
{
    if (diagnostics.reason.empty()) {
        diagnostics.reason = std::move(why);
        diagnostics.refusal = result;
    }
    return result;
}

// Text used in refusal reasons, e.g. pixels(0, 480) gives "0 x 480 pixels".
std::string pixels(std::uint64_t width, std::uint64_t height)
{
    return std::to_string(width) + " x " + std::to_string(height) + " pixels";
}

// The block is laid out as the info header, then `colours` four-byte palette entries, then the
// rows. A zero stride or height refuses the block. So does an image above 0xFFFFFFFF bytes, which
// the header's 32-bit size fields cannot hold. An allocation failure returns a null handle instead
// of throwing.
HDIB newDib(std::uint32_t width, std::uint32_t height, unsigned bits, DWORD colours)
{
    const std::uint64_t stride = dibStride(width, bits);
    const std::uint64_t image = stride * height;
    if (stride == 0 || height == 0 || image > 0xFFFFFFFFu)
        return nullptr;
    BITMAPINFOHEADER header;
    CDIB::InitBitmapInfoHeader(header, width, height, int(bits));
    header.biClrUsed = colours;
    HDIB dib;
    try {
        // Zero pages: the rows are written as they are decoded.
        dib = std::make_shared<DibBlock>(kInfoHeaderSize + colours * 4 + std::size_t(image));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    storeInfoHeader(header, dib->data());
    return dib;
}

// Palette entries are stored in blue, green, red, reserved order, and the reserved byte is always
// zero.
void storeColour(BYTE* quad, BYTE red, BYTE green, BYTE blue)
{
    quad[0] = blue;
    quad[1] = green;
    quad[2] = red;
    quad[3] = 0;
}

// Orientations from LEFTTOP to LEFTBOT store columns as rows, so the shown picture is h wide and w
// high.
bool transposedOrientation(std::uint16_t orientation)
{
    return orientation >= ORIENTATION_LEFTTOP && orientation <= ORIENTATION_LEFTBOT;
}

// Maps stored pixel (x, y) of a w by h image to its shown position. For example, BOTLEFT with h =
// 100 sends row 0 to row 99. LEFTTOP sends (x, y) to (y, x). TOPLEFT and unknown values keep the
// pixel where it is.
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

bool faxCompression(std::uint16_t compression)
{
    return compression == COMPRESSION_CCITTRLE || compression == COMPRESSION_CCITTFAX3 ||
           compression == COMPRESSION_CCITTFAX4 || compression == COMPRESSION_CCITTRLEW;
}

// A rows-per-strip of 0, or one larger than the image, is treated as a single strip holding every
// row; e.g. a 1-row default of 2^32-1 on a 480-row image gives 480.
std::uint32_t stripRows(TIFF* tif, std::uint32_t height)
{
    std::uint32_t rowsPerStrip = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    return rowsPerStrip == 0 || rowsPerStrip > height ? height : rowsPerStrip;
}

} // namespace tiffkit

namespace {

using tiffkit::DecodeContext;
using tiffkit::DecodedImage;
using tiffkit::pixels;
using tiffkit::refuse;
using tiffkit::TiffDiagnostics;
using tiffkit::TiffHandle;

// An image: its own size and bits (what the kit reports), and its DIB, which for a 1-bit page
// beyond kMaxBilevelPixels is a copy reduced by a whole factor.
using KitImage = DecodedImage;

// Handles are indexes + 1 into the table, so that 0 and negatives never name an image.
constexpr std::size_t kMaxImages = 4096;
// Guards g_images: every lookup, insert and delete takes it.
std::mutex g_tableMutex;
std::vector<std::optional<KitImage>> g_images;

std::atomic<bool> g_kitMissing{false};
// Per thread, so each caller reads the outcome of its own last load; the same holds for
// t_decodeBytes.
thread_local std::string t_lastError;
thread_local std::uint64_t t_decodeBytes = 0;

// libtiff allocates no single block larger than this (strip and tile buffers of forged headers).
constexpr tmsize_t kMaxLibtiffAllocation = tmsize_t(256) << 20;

// Records the first error's text, module first, cut to what fits in 512 bytes. Later errors only
// set `failed`. Returning 1 tells libtiff the handler dealt with the message.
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
    // Caps each libtiff allocation and routes errors and warnings to `diagnostics`, which must
    // outlive every use of the options.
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

// Checks run in order: an image size, a configured codec, then the sample layout. A page counts as
// bilevel only with 1 bit, 1 sample and an explicit min-is-white or min-is-black photometric; any
// other page goes to the colour decoder.
int decode(TIFF* tif, DecodeContext& context, KitImage& out)
{
    TiffDiagnostics& diagnostics = context.diagnostics;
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
    const bool bilevel = bitsPerSample == 1 && samplesPerPixel == 1 && hasPhotometric &&
                         (photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_MINISBLACK);
    if (bilevel) {
        if (const int refused = tiffkit::checkCoding(tif, width, height, photometric, true, diagnostics))
            return refused;
    }

    // What libtiff reported while reading the directory is not the decoder's: it may still succeed.
    diagnostics.failed = false;
    diagnostics.first.clear();
    diagnostics.firstWarning.clear();
    const int result = bilevel ? tiffkit::decodeBilevel(tif, width, height, photometric, orientation, context, out)
                               : tiffkit::decodeColour(tif, width, height, orientation, photometric, context, out);
    // A row the codec could not decode fails the whole image, never a partly blank picture.
    if (result == 0 && diagnostics.failed)
        return refuse(diagnostics, kKitDecodeFailed, diagnostics.first);
    return result;
}

int addImage(KitImage image, HIGEAR* handle)
{
    std::lock_guard lock(g_tableMutex);
    std::size_t slot = 0;
    // The first empty slot is reused: with slots 0 and 2 live and slot 1 deleted, the new image
    // gets handle 2.
    while (slot < g_images.size() && g_images[slot])
        ++slot;
    // Reached only when all 4096 slots hold images.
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
    // Zero, negative, past-the-end and deleted handles are all refused before the body runs.
    if (handle <= 0 || std::size_t(handle) > g_images.size() || !g_images[std::size_t(handle) - 1])
        return kKitBadArgument;
    return body(*g_images[std::size_t(handle) - 1]);
}

// The TIFF handle is owned from here on, so it is closed on every return. The byte count is zeroed
// first, so a failed open reports 0 filled bytes. The error text prefers the recorded refusal,
// then libtiff's first error, then a generic line.
int finishLoad(TIFF* tif, DecodeContext& context, HIGEAR* image)
{
    const TiffDiagnostics& diagnostics = context.diagnostics;
    t_decodeBytes = 0;
    if (!tif) {
        t_lastError = diagnostics.first.empty() ? "not a TIFF file" : diagnostics.first;
        return kKitNotTiff;
    }
    TiffHandle owner(tif);
    KitImage decoded;
    const int result = decode(tif, context, decoded);
    t_decodeBytes = context.filledBytes;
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

TIFF* tiffkit::openTiff(const char* name, MemoryTiffSource& source, TiffDiagnostics& diagnostics)
{
    // libtiff keeps what it needs of the options: they may go once it has opened the file.
    const OpenOptions options(diagnostics);
    return openMemoryTiff(name, source, options.get());
}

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
        // An interrupted read is retried. A read that returns nothing, which happens when the file
        // was shortened after fstat, ends the loop. The buffer is then cut to what was read, so
        // libtiff sees the shorter file.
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
    DecodeContext context;
    TIFF* tif = tiffkit::openTiff(path, source, context.diagnostics);
    return finishLoad(tif, context, image);
}

// The two unnamed arguments are ignored. "memory" stands in for a file name in libtiff's messages.
int IG_load_mem(const void* bytes, std::size_t size, std::uint32_t, std::uint32_t, HIGEAR* image)
{
    if (imageKitMissing())
        return kKitMissing;
    if (!bytes || !image)
        return kKitBadArgument;
    *image = 0;
    MemoryTiffSource source{static_cast<const unsigned char*>(bytes), toff_t(size), 0};
    DecodeContext context;
    TIFF* tif = tiffkit::openTiff("memory", source, context.diagnostics);
    return finishLoad(tif, context, image);
}

int IG_image_is_valid(HIGEAR image)
{
    if (imageKitMissing())
        return kKitMissing;
    // Gives 1 only when the handle names a live image, and 0 for any other handle.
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
    // Converts nothing: it succeeds for a 1-bit image and refuses all others.
    return withImage(image, [](KitImage& kit) { return kit.bits == 1 ? 0 : kKitBadArgument; });
}

int IG_IP_color_promote(HIGEAR image, int mode)
{
    if (imageKitMissing())
        return kKitMissing;
    if (mode != kPromoteTo8)
        return kKitBadArgument;
    // Images of 8 bits or more are left as they are. A 1-bit DIB becomes an 8-bit one with the
    // same two palette entries. Each pixel byte holds index 0 or 1, read from the most significant
    // bit first: x = 9 reads byte 1, shifted right by 6.
    return withImage(image, [](KitImage& kit) {
        if (kit.bits >= 8)
            return 0;
        // The DIB's own size: a page beyond the kit's bound holds a reduced copy.
        const auto width = std::uint32_t(CDIB::DIBWidth(*kit.dib));
        const auto height = std::uint32_t(std::abs(CDIB::DIBHeight(*kit.dib)));
        if (std::int64_t(width) * height > kMaxDibPixels)
            return kKitTooLarge; // 8 bits a pixel: more than a DIB of that depth may hold
        HDIB promoted = tiffkit::newDib(width, height, 8, 2);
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
    // The caller gets a shared handle to the block, which stays alive after IG_image_delete and
    // after a later promote replaces the image's DIB.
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
    // Frees the slot so that addImage can hand its handle out again.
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

// Shows the load failure to the user: unsupported compression gets its own message, and any other
// failure gets a generic one with the code.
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
