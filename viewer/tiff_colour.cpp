// Grey and colour images: each strip or tile is decoded on its own (a row at a time where libtiff
// can) and turned into ABGR by libtiff's RGBA conversion, put over white and written straight into
// the DIB, so that the picture never exists twice: an 8-bit DIB of greys while every pixel is grey,
// else a 24-bit one.
#include "viewer/tiff_decode.h"

#include "viewer/image_kit.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace vantor::viewer::tiffkit {

namespace {

// Pixels converted at a time: the rows of one call of the conversion.
constexpr std::size_t kChunkPixels = std::size_t(1) << 20;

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
    HDIB take() { return std::move(m_dib); }
    std::uint64_t filledBytes() const { return kInfoHeaderSize + (m_bits == 8 ? 1024 : 0) + m_touchedRows * m_stride; }

    // Puts pixel (x, y) of the picture (top-left origin); false when no memory is left for colour.
    bool put(std::uint32_t x, std::uint32_t y, std::uint32_t abgr)
    {
        BYTE* row = rowOf(y);
        const unsigned alpha = TIFFGetA(abgr);
        const unsigned red = TIFFGetR(abgr), green = TIFFGetG(abgr), blue = TIFFGetB(abgr);
        if (m_bits == 8) {
            if (red == green && green == blue) {
                row[x] = overWhite(red, alpha);
                return true;
            }
            if (!toColour())
                return false;
            row = rowOf(y);
        }
        BYTE* to = row + 3 * std::size_t(x);
        to[0] = overWhite(blue, alpha);
        to[1] = overWhite(green, alpha);
        to[2] = overWhite(red, alpha);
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

    // The rows put so far, grey, become the same greys in a 24-bit DIB; the 8-bit one is freed.
    bool toColour()
    {
        HDIB colour = newDib(m_width, m_height, 24, 0);
        if (!colour)
            return false;
        const std::size_t stride = std::size_t(dibStride(m_width, 24));
        BYTE* pixels = colour->data() + kInfoHeaderSize;
        for (std::uint32_t y = 0; y < m_height; ++y) {
            if (!m_touched[y])
                continue;
            const BYTE* from = m_pixels + std::size_t(m_height - 1 - y) * m_stride;
            BYTE* to = pixels + std::size_t(m_height - 1 - y) * stride;
            for (std::uint32_t x = 0; x < m_width; ++x)
                to[3 * x] = to[3 * x + 1] = to[3 * x + 2] = from[x];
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
};

// Where the converted pixels of stored rows go: `put(y, x, w, h, raster)` places a block of h stored
// rows of w pixels from stored column x (raster rows of w pixels); false stops the reading.
using PutBlock = bool (*)(void* sink, std::uint32_t y, std::uint32_t x, std::uint32_t w, std::uint32_t h,
                          const std::uint32_t* raster);

// Rows a conversion call takes at once: a multiple of the vertical subsampling, about kChunkPixels.
std::uint32_t chunkRows(std::uint32_t width, std::uint32_t subsampling)
{
    const std::uint32_t rows =
        std::uint32_t(std::max<std::size_t>(1, kChunkPixels / std::max<std::uint32_t>(width, 1)));
    return std::max(subsampling, rows / subsampling * subsampling);
}

// The reading of one image: the RGBA conversion set up by TIFFRGBAImageBegin, the rows handed on
// block by block. Each reader fails (false) on the first strip or tile libtiff cannot decode.
class StoredRows {
public:
    StoredRows(TIFF* tif, TIFFRGBAImage& img, std::uint32_t width, std::uint32_t height, DecodeContext& context)
        : m_tif(tif), m_img(img), m_width(width), m_height(height), m_context(context)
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
    }

    template <typename Sink>
    bool read(Sink& sink)
    {
        m_sink = &sink;
        m_put = [](void* s, std::uint32_t y, std::uint32_t x, std::uint32_t w, std::uint32_t h,
                   const std::uint32_t* raster) { return (*static_cast<Sink*>(s))(y, x, w, h, raster); };
        if (TIFFIsTiled(m_tif))
            return readTiles();
        return m_img.isContig ? readContiguousStrips() : readSeparateStrips();
    }

private:
    // Converts h stored rows at (x, y) from the contiguous samples at `from` (rows `skip` pixels
    // longer than w) and hands them on.
    bool convert(std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h, std::int32_t skip,
                 unsigned char* from)
    {
        std::uint32_t* raster = rasterFor(std::size_t(w) * h);
        if (!raster)
            return false;
        m_img.put.contig(&m_img, raster, x, y, w, h, skip, 0, from);
        return m_put(m_sink, y, x, w, h, raster);
    }

    bool convertPlanes(std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h, std::int32_t skip,
                       unsigned char* const planes[4])
    {
        std::uint32_t* raster = rasterFor(std::size_t(w) * h);
        if (!raster)
            return false;
        m_img.put.separate(&m_img, raster, x, y, w, h, skip, 0, planes[0], planes[1], planes[2], planes[3]);
        return m_put(m_sink, y, x, w, h, raster);
    }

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

    // Strips of contiguous samples: a row at a time, except subsampled YCbCr, whose strips are
    // decoded whole (its rows come in blocks).
    bool readContiguousStrips()
    {
        if (!m_subsampled) {
            const tmsize_t scanline = TIFFScanlineSize(m_tif);
            Buffer line;
            if (scanline <= 0 || !allocate(line, std::uint64_t(scanline)))
                return false;
            for (std::uint32_t y = 0; y < m_height; ++y)
                if (TIFFReadScanline(m_tif, line.data(), y, 0) < 0 || !convert(0, y, m_width, 1, 0, line.data()))
                    return false;
            return true;
        }
        const std::uint32_t rowsPerStrip = stripRows(m_tif, m_height);
        const std::uint64_t blockRow = TIFFVStripSize64(m_tif, m_vertical);
        Buffer strip;
        if (blockRow == 0 || !allocate(strip, TIFFStripSize64(m_tif)))
            return false;
        const std::uint32_t chunk = chunkRows(m_width, m_vertical);
        for (std::uint32_t top = 0; top < m_height; top += rowsPerStrip) {
            if (TIFFReadEncodedStrip(m_tif, TIFFComputeStrip(m_tif, top, 0), strip.data(), tmsize_t(strip.size())) < 0)
                return false;
            const std::uint32_t rows = std::min(rowsPerStrip, m_height - top);
            for (std::uint32_t r = 0; r < rows; r += chunk)
                if (!convert(0, top + r, m_width, std::min(chunk, rows - r), 0,
                             strip.data() + std::size_t(r / m_vertical * blockRow)))
                    return false;
        }
        return true;
    }

    // Separate planes: each strip of rows is decoded whole in every plane the conversion takes (the
    // colour planes and alpha); reading them a row at a time would decode each strip anew per row.
    bool readSeparateStrips()
    {
        const std::uint32_t rowsPerStrip = stripRows(m_tif, m_height);
        const tmsize_t scanline = TIFFScanlineSize(m_tif);
        const std::uint16_t planes = std::uint16_t(m_colourPlanes + (m_img.alpha ? 1 : 0));
        std::vector<Buffer> buffers(planes);
        for (Buffer& b : buffers)
            if (scanline <= 0 || !allocate(b, TIFFStripSize64(m_tif)))
                return false;
        const std::uint32_t chunk = chunkRows(m_width, 1);
        for (std::uint32_t top = 0; top < m_height; top += rowsPerStrip) {
            for (std::uint16_t p = 0; p < planes; ++p)
                if (TIFFReadEncodedStrip(m_tif, TIFFComputeStrip(m_tif, top, p), buffers[p].data(),
                                         tmsize_t(buffers[p].size())) < 0)
                    return false;
            const std::uint32_t rows = std::min(rowsPerStrip, m_height - top);
            for (std::uint32_t r = 0; r < rows; r += chunk) {
                const std::size_t at = std::size_t(r) * std::size_t(scanline);
                unsigned char* from[4] = {};
                for (std::uint16_t p = 0; p < planes; ++p)
                    from[p < m_colourPlanes ? p : 3] = buffers[p].data() + at;
                if (m_colourPlanes == 1)
                    from[1] = from[2] = from[0];
                if (!convertPlanes(0, top + r, m_width, std::min(chunk, rows - r), 0, from))
                    return false;
            }
        }
        return true;
    }

    // Tiles, one at a time (every plane of it for separate planes), converted a chunk of rows at a
    // time.
    bool readTiles()
    {
        std::uint32_t tileWidth = 0, tileLength = 0;
        TIFFGetField(m_tif, TIFFTAG_TILEWIDTH, &tileWidth);
        TIFFGetField(m_tif, TIFFTAG_TILELENGTH, &tileLength);
        if (tileWidth == 0 || tileLength == 0)
            return false;
        const std::uint64_t blockRow = m_subsampled ? TIFFVTileSize64(m_tif, m_vertical) : TIFFTileRowSize64(m_tif);
        const std::uint16_t planes = m_img.isContig ? 1 : std::uint16_t(m_colourPlanes + (m_img.alpha ? 1 : 0));
        std::vector<Buffer> buffers(planes);
        for (Buffer& b : buffers)
            if (blockRow == 0 || !allocate(b, TIFFTileSize64(m_tif)))
                return false;
        for (std::uint32_t top = 0; top < m_height; top += tileLength) {
            const std::uint32_t rows = std::min(tileLength, m_height - top);
            for (std::uint32_t left = 0; left < m_width; left += tileWidth) {
                for (std::uint16_t p = 0; p < planes; ++p)
                    if (TIFFReadTile(m_tif, buffers[p].data(), left, top, 0, p) < 0)
                        return false;
                const std::uint32_t w = std::min(tileWidth, m_width - left);
                const std::uint32_t chunk = chunkRows(w, m_vertical);
                for (std::uint32_t r = 0; r < rows; r += chunk) {
                    const std::size_t at = std::size_t(r / m_vertical * blockRow);
                    const std::uint32_t h = std::min(chunk, rows - r);
                    const auto skip = std::int32_t(tileWidth - w);
                    if (m_img.isContig) {
                        if (!convert(left, top + r, w, h, skip, buffers[0].data() + at))
                            return false;
                        continue;
                    }
                    unsigned char* from[4] = {};
                    for (std::uint16_t p = 0; p < planes; ++p)
                        from[p < m_colourPlanes ? p : 3] = buffers[p].data() + at;
                    if (m_colourPlanes == 1)
                        from[1] = from[2] = from[0];
                    if (!convertPlanes(left, top + r, w, h, skip, from))
                        return false;
                }
            }
        }
        return true;
    }

    TIFF* m_tif;
    TIFFRGBAImage& m_img;
    std::uint32_t m_width, m_height;
    DecodeContext& m_context;
    bool m_subsampled = false;
    std::uint16_t m_vertical = 1;
    std::uint16_t m_colourPlanes = 3;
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
                    if (!picture.put(at.x, at.y, from[i]))
                        return !(outOfMemory = true);
                }
                continue;
            }
            const std::uint32_t row = flipped ? height - 1 - (y + r) : y + r;
            for (std::uint32_t i = 0; i < w; ++i)
                if (!picture.put(mirrored ? width - 1 - (x + i) : x + i, row, from[i]))
                    return !(outOfMemory = true);
        }
        return true;
    };
    StoredRows rows(tif, img, width, height, context);
    const bool ok = rows.read(sink);
    context.filledBytes += picture.filledBytes();
    if (outOfMemory)
        return refuse(diagnostics, kKitTooLarge, "no memory for " + pixels(pictureWidth, pictureHeight) + " in colour");
    if (!ok)
        return refuse(diagnostics, kKitDecodeFailed,
                      diagnostics.first.empty() ? "the pixel data cannot be decoded" : diagnostics.first);
    const unsigned bits = picture.bits();
    out = DecodedImage{long(pictureWidth), long(pictureHeight), bits, picture.take()};
    return 0;
}

} // namespace vantor::viewer::tiffkit
