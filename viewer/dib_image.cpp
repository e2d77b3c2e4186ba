// Between packed DIBs and Qt images.
#include "viewer/dib_image.h"

#include "viewer/message_box.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace vantor::viewer {

namespace {

void put32(BYTE* p, DWORD v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = BYTE(v >> (8 * i));
}

// Bits per pixel of a DIB made from an image, by the number of palette entries.
int bitsForPalette(const CPalette* palette)
{
    if (!palette)
        return 24;
    const std::size_t entries = palette->entries().size();
    return entries <= 2 ? 1 : entries <= 20 ? 4 : entries <= 256 ? 8 : 24;
}

} // namespace

namespace {

thread_local std::uint64_t t_lastDecodeBytes = 0;

constexpr DWORD kCompressionBitFields = 3;
// Rows between two stretches of rows that run-length codes put pixels into are decoded with them
// (as background) when there are at most this many: stripes need not become a band a row.
constexpr std::int64_t kRunLengthGapRows = 4;

// What the header says, read once.
struct DibLayout {
    DWORD headerSize = 0;
    std::int64_t width = 0;
    std::int64_t height = 0; // rows, always positive
    bool bottomUp = true;
    unsigned bits = 0;
    DWORD compression = 0;
    std::size_t bitsOffset = 0;  // header and colour table
    std::uint64_t dataBytes = 0; // what the block holds after them
};

std::optional<DibLayout> layoutOf(std::span<const BYTE> dib)
{
    DibLayout layout;
    layout.headerSize = dibHeaderSize(dib);
    if ((layout.headerSize != kInfoHeaderSize && layout.headerSize != kCoreHeaderSize) ||
        dib.size() < layout.headerSize || !CDIB::FindDIBBits(dib) || !dibDimensionsAcceptable(dib))
        return std::nullopt;
    const bool info = layout.headerSize == kInfoHeaderSize;
    layout.width = CDIB::DIBWidth(dib);
    const std::int64_t signedHeight = info ? std::int64_t(CDIB::DIBHeight(dib)) : std::int64_t(CDIB::DIBHeight(dib));
    layout.height = signedHeight < 0 ? -signedHeight : signedHeight;
    layout.bottomUp = signedHeight > 0;
    layout.bits = info ? unsigned(dib[14] | dib[15] << 8) : unsigned(dib[10] | dib[11] << 8);
    layout.compression = info ? DWORD(dib[16] | dib[17] << 8 | dib[18] << 16 | DWORD(dib[19]) << 24) : 0;
    layout.bitsOffset = std::size_t(CDIB::FindDIBBits(dib) - dib.data());
    layout.dataBytes = dib.size() - layout.bitsOffset;
    return layout;
}

bool runLength(const DibLayout& layout)
{
    return layout.compression == kCompressionRle8 || layout.compression == kCompressionRle4;
}

// Bytes per row of the image Qt's reader makes: 1 bit -> mono, up to 8 -> one byte an index,
// more -> 32-bit colour.
std::uint64_t imageRowBytes(const DibLayout& layout)
{
    const std::uint64_t w = std::uint64_t(layout.width);
    const std::uint64_t bytes = layout.bits == 1 ? (w + 7) / 8 : layout.bits <= 8 ? w : w * 4;
    return (bytes + 3) / 4 * 4;
}

// The most rows uncompressed pixel data can fill: whole rows of the stored size (a part row counts).
std::int64_t rowsTheDataCanFill(const DibLayout& layout)
{
    const std::uint64_t stride = dibStride(std::uint64_t(layout.width), layout.bits);
    const std::uint64_t rows = stride == 0 ? 0 : (layout.dataBytes + stride - 1) / stride;
    return std::int64_t(std::min<std::uint64_t>(rows, std::uint64_t(layout.height)));
}

// --- Run-length data ---

// Walks an RLE8 or RLE4 stream as its codes say: encoded runs, absolute runs (padded to a 16-bit
// word), end of line, delta (right and up) and end of bitmap. `pixel(row, x, index)` is called for
// every pixel that lands inside the picture (row counted from the first stored row); pixels right
// of the last column are dropped. It ends at the end of the bitmap, of the data or of the rows.
template <typename Pixel>
void walkRunLength(std::span<const BYTE> data, const DibLayout& layout, Pixel pixel)
{
    const bool fourBit = layout.compression == kCompressionRle4;
    const std::int64_t width = layout.width;
    std::int64_t row = 0, x = 0;
    std::size_t at = 0;
    while (at + 1 < data.size() && row < layout.height) {
        const unsigned count = data[at], code = data[at + 1];
        at += 2;
        if (count > 0) { // an encoded run: one index, or two alternating ones for RLE4
            const std::int64_t start = x, end = std::min(start + count, width);
            for (; x < end; ++x)
                pixel(row, x, fourBit ? ((x - start) % 2 ? code & 0x0F : code >> 4) : code);
            x = start + count;
        } else if (code == 0) { // end of line
            ++row;
            x = 0;
        } else if (code == 1) { // end of bitmap
            return;
        } else if (code == 2) { // delta
            if (at + 1 >= data.size())
                return;
            x += data[at];
            row += data[at + 1];
            at += 2;
        } else { // an absolute run of `code` indexes
            const std::size_t bytes = fourBit ? (std::size_t(code) + 1) / 2 : code;
            const std::size_t held = std::min(bytes, data.size() - at);
            const std::int64_t start = x, end = std::min(start + code, width);
            for (; x < end; ++x) {
                const std::size_t i = std::size_t(x - start), byte = fourBit ? i / 2 : i;
                if (byte >= held)
                    return; // the data ends inside the run
                const unsigned value = data[at + byte];
                pixel(row, x, fourBit ? (i % 2 ? value & 0x0F : value >> 4) : value);
            }
            if (held < bytes)
                return;
            x = start + code;
            at += (bytes + 1) / 2 * 2;
        }
    }
}

// Stored rows [first, last] decoded together.
struct StoredRows {
    std::int64_t first;
    std::int64_t last;
};

// The stretches of stored rows that the codes put pixels into, gaps of up to kRunLengthGapRows
// joined; the whole picture when it is small.
std::vector<StoredRows> runLengthRows(std::span<const BYTE> data, const DibLayout& layout)
{
    if (std::uint64_t(layout.width) * std::uint64_t(layout.height) <= kWholeRunLengthBytes)
        return {{0, layout.height - 1}};
    std::vector<StoredRows> stretches;
    // Rows only ever rise: each row is compared with the last stretch.
    walkRunLength(data, layout, [&](std::int64_t row, std::int64_t, unsigned) {
        if (!stretches.empty() && row <= stretches.back().last)
            return;
        if (!stretches.empty() && row - stretches.back().last <= kRunLengthGapRows + 1)
            stretches.back().last = row;
        else
            stretches.push_back({row, row});
    });
    return stretches;
}

// The colours of an indexed block's table (at most 256), as Qt's reader takes them: opaque.
QList<QRgb> colourTableOf(std::span<const BYTE> dib, const DibLayout& layout)
{
    const std::size_t entry = layout.headerSize == kInfoHeaderSize ? 4 : 3;
    const std::size_t colours = std::min<std::size_t>(CDIB::DIBNumColors(dib), 256);
    QList<QRgb> table;
    for (std::size_t i = 0; i < colours; ++i) {
        const BYTE* quad = dib.data() + layout.headerSize + i * entry; // blue, green, red[, reserved]
        table.push_back(qRgb(quad[2], quad[1], quad[0]));
    }
    return table;
}

// Decodes RLE8 or RLE4 data into 8-bit indexed bands of the rows its codes reach, index 0 where
// they put no pixel.
bool decodeRunLength(std::span<const BYTE> dib, const DibLayout& layout, DibPicture& picture)
{
    const std::span<const BYTE> data = dib.subspan(layout.bitsOffset);
    const std::vector<StoredRows> stretches = runLengthRows(data, layout);
    QList<QRgb> table = colourTableOf(dib, layout);
    table.resize(256, qRgb(0, 0, 0));
    // Bands in stored order, with the picture row of each band's first stored row.
    std::vector<DibBand> bands;
    for (const StoredRows& s : stretches) {
        QImage rows(int(layout.width), int(s.last - s.first + 1), QImage::Format_Indexed8);
        if (rows.isNull())
            return false;
        rows.setColorTable(table);
        rows.fill(0);
        t_lastDecodeBytes += std::uint64_t(rows.sizeInBytes());
        bands.push_back({std::move(rows), int(layout.bottomUp ? layout.height - 1 - s.last : s.first)});
    }
    std::size_t band = 0;
    walkRunLength(data, layout, [&](std::int64_t row, std::int64_t x, unsigned index) {
        while (band < stretches.size() && row > stretches[band].last)
            ++band;
        if (band == stretches.size() || row < stretches[band].first)
            return;
        const std::int64_t offset = row - stretches[band].first;
        const int y = int(layout.bottomUp ? stretches[band].last - stretches[band].first - offset : offset);
        bands[band].rows.scanLine(y)[x] = uchar(index);
    });
    if (layout.bottomUp)
        std::reverse(bands.begin(), bands.end());
    picture.bands = std::move(bands);
    picture.background = table.front();
    return true;
}

void put16(BYTE* p, WORD v)
{
    p[0] = BYTE(v);
    p[1] = BYTE(v >> 8);
}

// The block's bytes as the reader is given them. Qt's reader drops a row the data ends in: zeros
// complete it, so that a short file shows every pixel it holds (the rest of the row black, as the
// rows it lacks are).
std::uint64_t blockBytesRead(std::span<const BYTE> dib, const DibLayout& layout, std::int64_t rows)
{
    return std::max<std::uint64_t>(dib.size(), layout.bitsOffset + dibStride(std::uint64_t(layout.width), layout.bits) *
                                                                       std::uint64_t(rows));
}

// Qt's reader on a copy of the block, its file header in front and its height cut to `rows`.
QImage readRows(std::span<const BYTE> dib, const DibLayout& layout, std::int64_t rows)
{
    QByteArray file(qsizetype(kFileHeaderSize + blockBytesRead(dib, layout, rows)), '\0');
    auto* bytes = reinterpret_cast<BYTE*>(file.data());
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(bytes + 2, DWORD(file.size()));
    put32(bytes + 10, DWORD(kFileHeaderSize + layout.bitsOffset));
    std::memcpy(bytes + kFileHeaderSize, dib.data(), dib.size());
    BYTE* header = bytes + kFileHeaderSize;
    if (layout.headerSize == kInfoHeaderSize)
        put32(header + 8, DWORD(layout.bottomUp ? rows : -rows));
    else
        put16(header + 6, WORD(rows));
    t_lastDecodeBytes = std::uint64_t(file.size());

    QBuffer buffer(&file);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "BMP");
    // The reader fills the image it is given when the size and format match: start from index 0
    // (black for true colour) everywhere, so that rows a short file lacks and pixels bad RLE data
    // skips come out the same on every run instead of as whatever the heap held.
    // The reader gives a top-down block's size with its negative height, so the size is ours.
    const QSize size(int(layout.width), int(rows));
    const QImage::Format format = reader.imageFormat();
    if (format == QImage::Format_Invalid || std::abs(reader.size().height()) != rows ||
        reader.size().width() != layout.width)
        return {};
    QImage image(size, format);
    if (image.isNull())
        return {};
    image.fill(0);
    t_lastDecodeBytes += std::uint64_t(image.sizeInBytes());
    if (!reader.read(&image) || image.size() != size)
        return {};
    return image;
}

