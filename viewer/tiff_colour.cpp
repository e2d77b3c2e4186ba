// Grey and colour images: a few rows (or one tile) at a time are decoded and turned into ABGR by
// libtiff's RGBA conversion, put over white and written straight into the DIB, so that the picture
// never exists twice: an 8-bit DIB of greys while every pixel is grey, else a 24-bit one.
#include "viewer/tiff_decode.h"

#include "viewer/image_kit.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <span>
#include <vector>

namespace vantor::viewer::tiffkit {

namespace {

// Pixels converted at a time (1 MB of colours), and bytes of rows as stored read at a time: a chunk
// of rows holds about the fewer of the two, and at least one row (one block row of subsampled YCbCr).
constexpr std::uint64_t kChunkPixels = std::uint64_t(1) << 18;
constexpr std::uint64_t kChunkBytes = std::uint64_t(2) << 20;
// When a grey picture turns to colour, its 8-bit rows are given back in steps of this many bytes.
constexpr std::size_t kReturnedBytes = std::size_t(1) << 20;

// Buffers that may be large (a whole strip or tile of a page): zero pages until libtiff writes them.
using Buffer = DibBlock;

// True when the image's first extra sample is unassociated alpha (ExtraSamples 2): its colours are
// not yet multiplied by their alpha.
bool unassociatedAlpha(TIFF* tif)
{
    std::uint16_t count = 0;
    std::uint16_t* types = nullptr;
    return TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &count, &types) && count >= 1 && types &&
           types[0] == EXTRASAMPLE_UNASSALPHA;
}

// libtiff's RGBA conversion drops the alpha of 16-bit grey (it keeps it at 8 bits): this puts such
// pixels as the 8-bit conversion does, the grey's high byte unmultiplied with the alpha's high byte.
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

// The picture being decoded: an 8-bit DIB through a table of the 256 greys while every pixel put so
// far is grey (grey and 1-bit palette files, colour files of a line drawing: reduced as line art and
// a third of the memory), turned into a 24-bit DIB by the first coloured pixel. Pixels are put over
// white, alpha by its kind.
class ColourPicture {
public:
    ColourPicture(std::uint32_t width, std::uint32_t height, bool greyUnassociated)
        : m_width(width), m_height(height), m_greyUnassociated(greyUnassociated), m_touched(height, false)
    {
        m_dib = newDib(width, height, 8, 256);
        if (!m_dib)
            return;
        BYTE* table = m_dib->data() + kInfoHeaderSize;
        for (int i = 0; i < 256; ++i)
            storeColour(table + 4 * i, BYTE(i), BYTE(i), BYTE(i));
        m_pixels = table + 256 * 4;
        m_stride = std::size_t(dibStride(width, 8));
    }

    bool valid() const { return m_dib != nullptr; }
    unsigned bits() const { return m_bits; }
    // True when a coloured pixel came whose 24-bit DIB would be larger than kMaxColourDibBytes.
    bool tooLargeInColour() const { return m_tooLargeInColour; }
    // The row of the first coloured pixel, once one came.
    std::uint32_t firstColourRow() const { return m_firstColourRow; }
    HDIB take() { return std::move(m_dib); }
    std::uint64_t filledBytes() const { return kInfoHeaderSize + (m_bits == 8 ? 1024 : 0) + m_touchedRows * m_stride; }

    // Puts `w` pixels of picture row y (top-left origin) from column x on, rightwards or leftwards;
    // false when the picture cannot turn to colour (no memory, or a 24-bit DIB beyond the bound).
    bool putRow(std::uint32_t y, std::uint32_t x, std::uint32_t w, bool leftwards, const std::uint32_t* abgr)
    {
        BYTE* row = rowOf(y);
        const auto column = [&](std::uint32_t i) { return std::size_t(leftwards ? x - i : x + i); };
        std::uint32_t i = 0;
        if (m_bits == 8) {
            for (; i < w; ++i) {
                const unsigned red = TIFFGetR(abgr[i]);
                if (red != TIFFGetG(abgr[i]) || red != TIFFGetB(abgr[i]))
                    break;
                row[column(i)] = overWhite(red, TIFFGetA(abgr[i]));
            }
            if (i == w)
                return true;
            m_firstColourRow = y;
            if (!toColour())
                return false;
            row = rowOf(y);
        }
        for (; i < w; ++i) {
            BYTE* to = row + 3 * column(i);
            const unsigned alpha = TIFFGetA(abgr[i]);
            to[0] = overWhite(TIFFGetB(abgr[i]), alpha);
            to[1] = overWhite(TIFFGetG(abgr[i]), alpha);
            to[2] = overWhite(TIFFGetR(abgr[i]), alpha);
        }
        return true;
    }

private:
    BYTE overWhite(unsigned value, unsigned alpha) const
    {
        // The conversion multiplies RGB by an unassociated alpha but passes grey through as stored.
        if (m_greyUnassociated)
            return BYTE((value * alpha + 127) / 255 + (255 - alpha));
        return BYTE(std::min(255u, value + (255 - alpha)));
    }

