// Pixels drawn into an image: GDI's edge rules for shapes, pens that scale with the mapping, brushes,
// edges, clipping and the system colour table.
#include "gdi/dc.h"
#include "gdi/sys_colors.h"
#include "gdi/testing/gdi_test_support.h"

#include <QPaintDevice>
#include <QPaintEngine>

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace vantor::gdi {
namespace {

using testing::inkedBox;
using testing::pixel;
using testing::whiteImage;

const QColor kWhite(255, 255, 255), kBlack(0, 0, 0), kRed(255, 0, 0);

struct PixelCase {
    int x, y;
    QColor expected;
};

void expectPixels(const QImage& image, std::initializer_list<PixelCase> cases)
{
    for (const auto& c : cases)
        EXPECT_EQ(pixel(image, c.x, c.y), c.expected) << "at " << c.x << "," << c.y;
}

TEST(DcDrawTest, RectangleLeavesOutItsRightAndBottomEdges)
{
    QImage image = whiteImage(40, 40);
    {
        Dc dc(image);
        dc.selectBrush(Brush::solid(rgb(255, 0, 0)));
        dc.rectangle(10, 10, 20, 20);
    }
    expectPixels(image, {{10, 10, kBlack},
                         {19, 10, kBlack},
                         {19, 19, kBlack},
                         {10, 19, kBlack},
                         {15, 15, kRed},
                         {11, 11, kRed},
                         {20, 15, kWhite},
                         {15, 20, kWhite},
                         {9, 9, kWhite}});
}

TEST(DcDrawTest, NullPenRectangleFillsOnePixelLess)
{
    QImage image = whiteImage(40, 40);
    {
        Dc dc(image);
        dc.selectPen(Pen::null());
        dc.selectBrush(Brush::solid(rgb(255, 0, 0)));
        dc.rectangle(10, 10, 20, 20);
    }
    EXPECT_EQ(inkedBox(image), QRect(10, 10, 9, 9));
}

TEST(DcDrawTest, FillRectCoversLeftToRightMinusOne)
{
    QImage image = whiteImage(40, 40);
    {
        Dc dc(image);
        dc.fillRect({5, 6, 15, 16}, Brush::solid(rgb(255, 0, 0)));
    }
    EXPECT_EQ(inkedBox(image), QRect(5, 6, 10, 10));
    EXPECT_EQ(pixel(image, 14, 15), kRed);
}

TEST(DcDrawTest, EllipseAndDiamondStayInsideTheirBoxes)
{
    QImage image = whiteImage(100, 60);
    {
        Dc dc(image);
        dc.selectBrush(Brush::solid(rgb(255, 0, 0)));
        dc.ellipse(10, 10, 40, 40);
        const Point diamond[] = {{70, 10}, {90, 30}, {70, 50}, {50, 30}};
        dc.polygon(diamond);
    }
    // Ellipse box 10..39: the centre is filled, the box corners are not, the extremes touch the box.
    expectPixels(image, {{25, 25, kRed}, {10, 10, kWhite}, {39, 39, kWhite}, {40, 25, kWhite}, {25, 40, kWhite}});
    EXPECT_NE(pixel(image, 10, 25), kWhite);
    EXPECT_NE(pixel(image, 25, 10), kWhite);
    // Diamond: filled middle, empty corners of its box, tips inked within a pixel.
    expectPixels(image, {{70, 30, kRed}, {52, 12, kWhite}, {88, 48, kWhite}});
    const QRect box = inkedBox(image.copy(45, 0, 55, 60)).translated(45, 0);
    EXPECT_NEAR(box.left(), 50, 1);
    EXPECT_NEAR(box.right(), 90, 1);
    EXPECT_NEAR(box.top(), 10, 1);
    EXPECT_NEAR(box.bottom(), 50, 1);
}

TEST(DcDrawTest, LineToLeavesOutItsLastPixelAndMovesTheCurrentPosition)
{
    QImage image = whiteImage(30, 30);
    {
        Dc dc(image);
        dc.moveTo(2, 5);
        dc.lineTo(12, 5);
        EXPECT_EQ(dc.currentPosition(), (Point{12, 5}));
    }
    expectPixels(image, {{2, 5, kBlack}, {11, 5, kBlack}, {12, 5, kWhite}, {1, 5, kWhite}});
}

TEST(DcDrawTest, ThinPensStayOnePixelAndWidePensScaleWithTheMapping)
{
    const auto inkedRows = [](int penWidth) {
        QImage image = whiteImage(60, 60);
        {
            Dc dc(image);
            dc.setMapMode(MM_ANISOTROPIC);
            dc.setWindowExt(10, 10);
            dc.setViewportExt(40, 40); // four device pixels per logical unit
            dc.selectPen({PS_SOLID, penWidth, 0});
            dc.moveTo(1, 7);
            dc.lineTo(12, 7);
        }
        return inkedBox(image.copy(20, 0, 1, 60)).height();
    };
    EXPECT_EQ(inkedRows(0), 1);
    EXPECT_EQ(inkedRows(1), 1);
    EXPECT_NEAR(inkedRows(3), 12, 1);
}

TEST(DcDrawTest, InsideFramePenKeepsTheOutlineInTheBox)
{
    QImage image = whiteImage(40, 40);
    {
        Dc dc(image);
        dc.selectPen({PS_INSIDEFRAME, 6, 0});
        dc.selectBrush(Brush::null());
        dc.rectangle(10, 10, 30, 30);
    }
    const QRect box = inkedBox(image);
    EXPECT_NEAR(box.left(), 10, 1);
    EXPECT_NEAR(box.right(), 29, 1);
    EXPECT_EQ(pixel(image, 20, 20), kWhite);
    EXPECT_EQ(pixel(image, 12, 20), kBlack);
}

TEST(DcDrawTest, HatchedBrushInOpaqueModePaintsItsBackground)
{
    QImage image = whiteImage(20, 20);
    {
        Dc dc(image);
        dc.setBkColor(rgb(0, 0, 255));
        dc.fillRect({0, 0, 20, 20}, Brush::hatched(HS_CROSS, rgb(255, 0, 0)));
    }
    int red = 0, blue = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            const QColor c = pixel(image, x, y);
            red += c == kRed;
            blue += c == QColor(0, 0, 255);
        }
    EXPECT_GT(red, 0);
    EXPECT_GT(blue, red);
    EXPECT_EQ(red + blue, 400);
}

TEST(DcDrawTest, RaisedEdgeUsesTheClassicColours)
{
    QImage image = whiteImage(20, 20);
    Rect r{0, 0, 10, 10};
    {
        Dc dc(image);
        dc.drawEdge(r, EDGE_RAISED, BF_RECT | BF_ADJUST | BF_MIDDLE);
    }
    const QColor light(192, 192, 192), grey(128, 128, 128);
    expectPixels(image, {{0, 0, light},
                         {5, 0, light},
                         {0, 5, light},
                         {9, 9, kBlack},
                         {9, 0, kBlack},
                         {1, 1, kWhite},
                         {8, 8, grey},
                         {5, 5, light},
                         {10, 10, kWhite}});
    EXPECT_EQ(r, (Rect{2, 2, 8, 8}));
}

TEST(DcDrawTest, ClipRectangleLimitsDrawingAndRestoresWithTheState)
{
    QImage image = whiteImage(40, 40);
    {
        Dc dc(image);
        dc.saveDC();
        dc.intersectClipRect(10, 10, 20, 20);
        dc.fillRect({0, 0, 40, 40}, Brush::solid(rgb(255, 0, 0)));
        dc.restoreDC(-1);
        dc.fillRect({30, 30, 35, 35}, Brush::solid(rgb(0, 0, 0)));
    }
    expectPixels(image, {{10, 10, kRed}, {19, 19, kRed}, {20, 20, kWhite}, {9, 9, kWhite}, {32, 32, kBlack}});
}

TEST(DcDrawTest, ClipOffsetMovesTheClipAndAnExtremeOffsetMovesItOffTheSurface)
{
    QImage image = whiteImage(40, 40);
    {
        Dc dc(image);
        dc.intersectClipRect(0, 0, 10, 10);
        dc.offsetClipRegion(10, 10); // 10..19
        dc.fillRect({0, 0, 40, 40}, Brush::solid(rgb(255, 0, 0)));
        // Offsets from a damaged metafile: the sum would overflow an int.
        dc.offsetClipRegion(std::numeric_limits<int>::max(), std::numeric_limits<int>::max());
        dc.offsetClipRegion(std::numeric_limits<int>::max(), std::numeric_limits<int>::max());
        dc.fillRect({0, 0, 40, 40}, Brush::solid(rgb(0, 0, 0)));
    }
    expectPixels(image, {{10, 10, kRed}, {19, 19, kRed}, {9, 9, kWhite}, {20, 20, kWhite}, {30, 30, kWhite}});
}

TEST(DcDrawTest, RegionCombinationsClipAsNamed)
{
    QImage image = whiteImage(40, 10);
    {
        Dc dc(image);
        const QRegion left(0, 0, 20, 10), middle(10, 0, 20, 10);
        dc.selectClipRegion(&left, RGN_COPY);
        dc.selectClipRegion(&middle, RGN_DIFF); // 0..9
        dc.fillRect({0, 0, 40, 10}, Brush::solid(rgb(255, 0, 0)));
        dc.selectClipRegion(nullptr, RGN_COPY);
        dc.excludeClipRect(0, 0, 35, 10); // 35..39
        dc.fillRect({0, 0, 40, 10}, Brush::solid(rgb(0, 0, 0)));
    }
    expectPixels(image,
                 {{0, 5, kRed}, {9, 5, kRed}, {10, 5, kWhite}, {34, 5, kWhite}, {35, 5, kBlack}, {39, 5, kBlack}});
}

// A clip path reaching far past the surface, x 25 .. 2^24 over all rows, joined in every mode with
// the clip x 0 .. 49, and with no clip (which stands for the whole plane): what a red fill then
// reaches at x = 0, 24, 25, 49, 50 and 99. The path's far part is off the surface, so dropping it
// may change nothing here, not even where the mode takes the region's complement.
TEST(DcDrawTest, ClipPathsPastTheSurfaceJoinInEveryMode)
{
    const int columns[] = {0, 24, 25, 49, 50, 99};
    const struct {
        int mode;
        bool leftClip;
        const char* reached; // one character a column: 'r' red, '.' white
    } cases[] = {
        {RGN_AND, true, "..rr.."},   {RGN_OR, true, "rrrrrr"},    {RGN_XOR, true, "rr..rr"}, {RGN_DIFF, true, "rr...."},
        {RGN_COPY, true, "..rrrr"},  {RGN_AND, false, "..rrrr"},  {RGN_OR, false, "rrrrrr"}, {RGN_XOR, false, "rr...."},
        {RGN_DIFF, false, "rr...."}, {RGN_COPY, false, "..rrrr"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + (c.leftClip ? " with x 0 .. 49" : " alone"));
        QImage image = whiteImage(100, 10);
        {
            Dc dc(image);
            if (c.leftClip)
                dc.intersectClipRect(0, 0, 50, 10);
            dc.beginPath();
            dc.rectangle(25, -1000, 1 << 24, 1000);
            dc.endPath();
            ASSERT_TRUE(dc.selectClipPath(c.mode));
            dc.fillRect({0, 0, 100, 10}, Brush::solid(rgb(255, 0, 0)));
        }
        for (std::size_t i = 0; i < std::size(columns); ++i)
            EXPECT_EQ(pixel(image, columns[i], 5), c.reached[i] == 'r' ? kRed : kWhite) << columns[i];
    }
}

TEST(DcDrawTest, PathsFillWhatWasTracedInsteadOfDrawingIt)
{
    QImage image = whiteImage(40, 40);
    {
        Dc dc(image);
        dc.selectBrush(Brush::solid(rgb(255, 0, 0)));
        dc.beginPath();
        dc.moveTo(10, 10);
        const Point rest[] = {{30, 10}, {30, 30}, {10, 30}};
        dc.polylineTo(rest);
        dc.closeFigure();
        dc.endPath();
        EXPECT_EQ(inkedBox(image), QRect()); // nothing drawn while tracing
        dc.fillPath();
    }
    EXPECT_EQ(pixel(image, 20, 20), kRed);
    EXPECT_EQ(pixel(image, 5, 5), kWhite);
}

TEST(DcDrawTest, ImagesAreCopiedWithoutSmoothing)
{
    QImage source(2, 1, QImage::Format_ARGB32);
    source.setPixel(0, 0, qRgb(255, 0, 0));
    source.setPixel(1, 0, qRgb(0, 0, 255));
    QImage image = whiteImage(20, 10);
    {
        Dc dc(image);
        dc.stretchBlt({0, 0, 20, 10}, source, source.rect());
    }
    expectPixels(image, {{0, 0, kRed}, {9, 9, kRed}, {10, 0, QColor(0, 0, 255)}, {19, 9, QColor(0, 0, 255)}});
}

// A source rectangle reaching past its image draws only the pixels the image has, each where the
// whole rectangle maps it; the rest of the target keeps what was there. A 4 x 4 red image, source
// (-4, 0)-(4, 4) into 80 x 40: ten target pixels a source pixel, the image's columns at x 40-79
// (mirrored, at 0-39). A rectangle reaching 2^26 pixels to the left maps the image into the last
// 80 x 4 / (2^26 + 4) of a pixel, which no pixel centre falls in.
TEST(DcDrawTest, ASourceReachingPastItsImageDrawsOnlyTheImage)
{
    QImage red(4, 4, QImage::Format_RGB32);
    red.fill(qRgb(255, 0, 0));
    const struct {
        const char* name;
        Rect dest;
        QRect source;
        int redFrom, redTo; // the target columns that turn red
    } cases[] = {
        {"left half outside", {0, 0, 80, 40}, QRect(-4, 0, 8, 4), 40, 80},
        {"mirrored", {80, 0, 0, 40}, QRect(-4, 0, 8, 4), 0, 40},
        {"right and below outside", {0, 0, 80, 40}, QRect(2, 2, 8, 4), 0, 20},
        {"2^26 pixels to the left", {0, 0, 80, 40}, QRect(-(1 << 26), 0, (1 << 26) + 4, 4), 80, 80},
        {"nothing inside", {0, 0, 80, 40}, QRect(10, 0, 4, 4), 80, 80},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QImage image = whiteImage(80, 40);
        {
            Dc dc(image);
            EXPECT_TRUE(dc.stretchBlt(c.dest, red, c.source));
        }
        const int rows = c.source.top() == 2 ? 20 : 40; // (2, 2)-(10, 6) holds two rows of the image
        int wrong = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 80; ++x)
                wrong += pixel(image, x, y) != (x >= c.redFrom && x < c.redTo && y < rows ? kRed : kWhite);
        EXPECT_EQ(wrong, 0);
    }
}

