// 1-bit pages: decoded a row at a time, turned by their orientation and written as ink into a 1-bit
// DIB of the page's own size, or of a copy reduced by a whole factor beyond the kit's bound.
#include "viewer/tiff_decode.h"

#include "viewer/image_kit.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

namespace vantor::viewer::tiffkit {

namespace {

// What decoding a row costs at least, counted in row bytes: libtiff's call and codec step take some
// 30 ns a row whatever its width, what a few hundred bytes of a wide row take. Counted as 64, the
// most narrow rows a page may have (2^23) take a few tenths of a second.
constexpr std::uint64_t kRowCost = 64;

// The rows of strip `strip` (of `rows` rows) that its data describes: all of them, but for a fax
// coding, which codes a row in a bit at least, no more than 8 a byte the file holds for it (the rest
// of the strip is white, undecoded).
std::uint64_t describedRows(TIFF* tif, std::uint16_t compression, std::uint32_t strip, std::uint64_t rows)
{
    if (!faxCompression(compression))
        return rows;
    const std::uint64_t fileSize = TIFFGetSizeProc(tif)(TIFFClientdata(tif));
    const std::uint64_t offset = TIFFGetStrileOffset(tif, strip);
    const std::uint64_t coded = offset < fileSize ? std::min(TIFFGetStrileByteCount(tif, strip), fileSize - offset) : 0;
    return std::min(rows, coded * 8);
}

// The stored rows that decoding reads at full width, whatever the reduction its DIB takes: those
// its strips describe, or every row of a tiled page. A fax row cannot be skipped (each is coded
// against the one above).
std::uint64_t rowsToDecode(TIFF* tif, std::uint32_t height)
{
    std::uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    if (TIFFIsTiled(tif) || !faxCompression(compression))
        return height;
    const std::uint64_t rowsPerStrip = stripRows(tif, height);
    std::uint64_t rows = 0;
    for (std::uint64_t top = 0; top < height; top += rowsPerStrip)
        rows += describedRows(tif, compression, TIFFComputeStrip(tif, std::uint32_t(top), 0),
                              std::min<std::uint64_t>(rowsPerStrip, height - top));
    return rows;
}

// Calls `row(y, bytes)` for every stored row of a 1-bit image that its data describes, top to
// bottom, from strips (one row at a time) or tiles (one row of tiles at a time); false (with the
// reason) on the first decoding failure.
template <typename RowSink>
bool readBilevelRows(TIFF* tif, std::uint32_t width, std::uint32_t height, DecodeContext& context, RowSink row)
{
    TiffDiagnostics& diagnostics = context.diagnostics;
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
        context.filledBytes += tile.size() + band.size();
        for (std::uint64_t top = 0; top < height; top += tileLength) {
            const auto rows = std::uint32_t(std::min<std::uint64_t>(tileLength, height - top));
            for (std::uint32_t left = 0; left < width; left += tileWidth) {
                if (TIFFReadEncodedTile(tif, TIFFComputeTile(tif, left, std::uint32_t(top), 0, 0), tile.data(),
                                        tileSize) < 0)
                    return failed("the tile at " + std::to_string(left) + ", " + std::to_string(top) +
                                  " cannot be decoded");
                if (diagnostics.failed)
                    return failed(diagnostics.first);
                const std::size_t bytes = std::min<std::size_t>(tileRowBytes, rowBytes - left / 8);
                for (std::uint32_t r = 0; r < rows; ++r)
                    std::memcpy(band.data() + r * rowBytes + left / 8, tile.data() + r * tileRowBytes, bytes);
            }
            for (std::uint32_t r = 0; r < rows; ++r)
                row(std::uint32_t(top + r), band.data() + r * rowBytes);
        }
        return true;
    }
    const std::uint64_t rowsPerStrip = stripRows(tif, height);
    std::uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    const tmsize_t scanline = TIFFScanlineSize(tif);
    if (scanline <= 0 || std::size_t(scanline) < rowBytes)
        return failed("rows whose size cannot be worked out");
    std::vector<BYTE> line(static_cast<std::size_t>(scanline));
    context.filledBytes += line.size();
    // In 64 bits: the last strip of a page near 2^32 rows high may start past what 32 bits hold.
    for (std::uint64_t top = 0; top < height; top += rowsPerStrip) {
        const std::uint32_t y = std::uint32_t(top);
        const std::uint32_t strip = TIFFComputeStrip(tif, y, 0);
        const std::uint64_t rows =
            describedRows(tif, compression, strip, std::min<std::uint64_t>(rowsPerStrip, height - top));
        for (std::uint32_t r = 0; r < rows; ++r) {
            if (TIFFReadScanline(tif, line.data(), y + r, 0) < 0) {
                const std::string at = "row " + std::to_string(y + r) + " of " + std::to_string(height) + " (strip " +
                                       std::to_string(strip) + ") cannot be decoded";
                return failed(diagnostics.firstWarning.empty() ? at : at + ": " + diagnostics.firstWarning);
            }
            // An error the codec recovered from (a bad fax code word) fails the page all the same:
            // no row after it is worth decoding.
            if (diagnostics.failed)
                return failed(diagnostics.first);
            row(y + r, line.data());
        }
    }
    return true;
}

// The smallest whole factor that reduces a page to at most kMaxDibSide a side and kMaxBilevelPixels
// in all: 1 for every page within those bounds.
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

// 64 pixels from `p` (8 bytes), the first in the top bit.
std::uint64_t loadPixels(const BYTE* p)
{
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (std::endian::native == std::endian::little)
        v = __builtin_bswap64(v);
    return v;
}

// The first pixel at or after `from` (and before `limit`) that is black (`ink`) or white; `limit`
// when there is none. The row holds whole 8-byte words.
std::size_t nextPixel(const BYTE* row, std::size_t from, std::size_t limit, bool ink)
{
    while (from < limit) {
        const std::size_t word = from / 64;
        std::uint64_t v = loadPixels(row + word * 8);
        if (!ink)
            v = ~v;
        v &= ~std::uint64_t(0) >> (from % 64);
        if (v)
            return std::min(limit, word * 64 + std::size_t(std::countl_zero(v)));
        from = (word + 1) * 64;
    }
    return limit;
}

// Blackens pixels first to last (inclusive) of a DIB row.
void blacken(BYTE* row, std::size_t first, std::size_t last)
{
    const std::size_t a = first / 8, b = last / 8;
    const BYTE lead = BYTE(0xFF >> (first % 8)), trail = BYTE(0xFF << (7 - last % 8));
    if (a == b) {
        row[a] |= BYTE(lead & trail);
        return;
    }
    row[a] |= lead;
    std::memset(row + a + 1, 0xFF, b - a - 1);
    row[b] |= trail;
}

// Writes a page's stored rows, as ink, into its DIB: the stored rows that fall into one line of the
// DIB (a DIB row, or a DIB column of a page stored turned) are ORed together, and each run of ink
// of the result blackens the DIB pixels it falls into. A line of white is never written, so the DIB
// takes memory only in the rows that hold ink. The work follows the runs, never each pixel: an
// all-black page costs a pass over its rows and one pass over the DIB.
class BilevelPage {
public:
    BilevelPage(std::uint16_t orientation, std::uint32_t width, std::uint32_t height, std::uint32_t k, BYTE* bits,
                std::size_t stride, std::uint32_t dibHeight)
        : m_orientation(orientation), m_width(width), m_height(height), m_k(k), m_bits(bits), m_stride(stride),
          m_dibHeight(dibHeight), m_transposed(transposedOrientation(orientation)),
          m_mirrored(width > 1 && (m_transposed ? place(orientation, 0, 0, width, height).y
                                                : place(orientation, 0, 0, width, height).x) == width - 1),
          m_group(inkBytes(width), 0), m_touched(dibHeight, false)
    {}