// Pads an indexed image's colour table to every index its bits can hold, with opaque black: an
// index past a short table is drawn black, never from memory after the table.
void padColourTable(QImage& image, unsigned bits)
{
    if (image.format() != QImage::Format_Indexed8 && image.format() != QImage::Format_Mono &&
        image.format() != QImage::Format_MonoLSB)
        return;
    const int entries = image.format() == QImage::Format_Indexed8 ? (bits <= 8 && bits > 0 ? 1 << bits : 256) : 2;
    // Qt's 4-bit and 8-bit images are one byte an index: any byte may appear in bad data.
    const int needed = image.format() == QImage::Format_Indexed8 ? 256 : entries;
    QList<QRgb> table = image.colorTable();
    if (table.size() >= needed)
        return;
    while (table.size() < needed)
        table.push_back(qRgb(0, 0, 0));
    image.setColorTable(table);
}

// Bits of each colour channel of a 16-bit block: 5, 5, 5 without bit fields, else as many as each
// mask (after the 40-byte header) holds; 0 for a mask Qt's reader does not widen by a shift.
std::array<int, 3> channelBits16(std::span<const BYTE> dib, const DibLayout& layout)
{
    if (layout.compression != kCompressionBitFields)
        return {5, 5, 5};
    if (layout.headerSize != kInfoHeaderSize || dib.size() < kInfoHeaderSize + 12)
        return {0, 0, 0};
    std::array<int, 3> bits{};
    for (int i = 0; i < 3; ++i) {
        const BYTE* m = dib.data() + kInfoHeaderSize + 4 * i;
        const DWORD mask = DWORD(m[0] | m[1] << 8 | m[2] << 16 | DWORD(m[3]) << 24);
        const int n = std::popcount(mask);
        bits[std::size_t(i)] = n >= 1 && n <= 8 ? n : 0;
    }
    return bits;
}

