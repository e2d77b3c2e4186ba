// The TIFF imaging kit: decoding each kind of image into a packed DIB, loading from memory, the
// handle table, the refusals and the messages of ImageKitLoadFile.
#include "viewer/image_kit.h"

#include "tiff_writer.h"
#include "zstd_runs.h"

#include "messages/testing/fake_message_service.h"
#include "testing/test_prefix.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace vantor::viewer {
namespace {

using messages::Answer;
using messages::FakeMessageService;
using messages::ScopedMessageService;
using testing::Rgb;
using testing::TiffLayout;

// The colour of picture pixel (x, y) (top-left origin) of a bottom-up packed DIB of 1, 8 or 24 bits.
Rgb dibPixel(const DibBlock& dib, std::uint32_t x, std::uint32_t y)
{
    const auto header = loadInfoHeader(dib.data());
    const std::uint32_t row = std::uint32_t(header.biHeight) - 1 - y;
    const std::size_t stride = (std::size_t(header.biWidth) * header.biBitCount + 31) / 32 * 4;
    const std::uint32_t colours =
        header.biClrUsed ? header.biClrUsed : (header.biBitCount <= 8 ? 1u << header.biBitCount : 0);
    const BYTE* bits = dib.data() + 40 + colours * 4 + row * stride;
    std::uint32_t index = 0;
    switch (header.biBitCount) {
    case 1: index = (bits[x / 8] >> (7 - x % 8)) & 1; break;
    case 8: index = bits[x]; break;
    default: return {bits[3 * x + 2], bits[3 * x + 1], bits[3 * x]};
    }
    const BYTE* quad = dib.data() + 40 + index * 4;
    return {quad[2], quad[1], quad[0]};
}

// A pixel of the picture (top-left origin) and the colour it shows.
struct Shown {
    std::uint32_t x, y;
    Rgb colour;
};

class ImageKitTest : public ::testing::Test {
protected:
    std::shared_ptr<FakeMessageService> m_messages = std::make_shared<FakeMessageService>();
    ScopedMessageService m_scope{m_messages};
    std::vector<HIGEAR> m_images;

    ~ImageKitTest() override
    {
        for (const HIGEAR image : m_images)
            IG_image_delete(image);
        setImageKitMissingForTesting(false);
    }

    HIGEAR loadMemory(const std::string& bytes, int expected = 0)
    {
        HIGEAR image = -99;
        EXPECT_EQ(IG_load_mem(bytes.data(), bytes.size(), 1, 0, &image), expected);
        if (expected == 0)
            m_images.push_back(image);
        return image;
    }

    std::string file(const std::string& name, const std::string& bytes)
    {
        const auto path = vantor::testing::prefix() / name;
        vantor::testing::writeFile(path, bytes);
        return path.string();
    }
};

Rgb gradient(std::uint32_t x, std::uint32_t y)
{
    return {std::uint8_t(x * 4), std::uint8_t(y * 5), std::uint8_t(200 - x)};
}
Rgb paletteIndex(std::uint32_t x, std::uint32_t y)
{
    return {std::uint8_t((x + 3 * y) % 256), 0, 0};
}

// The first half of the strip data (which libtiff writes right after the 8-byte header) zeroed.
std::string zeroed(std::string tiff)
{
    std::fill(tiff.begin() + 8, tiff.begin() + 8 + std::ptrdiff_t(tiff.size() / 4), '\0');
    return tiff;
}

struct KitCase {
    const char* name;
    TiffLayout layout;
    std::uint32_t bits; // of the kit's image
    // The expected colour of picture pixel (x, y).
    std::function<Rgb(std::uint32_t, std::uint32_t)> expected;
};

Rgb paletteColour(std::uint32_t x, std::uint32_t y)
{
    const auto i = std::uint8_t((x + 3 * y) % 256);
    return {i, std::uint8_t(255 - i), std::uint8_t(i / 2)};
}

TEST_F(ImageKitTest, DecodesEachKindWithItsSizeAndPixels)
{
    const std::vector<KitCase> cases = {
        {"G4 striped, min-is-white",
         {100, 61, 1, COMPRESSION_CCITTFAX4, PHOTOMETRIC_MINISWHITE, false, 16, 1, 1, false, testing::checker},
         1,
         testing::checker},
        {"G4 tiled",
         {100, 61, 1, COMPRESSION_CCITTFAX4, PHOTOMETRIC_MINISWHITE, true, 16, 1, 1, false, testing::checker},
         1,
         testing::checker},
        {"uncompressed min-is-black, LSB first, big-endian",
         {37, 23, 1, COMPRESSION_NONE, PHOTOMETRIC_MINISBLACK, false, 5, 1, FILLORDER_LSB2MSB, true, testing::checker},
         1,
         testing::checker},
        {"bilevel stored bottom-up",
         {30, 25, 1, COMPRESSION_PACKBITS, PHOTOMETRIC_MINISWHITE, false, 7, ORIENTATION_BOTLEFT, 1, false,
          testing::checker},
         1,
         testing::checker},
        {"bilevel stored mirrored",
         {30, 25, 1, COMPRESSION_NONE, PHOTOMETRIC_MINISWHITE, false, 7, ORIENTATION_BOTRIGHT, 1, false,
          testing::checker},
         1,
         testing::checker},
        {"LZW palette", {50, 40, 8, COMPRESSION_LZW, 0, false, 8, 1, 1, false, paletteIndex}, 24, paletteColour},
        {"LZW RGB, big-endian", {50, 40, 24, COMPRESSION_LZW, 0, false, 8, 1, 1, true, gradient}, 24, gradient},
        {"RGB tiled", {70, 33, 24, COMPRESSION_ADOBE_DEFLATE, 0, true, 8, 1, 1, false, gradient}, 24, gradient},
        {"LZMA RGB", {50, 40, 24, COMPRESSION_LZMA, 0, false, 8, 1, 1, false, gradient}, 24, gradient},
        {"Zstandard palette, tiled",
         {50, 40, 8, COMPRESSION_ZSTD, 0, true, 8, 1, 1, false, paletteIndex},
         24,
         paletteColour},
        {"lossless WebP RGB", {50, 40, 24, COMPRESSION_WEBP, 0, false, 40, 1, 1, false, gradient, true}, 24, gradient},
        {"lossless WebP RGB tiled",
         {70, 33, 24, COMPRESSION_WEBP, 0, true, 8, ORIENTATION_BOTLEFT, 1, false, gradient, true},
         24,
         gradient},
    };
    for (const KitCase& c : cases) {
        SCOPED_TRACE(c.name);
        const HIGEAR image = loadMemory(testing::writeTiff(c.layout));
        EXPECT_GT(image, 0);
        EXPECT_NE(IG_image_is_valid(image), 0);
        long width = 0, height = 0;
        std::uint32_t bits = 0;
        ASSERT_EQ(IG_image_dimensions_get(image, &width, &height, &bits), 0);
        EXPECT_EQ(width, long(c.layout.width));
        EXPECT_EQ(height, long(c.layout.height));
        EXPECT_EQ(bits, c.bits);
        HDIB dib;
        ASSERT_EQ(IG_image_DIB_pntr_get(image, &dib), 0);
        ASSERT_TRUE(dib);
        const auto header = loadInfoHeader(dib->data());
        EXPECT_EQ(header.biBitCount, c.bits);
        EXPECT_EQ(header.biWidth, LONG(c.layout.width));
        int wrong = 0;
        for (std::uint32_t y = 0; y < c.layout.height; ++y)
            for (std::uint32_t x = 0; x < c.layout.width; ++x)
                wrong += dibPixel(*dib, x, y) == c.expected(x, y) ? 0 : 1;
        EXPECT_EQ(wrong, 0);
    }
}

// Stored rows become picture columns: a 30 x 20 stored page shows 20 x 30.
TEST_F(ImageKitTest, TransposedBilevelOrientationsTurnThePage)
{
    // An asymmetric picture: the checkerboard plus a black bar along the picture's top 3 rows.
    auto picture = [](std::uint32_t x, std::uint32_t y) { return y < 3 ? Rgb{0, 0, 0} : testing::checker(x, y); };
    for (const std::uint16_t orientation :
         {ORIENTATION_LEFTTOP, ORIENTATION_RIGHTTOP, ORIENTATION_RIGHTBOT, ORIENTATION_LEFTBOT}) {
        SCOPED_TRACE(orientation);
        const HIGEAR image = loadMemory(testing::writeTiff(
            {30, 20, 1, COMPRESSION_CCITTFAX4, PHOTOMETRIC_MINISWHITE, false, 20, orientation, 1, false, picture}));
        long width = 0, height = 0;
        ASSERT_EQ(IG_image_dimensions_get(image, &width, &height, nullptr), 0);
        EXPECT_EQ(width, 20);
        EXPECT_EQ(height, 30);
        HDIB dib;
        ASSERT_EQ(IG_image_DIB_pntr_get(image, &dib), 0);
        int wrong = 0;
        for (std::uint32_t y = 0; y < 30; ++y)
            for (std::uint32_t x = 0; x < 20; ++x)
                wrong += dibPixel(*dib, x, y) == picture(x, y) ? 0 : 1;
        EXPECT_EQ(wrong, 0);
    }
}

// Colour and grey pictures turn by every orientation too: a 53 x 37 stored image with orientation
// 5-8 shows 37 x 53, each stored pixel where the orientation puts it (the writer places them).
TEST_F(ImageKitTest, TransposedColourAndGreyOrientationsTurnThePicture)
{
    // Asymmetric: a gradient, red in the picture's top-left 2 x 3 corner.
    auto colour = [](std::uint32_t x, std::uint32_t y) { return x < 2 && y < 3 ? Rgb{255, 0, 0} : gradient(x, y); };
    for (const std::uint16_t orientation :
         {ORIENTATION_LEFTTOP, ORIENTATION_RIGHTTOP, ORIENTATION_RIGHTBOT, ORIENTATION_LEFTBOT}) {
        SCOPED_TRACE(orientation);
        for (const bool tiled : {false, true}) {
            const HIGEAR image = loadMemory(
                testing::writeTiff({53, 37, 24, COMPRESSION_LZW, 0, tiled, 8, orientation, 1, false, colour}));
            long width = 0, height = 0;
            ASSERT_EQ(IG_image_dimensions_get(image, &width, &height, nullptr), 0);
            EXPECT_EQ(width, 37);
            EXPECT_EQ(height, 53);
            HDIB dib;
            ASSERT_EQ(IG_image_DIB_pntr_get(image, &dib), 0);
            int wrong = 0;
            for (std::uint32_t y = 0; y < 53; ++y)
                for (std::uint32_t x = 0; x < 37; ++x)
                    wrong += dibPixel(*dib, x, y) == colour(x, y) ? 0 : 1;
            EXPECT_EQ(wrong, 0);
        }
    }
}

// A grey TIFF written with libtiff: grey of 8 or 16 bits, or grey and an extra sample of the
// given kind. `pixel` gives 8-bit values; 16-bit samples are v x 257, whose high byte is v.
std::string greyTiff(std::uint32_t width, std::uint32_t height, int extraKind, int bits,
                     const std::function<std::pair<std::uint8_t, std::uint8_t>(std::uint32_t, std::uint32_t)>& pixel)
{
    const auto path = vantor::testing::prefix() / "grey.tif";
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    EXPECT_NE(tif, nullptr);
    const std::uint16_t samples = extraKind < 0 ? 1 : 2;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, height);
    if (extraKind >= 0) {
        const std::uint16_t kind = std::uint16_t(extraKind);
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &kind);
    }
    const std::size_t sampleBytes = std::size_t(bits / 8);
    std::vector<std::uint8_t> row(std::size_t(width) * samples * sampleBytes);
    auto put = [&](std::size_t i, std::uint8_t v) {
        if (sampleBytes == 1) {
            row[i] = v;
        } else {
            const std::uint16_t wide = std::uint16_t(v * 257);
            std::memcpy(row.data() + 2 * i, &wide, 2); // libtiff takes samples in the host's order
        }
    };
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const auto [value, alpha] = pixel(x, y);
            put(std::size_t(x) * samples, value);
            if (samples == 2)
                put(std::size_t(x) * samples + 1, alpha);
        }
        TIFFWriteScanline(tif, row.data(), y, 0);
    }
    TIFFClose(tif);
    return vantor::testing::readFile(path);
}

