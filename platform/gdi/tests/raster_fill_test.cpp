// Polygons of many lines filled through the device context, which works their pixels out by rows:
// the pixels of Qt's own fill of the same path, for both fill rules, brushes of every kind, shapes
// reaching past the image and far beyond it, and clips whole and in parts.
#include "gdi/dc.h"
#include "gdi/raster_clip_parts.h"
#include "gdi/testing/gdi_test_support.h"

#include <QPainter>
#include <QPainterPath>

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace vantor::gdi {
namespace {

using testing::whiteImage;

struct Fill {
    std::vector<Point> points;
    int mode = ALTERNATE;
    Brush brush = Brush::solid(rgb(200, 30, 40));
    std::optional<QRegion> clip;
};

// The polygon filled with the null pen through a device context.
QImage filledByTheContext(const Fill& f, QSize size)
{
    QImage image = whiteImage(size.width(), size.height());
    Dc dc(image);
    if (f.clip)
        dc.selectClipRegion(&*f.clip, RGN_COPY);
    dc.setPolyFillMode(f.mode);
    dc.setBkMode(OPAQUE);
    dc.setBkColor(rgb(10, 200, 10));
    dc.selectPen(Pen::null());
    dc.selectBrush(f.brush);
    dc.polygon(f.points);
    return image;
}

// The same path filled by Qt itself (through each part of a clip too complex for Qt to hold
// whole), with the brushes the context gives Qt.
QImage filledByQt(const Fill& f, QSize size)
{
    QImage image = whiteImage(size.width(), size.height());
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    QPolygonF polygon;
    for (const Point& point : f.points)
        polygon << QPointF(point.x, point.y);
    QPainterPath path;
    path.addPolygon(polygon);
    path.closeSubpath();
    path.setFillRule(f.mode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    const auto fill = [&] {
        if (f.brush.style == BS_HATCHED)
            p.fillPath(path, QColor(10, 200, 10));
        const QColor colour = qColor(f.brush.color);
        p.fillPath(path, f.brush.style == BS_HATCHED ? QBrush(colour, Qt::BDiagPattern) : QBrush(colour));
    };
    if (!f.clip) {
        fill();
        return image;
    }
    for (const QRegion& part : rasterClipParts(*f.clip & image.rect())) {
        p.setClipRegion(part);
        fill();
    }
    return image;
}

int differingPixels(const QImage& a, const QImage& b)
{
    int differ = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            differ += a.pixel(x, y) != b.pixel(x, y);
    return differ;
}

std::vector<Point> randomPoints(std::mt19937& random, int count, QRect within)
{
    std::vector<Point> points;
    for (int i = 0; i < count; ++i)
        points.push_back({within.left() + int(random() % unsigned(within.width())),
                          within.top() + int(random() % unsigned(within.height()))});
    return points;
}

// Seeded random polygons and zigzags over a 300 x 200 image: inside it, past its sides (where Qt
// holds a line's part beyond the clip upright at its side), far beyond it (2^22 pixels), shallow
// and steep; each pixel as Qt fills it.
TEST(RasterFillTest, ManyLinesFillQtsOwnPixels)
{
    const QSize size(300, 200);
    std::mt19937 random(95);
    std::vector<Fill> fills;
    for (int i = 0; i < 60; ++i) {
        Fill f;
        const QRect within = i % 3 == 0   ? QRect(-100, -100, 500, 400)
                             : i % 3 == 1 ? QRect(20, 10, 260, 180)
                                          : QRect(-4000000, -50, 8000000, 300);
        f.points = randomPoints(random, 33 + int(random() % 300), within);
        f.mode = i % 2 ? WINDING : ALTERNATE;
        if (i % 5 == 0)
            f.brush = Brush::hatched(HS_FDIAGONAL, rgb(0, 0, 255)); // Qt's backward diagonal
        fills.push_back(std::move(f));
    }
    for (const int n : {40, 301, 3000}) {
        Fill zigzag;
        for (int i = 0; i < n; ++i)
            zigzag.points.push_back({i * 299 / (n - 1), i % 2 ? 199 : 0});
        fills.push_back(zigzag);
    }
    int wrong = 0;
    for (const Fill& f : fills)
        wrong += differingPixels(filledByTheContext(f, size), filledByQt(f, size)) != 0;
    EXPECT_EQ(wrong, 0);
}

// Through clips: a few rectangles, a staircase of one band a row, and over 1,200 rows a staircase
// of 600 rectangles a row, which the context gives Qt in parts (Qt is then given the same parts).
TEST(RasterFillTest, ManyLinesFillThroughClipsWholeAndInParts)
{
    const auto staircase = [](int rows, int perRow) {
        std::vector<QRect> rects;
        for (int y = 0; y < rows; ++y)
            for (int i = 0; i < perRow; ++i)
                rects.emplace_back(y % 3 + 3 * i, y, 2, 1);
        QRegion region;
        region.setRects(rects.data(), int(rects.size()));
        return region;
    };
    std::mt19937 random(4096);
    struct Case {
        QSize size;
        QRegion clip;
    };
    const Case cases[] = {
        {{300, 200}, QRegion(10, 10, 100, 50) | QRegion(150, 80, 120, 100)},
        {{300, 200}, staircase(200, 90)},
        {{1800, 1200}, staircase(1200, 600)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size.height());
        for (int i = 0; i < 4; ++i) {
            Fill f;
            f.points = randomPoints(random, 60, QRect(-50, -50, c.size.width() + 100, c.size.height() + 100));
            f.mode = i % 2 ? WINDING : ALTERNATE;
            f.clip = c.clip;
            EXPECT_EQ(differingPixels(filledByTheContext(f, c.size), filledByQt(f, c.size)), 0) << i;
        }
    }
    EXPECT_GT(rasterClipParts(staircase(1200, 600)).size(), 1u);
}

} // namespace
} // namespace vantor::gdi