    BYTE* rowOf(std::uint32_t y)
    {
        if (!m_touched[y]) {
            m_touched[y] = true;
            ++m_touchedRows;
        }
        return m_pixels + std::size_t(m_height - 1 - y) * m_stride; // bottom-up
    }

    // The rows put so far, grey, become the same greys in a 24-bit DIB. The 8-bit rows are given back
    // as they are copied, so that the two DIBs together take little more than the 24-bit one alone.
    bool toColour()
    {
        if (dibStride(m_width, 24) * m_height > kMaxColourDibBytes) {
            m_tooLargeInColour = true;
            return false;
        }
        HDIB colour = newDib(m_width, m_height, 24, 0);
        if (!colour)
            return false;
        const std::size_t stride = std::size_t(dibStride(m_width, 24));
        BYTE* pixels = colour->data() + kInfoHeaderSize;
        const auto greyStart = std::size_t(m_pixels - m_dib->data());
        std::size_t returned = greyStart;
        for (std::uint32_t stored = 0; stored < m_height; ++stored) { // in the order of the block
            if (m_touched[m_height - 1 - stored]) {
                const BYTE* from = m_pixels + std::size_t(stored) * m_stride;
                BYTE* to = pixels + std::size_t(stored) * stride;
                for (std::uint32_t x = 0; x < m_width; ++x)
                    to[3 * x] = to[3 * x + 1] = to[3 * x + 2] = from[x];
            }
            const std::size_t copied = greyStart + std::size_t(stored + 1) * m_stride;
            if (copied - returned >= kReturnedBytes) {
                m_dib->discard(returned, copied - returned);
                returned = copied;
            }
        }
        m_dib = std::move(colour);
        m_pixels = pixels;
        m_stride = stride;
        m_bits = 24;
        return true;
    }

    std::uint32_t m_width, m_height;
    bool m_greyUnassociated;
    HDIB m_dib;
    BYTE* m_pixels = nullptr;
    std::size_t m_stride = 0;
    unsigned m_bits = 8;
    std::vector<bool> m_touched;
    std::uint64_t m_touchedRows = 0;
    bool m_tooLargeInColour = false;
    std::uint32_t m_firstColourRow = 0;
};

// Where the converted pixels of stored rows go: `put(y, x, w, h, raster)` places a block of h stored
// rows of w pixels from stored column x (raster rows of w pixels); false stops the reading.
using PutBlock = bool (*)(void* sink, std::uint32_t y, std::uint32_t x, std::uint32_t w, std::uint32_t h,
                          const std::uint32_t* raster);

// Rows read and converted at a time: a whole number of units of `unit` rows (a block row of
// subsampled YCbCr, else a row) that take `unitBytes` as stored (0: in memory already), about
// kChunkPixels pixels and at most kChunkBytes as stored, and at least one unit.
std::uint32_t chunkRows(std::uint32_t width, std::uint32_t unit, std::uint64_t unitBytes)
{
    const std::uint64_t byPixels = kChunkPixels / (std::uint64_t(std::max<std::uint32_t>(width, 1)) * unit);
    const std::uint64_t byBytes = unitBytes ? kChunkBytes / unitBytes : byPixels;
    return std::uint32_t(std::max<std::uint64_t>(1, std::min(byPixels, byBytes))) * unit;
}

// A reader of its own for one plane of separate planes, on the same bytes: each plane's strips are
// then decoded once, in order, beside the others' (a reader that switched planes would decode each
// strip afresh from its start every few rows). What it reports while decoding is the load's.
class PlaneReader {
public:
    explicit PlaneReader(TIFF* tif)
    {
        void* base = nullptr;
        toff_t size = 0;
        if (!TIFFGetMapFileProc(tif)(TIFFClientdata(tif), &base, &size))
            return;
        m_source = {static_cast<const unsigned char*>(base), size, 0};
        m_tif.reset(openTiff(TIFFFileName(tif), m_source, m_diagnostics));
        // What it reported reading the directory, the kit's reader has read already.
        m_diagnostics = {};
    }
    PlaneReader(const PlaneReader&) = delete;
    PlaneReader& operator=(const PlaneReader&) = delete;

