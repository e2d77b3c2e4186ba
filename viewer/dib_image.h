// Packed DIBs and Qt images: the image a block shows (through Qt's BMP reader) and the block of an
// image (CDIB::BitmapToDIB, defined in dib_image.cpp).
#pragma once

#include "viewer/dib.h"

#include <QImage>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vantor::viewer {

// One run of decoded rows of a block's picture and where it sits.
struct DibBand {
    QImage rows; // the picture's full width
    int top = 0; // picture row (top row 0) of the band's first row
};

// The rows of a block's picture that its pixel data fills, decoded, and where they sit. A header
// may claim far more rows than the bytes after it hold (a few hundred bytes claiming 16384 x
// 16384); only the rows the data reaches are decoded, the rest of the picture is `background`
// (what a file cut short shows: colour index 0, or black for true colour). Uncompressed data gives
// at most one band; run-length data one band for each stretch of rows its codes put pixels into.
struct DibPicture {
    std::vector<DibBand> bands; // top to bottom, not overlapping; empty when the data fills no row
    QSize size;                 // the whole picture
    QRgb background = qRgb(0, 0, 0);
    std::string problem; // why the block cannot be decoded, when the picture is null

    // No picture at all: the block cannot be decoded.
    bool isNull() const { return size.isEmpty(); }
    bool whole() const
    {
        return bands.size() == 1 && bands.front().top == 0 && bands.front().rows.height() == size.height();
    }
    // The rows decoded in all bands.
    int decodedRows() const;
};

// The bands of a packed DIB with a 40- or 12-byte header (any bit depth and compression Qt's BMP
// reader takes: 1, 4, 8, 16, 24, 32 bits, RLE4, RLE8, bit fields). An indexed image always has a
// colour table of 2^bits entries: indexes past the file's table are black. Null (with its problem
// said) for a block that is no bitmap, whose colour table runs past its end, or that cannot be
// decoded. Run-length data is decoded here, code by code, into the rows its codes reach.
DibPicture decodeDib(const HDIB& block);

// Why decodeDib refuses a block that ReadDIBFile and IsBitmap accept, in words for a command line
// ("a bit count of 7 (only 1, 4, 8, 16, 24 and 32 are read)"); empty when the header is one it
// decodes.
std::string dibDecodeProblem(std::span<const BYTE> dib);

// The whole picture, top row first: the band with the background around it. It allocates the whole
// picture, so it is for pictures known to be small; painting goes through decodeDib.
QImage dibToImage(const HDIB& block);

// The most bytes decodeDib may allocate for a block. Uncompressed: a copy of the block and the
// rows its pixel data can fill. Run-length: the whole picture when it is small
// (kWholeRunLengthBytes), else the rows its codes can put pixels into (one a code, two bytes each)
// and the short gaps between them that are decoded with them.
std::uint64_t dibDecodeLimit(std::span<const BYTE> dib);
// The bytes the last decodeDib on this thread allocated (the block's copy and the band).
std::uint64_t dibLastDecodeBytes();

// A run-length picture of at most this many pixels is decoded whole (one byte a pixel): the size of
// the largest picture drawn unreduced.
inline constexpr std::uint64_t kWholeRunLengthBytes = std::uint64_t(4096) * 4096;

} // namespace vantor::viewer
