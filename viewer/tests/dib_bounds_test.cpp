// Bitmaps whose headers claim more than their files hold: only the rows the data can fill are
// decoded (the rest is background), the decoder's allocations stay within a bound taken from the
// file's size, and indexes past a short colour table are drawn black. Valid run-length files are
// drawn exactly as their codes say however few bytes they take.
#include "viewer/dib.h"
#include "viewer/dib_image.h"

#include "dib_fixtures.h"

#include "gdi/dc.h"
#include "messages/testing/fake_message_service.h"
#include "testing/test_prefix.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>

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
        // The codes put pixels into two rows, the first and row 16320 (reached by the deltas): only
        // those two are decoded.
        {"RLE8 16384 x 16384", infoHeader(16384, 16384, 8, 1, 2) + twoColours + runsToTheTop(), true, 16384, 16384, 2},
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
        EXPECT_EQ(picture.decodedRows(), c.decodedRows);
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
    ASSERT_EQ(picture.bands.size(), 1u);
    EXPECT_EQ(picture.bands[0].top, 1);
    EXPECT_EQ(picture.decodedRows(), 3);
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
        ASSERT_EQ(picture.bands.size(), 1u);
        ASSERT_EQ(picture.bands[0].rows.format(), QImage::Format_Indexed8);
        EXPECT_EQ(picture.bands[0].rows.colorCount(), 256);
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

// --- Run-length files ---

// Codes of an RLE stream.
std::string codes(std::initializer_list<int> bytes)
{
    std::string s;
    for (const int b : bytes)
        s += char(b);
    return s;
}
const std::string kEndOfLine = codes({0, 0});
const std::string kEndOfBitmap = codes({0, 1});
std::string delta(int right, int up)
{
    return codes({0, 2, right, up});
}
std::string repeated(const std::string& s, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += s;
    return out;
}

// Four colours, one letter each in the expected pictures: index 0 white '.', 1 black '#', 2 red
// 'r', 3 blue 'b'; the RLE4 files have a table of 16 with the same first four.
const std::string kFourColours = codes({255, 255, 255, 0, 0, 0, 0, 0, 0, 0, 255, 0, 255, 0, 0, 0});
QRgb colourOf(char c)
{
    switch (c) {
    case '#': return qRgb(0, 0, 0);
    case 'r': return qRgb(255, 0, 0);
    case 'b': return qRgb(0, 0, 255);
    default: return qRgb(255, 255, 255);
    }
}

struct RunLengthCase {
    const char* name;
    std::string dib;
    int width, height;
    std::function<char(int x, int y)> expected; // picture pixel (x, y), top row 0
};

std::function<char(int, int)> picture(std::vector<std::string> rows)
{
    return [rows = std::move(rows)](int x, int y) { return rows[std::size_t(y)][std::size_t(x)]; };
}

// Stripes a row high over the picture's top `rows` rows (an even number), its second row black;
// white below.
std::function<char(int, int)> stripesOnTop(int rows)
{
    return [rows](int, int y) { return y < rows && y % 2 == 1 ? '#' : '.'; };
}