    TIFF* tif() const { return m_tif.get(); }

    // Passes its first error on to `diagnostics`, unless they hold one already.
    void report(TiffDiagnostics& diagnostics) const
    {
        if (m_diagnostics.failed && !diagnostics.failed) {
            diagnostics.failed = true;
            diagnostics.first = m_diagnostics.first;
        }
    }

private:
    MemoryTiffSource m_source;
    TiffDiagnostics m_diagnostics;
    TiffHandle m_tif; // closed first: it reads the two above
};

// The reading of one image: the RGBA conversion set up by TIFFRGBAImageBegin, the rows handed on
// block by block. check() refuses what would take more than the kit's bounds; each reader fails
// (false) on the first strip or tile libtiff cannot decode.
class StoredRows {
public:
    StoredRows(TIFF* tif, TIFFRGBAImage& img, std::uint32_t width, std::uint32_t height, DecodeContext& context)
        : m_tif(tif), m_img(img), m_width(width), m_height(height), m_context(context),
          m_rowsPerStrip(stripRows(tif, height))
    {
        std::uint16_t horizontal = 1, vertical = 1;
        TIFFGetFieldDefaulted(tif, TIFFTAG_YCBCRSUBSAMPLING, &horizontal, &vertical);
        // Still YCbCr after the conversion's set-up (not JPEG, which libjpeg turns into RGB): the
        // data comes in blocks of `vertical` rows.
        m_subsampled = img.photometric == PHOTOMETRIC_YCBCR;
        m_vertical = m_subsampled ? std::max<std::uint16_t>(vertical, 1) : 1;
        switch (img.photometric) {
        case PHOTOMETRIC_MINISWHITE:
        case PHOTOMETRIC_MINISBLACK:
        case PHOTOMETRIC_PALETTE: m_colourPlanes = 1; break;
        default: m_colourPlanes = 3; break;
        }
        // The planes the conversion takes: the colour planes and alpha (CMYK's fourth plane).
        m_planes = img.isContig ? 1 : std::uint16_t(m_colourPlanes + (img.alpha ? 1 : 0));
        TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &m_compression);
    }

