/*
 * Turns a QImage into a packed device-independent bitmap held in one memory block. The image is
 * first reduced to 8-bit indices against a palette (the caller's, the 20-colour default, or black
 * and white for monochrome). The indices are then packed 1, 4 or 8 bits per pixel into
 * 4-byte-aligned rows stored bottom-up. The block is laid out as the info header, then a
 * blue-green-red table of 2^bits entries, then the rows. DefaultPaletteColours supplies the
 * fallback palette, built once and shared.
 */
#include "framework/bitmap_to_dib.h"

#include <algorithm>
#include <cstring>

namespace kvo::ui {

using vantor::BYTE;
using vantor::DWORD;
using vantor::WORD;
using vantor::viewer::BITMAPINFOHEADER;
using vantor::viewer::CDIB;

// A function-local static, built on the first call; the returned reference stays valid for the
// rest of the run.
const QList<QRgb>& DefaultPaletteColours()
{
    static const QList<QRgb> colours{
        qRgb(0, 0, 0),       qRgb(128, 0, 0),     qRgb(0, 128, 0),     qRgb(128, 128, 0),   qRgb(0, 0, 128),
        qRgb(128, 0, 128),   qRgb(0, 128, 128),   qRgb(192, 192, 192), qRgb(192, 220, 192), qRgb(166, 202, 240),
        qRgb(255, 251, 240), qRgb(160, 160, 164), qRgb(128, 128, 128), qRgb(255, 0, 0),     qRgb(0, 255, 0),
        qRgb(255, 255, 0),   qRgb(0, 0, 255),     qRgb(255, 0, 255),   qRgb(0, 255, 255),   qRgb(255, 255, 255)};
    return colours;
}

vantor::viewer::HDIB BitmapToDIB(const QImage& bitmap, const QList<QRgb>* palette)
{
    if (bitmap.isNull() || bitmap.width() <= 0 || bitmap.height() <= 0)
        return nullptr;
    const int depth = bitmap.depth();
    // Any depth above 4 is packed at 8 bits: a 32-bit image gives bits 8 and a 256-entry table, a
    // 1-bit image gives bits 1 and 2 entries.
    const int bits = depth <= 1 ? 1 : depth <= 4 ? 4 : 8;
    const int tableSize = 1 << bits;

    // The colours the rows index: a monochrome bitmap keeps black and white, the others the
    // palette's first entries that the table can hold.
    QList<QRgb> colours = bits == 1 ? QList<QRgb>{qRgb(0, 0, 0), qRgb(255, 255, 255)}
                                    : (palette && !palette->isEmpty() ? *palette : DefaultPaletteColours());
    // A longer palette is cut to what the table holds: the 20 default colours in a 4-bit table
    // keep only the first 16.
    if (colours.size() > tableSize)
        colours.resize(tableSize);
    // Every pixel becomes an index into `colours`; the packing below masks that index to `bits`.
    const QImage indexed =
        bitmap.convertToFormat(QImage::Format_Indexed8, colours, Qt::ThresholdDither | Qt::AvoidDither);
    if (indexed.isNull())
        return nullptr;

    BITMAPINFOHEADER header;
    header.biSize = vantor::viewer::kInfoHeaderSize;
    header.biWidth = indexed.width();
    header.biHeight = indexed.height();
    header.biPlanes = 1;
    header.biBitCount = static_cast<WORD>(bits);
    // Each row is rounded up to whole 32-bit words: 10 pixels at 4 bits are 40 bits, so (40 + 31)
    // / 32 = 2 words, and the stride is 8 bytes.
    const std::size_t stride = ((static_cast<std::size_t>(bits) * indexed.width() + 31) / 32) * 4;
    header.biSizeImage = static_cast<DWORD>(stride * indexed.height());
    const std::size_t tableBytes = static_cast<std::size_t>(tableSize) * 4;

    // The block starts zeroed, so unused table entries and every fourth table byte stay zero, and
    // the OR packing below starts from clear bits.
    auto block = std::make_shared<vantor::viewer::DibBlock>(header.biSize + tableBytes + header.biSizeImage, BYTE(0));
    vantor::viewer::storeInfoHeader(header, block->data());
    BYTE* table = block->data() + header.biSize;
    for (int i = 0; i < colours.size(); ++i) {
        table[i * 4] = static_cast<BYTE>(qBlue(colours[i]));
        table[i * 4 + 1] = static_cast<BYTE>(qGreen(colours[i]));
        table[i * 4 + 2] = static_cast<BYTE>(qRed(colours[i]));
    }
    BYTE* rows = block->data() + header.biSize + tableBytes;
    const int perByte = 8 / bits;
    for (int y = 0; y < indexed.height(); ++y) {
        const uchar* source = indexed.constScanLine(y);
        // DIB rows run bottom-up, so source row 0 is written into the last stored row.
        BYTE* row = rows + stride * static_cast<std::size_t>(indexed.height() - 1 - y);
        for (int x = 0; x < indexed.width(); ++x) {
            // The first pixel of a byte takes the highest bits: at 4 bits (2 per byte), x 0 shifts
            // by 4 and x 1 by 0; the mask keeps an index inside the table.
            const int shift = (perByte - 1 - x % perByte) * bits;
            row[x / perByte] |= static_cast<BYTE>((source[x] & (tableSize - 1)) << shift);
        }
    }
    // Null is returned when CDIB::FindDIBBits does not accept the finished block.
    if (!CDIB::FindDIBBits(*block))
        return nullptr;
    return block;
}

} // namespace kvo::ui
