#include "viewer/dib_bands.h"

#include "viewer/dib_image.h"

#include "base/byte_order.h"

#include "gdi/dc.h"

#include <QImage>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace vantor::viewer {

namespace {

// Pixels decoded at a time: one band of about 4 MB as 32-bit colour.
constexpr std::int64_t kBandPixels = std::int64_t(1) << 20;

// The rows of an uncompressed block that holds all of them, as images: each picture row (top row 0)
// from its stored row.
class BlockRows {
public:
    explicit BlockRows(std::span<const BYTE> dib)
    {
        const DWORD header = dibHeaderSize(dib);
        const bool info = header == kInfoHeaderSize;
        m_width = CDIB::DIBWidth(dib);
        const std::int64_t signedHeight = info ? std::int32_t(le32(dib.data() + 8)) : CDIB::DIBHeight(dib);
        m_height = signedHeight < 0 ? -signedHeight : signedHeight;
        m_bottomUp = signedHeight > 0;
        m_bits = info ? unsigned(dib[14] | dib[15] << 8) : unsigned(dib[10] | dib[11] << 8);
        m_pixels = CDIB::FindDIBBits(dib);
        m_stride = dibStride(std::uint64_t(m_width), m_bits);
        if (m_bits <= 8) {
            // The file's colours, opaque, and black for every index past them.
            const std::size_t entry = info ? 4 : 3;
            const std::size_t colours = std::min<std::size_t>(CDIB::DIBNumColors(dib), 256);
            for (std::size_t i = 0; i < colours; ++i) {
                const BYTE* quad = dib.data() + header + i * entry; // blue, green, red[, reserved]
                m_table.push_back(qRgb(quad[2], quad[1], quad[0]));
            }
            m_table.resize(256, qRgb(0, 0, 0));
        }
    }

    std::int64_t width() const { return m_width; }
    std::int64_t height() const { return m_height; }

