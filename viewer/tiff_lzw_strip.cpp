// A 1-bit LZW strip decoded in chunks of many rows. libtiff decodes LZW a call at a time, and each
// call starts by walking back along the code string the previous one stopped inside: up to 3839
// entries, some 2 microseconds a call whatever the row's width. A white page's strings are that
// long, so that a page of 2^23 narrow rows read a row a call takes 16 s. Read a chunk of rows a
// call, the same codes decode to the same bytes in a few hundred thousand calls at most.
#include "viewer/tiff_decode.h"

#include "viewer/image_kit.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace vantor::viewer::tiffkit {

namespace {

// A strip of up to this many decoded bytes is decoded whole, in one call; a larger one in chunks
// that divide it, of about 1 MB (2^20) and at most kMaxBilevelLzwChunkBytes.
constexpr std::uint64_t kWholeStripBytes = std::uint64_t(4) << 20;
constexpr double kChunkTargetLog2 = 20;
static_assert(kMaxBilevelLzwChunkBytes >= kMaxBilevelRowBytes, "chunks are chosen among divisors up to 2^23");

// The divisor of `bytes` nearest 1 MB (by ratio) among those up to 2^23. A strip decodes to 2^29
// bytes at most, its rows (2^23 at most) times a row's bytes (as many), so each prime factor p of
// `bytes` is at most 2^23; for the largest divisor D up to 2^23 and any prime p of bytes / D, D * p
// is above 2^23 and p <= D, so D > 2^11.5: a chunk is 2,897 bytes at least.
std::uint64_t chunkBytesFor(std::uint64_t bytes)
{
    std::uint64_t best = 1;
    double bestDistance = std::numeric_limits<double>::infinity();
    auto consider = [&](std::uint64_t d) {
        const double distance = std::abs(std::log2(double(d)) - kChunkTargetLog2);
        if (d <= kMaxBilevelLzwChunkBytes && distance < bestDistance) {
            best = d;
            bestDistance = distance;
        }
    };
    for (std::uint64_t d = 1; d * d <= bytes; ++d) {
        if (bytes % d == 0) {
            consider(d);
            consider(bytes / d);
        }
    }
    return best;
}

void put16(std::vector<unsigned char>& out, std::uint16_t v)
{
    out.push_back(static_cast<unsigned char>(v));
    out.push_back(static_cast<unsigned char>(v >> 8));
}

void put32(std::vector<unsigned char>& out, std::uint32_t v)
{
    put16(out, static_cast<std::uint16_t>(v));
    put16(out, static_cast<std::uint16_t>(v >> 16));
}

} // namespace

LzwStripReader::LzwStripReader(TIFF* tif, std::uint32_t strip, std::uint64_t bytes, DecodeContext& context)
    : m_tif(tif), m_strip(strip), m_bytes(bytes), m_context(context)
{
    if (bytes <= kWholeStripBytes) {
        m_chunkBytes = bytes;
        m_whole = true;
        return;
    }
    // The coded bytes must lie in the file: a strip past its end is read row by row, which fails
    // as libtiff fails it. More than kMaxBilevelLzwCopiedBytes of them each decode to fewer than 32
    // bytes (a strip decodes to 2^29 at most): short strings, which libtiff reads row by row quickly.
    const std::uint64_t fileSize = TIFFGetSizeProc(tif)(TIFFClientdata(tif));
    const std::uint64_t offset = TIFFGetStrileOffset(tif, strip);
    const std::uint64_t coded = TIFFGetStrileByteCount(tif, strip);
    if (coded == 0 || coded > kMaxBilevelLzwCopiedBytes || offset > fileSize || coded > fileSize - offset)
        return;
    std::uint16_t fillOrder = FILLORDER_MSB2LSB;
    TIFFGetFieldDefaulted(tif, TIFFTAG_FILLORDER, &fillOrder);
    m_chunkBytes = chunkBytesFor(bytes);

    // A little-endian header and one directory: a 1-bit image of bytes / chunk rows of a chunk's
    // bytes in one strip, the strip's coded bytes behind it.
    struct Entry {
        std::uint16_t tag, type;
        std::uint32_t value;
    };
    constexpr std::uint16_t kShort = 3, kLong = 4;
    constexpr std::uint32_t kEntries = 11;
    const std::uint32_t dataOffset = 8 + 2 + 12 * kEntries + 4;
    const auto rows = std::uint32_t(bytes / m_chunkBytes);
    const Entry entries[kEntries] = {
        {TIFFTAG_IMAGEWIDTH, kLong, std::uint32_t(m_chunkBytes * 8)},
        {TIFFTAG_IMAGELENGTH, kLong, rows},
        {TIFFTAG_BITSPERSAMPLE, kShort, 1},
        {TIFFTAG_COMPRESSION, kShort, COMPRESSION_LZW},
        {TIFFTAG_PHOTOMETRIC, kShort, PHOTOMETRIC_MINISBLACK},
        {TIFFTAG_FILLORDER, kShort, fillOrder},
        {TIFFTAG_STRIPOFFSETS, kLong, dataOffset},
        {TIFFTAG_SAMPLESPERPIXEL, kShort, 1},
        {TIFFTAG_ROWSPERSTRIP, kLong, rows},
        {TIFFTAG_STRIPBYTECOUNTS, kLong, std::uint32_t(coded)},
        {TIFFTAG_PLANARCONFIG, kShort, PLANARCONFIG_CONTIG},
    };
    std::vector<unsigned char> head = {'I', 'I'};
    put16(head, 42);
    put32(head, 8);
    put16(head, kEntries);
    for (const Entry& e : entries) {
        put16(head, e.tag);
        put16(head, e.type);
        put32(head, 1);
        if (e.type == kShort) {
            put16(head, std::uint16_t(e.value));
            put16(head, 0);
        } else {
            put32(head, e.value);
        }
    }
    put32(head, 0);
    try {
        m_block = DibBlock(head.size() + std::size_t(coded));
    } catch (const std::bad_alloc&) {
        return;
    }
    std::memcpy(m_block.data(), head.data(), head.size());
    if (TIFFReadRawStrip(tif, strip, m_block.data() + head.size(), tmsize_t(coded)) != tmsize_t(coded))
        return;
    m_context.filledBytes += m_block.size();
    m_source = {m_block.data(), toff_t(m_block.size()), 0};
    m_chunks.reset(openTiff(TIFFFileName(tif), m_source, m_diagnostics));
    m_diagnostics = {}; // what it said of its own directory is no fault of the file's
}

bool LzwStripReader::ready() const
{
    return m_whole || m_chunks != nullptr;
}

bool LzwStripReader::next(BYTE* into, TiffDiagnostics& diagnostics)
{
    bool ok;
    if (m_whole) {
        ok = TIFFReadEncodedStrip(m_tif, m_strip, into, tmsize_t(m_bytes)) == tmsize_t(m_bytes);
    } else {
        ok = TIFFReadScanline(m_chunks.get(), into, m_next, 0) >= 0;
        if (m_diagnostics.failed && !diagnostics.failed) {
            diagnostics.failed = true;
            diagnostics.first = m_diagnostics.first;
        }
    }
    ++m_next;
    return ok && !diagnostics.failed;
}

} // namespace vantor::viewer::tiffkit