// Qt's reader widens an n-bit channel of a 16-bit bitmap by shifting it left, so that white comes
// out as 248; each channel's bits are repeated into the low bits instead, as bitmaps are widened
// elsewhere (5-bit 31 -> 255, 16 -> 132, 3 -> 24).
void widenChannels16(QImage& image, const std::array<int, 3>& bits)
{
    std::array<std::array<uchar, 256>, 3> scale{};
    for (int ch = 0; ch < 3; ++ch)
        for (int v = 0; v < 256; ++v) {
            const int n = bits[std::size_t(ch)];
            int wide = v;
            if (n > 0) {
                wide = (v >> (8 - n)) << (8 - n);
                for (int filled = n; filled < 8; filled += n)
                    wide |= wide >> n;
            }
            scale[std::size_t(ch)][std::size_t(v)] = uchar(wide);
        }
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32)
        image = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = line[x];
            line[x] = qRgba(scale[0][std::size_t(qRed(c))], scale[1][std::size_t(qGreen(c))],
                            scale[2][std::size_t(qBlue(c))], qAlpha(c));
        }
    }
}

WORD planesOf(std::span<const BYTE> dib, const DibLayout& layout)
{
    return layout.headerSize == kInfoHeaderSize ? WORD(dib[12] | dib[13] << 8) : WORD(dib[8] | dib[9] << 8);
}

