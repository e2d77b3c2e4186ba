// The imaging kit on pages at its bounds: 1-bit LZW strips decoded a chunk of rows at a time, and
// grey and colour pages whose one tile or strip, decoded whole, is as large as the page.
#include "viewer/image_kit.h"

#include "testing/test_prefix.h"
#include "tiff_writer.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace vantor::viewer {
namespace {

// Opens a little-endian TIFF for writing in the test's prefix.
TIFF* openFixture(const std::string& name)
{
    TIFF* tif = TIFFOpen((vantor::testing::prefix() / name).c_str(), "wl");
    EXPECT_NE(tif, nullptr);
    return tif;
}

std::string closeFixture(TIFF* tif, const std::string& name)
{
    TIFFClose(tif);
    return vantor::testing::readFile(vantor::testing::prefix() / name);
}

// Loads `bytes` through the kit; 0 when it was refused.
HIGEAR load(const std::string& bytes)
{
    HIGEAR image = 0;
    const int result = IG_load_mem(bytes.data(), bytes.size(), 1, 0, &image);
    EXPECT_EQ(result, 0) << imageKitLastError();
    return result == 0 ? image : 0;
}

// The bytes of row y (top-down) of a bottom-up packed DIB.
const BYTE* dibRow(const DibBlock& dib, std::uint32_t y)
{
    const auto header = loadInfoHeader(dib.data());
    const std::uint32_t colours =
        header.biClrUsed ? header.biClrUsed : (header.biBitCount <= 8 ? 1u << header.biBitCount : 0);
    const std::size_t stride = std::size_t(dibStride(std::uint32_t(header.biWidth), header.biBitCount));
    return dib.data() + 40 + colours * 4 + std::size_t(header.biHeight - 1 - LONG(y)) * stride;
}

// --- 1-bit LZW pages ---

// Row y of the test pages, as ink (the first pixel in the top bit): mostly white, so that the LZW
// strings grow long and a chunk of rows ends inside one, with a byte of y's bits that moves along
// the row, and a black row every 97.
void inkRow(std::uint32_t y, std::vector<std::uint8_t>& ink)
{
    std::fill(ink.begin(), ink.end(), 0);
    if (y % 97 == 0) {
        std::fill(ink.begin(), ink.end(), 0xFF);
    } else {
        ink[y % ink.size()] = std::uint8_t(y | 1);
        ink[(y / 7) % ink.size()] |= std::uint8_t(y >> 8 | 0x80);
    }
}

struct LzwPage {
    const char* name;
    std::uint32_t width, height;
    std::uint32_t rowsPerStrip; // 0: one strip
    std::uint16_t photometric = PHOTOMETRIC_MINISWHITE;
    std::uint16_t fillOrder = FILLORDER_MSB2LSB;
};

std::string writeLzwPage(const LzwPage& p)
{
    TIFF* tif = openFixture("lzw.tif");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, p.width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, p.height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, p.photometric);
    TIFFSetField(tif, TIFFTAG_FILLORDER, p.fillOrder);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, p.rowsPerStrip ? p.rowsPerStrip : p.height);
    std::vector<std::uint8_t> ink((p.width + 7) / 8), stored(ink.size());
    for (std::uint32_t y = 0; y < p.height; ++y) {
        inkRow(y, ink);
        for (std::size_t i = 0; i < ink.size(); ++i)
            stored[i] = p.photometric == PHOTOMETRIC_MINISBLACK ? std::uint8_t(~ink[i]) : ink[i];
        EXPECT_GE(TIFFWriteScanline(tif, stored.data(), y, 0), 0);
    }
    return closeFixture(tif, "lzw.tif");
}