// Grey pictures stay grey at 8 bits (a table of the 256 greys); alpha is put over white by its
// kind, at 8 and 16 bits alike. Unassociated: grey g at alpha a is g x a / 255 + (255 - a), so 134
// at 127 is 66.7 + 128 -> 195, 40 at 127 is 19.9 + 128 -> 148, anything at 0 is 255. Associated
// (already multiplied): g + (255 - a), at most 255: 134 + 128 -> 255, 40 + 128 = 168.
TEST_F(ImageKitTest, GreyStaysGreyAndAlphaBlendsByItsKind)
{
    struct AlphaCase {
        const char* name;
        int extraKind;                        // -1: no alpha
        std::array<std::uint8_t, 4> expected; // columns 0 to 3
    };
    const std::vector<AlphaCase> cases = {
        {"no alpha", -1, {134, 40, 200, 0}},
        {"unassociated", EXTRASAMPLE_UNASSALPHA, {195, 148, 255, 0}},
        {"associated", EXTRASAMPLE_ASSOCALPHA, {255, 168, 255, 0}},
    };
    // Column 0: grey 134 at alpha 127; 1: 40 at 127; 2: 200 at 0; 3: black, opaque.
    auto pixel = [](std::uint32_t x, std::uint32_t) {
        const std::pair<std::uint8_t, std::uint8_t> columns[] = {{134, 127}, {40, 127}, {200, 0}, {0, 255}};
        return columns[x];
    };
    for (const int bits : {8, 16}) {
        for (const AlphaCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(bits) + " bits");
            const HIGEAR image = loadMemory(greyTiff(4, 3, c.extraKind, bits, pixel));
            std::uint32_t dibBits = 0;
            ASSERT_EQ(IG_image_dimensions_get(image, nullptr, nullptr, &dibBits), 0);
            EXPECT_EQ(dibBits, 8u);
            HDIB dib;
            ASSERT_EQ(IG_image_DIB_pntr_get(image, &dib), 0);
            for (std::uint32_t y = 0; y < 3; ++y)
                for (std::uint32_t x = 0; x < 4; ++x) {
                    const std::uint8_t v = c.expected[x];
                    EXPECT_EQ(dibPixel(*dib, x, y), (Rgb{v, v, v})) << x << "," << y;
                }
        }
    }
}

// An RGB picture of greys whose last pixel is red is held at 8 bits until that pixel, then turned into
// 24 bits with every row it holds: narrow pictures, whose rows are padded to 4 bytes at 8 bits and at
// 24 (1 to 5 pixels wide), mirrored and upside down, and one of 1001 x 1500 whose 8-bit rows (1.5 MB)
// are given back a megabyte at a time as they are copied.
TEST_F(ImageKitTest, AGreyPictureKeepsItsRowsWhenItsLastPixelTurnsItToColour)
{
    struct Size {
        std::uint32_t width, height;
        std::uint16_t orientation;
    };
    for (const Size& size :
         {Size{1, 300, 1}, Size{2, 300, 1}, Size{3, 300, 2}, Size{4, 300, 3}, Size{5, 300, 4}, Size{1001, 1500, 1}}) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height) + ", orientation " +
                     std::to_string(size.orientation));
        auto shows = [&](std::uint32_t x, std::uint32_t y) {
            if (x == size.width - 1 && y == size.height - 1)
                return Rgb{255, 0, 0};
            const auto v = std::uint8_t((x * 7 + y * 13) % 256);
            return Rgb{v, v, v};
        };
        const HIGEAR image = loadMemory(testing::writeTiff(
            {size.width, size.height, 24, COMPRESSION_LZW, 0, false, 64, size.orientation, 1, false, shows}));
        std::uint32_t bits = 0;
        ASSERT_EQ(IG_image_dimensions_get(image, nullptr, nullptr, &bits), 0);
        EXPECT_EQ(bits, 24u);
        HDIB dib;
        ASSERT_EQ(IG_image_DIB_pntr_get(image, &dib), 0);
        int wrong = 0;
        for (std::uint32_t y = 0; y < size.height; ++y)
            for (std::uint32_t x = 0; x < size.width; ++x)
                wrong += dibPixel(*dib, x, y) == shows(x, y) ? 0 : 1;
        EXPECT_EQ(wrong, 0);
    }
}

