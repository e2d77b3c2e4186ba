// Packed DIBs and Qt images: converting an image to a block, and painting blocks through a device
// context (copy or stretch, source rectangles, RLE and core-header blocks).
#include "viewer/dib.h"
#include "viewer/dib_image.h"

#include "dib_fixtures.h"

#include "gdi/dc.h"
#include "messages/testing/fake_message_service.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <algorithm>
#include <functional>
#include <iterator>

namespace vantor::viewer {
namespace {

using messages::Answer;
using messages::FakeMessageService;
using messages::ScopedMessageService;

const QRgb kRed = qRgb(255, 0, 0), kGreen = qRgb(0, 255, 0), kBlue = qRgb(0, 0, 255), kWhite = qRgb(255, 255, 255),
           kBlack = qRgb(0, 0, 0), kGrey = qRgb(128, 128, 128);

// 4 x 2: red green blue white / black grey red green.
QImage sample()
{
    QImage image(4, 2, QImage::Format_RGB32);
    const QRgb colours[] = {kRed, kGreen, kBlue, kWhite, kBlack, kGrey, kRed, kGreen};
    for (int i = 0; i < 8; ++i)
        image.setPixel(i % 4, i / 4, colours[i]);
    return image;
}

std::shared_ptr<CPalette> paletteOf(std::vector<QRgb> colours, std::size_t size)
{
    std::vector<PaletteEntry> entries;
    for (std::size_t i = 0; i < size; ++i) {
        const QRgb c = i < colours.size() ? colours[i] : qRgb(int(i), int(i), int(i));
        entries.push_back({BYTE(qRed(c)), BYTE(qGreen(c)), BYTE(qBlue(c)), 0});
    }
    auto palette = std::make_shared<CPalette>();
    palette->Attach(std::move(entries));
    return palette;
}

class DibPaintTest : public ::testing::Test {
protected:
    std::shared_ptr<FakeMessageService> m_messages = std::make_shared<FakeMessageService>();
    ScopedMessageService m_scope{m_messages};

