// Device-independent bitmaps: a packed DIB (the header, the colour table and the pixel bits in one
// block, as a ".BMP" file holds them after its 14-byte file header) and the functions the picture
// classes, the viewer and the control share: read and write bitmap files, measure a block, build a
// palette from its colour table. Painting and the conversion from an image live in dib_paint.h.
//
// A block is shared: a picture keeps it alive as long as it shows it (the kit's bitmaps too), so a
// caller that drops its reference never leaves another holder with freed bytes. The measuring
// functions take the block as a span and never read outside it: a header the span cannot hold
// gives 0, and a colour table that runs past the end gives no bits.
#pragma once

#include "base/win32_types.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

class QImage;

namespace vantor::gdi {
class Dc;
struct Rect;
} // namespace vantor::gdi

namespace vantor::viewer {

// The bytes of a packed DIB: a block of fixed size, zeros unless made from bytes. A large block is
// mapped from the system's zero pages, so that it takes memory only where it is written: the
// imaging kit sizes a page's block before decoding its rows, and the rows a forged header claims but
// its data never reaches cost nothing.
class DibBlock {
public:
    using value_type = BYTE;
    using size_type = std::size_t;
    using iterator = BYTE*;
    using const_iterator = const BYTE*;

    DibBlock() = default;
    explicit DibBlock(std::size_t size); // throws std::bad_alloc
    DibBlock(std::size_t size, BYTE value);
    template <std::forward_iterator It>
    DibBlock(It first, It last) : DibBlock(std::size_t(std::distance(first, last)))
    {
        std::copy(first, last, m_bytes);
    }
    DibBlock(const DibBlock& other);
    DibBlock& operator=(const DibBlock& other);
    DibBlock(DibBlock&& other) noexcept;
    DibBlock& operator=(DibBlock&& other) noexcept;
    ~DibBlock();

    BYTE* data() { return m_bytes; }
    const BYTE* data() const { return m_bytes; }
    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    BYTE* begin() { return m_bytes; }
    BYTE* end() { return m_bytes + m_size; }
    const BYTE* begin() const { return m_bytes; }
    const BYTE* end() const { return m_bytes + m_size; }
    BYTE& operator[](std::size_t i) { return m_bytes[i]; }
    BYTE operator[](std::size_t i) const { return m_bytes[i]; }

    // Ranges of bytes [first, second) known to be zero without being read: a decoder that fills a
    // large block row by row records the rows it never wrote, so that drawing passes over them
    // without mapping their pages. Sorted, not overlapping; a writer that puts anything into such a
    // range first clears them (setZeroRanges({})).
    void setZeroRanges(std::vector<std::pair<std::size_t, std::size_t>> ranges) { m_zero = std::move(ranges); }
    bool knownZero(std::size_t offset, std::size_t length) const;

    // Gives back bytes [offset, offset + length) that are no longer needed: they read as zeros from
    // then on, and the whole pages among them of a mapped block take no memory until written again.
    void discard(std::size_t offset, std::size_t length);

private:
    BYTE* m_bytes = nullptr;
    std::size_t m_size = 0;
    std::vector<std::pair<std::size_t, std::size_t>> m_zero;
};

// A packed DIB, or null for none.
using HDIB = std::shared_ptr<DibBlock>;

inline constexpr DWORD kInfoHeaderSize = 40; // BITMAPINFOHEADER
inline constexpr DWORD kCoreHeaderSize = 12; // BITMAPCOREHEADER
inline constexpr std::size_t kFileHeaderSize = 14;
inline constexpr WORD kBitmapFileType = 0x4D42; // "BM"
inline constexpr DWORD kCompressionRle8 = 1;
inline constexpr DWORD kCompressionRle4 = 2;

// The Windows information header, in host order (the block holds it little-endian).
struct BITMAPINFOHEADER {
    DWORD biSize = 0;
    LONG biWidth = 0;
    LONG biHeight = 0;
    WORD biPlanes = 0;
    WORD biBitCount = 0;
    DWORD biCompression = 0;
    DWORD biSizeImage = 0;
    LONG biXPelsPerMeter = 0;
    LONG biYPelsPerMeter = 0;
    DWORD biClrUsed = 0;
    DWORD biClrImportant = 0;
};

// Writes `header` as the 40 little-endian bytes of a block's header.
void storeInfoHeader(const BITMAPINFOHEADER& header, BYTE* to);
// Reads the 40-byte header at the start of a block that holds at least 40 bytes.
BITMAPINFOHEADER loadInfoHeader(const BYTE* from);

struct PaletteEntry {
    BYTE red = 0;
    BYTE green = 0;
    BYTE blue = 0;
    BYTE flags = 0;
    bool operator==(const PaletteEntry&) const = default;
};

// A logical palette: a colour table that a DIB is painted through. On a true-colour display
// realising it changes nothing, so it is the table alone.
class CPalette {
public:
    bool attached() const { return m_attached; }
    const std::vector<PaletteEntry>& entries() const { return m_entries; }
    void Attach(std::vector<PaletteEntry> entries);
    void DeleteObject();