// An uncompressed RGB file of 16 x 16 tiles (768 bytes each, less than the 1024 bytes libtiff
// rounds a read buffer up to): read as libtiff reads a file whole, it opens with its pixels, from a
// file and from memory.
// The layouts whose strips are not one row of contiguous samples after another: separate planes
// (each plane read beside the others, then converted together) and subsampled YCbCr (blocks of
// h x v lumas and one chroma pair, rows in blocks of v). 37 rows in strips of 10 (12 for 4 x 4
// blocks): the last strip and, at an odd width, the last block column are partial. 65535 pixels
// wide, 4 rows are converted at a time, so a strip is converted in pieces. Blocks of 2 x 2 are read
// 2 rows at a time, the last strip's odd row with the row past the picture that completes its block;
// each strip of 4 x 4 blocks 41 pixels wide, whose block rows (11 blocks of 18 bytes) are no whole
// number of 4-row pieces, is decoded whole, while at 48 pixels wide (12 blocks) they are read 4 rows
// at a time, the last strip's one row with 3 past the picture. The YCbCr page is grey (chroma 128),
// so its luma is the picture's grey exactly.
TEST_F(ImageKitTest, SeparatePlanesAndSubsampledYCbCrDecodeStripByStrip)
{
    constexpr std::uint32_t kHeight = 37;
    auto luma = [](std::uint32_t x, std::uint32_t y) { return std::uint8_t((x * 5 + y * 3) % 256); };
    struct Layout {
        std::uint16_t blockWidth, blockHeight; // 0: separate RGB planes
        std::uint32_t width, rowsPerStrip;
    };
    const Layout layouts[] = {{0, 0, 41, 10},    {0, 0, 65535, 10}, {2, 2, 41, 10},
                              {2, 2, 65535, 10}, {4, 4, 41, 12},    {4, 4, 48, 12}};
    for (const Layout& layout : layouts) {
        const bool ycbcr = layout.blockWidth != 0;
        const std::uint32_t kWidth = layout.width, kRowsPerStrip = layout.rowsPerStrip;
        SCOPED_TRACE(
            (ycbcr ? "YCbCr " + std::to_string(layout.blockWidth) + " x " + std::to_string(layout.blockHeight) + ", "
                   : std::string("separate planes, ")) +
            std::to_string(kWidth));
        const auto path = vantor::testing::prefix() / "layout.tif";
        TIFF* tif = TIFFOpen(path.c_str(), "w");
        ASSERT_NE(tif, nullptr);
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kWidth);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kHeight);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, kRowsPerStrip);
        const std::uint32_t strips = (kHeight + kRowsPerStrip - 1) / kRowsPerStrip;
        if (ycbcr) {
            const std::uint32_t bw = layout.blockWidth, bh = layout.blockHeight;
            TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
            TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
            TIFFSetField(tif, TIFFTAG_YCBCRSUBSAMPLING, bw, bh);
            float referenceBlackWhite[6] = {0, 255, 128, 255, 128, 255};
            TIFFSetField(tif, TIFFTAG_REFERENCEBLACKWHITE, referenceBlackWhite);
            const std::uint32_t blocksAcross = (kWidth + bw - 1) / bw;
            for (std::uint32_t s = 0; s < strips; ++s) {
                const std::uint32_t top = s * kRowsPerStrip, rows = std::min(kRowsPerStrip, kHeight - top);
                std::vector<std::uint8_t> strip;
                for (std::uint32_t by = 0; by < (rows + bh - 1) / bh; ++by)
                    for (std::uint32_t bx = 0; bx < blocksAcross; ++bx) {
                        for (std::uint32_t i = 0; i < bw * bh; ++i)
                            strip.push_back(luma(bw * bx + i % bw, top + bh * by + i / bw));
                        strip.push_back(128);
                        strip.push_back(128);
                    }
                ASSERT_GE(TIFFWriteEncodedStrip(tif, s, strip.data(), tmsize_t(strip.size())), 0);
            }
        } else {
            TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
            TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_SEPARATE);
            std::vector<std::uint8_t> row(kWidth);
            for (std::uint16_t plane = 0; plane < 3; ++plane)
                for (std::uint32_t y = 0; y < kHeight; ++y) {
                    for (std::uint32_t x = 0; x < kWidth; ++x)
                        row[x] = plane == 0 ? gradient(x, y).r : plane == 1 ? gradient(x, y).g : gradient(x, y).b;
                    ASSERT_GE(TIFFWriteScanline(tif, row.data(), y, plane), 0);
                }
        }
        TIFFClose(tif);
        const HIGEAR image = loadMemory(vantor::testing::readFile(path));
        HDIB dib;
        ASSERT_EQ(IG_image_DIB_pntr_get(image, &dib), 0);
        EXPECT_EQ(loadInfoHeader(dib->data()).biBitCount, ycbcr ? 8 : 24);
        int wrong = 0;
        for (std::uint32_t y = 0; y < kHeight; ++y)
            for (std::uint32_t x = 0; x < kWidth; ++x) {
                const std::uint8_t v = luma(x, y);
                wrong += dibPixel(*dib, x, y) == (ycbcr ? Rgb{v, v, v} : gradient(x, y)) ? 0 : 1;
            }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(ImageKitTest, SmallUncompressedTilesOpen)
{
    const auto path = vantor::testing::prefix() / "padded.tif";
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 32);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 16);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_TILEWIDTH, 16);
    TIFFSetField(tif, TIFFTAG_TILELENGTH, 16);
    for (std::uint32_t t = 0; t < 2; ++t) {
        std::vector<std::uint8_t> tile(768);
        for (std::uint32_t i = 0; i < 256; ++i) {
            const Rgb c = gradient(16 * t + i % 16, i / 16);
            tile[3 * i] = c.r;
            tile[3 * i + 1] = c.g;
            tile[3 * i + 2] = c.b;
        }
        ASSERT_EQ(TIFFWriteRawTile(tif, t, tile.data(), tmsize_t(tile.size())), 768);
    }
    TIFFClose(tif);
    HIGEAR fromFile = 0;
    ASSERT_EQ(IG_load_file(path.c_str(), &fromFile), 0) << imageKitLastError();
    m_images.push_back(fromFile);
    const HIGEAR fromMemory = loadMemory(vantor::testing::readFile(path));
    for (const HIGEAR image : {fromFile, fromMemory}) {
        HDIB dib;
        ASSERT_EQ(IG_image_DIB_pntr_get(image, &dib), 0);
        int wrong = 0;
        for (std::uint32_t y = 0; y < 16; ++y)
            for (std::uint32_t x = 0; x < 32; ++x)
                wrong += dibPixel(*dib, x, y) == gradient(x, y) ? 0 : 1;
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(ImageKitTest, BilevelImagesStayOneBitPerPixel)
{
    // 2000 x 1500 at 1 bit: 252 bytes a row; as RGBA it would be 12 MB.
    const HIGEAR image = loadMemory(testing::writeTiff(
        {2000, 1500, 1, COMPRESSION_CCITTFAX4, PHOTOMETRIC_MINISWHITE, false, 100, 1, 1, false, testing::checker}));
    HDIB dib;
    ASSERT_EQ(IG_image_DIB_pntr_get(image, &dib), 0);
    EXPECT_EQ(dib->size(), 40u + 8u + 252u * 1500u);
    EXPECT_EQ(IG_IP_convert_runs_to_DIB(image), 0);
}

// A page of more than 2^31 pixels, or wider or higher than 65536, is held as a copy reduced by the
// smallest whole factor that fits, a reduced pixel black when any page pixel it covers is, in every
// orientation; the kit reports the page's own size. A 70001 x 5 picture (stored 5 x 70001 when
// turned) is reduced by 2 to 35001 x 3: the pixels of the last odd column and row stand alone.
TEST_F(ImageKitTest, PagesBeyondTheBoundHoldACopyReducedByAnyInk)
{
    constexpr std::uint32_t kWidth = 70001, kHeight = 5;
    // Scattered dots, a long run on row 1, a run across the middle, the last column and the last
    // pixel of row 4.
    auto black = [](std::uint32_t x, std::uint32_t y) {
        return (x * 7 + y * 13) % 997 == 0 || (y == 1 && x >= 101 && x < 20002) ||
               (y == 3 && x >= 34999 && x < 35003) || x == kWidth - 1 || (y == 4 && x == kWidth - 2);
    };
    for (std::uint16_t orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        const bool turned = orientation >= 5;
        const std::uint32_t storedWidth = turned ? kHeight : kWidth, storedHeight = turned ? kWidth : kHeight;
        const HIGEAR image = loadMemory(testing::bilevelTiff(
            storedWidth, storedHeight, COMPRESSION_CCITTFAX4,
            [&](std::uint32_t y, std::vector<std::uint8_t>& ink) {
                for (std::uint32_t x = 0; x < storedWidth; ++x) {
                    std::uint32_t px = 0, py = 0;
                    testing::shownAt(orientation, x, y, storedWidth, storedHeight, px, py);
                    if (black(px, py))
                        ink[x / 8] |= std::uint8_t(0x80 >> (x % 8));
                }
            },
            orientation));
        long width = 0, height = 0;
        ASSERT_EQ(IG_image_dimensions_get(image, &width, &height, nullptr), 0);
        EXPECT_EQ(width, long(kWidth));
        EXPECT_EQ(height, long(kHeight));
        HDIB dib;
        ASSERT_EQ(IG_image_DIB_pntr_get(image, &dib), 0);
        ASSERT_EQ(CDIB::DIBWidth(*dib), 35001);
        ASSERT_EQ(CDIB::DIBHeight(*dib), 3);
        int wrong = 0;
        for (std::uint32_t y = 0; y < 3; ++y)
            for (std::uint32_t x = 0; x < 35001; ++x) {
                bool any = false;
                for (std::uint32_t dy = 0; dy < 2; ++dy)
                    for (std::uint32_t dx = 0; dx < 2; ++dx)
                        any = any || (2 * x + dx < kWidth && 2 * y + dy < kHeight && black(2 * x + dx, 2 * y + dy));
                wrong += dibPixel(*dib, x, y) == (any ? Rgb{0, 0, 0} : Rgb{255, 255, 255}) ? 0 : 1;
            }
        EXPECT_EQ(wrong, 0);
    }
}

// Fine detail (single pixels, runs that cross 64-pixel words, the last column and row) keeps every
// pixel in each orientation and reduction: pictures of 130 x 70 (held whole, the mirrored and
// turned ones written through lines of several words), 131100 x 70 (reduced by 3 to 43700 x 24),
// 196700 x 9 (by 4 to 49175 x 3) and 327700 x 13 (by 6, halved and then reduced by 3, to
// 54617 x 3). A reduced pixel is black when any picture pixel of its k x k block is.
TEST_F(ImageKitTest, FineDetailKeepsEveryPixelInEachOrientationAndReduction)
{
    struct Case {
        std::uint32_t width, height, k;
        std::uint16_t compression;
        std::uint32_t sparseness; // one pixel in this many is a scattered dot
    };
    const Case cases[] = {
        {130, 70, 1, COMPRESSION_CCITTFAX4, 5},
        {131100, 70, 3, COMPRESSION_ADOBE_DEFLATE, 40},
        {196700, 9, 4, COMPRESSION_PACKBITS, 70},
        {327700, 13, 6, COMPRESSION_ADOBE_DEFLATE, 150},
    };
    for (const Case& c : cases) {
        auto black = [&](std::uint32_t x, std::uint32_t y) {
            const std::uint32_t hash = (x * 0x9E3779B1u) ^ (y * 0x85EBCA77u) ^ ((x + y) >> 3) * 0xC2B2AE3Du;
            return hash % c.sparseness == 0 || (y % 7 == 2 && x % 200 >= 60 && x % 200 < 131) || x == c.width - 1 ||
                   y == c.height - 1;
        };
        const std::uint32_t dibWidth = (c.width + c.k - 1) / c.k, dibHeight = (c.height + c.k - 1) / c.k;
        for (std::uint16_t orientation = 1; orientation <= 8; ++orientation) {
            SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + ", orientation " +
                         std::to_string(orientation));
            const bool turned = orientation >= 5;
            const std::uint32_t storedWidth = turned ? c.height : c.width, storedHeight = turned ? c.width : c.height;
            const HIGEAR image = loadMemory(testing::bilevelTiff(
                storedWidth, storedHeight, c.compression,
                [&](std::uint32_t y, std::vector<std::uint8_t>& ink) {
                    for (std::uint32_t x = 0; x < storedWidth; ++x) {
                        std::uint32_t px = 0, py = 0;
                        testing::shownAt(orientation, x, y, storedWidth, storedHeight, px, py);
                        if (black(px, py))
                            ink[x / 8] |= std::uint8_t(0x80 >> (x % 8));
                    }
                },
                orientation));
            HDIB dib;
            ASSERT_EQ(IG_image_DIB_pntr_get(image, &dib), 0);
            ASSERT_EQ(CDIB::DIBWidth(*dib), LONG(dibWidth));
            ASSERT_EQ(CDIB::DIBHeight(*dib), LONG(dibHeight));
            int wrong = 0, inked = 0;
            for (std::uint32_t y = 0; y < dibHeight; ++y)
                for (std::uint32_t x = 0; x < dibWidth; ++x) {
                    bool any = false;
                    for (std::uint32_t py = c.k * y; py < std::min(c.k * (y + 1), c.height) && !any; ++py)
                        for (std::uint32_t px = c.k * x; px < std::min(c.k * (x + 1), c.width) && !any; ++px)
                            any = black(px, py);
                    inked += any ? 1 : 0;
                    wrong += dibPixel(*dib, x, y) == (any ? Rgb{0, 0, 0} : Rgb{255, 255, 255}) ? 0 : 1;
                }
            EXPECT_EQ(wrong, 0);
            // The pattern leaves both colours in the copy, not a page that passes all black.
            EXPECT_GT(inked, int(dibWidth * dibHeight / 8));
            EXPECT_LT(inked, int(dibWidth * dibHeight * 7 / 8));
            IG_image_delete(image);
            m_images.pop_back();
        }
    }
}

// A dense page takes no longer than decoding its rows: a valid G4 page of 65536 x 65536, all black,
// is held reduced by 2 to 32768 x 32768 (2^30 pixels), and every pixel of the copy is black.
TEST_F(ImageKitTest, AnAllBlackPageReducedIsAllBlack)
{
    const HIGEAR image = loadMemory(
        testing::bilevelTiff(65536, 65536, COMPRESSION_CCITTFAX4, [](std::uint32_t, std::vector<std::uint8_t>& ink) {
            std::fill(ink.begin(), ink.end(), 0xFF);
        }));
    long width = 0, height = 0;
    ASSERT_EQ(IG_image_dimensions_get(image, &width, &height, nullptr), 0);
    EXPECT_EQ(width, 65536);
    EXPECT_EQ(height, 65536);
    HDIB dib;
    ASSERT_EQ(IG_image_DIB_pntr_get(image, &dib), 0);
    ASSERT_EQ(CDIB::DIBWidth(*dib), 32768);
    ASSERT_EQ(CDIB::DIBHeight(*dib), 32768);
    // Ink is colour 1 (black); 32768 pixels are 4096 bytes a row, no padding.
    ASSERT_EQ(dib->size(), 48u + 4096u * 32768u);
    const BYTE* bits = dib->data() + 48;
    EXPECT_EQ(std::count(bits, bits + 4096u * 32768u, BYTE(0xFF)), 4096 * 32768);
    EXPECT_EQ(dibPixel(*dib, 32767, 32767), (Rgb{0, 0, 0}));
}