    // 0 when the image can be read within the kit's bounds, else the refusal (its reason recorded).
    int check()
    {
        TiffDiagnostics& diagnostics = m_context.diagnostics;
        if (TIFFIsTiled(m_tif)) {
            TIFFGetField(m_tif, TIFFTAG_TILEWIDTH, &m_tileWidth);
            TIFFGetField(m_tif, TIFFTAG_TILELENGTH, &m_tileLength);
            m_unitBytes = m_subsampled ? TIFFVTileSize64(m_tif, m_vertical) : TIFFTileRowSize64(m_tif);
            const std::uint64_t bytes = TIFFTileSize64(m_tif); // of one plane
            if (m_tileWidth == 0 || m_tileLength == 0 || m_unitBytes == 0 || bytes == 0)
                return refuse(diagnostics, kKitDecodeFailed,
                              "tiles of " + pixels(m_tileWidth, m_tileLength) + " whose size cannot be worked out");
            if (const std::string beyond = beyondDecodedWhole(m_tileWidth, m_tileLength, bytes); !beyond.empty())
                return refuse(diagnostics, kKitTooLarge,
                              "tiles of " + pixels(m_tileWidth, m_tileLength) + ", " + std::to_string(bytes) +
                                  " bytes each" +
                                  (m_planes > 1 ? " in each of " + std::to_string(m_planes) + " planes" : "") +
                                  ", more than " + std::to_string(kMaxColourTileBytes >> 20) + " MB a tile" + beyond);
            return 0;
        }
        m_scanline = TIFFScanlineSize64(m_tif);
        m_unitBytes = m_subsampled ? TIFFVStripSize64(m_tif, m_vertical) : m_scanline * m_planes;
        if (m_scanline == 0 || m_unitBytes == 0)
            return refuse(diagnostics, kKitDecodeFailed, "rows whose size cannot be worked out");
        if (m_unitBytes > kMaxColourRowBytes)
            return refuse(diagnostics, kKitTooLarge,
                          "rows of " + std::to_string(m_unitBytes) + " bytes" +
                              (m_subsampled ? " (blocks of " + std::to_string(m_vertical) + " rows)" : "") +
                              ", more than " + std::to_string(kMaxColourRowBytes >> 20) + " MB a row");
        // libtiff reads `vertical` rows of subsampled YCbCr as one block row when they divide it
        // evenly (not old-style JPEG, whose rows are block rows).
        m_blockRowsAsRows =
            !m_subsampled || (m_scanline * m_vertical == m_unitBytes && m_compression != COMPRESSION_OJPEG);
        const std::uint32_t lastRows = (m_height - 1) % m_rowsPerStrip + 1;
        // An image whose height is no whole number of blocks (4:2:0 at an odd height) ends in a block
        // row its last strip holds whole, but libtiff reads no row past the image's end: its reader
        // is told that the image, and a single strip, go on to that block row's end, so that the
        // last strip is read by rows like the others. Strips of rows that are no whole number of
        // blocks before the last are decoded whole.
        const std::uint32_t missing = (m_vertical - lastRows % m_vertical) % m_vertical;
        const bool oneStrip = m_rowsPerStrip == m_height;
        if (m_subsampled && m_blockRowsAsRows && missing != 0 && (oneStrip || m_rowsPerStrip % m_vertical == 0) &&
            (!oneStrip || TIFFSetField(m_tif, TIFFTAG_ROWSPERSTRIP, m_height + missing)) &&
            TIFFSetField(m_tif, TIFFTAG_IMAGELENGTH, m_height + missing))
            m_rowsPastEnd = missing;
        m_wholeStripBytes = std::max(wholeStripBytes(m_rowsPerStrip), wholeStripBytes(lastRows));
        if (const std::string beyond = beyondDecodedWhole(m_width, m_rowsPerStrip, m_wholeStripBytes); !beyond.empty())
            return refuse(diagnostics, kKitTooLarge,
                          "YCbCr strips of " + pixels(m_width, m_rowsPerStrip) + " that have to be decoded whole, " +
                              std::to_string(m_wholeStripBytes) + " bytes, more than " +
                              std::to_string(kMaxColourTileBytes >> 20) + " MB a strip" + beyond);
        return 0;
    }

    template <typename Sink>
    bool read(Sink& sink)
    {
        m_sink = &sink;
        m_put = [](void* s, std::uint32_t y, std::uint32_t x, std::uint32_t w, std::uint32_t h,
                   const std::uint32_t* raster) { return (*static_cast<Sink*>(s))(y, x, w, h, raster); };
        return TIFFIsTiled(m_tif) ? readTiles() : readStrips();
    }

private:
    // A tile or strip decoded whole, `bytes` in each plane, takes up to kMaxColourTileBytes, or more
    // when it is no larger than the page needs: no side more than twice the page's (a page padded to
    // one tile, or a tile reaching past its edge) and at most kMaxColourDibBytes in all planes. Empty
    // when it fits; else what it is beyond.
    std::string beyondDecodedWhole(std::uint32_t w, std::uint32_t h, std::uint64_t bytes) const
    {
        if (bytes <= kMaxColourTileBytes / m_planes)
            return {};
        if (std::uint64_t(w) > 2 * std::uint64_t(m_width) || std::uint64_t(h) > 2 * std::uint64_t(m_height))
            return " on a page of " + pixels(m_width, m_height) + ", whose sides it passes by more than their length";
        if (bytes > kMaxColourDibBytes / m_planes)
            return " and more than " + std::to_string(kMaxColourDibBytes >> 20) + " MB in all";
        return {};
    }

    // Gives back the bytes of each of `buffers` before `used` once they are larger than
    // kMaxColourTileBytes (a page in one tile or strip, which its DIB as it fills then replaces), a
    // step at a time; `returned` is where the bytes not given back start.
    static void giveBack(std::span<Buffer> buffers, std::size_t& returned, std::size_t used)
    {
        if (buffers.empty() || buffers[0].size() <= kMaxColourTileBytes || used < returned + kReturnedBytes)
            return;
        for (Buffer& buffer : buffers)
            buffer.discard(returned, used - returned);
        returned = used;
    }