    // The 256-entry halftone palette made for the screen: the 6 x 6 x 6 colour cube and 40 greys.
    static std::vector<PaletteEntry> halftoneEntries();

private:
    std::vector<PaletteEntry> m_entries;
    bool m_attached = false;
};

class CDIB {
public:
    // bitmap = ReadDIBFile(fileName); no palette, which counts as borrowed.
    explicit CDIB(const std::string& fileName);
    // bitmap = BitmapToDIB(bitmap, palette); with a palette, keeps it (borrowed), else makes an
    // empty palette object of its own. Defined with the drawing functions (dib_paint.cpp).
    CDIB(const QImage& bitmap, std::shared_ptr<CPalette> palette);
    CDIB(const CDIB&) = delete;
    CDIB& operator=(const CDIB&) = delete;
    ~CDIB();

    // (width, height) of the bitmap; (0, 0) without one.
    std::pair<LONG, LONG> Dimensions() const;
    // PaintDIB and DrawDIB with the bitmap and palette (dib_paint.cpp).
    int Paint(gdi::Dc& dc, const gdi::Rect& destination, const gdi::Rect& source) const;
    int Draw(gdi::Dc& dc, const gdi::Rect& destination, const gdi::Rect& source) const;
    // 1 after writing the file; 4 (after the warning "WID-DIB-5 %s ") when it cannot be created;
    // 0 when the bitmap cannot be written or a write fails.
    int Save(const std::string& fileName) const;

    const HDIB& bitmap() const { return m_bitmap; }
    const std::shared_ptr<CPalette>& palette() const { return m_palette; }
    bool paletteBorrowed() const { return m_paletteBorrowed; }

    // The packed DIB of a bitmap file, or null. Warnings: "WID-DIB-7 %s " (cannot open),
    // "WID-DIB-8" (no "BM" file header), "WID-DIB-9 %s" (a read error). A short file gives null
    // silently.
    static HDIB ReadDIBFile(const std::string& fileName);
    // The packed DIB of an image (1, 4 or 8 bits through the palette's colours, else 24), or null
    // with the warnings "DIB-2: Invalid Bitmap Handle", "DIB-4: Unable to retreive Bitmap Bits".
    // Defined in dib_paint.cpp.
    static HDIB BitmapToDIB(const QImage& bitmap, const CPalette* palette);
    // True for a block whose header size is 40 or 12; a null block gives false silently, any other
    // header the warning "WID-dib-1".
    static bool IsBitmap(const HDIB& block);
    static void CloseDIBFile(HDIB& block);
    // Paint the source rectangle S of the block (picture pixels, top row 0) into the logical
    // rectangle D, without smoothing. PaintDIB copies unscaled when D and S have one size and the
    // context maps logical units to device pixels one to one (not a printer), else stretches; line
    // art (dibIsLineArt) drawn smaller than its pixels is averaged into grey instead, so that thin
    // lines stay visible;
    // DrawDIB always copies unscaled. The number of scan lines drawn, or 0 (no block, a block that
    // cannot be decoded, a failed drawing). The palette changes nothing on a true-colour surface.
    // Defined in dib_paint.cpp.
    static int PaintDIB(gdi::Dc& dc, const HDIB& block, const CPalette* palette, const gdi::Rect& destination,
                        const gdi::Rect& source);
    static int DrawDIB(gdi::Dc& dc, const HDIB& block, const CPalette* palette, const gdi::Rect& destination,
                       const gdi::Rect& source);
    // Attaches the block's colour table to `palette`, or a halftone palette for a block without
    // one; false for a null block or a colour table that runs past its end.
    static bool CreateDIBPalette(const HDIB& block, CPalette& palette);

