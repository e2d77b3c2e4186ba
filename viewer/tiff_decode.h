// Decoding the first image of a TIFF into a packed DIB, for the imaging kit (image_kit.cpp): 1-bit
// pages row by row into a 1-bit DIB (tiff_bilevel.cpp, LZW strips a chunk of rows at a time in
// tiff_lzw_strip.cpp), grey and colour images a few rows or a tile at a time into an 8- or 24-bit DIB
// (tiff_colour.cpp), a second reader that decodes one strip or tile a few rows at a time from its
// coded bytes where they lie in the file (tiff_strile_strip.cpp), and the checks that refuse a coding
// whose data cannot describe the picture its header claims, before anything is decoded
// (tiff_codings.cpp).
//
// Each decoder writes the DIB's rows as it decodes them: the DIB starts as the system's zero pages
// (ZeroPageAllocator), so the rows a header claims but its data never reaches take no memory.
#pragma once

#include "viewer/dib.h"
#include "viewer/memory_tiff.h"

#include <tiffio.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace vantor::viewer::tiffkit {

// What libtiff reported for one TIFF handle (its first error and its first warning: a fax row
// that ends early is only a warning), and the kit's own reason for refusing the image.
struct TiffDiagnostics {
    bool failed = false;
    std::string first;
    std::string firstWarning;
    std::string reason;
    int refusal = 0; // the result that goes with `reason`
};

// One load's decoding: what went wrong, and the bytes of the picture's rows and of the decoding
// buffers it filled (what the load costs in memory; libtiff's own buffers not counted).
struct DecodeContext {
    TiffDiagnostics diagnostics;
    std::uint64_t filledBytes = 0;
};

struct DecodedImage {
    long width = 0; // the picture's own size, whatever the DIB holds
    long height = 0;
    std::uint32_t bits = 0;
    HDIB dib; // the picture; for a 1-bit page beyond the kit's bound, a copy reduced by a whole factor
};

// Opens a TIFF held in memory with the kit's limits on libtiff, its errors and warnings reported
// into `diagnostics` (which, like `source`, must outlive it); null when libtiff refuses it.
TIFF* openTiff(const char* name, MemoryTiffSource& source, TiffDiagnostics& diagnostics);