    // Converts h stored rows at (x, y), w pixels of rows `skip` pixels longer, from the samples at
    // from[0] (contiguous), or from[0..3] (planes: red, green, blue, alpha; grey in the first), and
    // hands them on. The rows are converted whole and cut to w pixels afterwards: libtiff's 16-bit
    // grey conversion steps over `skip` bytes where it means pixels (its own RGBA reading of a tile
    // cut by the picture's right edge shifts such rows).
    bool convert(std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h, std::int32_t skip,
                 unsigned char* from[4])
    {
        const std::uint32_t whole = w + std::uint32_t(skip);
        std::uint32_t* raster = rasterFor(std::size_t(whole) * h);
        if (!raster)
            return false;
        if (m_img.isContig) {
            m_img.put.contig(&m_img, raster, x, y, whole, h, 0, 0, from[0]);
        } else {
            if (m_colourPlanes == 1)
                from[1] = from[2] = from[0];
            m_img.put.separate(&m_img, raster, x, y, whole, h, 0, 0, from[0], from[1], from[2], from[3]);
        }
        for (std::uint32_t r = 1; skip != 0 && r < h; ++r)
            std::memmove(raster + std::size_t(r) * w, raster + std::size_t(r) * whole, std::size_t(w) * 4);
        return m_put(m_sink, y, x, w, h, raster);
    }

    // Where plane p's samples go among the conversion's four.
    int planeSlot(std::uint16_t p) const { return p < m_colourPlanes ? p : 3; }

    std::uint32_t* rasterFor(std::size_t pixels)
    {
        if (m_raster.size() < pixels) {
            try {
                m_raster.resize(pixels);
            } catch (const std::bad_alloc&) {
                return nullptr;
            }
            m_context.filledBytes += (pixels - m_rasterCounted) * sizeof(std::uint32_t);
            m_rasterCounted = pixels;
        }
        return m_raster.data();
    }

    bool allocate(Buffer& buffer, std::uint64_t bytes)
    {
        try {
            buffer = Buffer(std::size_t(bytes));
        } catch (const std::bad_alloc&) {
            return false;
        }
        m_context.filledBytes += bytes;
        return true;
    }

    // A strip of `rows` rows is read a few rows at a time, unless it is subsampled YCbCr whose block
    // rows cannot be read as rows: then it is decoded whole (its bytes, else 0).
    bool wholeStrip(std::uint32_t rows) const
    {
        return m_subsampled && (!m_blockRowsAsRows || (rows % m_vertical != 0 && m_rowsPastEnd == 0));
    }
    std::uint64_t wholeStripBytes(std::uint32_t rows) const
    {
        return wholeStrip(rows) ? TIFFVStripSize64(m_tif, rows) : 0;
    }

    // Strips, a chunk of rows at a time, each plane of separate planes read by a reader of its own.
    bool readStrips()
    {
        std::vector<TIFF*> readers = {m_tif};
        std::vector<std::unique_ptr<PlaneReader>> others;
        for (std::uint16_t p = 1; p < m_planes; ++p) {
            others.push_back(std::make_unique<PlaneReader>(m_tif));
            if (!others.back()->tif()) {
                refuse(m_context.diagnostics, kKitDecodeFailed, "its planes cannot be read side by side");
                return false;
            }
            readers.push_back(others.back()->tif());
        }
        const bool ok = readStripsWith(readers);
        for (const auto& reader : others)
            reader->report(m_context.diagnostics);
        return ok;
    }

    bool readStripsWith(const std::vector<TIFF*>& readers)
    {
        const std::uint32_t chunk = chunkRows(m_width, m_vertical, m_unitBytes);
        std::vector<Buffer> lines(m_planes);
        Buffer whole;
        for (std::uint32_t top = 0; top < m_height; top += m_rowsPerStrip) {
            const std::uint32_t rows = std::min(m_rowsPerStrip, m_height - top);
            if (wholeStrip(rows)) {
                if (!readWholeStrip(top, rows, whole))
                    return false;
                continue;
            }
            // The last strip's rows past the image's end complete its last block row (check()).
            const std::uint32_t stored = top + rows == m_height ? rows + m_rowsPastEnd : rows;
            for (std::uint32_t r = 0; r < rows; r += chunk) {
                const std::uint32_t n = std::min(chunk, rows - r);
                unsigned char* from[4] = {};
                for (std::uint16_t p = 0; p < m_planes; ++p) {
                    if (lines[p].empty() && !allocate(lines[p], chunk * m_scanline))
                        return false;
                    for (std::uint32_t i = 0; i < std::min(chunk, stored - r); ++i)
                        if (TIFFReadScanline(readers[p], lines[p].data() + i * m_scanline, top + r + i, p) < 0)
                            return false;
                    from[planeSlot(p)] = lines[p].data();
                }
                if (!convert(0, top + r, m_width, n, 0, from))
                    return false;
            }
        }
        return true;
    }