    // The bytes of a row's ink as add() takes it: whole 8-byte words.
    static std::size_t inkBytes(std::uint32_t width) { return (std::size_t(width) + 63) / 64 * 8; }

    // Stored row y's ink (black 1, the first pixel in the top bit, bits past the width clear), in
    // inkBytes(width): read a word at a time, as a wide page's rows are many bytes.
    void add(std::uint32_t y, const BYTE* ink, std::size_t rowBytes)
    {
        const Placement at = place(m_orientation, 0, y, m_width, m_height);
        const std::uint32_t line = (m_transposed ? at.x : at.y) / m_k;
        if (!m_transposed && m_k == 1 && !m_mirrored) { // the row is a DIB row as it stands
            std::uint64_t any = 0;
            for (std::size_t i = 0; i < m_group.size(); i += 8)
                any |= loadPixels(ink + i);
            if (any)
                std::memcpy(dibRow(line), ink, rowBytes);
            return;
        }
        if (m_any && line != m_line)
            flush();
        m_line = line;
        std::uint64_t any = 0;
        for (std::size_t i = 0; i < m_group.size(); i += 8) {
            std::uint64_t group, row;
            std::memcpy(&group, m_group.data() + i, 8);
            std::memcpy(&row, ink + i, 8);
            group |= row;
            any |= row;
            std::memcpy(m_group.data() + i, &group, 8);
        }
        m_any = m_any || any;
    }