struct TiffCloser {
    void operator()(TIFF* tif) const { TIFFClose(tif); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

// Records a refusal's reason (the first one wins) and gives its result code.
int refuse(TiffDiagnostics& diagnostics, int result, std::string why);
// "W x H pixels".
std::string pixels(std::uint64_t width, std::uint64_t height);

// A packed DIB of zeros with its header (biClrUsed = `colours`); null when it cannot be sized or has
// no rows or no columns.
HDIB newDib(std::uint32_t width, std::uint32_t height, unsigned bits, DWORD colours);
void storeColour(BYTE* quad, BYTE red, BYTE green, BYTE blue);

// Orientations 5-8 store the picture's columns as rows.
bool transposedOrientation(std::uint16_t orientation);
// Where pixel (x, y) of the stored w x h image lands in the picture, by the orientation tag; the
// picture's top-left is (0, 0).
struct Placement {
    std::uint32_t x;
    std::uint32_t y;
};
Placement place(std::uint16_t orientation, std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h);

// The fax codecs code every row in at least one bit (the rows after their data are blank rows).
bool faxCompression(std::uint16_t compression);

// The rows of each strip: RowsPerStrip, where a missing, zero or larger value means one strip.
std::uint32_t stripRows(TIFF* tif, std::uint32_t height);

// A 1-bit min-is-white or min-is-black page.
int decodeBilevel(TIFF* tif, std::uint32_t width, std::uint32_t height, std::uint16_t photometric,
                  std::uint16_t orientation, DecodeContext& context, DecodedImage& out);
// Any other image libtiff's RGBA conversion takes.
int decodeColour(TIFF* tif, std::uint32_t width, std::uint32_t height, std::uint16_t orientation,
                 std::uint16_t photometric, DecodeContext& context, DecodedImage& out);

// How a reader of one strip or tile describes it: `rows` rows of `width` pixels of `samples` samples
// of `bitsPerSample` bits, in one strip.
struct StripShape {
    std::uint32_t width = 0, rows = 0;
    std::uint16_t bitsPerSample = 8, samples = 1;
};

// A second reader of one strip or tile of a TIFF (tiff_strile_strip.cpp): a directory of its own,
// put in front of the first reader's bytes, describes the strile's coded bytes as one strip of
// `shape`, with the first reader's coding, its options (predictor, sample format, fax options), byte
// and bit order (and a 1-bit page's photometric), so that libtiff decodes it a row at a time (a tile
// it would decode whole). libtiff decodes the coded bytes where they lie in the file, without a copy,
// unless their bits are stored in reverse order (it copies them to reverse them); uncompressed bytes
// it reads a few rows at a time. Of the strile's coded bytes, at most `codedLimit` are taken.
class StrileStrip {
public:
    StrileStrip(TIFF* tif, std::uint32_t strile, const StripShape& shape,
                std::uint64_t codedLimit = std::numeric_limits<std::uint64_t>::max());
    StrileStrip(const StrileStrip&) = delete;
    StrileStrip& operator=(const StrileStrip&) = delete;

    // Null when it cannot be made (the strile's bytes out of the file, offsets past 32 bits); then
    // failure() says why.
    TIFF* tif() const { return m_tif.get(); }
    const std::string& failure() const { return m_failure; }
    // Passes its first error on to `diagnostics`, unless they hold one already.
    void report(TiffDiagnostics& diagnostics) const;

private:
    std::vector<unsigned char> m_head; // the header and directory
    MemoryTiffSource m_source;
    TiffDiagnostics m_diagnostics;
    std::string m_failure;
    TiffHandle m_tif; // closed first: it reads the three above
};

// One strip of a 1-bit LZW page, decoded a chunk of its bytes at a time (libtiff's LZW costs some 2
// microseconds a call, tiff_lzw_strip.cpp): a strip of up to 4 MB whole in one call, a larger one
// through a reader of its own (StrileStrip), whose directory describes the strip's coded bytes as rows
// of a chunk's bytes. Chunks divide the strip's bytes, so that none ends past its data.
class LzwStripReader {
public:
    // Strip `strip` of `tif`, of which `bytes` are to be decoded (its rows times a row's bytes).
    LzwStripReader(TIFF* tif, std::uint32_t strip, std::uint64_t bytes);
    LzwStripReader(const LzwStripReader&) = delete;
    LzwStripReader& operator=(const LzwStripReader&) = delete;

    // False for a strip to read row by row instead: one whose coded bytes are not all in the file
    // (libtiff then fails it as it reads it).
    bool ready() const;
    // True when only the first kMaxBilevelLzwCopiedBytes of the strip's coded bytes are decoded: a
    // chunk that next() cannot decode then asks for the strip to be read row by row.
    bool cut() const { return m_cut; }
    // The bytes each next() decodes.
    std::size_t chunkBytes() const { return std::size_t(m_chunkBytes); }
    // Decodes the strip's next chunk into `into`; false when libtiff cannot, its first error then
    // in `diagnostics`.
    bool next(BYTE* into, TiffDiagnostics& diagnostics);

private:
    TIFF* m_tif;
    std::uint32_t m_strip;
    std::uint64_t m_bytes;
    std::uint64_t m_chunkBytes = 0;
    bool m_whole = false;
    bool m_cut = false;
    std::uint32_t m_next = 0;              // the chunk next() decodes
    std::unique_ptr<StrileStrip> m_chunks; // the strip as rows of a chunk's bytes
};

// 0 when the image's data can describe the picture its header claims at its coding's densest;
// else the refusal (kKitDecodeFailed, or kKitUnsupportedCompression for a coding without a bound).
int checkCoding(TIFF* tif, std::uint32_t width, std::uint32_t height, std::uint16_t photometric, bool bilevel,
                TiffDiagnostics& diagnostics);

} // namespace vantor::viewer::tiffkit