    // A subsampled strip decoded whole (check() bounds its size), converted a chunk of rows at a time.
    bool readWholeStrip(std::uint32_t top, std::uint32_t rows, Buffer& whole)
    {
        if (whole.empty() && !allocate(whole, m_wholeStripBytes))
            return false;
        if (TIFFReadEncodedStrip(m_tif, TIFFComputeStrip(m_tif, top, 0), whole.data(), tmsize_t(whole.size())) < 0)
            return false;
        const std::uint32_t chunk = chunkRows(m_width, m_vertical, 0);
        std::size_t returned = 0;
        for (std::uint32_t r = 0; r < rows; r += chunk) {
            unsigned char* from[4] = {whole.data() + std::size_t(r / m_vertical * m_unitBytes)};
            if (!convert(0, top + r, m_width, std::min(chunk, rows - r), 0, from))
                return false;
            giveBack({&whole, 1}, returned, std::size_t((r + chunk) / m_vertical * m_unitBytes));
        }
        return true;
    }

    // Tiles, one at a time (every plane of it for separate planes), converted a chunk of rows at a
    // time.
    // Tiles larger than kMaxColourTileBytes (a page in one tile) of a coding whose rows decode one
    // after the other in a strip as in a tile are read a chunk of rows at a time, each plane of each
    // tile through a reader of its own: not subsampled YCbCr, whose strips libtiff reads its own way,
    // nor PackBits, whose runs it cuts at a strip's rows but not at a tile's.
    bool streamedTiles() const
    {
        if (m_subsampled || TIFFTileSize64(m_tif) <= kMaxColourTileBytes / m_planes)
            return false;
        switch (m_compression) {
        case COMPRESSION_NONE:
        case COMPRESSION_LZW:
        case COMPRESSION_ADOBE_DEFLATE:
        case COMPRESSION_DEFLATE:
        case COMPRESSION_ZSTD:
        case COMPRESSION_LZMA: return true;
        default: return false;
        }
    }

    bool readStreamedTiles()
    {
        const std::uint64_t rowBytes = TIFFTileRowSize64(m_tif); // of one plane
        const StripShape shape{m_tileWidth, m_tileLength, m_img.bitspersample,
                               std::uint16_t(m_img.isContig ? m_img.samplesperpixel : 1)};
        const std::uint32_t chunk = chunkRows(m_tileWidth, 1, rowBytes * m_planes);
        std::vector<Buffer> lines(m_planes);
        for (Buffer& b : lines)
            if (!allocate(b, chunk * rowBytes))
                return false;
        for (std::uint32_t top = 0; top < m_height; top += m_tileLength) {
            const std::uint32_t rows = std::min(m_tileLength, m_height - top);
            for (std::uint32_t left = 0; left < m_width; left += m_tileWidth) {
                std::vector<std::unique_ptr<StrileStrip>> readers;
                for (std::uint16_t p = 0; p < m_planes; ++p) {
                    readers.push_back(
                        std::make_unique<StrileStrip>(m_tif, TIFFComputeTile(m_tif, left, top, 0, p), shape));
                    if (!readers.back()->tif()) {
                        refuse(m_context.diagnostics, kKitDecodeFailed,
                               "the tile at " + std::to_string(left) + ", " + std::to_string(top) +
                                   (m_planes > 1 ? " (plane " + std::to_string(p) + ")" : "") +
                                   " cannot be read: " + readers.back()->failure());
                        return false;
                    }
                }
                const std::uint32_t w = std::min(m_tileWidth, m_width - left);
                bool ok = true;
                for (std::uint32_t r = 0; r < rows && ok; r += chunk) {
                    const std::uint32_t n = std::min(chunk, rows - r);
                    unsigned char* from[4] = {};
                    for (std::uint16_t p = 0; p < m_planes && ok; ++p) {
                        for (std::uint32_t i = 0; i < n && ok; ++i)
                            ok = TIFFReadScanline(readers[p]->tif(), lines[p].data() + i * rowBytes, r + i, 0) >= 0;
                        from[planeSlot(p)] = lines[p].data();
                    }
                    ok = ok && convert(left, top + r, w, n, std::int32_t(m_tileWidth - w), from);
                }
                for (const auto& reader : readers)
                    reader->report(m_context.diagnostics);
                if (!ok)
                    return false;
            }
        }
        return true;
    }