// A clip of 450 one-pixel rectangles on each of 1000 rows (x = 2k, one more on odd rows: 450,000
// rectangles), moved 2 pixels right and drawn through after each SAVEDC, so that every saved state
// holds a region of its own. States may hold 2^22 = 4,194,304 rectangles (more than the 1000 x 1000
// device's pixels): before the n-th save they would hold n x 450,000, so the first nine saves are
// taken and the tenth and later ones refused; a restore goes back to the ninth level, saved after
// eight moves.
TEST(DcDrawTest, SavedStatesHoldABoundedAmountOfClipRegion)
{
    std::vector<QRect> rects;
    for (int y = 0; y < 1000; ++y)
        for (int k = 0; k < 450; ++k)
            rects.emplace_back(2 * k + y % 2, y, 1, 1);
    QRegion clip;
    clip.setRects(rects.data(), int(rects.size()));
    ASSERT_EQ(clip.rectCount(), 450000);
    QImage image = whiteImage(1000, 1000);
    Dc dc(image);
    dc.selectClipRegion(&clip, RGN_COPY);
    std::vector<int> levels;
    for (int n = 1; n <= 12; ++n) {
        levels.push_back(dc.saveDC());
        dc.offsetClipRegion(2, 0);
        dc.setPixel(500, 500, rgb(0, 0, 0));
    }
    EXPECT_EQ(levels, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0}));
    EXPECT_TRUE(dc.restoreDC(-1));
    EXPECT_EQ(dc.saveLevel(), 8);
    EXPECT_TRUE((*dc.clipRegion() ^ clip.translated(16, 0)).isEmpty());
}

