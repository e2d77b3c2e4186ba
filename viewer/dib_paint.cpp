// Painting packed DIBs through a device context.
#include "viewer/dib.h"
#include "viewer/dib_bands.h"
#include "viewer/dib_image.h"
#include "viewer/dib_reduce.h"

#include "gdi/dc.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>

namespace vantor::viewer {

namespace {

constexpr int kColorOnColor = 3; // COLORONCOLOR: stretching drops lines, no smoothing

QRect sourceRect(const gdi::Rect& source)
{
    return QRect(source.left, source.top, source.right - source.left, source.bottom - source.top);
}

// The background under the rows a block's data does not fill, over the logical rectangle D.
void fillBackground(gdi::Dc& dc, const DibPicture& picture, const gdi::Rect& destination)
{
    const QRgb c = picture.background;
    dc.fillRect(destination, gdi::Brush::solid(gdi::rgb(BYTE(qRed(c)), BYTE(qGreen(c)), BYTE(qBlue(c)))));
}

// Copies S unscaled to D's top-left (SetDIBitsToDevice over the whole bitmap height); the number
// of scan lines set, or 0.
int copyUnscaled(gdi::Dc& dc, const DibPicture& picture, const gdi::Rect& destination, const gdi::Rect& source)
{
    if (picture.whole()) {
        const QImage part = picture.bands.front().rows.copy(sourceRect(source));
        if (part.isNull() || !dc.drawImage(destination.left, destination.top, part))
            return 0;
        return picture.size.height();
    }
    const QRect wanted = sourceRect(source);
    fillBackground(
        dc, picture,
        {destination.left, destination.top, destination.left + wanted.width(), destination.top + wanted.height()});
    for (const DibBand& b : picture.bands) {
        const QRect band(0, b.top, picture.size.width(), b.rows.height());
        const QRect shown = wanted.intersected(band);
        if (shown.isEmpty())
            continue;
        const QImage part = b.rows.copy(shown.translated(0, -b.top));
        if (part.isNull() || !dc.drawImage(destination.left + shown.left() - wanted.left(),
                                           destination.top + shown.top() - wanted.top(), part))
            return 0;
    }
    return picture.size.height();
}

// Stretches S into D (StretchDIBits with SRCCOPY); the number of scan lines copied, or 0. Rows the
// block's data does not fill are the background, each band of decoded rows goes where S maps it.
int stretch(gdi::Dc& dc, const DibPicture& picture, const gdi::Rect& destination, const gdi::Rect& source)
{
    if (picture.whole())
        return dc.stretchBlt(destination, picture.bands.front().rows, sourceRect(source)) ? source.bottom - source.top
                                                                                          : 0;
    fillBackground(dc, picture, destination);
    const int sourceHeight = source.bottom - source.top;
    if (sourceHeight == 0)
        return 0;
    const int destinationHeight = destination.bottom - destination.top;
    auto mapY = [&](int y) {
        return destination.top + int(std::int64_t(y - source.top) * destinationHeight / sourceHeight);
    };
    for (const DibBand& b : picture.bands) {
        const int top = std::max(source.top, b.top);
        const int bottom = std::min(source.bottom, b.top + b.rows.height());
        if (top >= bottom)
            continue;
        const gdi::Rect part{destination.left, mapY(top), destination.right, mapY(bottom)};
        const QRect from(source.left, top - b.top, source.right - source.left, bottom - top);
        if (part.bottom != part.top && !dc.stretchBlt(part, b.rows, from))
            return 0;
    }
    return sourceHeight;
}

// Line art drawn smaller than its pixels: COLORONCOLOR would drop whole rows and columns and with
// them most thin lines, so S is averaged into the device pixels D covers and then placed one to
// one. An uncompressed block that holds all its rows is reduced straight from its bits; any other
// from its decoded bands (`decode` gives them), the rows its data does not fill as background, so
// that a large run-length drawing keeps its lines as a small one does. False when the picture is not
// reduced on this device (the caller stretches).
template <typename Decode>
bool paintReducedLineArt(gdi::Dc& dc, const HDIB& block, Decode decode, const gdi::Rect& destination,
                         const gdi::Rect& source)
{
    if (!dibIsLineArt(*block))
        return false;
    const gdi::Rect device = dc.lpToDp(destination);
    const int width = std::abs(device.right - device.left), height = std::abs(device.bottom - device.top);
    const QRect part = sourceRect(source);
    if (width >= part.width() && height >= part.height())
        return false;
    // A reduction along one axis only still averages that axis; the other keeps its pixels.
    const QSize target(std::min(width, part.width()), std::min(height, part.height()));
    QImage reduced = reduceDibByArea(*block, part, target);
    if (reduced.isNull() && !decode().isNull())
        reduced = reduceByArea(decode(), part, target);
    return !reduced.isNull() && dc.stretchBlt(destination, reduced, reduced.rect());
}

} // namespace

int CDIB::PaintDIB(gdi::Dc& dc, const HDIB& block, const CPalette*, const gdi::Rect& destination,
                   const gdi::Rect& source)
{
    if (!block)
        return 0;
    dc.setStretchBltMode(kColorOnColor);
    const bool sameSize = destination.right - destination.left == source.right - source.left &&
                          destination.bottom - destination.top == source.bottom - source.top;
    const gdi::Point corner{destination.right, destination.bottom};
    const gdi::Point mapped = dc.lpToDp(corner);
    // A printer or a zoomed context maps the corner elsewhere and always stretches.
    const bool unscaled = sameSize && mapped.x == corner.x && mapped.y == corner.y && !dc.isPrinter();
    // A palette needs no realising on a true-colour surface.
    std::optional<DibPicture> picture;
    auto decode = [&]() -> const DibPicture& {
        if (!picture)
            picture = decodeDib(block);
        return *picture;
    };
    if (!unscaled && paintReducedLineArt(dc, block, decode, destination, source))
        return source.bottom - source.top;
    // Uncompressed rows are decoded a band at a time as they are drawn, never the whole picture.
    if (dibPaintsByBands(*block))
        return unscaled ? copyDibBands(dc, block, destination, source)
                        : stretchDibBands(dc, block, destination, source);
    if (decode().isNull())
        return 0;
    if (unscaled)
        return copyUnscaled(dc, *picture, destination, source);
    return stretch(dc, *picture, destination, source);
}

int CDIB::DrawDIB(gdi::Dc& dc, const HDIB& block, const CPalette*, const gdi::Rect& destination,
                  const gdi::Rect& source)
{
    if (!block)
        return 0;
    dc.setStretchBltMode(kColorOnColor);
    if (dibPaintsByBands(*block))
        return copyDibBands(dc, block, destination, source);
    const DibPicture picture = decodeDib(block);
    if (picture.isNull())
        return 0;
    return copyUnscaled(dc, picture, destination, source);
}

int CDIB::Paint(gdi::Dc& dc, const gdi::Rect& destination, const gdi::Rect& source) const
{
    return PaintDIB(dc, m_bitmap, m_palette.get(), destination, source);
}

int CDIB::Draw(gdi::Dc& dc, const gdi::Rect& destination, const gdi::Rect& source) const
{
    return DrawDIB(dc, m_bitmap, m_palette.get(), destination, source);
}

} // namespace vantor::viewer
