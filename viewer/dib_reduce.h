// Reducing line art: a bilevel or grey picture shown smaller than its pixels is averaged over the
// area each device pixel covers, but never lighter than three quarters of the darkest ink in that
// area, so that a one-pixel line stays a dark line at any factor instead of vanishing with the rows
// and columns that plain stretching drops, or fading into a light grey shared between two cells.
#pragma once

#include <QImage>
#include <QRect>
#include <QSize>

#include <span>

#include "viewer/dib.h"

#include "base/win32_types.h"

namespace vantor::viewer {

// True for a packed DIB whose picture is line art: 1 bit per pixel, up to 8 bits through a colour
// table that holds only greys, or uncompressed 16, 24 or 32 bits (bit fields too) whose pixels are
// all grey.
bool dibIsLineArt(std::span<const BYTE> dib);

// The `source` part of `image` reduced to `target` pixels (a Format_Grayscale8 image), each the mean
// grey of the source pixels that fall into it, darkened to three quarters of the darkest of them;
// a null image for an empty part or a target that is empty or larger than the part.
QImage reduceByArea(const QImage& image, const QRect& source, QSize target);

struct DibPicture;

// The same over a picture decoded into bands of rows (decodeDib), the rows between the bands its
// background: a picture whose data fills only some of its rows is reduced as one that fills them all.
QImage reduceByArea(const DibPicture& picture, const QRect& source, QSize target);

// The same straight from an uncompressed line-art DIB (1, 4, 8, 24 or 32 bits) that holds all its rows,
// without decoding the whole picture first; a null image for any other block.
QImage reduceDibByArea(std::span<const BYTE> dib, const QRect& source, QSize target);
// The same for a block, passing over the rows it knows are zero (DibBlock::knownZero) unread.
QImage reduceDibByArea(const DibBlock& block, const QRect& source, QSize target);

} // namespace vantor::viewer