    static QImage canvas(int w, int h)
    {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(qRgb(1, 2, 3));
        return image;
    }
};

TEST_F(DibPaintTest, BitmapToDibChoosesTheBitsByThePaletteSize)
{
    const std::vector<QRgb> used = {kRed, kGreen, kBlue, kWhite, kBlack, kGrey};
    struct Case {
        std::size_t entries; // 0: no palette
        WORD bits;
    };
    // Two entries cannot hold the sample's six colours: only the table's own colours survive.
    for (const Case& c : {Case{0, 24}, Case{16, 4}, Case{20, 4}, Case{21, 8}, Case{256, 8}, Case{257, 24}}) {
        SCOPED_TRACE(c.entries);
        const auto palette = c.entries ? paletteOf(used, c.entries) : nullptr;
        const HDIB block = CDIB::BitmapToDIB(sample(), palette.get());
        ASSERT_TRUE(block);
        const auto header = loadInfoHeader(block->data());
        EXPECT_EQ(header.biBitCount, c.bits);
        EXPECT_EQ(header.biWidth, 4);
        EXPECT_EQ(header.biHeight, 2);
        EXPECT_EQ(dibToImage(block).convertToFormat(QImage::Format_RGB32), sample());
    }
    const auto two = paletteOf({kBlack, kWhite}, 2);
    const HDIB mono = CDIB::BitmapToDIB(sample(), two.get());
    ASSERT_TRUE(mono);
    EXPECT_EQ(loadInfoHeader(mono->data()).biBitCount, 1);
    const QImage shown = dibToImage(mono).convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shown.pixel(3, 0), kWhite);
    EXPECT_EQ(shown.pixel(0, 1), kBlack);
}

TEST_F(DibPaintTest, BitmapToDibWarnsForANullImage)
{
    m_messages->answer(Answer::Ok);
    EXPECT_FALSE(CDIB::BitmapToDIB(QImage(), nullptr));
    EXPECT_EQ(m_messages->boxTexts(), std::vector<std::string>{"DIB-2: Invalid Bitmap Handle"});
}

TEST_F(DibPaintTest, TheImageConstructorOwnsAPaletteOnlyWhenGivenNone)
{
    const CDIB own(sample(), nullptr);
    EXPECT_TRUE(own.bitmap());
    EXPECT_FALSE(own.paletteBorrowed());
    ASSERT_TRUE(own.palette());
    const auto palette = paletteOf({kRed}, 256);
    const CDIB borrowed(sample(), palette);
    EXPECT_TRUE(borrowed.paletteBorrowed());
    EXPECT_EQ(borrowed.palette(), palette);
    EXPECT_EQ(borrowed.Dimensions(), (std::pair<LONG, LONG>{4, 2}));
}

// Paints into a fresh 8 x 4 canvas (background (1, 2, 3)) through a memory context.
template <typename Paint>
QImage painted(Paint paint)
{
    QImage out(8, 4, QImage::Format_RGB32);
    out.fill(qRgb(1, 2, 3));
    {
        gdi::Dc dc(out);
        paint(dc);
    }
    return out;
}

const QRgb kBackground = qRgb(1, 2, 3);

TEST_F(DibPaintTest, PaintCopiesOrStretchesWithoutSmoothing)
{
    const HDIB block = CDIB::BitmapToDIB(sample(), nullptr);
    // Same size on a one-to-one context: an unscaled copy at D's corner.
    QImage out = painted([&](gdi::Dc& dc) {
        EXPECT_EQ(CDIB::PaintDIB(dc, block, nullptr, {1, 1, 5, 3}, {0, 0, 4, 2}), 2);
    });
    EXPECT_EQ(out.pixel(1, 1), kRed);
    EXPECT_EQ(out.pixel(4, 2), kGreen);
    EXPECT_EQ(out.pixel(0, 0), kBackground);
    EXPECT_EQ(out.pixel(5, 3), kBackground);

    // Twice the size: every source pixel becomes a 2 x 2 block, with no blended colours.
    out = painted([&](gdi::Dc& dc) { EXPECT_GT(CDIB::PaintDIB(dc, block, nullptr, {0, 0, 8, 4}, {0, 0, 4, 2}), 0); });
    const QImage big = sample().scaled(8, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(out.pixel(x, y), big.pixel(x, y)) << x << "," << y;

    // A source rectangle: (1, 0)-(3, 2) is green, blue over grey, red.
    out = painted([&](gdi::Dc& dc) { CDIB::PaintDIB(dc, block, nullptr, {0, 0, 2, 2}, {1, 0, 3, 2}); });
    EXPECT_EQ(out.pixel(0, 0), kGreen);
    EXPECT_EQ(out.pixel(1, 0), kBlue);
    EXPECT_EQ(out.pixel(0, 1), kGrey);
    EXPECT_EQ(out.pixel(1, 1), kRed);
    EXPECT_EQ(out.pixel(2, 0), kBackground);
}

TEST_F(DibPaintTest, AZoomedContextAlwaysStretches)
{
    const HDIB block = CDIB::BitmapToDIB(sample(), nullptr);
    const QImage out = painted([&](gdi::Dc& dc) {
        dc.setMapMode(gdi::MM_ANISOTROPIC);
        dc.setWindowExt(1, 1);
        dc.setViewportExt(2, 2);
        EXPECT_GT(CDIB::PaintDIB(dc, block, nullptr, {0, 0, 4, 2}, {0, 0, 4, 2}), 0);
    });
    EXPECT_EQ(out.pixel(1, 1), kRed);
    EXPECT_EQ(out.pixel(7, 3), kGreen);
}

TEST_F(DibPaintTest, DrawAlwaysCopiesUnscaled)
{
    const HDIB block = CDIB::BitmapToDIB(sample(), nullptr);
    const QImage out = painted([&](gdi::Dc& dc) { CDIB::DrawDIB(dc, block, nullptr, {0, 0, 8, 4}, {0, 0, 4, 2}); });
    EXPECT_EQ(out.pixel(3, 0), kWhite);
    EXPECT_EQ(out.pixel(4, 0), kBackground);
    EXPECT_EQ(out.pixel(0, 2), kBackground);
}

TEST_F(DibPaintTest, PaintsRle8AndCoreHeaderBlocks)
{
    using namespace testing;
    // RLE8, bottom row first: three of index 1, end of line; one of index 0, two of index 1, end.
    const std::string rle = infoHeader(3, 2, 8, 1, 2) + std::string("\xff\x00\x00\x00\x00\x00\xff\x00", 8) +
                            std::string("\x03\x01\x00\x00\x01\x00\x02\x01\x00\x01", 10);
    const QImage rleOut = painted([&](gdi::Dc& dc) {
        EXPECT_GT(
            CDIB::PaintDIB(dc, std::make_shared<DibBlock>(rle.begin(), rle.end()), nullptr, {0, 0, 3, 2}, {0, 0, 3, 2}),
            0);
    });
    EXPECT_EQ(rleOut.pixel(0, 0), kBlue);
    EXPECT_EQ(rleOut.pixel(1, 0), kRed);
    EXPECT_EQ(rleOut.pixel(0, 1), kRed);
    EXPECT_EQ(rleOut.pixel(2, 1), kRed);

    // A 4-bit core header: 3-byte table entries; index 1 red, index 0 black.
    std::string table(48, '\0');
    table[5] = '\xff';
    const std::string core = coreHeader(2, 1, 4) + table + std::string("\x10\x00\x00\x00", 4);
    const QImage coreOut = painted([&](gdi::Dc& dc) {
        CDIB::PaintDIB(dc, std::make_shared<DibBlock>(core.begin(), core.end()), nullptr, {0, 0, 2, 1}, {0, 0, 2, 1});
    });
    EXPECT_EQ(coreOut.pixel(0, 0), kRed);
    EXPECT_EQ(coreOut.pixel(1, 0), kBlack);
}

TEST_F(DibPaintTest, BlocksThatCannotBeShownPaintNothing)
{
    using namespace testing;
    const std::string v5 = infoHeader(1, 1, 24, 0, 0, 124) + le32(0);
    const std::string pastEnd = infoHeader(2, 2, 8, 0, 200) + std::string(16, '\0');
    // Sizes whose image would need 2^31 x 2^31 pixels, with 12 bytes of bits.
    const std::string huge = infoHeader(0x7FFFFFFF, 0x7FFFFFFF, 24) + std::string(12, '\0');
    const QImage out = painted([&](gdi::Dc& dc) {
        EXPECT_EQ(CDIB::PaintDIB(dc, nullptr, nullptr, {0, 0, 1, 1}, {0, 0, 1, 1}), 0);
        EXPECT_EQ(
            CDIB::PaintDIB(dc, std::make_shared<DibBlock>(v5.begin(), v5.end()), nullptr, {0, 0, 1, 1}, {0, 0, 1, 1}),
            0);
        EXPECT_EQ(CDIB::DrawDIB(dc, std::make_shared<DibBlock>(pastEnd.begin(), pastEnd.end()), nullptr, {0, 0, 2, 2},
                                {0, 0, 2, 2}),
                  0);
        EXPECT_EQ(CDIB::PaintDIB(dc, std::make_shared<DibBlock>(huge.begin(), huge.end()), nullptr, {0, 0, 2, 2},
                                 {0, 0, 2, 2}),
                  0);
    });
    EXPECT_EQ(out.pixel(0, 0), kBackground);
}

// A 256 x 256 1-bit drawing of one-pixel lines, none on a row or column that sampling every eighth
// pixel (4, 12, 20, ...) would pick.
constexpr int kLineRows[] = {5, 77, 130, 251};
constexpr int kLineColumns[] = {3, 66, 199};

HDIB lineDrawing()
{
    QImage drawing(256, 256, QImage::Format_RGB32);
    drawing.fill(kWhite);
    for (int y : kLineRows)
        for (int x = 0; x < 256; ++x)
            drawing.setPixel(x, y, kBlack);
    for (int x : kLineColumns)
        for (int y = 0; y < 256; ++y)
            drawing.setPixel(x, y, kBlack);
    const auto two = paletteOf({kBlack, kWhite}, 2);
    return CDIB::BitmapToDIB(drawing, two.get());
}

// Reduced 8 times, every line still shows along its whole path: the eight-pixel cell it crosses is
// at least three quarters of black (grey 64), and a cell no line crosses stays white. The same on a
// context whose mapping does the reducing (as printing and zooming do) and for a 4-bit grey picture.
TEST_F(DibPaintTest, ReducedLineArtKeepsEveryLine)
{
    const HDIB mono = lineDrawing();
    ASSERT_TRUE(mono);
    ASSERT_EQ(loadInfoHeader(mono->data()).biBitCount, 1);
    const auto greys = paletteOf({kBlack, kWhite, kGrey}, 16);
    QImage drawing = dibToImage(mono).convertToFormat(QImage::Format_RGB32);
    const HDIB grey = CDIB::BitmapToDIB(drawing, greys.get());
    ASSERT_EQ(loadInfoHeader(grey->data()).biBitCount, 4);

    auto check = [](const QImage& out, int left, int top) {
        for (int cy = 0; cy < 32; ++cy)
            for (int cx = 0; cx < 32; ++cx) {
                bool line = false;
                for (int y : kLineRows)
                    line = line || y / 8 == cy;
                for (int x : kLineColumns)
                    line = line || x / 8 == cx;
                const int value = qGray(out.pixel(left + cx, top + cy));
                if (line)
                    ASSERT_LE(value, 64) << cx << "," << cy;
                else
                    ASSERT_EQ(value, 255) << cx << "," << cy;
            }
    };
    // The same drawing run-length coded (RLE8, two entries: black, white), which is decoded first.
    std::string runs;
    for (int y = 255; y >= 0; --y) { // bottom row first
        int x = 0;
        auto run = [&](int until, char index) {
            for (; x < until;) {
                const int n = std::min(255, until - x);
                runs += char(n);
                runs += index;
                x += n;
            }
        };
        if (std::find(std::begin(kLineRows), std::end(kLineRows), y) != std::end(kLineRows)) {
            run(256, 0);
        } else {
            for (int column : kLineColumns) {
                run(column, 1);
                run(column + 1, 0);
            }
            run(256, 1);
        }
        runs += std::string("\0\0", 2); // end of line
    }
    runs += std::string("\0\1", 2); // end of bitmap
    const std::string rleDib =
        ::vantor::viewer::testing::infoHeader(256, 256, 8, 1, 2) + std::string("\0\0\0\0\xff\xff\xff\0", 8) + runs;
    const HDIB rle = std::make_shared<DibBlock>(rleDib.begin(), rleDib.end());
    ASSERT_TRUE(dibToImage(rle).convertToFormat(QImage::Format_RGB32) == drawing);

    for (const HDIB& block : {mono, grey, rle}) {
        QImage out = canvas(40, 40);
        {
            gdi::Dc dc(out);
            EXPECT_EQ(CDIB::PaintDIB(dc, block, nullptr, {4, 4, 36, 36}, {0, 0, 256, 256}), 256);
        }
        check(out, 4, 4);
        // 15 of 64 pixels black: the mean (60) is lighter than three quarters of black (191).
        EXPECT_EQ(qGray(out.pixel(66 / 8 + 4, 5 / 8 + 4)), 255 - (3 * 255 + 2) / 4);

        QImage mapped = canvas(40, 40);
        {
            gdi::Dc dc(mapped);
            dc.setMapMode(gdi::MM_ANISOTROPIC);
            dc.setWindowExt(8, 8);
            dc.setViewportExt(1, 1);
            EXPECT_EQ(CDIB::PaintDIB(dc, block, nullptr, {32, 32, 288, 288}, {0, 0, 256, 256}), 256);
        }
        check(mapped, 4, 4);
    }
    // Enlarged, the picture keeps its own pixels (no smoothing).
    QImage big = canvas(512, 512);
    {
        gdi::Dc dc(big);
        CDIB::PaintDIB(dc, mono, nullptr, {0, 0, 512, 512}, {0, 0, 256, 256});
    }
    EXPECT_EQ(big.pixel(6, 10), kBlack);
    EXPECT_EQ(big.pixel(8, 12), kWhite);
}

// A run-length line drawing shown at 1/8 keeps its row (y 2001), its three-pixel band (y 1000-1002)
// and its column (x 2001, y 500-3499) whether it is decoded whole (up to 4096 x 4096 pixels) or, being
// larger, into bands of the rows its codes reach with background between them: the cell a line
// crosses is at least three quarters black (grey 64 or darker), every other cell white. Painted into
// a rectangle of an eighth of its size and through a mapping that reduces by eight, as zooming does.
TEST_F(DibPaintTest, ReducedRunLengthLineArtKeepsItsLinesWhetherWholeOrBanded)
{
    const struct {
        int width, height;
        bool banded;
    } sizes[] = {{4096, 4000, false}, {4200, 4000, true}, {8000, 4000, true}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        const std::string dib = ::vantor::viewer::testing::runLengthLineDrawing(size.width, size.height);
        const HDIB block = std::make_shared<DibBlock>(dib.begin(), dib.end());
        const DibPicture picture = decodeDib(block);
        ASSERT_FALSE(picture.isNull()) << picture.problem;
        ASSERT_EQ(!picture.whole(), size.banded);
        const int w = size.width / 8, h = size.height / 8;
        for (const bool mapped : {false, true}) {
            SCOPED_TRACE(mapped ? "mapped" : "into an eighth");
            QImage out = canvas(w, h);
            {
                gdi::Dc dc(out);
                gdi::Rect destination{0, 0, w, h};
                if (mapped) {
                    dc.setMapMode(gdi::MM_ANISOTROPIC);
                    dc.setWindowExt(8, 8);
                    dc.setViewportExt(1, 1);
                    destination = {0, 0, size.width, size.height};
                }
                EXPECT_EQ(CDIB::PaintDIB(dc, block, nullptr, destination, {0, 0, size.width, size.height}),
                          size.height);
            }
            int wrong = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const bool line = y == 125 || y == 250 || (x == 250 && y >= 62 && y <= 437);
                    const int grey = qGray(out.pixel(x, y));
                    if (line ? grey > 64 : grey != 255) {
                        if (++wrong <= 5)
                            ADD_FAILURE() << "cell " << x << "," << y << " is grey " << grey;
                    }
                }
            EXPECT_EQ(wrong, 0);
        }
    }
}

// Colour pictures keep the stretch that drops lines: a reduced colour picture shows its own
// colours, never a mixture.
TEST_F(DibPaintTest, ReducedColourPicturesAreNotAveraged)
{
    QImage stripes(8, 8, QImage::Format_RGB32);
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 8; ++y)
            stripes.setPixel(x, y, x % 2 ? kRed : kBlue);
    const HDIB block = CDIB::BitmapToDIB(stripes, nullptr);
    QImage out = canvas(4, 4);
    {
        gdi::Dc dc(out);
        CDIB::PaintDIB(dc, block, nullptr, {0, 0, 4, 4}, {0, 0, 8, 8});
    }
    for (int x = 0; x < 4; ++x)
        EXPECT_TRUE(out.pixel(x, 0) == kRed || out.pixel(x, 0) == kBlue) << x;
}