// Valid RLE8 and RLE4 files, each drawn pixel for pixel as its codes say, read and painted as the
// control and lumenview do: ReadDIBFile, then PaintDIB one to one into a canvas of the picture's
// size (and, for the small ones, stretched twice as large). Rows are stored bottom first.
TEST_F(DibBoundsTest, RunLengthFilesDrawWhatTheirCodesSay)
{
    const std::string rle8Table = kFourColours;
    const std::string rle4Table = kFourColours + std::string(12 * 4, '\0');
    // A black row of 2000 (RLE8: 7 x 255 + 215) or 1000 (RLE4: 3 x 255 + 235) pixels and a
    // white one (an end of line alone), the black stored first: the top row is white.
    const std::string stripes8 = repeated(codes({255, 1}), 7) + codes({215, 1}) + kEndOfLine + kEndOfLine;
    const std::string stripes4 = repeated(codes({255, 0x11}), 3) + codes({235, 0x11}) + kEndOfLine + kEndOfLine;
    // 1900 rows skipped by deltas: 7 x 255 + 115.
    const std::string skip1900 = repeated(delta(0, 255), 7) + delta(0, 115);
    const std::vector<RunLengthCase> cases = {
        {"RLE8 end-of-line rows",
         infoHeader(5, 4, 8, 1, 4) + rle8Table + codes({3, 1}) + kEndOfLine + kEndOfLine + codes({5, 2}) + kEndOfLine +
             codes({1, 3}) + kEndOfBitmap,
         5, 4, picture({"b....", "rrrrr", ".....", "###.."})},
        // Bottom row: 2 black, a jump of 2 right, 2 red; then to the next row's start, a jump of
        // 3 right and 1 up, a blue pixel, two ends of line and 3 black on the top row.
        {"RLE8 deltas within a row and across rows",
         infoHeader(6, 5, 8, 1, 4) + rle8Table + codes({2, 1}) + delta(2, 0) + codes({2, 2}) + kEndOfLine +
             delta(3, 1) + codes({1, 3}) + kEndOfLine + kEndOfLine + codes({3, 1}) + kEndOfBitmap,
         6, 5, picture({"###...", "......", "...b..", "......", "##..rr"})},
        // Codes after the end of the bitmap are not read.
        {"RLE8 end of bitmap early",
         infoHeader(4, 4, 8, 1, 4) + rle8Table + codes({4, 2}) + kEndOfLine + codes({2, 1}) + kEndOfBitmap +
             codes({4, 3}) + kEndOfLine + codes({4, 3}),
         4, 4, picture({"....", "....", "##..", "rrrr"})},
        // Absolute runs of 3 indexes (a pad byte), 4 (none) and 5 (a pad byte).
        {"RLE8 absolute runs with padding",
         infoHeader(7, 2, 8, 1, 4) + rle8Table + codes({0, 3, 1, 2, 3, 0}) + codes({0, 4, 3, 3, 2, 1}) + kEndOfLine +
             codes({0, 5, 2, 0, 2, 0, 2, 0}) + codes({2, 1}) + kEndOfBitmap,
         7, 2, picture({"r.r.r##", "#rbbbr#"})},
        // A run and an absolute run that pass the right edge lose the pixels past it.
        {"RLE8 runs cut at the right edge",
         infoHeader(3, 2, 8, 1, 4) + rle8Table + codes({5, 1}) + kEndOfLine + codes({0, 4, 2, 3, 2, 3}) +
             kEndOfBitmap,
         3, 2, picture({"rbr", "###"})},
        // Encoded runs alternate their two indexes; an absolute run of 5 indexes takes 3 bytes and
        // a pad byte; a delta of 1 up and 1 right from column 5.
        {"RLE4 runs, absolute runs and a delta",
         infoHeader(8, 3, 4, 2, 16) + rle4Table + codes({5, 0x12, 3, 0x30}) + kEndOfLine +
             codes({0, 5, 0x12, 0x30, 0x10, 0}) + delta(1, 1) + codes({2, 0x22}) + kEndOfBitmap,
         8, 3, picture({"......rr", "#rb.#...", "#r#r#b.b"})},
        // 1900 (900) stored rows of ends of line, then 100 striped rows, which are the picture's
        // top 100: a few thousand bytes for millions of pixels.
        {"RLE8 2000 x 2000, blank rows as ends of line",
         infoHeader(2000, 2000, 8, 1, 4) + rle8Table + repeated(kEndOfLine, 1900) + repeated(stripes8, 50) +
             kEndOfBitmap,
         2000, 2000, stripesOnTop(100)},
        {"RLE8 2000 x 2000, blank rows as deltas",
         infoHeader(2000, 2000, 8, 1, 4) + rle8Table + skip1900 + repeated(stripes8, 50) + kEndOfBitmap, 2000, 2000,
         stripesOnTop(100)},
        {"RLE4 1000 x 1000, blank rows as ends of line",
         infoHeader(1000, 1000, 4, 2, 16) + rle4Table + repeated(kEndOfLine, 900) + repeated(stripes4, 50) +
             kEndOfBitmap,
         1000, 1000, stripesOnTop(100)},
        // Larger than is decoded whole: stored rows 0 (255 black), 1 and 2 (5 red each) and, 2900
        // rows up by deltas, row 2903 (10 blue) are decoded; picture rows 2999, 2998, 2997 and 96.
        {"RLE8 6000 x 3000, rows far apart",
         infoHeader(6000, 3000, 8, 1, 4) + rle8Table + codes({255, 1}) + kEndOfLine + codes({5, 2}) + kEndOfLine +
             codes({5, 2}) + kEndOfLine + repeated(delta(0, 255), 11) + delta(0, 95) + codes({10, 3}) + kEndOfBitmap,
         6000, 3000,
         [](int x, int y) {
             if (y == 2999)
                 return x < 255 ? '#' : '.';
             if (y == 2998 || y == 2997)
                 return x < 5 ? 'r' : '.';
             return y == 96 && x < 10 ? 'b' : '.';
         }},
    };
    for (const RunLengthCase& c : cases) {
        SCOPED_TRACE(c.name);
        const HDIB block = CDIB::ReadDIBFile(fixture("runs.bmp", testing::bmpFile(c.dib)));
        ASSERT_TRUE(block);
        const DibPicture decoded = decodeDib(block);
        ASSERT_FALSE(decoded.isNull()) << decoded.problem;
        EXPECT_LE(dibLastDecodeBytes(), dibDecodeLimit(*block));

        QImage canvas(c.width, c.height, QImage::Format_RGB32);
        canvas.fill(qRgb(1, 2, 3));
        {
            gdi::Dc dc(canvas);
            ASSERT_EQ(CDIB::PaintDIB(dc, block, nullptr, {0, 0, c.width, c.height}, {0, 0, c.width, c.height}),
                      c.height);
        }
        int wrong = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                if (canvas.pixel(x, y) != colourOf(c.expected(x, y)) && ++wrong <= 5)
                    ADD_FAILURE() << "pixel " << x << "," << y;
        EXPECT_EQ(wrong, 0);
        if (c.width * c.height > 100)
            continue;
        QImage twice(2 * c.width, 2 * c.height, QImage::Format_RGB32);
        twice.fill(qRgb(1, 2, 3));
        {
            gdi::Dc dc(twice);
            ASSERT_EQ(CDIB::PaintDIB(dc, block, nullptr, {0, 0, 2 * c.width, 2 * c.height}, {0, 0, c.width, c.height}),
                      c.height);
        }
        for (int y = 0; y < 2 * c.height; ++y)
            for (int x = 0; x < 2 * c.width; ++x)
                EXPECT_EQ(twice.pixel(x, y), colourOf(c.expected(x / 2, y / 2))) << x << "," << y;
    }
}