// Why a block whose layout can be read cannot be decoded; empty when it can.
std::string layoutProblem(std::span<const BYTE> dib, const DibLayout& layout)
{
    if (const WORD planes = planesOf(dib, layout); planes != 1)
        return "the header says " + std::to_string(planes) + " planes (only 1 is read)";
    const unsigned b = layout.bits;
    if (b != 1 && b != 4 && b != 8 && b != 16 && b != 24 && b != 32)
        return "a bit count of " + std::to_string(b) + " (only 1, 4, 8, 16, 24 and 32 are read)";
    const DWORD c = layout.compression;
    if (c != 0 && c != kCompressionRle8 && c != kCompressionRle4 && c != kCompressionBitFields)
        return "compression " + std::to_string(c) + " (only none, RLE8, RLE4 and bit fields are read)";
    if ((c == kCompressionRle8 && b != 8) || (c == kCompressionRle4 && b != 4) ||
        (c == kCompressionBitFields && b != 16 && b != 32))
        return "compression " + std::to_string(c) + " with " + std::to_string(b) +
               " bits a pixel (RLE8 takes 8, RLE4 4, bit fields 16 or 32)";
    if (b <= 8 && CDIB::DIBNumColors(dib) > 256)
        return "a colour table of " + std::to_string(CDIB::DIBNumColors(dib)) + " colours (at most 256 are read)";
    return {};
}

} // namespace

