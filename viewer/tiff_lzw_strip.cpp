// A 1-bit LZW strip decoded in chunks of many rows. libtiff decodes LZW a call at a time, and each
// call starts by walking back along the code string the previous one stopped inside: up to 3839
// entries, some 2 microseconds a call whatever the row's width. A white page's strings are that
// long, so that a page of 2^23 narrow rows read a row a call takes 16 s. Read a chunk of rows a
// call, the same codes decode to the same bytes in a few hundred thousand calls at most.
#include "viewer/tiff_decode.h"

#include "viewer/image_kit.h"

#include <cmath>
#include <limits>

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

} // namespace

LzwStripReader::LzwStripReader(TIFF* tif, std::uint32_t strip, std::uint64_t bytes)
    : m_tif(tif), m_strip(strip), m_bytes(bytes)
{
    if (bytes <= kWholeStripBytes) {
        m_chunkBytes = bytes;
        m_whole = true;
        return;
    }
    // Of a strip that claims more than kMaxBilevelLzwCopiedBytes, that many are taken (libtiff copies
    // them to reverse bits stored in the other order): a white page's strip padded past its data
    // decodes from them; the data of a dense one goes on past them, and more than
    // kMaxBilevelLzwCopiedBytes of codes each decode to fewer than 32 bytes (a strip decodes to 2^29
    // at most), short strings which libtiff reads row by row quickly (cut()).
    m_cut = TIFFGetStrileByteCount(tif, strip) > kMaxBilevelLzwCopiedBytes;
    m_chunkBytes = chunkBytesFor(bytes);
    m_chunks = std::make_unique<StrileStrip>(
        tif, strip, StripShape{std::uint32_t(m_chunkBytes * 8), std::uint32_t(bytes / m_chunkBytes), 1, 1},
        kMaxBilevelLzwCopiedBytes);
}

bool LzwStripReader::ready() const
{
    return m_whole || (m_chunks && m_chunks->tif());
}

bool LzwStripReader::next(BYTE* into, TiffDiagnostics& diagnostics)
{
    bool ok;
    if (m_whole) {
        ok = TIFFReadEncodedStrip(m_tif, m_strip, into, tmsize_t(m_bytes)) == tmsize_t(m_bytes);
    } else {
        ok = TIFFReadScanline(m_chunks->tif(), into, m_next, 0) >= 0;
        m_chunks->report(diagnostics);
    }
    ++m_next;
    return ok && !diagnostics.failed;
}

} // namespace vantor::viewer::tiffkit