// Pages of several MB of rows in one LZW strip are decoded in chunks of about 1 MB that divide the
// strip's bytes: 4000 x 40001 in chunks of 1,000,025 bytes and 4088 x 45000 in chunks of 1,095,000,
// each ending 25 and 438 bytes into a row (the second stored min-is-black and with its bits in the
// reverse order); 4000 x 40001 in strips of 1001 rows, each decoded whole; 8 x 8388607 in 47 chunks
// of 178,481 one-byte rows and 8 x 8388593 (a prime number of rows) in one chunk of 8 MB, both held
// reduced by 128. Every row comes back as it was written.
TEST(ImageKitPagesTest, LzwPagesDecodedInChunksKeepEveryRow)
{
    const LzwPage pages[] = {
        {"4000 x 40001, one strip", 4000, 40001, 0},
        {"4088 x 45000, min-is-black, bits reversed", 4088, 45000, 0, PHOTOMETRIC_MINISBLACK, FILLORDER_LSB2MSB},
        {"4000 x 40001, strips of 1001 rows", 4000, 40001, 1001},
        {"8 x 8388607, one strip", 8, 8388607, 0},
        {"8 x 8388593, one strip", 8, 8388593, 0},
    };
    for (const LzwPage& p : pages) {
        SCOPED_TRACE(p.name);
        const HIGEAR image = load(writeLzwPage(p));
        ASSERT_NE(image, 0);
        long width = 0, height = 0;
        IG_image_dimensions_get(image, &width, &height, nullptr);
        EXPECT_EQ(width, long(p.width));
        EXPECT_EQ(height, long(p.height));
        HDIB dib;
        ASSERT_EQ(IG_image_DIB_pntr_get(image, &dib), 0);
        std::vector<std::uint8_t> ink((p.width + 7) / 8);
        int wrong = 0;
        if (p.width > 8) {
            // Held whole: each DIB row is the row's ink (black is 1).
            for (std::uint32_t y = 0; y < p.height; ++y) {
                inkRow(y, ink);
                wrong += std::memcmp(dibRow(*dib, y), ink.data(), ink.size()) == 0 ? 0 : 1;
            }
        } else {
            // 1 x 65536: pixel y black when any pixel of rows 128y to 128y + 127 is.
            ASSERT_EQ(CDIB::DIBWidth(*dib), 1);
            ASSERT_EQ(CDIB::DIBHeight(*dib), 65536);
            for (std::uint32_t y = 0; y < 65536; ++y) {
                bool any = false;
                for (std::uint32_t r = 128 * y; r < std::min(128 * y + 128, p.height) && !any; ++r) {
                    inkRow(r, ink);
                    any = ink[0] != 0;
                }
                wrong += bool(dibRow(*dib, y)[0] & 0x80) == any ? 0 : 1;
            }
        }
        EXPECT_EQ(wrong, 0);
        IG_image_delete(image);
    }
}

// A chunked strip whose data ends early is refused, naming the rows of the chunk that failed: its
// byte count is cut to a half, and the LZW data then ends near row 20,000 without its end code.
TEST(ImageKitPagesTest, AnLzwStripThatEndsEarlyIsRefusedWithItsRows)
{
    const std::string whole = writeLzwPage({"4000 x 40001", 4000, 40001, 0});
    TIFF* tif = TIFFOpen((vantor::testing::prefix() / "lzw.tif").c_str(), "r");
    ASSERT_NE(tif, nullptr);
    const auto coded = std::uint32_t(TIFFGetStrileByteCount(tif, 0));
    TIFFClose(tif);
    const std::string bytes = testing::retagged(whole, {{TIFFTAG_STRIPBYTECOUNTS, coded / 2}});
    HIGEAR image = 0;
    ASSERT_EQ(IG_load_mem(bytes.data(), bytes.size(), 1, 0, &image), kKitDecodeFailed);
    const std::string why = imageKitLastError();
    EXPECT_EQ(why.rfind("rows ", 0), 0u) << why;
    EXPECT_NE(why.find(" of 40001 (strip 0) cannot be decoded: LZWDecode: "), std::string::npos) << why;
}

} // namespace
} // namespace vantor::viewer
