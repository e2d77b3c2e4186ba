// Packed DIBs and Qt images: the image a block shows (through Qt's BMP reader) and the block of an
// image (CDIB::BitmapToDIB, defined in dib_image.cpp).
#pragma once

#include "viewer/dib.h"

#include <QImage>

namespace vantor::viewer {

// The picture of a packed DIB with a 40- or 12-byte header (any bit depth and compression Qt's BMP
// reader takes: 1, 4, 8, 16, 24, 32 bits, RLE4, RLE8, bit fields), top row first; a null image for
// a block that is no bitmap, whose colour table runs past its end, or that Qt cannot decode.
QImage dibToImage(const HDIB& block);

} // namespace vantor::viewer
