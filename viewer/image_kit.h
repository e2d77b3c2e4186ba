// The imaging kit: TIFF images decoded by libtiff into packed DIBs, behind the kit's handle-based
// interface that the control and the picture classes call.
//
// Images are kept in a process-wide table and named by small integer handles (HIGEAR); a negative
// or unknown handle is invalid. An image owns one packed DIB (bottom-up, 40-byte header): 1-bit
// images stay 1 bit per pixel, decoded a row at a time (CCITT fax pages are large; rows a fax
// strip's data cannot describe are white); everything else is decoded a few rows (or a tile) at a
// time through libtiff's RGBA conversion, put over white (alpha by its ExtraSamples kind, 16-bit grey
// included) straight into the DIB, 8 bits through a table of greys while every pixel is grey, else
// 24 bits. The DIB's rows take memory only once written, so a header that claims more than its data
// holds costs what the data fills. All eight orientations turn the picture upright. Only the first
// image of a multi-page file is read. The kit reports every image at its own size; a 1-bit page
// beyond kMaxBilevelPixels holds a DIB reduced by a whole factor, which the picture maps back.
//
// Result codes (kit functions and the bound IG_ functions):
//   0 success; 1 a compression libtiff has no codec for, or one the kit does not read (JBIG, LERC);
//   -1 the kit or one of its functions is missing (only through setImageKitMissingForTesting);
//   kKitNotFound, kKitNotTiff, kKitDecodeFailed, kKitTooLarge, kKitBadArgument, kKitNoHandles.
// The kit is used from the user-interface thread; the table is locked all the same.
#pragma once

#include "viewer/dib.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace vantor::viewer {

using HIGEAR = std::int32_t;

inline constexpr int kKitMissing = -1;
inline constexpr int kKitNotFound = -2;
inline constexpr int kKitNotTiff = -3;
inline constexpr int kKitDecodeFailed = -4;
inline constexpr int kKitTooLarge = -5;
inline constexpr int kKitBadArgument = -6;
inline constexpr int kKitNoHandles = -7;
inline constexpr int kKitUnsupportedCompression = 1;

// Colour promotion modes (IG_IP_color_promote).
inline constexpr int kPromoteTo8 = 2;

// A 1-bit page of up to this many pixels (and kMaxDibSide a side) is held whole at 1 bit a pixel:
// 256 MB, an A0 sheet at 1000 dpi. A larger page is decoded into a copy reduced by the smallest
// whole factor that fits, a reduced pixel black when any of its pixels is; the kit still reports
// the page's own size.
inline constexpr std::uint64_t kMaxBilevelPixels = std::uint64_t(1) << 31;
// A 1-bit page is refused with kKitTooLarge, before anything is decoded, when a side is longer than
// the control's 32-bit sizes hold, or when the rows its data describes (all of them, or for a fax
// coding 8 a byte) times their bytes, a row counted as 64 bytes at least, are more than a page of
// 65536 x 65536 decodes: every row is decoded at full width whatever the reduction.
inline constexpr std::uint64_t kMaxBilevelSide = 0x7FFFFFFF;
inline constexpr std::uint64_t kMaxBilevelDecodedRowBytes = kMaxBilevelPixels / 4;
// The rows of a 1-bit page are decoded one at a time (strips) or one row of tiles at a time: a row
// of more bytes than kMaxBilevelRowBytes is refused with kKitTooLarge. A tile of more than
// kMaxBilevelTileBytes, or a row of tiles of more than kMaxBilevelTileRowBytes, is read when the page
// needs it (no side of a tile more than twice the page's, neither more than kMaxBilevelPixels / 8
// bytes) and else refused with kKitTooLarge; a page one tile wide is read from its tile.
inline constexpr std::uint64_t kMaxBilevelRowBytes = std::uint64_t(8) << 20;
inline constexpr std::uint64_t kMaxBilevelTileBytes = std::uint64_t(4) << 20;
inline constexpr std::uint64_t kMaxBilevelTileRowBytes = std::uint64_t(16) << 20;
// An LZW strip (whose decoder costs some 2 microseconds a call) is decoded a chunk of rows at a time:
// whole up to 4 MB of rows, else in chunks of at most 8 MB from its coded bytes where they lie in the
// file, at most 16 MB of them (a strip whose data goes on past them packs fewer rows a byte: it is
// read row by row).
inline constexpr std::uint64_t kMaxBilevelLzwChunkBytes = std::uint64_t(8) << 20;
inline constexpr std::uint64_t kMaxBilevelLzwCopiedBytes = std::uint64_t(16) << 20;
// A grey or colour image whose header claims more than kMaxColourPixels pixels or a side over
// kMaxDibSide (no DIB the viewer paints holds more), or whose DIB's rows, each padded to 4 bytes, would
// take more than kMaxColourDibBytes at the depth it makes (8 bits for grey samples and for a palette's
// pixels while they are grey, else 24), is refused with kKitTooLarge: before any pixel is decoded, or
// for a palette's page at its first coloured pixel. 2^28 pixels, just over an A0 scan at 400 dpi
// (18720 x 13240), take 768 MB as a 24-bit DIB. So is, with kKitDecodeFailed, one any of whose strips
// or tiles has too few bytes to decode to its rows even at its coding's densest (tiff_codings.cpp), and
// with kKitUnsupportedCompression one whose coding has no such bound (JBIG, LERC).
inline constexpr std::uint64_t kMaxColourPixels = std::uint64_t(1) << 28;
inline constexpr std::uint64_t kMaxColourDibBytes = 3 * kMaxColourPixels;
// The DIB is the one copy of the picture the decoding makes: beside it, a few rows as stored (each
// plane of separate planes from a reader of its own, subsampled YCbCr a block row at a time) or one
// tile, and their colours. A stored row (block row, all planes) of more bytes than kMaxColourRowBytes
// is refused with kKitTooLarge. A tile (all planes), or a subsampled YCbCr strip that has to be decoded
// whole (old-style JPEG, block rows that libtiff's rows do not divide, a strip before the last that
// ends inside a block), may take kMaxColourTileBytes, or more when the page needs it: no side more
// than twice the page's (a page padded to one tile) and at most kMaxColourDibBytes; a larger one is
// refused with kKitTooLarge. A tile larger than kMaxColourTileBytes is read a few rows at a time by a
// reader of its own (StrileStrip) when its coding allows (none, LZW, Deflate, LZMA, Zstandard), from
// its coded bytes where they lie in the file (libtiff copies them only to reverse bits stored in the
// other order), else decoded whole and, like such a strip, given back as its rows are converted. An
// image that ends inside a block row is read to that block row's end. The first coloured pixel turns
// the 8-bit DIB into a 24-bit one, giving back the 8-bit rows as it copies them.
inline constexpr std::uint64_t kMaxColourRowBytes = std::uint64_t(8) << 20;
inline constexpr std::uint64_t kMaxColourTileBytes = std::uint64_t(16) << 20;
// The most a grey or colour load of a page in strips or tiles of up to kMaxColourTileBytes fills
// beside its DIB (imageKitLastDecodeBytes): rows as stored, a tile or a strip decoded whole, and at
// most 1 MB of their colours.
inline constexpr std::uint64_t kMaxColourBufferBytes =
    kMaxColourRowBytes + kMaxColourTileBytes + (std::uint64_t(1) << 20);

