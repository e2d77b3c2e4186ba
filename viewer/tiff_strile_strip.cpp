// A second reader of one strip or tile, whose directory of its own describes the strile's coded
// bytes as one strip: libtiff decodes a strip a row at a time, where it decodes a tile only whole and
// an LZW strip only a row a call. The coded bytes stay where they are in the file.
#include "viewer/tiff_decode.h"

#include <algorithm>
#include <limits>

namespace vantor::viewer::tiffkit {

namespace {

constexpr std::uint16_t kShort = 3, kLong = 4;

// A directory entry: `values` of `type`, inline when they take 4 bytes or less.
struct Entry {
    std::uint16_t tag, type;
    std::vector<std::uint32_t> values;
};

// Writes a header and one directory in the byte order libtiff reads `bigEndian` files in; values
// that do not fit their entry follow the directory.
class DirectoryWriter {
public:
    explicit DirectoryWriter(bool bigEndian) : m_bigEndian(bigEndian) {}

    // The header and the directory of `entries` (in the order of their tags).
    std::vector<unsigned char> write(const std::vector<Entry>& entries) const
    {
        std::vector<unsigned char> out;
        out.push_back(m_bigEndian ? 'M' : 'I');
        out.push_back(m_bigEndian ? 'M' : 'I');
        put(out, 42, 2);
        put(out, 8, 4);
        put(out, std::uint32_t(entries.size()), 2);
        const std::uint32_t directoryEnd = 8 + 2 + 12 * std::uint32_t(entries.size()) + 4;
        std::vector<unsigned char> outside; // the values that do not fit their entries
        for (const Entry& e : entries) {
            const unsigned width = e.type == kShort ? 2 : 4;
            put(out, e.tag, 2);
            put(out, e.type, 2);
            put(out, std::uint32_t(e.values.size()), 4);
            if (e.values.size() * width > 4) {
                put(out, directoryEnd + std::uint32_t(outside.size()), 4);
                for (const std::uint32_t v : e.values)
                    put(outside, v, width);
                continue;
            }
            for (const std::uint32_t v : e.values)
                put(out, v, width);
            out.resize(out.size() + 4 - e.values.size() * width, 0);
        }
        put(out, 0, 4);
        out.insert(out.end(), outside.begin(), outside.end());
        return out;
    }

    // The bytes the header and directory of `entries` take.
    static std::uint32_t size(const std::vector<Entry>& entries)
    {
        std::uint32_t bytes = 8 + 2 + 12 * std::uint32_t(entries.size()) + 4;
        for (const Entry& e : entries) {
            const std::uint32_t values = std::uint32_t(e.values.size()) * (e.type == kShort ? 2 : 4);
            if (values > 4)
                bytes += values;
        }
        return bytes;
    }

private:
    void put(std::vector<unsigned char>& out, std::uint32_t v, unsigned width) const
    {
        for (unsigned i = 0; i < width; ++i)
            out.push_back(static_cast<unsigned char>(v >> (8 * (m_bigEndian ? width - 1 - i : i))));
    }

