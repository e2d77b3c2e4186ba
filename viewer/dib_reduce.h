// Reducing line art: a bilevel or grey picture shown smaller than its pixels is averaged over the
// area each device pixel covers, so that a one-pixel line comes out as a grey line instead of
// vanishing with the rows and columns that plain stretching drops.
#pragma once

#include <QImage>
#include <QRect>
#include <QSize>

#include <span>

#include "base/win32_types.h"

namespace vantor::viewer {

// True for a packed DIB whose picture is line art: 1 bit per pixel, or up to 8 bits through a
// colour table that holds only greys.
bool dibIsLineArt(std::span<const BYTE> dib);

// The `source` part of `image` (Format_Mono or Format_Indexed8) reduced to `target` pixels, each
// the mean grey of the source pixels that fall into it (a Format_Grayscale8 image); a null image
// for another format, an empty part or a target that is empty or larger than the part.
QImage reduceByArea(const QImage& image, const QRect& source, QSize target);

// The same straight from an uncompressed line-art DIB (1, 4 or 8 bits) that holds all its rows,
// without decoding the whole picture first; a null image for any other block.
QImage reduceDibByArea(std::span<const BYTE> dib, const QRect& source, QSize target);

} // namespace vantor::viewer