// The kit's own functions, always present in this build.
int IG_load_file(const char* path, HIGEAR* image);
// `page` and `tile` are accepted for the caller's sake; the first image is read.
int IG_load_mem(const void* bytes, std::size_t size, std::uint32_t page, std::uint32_t tile, HIGEAR* image);
// Non-zero for a live image.
int IG_image_is_valid(HIGEAR image);
int IG_image_dimensions_get(HIGEAR image, long* width, long* height, std::uint32_t* bitsPerPixel);
// A 1-bit image is held as a DIB from the start, so its runs need no further conversion: 0 for a
// live 1-bit image, kKitBadArgument for anything else.
int IG_IP_convert_runs_to_DIB(HIGEAR image);
// Mode kPromoteTo8 raises a 1-bit image to 8 bits per pixel (the same two colours); images of 8
// bits or more are left as they are.
int IG_IP_color_promote(HIGEAR image, int mode);
// The image's packed DIB; it stays valid while the image lives (and while `dib` is held).
int IG_image_DIB_pntr_get(HIGEAR image, HDIB* dib);
int IG_image_delete(HIGEAR image);

// Why the last load on this thread failed, in words for a log or a command line: the check that
// refused the file ("the header claims 100000 x 100000 pixels, ...") or the first error libtiff
// reported; empty after a load that succeeded.
std::string imageKitLastError();

// The bytes the last load on this thread filled for decoding: the DIB's header and the rows it
// wrote, and its row, strip, tile and conversion buffers (not libtiff's own); and the most a 1-bit
// page may take.
std::uint64_t imageKitLastDecodeBytes();
inline constexpr std::uint64_t kMaxBilevelDecodeBytes = kMaxBilevelPixels / 8 + 4 * 65536 + 64 +
                                                        3 * (kMaxBilevelRowBytes + 8) + kMaxBilevelTileBytes +
                                                        kMaxBilevelTileRowBytes + kMaxBilevelLzwChunkBytes + 4096;

// Loads a file through the bound kit (the path is mapped as paths from data are). A result other
// than 0 shows its message box: 1 "File %s\ncontains an unsupported file compression type (LZH)
// and as a result cannot be loaded.", any other "File %s\n cannot be found or loaded.  Please
// check that this file exists and its file type is supported by this product.\nAccusoft error
// code = %d.". Returns the result.
int ImageKitLoadFile(const std::string& path, HIGEAR* image);

// Test hook: while set, the binding behaves as if the kit's library could not be loaded, and
// every bound call returns -1.
void setImageKitMissingForTesting(bool missing);
bool imageKitMissing();

} // namespace vantor::viewer