// A device whose engine keeps what it is asked to draw as a PDF engine would: the clip regions it is
// given and how many shapes it draws.
class RecordingPdfDevice : public QPaintDevice {
public:
    class Engine : public QPaintEngine {
    public:
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState& changed) override
        {
            if (changed.state() & (QPaintEngine::DirtyClipRegion | QPaintEngine::DirtyClipPath))
                clips.push_back(changed.clipRegion());
        }
        void drawPath(const QPainterPath&) override { ++shapes; }
        void drawRects(const QRectF*, int) override { ++shapes; }
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override { ++shapes; }
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        Type type() const override { return QPaintEngine::Pdf; }

        std::vector<QRegion> clips;
        int shapes = 0;
    };

    QPaintEngine* paintEngine() const override { return &m_engine; }
    Engine& engine() { return m_engine; }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return 2480;
        case PdmHeight: return 3508;
        case PdmWidthMM: return 210;
        case PdmHeightMM: return 297;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 300;
        case PdmDepth: return 32;
        default: return QPaintDevice::metric(m);
        }
    }

private:
    mutable Engine m_engine;
};

// A clip of 2 x 1 rectangles at x = 3k (k < 400) on each of 3000 rows, far more than Qt's raster
// engine can hold whole, goes to a PDF engine whole and once, and a fill through it is one shape
// (drawn through parts it would repeat in the document and leave seams between them).
TEST(DcDrawTest, APdfEngineGetsAComplexClipWhole)
{
    std::vector<QRect> rects;
    for (int y = 0; y < 3000; ++y)
        for (int k = 0; k < 400; ++k)
            rects.emplace_back(3 * k, y, 2, 1);
    QRegion clip;
    clip.setRects(rects.data(), int(rects.size()));
    RecordingPdfDevice device;
    {
        Dc dc(device);
        dc.selectClipRegion(&clip, RGN_COPY);
        dc.selectPen(Pen::null());
        dc.fillRect({0, 0, 2000, 3000}, Brush::solid(rgb(0, 0, 0)));
    }
    ASSERT_EQ(device.engine().clips.size(), 1u);
    EXPECT_TRUE((device.engine().clips.front() ^ clip).isEmpty());
    EXPECT_EQ(device.engine().shapes, 1);
}