    // The pixel bits: after the header (its first 32-bit field) and the colour table; null when
    // they would lie past the end of the block.
    static const BYTE* FindDIBBits(std::span<const BYTE> dib);
    // Width and height from a 40-byte or 12-byte header; 0 for any other.
    static LONG DIBWidth(std::span<const BYTE> dib);
    static LONG DIBHeight(std::span<const BYTE> dib);
    // Colour-table bytes: colours x 4 (information header) or x 3 (core header).
    static std::size_t PaletteSize(std::span<const BYTE> dib);
    // biClrUsed when not 0, else by the bit count: 1 -> 2, 4 -> 16, 8 -> 256, other -> 0.
    static DWORD DIBNumColors(std::span<const BYTE> dib);
    // An information header (size 40, planes 1) with the bits rounded up to 1, 4, 8 or 24 and the
    // image size of the padded rows.
    static void InitBitmapInfoHeader(BITMAPINFOHEADER& header, DWORD width, DWORD height, int bits);
    // Writes a bitmap file (file header, then the block) for a block with an information header,
    // storing the recomputed image size of an uncompressed bitmap into the block; 1 when written,
    // 0 otherwise.
    static int WriteDIB(const HDIB& block, std::FILE* file);

private:
    HDIB m_bitmap;
    std::shared_ptr<CPalette> m_palette;
    bool m_paletteBorrowed = true;
};

// The header size (first 32-bit field) of a block, 0 when it cannot hold one.
DWORD dibHeaderSize(std::span<const BYTE> dib);

// Byte count of one row of `width` pixels at `bits` per pixel, padded to 32 bits; 0 when it does
// not fit in 32 bits.
std::uint64_t dibStride(std::uint64_t width, unsigned bits);

// The largest bitmap the viewer decodes: a side of at most 65536 pixels and at most 2^28 pixels in
// all, or 2^31 at 1 bit a pixel (256 MB: an A0 drawing scanned at 1000 dpi is 1.5 x 10^9 pixels).
// A run-length picture is decoded whole before it is drawn, so a header that claims more would
// make a small file allocate gigabytes; uncompressed rows are decoded as they are drawn.
inline constexpr std::int64_t kMaxDibSide = std::int64_t(1) << 16;
inline constexpr std::int64_t kMaxDibPixels = std::int64_t(1) << 28;
inline constexpr std::int64_t kMaxBilevelDibPixels = std::int64_t(1) << 31;

// False for a 40- or 12-byte header that the block cannot hold whole, or whose width is not
// positive, whose height is 0 or whose size passes the limits above (a height of -2^31 included);
// true for any other header (an unknown header size is IsBitmap's to refuse).
bool dibDimensionsAcceptable(std::span<const BYTE> dib);
// The limits above in words, for the block's bit count ("65536 a side or 2^28 in all").
std::string dibSizeLimitText(std::span<const BYTE> dib);

// Why the bytes of a bitmap file (its 14-byte file header first) give no bitmap ReadDIBFile and
// IsBitmap accept, in words for a command line ("the header claims 32767 x 32767 pixels, more than
// ..."); empty when they give one.
std::string dibFileProblem(std::span<const BYTE> file);

} // namespace vantor::viewer
