// 1-bit pages: decoded a row at a time, turned by their orientation and written as ink into a 1-bit
// DIB of the page's own size, or of a copy reduced by a whole factor beyond the kit's bound.
#include "viewer/tiff_decode.h"

#include "viewer/image_kit.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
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
        // A tile of up to kMaxBilevelTileBytes and a row of tiles of up to kMaxBilevelTileRowBytes are
        // read whatever the page; larger ones when the page needs them: no side of a tile more than
        // twice the page's (a page padded to one tile), and each no larger than the largest 1-bit DIB.
        // A page one tile wide is read from the tile itself, without a row of tiles.
        const bool oneAcross = tileWidth >= width;
        const std::uint64_t bandBytes = oneAcross ? 0 : std::uint64_t(rowBytes) * tileLength;
        const bool small = std::uint64_t(tileSize) <= kMaxBilevelTileBytes && bandBytes <= kMaxBilevelTileRowBytes;
        const bool needed = tileWidth <= 2 * std::uint64_t(width) && tileLength <= 2 * std::uint64_t(height) &&
                            std::uint64_t(tileSize) <= kMaxBilevelPixels / 8 && bandBytes <= kMaxBilevelPixels / 8;
        if (!small && !needed) {
            refuse(diagnostics, kKitTooLarge,
                   "tiles of " + pixels(tileWidth, tileLength) + " on a page of " + pixels(width, height) +
                       ", more than " + std::to_string(kMaxBilevelTileBytes >> 20) + " MB a tile or " +
                       std::to_string(kMaxBilevelTileRowBytes >> 20) +
                       " MB a row of tiles and more than the page needs (twice its sides, " +
                       std::to_string(kMaxBilevelPixels / 8 >> 20) + " MB)");
            return false;
        }
        DibBlock tile, band;
        try {
            tile = DibBlock(std::size_t(tileSize));
            band = DibBlock(std::size_t(bandBytes));
        } catch (const std::bad_alloc&) {
            refuse(diagnostics, kKitTooLarge, "no memory for tiles of " + pixels(tileWidth, tileLength));
            return false;
        }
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
                if (oneAcross)
                    break;
                const std::size_t bytes = std::min<std::size_t>(tileRowBytes, rowBytes - left / 8);
                for (std::uint32_t r = 0; r < rows; ++r)
                    std::memcpy(band.data() + r * rowBytes + left / 8, tile.data() + r * tileRowBytes, bytes);
            }
            // One tile across larger than a small one's bound is given back a megabyte at a time as
            // its rows go into the page.
            std::size_t returned = 0;
            for (std::uint32_t r = 0; r < rows; ++r) {
                if (!oneAcross) {
                    row(std::uint32_t(top + r), band.data() + r * rowBytes);
                    continue;
                }
                row(std::uint32_t(top + r), tile.data() + std::size_t(r) * tileRowBytes);
                const std::size_t used = std::size_t(r + 1) * tileRowBytes;
                if (tile.size() > kMaxBilevelTileBytes && used >= returned + (std::size_t(1) << 20)) {
                    tile.discard(returned, used - returned);
                    returned = used;
                }
            }
        }
        return true;
    }

    const std::uint64_t rowsPerStrip = stripRows(tif, height);
    std::uint16_t compression = COMPRESSION_NONE, predictor = PREDICTOR_NONE;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    // LZW is decoded a chunk of rows at a time; a predictor, which no 1-bit page may have, is left
    // to libtiff's row reading to refuse. (Only a coding with a predictor knows the tag.)
    if (compression == COMPRESSION_LZW)
        TIFFGetFieldDefaulted(tif, TIFFTAG_PREDICTOR, &predictor);
    const bool lzw = compression == COMPRESSION_LZW && predictor == PREDICTOR_NONE;
    const tmsize_t scanline = TIFFScanlineSize(tif);
    if (scanline <= 0 || std::size_t(scanline) < rowBytes)
        return failed("rows whose size cannot be worked out");
    std::vector<BYTE> line(static_cast<std::size_t>(scanline));
    context.filledBytes += line.size();
    DibBlock chunk;
    // In 64 bits: the last strip of a page near 2^32 rows high may start past what 32 bits hold.
    for (std::uint64_t top = 0; top < height; top += rowsPerStrip) {
        const std::uint32_t y = std::uint32_t(top);
        const std::uint32_t strip = TIFFComputeStrip(tif, y, 0);
        const std::uint64_t rows =
            describedRows(tif, compression, strip, std::min<std::uint64_t>(rowsPerStrip, height - top));
        auto where = [&](std::uint64_t first, std::uint64_t last) {
            return (first == last ? "row " + std::to_string(first)
                                  : "rows " + std::to_string(first) + " to " + std::to_string(last)) +
                   " of " + std::to_string(height) + " (strip " + std::to_string(strip) + ") cannot be decoded";
        };
        if (lzw && rows > 1) {
            LzwStripReader reader(tif, strip, rows * std::uint64_t(scanline));
            if (reader.ready()) {
                if (chunk.size() < reader.chunkBytes()) {
                    try {
                        chunk = DibBlock(reader.chunkBytes());
                    } catch (const std::bad_alloc&) {
                        refuse(diagnostics, kKitTooLarge, "no memory for the rows of strip " + std::to_string(strip));
                        return false;
                    }
                    context.filledBytes += chunk.size();
                }
                // A chunk's bytes are whole rows, or end inside one that the next chunk completes.
                const std::size_t chunkBytes = reader.chunkBytes(), rowSize = std::size_t(scanline);
                std::uint64_t next = top; // the row `line` gathers
                std::size_t gathered = 0;
                bool byRows = false;
                for (std::uint64_t decoded = 0; decoded < rows * rowSize && !byRows; decoded += chunkBytes) {
                    if (!reader.next(chunk.data(), diagnostics)) {
                        // Data that goes on past the bytes taken: the strip is read again row by row
                        // (the rows handed on already are handed on again, the same).
                        if (reader.cut()) {
                            diagnostics.failed = false;
                            diagnostics.first.clear();
                            byRows = true;
                            break;
                        }
                        refuse(diagnostics, kKitDecodeFailed,
                               where(top + decoded / rowSize,
                                     std::min(top + rows, top + (decoded + chunkBytes - 1) / rowSize + 1) - 1) +
                                   ": " +
                                   (diagnostics.first.empty() ? "the LZW data cannot be decoded" : diagnostics.first));
                        return false;
                    }
                    for (std::size_t at = 0; at < chunkBytes;) {
                        if (gathered == 0 && chunkBytes - at >= rowSize) {
                            row(std::uint32_t(next++), chunk.data() + at);
                            at += rowSize;
                            continue;
                        }
                        const std::size_t n = std::min(rowSize - gathered, chunkBytes - at);
                        std::memcpy(line.data() + gathered, chunk.data() + at, n);
                        gathered += n;
                        at += n;
                        if (gathered == rowSize) {
                            row(std::uint32_t(next++), line.data());
                            gathered = 0;
                        }
                    }
                }
                if (!byRows)
                    continue;
            }
        }
        for (std::uint32_t r = 0; r < rows; ++r) {
            if (TIFFReadScanline(tif, line.data(), y + r, 0) < 0) {
                const std::string at = where(y + r, y + r);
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

void storePixels(BYTE* p, std::uint64_t v)
{
    if constexpr (std::endian::native == std::endian::little)
        v = __builtin_bswap64(v);
    std::memcpy(p, &v, sizeof v);
}

// A line's pixels are words of 64 pixels (loadPixels), the bits past its pixels clear. The work on
// a line is done a word at a time: a page of fine detail (a halftone, a checkerboard) has as many
// runs as pixels, and a line of a page stored turned is a column of the DIB, a bit in each row.

// The bits of `v` in the opposite order.
std::uint64_t reverseBits(std::uint64_t v)
{
    v = ((v >> 1) & 0x5555555555555555u) | ((v & 0x5555555555555555u) << 1);
    v = ((v >> 2) & 0x3333333333333333u) | ((v & 0x3333333333333333u) << 2);
    v = ((v >> 4) & 0x0F0F0F0F0F0F0F0Fu) | ((v & 0x0F0F0F0F0F0F0F0Fu) << 4);
    return __builtin_bswap64(v);
}

// Turns the `n` pixels of a line of `words` words end to end.
void mirrorLine(BYTE* line, std::size_t words, std::size_t n)
{
    for (std::size_t i = 0; i < words / 2; ++i) {
        const std::uint64_t a = loadPixels(line + 8 * i), b = loadPixels(line + 8 * (words - 1 - i));
        storePixels(line + 8 * i, reverseBits(b));
        storePixels(line + 8 * (words - 1 - i), reverseBits(a));
    }
    if (words % 2)
        storePixels(line + 8 * (words / 2), reverseBits(loadPixels(line + 8 * (words / 2))));
    // The clear bits past the pixels are now in front of them.
    const unsigned shift = unsigned(words * 64 - n);
    if (shift == 0)
        return;
    for (std::size_t i = 0; i < words; ++i) {
        const std::uint64_t next = i + 1 < words ? loadPixels(line + 8 * (i + 1)) : 0;
        storePixels(line + 8 * i, (loadPixels(line + 8 * i) << shift) | (next >> (64 - shift)));
    }
}

// Halves a line of `words` words in place, pixel i black when pixel 2i or 2i + 1 was; the words
// the result no longer needs are cleared. Returns the words it takes.
std::size_t halveLine(BYTE* line, std::size_t words)
{
    // The ORs of the 32 pairs of `v` in its low 32 bits, the first pair's on top.
    auto pairs = [](std::uint64_t v) {
        v = ((v | (v << 1)) >> 1) & 0x5555555555555555u;
        v = (v | (v >> 1)) & 0x3333333333333333u;
        v = (v | (v >> 2)) & 0x0F0F0F0F0F0F0F0Fu;
        v = (v | (v >> 4)) & 0x00FF00FF00FF00FFu;
        v = (v | (v >> 8)) & 0x0000FFFF0000FFFFu;
        return (v | (v >> 16)) & 0xFFFFFFFFu;
    };
    const std::size_t half = (words + 1) / 2;
    for (std::size_t o = 0; o < half; ++o) {
        const std::uint64_t a = loadPixels(line + 16 * o);
        const std::uint64_t b = 2 * o + 1 < words ? loadPixels(line + 16 * o + 8) : 0;
        storePixels(line + 8 * o, (pairs(a) << 32) | pairs(b));
    }
    std::fill(line + 8 * half, line + 8 * words, BYTE(0));
    return half;
}

// Blackens pixels first to last (inclusive) of a line.
void blacken(BYTE* line, std::size_t first, std::size_t last)
{
    const std::size_t a = first / 8, b = last / 8;
    const BYTE lead = BYTE(0xFF >> (first % 8)), trail = BYTE(0xFF << (7 - last % 8));
    if (a == b) {
        line[a] |= BYTE(lead & trail);
        return;
    }
    line[a] |= lead;
    std::memset(line + a + 1, 0xFF, b - a - 1);
    line[b] |= trail;
}

// Reduces a line of `n` pixels by `k` into `out` (cleared first): pixel j black when any of pixels
// jk to jk + k - 1 is. A run of ink is one step, a reduced pixel at most one more.
void reduceLine(const BYTE* line, std::size_t n, std::size_t k, BYTE* out, std::size_t outBytes)
{
    std::fill(out, out + outBytes, BYTE(0));
    for (std::size_t a = nextPixel(line, 0, n, true); a < n;) {
        const std::size_t b = nextPixel(line, a, n, false); // the run is [a, b)
        const std::size_t last = (b - 1) / k;
        blacken(out, a / k, last);
        a = nextPixel(line, std::max(b, (last + 1) * k), n, true);
    }
}

// Eight rows of eight bits (the first row in the top byte, its first bit on top) turned into eight
// columns: byte r of the result holds bit r of each row, the first row's on top.
std::uint64_t transposeBits(std::uint64_t x)
{
    std::uint64_t t = (x ^ (x >> 7)) & 0x00AA00AA00AA00AAu;
    x = x ^ t ^ (t << 7);
    t = (x ^ (x >> 14)) & 0x0000CCCC0000CCCCu;
    x = x ^ t ^ (t << 14);
    t = (x ^ (x >> 28)) & 0x00000000F0F0F0F0u;
    return x ^ t ^ (t << 28);
}

// Writes a page's stored rows, as ink, into its DIB: the stored rows that fall into one line of the
// DIB (a DIB row, or a DIB column of a page stored turned) are ORed together, turned end to end when
// the page is mirrored and reduced by the page's factor, a word at a time; a DIB row takes the line
// as it stands, and the columns of a page stored turned are gathered eight at a time, the DIB's
// bytes across, and written a byte to a row. A line of white is never written, so the DIB takes
// memory only in the rows that hold ink. The work is a pass over the stored rows' words and one
// over the DIB's, whatever the page holds.
class BilevelPage {
public:
    BilevelPage(std::uint16_t orientation, std::uint32_t width, std::uint32_t height, std::uint32_t k, BYTE* bits,
                std::size_t stride, std::uint32_t dibWidth, std::uint32_t dibHeight)
        : m_orientation(orientation), m_width(width), m_height(height), m_k(k), m_bits(bits), m_stride(stride),
          m_dibHeight(dibHeight), m_transposed(transposedOrientation(orientation)),
          m_mirrored(width > 1 && (m_transposed ? place(orientation, 0, 0, width, height).y
                                                : place(orientation, 0, 0, width, height).x) == width - 1),
          m_group(inkBytes(width), 0), m_lineBytes(inkBytes(m_transposed ? dibHeight : dibWidth)),
          m_reduced(oddPart(k) > 1 ? m_lineBytes : 0, 0), m_columns(m_transposed ? 8 * m_lineBytes : 0, 0),
          m_touched(dibHeight, false)
    {}

    // The bytes of a row's ink as add() takes it: whole 8-byte words.
    static std::size_t inkBytes(std::uint32_t width) { return (std::size_t(width) + 63) / 64 * 8; }

    // The bytes of the buffers beside the row: a reduced line and eight DIB columns.
    std::size_t bufferBytes() const { return m_group.size() + m_reduced.size() + m_columns.size(); }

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

    void finish()
    {
        flush();
        writeColumns();
    }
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
    // `k` without its factors of 2, which halveLine takes.
    static std::uint32_t oddPart(std::uint32_t k) { return k >> std::countr_zero(k); }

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
        BYTE* line = m_group.data();
        std::size_t words = m_group.size() / 8;
        if (m_mirrored)
            mirrorLine(line, words, m_width);
        std::size_t n = m_width;
        for (std::uint32_t k = m_k; k % 2 == 0; k /= 2) {
            words = halveLine(line, words);
            n = (n + 1) / 2;
        }
        if (!m_reduced.empty()) {
            reduceLine(line, n, oddPart(m_k), m_reduced.data(), m_reduced.size());
            line = m_reduced.data();
        }
        if (!m_transposed) {
            BYTE* row = dibRow(m_line);
            for (std::size_t i = 0; i < m_stride; ++i)
                row[i] |= line[i];
        } else {
            if (m_columnsAny && m_line / 8 != m_column)
                writeColumns();
            m_column = m_line / 8;
            m_columnsAny = true;
            BYTE* column = m_columns.data() + (m_line % 8) * m_lineBytes;
            for (std::size_t i = 0; i < m_lineBytes; ++i)
                column[i] |= line[i];
        }
        std::fill(m_group.begin(), m_group.end(), BYTE(0));
        m_any = false;
    }

    // Writes the eight DIB columns gathered (the bits of DIB byte m_column of each row), eight rows
    // at a time.
    void writeColumns()
    {
        if (!m_columnsAny)
            return;
        for (std::size_t i = 0; i < m_lineBytes; ++i) {
            std::uint64_t rows = 0; // column c's byte i in byte c, the first column's on top
            for (std::size_t c = 0; c < 8; ++c)
                rows = (rows << 8) | m_columns[c * m_lineBytes + i];
            if (rows == 0)
                continue;
            const std::uint64_t across = transposeBits(rows);
            for (std::size_t r = 0; r < 8; ++r)
                if (const auto bits = BYTE(across >> (56 - 8 * r)))
                    dibRow(std::uint32_t(8 * i + r))[m_column] |= bits;
        }
        std::fill(m_columns.begin(), m_columns.end(), BYTE(0));
        m_columnsAny = false;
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
    std::size_t m_lineBytes;     // a line of the DIB (a row, or a column of a page stored turned)
    std::vector<BYTE> m_reduced; // the line reduced by an odd factor
    std::vector<BYTE> m_columns; // eight DIB columns of a page stored turned, a line each
    std::size_t m_column = 0;    // the DIB byte of every row they go into
    bool m_columnsAny = false;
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
    BilevelPage page(orientation, width, height, k, table + 8, stride, dibWidth, dibHeight);
    const std::uint64_t flip = photometric == PHOTOMETRIC_MINISBLACK ? ~std::uint64_t(0) : 0;
    const BYTE lastMask = width % 8 ? BYTE(0xFF << (8 - width % 8)) : BYTE(0xFF);
    std::vector<BYTE> ink(BilevelPage::inkBytes(width));
    context.filledBytes += kInfoHeaderSize + 8 + ink.size() + page.bufferBytes();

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
