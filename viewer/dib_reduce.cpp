#include "viewer/dib_reduce.h"

#include "viewer/dib.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

namespace vantor::viewer {

namespace {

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

// True for an uncompressed 24-bit block whose stored pixels all have red = green = blue: a line
// drawing saved in colour. Only the rows the block holds are looked at; a colour photograph stops
// the scan at its first coloured pixel.
bool allPixelsGrey(std::span<const BYTE> dib, DWORD header)
{
    if (header == kInfoHeaderSize && (dib[16] | dib[17] | dib[18] | dib[19]) != 0)
        return false; // bit fields or another coding
    const LONG width = CDIB::DIBWidth(dib);
    const BYTE* pixels = CDIB::FindDIBBits(dib);
    const std::uint64_t stride = dibStride(std::uint64_t(std::max<LONG>(width, 0)), 24);
    if (!pixels || width <= 0 || stride == 0)
        return false;
    const std::uint64_t rows = std::uint64_t(dib.data() + dib.size() - pixels) / stride;
    for (std::uint64_t y = 0; y < rows; ++y) {
        const BYTE* row = pixels + y * stride;
        for (LONG x = 0; x < width; ++x, row += 3)
            if (row[0] != row[1] || row[1] != row[2])
                return false;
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
    if (bits == 24)
        return allPixelsGrey(dib, header);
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

// The reduction over rows of 1, 4, 8 or 24 (grey) bits per pixel that `rowAt` gives (top row
// first).
template <typename RowAt>
QImage reduceRows(int bits, const std::vector<std::uint32_t>& dark, RowAt rowAt, const QRect& part, QSize target)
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
        std::uint64_t rows = 0;
        for (; y < height && row[std::size_t(y)] == ty; ++y, ++rows) {
            const uchar* line = rowAt(part.top() + y);
            if (bits == 1) {
                addMonoRow(line, part.left(), width, column, dark, ink);
            } else if (bits == 4) {
                addNibbleRow(line, part.left(), width, column, dark, ink);
            } else if (bits == 24) { // grey pixels: blue = green = red
                const uchar* from = line + 3 * part.left();
                for (int x = 0; x < width; ++x)
                    ink.add(column[std::size_t(x)], 255u - from[3 * x]);
            } else if (bits == 32) { // grey 32-bit pixels of a decoded image
                const auto* from = reinterpret_cast<const QRgb*>(line) + part.left();
                for (int x = 0; x < width; ++x)
                    ink.add(column[std::size_t(x)], 255u - unsigned(qGray(from[x])));
            } else {
                const uchar* from = line + part.left();
                for (int x = 0; x < width; ++x)
                    ink.add(column[std::size_t(x)], dark[from[x]]);
            }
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

QImage reduceDibByArea(std::span<const BYTE> dib, const QRect& source, QSize target)
{
    const DWORD header = dibHeaderSize(dib);
    if ((header != kInfoHeaderSize && header != kCoreHeaderSize) || dib.size() < header ||
        !dibDimensionsAcceptable(dib) || !dibIsLineArt(dib))
        return {};
    const bool info = header == kInfoHeaderSize;
    const WORD bits = info ? WORD(dib[14] | dib[15] << 8) : WORD(dib[10] | dib[11] << 8);
    if (info && (dib[16] | dib[17] << 8 | dib[18] << 16 | dib[19] << 24) != 0)
        return {}; // compressed: decoded the usual way
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24)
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
        bits, dark, [&](int y) { return pixels + std::size_t(bottomUp ? height - 1 - y : y) * std::size_t(stride); },
        part, target);
}

} // namespace vantor::viewer
