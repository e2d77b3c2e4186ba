// One line drawing in every form a catalogue holds it (1-bit TIFF, 1-bit palette TIFF, 4- and 8-bit
// grey TIFF, grey-palette BMP, 16-, 24- and 32-bit BMP), shown at 1/2, 1/4, 1/8 and at a factor that
// is not a whole number: every one-pixel line keeps a dark pixel in every reduced row or column it
// crosses.
#include "viewer/dib.h"
#include "viewer/dib_image.h"
#include "viewer/dib_reduce.h"
#include "viewer/image_kit.h"

#include "dib_fixtures.h"

#include "gdi/dc.h"
#include "messages/testing/fake_message_service.h"
#include "testing/test_prefix.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <functional>
#include <vector>

namespace vantor::viewer {
namespace {

using messages::FakeMessageService;
using messages::ScopedMessageService;

constexpr int kSide = 256;
// 8 rows and 8 columns of one-pixel black lines on white, at uneven places.
constexpr int kRows[] = {3, 29, 60, 90, 131, 170, 201, 250};
constexpr int kColumns[] = {1, 37, 74, 111, 148, 185, 222, 254};

bool black(int x, int y)
{
    for (int r : kRows)
        if (y == r)
            return true;
    for (int c : kColumns)
        if (x == c)
            return true;
    return false;
}

// A TIFF of the drawing written with libtiff: `bits` per grey sample (1 with a two-entry palette
// when `palette`).
std::string drawingTiff(int bits, bool palette)
{
    const auto path = vantor::testing::prefix() / "drawing.tif";
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    EXPECT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kSide);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kSide);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 32);
    if (palette) {
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_PACKBITS);
        std::uint16_t map[2] = {0, 65535}; // index 0 black, 1 white
        TIFFSetField(tif, TIFFTAG_COLORMAP, map, map, map);
    } else {
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, bits == 1 ? COMPRESSION_CCITTFAX4 : COMPRESSION_LZW);
    }
    const int maximum = (1 << bits) - 1;
    std::vector<std::uint8_t> row(std::size_t((kSide * bits + 7) / 8));
    for (int y = 0; y < kSide; ++y) {
        std::fill(row.begin(), row.end(), 0);
        for (int x = 0; x < kSide; ++x) {
            // Black is 0 for both the grey ramp and the palette.
            const int value = black(x, y) ? 0 : maximum;
            const int bit = x * bits;
            row[std::size_t(bit / 8)] |= std::uint8_t(value << (8 - bits - bit % 8));
        }
        TIFFWriteScanline(tif, row.data(), std::uint32_t(y), 0);
    }
    TIFFClose(tif);
    return vantor::testing::readFile(path);
}

// The drawing as an uncompressed 16- or 32-bit DIB, bottom row first: black 0, white every channel
// at its maximum, with the three channel masks after the header when `masks` are given.
HDIB deepDib(int bits, std::vector<std::uint32_t> masks)
{
    using namespace ::vantor::viewer::testing;
    std::string dib = infoHeader(kSide, kSide, std::uint16_t(bits), masks.empty() ? 0 : 3);
    if (masks.empty())
        masks = bits == 16 ? std::vector<std::uint32_t>{0x7C00, 0x03E0, 0x001F}
                           : std::vector<std::uint32_t>{0xFF0000, 0xFF00, 0xFF};
    else
        for (const std::uint32_t mask : masks)
            dib += le32(mask);
    const std::uint32_t white = masks[0] | masks[1] | masks[2];
    for (int y = kSide - 1; y >= 0; --y)
        for (int x = 0; x < kSide; ++x) {
            const std::uint32_t value = black(x, y) ? 0 : white;
            dib += bits == 16 ? le16(std::uint16_t(value)) : le32(value);
        }
    return std::make_shared<DibBlock>(dib.begin(), dib.end());
}

HDIB kitDib(const std::string& tiff)
{
    HIGEAR image = 0;
    EXPECT_EQ(IG_load_mem(tiff.data(), tiff.size(), 1, 0, &image), 0) << imageKitLastError();
    HDIB dib;
    IG_image_DIB_pntr_get(image, &dib);
    IG_image_delete(image);
    return dib;
}