    bool m_bigEndian;
};

// The codings whose data a predictor may follow: only their codecs know the tag.
bool hasPredictor(std::uint16_t compression)
{
    return compression == COMPRESSION_LZW || compression == COMPRESSION_ADOBE_DEFLATE ||
           compression == COMPRESSION_DEFLATE || compression == COMPRESSION_ZSTD || compression == COMPRESSION_LZMA;
}

} // namespace

StrileStrip::StrileStrip(TIFF* tif, std::uint32_t strile, const StripShape& shape, std::uint64_t codedLimit)
{
    void* base = nullptr;
    toff_t fileSize = 0;
    if (!TIFFGetMapFileProc(tif)(TIFFClientdata(tif), &base, &fileSize)) {
        m_failure = "its file is not in memory";
        return;
    }
    const std::uint64_t offset = TIFFGetStrileOffset(tif, strile);
    const std::uint64_t coded = std::min(TIFFGetStrileByteCount(tif, strile), codedLimit);
    if (coded == 0 || offset > fileSize || coded > fileSize - offset ||
        coded > std::numeric_limits<std::uint32_t>::max()) {
        m_failure = "its " + std::to_string(coded) + " bytes at offset " + std::to_string(offset) +
                    " are not all in the file of " + std::to_string(fileSize) + " bytes";
        return;
    }

    std::uint16_t compression = COMPRESSION_NONE, fillOrder = FILLORDER_MSB2LSB, photometric = PHOTOMETRIC_MINISBLACK;
    std::uint16_t predictor = PREDICTOR_NONE, sampleFormat = SAMPLEFORMAT_UINT;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    TIFFGetFieldDefaulted(tif, TIFFTAG_FILLORDER, &fillOrder);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &sampleFormat);
    if (hasPredictor(compression))
        TIFFGetFieldDefaulted(tif, TIFFTAG_PREDICTOR, &predictor);
    // A 1-bit grey page keeps its photometric (a fax codec may look at it); any other samples are
    // read as they are stored, as grey with extra samples: a palette's indices too, whose colour
    // table this directory lacks (libtiff opens no palette page without one).
    if (std::uint16_t stored = 0; shape.bitsPerSample == 1 && shape.samples == 1 &&
                                  TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &stored) && stored == PHOTOMETRIC_MINISWHITE)
        photometric = stored;
    std::vector<Entry> entries = {
        {TIFFTAG_IMAGEWIDTH, kLong, {shape.width}},
        {TIFFTAG_IMAGELENGTH, kLong, {shape.rows}},
        {TIFFTAG_BITSPERSAMPLE, kShort, std::vector<std::uint32_t>(shape.samples, shape.bitsPerSample)},
        {TIFFTAG_COMPRESSION, kShort, {compression}},
        {TIFFTAG_PHOTOMETRIC, kShort, {photometric}},
        {TIFFTAG_FILLORDER, kShort, {fillOrder}},
        {TIFFTAG_STRIPOFFSETS, kLong, {0}}, // set below, once the directory's size is known
        {TIFFTAG_SAMPLESPERPIXEL, kShort, {shape.samples}},
        {TIFFTAG_ROWSPERSTRIP, kLong, {shape.rows}},
        {TIFFTAG_STRIPBYTECOUNTS, kLong, {std::uint32_t(coded)}},
        {TIFFTAG_PLANARCONFIG, kShort, {PLANARCONFIG_CONTIG}},
    };
    std::uint32_t faxOptions = 0;
    if (compression == COMPRESSION_CCITTFAX3 && TIFFGetField(tif, TIFFTAG_GROUP3OPTIONS, &faxOptions))
        entries.push_back({TIFFTAG_GROUP3OPTIONS, kLong, {faxOptions}});
    if (compression == COMPRESSION_CCITTFAX4 && TIFFGetField(tif, TIFFTAG_GROUP4OPTIONS, &faxOptions))
        entries.push_back({TIFFTAG_GROUP4OPTIONS, kLong, {faxOptions}});
    if (predictor != PREDICTOR_NONE)
        entries.push_back({TIFFTAG_PREDICTOR, kShort, {predictor}});
    if (shape.samples > 1)
        entries.push_back({TIFFTAG_EXTRASAMPLES, kShort, std::vector<std::uint32_t>(shape.samples - 1u, 0)});
    if (sampleFormat != SAMPLEFORMAT_UINT)
        entries.push_back({TIFFTAG_SAMPLEFORMAT, kShort, std::vector<std::uint32_t>(shape.samples, sampleFormat)});

    const std::uint64_t dataOffset = DirectoryWriter::size(entries) + offset;
    if (dataOffset > std::numeric_limits<std::uint32_t>::max()) {
        m_failure = "it starts past 4 GB";
        return;
    }
    entries[6].values = {std::uint32_t(dataOffset)};
    m_head = DirectoryWriter(TIFFIsBigEndian(tif)).write(entries);
    // The directory in front of the file's bytes: a file in two pieces, which libtiff reads as an
    // unmapped one.
    m_source = {static_cast<const unsigned char*>(base), fileSize, 0, m_head.data(), toff_t(m_head.size())};
    m_tif.reset(openTiff(TIFFFileName(tif), m_source, m_diagnostics));
    if (!m_tif)
        m_failure = m_diagnostics.first.empty() ? "libtiff cannot read it" : m_diagnostics.first;
    m_diagnostics = {}; // what it said of its own directory is no fault of the file's
    if (!m_tif)
        return;
    // libtiff reads an unmapped strip's coded bytes whole into its raw buffer before it decodes a
    // row: a copy as large as the strip, up to the bitmap's size again for a page in one tile. Its
    // raw buffer is set at those bytes in the file instead (which the read then leaves as they are),
    // unless libtiff would write into it: to reverse a strip's bits stored in the other order, or to
    // read into it, one after the other, the strips it cuts a single uncompressed strip into.
    if (compression != COMPRESSION_NONE && fillOrder == FILLORDER_MSB2LSB)
        TIFFReadBufferSetup(m_tif.get(), const_cast<unsigned char*>(static_cast<const unsigned char*>(base) + offset),
                            tmsize_t(coded));
}

void StrileStrip::report(TiffDiagnostics& diagnostics) const
{
    if (m_diagnostics.failed && !diagnostics.failed) {
        diagnostics.failed = true;
        diagnostics.first = m_diagnostics.first;
    }
}

} // namespace vantor::viewer::tiffkit