// Valid white pages whose few kilobytes describe every row (a bit a G4 row, 4 bytes a Zstandard run
// of 128 KiB): each row is decoded at full width whatever the copy's reduction, so a page whose rows
// times their bytes (a row counted as 64 bytes at least) are more than a page of 65536 x 65536
// decodes, 2^29 bytes (2^23 rows of 64 bytes), is refused before a row is decoded; at the bound it
// opens at its own size. The page of 65536 x 65536 itself opens (AnAllBlackPageReducedIsAllBlack).
TEST_F(ImageKitTest, PagesOfMoreRowsThanAPageOf65536SquaredAreRefusedBeforeDecoding)
{
    struct Case {
        const char* name;
        std::string bytes;
        int expected;
        std::string why; // the refusal's reason
    };
    const std::string beyondRows = " rows to decode, more than 8388608";
    const std::string beyondBytes = " bytes to decode, more than 536870912 bytes";
    const std::vector<Case> cases = {
        {"G4 65536 x 2^20", testing::whiteTiff(65536, 1048576, COMPRESSION_CCITTFAX4), kKitTooLarge,
         "the header claims 65536 x 1048576 pixels: 1048576 rows of 8192" + beyondBytes},
        {"G4 65536 x 65537", testing::whiteTiff(65536, 65537, COMPRESSION_CCITTFAX4), kKitTooLarge,
         "the header claims 65536 x 65537 pixels: 65537 rows of 8192" + beyondBytes},
        {"G4 520 x 2^23", testing::whiteTiff(520, 8388608, COMPRESSION_CCITTFAX4), kKitTooLarge,
         "the header claims 520 x 8388608 pixels: 8388608 rows of 65" + beyondBytes},
        {"G4 8 x (2^23 + 1)", testing::whiteTiff(8, 8388609, COMPRESSION_CCITTFAX4), kKitTooLarge,
         "the header claims 8 x 8388609 pixels: 8388609" + beyondRows},
        {"Zstandard 8 x 2^28", testing::whiteTiff(8, 268435456, COMPRESSION_ZSTD), kKitTooLarge,
         "the header claims 8 x 268435456 pixels: 268435456" + beyondRows},
        {"Zstandard 8 x (2^32 - 1)", testing::whiteTiff(8, 4294967295, COMPRESSION_ZSTD), kKitTooLarge,
         "the header claims 8 x 4294967295 pixels, more than 2147483647 a side"},
        {"G4 8 x 2^23", testing::whiteTiff(8, 8388608, COMPRESSION_CCITTFAX4), 0, ""},
        {"Zstandard 8 x 2^23", testing::whiteTiff(8, 8388608, COMPRESSION_ZSTD), 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HIGEAR image = 0;
        ASSERT_EQ(IG_load_mem(c.bytes.data(), c.bytes.size(), 1, 0, &image), c.expected) << imageKitLastError();
        if (c.expected != 0) {
            EXPECT_EQ(imageKitLastError(), c.why);
            EXPECT_EQ(imageKitLastDecodeBytes(), 0u);
            continue;
        }
        m_images.push_back(image);
        long width = 0, height = 0;
        ASSERT_EQ(IG_image_dimensions_get(image, &width, &height, nullptr), 0);
        EXPECT_EQ(width, 8);
        EXPECT_EQ(height, 8388608);
        // Reduced by 128 to 1 x 65536 (2^16 a side), white: 4 bytes a row.
        HDIB dib;
        ASSERT_EQ(IG_image_DIB_pntr_get(image, &dib), 0);
        EXPECT_EQ(CDIB::DIBWidth(*dib), 1);
        EXPECT_EQ(CDIB::DIBHeight(*dib), 65536);
        EXPECT_TRUE(dib->knownZero(48, 4 * 65536));
    }
}

TEST_F(ImageKitTest, ColourPromotionKeepsTheTwoColours)
{
    const HIGEAR image = loadMemory(testing::writeTiff(
        {33, 21, 1, COMPRESSION_NONE, PHOTOMETRIC_MINISWHITE, false, 21, 1, 1, false, testing::checker}));
    HDIB before;
    ASSERT_EQ(IG_image_DIB_pntr_get(image, &before), 0);
    ASSERT_EQ(IG_IP_color_promote(image, kPromoteTo8), 0);
    std::uint32_t bits = 0;
    IG_image_dimensions_get(image, nullptr, nullptr, &bits);
    EXPECT_EQ(bits, 8u);
    HDIB after;
    ASSERT_EQ(IG_image_DIB_pntr_get(image, &after), 0);
    for (std::uint32_t y = 0; y < 21; ++y)
        for (std::uint32_t x = 0; x < 33; ++x)
            ASSERT_EQ(dibPixel(*after, x, y), testing::checker(x, y)) << x << "," << y;
    // The DIB handed out earlier stays whole.
    EXPECT_EQ(dibPixel(*before, 0, 0), (Rgb{0, 0, 0}));
    EXPECT_EQ(IG_IP_convert_runs_to_DIB(image), kKitBadArgument);
}

TEST_F(ImageKitTest, HandlesAreSmallIntegersAndDieOnDelete)
{
    const std::string bytes =
        testing::writeTiff({8, 8, 1, COMPRESSION_NONE, 0, false, 8, 1, 1, false, testing::checker});
    HIGEAR first = 0, second = 0;
    ASSERT_EQ(IG_load_mem(bytes.data(), bytes.size(), 1, 0, &first), 0);
    ASSERT_EQ(IG_load_mem(bytes.data(), bytes.size(), 1, 0, &second), 0);
    EXPECT_GT(first, 0);
    EXPECT_NE(first, second);
    HDIB kept;
    IG_image_DIB_pntr_get(first, &kept);
    EXPECT_EQ(IG_image_delete(first), 0);
    EXPECT_EQ(IG_image_is_valid(first), 0);
    EXPECT_LT(IG_image_delete(first), 0);
    EXPECT_LT(IG_image_dimensions_get(first, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(IG_image_is_valid(-1), 0);
    EXPECT_EQ(dibPixel(*kept, 0, 0), (Rgb{0, 0, 0})); // a holder's reference outlives the image
    EXPECT_EQ(IG_image_delete(second), 0);
}

TEST_F(ImageKitTest, RefusesWhatItCannotDecode)
{
    const std::string good = testing::writeTiff(
        {200, 120, 1, COMPRESSION_CCITTFAX4, PHOTOMETRIC_MINISWHITE, false, 120, 1, 1, false, testing::checker});
    const std::string rgb = testing::writeTiff({64, 64, 24, COMPRESSION_LZW, 0, false, 64, 1, 1, false, gradient});
    struct Case {
        const char* name;
        std::string bytes;
        int expected;
        std::string why; // the start of imageKitLastError(); any text when empty
    };
    const std::vector<Case> cases = {
        // libtiff writes the directory after the data: cutting loses it.
        {"G4 cut in half", good.substr(0, good.size() / 2), kKitNotTiff, ""},
        {"G4 with its strip zeroed", zeroed(good), kKitDecodeFailed, ""},
        {"LZW RGB with its strip zeroed", zeroed(rgb), kKitDecodeFailed, ""},
        {"header only", good.substr(0, 8), kKitNotTiff, ""},
        {"not a TIFF", "GIF89a and more bytes", kKitNotTiff, ""},
        {"empty", "", kKitNotTiff, ""},
        {"JPEG 2000 compression", testing::handMadeTiff(16, 16, 34712, 1, 1, 0), kKitUnsupportedCompression,
         "compression 34712, which has no decoder here"},
        // 64 bytes of a 12500-byte first row: 100,000 rows of 12,500 bytes are more than a page of
        // 65536 x 65536 decodes (2^29 bytes), refused before any is read.
        {"100,000 x 100,000 bilevel", testing::handMadeTiff(100000, 100000, 1, 1, 1, 0), kKitTooLarge,
         "the header claims 100000 x 100000 pixels: 100000 rows of 12500 bytes to decode, more than 536870912 bytes"},
        {"20,000 x 20,000 grey", testing::handMadeTiff(20000, 20000, 1, 8, 1, 1), kKitTooLarge,
         "the header claims 20000 x 20000 pixels, more than 2^28 for a grey or colour image"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HIGEAR image = 1234;
        EXPECT_EQ(IG_load_mem(c.bytes.data(), c.bytes.size(), 1, 0, &image), c.expected);
        EXPECT_EQ(IG_image_is_valid(image), 0);
        const std::string why = imageKitLastError();
        EXPECT_FALSE(why.empty());
        EXPECT_EQ(why.substr(0, c.why.size()), c.why);
    }
}

// A TIFF whose header claims `width` x `height` but whose data describes only its first `rows`
// rows (or its first tile), written by libtiff: 1-bit min-is-white (a black byte at byte y of row
// y), 8-bit grey or RGB (black at the same place, white elsewhere), in one strip or in tiles.
std::string claimingTiff(std::uint32_t width, std::uint32_t height, std::uint16_t compression, int bits,
                         std::uint32_t rows, std::uint32_t tileWidth = 0, std::uint32_t tileLength = 0)
{
    const auto path = vantor::testing::prefix() / "forged.tif";
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    EXPECT_NE(tif, nullptr);
    const std::uint16_t samples = bits == 24 ? 3 : 1;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits == 1 ? 1 : 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC,
                 bits == 1   ? PHOTOMETRIC_MINISWHITE
                 : bits == 8 ? PHOTOMETRIC_MINISBLACK
                             : PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    const std::size_t rowBytes = bits == 1 ? (width + 7) / 8 : std::size_t(width) * samples;
    auto fillRow = [&](std::uint8_t* row, std::uint32_t y, std::size_t bytes) {
        std::fill_n(row, bytes, bits == 1 ? 0x00 : 0xFF);
        const std::size_t at = bits == 1 ? y : std::size_t(8 * y) * samples;
        const std::size_t run = bits == 1 ? 1 : std::size_t(8) * samples;
        if (at + run <= bytes)
            std::fill_n(row + at, run, bits == 1 ? 0xFF : 0x00);
    };
    if (tileWidth) {
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, tileWidth);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, tileLength);
        const std::size_t tileRow = std::size_t(TIFFTileRowSize(tif));
        std::vector<std::uint8_t> tile(std::size_t(TIFFTileSize(tif)));
        for (std::uint32_t y = 0; y < tileLength; ++y)
            fillRow(tile.data() + y * tileRow, y, tileRow);
        EXPECT_GE(TIFFWriteTile(tif, tile.data(), 0, 0, 0, 0), 0);
    } else {
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, height);
        std::vector<std::uint8_t> row(rowBytes);
        for (std::uint32_t y = 0; y < rows; ++y) {
            fillRow(row.data(), y, rowBytes);
            EXPECT_GE(TIFFWriteScanline(tif, row.data(), y, 0), 0);
        }
    }
    TIFFClose(tif);
    return vantor::testing::readFile(path);
}

// Files under 1 MB whose headers claim far more than their data describes. Each opens with what it
// holds or is refused naming why, and what the decoder fills stays within its bound. A fax page is
// reported at its own size: 32768 x 32768 (2^30 pixels) is held whole, 65535 x 65535 (more than
// 2^31) as a copy reduced by 2 to 32768 x 32768, 1,000,000 x 4 by 16 (62500 x 1, no side over
// 65536); either way only the rows its data describes are filled, the rest white and untouched.
// A page higher or wider than 2^31 - 1 is refused, whatever its data holds; at 2^31 - 1, held reduced
// by 32768 (1 x 65536, or 65536 x 1 turned on its side by orientation 5).
// Uncompressed, PackBits and G3 data that ends before its rows do is refused; grey and colour images
// of more than 2^28 pixels, more than 65536 a side or a DIB of more than 768 MB are refused before
// any pixel is decoded, and so are those whose strips hold fewer bytes than their coding needs at its
// densest (JPEG, LZMA and Zstandard included) or a WebP picture of another size than the strip's,
// and those whose tiles or rows as stored would take more than the kit reads at once. Grey and colour
// pages of a few KB that describe hundreds of MB open within half as much again as their DIB.
TEST_F(ImageKitTest, ForgedHeadersOpenWithWhatTheyHoldOrAreRefused)
{
    struct ForgedCase {
        const char* name;
        std::string bytes;
        int expected;
        long width = 0, height = 0;  // the picture that opens, at its own size
        std::uint32_t reduction = 0; // its pixels to one of the kit's DIB
        std::string why = {};        // the start of the refusal's reason
        // The most the decoder may fill: a 1-bit page's bound unless given.
        std::uint64_t mostDecodeBytes = kMaxBilevelDecodeBytes;
        bool lossy = false; // black and white come back only near black and white
        // Pixels it shows, checked instead of the black bytes of rows 0 and 1 that claimingTiff writes.
        std::vector<Shown> shown = {};
    };
    // A grey or colour picture's DIB of w x h (8 bits a pixel for grey), header and colours included.
    auto dibBytes = [](std::uint64_t w, std::uint64_t h, int bits) {
        return 40 + (bits == 8 ? 1024 + dibStride(std::uint32_t(w), 8) * h : dibStride(std::uint32_t(w), 24) * h);
    };
    // Its DIB and the buffers of a few rows: at most 2^18 pixels (1 MB as colours, 4 bytes a pixel)
    // as stored (at most 3 bytes a pixel) and converted. Never a second copy.
    auto pictureBytes = [&](std::uint64_t w, std::uint64_t h, int bits) {
        return dibBytes(w, h, bits) + 7 * (std::uint64_t(1) << 18);
    };
    // Large pictures: their DIB and at most half as much again.
    auto halfAgain = [&](std::uint64_t w, std::uint64_t h, int bits) { return dibBytes(w, h, bits) * 3 / 2; };
    // Pages of Zstandard runs (zstd_runs.h): kilobytes, however many bytes they describe.
    using testing::RunPage;
    using testing::zstdFrame;
    using testing::ZstdPiece;
    auto runs = [](const RunPage& page) { return testing::writeRunPage(page, vantor::testing::prefix() / "runs.tif"); };
    auto bytesOf = [](std::string literal) { return ZstdPiece{0, 0, std::move(literal)}; };
    auto stripPage = [](std::uint32_t w, std::uint32_t h, std::uint16_t samples, std::vector<std::string> striles) {
        RunPage page;
        page.width = w;
        page.height = h;
        page.samples = samples;
        page.photometric = samples == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB;
        page.striles = std::move(striles);
        return page;
    };
    // A 16 x 16 grey page in one tile of w x h, white but for the first 8 pixels of row 0.
    auto tiledPage = [&](std::uint32_t w, std::uint32_t h, std::uint32_t side = 16) {
        RunPage page =
            stripPage(side, side, 1, {zstdFrame({bytesOf(std::string(8, '\0')), {std::uint64_t(w) * h - 8, 0xFF}})});
        page.tileWidth = w;
        page.tileLength = h;
        return runs(page);
    };
    // A page claiming w x h whose strip passes the check of its size at Zstandard's densest but holds
    // no Zstandard frame: it fails at its first row if the header's size is accepted.
    auto undecodable = [&](std::uint32_t w, std::uint32_t h, std::uint16_t samples, std::uint16_t orientation = 1) {
        RunPage page = stripPage(w, h, samples, {std::string(std::uint64_t(w) * h * samples / 32768 + 64, '\0')});
        page.orientation = orientation;
        return runs(page);
    };
    // 16-bit RGBA of 12000 x 12000 in one tile: 1,152,000,000 bytes, its DIB 432 MB.
    RunPage rgba16Tile = stripPage(12000, 12000, 4, {zstdFrame({{std::uint64_t(12000) * 12000 * 8, 0xFF}})});
    rgba16Tile.bitsPerSample = 16;
    rgba16Tile.extraSamples = 1;
    rgba16Tile.tileWidth = rgba16Tile.tileLength = 12000;
    // 16-bit RGBA in separate planes, one strip each: white, the last pixel red.
    const std::uint64_t plane16 = std::uint64_t(8192) * 8192 * 2;
    RunPage rgba16 = stripPage(8192, 8192, 4,
                               {zstdFrame({{plane16, 0xFF}}), zstdFrame({{plane16 - 2, 0xFF}, bytesOf({0, 0})}),
                                zstdFrame({{plane16 - 2, 0xFF}, bytesOf({0, 0})}), zstdFrame({{plane16, 0xFF}})});
    rgba16.bitsPerSample = 16;
    rgba16.extraSamples = 1;
    rgba16.separatePlanes = true;
    // YCbCr 4:2:0 in strips of `rowsPerStrip` rows (0: one strip): luma 128 and neutral chroma, but
    // the first block's lumas black and the last strip ending in the bytes `last`.
    auto ycbcr = [&](std::uint32_t w, std::uint32_t h, std::uint32_t rowsPerStrip = 0, std::string last = {}) {
        const std::uint32_t perStrip = rowsPerStrip ? rowsPerStrip : h;
        std::vector<std::string> strips;
        for (std::uint32_t top = 0; top < h; top += perStrip) {
            const std::uint32_t rows = std::min(perStrip, h - top);
            const std::uint64_t bytes = std::uint64_t((w + 1) / 2) * 6 * ((rows + 1) / 2);
            std::vector<ZstdPiece> pieces = {{bytes, 0x80}};
            if (top == 0)
                pieces = {bytesOf(std::string(4, '\0')), {bytes - 4, 0x80}};
            if (top + rows == h && !last.empty()) {
                pieces.back().count -= last.size();
                pieces.push_back(bytesOf(last));
            }
            strips.push_back(zstdFrame(pieces));
        }
        RunPage page = stripPage(w, h, 3, std::move(strips));
        page.rowsPerStrip = rowsPerStrip;
        page.photometric = PHOTOMETRIC_YCBCR;
        page.subsampling[0] = page.subsampling[1] = 2;
        return runs(page);
    };
    // The last 2 x 2 block: its upper lumas black and white, its lower ones (past an odd height) and
    // its chroma 128.
    const std::string lastBlock = {'\0', '\xFF', '\x80', '\x80', '\x80', '\x80'};
    // RGB rows of 65536 pixels with `extra` extra samples of 8 bits (the first alpha), all white.
    auto wideRows = [&](std::uint16_t extra) {
        RunPage page = stripPage(65536, 1, std::uint16_t(3 + extra), {zstdFrame({{65536u * (3u + extra), 0xFF}})});
        page.extraSamples = extra;
        return runs(page);
    };
    const Rgb black{0, 0, 0}, white{255, 255, 255}, grey{128, 128, 128};
    // What the pages that open show.
    const std::vector<Shown> tiledShows = {{0, 0, black}, {7, 0, black}, {8, 0, white}, {15, 15, white}};
    const std::vector<Shown> wideShows = {{0, 0, white}, {65535, 0, white}};
    const std::vector<Shown> rgbaShows = {
        {0, 0, white}, {8191, 8190, white}, {8190, 8191, white}, {8191, 8191, {255, 0, 0}}};
    const std::vector<Shown> ycbcrShows = {
        {0, 0, black}, {1, 1, black}, {2, 0, grey}, {0, 2, grey}, {16383, 16383, grey}};
    const std::vector<Shown> ycbcrOddShows = {{0, 0, black}, {1, 1, black}, {2, 1, grey}, {2047, 5458, grey}};
    // An odd height's last row is the upper half of the last block row.
    auto lastRowShows = [&](std::uint32_t w, std::uint32_t h) {
        return std::vector<Shown>{{0, 0, black},        {1, 1, black},         {2, 1, grey},
                                  {w - 3, h - 1, grey}, {w - 2, h - 1, black}, {w - 1, h - 1, white},
                                  {w - 1, h - 2, grey}, {0, h - 1, grey}};
    };
    constexpr std::uint64_t kDibHeader = 40 + 1024;
    // A 16 x 16 colour strip in a header retagged to claim 8192 x 8192 in one strip.
    auto claimingStrip = [](std::uint16_t compression) {
        const std::string strip =
            testing::writeTiff({16, 16, 24, compression, 0, false, 16, 1, 1, false, gradient, true});
        return testing::retagged(
            strip, {{TIFFTAG_IMAGEWIDTH, 8192}, {TIFFTAG_IMAGELENGTH, 8192}, {TIFFTAG_ROWSPERSTRIP, 8192}});
    };
    // A 1-bit G4 page whose data holds 16 rows, a black byte at byte y of row y, stored turned by
    // `orientation`: a few dozen bytes whatever its height.
    auto inkedPage = [](std::uint32_t width, std::uint32_t height, std::uint16_t orientation = 1) {
        return testing::bilevelTiff(
            width, height, COMPRESSION_CCITTFAX4,
            [](std::uint32_t y, std::vector<std::uint8_t>& ink) {
                if (y < ink.size())
                    ink[y] = 0xFF;
            },
            orientation, 16);
    };
    const std::string beyondSide = " pixels, more than 2147483647 a side";
    const std::vector<ForgedCase> cases = {
        {"G4 65535 x 65535", claimingTiff(65535, 65535, COMPRESSION_CCITTFAX4, 1, 16), 0, 65535, 65535, 2},
        {"G4 1 x (2^32 - 1)", inkedPage(1, 4294967295), kKitTooLarge, 0, 0, 0,
         "the header claims 1 x 4294967295" + beyondSide},
        {"G4 1000 x (2^32 - 1)", inkedPage(1000, 4294967295), kKitTooLarge, 0, 0, 0,
         "the header claims 1000 x 4294967295" + beyondSide},
        {"G4 1 x (2^32 - 65535)", inkedPage(1, 4294901761), kKitTooLarge, 0, 0, 0,
         "the header claims 1 x 4294901761" + beyondSide},
        {"G4 1000 x (2^32 - 65535)", inkedPage(1000, 4294901761), kKitTooLarge, 0, 0, 0,
         "the header claims 1000 x 4294901761" + beyondSide},
        {"G4 1 x (2^32 - 1) on its side", inkedPage(1, 4294967295, ORIENTATION_LEFTTOP), kKitTooLarge, 0, 0, 0,
         "the header claims 1 x 4294967295" + beyondSide},
        {"G4 1 x 2^31", inkedPage(1, 2147483648), kKitTooLarge, 0, 0, 0,
         "the header claims 1 x 2147483648" + beyondSide},
        {"G4 1 x (2^31 - 1)", inkedPage(1, 2147483647), 0, 1, 2147483647, 32768},
        {"G4 1000 x (2^31 - 1)", inkedPage(1000, 2147483647), 0, 1000, 2147483647, 32768},
        {"G4 1 x (2^31 - 1) on its side", inkedPage(1, 2147483647, ORIENTATION_LEFTTOP), 0, 2147483647, 1, 32768},
        {"G4 32768 x 32768", claimingTiff(32768, 32768, COMPRESSION_CCITTFAX4, 1, 16), 0, 32768, 32768, 1},
        {"G4 1,000,000 x 4", claimingTiff(1000000, 4, COMPRESSION_CCITTFAX4, 1, 2), 0, 1000000, 4, 16},
        {"G3 65535 x 65535", claimingTiff(65535, 65535, COMPRESSION_CCITTFAX3, 1, 16), kKitDecodeFailed, 0, 0, 0,
         "row 16 of 65535 (strip 0) cannot be decoded"},
        {"G3 32768 x 32768", claimingTiff(32768, 32768, COMPRESSION_CCITTFAX3, 1, 16), kKitDecodeFailed, 0, 0, 0,
         "row 16 of 32768 (strip 0) cannot be decoded"},
        {"G3 1,000,000 x 4", claimingTiff(1000000, 4, COMPRESSION_CCITTFAX3, 1, 2), kKitDecodeFailed, 0, 0, 0,
         "row 2 of 4 (strip 0) cannot be decoded"},
        {"uncompressed 65535 x 65535", claimingTiff(65535, 65535, COMPRESSION_NONE, 1, 16), kKitDecodeFailed, 0, 0, 0,
         "TIFFFillStrip: Read error on strip "},
        {"uncompressed 32768 x 32768", claimingTiff(32768, 32768, COMPRESSION_NONE, 1, 16), kKitDecodeFailed, 0, 0, 0,
         "TIFFFillStrip: Read error on strip "},
        {"uncompressed 1,000,000 x 4", claimingTiff(1000000, 4, COMPRESSION_NONE, 1, 2), kKitDecodeFailed, 0, 0, 0,
         "TIFFFillStrip: Read error on strip 2"},
        {"PackBits 65535 x 65535", claimingTiff(65535, 65535, COMPRESSION_PACKBITS, 1, 16), kKitDecodeFailed, 0, 0, 0,
         "PackBitsDecode: Not enough data for scanline 16"},
        {"PackBits 32768 x 32768", claimingTiff(32768, 32768, COMPRESSION_PACKBITS, 1, 16), kKitDecodeFailed, 0, 0, 0,
         "PackBitsDecode: Not enough data for scanline 16"},
        {"PackBits 1,000,000 x 4", claimingTiff(1000000, 4, COMPRESSION_PACKBITS, 1, 2), kKitDecodeFailed, 0, 0, 0,
         "PackBitsDecode: Not enough data for scanline 2"},
        // One tile of 512 x 512 written of 128 x 128: the second has no data.
        {"G4 tiled 65535 x 65535", claimingTiff(65535, 65535, COMPRESSION_CCITTFAX4, 1, 0, 512, 512), kKitDecodeFailed,
         0, 0, 0, "TIFFFillTile: 0: Invalid tile byte count, tile 1"},
        // A 1-bit tile of more than 4 MB is read when its sides are at most twice the page's: the
        // first of 8 MB decodes, the second has no data.
        {"G4 tiles of 8192 x 8192", claimingTiff(8192, 65535, COMPRESSION_CCITTFAX4, 1, 0, 8192, 8192),
         kKitDecodeFailed, 0, 0, 0, "TIFFFillTile: 0: Invalid tile byte count, tile 1"},
        {"G4 16 x 16 in a tile of 8192 x 8192", claimingTiff(16, 16, COMPRESSION_CCITTFAX4, 1, 0, 8192, 8192),
         kKitTooLarge, 0, 0, 0,
         "tiles of 8192 x 8192 pixels on a page of 16 x 16 pixels, more than 4 MB a tile or 16 MB a row of tiles "
         "and more than the page needs (twice its sides, 256 MB)"},
        {"grey 65535 x 65535", claimingTiff(65535, 65535, COMPRESSION_LZW, 8, 16), kKitTooLarge, 0, 0, 0,
         "the header claims 65535 x 65535 pixels, more than 2^28"},
        {"grey 32768 x 32768", claimingTiff(32768, 32768, COMPRESSION_LZW, 8, 16), kKitTooLarge, 0, 0, 0,
         "the header claims 32768 x 32768 pixels, more than 2^28"},
        {"grey 1,000,000 x 4", claimingTiff(1000000, 4, COMPRESSION_LZW, 8, 2), kKitTooLarge, 0, 0, 0,
         "the header claims 1000000 x 4 pixels, more than 65536 a side for a grey or colour image", 0},
        {"colour 65535 x 65535", claimingTiff(65535, 65535, COMPRESSION_LZW, 24, 16), kKitTooLarge, 0, 0, 0,
         "the header claims 65535 x 65535 pixels, more than 2^28"},
        {"colour 1,000,000 x 4", claimingTiff(1000000, 4, COMPRESSION_LZW, 24, 2), kKitTooLarge, 0, 0, 0,
         "the header claims 1000000 x 4 pixels, more than 65536 a side for a grey or colour image", 0},
        {"colour tiled 65535 x 65535", claimingTiff(65535, 65535, COMPRESSION_LZW, 24, 0, 512, 512), kKitTooLarge, 0, 0,
         0, "the header claims 65535 x 65535 pixels, more than 2^28"},
        // The grey and colour bounds at their edges: 2^28 pixels and 65536 a side, as the painting
        // takes them; the DIB's rows, each padded to 4 bytes, at most 768 MB at 24 bits a pixel
        // (unless the samples are grey) as the picture stands, turned or not.
        {"grey 65536 x 32768 (2^31 pixels)", testing::handMadeTiff(65536, 32768, 1, 8, 1, 1), kKitTooLarge, 0, 0, 0,
         "the header claims 65536 x 32768 pixels, more than 2^28 for a grey or colour image", 0},
        {"grey 4294967295 x 1", testing::handMadeTiff(4294967295u, 1, 1, 8, 1, 1), kKitTooLarge, 0, 0, 0,
         "the header claims 4294967295 x 1 pixels, more than 2^28 for a grey or colour image", 0},
        {"grey 65537 x 1", testing::handMadeTiff(65537, 1, 1, 8, 1, 1), kKitTooLarge, 0, 0, 0,
         "the header claims 65537 x 1 pixels, more than 65536 a side for a grey or colour image", 0},
        {"grey 1 x 65537", testing::handMadeTiff(1, 65537, 1, 8, 1, 1), kKitTooLarge, 0, 0, 0,
         "the header claims 1 x 65537 pixels, more than 65536 a side for a grey or colour image", 0},
        {"grey 65536 x 1", testing::handMadeTiff(65536, 1, 1, 8, 1, 1), kKitDecodeFailed, 0, 0, 0,
         "bytes of uncompressed data cannot describe a picture of 65536 x 1 pixels", 0},
        {"grey 1 x 1",
         testing::handMadeTiff(1, 1, 1, 8, 1, 1),
         0,
         1,
         1,
         1,
         "",
         pictureBytes(1, 1, 8),
         false,
         {{0, 0, black}}},
        {"grey 1 x 2^28 (Zstandard, 8 KB)", runs(stripPage(1, 1u << 28, 1, {zstdFrame({{1u << 28, 0xFF}})})),
         kKitTooLarge, 0, 0, 0,
         "the header claims 1 x 268435456 pixels, more than 65536 a side for a grey or colour image", 0},
        {"RGB 1 x 2^28, the last pixel red (Zstandard, 25 KB)",
         runs(stripPage(1, 1u << 28, 3, {zstdFrame({{(3u << 28) - 3, 0xFF}, bytesOf({'\xFF', 0, 0})})})), kKitTooLarge,
         0, 0, 0, "the header claims 1 x 268435456 pixels, more than 65536 a side for a grey or colour image", 0},
        {"RGB 18720 x 13240, an A0 sheet at 400 dpi", undecodable(18720, 13240, 3), kKitDecodeFailed, 0, 0, 0,
         "ZSTDDecode", kDibHeader + kMaxColourBufferBytes},
        {"RGB 4096 x 65536, 768 MB of rows", undecodable(4096, 65536, 3), kKitDecodeFailed, 0, 0, 0, "ZSTDDecode",
         kDibHeader + kMaxColourBufferBytes},
        {"RGB 4097 x 65520, 12292 bytes a row", undecodable(4097, 65520, 3), kKitTooLarge, 0, 0, 0,
         "the header claims 4097 x 65520 pixels, 805371840 bytes as a 24-bit bitmap, more than 768 MB", 0},
        {"grey 4097 x 65520", undecodable(4097, 65520, 1), kKitDecodeFailed, 0, 0, 0, "ZSTDDecode",
         kDibHeader + kMaxColourBufferBytes},
        {"RGB 65520 x 4097", undecodable(65520, 4097, 3), kKitDecodeFailed, 0, 0, 0, "ZSTDDecode",
         kDibHeader + kMaxColourBufferBytes},
        {"RGB 65520 x 4097 shown turned", undecodable(65520, 4097, 3, ORIENTATION_RIGHTTOP), kKitTooLarge, 0, 0, 0,
         "the header claims 65520 x 4097 pixels, 805371840 bytes as a 24-bit bitmap, more than 768 MB", 0},
        // A tile is decoded whole, all its planes together: up to 16 MB. A 16 x 16 page in one tile of
        // 32768 x 32768 whose 33 KB of data decode to 2^30 bytes is refused before it is decoded.
        {"grey 16 x 16 in a tile of 32768 x 32768", tiledPage(32768, 32768), kKitTooLarge, 0, 0, 0,
         "tiles of 32768 x 32768 pixels, 1073741824 bytes each, more than 16 MB a tile", 0},
        {"grey 16 x 16 in a tile of 4096 x 4112", tiledPage(4096, 4112), kKitTooLarge, 0, 0, 0,
         "tiles of 4096 x 4112 pixels, 16842752 bytes each, more than 16 MB a tile", 0},
        {"grey 16 x 16 in a tile of 4096 x 4096", tiledPage(4096, 4096), 0, 16, 16, 1, "",
         pictureBytes(16, 16, 8) + kMaxColourTileBytes, false, tiledShows},
        // A larger tile is read when the page needs it: its sides at most twice the page's (read a
        // few rows at a time), and at most 768 MB.
        {"grey 2056 x 2056 in a tile of 4112 x 4112", tiledPage(4112, 4112, 2056), 0, 2056, 2056, 1, "",
         pictureBytes(2056, 2056, 8) + kMaxColourRowBytes, false, tiledShows},
        {"grey 2055 x 2055 in a tile of 4112 x 4112", tiledPage(4112, 4112, 2055), kKitTooLarge, 0, 0, 0,
         "tiles of 4112 x 4112 pixels, 16908544 bytes each, more than 16 MB a tile on a page of 2055 x 2055 "
         "pixels, whose sides it passes by more than their length",
         0},
        {"RGBA 16-bit 12000 x 12000 in one tile", runs(rgba16Tile), kKitTooLarge, 0, 0, 0,
         "tiles of 12000 x 12000 pixels, 1152000000 bytes each, more than 16 MB a tile and more than 768 MB in all", 0},
        // A row as stored, all its samples, of up to 8 MB.
        {"RGB and 125 extra samples, 65536 x 1", wideRows(125), 0, 65536, 1, 1, "",
         pictureBytes(65536, 1, 24) + kMaxColourRowBytes, false, wideShows},
        {"RGB and 126 extra samples, 65536 x 1", wideRows(126), kKitTooLarge, 0, 0, 0,
         "rows of 8454144 bytes, more than 8 MB a row", 0},
        // Separate planes are read a few rows at a time, each beside the others; the red pixel at the
        // end turns the grey DIB into a colour one, its rows copied as they were.
        {"RGBA 16-bit 8192 x 8192 in separate planes (Zstandard, 17 KB)", runs(rgba16), 0, 8192, 8192, 1, "",
         halfAgain(8192, 8192, 24), false, rgbaShows},
        // YCbCr 4:2:0 in one strip of 402,653,184 bytes, read a few block rows at a time. At an odd
        // height the last block row is read whole, its row past the picture's end included, so that
        // no strip is decoded whole: in one strip of 16,779,264 bytes or the last of two strips.
        {"YCbCr 4:2:0 16384 x 16384 in one strip (Zstandard, 13 KB)", ycbcr(16384, 16384), 0, 16384, 16384, 1, "",
         halfAgain(16384, 16384, 8), false, ycbcrShows},
        {"YCbCr 4:2:0 2048 x 5459 in one strip", ycbcr(2048, 5459), 0, 2048, 5459, 1, "", pictureBytes(2048, 5459, 8),
         false, ycbcrOddShows},
        {"YCbCr 4:2:0 2048 x 5461 in one strip", ycbcr(2048, 5461, 0, lastBlock), 0, 2048, 5461, 1, "",
         pictureBytes(2048, 5461, 8), false, lastRowShows(2048, 5461)},
        {"YCbCr 4:2:0 2048 x 5461 in one strip of 2^32 - 1 rows", ycbcr(2048, 5461, 0xFFFFFFFF, lastBlock), 0, 2048,
         5461, 1, "", pictureBytes(2048, 5461, 8), false, lastRowShows(2048, 5461)},
        {"YCbCr 4:2:0 2048 x 10923 in strips of 5462 rows", ycbcr(2048, 10923, 5462, lastBlock), 0, 2048, 10923, 1, "",
         pictureBytes(2048, 10923, 8), false, lastRowShows(2048, 10923)},
        // Under 2^28 pixels: a strip's bytes decode to at most 2560 times as many (LZW), 1032
        // (Deflate) or 64 (PackBits), far short of the 64,000,000 or 192,000,000 bytes claimed; refused
        // before any pixel is allocated.
        {"grey LZW 8000 x 8000", claimingTiff(8000, 8000, COMPRESSION_LZW, 8, 16), kKitDecodeFailed, 0, 0, 0,
         "bytes of LZW data cannot describe a picture of 8000 x 8000 pixels (strip 0 has ", 0},
        {"colour LZW 8000 x 8000", claimingTiff(8000, 8000, COMPRESSION_LZW, 24, 16), kKitDecodeFailed, 0, 0, 0,
         "bytes of LZW data cannot describe a picture of 8000 x 8000 pixels (strip 0 has ", 0},
        {"grey Deflate 8000 x 8000", claimingTiff(8000, 8000, COMPRESSION_ADOBE_DEFLATE, 8, 16), kKitDecodeFailed, 0, 0,
         0, "bytes of Deflate data cannot describe a picture of 8000 x 8000 pixels (strip 0 has ", 0},
        {"colour Deflate 8000 x 8000", claimingTiff(8000, 8000, COMPRESSION_ADOBE_DEFLATE, 24, 16), kKitDecodeFailed, 0,
         0, 0, "bytes of Deflate data cannot describe a picture of 8000 x 8000 pixels (strip 0 has ", 0},
        {"grey PackBits 8000 x 8000", claimingTiff(8000, 8000, COMPRESSION_PACKBITS, 8, 16), kKitDecodeFailed, 0, 0, 0,
         "bytes of PackBits data cannot describe a picture of 8000 x 8000 pixels (strip 0 has ", 0},
        {"colour PackBits 8000 x 8000", claimingTiff(8000, 8000, COMPRESSION_PACKBITS, 24, 4), kKitDecodeFailed, 0, 0,
         0, "bytes of PackBits data cannot describe a picture of 8000 x 8000 pixels (strip 0 has ", 0},
        // 8192 x 8192 claimed of one 16 x 16 strip: a JPEG block of 64 pixels takes at least a bit,
        // so its 270-odd bytes describe at most 140,000 pixels; a WebP strip is a picture of its own
        // size. LZMA and Zstandard data of 16 rows decode to at most 7,100 and 32,768 times their
        // bytes, short of the 64,000,000 and 192,000,000 claimed.
        {"colour JPEG 8192 x 8192", claimingStrip(COMPRESSION_JPEG), kKitDecodeFailed, 0, 0, 0,
         "bytes of JPEG data cannot describe a picture of 8192 x 8192 pixels (strip 0 has ", 0},
        {"colour WebP 8192 x 8192", claimingStrip(COMPRESSION_WEBP), kKitDecodeFailed, 0, 0, 0,
         "WebP data cannot describe a picture of 8192 x 8192 pixels (strip 0 holds a picture of 16 x 16 pixels "
         "for 8192 x 8192 pixels)",
         0},
        {"grey LZMA 8000 x 8000", claimingTiff(8000, 8000, COMPRESSION_LZMA, 8, 16), kKitDecodeFailed, 0, 0, 0,
         "bytes of LZMA data cannot describe a picture of 8000 x 8000 pixels (strip 0 has ", 0},
        {"colour LZMA 8000 x 8000", claimingTiff(8000, 8000, COMPRESSION_LZMA, 24, 16), kKitDecodeFailed, 0, 0, 0,
         "bytes of LZMA data cannot describe a picture of 8000 x 8000 pixels (strip 0 has ", 0},
        {"grey Zstandard 8000 x 8000", claimingTiff(8000, 8000, COMPRESSION_ZSTD, 8, 16), kKitDecodeFailed, 0, 0, 0,
         "bytes of Zstandard data cannot describe a picture of 8000 x 8000 pixels (strip 0 has ", 0},
        {"colour Zstandard 8000 x 8000", claimingTiff(8000, 8000, COMPRESSION_ZSTD, 24, 16), kKitDecodeFailed, 0, 0, 0,
         "bytes of Zstandard data cannot describe a picture of 8000 x 8000 pixels (strip 0 has ", 0},
        // One tile of 512 x 512 holds data; the second has none.
        {"colour LZW tiled 8000 x 8000", claimingTiff(8000, 8000, COMPRESSION_LZW, 24, 0, 512, 512), kKitDecodeFailed,
         0, 0, 0, "bytes of LZW data cannot describe a picture of 8000 x 8000 pixels (tile 1 has 0 bytes for 786432)",
         0},
        // Valid pages, nearly blank, whose strips their encoders packed about as densely as each
        // coding allows: every row is there.
        {"nearly blank grey LZW 4000 x 4000", claimingTiff(4000, 4000, COMPRESSION_LZW, 8, 4000), 0, 4000, 4000, 1, "",
         pictureBytes(4000, 4000, 8)},
        {"nearly blank grey Deflate 4000 x 4000", claimingTiff(4000, 4000, COMPRESSION_ADOBE_DEFLATE, 8, 4000), 0, 4000,
         4000, 1, "", pictureBytes(4000, 4000, 8)},
        {"nearly blank grey PackBits 4000 x 4000", claimingTiff(4000, 4000, COMPRESSION_PACKBITS, 8, 4000), 0, 4000,
         4000, 1, "", pictureBytes(4000, 4000, 8)},
        {"nearly blank colour LZW 2000 x 2000", claimingTiff(2000, 2000, COMPRESSION_LZW, 24, 2000), 0, 2000, 2000, 1,
         "", pictureBytes(2000, 2000, 24)},
        // The codings whose bounds are far looser than their encoders' blank pages: most of each page
        // is rows of white, which Zstandard packs 31,000 to one, LZMA 6,800, JPEG 250 pixels a byte.
        {"nearly blank grey JPEG 4000 x 4000", claimingTiff(4000, 4000, COMPRESSION_JPEG, 8, 4000), 0, 4000, 4000, 1,
         "", pictureBytes(4000, 4000, 8), true},
        {"nearly blank colour JPEG 4000 x 4000", claimingTiff(4000, 4000, COMPRESSION_JPEG, 24, 4000), 0, 4000, 4000, 1,
         "", pictureBytes(4000, 4000, 24), true},
        {"nearly blank grey LZMA 4000 x 4000", claimingTiff(4000, 4000, COMPRESSION_LZMA, 8, 4000), 0, 4000, 4000, 1,
         "", pictureBytes(4000, 4000, 8)},
        {"nearly blank colour Zstandard 4000 x 4000", claimingTiff(4000, 4000, COMPRESSION_ZSTD, 24, 4000), 0, 4000,
         4000, 1, "", pictureBytes(4000, 4000, 24)},
        {"nearly blank colour WebP 4000 x 4000", claimingTiff(4000, 4000, COMPRESSION_WEBP, 24, 4000), 0, 4000, 4000, 1,
         "", pictureBytes(4000, 4000, 24), true},
    };
    for (const ForgedCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_LT(c.bytes.size(), 1u << 20);
        HIGEAR image = 0;
        const int result = IG_load_mem(c.bytes.data(), c.bytes.size(), 1, 0, &image);
        const std::uint64_t spent = imageKitLastDecodeBytes();
        // At most 100 MB, but for a valid page whose own bound is more.
        const bool ownBound = c.mostDecodeBytes != kMaxBilevelDecodeBytes;
        EXPECT_LE(spent, std::max(std::uint64_t(100) << 20, ownBound ? c.mostDecodeBytes : 0));
        ASSERT_EQ(result, c.expected) << imageKitLastError();
        if (result != 0) {
            const std::string why = imageKitLastError();
            EXPECT_FALSE(why.empty());
            if (c.why.rfind("bytes of ", 0) == 0) {
                EXPECT_NE(why.find(c.why), std::string::npos) << why; // after the count of bytes
            } else {
                EXPECT_EQ(why.substr(0, c.why.size()), c.why);
            }
            if (c.mostDecodeBytes == 0) {
                EXPECT_EQ(spent, 0u);
            }
            continue;
        }
        m_images.push_back(image);
        EXPECT_LE(spent, c.mostDecodeBytes);
        long width = 0, height = 0;
        ASSERT_EQ(IG_image_dimensions_get(image, &width, &height, nullptr), 0);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        HDIB dib;
        ASSERT_EQ(IG_image_DIB_pntr_get(image, &dib), 0);
        // The DIB holds the picture reduced by k (each side rounded up).
        const std::uint32_t k = c.reduction;
        const auto dibWidth = std::uint32_t((width + k - 1) / k), dibHeight = std::uint32_t((height + k - 1) / k);
        ASSERT_EQ(CDIB::DIBWidth(*dib), LONG(dibWidth));
        ASSERT_EQ(CDIB::DIBHeight(*dib), LONG(dibHeight));
        if (!c.shown.empty()) {
            for (const Shown& p : c.shown)
                EXPECT_EQ(dibPixel(*dib, p.x, p.y), p.colour) << p.x << "," << p.y;
            continue;
        }
        auto shows = [&](std::uint32_t x, std::uint32_t y, std::uint8_t v) {
            const Rgb p = dibPixel(*dib, x, y);
            if (!c.lossy)
                return p == Rgb{v, v, v};
            auto near = [v](std::uint8_t channel) { return std::abs(int(channel) - int(v)) < 96; };
            return near(p.r) && near(p.g) && near(p.b);
        };
        // Row y's black byte covers pixels 8y to 8y + 7: reduced by k it blackens pixel (8y / k, y / k).
        for (std::uint32_t y : {0u, 1u}) {
            EXPECT_TRUE(shows(8 * y / k, y / k, 0)) << y;
        }
        EXPECT_TRUE(shows(dibWidth - 1, dibHeight - 1, 255));
        if (dibWidth > 100) {
            EXPECT_TRUE(shows(100, 0, 255));
        }
        if (CDIB::DIBNumColors(*dib) == 2 && dibHeight > 1) {
            // A 1-bit page tells what it never wrote: the bottom row; never the top row's ink.
            const std::size_t stride = std::size_t(dibStride(dibWidth, 1));
            EXPECT_TRUE(dib->knownZero(48, stride));
            EXPECT_FALSE(dib->knownZero(48 + (dibHeight - 1) * stride, stride));
        }
    }
}

// A valid grey scan of an A0 sheet at 400 dpi (248 million pixels, Deflate) opens at its own size,
// every row there: the grey and colour bound lies above such a sheet.
TEST_F(ImageKitTest, AGreyScanOfAnA0SheetAt400DpiOpensWhole)
{
    const std::string bytes = claimingTiff(18720, 13240, COMPRESSION_ADOBE_DEFLATE, 8, 13240);
    HIGEAR image = 0;
    ASSERT_EQ(IG_load_mem(bytes.data(), bytes.size(), 1, 0, &image), 0) << imageKitLastError();
    m_images.push_back(image);
    long width = 0, height = 0;
    std::uint32_t bits = 0;
    ASSERT_EQ(IG_image_dimensions_get(image, &width, &height, &bits), 0);
    EXPECT_EQ(width, 18720);
    EXPECT_EQ(height, 13240);
    EXPECT_EQ(bits, 8u);
    HDIB dib;
    ASSERT_EQ(IG_image_DIB_pntr_get(image, &dib), 0);
    ASSERT_EQ(CDIB::DIBWidth(*dib), 18720);
    ASSERT_EQ(CDIB::DIBHeight(*dib), 13240);
    // Row y is white but for pixels 8y to 8y + 7: the first rows' marks, the last row's and the
    // last column's white.
    struct Point {
        std::uint32_t x, y;
        std::uint8_t grey;
    };
    const Point points[] = {{0, 0, 0},        {7, 0, 0},       {8, 0, 255},     {8, 1, 0},          {15, 1, 0},
                            {10000, 1250, 0}, {18719, 0, 255}, {0, 13239, 255}, {18719, 13239, 255}};
    for (const Point& p : points)
        EXPECT_EQ(dibPixel(*dib, p.x, p.y), (Rgb{p.grey, p.grey, p.grey})) << p.x << "," << p.y;
}

TEST_F(ImageKitTest, LoadFileReportsFailuresWithTheTwoTexts)
{
    const std::string good =
        testing::writeTiff({16, 16, 1, COMPRESSION_CCITTFAX4, 0, false, 16, 1, 1, false, testing::checker});
    const std::string okPath = file("good.tif", good);
    const std::string truncated = file("cut.tif", good.substr(0, good.size() - 20));
    const std::string lzh = file("lzh.tif", testing::handMadeTiff(16, 16, 34712, 1, 1, 0));
    const std::string missing = (vantor::testing::prefix() / "missing.tif").string();

    HIGEAR image = 0;
    ASSERT_EQ(ImageKitLoadFile(okPath, &image), 0);
    m_images.push_back(image);
    m_messages->answer(Answer::Ok);
    EXPECT_EQ(ImageKitLoadFile(lzh, &image), 1);
    m_messages->answer(Answer::Ok);
    const int cut = ImageKitLoadFile(truncated, &image);
    EXPECT_LT(cut, 0);
    m_messages->answer(Answer::Ok);
    EXPECT_EQ(ImageKitLoadFile(missing, &image), kKitNotFound);

    const auto texts = m_messages->boxTexts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], "File " + lzh +
                            "\ncontains an unsupported file compression type (LZH) and as a result cannot be loaded.");
    EXPECT_EQ(texts[1],
              "File " + truncated +
                  "\n cannot be found or loaded.  Please check that this file exists and its file type is supported "
                  "by this product.\nAccusoft error code = " +
                  std::to_string(cut) + ".");
    EXPECT_EQ(texts[2],
              "File " + missing +
                  "\n cannot be found or loaded.  Please check that this file exists and its file type is supported "
                  "by this product.\nAccusoft error code = -2.");
}