// A large picture is drawn a band of rows at a time: each row of the drawing shows the rows a
// whole stretch shows, across every band's seam, and a region copied unscaled keeps its pixels.
// The 1200 x 1800 picture's colour changes every 2 columns and every 2 rows, so that a reduction
// by 2 has one answer per pixel.
TEST_F(DibPaintTest, LargePicturesDrawnInBandsShowEveryRowInItsPlace)
{
    constexpr int kWidth = 1200, kHeight = 1800;
    auto colour = [](int x, int y) { return qRgb((x / 2) % 251, (y / 2) % 251, 10 + (y / 2) / 251); };
    QImage picture(kWidth, kHeight, QImage::Format_RGB32);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            picture.setPixel(x, y, colour(x, y));
    const HDIB block = CDIB::BitmapToDIB(picture, nullptr);
    ASSERT_EQ(loadInfoHeader(block->data()).biBitCount, 24);

    struct Case {
        const char* name;
        gdi::Rect destination, source;
        // The picture pixel drawn at (x, y) of the destination.
        std::function<QPoint(int, int)> shows;
    };
    const std::vector<Case> cases = {
        {"reduced by 2",
         {0, 0, kWidth / 2, kHeight / 2},
         {0, 0, kWidth, kHeight},
         [](int x, int y) { return QPoint(2 * x, 2 * y); }},
        {"rows 300 to 900 enlarged by 2",
         {0, 0, 2 * kWidth, 1200},
         {0, 300, kWidth, 900},
         [](int x, int y) { return QPoint(x / 2, 300 + y / 2); }},
        {"a region copied unscaled",
         {0, 0, 300, 700},
         {450, 1001, 750, 1701},
         [](int x, int y) { return QPoint(450 + x, 1001 + y); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage out = canvas(c.destination.right, c.destination.bottom);
        {
            gdi::Dc dc(out);
            EXPECT_GT(CDIB::PaintDIB(dc, block, nullptr, c.destination, c.source), 0);
        }
        int wrong = 0;
        for (int y = 0; y < out.height(); ++y)
            for (int x : {0, out.width() / 2 + 1, out.width() - 1}) {
                const QPoint p = c.shows(x, y);
                wrong += out.pixel(x, y) == colour(p.x(), p.y()) ? 0 : 1;
            }
        EXPECT_EQ(wrong, 0);
    }
}

} // namespace
} // namespace vantor::viewer
