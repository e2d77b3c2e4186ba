// Between packed DIBs and Qt images.
#include "viewer/dib_image.h"

#include "viewer/message_box.h"

#include <QBuffer>
#include <QImageReader>

#include <cstring>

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

QImage dibToImage(const HDIB& block)
{
    if (!block)
        return {};
    const std::span<const BYTE> dib(*block);
    const DWORD headerSize = dibHeaderSize(dib);
    if ((headerSize != kInfoHeaderSize && headerSize != kCoreHeaderSize) || dib.size() < headerSize
        || !CDIB::FindDIBBits(dib) || !dibDimensionsAcceptable(dib))
        return {};
    // Qt reads bitmap files: put the 14-byte file header in front of the block.
    QByteArray file(qsizetype(kFileHeaderSize + dib.size()), '\0');
    auto* bytes = reinterpret_cast<BYTE*>(file.data());
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(bytes + 2, DWORD(file.size()));
    put32(bytes + 10, DWORD(kFileHeaderSize + headerSize + CDIB::PaletteSize(dib)));
    std::memcpy(bytes + kFileHeaderSize, dib.data(), dib.size());
    QBuffer buffer(&file);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "BMP");
    // The reader fills the image it is given when the size and format match: start from index 0
    // (black for true colour) everywhere, so that rows a short file lacks and pixels bad RLE data
    // skips come out the same on every run instead of as whatever the heap held.
    QImage image;
    const QSize size = reader.size();
    const QImage::Format format = reader.imageFormat();
    if (size.isValid() && format != QImage::Format_Invalid) {
        image = QImage(size, format);
        if (image.isNull())
            return {};
        image.fill(0);
    }
    if (!reader.read(&image))
        return {};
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
            case 8:
                to[x] = from[x];
                break;
            case 4:
                to[x / 2] |= BYTE((from[x] & 0x0F) << (x % 2 ? 0 : 4));
                break;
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
    : m_bitmap(BitmapToDIB(bitmap, palette.get()))
    , m_paletteBorrowed(palette != nullptr)
{
    m_palette = palette ? std::move(palette) : std::make_shared<CPalette>();
}

} // namespace vantor::viewer