    bool readTiles()
    {
        if (streamedTiles())
            return readStreamedTiles();
        std::vector<Buffer> buffers(m_planes);
        for (Buffer& b : buffers)
            if (!allocate(b, TIFFTileSize64(m_tif)))
                return false;
        for (std::uint32_t top = 0; top < m_height; top += m_tileLength) {
            const std::uint32_t rows = std::min(m_tileLength, m_height - top);
            for (std::uint32_t left = 0; left < m_width; left += m_tileWidth) {
                for (std::uint16_t p = 0; p < m_planes; ++p)
                    if (TIFFReadTile(m_tif, buffers[p].data(), left, top, 0, p) < 0)
                        return false;
                const std::uint32_t w = std::min(m_tileWidth, m_width - left);
                // Whole rows of the tile are converted (convert()), however little of them shows.
                const std::uint32_t chunk = chunkRows(m_tileWidth, m_vertical, 0);
                std::size_t returned = 0;
                for (std::uint32_t r = 0; r < rows; r += chunk) {
                    const std::size_t at = std::size_t(r / m_vertical * m_unitBytes);
                    unsigned char* from[4] = {};
                    for (std::uint16_t p = 0; p < m_planes; ++p)
                        from[planeSlot(p)] = buffers[p].data() + at;
                    if (!convert(left, top + r, w, std::min(chunk, rows - r), std::int32_t(m_tileWidth - w), from))
                        return false;
                    giveBack(buffers, returned, std::size_t((r + chunk) / m_vertical * m_unitBytes));
                }
            }
        }
        return true;
    }

    TIFF* m_tif;
    TIFFRGBAImage& m_img;
    std::uint32_t m_width, m_height;
    DecodeContext& m_context;
    std::uint32_t m_rowsPerStrip;
    std::uint32_t m_tileWidth = 0, m_tileLength = 0;
    bool m_subsampled = false;
    std::uint16_t m_vertical = 1;
    std::uint16_t m_colourPlanes = 3;
    std::uint16_t m_planes = 1;
    std::uint16_t m_compression = COMPRESSION_NONE;
    // A row as stored (of one plane), and a unit read at once: a row of every plane, a block row of
    // subsampled YCbCr, or a tile's row (block row).
    std::uint64_t m_scanline = 0, m_unitBytes = 0;
    bool m_blockRowsAsRows = true;
    std::uint32_t m_rowsPastEnd = 0; // read after the image's last row, to the end of its block row
    std::uint64_t m_wholeStripBytes = 0;
    std::vector<std::uint32_t> m_raster;
    std::size_t m_rasterCounted = 0;
    void* m_sink = nullptr;
    PutBlock m_put = nullptr;
};

struct RgbaImageEnd {
    TIFFRGBAImage& img;
    ~RgbaImageEnd() { TIFFRGBAImageEnd(&img); }
};

} // namespace