QImage drawingImage()
{
    QImage image(kSide, kSide, QImage::Format_RGB32);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            image.setPixel(x, y, black(x, y) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    return image;
}

TEST(LineArt, EveryLineSurvivesEveryReductionInEveryFormat)
{
    auto messagesFake = std::make_shared<FakeMessageService>();
    ScopedMessageService scope(messagesFake);
    std::vector<PaletteEntry> greys;
    for (int i = 0; i < 256; ++i)
        greys.push_back({BYTE(i), BYTE(i), BYTE(i), 0});
    CPalette greyPalette;
    greyPalette.Attach(greys);
    const struct {
        const char* name;
        HDIB dib;
    } forms[] = {
        {"1-bit G4 TIFF", kitDib(drawingTiff(1, false))},
        {"1-bit palette TIFF", kitDib(drawingTiff(1, true))},
        {"4-bit grey TIFF", kitDib(drawingTiff(4, false))},
        {"8-bit grey TIFF", kitDib(drawingTiff(8, false))},
        {"grey-palette BMP", CDIB::BitmapToDIB(drawingImage(), &greyPalette)},
        {"24-bit BMP", CDIB::BitmapToDIB(drawingImage(), nullptr)},
        {"16-bit BMP", deepDib(16, {})},
        {"16-bit 5-6-5 BMP", deepDib(16, {0xF800, 0x07E0, 0x001F})},
        {"32-bit BMP", deepDib(32, {})},
        {"32-bit bit-field BMP", deepDib(32, {0x00FF0000, 0x0000FF00, 0x000000FF})},
    };
    for (const auto& form : forms) {
        SCOPED_TRACE(form.name);
        ASSERT_TRUE(form.dib);
        ASSERT_EQ(dibToImage(form.dib).convertToFormat(QImage::Format_RGB32), drawingImage());
        for (const int shown : {128, 64, 32, 100, 77}) {
            SCOPED_TRACE(shown);
            QImage out(shown, shown, QImage::Format_RGB32);
            out.fill(qRgb(1, 2, 3));
            {
                gdi::Dc dc(out);
                ASSERT_EQ(CDIB::PaintDIB(dc, form.dib, nullptr, {0, 0, shown, shown}, {0, 0, kSide, kSide}), kSide);
            }
            // The reduced row (column) a source line falls into, along its whole length.
            auto cell = [shown](int at) { return at * shown / kSide; };
            int faint = 0;
            for (int r : kRows)
                for (int x = 0; x < shown; ++x)
                    faint += qGray(out.pixel(x, cell(r))) <= 200 ? 0 : 1;
            for (int c : kColumns)
                for (int y = 0; y < shown; ++y)
                    faint += qGray(out.pixel(cell(c), y)) <= 200 ? 0 : 1;
            EXPECT_EQ(faint, 0);
            // A reduced pixel no line reaches stays white: (cell of 15, cell of 15) lies between the
            // first and second lines of each direction at every factor here.
            EXPECT_EQ(qGray(out.pixel(cell(15), cell(15))), 255);
        }
    }
}

// A 16- or 32-bit picture is line art only while every pixel is grey: its channels agree to the
// precision of the narrowest (5-6-5 green by its top five bits). One pixel of colour among white
// makes it a colour picture, which is stretched, not averaged into grey.
TEST(LineArt, DeepBitmapsAreLineArtOnlyWhenEveryPixelIsGrey)
{
    using namespace ::vantor::viewer::testing;
    const struct {
        const char* name;
        int bits;
        std::vector<std::uint32_t> masks;
        std::uint32_t pixel;
        bool lineArt;
    } cases[] = {
        {"5-5-5 grey 16", 16, {}, 16u << 10 | 16u << 5 | 16u, true},
        {"5-5-5 blue tint", 16, {}, 16u << 10 | 16u << 5 | 17u, false},
        {"5-6-5 grey 16 (green 33)", 16, {0xF800, 0x07E0, 0x001F}, 16u << 11 | 33u << 5 | 16u, true},
        {"5-6-5 green 35", 16, {0xF800, 0x07E0, 0x001F}, 16u << 11 | 35u << 5 | 16u, false},
        {"32-bit grey 128, unused byte set", 32, {}, 0xFF808080, true},
        {"32-bit red 129", 32, {}, 0x00818080, false},
        {"32-bit fields blue first", 32, {0x000000FF, 0x0000FF00, 0x00FF0000}, 0x00404041, false},
        {"split mask", 32, {0x00FF00FF, 0x0000FF00, 0x000000FF}, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string dib = infoHeader(2, 2, std::uint16_t(c.bits), c.masks.empty() ? 0 : 3);
        for (const std::uint32_t mask : c.masks)
            dib += le32(mask);
        const std::uint32_t white = c.bits == 16 ? (c.masks.empty() ? 0x7FFFu : 0xFFFFu) : 0x00FFFFFFu;
        // Two rows of two pixels, each row a multiple of four bytes: the pixel, then white.
        for (int row = 0; row < 2; ++row)
            for (const std::uint32_t value : {row == 0 ? c.pixel : white, white})
                dib += c.bits == 16 ? le16(std::uint16_t(value)) : le32(value);
        EXPECT_EQ(dibIsLineArt(std::span<const BYTE>(reinterpret_cast<const BYTE*>(dib.data()), dib.size())),
                  c.lineArt);
    }
}

// Rows a block knows are zero (a decoder's rows that no ink reached) are reduced as white without
// being read: here they hold ink against the promise, which the reduction of the block never sees,
// while the reduction of its bytes does. A 1-bit 64 x 64 block, a line on row 10 (stored row 53),
// ink also on rows 40 to 63 (stored rows 0 to 23), which are marked zero.
TEST(LineArt, RowsABlockKnowsAreZeroAreNotRead)
{
    using namespace ::vantor::viewer::testing;
    std::string dib = infoHeader(64, 64, 1) + std::string("\xff\xff\xff\0\0\0\0\0", 8);
    for (int stored = 0; stored < 64; ++stored)
        dib += stored == 53 || stored < 24 ? std::string(8, '\xff') : std::string(8, '\0');
    DibBlock block(dib.begin(), dib.end());
    block.setZeroRanges({{48, 48 + 24 * 8}});
    const QImage known = reduceDibByArea(block, QRect(0, 0, 64, 64), QSize(8, 8));
    const QImage read = reduceDibByArea(std::span<const BYTE>(block), QRect(0, 0, 64, 64), QSize(8, 8));
    ASSERT_FALSE(known.isNull());
    ASSERT_FALSE(read.isNull());
    for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(qGray(known.pixel(x, 1)), 64) << x; // the line: three quarters of black, no lighter
        EXPECT_EQ(qGray(known.pixel(x, 6)), 255) << x;
        EXPECT_EQ(qGray(read.pixel(x, 6)), 0) << x;
    }
}

} // namespace
} // namespace vantor::viewer
