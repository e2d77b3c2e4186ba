// Packed DIBs and Qt images: the image a block shows (through Qt's BMP reader) and the block of an
// image (CDIB::BitmapToDIB, defined in dib_image.cpp).
#pragma once

#include "viewer/dib.h"

#include <QImage>

#include <cstdint>

namespace vantor::viewer {

// The rows of a block's picture that its pixel data can fill, decoded, and where they sit. A
// header may claim far more rows than the bytes after it hold (a few hundred bytes claiming
// 16384 x 16384); only the rows the data reaches are decoded, the rest of the picture is
// `background` (what a file cut short shows: colour index 0, or black for true colour).
struct DibPicture {
    QImage rows; // the decoded band, the picture's full width; null when the data fills no row
    int top = 0; // picture row (top row 0) of the band's first row
    QSize size;  // the whole picture
    QRgb background = qRgb(0, 0, 0);

    // No picture at all: the block cannot be decoded.
    bool isNull() const { return size.isEmpty(); }
    bool whole() const { return !rows.isNull() && top == 0 && rows.height() == size.height(); }
};

// The band of a packed DIB with a 40- or 12-byte header (any bit depth and compression Qt's BMP
// reader takes: 1, 4, 8, 16, 24, 32 bits, RLE4, RLE8, bit fields). An indexed image always has a
// colour table of 2^bits entries: indexes past the file's table are black. Null for a block that
// is no bitmap, whose colour table runs past its end, or that Qt cannot decode.
DibPicture decodeDib(const HDIB& block);

// The whole picture, top row first: the band with the background around it. It allocates the whole
// picture, so it is for pictures known to be small; painting goes through decodeDib.
QImage dibToImage(const HDIB& block);

// The most bytes decodeDib may allocate for a block: a copy of the block and the band of rows its
// pixel data can fill at the densest coding its compression has (RLE: 255 pixels in two bytes).
std::uint64_t dibDecodeLimit(std::span<const BYTE> dib);
// The bytes the last decodeDib on this thread allocated (the block's copy and the band).
std::uint64_t dibLastDecodeBytes();

} // namespace vantor::viewer
