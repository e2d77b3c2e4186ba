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
// An encoded RLE run gives at most 255 pixels for its two bytes.
constexpr std::uint64_t kRlePixelsPerByte = 128;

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

// The most rows the pixel data can fill: whole rows of the stored size for uncompressed data (a
// part row counts), the densest run coding for RLE.
std::int64_t rowsTheDataCanFill(const DibLayout& layout)
{
    std::uint64_t rows;
    if (runLength(layout)) {
        rows = (layout.dataBytes * kRlePixelsPerByte + std::uint64_t(layout.width) - 1) / std::uint64_t(layout.width);
    } else {
        const std::uint64_t stride = dibStride(std::uint64_t(layout.width), layout.bits);
        rows = stride == 0 ? 0 : (layout.dataBytes + stride - 1) / stride;
    }
    return std::int64_t(std::min<std::uint64_t>(rows, std::uint64_t(layout.height)));
}

// The rows (from the first stored one) that an RLE stream puts pixels into: it is walked without
// decoding, to the end of the bitmap, the end of the data or the last row.
std::int64_t rowsTheRunsReach(std::span<const BYTE> data, const DibLayout& layout)
{
    const bool fourBit = layout.compression == kCompressionRle4;
    std::int64_t row = 0, reached = 0;
    std::size_t at = 0;
    while (at + 1 < data.size() && row < layout.height) {
        const BYTE count = data[at], code = data[at + 1];
        at += 2;
        if (count > 0) { // an encoded run
            reached = row + 1;
            continue;
        }
        if (code == 0) { // end of line
            ++row;
        } else if (code == 1) { // end of bitmap
            break;
        } else if (code == 2) { // delta: right and up
            if (at + 1 >= data.size())
                break;
            row += data[at + 1];
            at += 2;
        } else { // an absolute run of `code` pixels, padded to a word
            reached = row + 1;
            const std::size_t bytes = fourBit ? (std::size_t(code) + 1) / 2 : code;
            at += (bytes + 1) / 2 * 2;
        }
    }
    return std::min(reached, layout.height);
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
    if (runLength(layout))
        return dib.size();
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
// out as 248; each channel is rescaled to the full range instead (5-bit 31 -> 255, 16 -> 132).
void widenChannels16(QImage& image, const std::array<int, 3>& bits)
{
    std::array<std::array<uchar, 256>, 3> scale{};
    for (int ch = 0; ch < 3; ++ch)
        for (int v = 0; v < 256; ++v) {
            const int n = bits[std::size_t(ch)];
            const int top = (1 << n) - 1;
            scale[std::size_t(ch)][std::size_t(v)] = n == 0 ? uchar(v) : uchar(((v >> (8 - n)) * 255 + top / 2) / top);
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

} // namespace

std::uint64_t dibDecodeLimit(std::span<const BYTE> dib)
{
    const auto layout = layoutOf(dib);
    if (!layout)
        return 0;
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
    if (!block)
        return {};
    const std::span<const BYTE> dib(*block);
    const auto layout = layoutOf(dib);
    if (!layout)
        return {};
    if (layout->compression != 0 && layout->compression != kCompressionBitFields && !runLength(*layout))
        return {}; // JPEG, PNG or unknown: nothing Qt's reader draws
    std::int64_t rows = rowsTheDataCanFill(*layout);
    if (runLength(*layout))
        rows = std::min(rows, rowsTheRunsReach(dib.subspan(layout->bitsOffset), *layout));
    DibPicture picture;
    picture.size = QSize(int(layout->width), int(layout->height));
    if (rows <= 0) {
        // Nothing to decode: the picture is all background.
        return picture;
    }
    picture.rows = readRows(dib, *layout, rows);
    if (picture.rows.isNull())
        return {};
    padColourTable(picture.rows, layout->bits);
    if (layout->bits == 16)
        widenChannels16(picture.rows, channelBits16(dib, *layout));
    // Stored rows run from the bottom of the picture in a bottom-up block.
    picture.top = layout->bottomUp ? int(layout->height - rows) : 0;
    if (picture.rows.format() == QImage::Format_Indexed8 || picture.rows.format() == QImage::Format_Mono ||
        picture.rows.format() == QImage::Format_MonoLSB)
        picture.background = picture.rows.color(0);
    return picture;
}

QImage dibToImage(const HDIB& block)
{
    DibPicture picture = decodeDib(block);
    if (picture.whole())
        return picture.rows;
    if (picture.isNull())
        return {};
    QImage image(picture.size, picture.rows.isNull() ? QImage::Format_RGB32 : picture.rows.format());
    if (image.isNull())
        return {};
    if (picture.rows.isNull()) {
        image.fill(picture.background);
        return image;
    }
    if (image.format() == QImage::Format_Indexed8 || image.format() == QImage::Format_Mono ||
        image.format() == QImage::Format_MonoLSB) {
        image.setColorTable(picture.rows.colorTable());
        image.fill(0);
    } else {
        image.fill(picture.background);
    }
    const qsizetype rowBytes = std::min(image.bytesPerLine(), picture.rows.bytesPerLine());
    for (int y = 0; y < picture.rows.height(); ++y)
        std::memcpy(image.scanLine(picture.top + y), picture.rows.constScanLine(y), std::size_t(rowBytes));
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