int DibPicture::decodedRows() const
{
    int rows = 0;
    for (const DibBand& band : bands)
        rows += band.rows.height();
    return rows;
}

std::string dibDecodeProblem(std::span<const BYTE> dib)
{
    const DWORD headerSize = dibHeaderSize(dib);
    if (headerSize != kInfoHeaderSize && headerSize != kCoreHeaderSize)
        return "a bitmap header of " + std::to_string(headerSize) + " bytes (only 40 and 12 are read)";
    if (dib.size() < headerSize)
        return "the bitmap header is cut short";
    if (!dibDimensionsAcceptable(dib))
        return "the header claims more pixels than " + dibSizeLimitText(dib);
    if (!CDIB::FindDIBBits(dib))
        return "a colour table of " + std::to_string(CDIB::DIBNumColors(dib)) +
               " colours runs past the end of the file";
    const auto layout = layoutOf(dib);
    return layout ? layoutProblem(dib, *layout) : "the header cannot be read";
}

std::uint64_t dibDecodeLimit(std::span<const BYTE> dib)
{
    const auto layout = layoutOf(dib);
    if (!layout)
        return 0;
    if (runLength(*layout)) {
        const std::uint64_t width = std::uint64_t(layout->width), height = std::uint64_t(layout->height);
        if (width * height <= kWholeRunLengthBytes)
            return (width + 3) / 4 * 4 * height;
        // A code that puts pixels takes two bytes; each stretch may take its gap rows along.
        const std::uint64_t rows = std::min(height, layout->dataBytes / 2 * std::uint64_t(kRunLengthGapRows + 2));
        return (width + 3) / 4 * 4 * rows;
    }
    const std::int64_t rows = rowsTheDataCanFill(*layout);
    return kFileHeaderSize + blockBytesRead(dib, *layout, rows) + imageRowBytes(*layout) * std::uint64_t(rows);
}

std::uint64_t dibLastDecodeBytes()
{
    return t_lastDecodeBytes;
}

DibPicture decodeDib(const HDIB& block)
{
    t_lastDecodeBytes = 0;
    DibPicture refused;
    if (!block) {
        refused.problem = "no bitmap";
        return refused;
    }
    const std::span<const BYTE> dib(*block);
    refused.problem = dibDecodeProblem(dib);
    const auto layout = layoutOf(dib);
    if (!layout || !refused.problem.empty())
        return refused;
    DibPicture picture;
    picture.size = QSize(int(layout->width), int(layout->height));
    if (runLength(*layout)) {
        if (!decodeRunLength(dib, *layout, picture)) {
            refused.problem = "not enough memory for its rows";
            return refused;
        }
        return picture;
    }
    const std::int64_t rows = rowsTheDataCanFill(*layout);
    if (rows <= 0) {
        // Nothing to decode: the picture is all background.
        return picture;
    }
    QImage decoded = readRows(dib, *layout, rows);
    if (decoded.isNull()) {
        refused.problem = "its pixel data cannot be decoded";
        return refused;
    }
    padColourTable(decoded, layout->bits);
    if (layout->bits == 16)
        widenChannels16(decoded, channelBits16(dib, *layout));
    if (decoded.format() == QImage::Format_Indexed8 || decoded.format() == QImage::Format_Mono ||
        decoded.format() == QImage::Format_MonoLSB)
        picture.background = decoded.color(0);
    // Stored rows run from the bottom of the picture in a bottom-up block.
    const int top = layout->bottomUp ? int(layout->height - rows) : 0;
    picture.bands.push_back({std::move(decoded), top});
    return picture;
}

QImage dibToImage(const HDIB& block)
{
    DibPicture picture = decodeDib(block);
    if (picture.whole())
        return picture.bands.front().rows;
    if (picture.isNull())
        return {};
    if (picture.bands.empty()) {
        QImage image(picture.size, QImage::Format_RGB32);
        image.fill(picture.background);
        return image;
    }
    const QImage& first = picture.bands.front().rows;
    QImage image(picture.size, first.format());
    if (image.isNull())
        return {};
    if (image.format() == QImage::Format_Indexed8 || image.format() == QImage::Format_Mono ||
        image.format() == QImage::Format_MonoLSB) {
        image.setColorTable(first.colorTable());
        image.fill(0);
    } else {
        image.fill(picture.background);
    }
    for (const DibBand& band : picture.bands) {
        const qsizetype rowBytes = std::min(image.bytesPerLine(), band.rows.bytesPerLine());
        for (int y = 0; y < band.rows.height(); ++y)
            std::memcpy(image.scanLine(band.top + y), band.rows.constScanLine(y), std::size_t(rowBytes));
    }
    return image;
}

