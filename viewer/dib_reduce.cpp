#include "viewer/dib_reduce.h"

#include "viewer/dib.h"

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

// Adds the darkness of one source row of a 1-bit image to the sums of its target columns; whole
// bytes that fall into one column are counted by their set bits.
void addMonoRow(const uchar* line, int left, int width, const std::vector<int>& column,
                const std::vector<std::uint32_t>& dark, std::vector<std::uint64_t>& sums)
{
    int x = 0;
    while (x < width) {
        const int bit = left + x;
        if ((bit & 7) == 0 && x + 8 <= width && column[std::size_t(x)] == column[std::size_t(x + 7)]) {
            const unsigned byte = line[bit >> 3];
            const unsigned ones = unsigned(std::popcount(byte));
            sums[std::size_t(column[std::size_t(x)])] += std::uint64_t(ones) * dark[1] + std::uint64_t(8 - ones) * dark[0];
            x += 8;
            continue;
        }
        const unsigned value = (line[bit >> 3] >> (7 - (bit & 7))) & 1u;
        sums[std::size_t(column[std::size_t(x)])] += dark[value];
        ++x;
    }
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
                  const std::vector<std::uint32_t>& dark, std::vector<std::uint64_t>& sums)
{
    for (int x = 0; x < width; ++x) {
        const int at = left + x;
        const unsigned value = (line[at >> 1] >> ((at & 1) ? 0 : 4)) & 0x0Fu;
        sums[std::size_t(column[std::size_t(x)])] += dark[value];
    }
}

// The reduction over rows of 1, 4 or 8 bits per pixel that `rowAt` gives (top row first).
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
    std::vector<std::uint64_t> sums(std::size_t(target.width()));
    int y = 0;
    for (int ty = 0; ty < target.height(); ++ty) {
        std::fill(sums.begin(), sums.end(), 0);
        std::uint64_t rows = 0;
        for (; y < height && row[std::size_t(y)] == ty; ++y, ++rows) {
            const uchar* line = rowAt(part.top() + y);
            if (bits == 1) {
                addMonoRow(line, part.left(), width, column, dark, sums);
            } else if (bits == 4) {
                addNibbleRow(line, part.left(), width, column, dark, sums);
            } else {
                const uchar* from = line + part.left();
                for (int x = 0; x < width; ++x)
                    sums[std::size_t(column[std::size_t(x)])] += dark[from[x]];
            }
        }
        uchar* to = out.scanLine(ty);
        for (int tx = 0; tx < target.width(); ++tx) {
            const std::uint64_t area = columnCount[std::size_t(tx)] * rows;
            const std::uint64_t mean = area ? (sums[std::size_t(tx)] + area / 2) / area : 0;
            to[tx] = uchar(255 - std::min<std::uint64_t>(mean, 255));
        }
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
    const bool mono = image.format() == QImage::Format_Mono;
    if ((!mono && image.format() != QImage::Format_Indexed8) || !reducible(part, target))
        return {};
    return reduceRows(mono ? 1 : 8, darknessTable(image, mono ? 2 : 256),
                      [&image](int y) { return image.constScanLine(y); }, part, target);
}

QImage reduceDibByArea(std::span<const BYTE> dib, const QRect& source, QSize target)
{
    const DWORD header = dibHeaderSize(dib);
    if ((header != kInfoHeaderSize && header != kCoreHeaderSize) || dib.size() < header || !dibDimensionsAcceptable(dib)
        || !dibIsLineArt(dib))
        return {};
    const bool info = header == kInfoHeaderSize;
    const WORD bits = info ? WORD(dib[14] | dib[15] << 8) : WORD(dib[10] | dib[11] << 8);
    if (info && (dib[16] | dib[17] << 8 | dib[18] << 16 | dib[19] << 24) != 0)
        return {}; // compressed: decoded the usual way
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
    return reduceRows(bits, dark,
                      [&](int y) { return pixels + std::size_t(bottomUp ? height - 1 - y : y) * std::size_t(stride); },
                      part, target);
}

} // namespace vantor::viewer