// The large picture above keeps only its four rows with pixels: three stretches' worth of memory,
// not 18 MB.
TEST_F(DibBoundsTest, RunLengthRowsFarApartAreDecodedAlone)
{
    const std::string dib = infoHeader(6000, 3000, 8, 1, 4) + kFourColours + codes({255, 1}) + kEndOfLine +
                            codes({5, 2}) + kEndOfLine + codes({5, 2}) + kEndOfLine + repeated(delta(0, 255), 11) +
                            delta(0, 95) + codes({10, 3}) + kEndOfBitmap;
    const HDIB block = std::make_shared<DibBlock>(dib.begin(), dib.end());
    const DibPicture decoded = decodeDib(block);
    ASSERT_EQ(decoded.bands.size(), 2u);
    EXPECT_EQ(decoded.bands[0].top, 96);
    EXPECT_EQ(decoded.bands[0].rows.height(), 1);
    EXPECT_EQ(decoded.bands[1].top, 2997);
    EXPECT_EQ(decoded.bands[1].rows.height(), 3);
    EXPECT_EQ(dibLastDecodeBytes(), 4u * 6000u);
}

// 16-bit pixels: each channel is widened to the full range by repeating its high bits in the low
// ones ((v << 3) | (v >> 2) for 5 bits, (v << 2) | (v >> 4) for 6): 5-bit 31 is 255, 16 is 128 + 4 =
// 132, 3 is 24 + 0 = 24 (rescaling with rounding would give 25); 6-bit green 32 is 128 + 2 = 130, 50
// is 200 + 3 = 203 (rounding: 202). In 5-5-5 and 5-6-5 bit fields.
TEST_F(DibBoundsTest, SixteenBitChannelsReachWhite)
{
    using testing::le16;
    using testing::le32;
    const std::string bitFields565 = infoHeader(2, 1, 16, 3) + le32(0xF800) + le32(0x07E0) + le32(0x001F);
    struct WideCase {
        const char* name;
        std::string dib;
        QRgb first, second;
    };
    const std::vector<WideCase> cases = {
        {"5-5-5", infoHeader(2, 1, 16) + le16(0x7FFF) + le16(0x4210), qRgb(255, 255, 255), qRgb(132, 132, 132)},
        {"5-5-5 low values", infoHeader(2, 1, 16) + le16(0x0C63) + le16(0x0000), qRgb(24, 24, 24), qRgb(0, 0, 0)},
        {"5-6-5 bit fields", bitFields565 + le16(0xFFFF) + le16(0x8410), qRgb(255, 255, 255), qRgb(132, 130, 132)},
        // Red 3, green 50, blue 3.
        {"5-6-5 replicated bits", bitFields565 + le16(0x1E43) + le16(0x0000), qRgb(24, 203, 24), qRgb(0, 0, 0)},
    };
    for (const WideCase& c : cases) {
        SCOPED_TRACE(c.name);
        const HDIB block = std::make_shared<DibBlock>(c.dib.begin(), c.dib.end());
        const QImage image = dibToImage(block).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(image.size(), QSize(2, 1));
        EXPECT_EQ(image.pixel(0, 0), c.first);
        EXPECT_EQ(image.pixel(1, 0), c.second);
    }
}

} // namespace
} // namespace vantor::viewer