HDIB CDIB::BitmapToDIB(const QImage& bitmap, const CPalette* palette)
{
    if (bitmap.isNull()) {
        WidWarningBox("DIB-2: Invalid Bitmap Handle");
        return nullptr;
    }
    const int bits = bitsForPalette(palette);
    BITMAPINFOHEADER header;
    InitBitmapInfoHeader(header, DWORD(bitmap.width()), DWORD(bitmap.height()), bits);
    const std::uint64_t stride = dibStride(std::uint64_t(bitmap.width()), header.biBitCount);
    if (stride == 0 || stride * std::uint64_t(bitmap.height()) > 0xFFFFFFFFu) {
        WidWarningBox("DIB-3: Invalid Bitmap Handle");
        return nullptr;
    }
    const std::size_t colours = header.biBitCount <= 8 ? std::size_t(1) << header.biBitCount : 0;
    auto block = std::make_shared<DibBlock>(kInfoHeaderSize + colours * 4 + header.biSizeImage, BYTE(0));
    storeInfoHeader(header, block->data());
    BYTE* table = block->data() + kInfoHeaderSize;
    BYTE* out = table + colours * 4;
    const int width = bitmap.width(), height = bitmap.height();

    QImage converted;
    if (colours == 0) {
        converted = bitmap.convertToFormat(QImage::Format_RGB888);
    } else {
        // The palette's colours, in its order; the table is padded with black.
        QList<QRgb> colourTable;
        // A 4-bit table holds only the first 16 of up to 20 entries.
        for (const PaletteEntry& e : palette->entries())
            if (std::size_t(colourTable.size()) < colours)
                colourTable.push_back(qRgb(e.red, e.green, e.blue));
        if (colourTable.isEmpty())
            colourTable.push_back(qRgb(0, 0, 0));
        for (std::size_t i = 0; i < colours && i < std::size_t(colourTable.size()); ++i) {
            const QRgb c = colourTable[qsizetype(i)];
            table[4 * i] = BYTE(qBlue(c));
            table[4 * i + 1] = BYTE(qGreen(c));
            table[4 * i + 2] = BYTE(qRed(c));
        }
        converted = bitmap.convertToFormat(QImage::Format_Indexed8, colourTable, Qt::ThresholdDither | Qt::AvoidDither);
    }
    if (converted.isNull()) {
        WidWarningBox("DIB-4: Unable to retreive Bitmap Bits");
        return nullptr;
    }
    for (int y = 0; y < height; ++y) {
        const uchar* from = converted.constScanLine(y);
        BYTE* to = out + std::size_t(height - 1 - y) * stride;
        for (int x = 0; x < width; ++x) {
            switch (header.biBitCount) {
            case 24:
                to[3 * x] = from[3 * x + 2];
                to[3 * x + 1] = from[3 * x + 1];
                to[3 * x + 2] = from[3 * x];
                break;
            case 8: to[x] = from[x]; break;
            case 4: to[x / 2] |= BYTE((from[x] & 0x0F) << (x % 2 ? 0 : 4)); break;
            default:
                if (from[x] & 1)
                    to[x / 8] |= BYTE(0x80 >> (x % 8));
                break;
            }
        }
    }
    return block;
}

CDIB::CDIB(const QImage& bitmap, std::shared_ptr<CPalette> palette)
    : m_bitmap(BitmapToDIB(bitmap, palette.get())), m_paletteBorrowed(palette != nullptr)
{
    m_palette = palette ? std::move(palette) : std::make_shared<CPalette>();
}

} // namespace vantor::viewer