    // Columns [left, right) of the given picture rows, row i of the image from rows[i]; rows and
    // columns outside the picture are zero.
    QImage rows(std::int64_t left, std::int64_t right, std::span<const std::int64_t> rows) const
    {
        const bool colour = m_bits == 24;
        QImage image(int(right - left), int(rows.size()), colour ? QImage::Format_RGB32 : QImage::Format_Indexed8);
        if (image.isNull())
            return {};
        if (!colour)
            image.setColorTable(m_table);
        image.fill(0);
        const std::int64_t from = std::max<std::int64_t>(left, 0), to = std::min(right, m_width);
        for (std::size_t i = 0; i < rows.size() && from < to; ++i)
            if (rows[i] >= 0 && rows[i] < m_height)
                convert(storedRow(rows[i]), from, to, image.scanLine(int(i)), from - left);
        return image;
    }

private:
    // Pixels [from, to) of a stored row into an image row from column `at` on.
    void convert(const BYTE* in, std::int64_t from, std::int64_t to, uchar* line, std::int64_t at) const
    {
        line += m_bits == 24 ? 4 * at : at;
        switch (m_bits) {
        case 1:
            for (std::int64_t x = from; x < to; ++x)
                *line++ = (in[x >> 3] >> (7 - (x & 7))) & 1;
            break;
        case 4:
            for (std::int64_t x = from; x < to; ++x)
                *line++ = (in[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F;
            break;
        case 8: std::memcpy(line, in + from, std::size_t(to - from)); break;
        default: {
            auto* out = reinterpret_cast<QRgb*>(line);
            for (std::int64_t x = from; x < to; ++x)
                *out++ = qRgb(in[3 * x + 2], in[3 * x + 1], in[3 * x]);
            break;
        }
        }
    }

    const BYTE* storedRow(std::int64_t y) const
    {
        return m_pixels + std::uint64_t(m_bottomUp ? m_height - 1 - y : y) * m_stride;
    }

    std::int64_t m_width = 0, m_height = 0;
    bool m_bottomUp = true;
    unsigned m_bits = 0;
    const BYTE* m_pixels = nullptr;
    std::uint64_t m_stride = 0;
    QList<QRgb> m_table;
};

int bandRows(std::int64_t width)
{
    return int(std::max<std::int64_t>(1, kBandPixels / std::max<std::int64_t>(width, 1)));
}

} // namespace

bool dibPaintsByBands(std::span<const BYTE> dib)
{
    const DWORD header = dibHeaderSize(dib);
    if ((header != kInfoHeaderSize && header != kCoreHeaderSize) || !dibDecodeProblem(dib).empty())
        return false;
    const bool info = header == kInfoHeaderSize;
    const unsigned bits = info ? unsigned(dib[14] | dib[15] << 8) : unsigned(dib[10] | dib[11] << 8);
    const DWORD compression = info ? le32(dib.data() + 16) : 0;
    if (compression != 0 || (bits != 1 && bits != 4 && bits != 8 && bits != 24))
        return false;
    // A block cut short goes through decodeDib, which decodes the rows it holds (never more than
    // the file) and draws them as bands over the background.
    const std::int64_t height = std::abs(std::int64_t(CDIB::DIBHeight(dib)));
    const std::uint64_t held = std::uint64_t(dib.data() + dib.size() - CDIB::FindDIBBits(dib));
    return held / dibStride(std::uint64_t(CDIB::DIBWidth(dib)), bits) >= std::uint64_t(height);
}

int copyDibBands(gdi::Dc& dc, const HDIB& block, const gdi::Rect& destination, const gdi::Rect& source)
{
    const BlockRows picture(*block);
    const std::int64_t width = std::int64_t(source.right) - source.left;
    const std::int64_t height = std::int64_t(source.bottom) - source.top;
    if (width <= 0 || height <= 0)
        return 0;
    const int step = bandRows(width);
    std::vector<std::int64_t> rows;
    for (std::int64_t top = 0; top < height; top += step) {
        rows.clear();
        for (std::int64_t y = top; y < std::min<std::int64_t>(height, top + step); ++y)
            rows.push_back(source.top + y);
        const QImage band = picture.rows(source.left, source.right, rows);
        if (band.isNull() || !dc.drawImage(destination.left, destination.top + int(top), band))
            return 0;
    }
    return int(picture.height());
}

int stretchDibBands(gdi::Dc& dc, const HDIB& block, const gdi::Rect& destination, const gdi::Rect& source)
{
    const BlockRows picture(*block);
    const std::int64_t sourceWidth = std::int64_t(source.right) - source.left;
    const std::int64_t sourceHeight = std::int64_t(source.bottom) - source.top;
    const std::int64_t span = std::int64_t(destination.bottom) - destination.top;
    const std::int64_t rowsDrawn = span < 0 ? -span : span, sign = span < 0 ? -1 : 1;
    if (sourceWidth <= 0 || sourceHeight <= 0)
        return 0;
    // Logical row j of D shows the source row under its centre, taking the upper one where the
    // centre falls on a boundary (as Qt's stretch of a whole image does: at 2 to 1, rows 0, 2, 4 and
    // on); each band of D's rows is drawn from just the rows it shows, so that bands meet exactly.
    const int step = bandRows(sourceWidth);
    std::vector<std::int64_t> rows;
    for (std::int64_t j0 = 0; j0 < rowsDrawn; j0 += step) {
        const std::int64_t j1 = std::min<std::int64_t>(rowsDrawn, j0 + step);
        rows.clear();
        for (std::int64_t j = j0; j < j1; ++j)
            rows.push_back(source.top + ((2 * j + 1) * sourceHeight - 1) / (2 * rowsDrawn));
        const QImage band = picture.rows(source.left, source.right, rows);
        const gdi::Rect part{destination.left, int(destination.top + sign * j0), destination.right,
                             int(destination.top + sign * j1)};
        if (band.isNull() || !dc.stretchBlt(part, band, band.rect()))
            return 0;
    }
    return int(sourceHeight);
}

} // namespace vantor::viewer
