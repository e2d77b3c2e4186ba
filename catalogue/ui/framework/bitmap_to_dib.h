// The second edition's logo as a packed device-independent bitmap: the bitmap's colours reduced to
// at most 8 bits per pixel through a palette (the default palette when none is given), as the
// printout stretches it onto the page.
#pragma once

#include "viewer/dib.h"

#include <QImage>
#include <QList>

namespace kvo::ui {

// The 20 colours of the default palette (DEFAULT_PALETTE), in order.
const QList<QRgb>& DefaultPaletteColours();

// The packed DIB of `bitmap`: a 40-byte header (its width and height, 1 plane, 1, 4 or 8 bits by
// the bitmap's depth, BI_RGB), the colour table and the bottom-up rows; null for a null bitmap.
// The colours are those of `palette`, or of the default palette.
vantor::viewer::HDIB BitmapToDIB(const QImage& bitmap, const QList<QRgb>* palette = nullptr);

} // namespace kvo::ui