TEST(SysColorTest, StandardSchemeValues)
{
    const struct {
        int index;
        ColorRef color;
    } cases[] = {
        {COLOR_BTNFACE, rgb(192, 192, 192)},
        {COLOR_3DLIGHT, rgb(192, 192, 192)},
        {COLOR_BTNSHADOW, rgb(128, 128, 128)},
        {COLOR_GRAYTEXT, rgb(128, 128, 128)},
        {COLOR_BTNHIGHLIGHT, rgb(255, 255, 255)},
        {COLOR_WINDOW, rgb(255, 255, 255)},
        {COLOR_HIGHLIGHTTEXT, rgb(255, 255, 255)},
        {COLOR_3DDKSHADOW, 0},
        {COLOR_WINDOWTEXT, 0},
        {COLOR_BTNTEXT, 0},
        {COLOR_HIGHLIGHT, rgb(0, 0, 128)},
        {COLOR_ACTIVECAPTION, rgb(0, 0, 128)},
        {COLOR_INFOBK, rgb(255, 255, 225)},
        {99, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sysColor(c.index), c.color) << c.index;
    EXPECT_EQ(qColor(rgb(1, 2, 3)), QColor(1, 2, 3));
    EXPECT_EQ(colorRef(QColor(1, 2, 3)), 0x030201u);
}

} // namespace
} // namespace vantor::gdi
