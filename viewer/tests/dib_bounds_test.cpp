// Bitmaps whose headers claim more than their files hold: only the rows the data can fill are
// decoded (the rest is background), the decoder's allocations stay within a bound taken from the
// file's size, and indexes past a short colour table are drawn black.
#include "viewer/dib.h"
#include "viewer/dib_image.h"

#include "dib_fixtures.h"

#include "gdi/dc.h"
#include "messages/testing/fake_message_service.h"
#include "testing/test_prefix.h"

#include <gtest/gtest.h>

#include <climits>

namespace vantor::viewer {
namespace {

using messages::FakeMessageService;
using messages::ScopedMessageService;
using testing::infoHeader;

class DibBoundsTest : public ::testing::Test {
protected:
    std::shared_ptr<FakeMessageService> m_messages = std::make_shared<FakeMessageService>();
    ScopedMessageService m_scope{m_messages};

    static std::string fixture(const std::string& name, const std::string& content)
    {
        const auto path = vantor::testing::prefix() / name;
        vantor::testing::writeFile(path, content);
        return path.string();
    }
};

// An RLE8 stream: one run of 255 white pixels on the first row, then 64 deltas of 255 rows up and a
// run on row 16320, then the end of the bitmap.
std::string runsToTheTop()
{
    std::string runs = std::string("\xff\x01", 2);
    for (int i = 0; i < 64; ++i)
        runs += std::string("\x00\x02\x00\xff", 4);
    runs += std::string("\x10\x01\x00\x01", 4);
    return runs;
}

struct ForgedCase {
    const char* name;
    std::string dib;
    bool opens;
    int width;
    int height;
    int decodedRows; // rows the data fills, from the stored first (bottom) row
};

// Forged headers on files of a few hundred bytes. Each opens with the picture its header claims,
// of which only the rows the data reaches are decoded, or is refused; the decoder allocates no
// more than the block's copy and those rows (a 24-bit row of 65536 pixels is 256 KB as 32-bit
// colour), so none of them comes near a megabyte.
TEST_F(DibBoundsTest, ForgedHeadersDecodeOnlyWhatTheFileHolds)
{
    const std::string white24(280, '\xff');
    const std::string twoColours("\0\0\0\0\xff\xff\xff\0", 8);
    const std::vector<ForgedCase> cases = {
        // 280 bytes of a 49152-byte row: one part row.
        {"24 bits 16384 x 16384", infoHeader(16384, 16384, 24) + white24, true, 16384, 16384, 1},
        {"24 bits 65536 x 4096", infoHeader(65536, 4096, 24) + white24, true, 65536, 4096, 1},
        {"24 bits 16384 x 16384 top-down", infoHeader(16384, -16384, 24) + white24, true, 16384, 16384, 1},
        // 2^30 pixels: past the pixel limit.
        {"24 bits 32767 x 32767", infoHeader(32767, 32767, 24) + white24, false, 0, 0, 0},
        {"INT_MIN height", infoHeader(16, INT_MIN, 24) + white24, false, 0, 0, 0},
        // 268 bytes of runs fill at most 268 x 128 pixels: three rows of 16384, though the deltas
        // reach row 16320.
        {"RLE8 16384 x 16384", infoHeader(16384, 16384, 8, 1, 2) + twoColours + runsToTheTop(), true, 16384, 16384, 3},
        // No pixel data: the block (as long as the file) ends in 14 zero bytes, one part row of
        // index 0; the rest is background.
        {"8 bits 16384 x 16384, no data", infoHeader(16384, 16384, 8, 0, 2) + twoColours, true, 16384, 16384, 1},
    };
    for (const ForgedCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = testing::bmpFile(c.dib);
        ASSERT_LT(file.size(), 1000u);
        const HDIB block = CDIB::ReadDIBFile(fixture("forged.bmp", file));
        if (!c.opens) {
            EXPECT_FALSE(block);
            continue;
        }
        ASSERT_TRUE(block);
        const DibPicture picture = decodeDib(block);
        ASSERT_FALSE(picture.isNull());
        EXPECT_EQ(picture.size, QSize(c.width, c.height));
        EXPECT_EQ(picture.rows.height(), c.decodedRows);
        const std::uint64_t spent = dibLastDecodeBytes();
        EXPECT_LE(spent, dibDecodeLimit(*block));
        // The bound in figures: the block's copy and at most three rows of 65536 32-bit pixels.
        EXPECT_LE(spent, file.size() + 3u * 65536u * 4u);

        // Shown whole in a window the size of a screen: the band where the data put it, the
        // rest background (black for true colour, index 0 here).
        QImage window(800, 800, QImage::Format_RGB32);
        window.fill(qRgb(1, 2, 3));
        {
            gdi::Dc dc(window);
            EXPECT_EQ(CDIB::PaintDIB(dc, block, nullptr, {0, 0, 800, 800}, {0, 0, c.width, c.height}), c.height);
        }
        EXPECT_EQ(window.pixel(400, 100), qRgb(0, 0, 0));
        EXPECT_LE(dibLastDecodeBytes(), dibDecodeLimit(*block));
    }
}

// A 3 x 4 24-bit picture whose file holds its two bottom rows and four bytes of the third: they
// show as stored, the rest of the third row and the top row are black (a truncated file's
// background), on every path.
TEST_F(DibBoundsTest, ATruncatedFileShowsItsRowsOverBackground)
{
    // Rows of 3 pixels are 9 bytes padded to 12; the bottom row red, the next green.
    const std::string redRow = std::string("\0\0\xff\0\0\xff\0\0\xff", 9) + std::string(3, '\0');
    const std::string greenRow = std::string("\0\xff\0\0\xff\0\0\xff\0", 9) + std::string(3, '\0');
    // A blue pixel and the blue byte (128) of the next.
    const std::string part("\xff\0\0\x80", 4);
    const std::string dib = infoHeader(3, 4, 24) + redRow + greenRow + part;
    const HDIB block = std::make_shared<DibBlock>(dib.begin(), dib.end());
    const DibPicture picture = decodeDib(block);
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.top, 1);
    EXPECT_EQ(picture.rows.height(), 3);
    const QImage whole = dibToImage(block).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(whole.size(), QSize(3, 4));
    const QRgb black = qRgb(0, 0, 0), red = qRgb(255, 0, 0), green = qRgb(0, 255, 0);
    const QRgb expected[4][3] = {
        {black, black, black}, {qRgb(0, 0, 255), qRgb(0, 0, 128), black}, {green, green, green}, {red, red, red}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(whole.pixel(x, y), expected[y][x]) << x << "," << y;
    // Painted one to one and stretched twice as large.
    QImage copy(3, 4, QImage::Format_RGB32), big(6, 8, QImage::Format_RGB32);
    copy.fill(qRgb(1, 2, 3));
    big.fill(qRgb(1, 2, 3));
    {
        gdi::Dc dc(copy);
        EXPECT_EQ(CDIB::PaintDIB(dc, block, nullptr, {0, 0, 3, 4}, {0, 0, 3, 4}), 4);
    }
    {
        gdi::Dc dc(big);
        EXPECT_EQ(CDIB::PaintDIB(dc, block, nullptr, {0, 0, 6, 8}, {0, 0, 3, 4}), 4);
    }
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 6; ++x) {
            EXPECT_EQ(big.pixel(x, y), expected[y / 2][x / 2]) << x << "," << y;
            if (x < 3 && y < 4) {
                EXPECT_EQ(copy.pixel(x, y), expected[y][x]) << x << "," << y;
            }
        }
}

// 4- and 8-bit pictures whose tables hold two colours (red, green) while their pixels use indexes
// 0..3 (and 200): the indexes past the table are black, the same on every decode, and the decoded
// table always has an entry for every byte.
TEST_F(DibBoundsTest, IndexesPastAShortColourTableAreBlack)
{
    const std::string table("\0\0\xff\0\0\xff\0\0", 8);
    struct ShortTableCase {
        const char* name;
        std::string dib;
    };
    // One row of 4 pixels: indexes 0, 1, 2, 3 (8 bits: 0, 1, 200, 3).
    const std::vector<ShortTableCase> cases = {
        {"8 bits", infoHeader(4, 1, 8, 0, 2) + table + std::string("\x00\x01\xc8\x03", 4)},
        {"4 bits", infoHeader(4, 1, 4, 0, 2) + table + std::string("\x01\x23\x00\x00", 4)},
        {"RLE8", infoHeader(4, 1, 8, 1, 2) + table + std::string("\x00\x04\x00\x01\xc8\x03\x00\x01", 8)},
    };
    const QRgb expected[4] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 0), qRgb(0, 0, 0)};
    for (const ShortTableCase& c : cases) {
        SCOPED_TRACE(c.name);
        const HDIB block = std::make_shared<DibBlock>(c.dib.begin(), c.dib.end());
        const DibPicture picture = decodeDib(block);
        ASSERT_FALSE(picture.isNull());
        ASSERT_EQ(picture.rows.format(), QImage::Format_Indexed8);
        EXPECT_EQ(picture.rows.colorCount(), 256);
        for (int run = 0; run < 2; ++run) {
            QImage out(8, 2, QImage::Format_RGB32);
            out.fill(qRgb(1, 2, 3));
            {
                gdi::Dc dc(out);
                EXPECT_EQ(CDIB::PaintDIB(dc, block, nullptr, {0, 0, 8, 2}, {0, 0, 4, 1}), 1);
            }
            for (int x = 0; x < 8; ++x)
                EXPECT_EQ(out.pixel(x, 1), expected[x / 2]) << x;
        }
    }
}