    void finish() { flush(); }
    std::uint64_t touchedRows() const { return m_touchedRows; }

    // The byte ranges of the DIB's rows that were never written (rows start `bitsOffset` bytes
    // into the block), in the block's order.
    std::vector<std::pair<std::size_t, std::size_t>> untouchedRanges(std::size_t bitsOffset) const
    {
        std::vector<std::pair<std::size_t, std::size_t>> ranges;
        for (std::uint32_t stored = 0; stored < m_dibHeight; ++stored) {
            if (m_touched[m_dibHeight - 1 - stored])
                continue;
            const std::size_t start = bitsOffset + std::size_t(stored) * m_stride;
            if (!ranges.empty() && ranges.back().second == start)
                ranges.back().second += m_stride;
            else
                ranges.emplace_back(start, start + m_stride);
        }
        return ranges;
    }

private:
    BYTE* dibRow(std::uint32_t y)
    {
        if (!m_touched[y]) {
            m_touched[y] = true;
            ++m_touchedRows;
        }
        return m_bits + std::size_t(m_dibHeight - 1 - y) * m_stride; // bottom-up
    }

    void flush()
    {
        if (!m_any)
            return;
        const std::size_t width = m_width;
        for (std::size_t a = nextPixel(m_group.data(), 0, width, true); a < width;) {
            const std::size_t b = nextPixel(m_group.data(), a, width, false); // the run is [a, b)
            const std::size_t first = m_mirrored ? width - b : a, last = m_mirrored ? width - 1 - a : b - 1;
            if (!m_transposed) {
                blacken(dibRow(m_line), first / m_k, last / m_k);
            } else {
                const BYTE bit = BYTE(0x80 >> (m_line % 8));
                for (std::size_t y = first / m_k; y <= last / m_k; ++y)
                    dibRow(std::uint32_t(y))[m_line / 8] |= bit;
            }
            a = nextPixel(m_group.data(), b, width, true);
        }
        std::fill(m_group.begin(), m_group.end(), BYTE(0));
        m_any = false;
    }

    std::uint16_t m_orientation;
    std::uint32_t m_width, m_height, m_k;
    BYTE* m_bits;
    std::size_t m_stride;
    std::uint32_t m_dibHeight;
    bool m_transposed, m_mirrored;
    std::vector<BYTE> m_group; // the ink of the stored rows of the current line, whole words
    bool m_any = false;
    std::uint32_t m_line = 0;
    std::vector<bool> m_touched;
    std::uint64_t m_touchedRows = 0;
};

} // namespace