TEST_F(ImageKitTest, LoadFileTakesWindowsPathsFromData)
{
    vantor::testing::writeFile(
        vantor::testing::prefix() / "drive_c" / "Pics" / "page.tif",
        testing::writeTiff({16, 8, 1, COMPRESSION_NONE, 0, false, 8, 1, 1, false, testing::checker}));
    HIGEAR image = 0;
    ASSERT_EQ(ImageKitLoadFile("C:\\PICS\\PAGE.TIF", &image), 0);
    m_images.push_back(image);
    long width = 0;
    IG_image_dimensions_get(image, &width, nullptr, nullptr);
    EXPECT_EQ(width, 16);
}

TEST_F(ImageKitTest, AMissingKitGivesMinusOneEverywhereAndNoBox)
{
    const std::string good =
        testing::writeTiff({8, 8, 1, COMPRESSION_NONE, 0, false, 8, 1, 1, false, testing::checker});
    const HIGEAR image = loadMemory(good);
    const std::string path = file("good.tif", good);
    setImageKitMissingForTesting(true);
    HIGEAR other = 0;
    EXPECT_EQ(ImageKitLoadFile(path, &other), -1);
    EXPECT_EQ(IG_load_mem(good.data(), good.size(), 1, 0, &other), -1);
    EXPECT_EQ(IG_image_is_valid(image), -1);
    EXPECT_EQ(IG_image_dimensions_get(image, nullptr, nullptr, nullptr), -1);
    HDIB dib;
    EXPECT_EQ(IG_image_DIB_pntr_get(image, &dib), -1);
    EXPECT_EQ(IG_image_delete(image), -1);
    setImageKitMissingForTesting(false);
    EXPECT_TRUE(m_messages->records().empty());
}

} // namespace
} // namespace vantor::viewer