// 16-bit pixels: each channel is widened to the full range (5-bit 31 is 255, 16 is 16 x 255 / 31
// = 131.6 -> 132; 6-bit green 32 is 32 x 255 / 63 = 129.5 -> 130), in 5-5-5 and 5-6-5 bit fields.
TEST_F(DibBoundsTest, SixteenBitChannelsReachWhite)
{
    using testing::le16;
    using testing::le32;
    struct WideCase {
        const char* name;
        std::string dib;
        QRgb white, middle;
    };
    const std::vector<WideCase> cases = {
        {"5-5-5", infoHeader(2, 1, 16) + le16(0x7FFF) + le16(0x4210), qRgb(255, 255, 255), qRgb(132, 132, 132)},
        {"5-6-5 bit fields",
         infoHeader(2, 1, 16, 3) + le32(0xF800) + le32(0x07E0) + le32(0x001F) + le16(0xFFFF) + le16(0x8410),
         qRgb(255, 255, 255), qRgb(132, 130, 132)},
    };
    for (const WideCase& c : cases) {
        SCOPED_TRACE(c.name);
        const HDIB block = std::make_shared<DibBlock>(c.dib.begin(), c.dib.end());
        const QImage image = dibToImage(block).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(image.size(), QSize(2, 1));
        EXPECT_EQ(image.pixel(0, 0), c.white);
        EXPECT_EQ(image.pixel(1, 0), c.middle);
    }
}

} // namespace
} // namespace vantor::viewer