int decodeBilevel(TIFF* tif, std::uint32_t width, std::uint32_t height, std::uint16_t photometric,
                  std::uint16_t orientation, DecodeContext& context, DecodedImage& out)
{
    TiffDiagnostics& diagnostics = context.diagnostics;
    const std::size_t rowBytes = (std::size_t(width) + 7) / 8;
    if (rowBytes > kMaxBilevelRowBytes)
        return refuse(diagnostics, kKitTooLarge,
                      "the header claims " + pixels(width, height) + ", more than " +
                          std::to_string(kMaxBilevelRowBytes * 8) + " a row");
    // The control and the viewer measure a picture in 32-bit signed numbers.
    if (width > kMaxBilevelSide || height > kMaxBilevelSide)
        return refuse(diagnostics, kKitTooLarge,
                      "the header claims " + pixels(width, height) + ", more than " + std::to_string(kMaxBilevelSide) +
                          " a side");
    // Every row the data describes is decoded at full width: a small file of white rows (a fax row
    // takes a bit, a Zstandard block of 128 KiB three bytes) may describe far more than any drawing.
    const std::uint64_t rows = rowsToDecode(tif, height);
    if (rows * std::max<std::uint64_t>(rowBytes, kRowCost) > kMaxBilevelDecodedRowBytes)
        return refuse(diagnostics, kKitTooLarge,
                      "the header claims " + pixels(width, height) + ": " + std::to_string(rows) +
                          (rowBytes < kRowCost
                               ? " rows to decode, more than " + std::to_string(kMaxBilevelDecodedRowBytes / kRowCost)
                               : " rows of " + std::to_string(rowBytes) + " bytes to decode, more than " +
                                     std::to_string(kMaxBilevelDecodedRowBytes) + " bytes"));
    const bool transposed = transposedOrientation(orientation);
    const std::uint32_t pageWidth = transposed ? height : width;
    const std::uint32_t pageHeight = transposed ? width : height;
    const std::uint32_t k = bilevelReduction(pageWidth, pageHeight);
    // In 64 bits: a side near 2^32 reduced by 65536 would wrap to 0 in 32.
    const auto dibWidth = std::uint32_t((std::uint64_t(pageWidth) + k - 1) / k);
    const auto dibHeight = std::uint32_t((std::uint64_t(pageHeight) + k - 1) / k);
    HDIB dib = newDib(dibWidth, dibHeight, 1, 2);
    if (!dib)
        return refuse(diagnostics, kKitTooLarge, "no memory for " + pixels(dibWidth, dibHeight) + " at 1 bit");
    // The DIB holds ink: 1 is black whatever the file's photometric, 0 (and every row the data does
    // not describe) white.
    BYTE* table = dib->data() + kInfoHeaderSize;
    storeColour(table, 255, 255, 255);
    storeColour(table + 4, 0, 0, 0);
    const std::size_t stride = std::size_t(dibStride(dibWidth, 1));
    BilevelPage page(orientation, width, height, k, table + 8, stride, dibHeight);
    const std::uint64_t flip = photometric == PHOTOMETRIC_MINISBLACK ? ~std::uint64_t(0) : 0;
    const BYTE lastMask = width % 8 ? BYTE(0xFF << (8 - width % 8)) : BYTE(0xFF);
    std::vector<BYTE> ink(BilevelPage::inkBytes(width));
    context.filledBytes += kInfoHeaderSize + 8 + 2 * ink.size();

    const bool ok = readBilevelRows(tif, width, height, context, [&](std::uint32_t y, const BYTE* row) {
        std::memcpy(ink.data(), row, rowBytes);
        for (std::size_t i = 0; flip && i < rowBytes; i += 8) {
            std::uint64_t word;
            std::memcpy(&word, ink.data() + i, 8);
            word ^= flip;
            std::memcpy(ink.data() + i, &word, 8);
        }
        ink[rowBytes - 1] &= lastMask;
        std::fill(ink.begin() + std::ptrdiff_t(rowBytes), ink.end(), BYTE(0));
        page.add(y, ink.data(), rowBytes);
    });
    if (ok)
        page.finish();
    context.filledBytes += page.touchedRows() * stride;
    if (!ok)
        return diagnostics.refusal != 0 ? diagnostics.refusal : kKitDecodeFailed;
    // Drawing passes over the rows no ink reached without reading them.
    dib->setZeroRanges(page.untouchedRanges(kInfoHeaderSize + 8));
    out = DecodedImage{long(pageWidth), long(pageHeight), 1, std::move(dib)};
    return 0;
}

} // namespace vantor::viewer::tiffkit
