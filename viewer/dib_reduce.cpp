#include "viewer/dib_reduce.h"

#include "viewer/dib.h"
#include "viewer/dib_image.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <optional>
#include <vector>

namespace vantor::viewer {

namespace {

constexpr DWORD kBitFields = 3; // BI_BITFIELDS: channel masks after the header

// Darkness (255 - grey) of each colour-table entry of the image; index values past the table are
// black, as the painting draws them.
std::vector<std::uint32_t> darknessTable(const QImage& image, int entries)
{
    std::vector<std::uint32_t> dark(std::size_t(entries), 255);
    const QList<QRgb> table = image.colorTable();
    for (int i = 0; i < entries && i < table.size(); ++i)
        dark[std::size_t(i)] = std::uint32_t(255 - qGray(table[i]));
    return dark;
}

// For each of `count` source positions, the target cell it falls into (position x target / count).
std::vector<int> cellOf(int count, int target)
{
    std::vector<int> cell(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        cell[std::size_t(i)] = int(std::int64_t(i) * target / count);
    return cell;
}

// The darkness sums and the darkest pixel of each target column over the rows of one target row.
struct CellInk {
    std::vector<std::uint64_t> sums;
    std::vector<std::uint32_t> darkest;

    void add(int cell, std::uint32_t dark)
    {
        sums[std::size_t(cell)] += dark;
        darkest[std::size_t(cell)] = std::max(darkest[std::size_t(cell)], dark);
    }
};

// Adds the darkness of one source row of a 1-bit image to its target columns; whole bytes that
// fall into one column are counted by their set bits.
void addMonoRow(const uchar* line, int left, int width, const std::vector<int>& column,
                const std::vector<std::uint32_t>& dark, CellInk& ink)
{
    int x = 0;
    while (x < width) {
        const int bit = left + x;
        if ((bit & 7) == 0 && x + 8 <= width && column[std::size_t(x)] == column[std::size_t(x + 7)]) {
            const unsigned byte = line[bit >> 3];
            const unsigned ones = unsigned(std::popcount(byte));
            const auto cell = std::size_t(column[std::size_t(x)]);
            ink.sums[cell] += std::uint64_t(ones) * dark[1] + std::uint64_t(8 - ones) * dark[0];
            if (ones > 0)
                ink.darkest[cell] = std::max(ink.darkest[cell], dark[1]);
            if (ones < 8)
                ink.darkest[cell] = std::max(ink.darkest[cell], dark[0]);
            x += 8;
            continue;
        }
        const unsigned value = (line[bit >> 3] >> (7 - (bit & 7))) & 1u;
        ink.add(column[std::size_t(x)], dark[value]);
        ++x;
    }
}

// The colour channels of an uncompressed 16-, 24- or 32-bit block: the red, green and blue masks
// of a pixel read as a little-endian number, and how many bytes of masks precede the pixels. A
// block without bit fields holds 5-5-5 (16 bits) or 8-8-8 (24 and 32 bits); bit fields (16 and 32
// bits) are three masks after the 40-byte header, which the pixels follow (the reader takes them
// from there, past the bits' offset that counts no colour table).
struct ChannelMasks {
    std::array<DWORD, 3> masks{};
    std::size_t skip = 0;
};

std::optional<ChannelMasks> channelMasks(std::span<const BYTE> dib, DWORD header, WORD bits)
{
    const DWORD compression =
        header == kInfoHeaderSize ? DWORD(dib[16] | dib[17] << 8 | dib[18] << 16 | DWORD(dib[19]) << 24) : 0;
    if (compression == 0)
        return ChannelMasks{bits == 16 ? std::array<DWORD, 3>{0x7C00, 0x03E0, 0x001F}
                                       : std::array<DWORD, 3>{0xFF0000, 0xFF00, 0xFF},
                            0};
    if (compression != kBitFields || bits == 24 || dib.size() < std::size_t(kInfoHeaderSize) + 12)
        return std::nullopt;
    ChannelMasks channels;
    for (std::size_t i = 0; i < 3; ++i) {
        const BYTE* m = dib.data() + kInfoHeaderSize + 4 * i;
        channels.masks[i] = DWORD(m[0] | m[1] << 8 | m[2] << 16 | DWORD(m[3]) << 24);
    }
    channels.skip = 12;
    return channels;
}

// True for an uncompressed 16-, 24- or 32-bit block whose stored pixels are all grey: a line
// drawing saved in colour. A pixel is grey when its three channels agree to the precision of the
// narrowest (5-6-5 green is compared by its top five bits). Only the rows the block holds are
// looked at; a colour photograph stops the scan at its first coloured pixel.
bool allPixelsGrey(std::span<const BYTE> dib, DWORD header, WORD bits)
{
    const auto channels = channelMasks(dib, header, bits);
    if (!channels)
        return false;
    const std::array<DWORD, 3>& masks = channels->masks;
    std::array<int, 3> shift{}, precision{};
    for (std::size_t i = 0; i < 3; ++i) {
        const DWORD mask = masks[i];
        if (mask == 0 || (bits < 32 && mask >> bits != 0))
            return false;
        shift[i] = std::countr_zero(mask);
        precision[i] = std::popcount(mask);
        if (precision[i] < 32 && (mask >> shift[i]) + 1 != DWORD(1) << precision[i])
            return false; // not one run of bits: no channel a picture is drawn from
    }
    const int narrowest = std::min({precision[0], precision[1], precision[2]});
    const LONG width = CDIB::DIBWidth(dib);
    const BYTE* pixels = CDIB::FindDIBBits(dib);
    const std::uint64_t stride = dibStride(std::uint64_t(std::max<LONG>(width, 0)), bits);
    if (!pixels || width <= 0 || stride == 0 || std::size_t(dib.data() + dib.size() - pixels) < channels->skip)
        return false;
    pixels += channels->skip;
    const std::size_t bytes = bits / 8;
    const std::uint64_t rows = std::uint64_t(dib.data() + dib.size() - pixels) / stride;
    for (std::uint64_t y = 0; y < rows; ++y) {
        const BYTE* pixel = pixels + y * stride;
        for (LONG x = 0; x < width; ++x, pixel += bytes) {
            DWORD value = 0;
            for (std::size_t b = 0; b < bytes; ++b)
                value |= DWORD(pixel[b]) << (8 * b);
            DWORD channel[3];
            for (std::size_t i = 0; i < 3; ++i)
                channel[i] = ((value & masks[i]) >> shift[i]) >> (precision[i] - narrowest);
            if (channel[0] != channel[1] || channel[1] != channel[2])
                return false;
        }
    }
    return true;
}

} // namespace

bool dibIsLineArt(std::span<const BYTE> dib)
{
    const DWORD header = dibHeaderSize(dib);
    if ((header != kInfoHeaderSize && header != kCoreHeaderSize) || dib.size() < header)
        return false;
    const WORD bits = header == kInfoHeaderSize ? WORD(dib[14] | dib[15] << 8) : WORD(dib[10] | dib[11] << 8);
    if (bits == 1)
        return true;
    if (bits == 16 || bits == 24 || bits == 32)
        return allPixelsGrey(dib, header, bits);
    if (bits != 4 && bits != 8)
        return false;
    const DWORD colours = CDIB::DIBNumColors(dib);
    const std::size_t entry = header == kInfoHeaderSize ? 4 : 3;
    if (colours == 0 || header + std::uint64_t(colours) * entry > dib.size())
        return false;
    for (DWORD i = 0; i < colours; ++i) {
        const BYTE* quad = dib.data() + header + i * entry; // blue, green, red
        if (quad[0] != quad[1] || quad[1] != quad[2])
            return false;
    }
    return true;
}

namespace {

// Adds the darkness of one source row of 4-bit pixels (two to a byte, the first in the high bits).
void addNibbleRow(const uchar* line, int left, int width, const std::vector<int>& column,
                  const std::vector<std::uint32_t>& dark, CellInk& ink)
{
    for (int x = 0; x < width; ++x) {
        const int at = left + x;
        const unsigned value = (line[at >> 1] >> ((at & 1) ? 0 : 4)) & 0x0Fu;
        ink.add(column[std::size_t(x)], dark[value]);
    }
}

// The grey of a reduced cell: its mean darkness, but never lighter than three quarters of its
// darkest pixel, so that a one-pixel line crossing a cell of any size stays a visible line (black
// ink gives grey 64 at most) while an area of ink keeps its mean.
uchar reducedGrey(std::uint64_t sum, std::uint64_t area, std::uint32_t darkest)
{
    const std::uint64_t mean = area ? (sum + area / 2) / area : 0;
    const std::uint64_t dark = std::max<std::uint64_t>(mean, (std::uint64_t(darkest) * 3 + 2) / 4);
    return uchar(255 - std::min<std::uint64_t>(dark, 255));
}

// The reduction over rows of 1, 4, 8, 24 (grey) or 32 (QRgb) bits per pixel that `rowAt` gives
// (top row first). A row for which `rowAt` gives no pixels is one of darkness `blank` throughout:
// zeros of a block known to be clear, or the background between the bands of a picture, added
// once a cell for all such rows of a target row.
template <typename RowAt>
QImage reduceRows(int bits, const std::vector<std::uint32_t>& dark, RowAt rowAt, const QRect& part, QSize target,
                  std::uint32_t blank = 0)
{
    const int width = part.width(), height = part.height();
    const std::vector<int> column = cellOf(width, target.width());
    const std::vector<int> row = cellOf(height, target.height());
    std::vector<std::uint64_t> columnCount(std::size_t(target.width()), 0);
    for (int c : column)
        ++columnCount[std::size_t(c)];

    QImage out(target, QImage::Format_Grayscale8);
    if (out.isNull())
        return {};
    CellInk ink{std::vector<std::uint64_t>(std::size_t(target.width())),
                std::vector<std::uint32_t>(std::size_t(target.width()))};
    int y = 0;
    for (int ty = 0; ty < target.height(); ++ty) {
        std::fill(ink.sums.begin(), ink.sums.end(), 0);
        std::fill(ink.darkest.begin(), ink.darkest.end(), 0);
        std::uint64_t rows = 0, blankRows = 0;
        for (; y < height && row[std::size_t(y)] == ty; ++y, ++rows) {
            const uchar* line = rowAt(part.top() + y);
            if (!line) {
                ++blankRows;
            } else if (bits == 1) {
                addMonoRow(line, part.left(), width, column, dark, ink);
            } else if (bits == 4) {
                addNibbleRow(line, part.left(), width, column, dark, ink);
            } else if (bits == 24) { // grey pixels: blue = green = red
                const uchar* from = line + 3 * part.left();
                for (int x = 0; x < width; ++x)
                    ink.add(column[std::size_t(x)], 255u - from[3 * x]);
            } else if (bits == 32) { // 32-bit pixels of a decoded image or a block, read by their grey
                const auto* from = reinterpret_cast<const QRgb*>(line) + part.left();
                for (int x = 0; x < width; ++x)
                    ink.add(column[std::size_t(x)], 255u - unsigned(qGray(from[x])));
            } else {
                const uchar* from = line + part.left();
                for (int x = 0; x < width; ++x)
                    ink.add(column[std::size_t(x)], dark[from[x]]);
            }
        }
        if (blankRows > 0)
            for (int tx = 0; tx < target.width(); ++tx) {
                ink.sums[std::size_t(tx)] += columnCount[std::size_t(tx)] * blankRows * blank;
                ink.darkest[std::size_t(tx)] = std::max(ink.darkest[std::size_t(tx)], blank);
            }
        uchar* to = out.scanLine(ty);
        for (int tx = 0; tx < target.width(); ++tx)
            to[tx] = reducedGrey(ink.sums[std::size_t(tx)], columnCount[std::size_t(tx)] * rows,
                                 ink.darkest[std::size_t(tx)]);
    }
    return out;
}

bool reducible(const QRect& part, QSize target)
{
    return !part.isEmpty() && !target.isEmpty() && target.width() <= part.width() && target.height() <= part.height();
}

} // namespace

QImage reduceByArea(const QImage& image, const QRect& source, QSize target)
{
    const QRect part = source.intersected(image.rect());
    if (!reducible(part, target))
        return {};
    const bool mono = image.format() == QImage::Format_Mono;
    if (mono || image.format() == QImage::Format_Indexed8)
        return reduceRows(
            mono ? 1 : 8, darknessTable(image, mono ? 2 : 256), [&image](int y) { return image.constScanLine(y); },
            part, target);
    // Any other format is read as 32-bit colour, of which the grey is taken.
    const QImage colour = image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32
                              ? image
                              : image.convertToFormat(QImage::Format_RGB32);
    if (colour.isNull())
        return {};
    return reduceRows(
        32, {}, [&colour](int y) { return colour.constScanLine(y); }, part, target);
}

QImage reduceByArea(const DibPicture& picture, const QRect& source, QSize target)
{
    if (picture.whole())
        return reduceByArea(picture.bands.front().rows, source, target);
    const QRect part = source.intersected(QRect(QPoint(0, 0), picture.size));
    if (!reducible(part, target))
        return {};
    // Bands of one decoding share a format; one that is neither 1 nor 8 bits through a table is
    // read as 32-bit colour, as a whole image is. Each band is converted on its own, so that no
    // copy of the whole picture is made.
    const QImage::Format format = picture.bands.empty() ? QImage::Format_RGB32 : picture.bands.front().rows.format();
    const bool mono = format == QImage::Format_Mono, indexed = format == QImage::Format_Indexed8;
    std::vector<QImage> colour;
    if (!mono && !indexed)
        for (const DibBand& band : picture.bands) {
            const QImage& rows = band.rows;
            colour.push_back(rows.format() == QImage::Format_RGB32 || rows.format() == QImage::Format_ARGB32
                                 ? rows
                                 : rows.convertToFormat(QImage::Format_RGB32));
            if (colour.back().isNull())
                return {};
        }
    const std::vector<std::uint32_t> dark =
        mono || indexed ? darknessTable(picture.bands.front().rows, mono ? 2 : 256) : std::vector<std::uint32_t>{};
    // Rows no band holds show `background`: colour index 0 of an indexed picture, black otherwise.
    const std::uint32_t blank = std::uint32_t(255 - qGray(picture.background));
    std::size_t band = 0;
    auto rowAt = [&](int y) -> const uchar* {
        // Rows are asked for top to bottom.
        while (band < picture.bands.size() && picture.bands[band].top + picture.bands[band].rows.height() <= y)
            ++band;
        if (band == picture.bands.size() || y < picture.bands[band].top)
            return nullptr;
        const QImage& rows = mono || indexed ? picture.bands[band].rows : colour[band];
        return rows.constScanLine(y - picture.bands[band].top);
    };
    return reduceRows(mono ? 1 : indexed ? 8 : 32, dark, rowAt, part, target, blank);
}

namespace {

QImage reduceBlock(std::span<const BYTE> dib, const DibBlock* block, const QRect& source, QSize target)
{
    const DWORD header = dibHeaderSize(dib);
    if ((header != kInfoHeaderSize && header != kCoreHeaderSize) || dib.size() < header ||
        !dibDimensionsAcceptable(dib) || !dibIsLineArt(dib))
        return {};
    const bool info = header == kInfoHeaderSize;
    const WORD bits = info ? WORD(dib[14] | dib[15] << 8) : WORD(dib[10] | dib[11] << 8);
    if (info && (dib[16] | dib[17] << 8 | dib[18] << 16 | dib[19] << 24) != 0)
        return {}; // compressed: decoded the usual way
    // 32-bit pixels (blue, green, red, unused) are read as QRgb, which has that byte order only
    // on a little-endian machine; 16 bits are decoded first.
    const bool quads = bits == 32 && std::endian::native == std::endian::little;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && !quads)
        return {};
    const LONG width = CDIB::DIBWidth(dib), signedHeight = CDIB::DIBHeight(dib);
    const LONG height = signedHeight < 0 ? -signedHeight : signedHeight;
    const QRect part = source.intersected(QRect(0, 0, width, height));
    const BYTE* pixels = CDIB::FindDIBBits(dib);
    const std::uint64_t stride = dibStride(std::uint64_t(width), bits);
    if (!pixels || stride == 0 || !reducible(part, target))
        return {};
    // Every row of the part must lie inside the block; a short block is decoded the usual way.
    const std::uint64_t available = std::uint64_t(dib.data() + dib.size() - pixels);
    if (std::uint64_t(height) * stride > available)
        return {};
    const DWORD colours = CDIB::DIBNumColors(dib);
    const std::size_t entry = info ? 4 : 3;
    std::vector<std::uint32_t> dark(256, 255);
    for (DWORD i = 0; i < colours && i < 256; ++i) {
        const BYTE* quad = dib.data() + header + i * entry; // blue, green, red
        dark[i] = std::uint32_t(255 - qGray(quad[2], quad[1], quad[0]));
    }
    const bool bottomUp = signedHeight > 0;
    return reduceRows(
        bits, dark,
        [&](int y) -> const BYTE* {
            const BYTE* row = pixels + std::size_t(bottomUp ? height - 1 - y : y) * std::size_t(stride);
            return block && block->knownZero(std::size_t(row - dib.data()), std::size_t(stride)) ? nullptr : row;
        },
        part, target, bits <= 8 ? dark[0] : 255u); // zeros: index 0, or black
}

} // namespace

QImage reduceDibByArea(std::span<const BYTE> dib, const QRect& source, QSize target)
{
    return reduceBlock(dib, nullptr, source, target);
}

QImage reduceDibByArea(const DibBlock& block, const QRect& source, QSize target)
{
    return reduceBlock(block, &block, source, target);
}

} // namespace vantor::viewer