int decodeColour(TIFF* tif, std::uint32_t width, std::uint32_t height, std::uint16_t orientation,
                 std::uint16_t photometric, DecodeContext& context, DecodedImage& out)
{
    TiffDiagnostics& diagnostics = context.diagnostics;
    if (std::uint64_t(width) * height > kMaxColourPixels)
        return refuse(diagnostics, kKitTooLarge,
                      "the header claims " + pixels(width, height) + ", more than 2^28 for a grey or colour image");
    if (width > kMaxDibSide || height > kMaxDibSide)
        return refuse(diagnostics, kKitTooLarge,
                      "the header claims " + pixels(width, height) + ", more than " + std::to_string(kMaxDibSide) +
                          " a side for a grey or colour image");
    char reason[1024] = {};
    if (!TIFFRGBAImageOK(tif, reason))
        return refuse(diagnostics, kKitDecodeFailed, reason);
    if (const int refused = checkCoding(tif, width, height, photometric, false, diagnostics))
        return refused;
    TIFFRGBAImage img{};
    if (!TIFFRGBAImageBegin(&img, tif, 1, reason))
        return refuse(diagnostics, kKitDecodeFailed, reason);
    const RgbaImageEnd end{img};
    if (img.isContig && img.alpha && img.bitspersample == 16 && img.samplesperpixel >= 2 &&
        (img.photometric == PHOTOMETRIC_MINISBLACK || img.photometric == PHOTOMETRIC_MINISWHITE))
        img.put.contig = putGrey16WithAlpha;
    if (!img.put.any)
        return refuse(diagnostics, kKitDecodeFailed, "no conversion of its samples into colours");

    const bool transposed = transposedOrientation(orientation);
    const std::uint32_t pictureWidth = transposed ? height : width;
    const std::uint32_t pictureHeight = transposed ? width : height;
    // The DIB's rows as they may end: grey samples stay 8 bits a pixel, colour samples need 24. A
    // palette's page makes 8 bits while its pixels are grey: it is held to the 24-bit bound only
    // once a coloured pixel comes (ColourPicture::toColour).
    const bool greyOrPalette = img.photometric == PHOTOMETRIC_MINISBLACK || img.photometric == PHOTOMETRIC_MINISWHITE ||
                               img.photometric == PHOTOMETRIC_PALETTE;
    const unsigned leastBits = greyOrPalette ? 8 : 24;
    auto claims = [&](unsigned bits) {
        return "the header claims " + pixels(width, height) + ", " +
               std::to_string(dibStride(pictureWidth, bits) * pictureHeight) + " bytes as a " + std::to_string(bits) +
               "-bit bitmap";
    };
    const std::string beyond = ", more than " + std::to_string(kMaxColourDibBytes >> 20) + " MB";
    if (dibStride(pictureWidth, leastBits) * pictureHeight > kMaxColourDibBytes)
        return refuse(diagnostics, kKitTooLarge, claims(leastBits) + beyond);
    StoredRows rows(tif, img, width, height, context);
    if (const int refused = rows.check())
        return refused;
    const bool greyUnassociated =
        (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE) && unassociatedAlpha(tif);
    ColourPicture picture(pictureWidth, pictureHeight, greyUnassociated);
    if (!picture.valid())
        return refuse(diagnostics, kKitTooLarge, "no memory for " + pixels(pictureWidth, pictureHeight));
    // Stored pixel (x, y) lands where the orientation puts it; rows of orientations 1-4 stay rows.
    const Placement corner = place(orientation, 0, 0, width, height);
    const bool mirrored = !transposed && corner.x != 0;
    const bool flipped = !transposed && corner.y != 0;
    bool outOfMemory = false;
    auto sink = [&](std::uint32_t y, std::uint32_t x, std::uint32_t w, std::uint32_t h, const std::uint32_t* raster) {
        for (std::uint32_t r = 0; r < h; ++r) {
            const std::uint32_t* from = raster + std::size_t(r) * w;
            if (transposed) {
                for (std::uint32_t i = 0; i < w; ++i) {
                    const Placement at = place(orientation, x + i, y + r, width, height);
                    if (!picture.putRow(at.y, at.x, 1, false, from + i))
                        return !(outOfMemory = true);
                }
                continue;
            }
            const std::uint32_t row = flipped ? height - 1 - (y + r) : y + r;
            if (!picture.putRow(row, mirrored ? width - 1 - x : x, w, mirrored, from))
                return !(outOfMemory = true);
        }
        return true;
    };
    const bool ok = rows.read(sink);
    context.filledBytes += picture.filledBytes();
    if (picture.tooLargeInColour())
        return refuse(diagnostics, kKitTooLarge,
                      claims(24) + " from its first coloured pixel (row " + std::to_string(picture.firstColourRow()) +
                          ")" + beyond);
    if (outOfMemory)
        return refuse(diagnostics, kKitTooLarge, "no memory for " + pixels(pictureWidth, pictureHeight) + " in colour");
    if (!ok) {
        if (diagnostics.refusal != 0)
            return diagnostics.refusal;
        return refuse(diagnostics, kKitDecodeFailed,
                      diagnostics.first.empty() ? "the pixel data cannot be decoded" : diagnostics.first);
    }
    const unsigned bits = picture.bits();
    out = DecodedImage{long(pictureWidth), long(pictureHeight), bits, picture.take()};
    return 0;
}

} // namespace vantor::viewer::tiffkit
