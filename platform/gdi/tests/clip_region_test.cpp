// Clip regions built within a bounding rectangle: the pixels of Qt's polygon regions for shapes
// inside the bounds, both fill rules, shapes far larger than the bounds, and unions of rectangles.
#include "gdi/clip_region.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace vantor::gdi {
namespace {

QRegion rows(std::initializer_list<QRect> rects)
{
    QRegion region;
    for (const QRect& r : rects)
        region |= r;
    return region;
}

// Same pixels, whatever the rectangles that hold them.
bool samePixels(const QRegion& a, const QRegion& b)
{
    return (a ^ b).isEmpty();
}

QRegion polygonRegion(const QPolygonF& polygon, Qt::FillRule rule, const QRect& bounds)
{
    return boundedPolygonRegion(std::span(&polygon, 1), rule, bounds);
}

// A trapezium (2, 0), (5, 0), (7, 3), (0, 3): row y holds the pixels 2 - 2y / 3 <= x < 5 + 2y / 3
// (a point on the left edge is inside, one on the right edge outside): x 2 .. 4, 2 .. 5 and
// 1 .. 6. Bounds (3, 1)-(5, 4) keep x 3 .. 5 of rows 1 and 2.
TEST(ClipRegionTest, PixelsFollowThePolygonScanRule)
{
    const QPolygonF trapezium({{2, 0}, {5, 0}, {7, 3}, {0, 3}});
    const QRegion whole = rows({{2, 0, 3, 1}, {2, 1, 4, 1}, {1, 2, 6, 1}});
    for (const Qt::FillRule rule : {Qt::OddEvenFill, Qt::WindingFill}) {
        EXPECT_TRUE(samePixels(polygonRegion(trapezium, rule, QRect(-50, -50, 100, 100)), whole)) << rule;
        EXPECT_TRUE(samePixels(polygonRegion(trapezium, rule, QRect(3, 1, 3, 4)), QRegion(3, 1, 3, 2))) << rule;
    }
    EXPECT_TRUE(polygonRegion(trapezium, Qt::OddEvenFill, QRect(20, 0, 10, 10)).isEmpty());
    EXPECT_TRUE(polygonRegion(trapezium, Qt::OddEvenFill, QRect()).isEmpty());
}

// Two squares drawn the same way round, (0, 0)-(10, 10) and (5, 0)-(15, 10), as two polygons of one
// path: alternate leaves out their overlap 5 .. 9, winding fills it.
TEST(ClipRegionTest, OverlappingFiguresFollowTheFillRule)
{
    QPainterPath path;
    path.addRect(0, 0, 10, 10);
    path.addRect(5, 0, 10, 10);
    const QRect bounds(0, 0, 100, 100);
    path.setFillRule(Qt::OddEvenFill);
    EXPECT_TRUE(samePixels(boundedPathRegion(path, bounds), rows({{0, 0, 5, 10}, {10, 0, 5, 10}})));
    path.setFillRule(Qt::WindingFill);
    EXPECT_TRUE(samePixels(boundedPathRegion(path, bounds), QRegion(0, 0, 15, 10)));
}

// What a clip path wholly on the device gave before: Qt's region of the path's polygons (rounded
// to pixels), the regions of its separate groups of subpaths joined. Seeded random shapes.
TEST(ClipRegionTest, ShapesInsideTheBoundsGiveQtsPolygonRegion)
{
    std::mt19937 random(20240501);
    const auto coordinate = [&](int range) { return double(random() % unsigned(range * 8)) / 8.0 - range / 4.0; };
    const QRect bounds(-1000, -1000, 4000, 4000);
    int wrong = 0;
    for (int i = 0; i < 400; ++i) {
        QPolygonF polygon;
        const int range = i % 2 ? 24 : 160;
        for (unsigned n = 3 + random() % 10; n > 0; --n)
            polygon << QPointF(coordinate(range), coordinate(range));
        for (const Qt::FillRule rule : {Qt::OddEvenFill, Qt::WindingFill})
            wrong += !samePixels(polygonRegion(polygon, rule, bounds), QRegion(polygon.toPolygon(), rule));
    }
    // Polygons of hundreds of random points in a small box: each row of the bounds is crossed by
    // more edges than the bounds have columns.
    for (int i = 0; i < 20; ++i) {
        QPolygonF polygon;
        for (unsigned n = 100 + random() % 200; n > 0; --n)
            polygon << QPointF(coordinate(48), coordinate(48));
        for (const Qt::FillRule rule : {Qt::OddEvenFill, Qt::WindingFill})
            wrong += !samePixels(polygonRegion(polygon, rule, QRect(-20, -20, 60, 60)),
                                 QRegion(polygon.toPolygon(), rule) & QRect(-20, -20, 60, 60));
    }
    for (int i = 0; i < 200; ++i) {
        QPainterPath path;
        for (unsigned figures = 1 + random() % 4; figures > 0; --figures) {
            const QRectF box(coordinate(160), coordinate(160), 1 + coordinate(80) + 20, 1 + coordinate(80) + 20);
            if (random() % 2)
                path.addEllipse(box);
            else
                path.addPolygon(QPolygonF({box.topLeft(), box.bottomRight(), box.topRight(), box.bottomLeft()}));
        }
        for (const Qt::FillRule rule : {Qt::OddEvenFill, Qt::WindingFill}) {
            path.setFillRule(rule);
            QRegion before;
            for (const QPolygonF& polygon : path.toFillPolygons())
                before ^= QRegion(polygon.toPolygon(), rule);
            wrong += !samePixels(boundedPathRegion(path, bounds), before);
        }
    }
    EXPECT_EQ(wrong, 0);
}

// A circle of radius 2^16 around (-65486, 50) reaches x = 50 on the row y = 50 and stays within 0.1
// of it over rows 0 to 99 (flattened, within about a pixel more); Qt builds no region for it at all
// (more than 100,000 rows). Points at the ends of the range are kept within 2^26 pixels; one that
// is not a number stands at 0.
TEST(ClipRegionTest, ShapesFarLargerThanTheBoundsAreCutToThem)
{
    const QRect bounds(0, 0, 100, 100);
    QPainterPath circle;
    circle.addEllipse(QPointF(-65486, 50), 65536, 65536);
    const QRegion cut = boundedPathRegion(circle, bounds);
    for (int y : {0, 50, 99}) {
        EXPECT_TRUE(cut.contains(QPoint(47, y))) << y;
        EXPECT_FALSE(cut.contains(QPoint(51, y))) << y;
    }
    EXPECT_TRUE(cut.contains(QPoint(0, 0)));
    EXPECT_EQ(cut.boundingRect().top(), 0);
    EXPECT_EQ(cut.boundingRect().bottom(), 99);

    constexpr double kFar = 1e12, kMost = std::numeric_limits<double>::max();
    const QPolygonF huge({{-kFar, -kFar}, {kMost, 0}, {-kFar, kFar}});
    EXPECT_TRUE(samePixels(polygonRegion(huge, Qt::WindingFill, bounds), QRegion(bounds)));
    const QPolygonF withNan({{0, 0}, {std::nan(""), std::nan("")}, {100, 100}, {100, 0}});
    // (0, 0), (0, 0), (100, 100), (100, 0): the diagonal crosses row y at y, so the row holds x >= y.
    QRegion aboveDiagonal;
    for (int y = 0; y < 100; ++y)
        aboveDiagonal |= QRect(y, y, 100 - y, 1);
    EXPECT_TRUE(samePixels(polygonRegion(withNan, Qt::OddEvenFill, bounds), aboveDiagonal));
}

// Figures whose right side is an upright line across the bounds and whose left side is a chain of
// 1,000 curves bulging 10^6 pixels out to the left: each row is crossed once far to the left and
// once at the line, so the pixels left of the line are inside. The figure (x < 50) over all rows
// and the one (x < 25) over rows 30 .. 69 run the same way round: there the pixels 0 .. 24 are
// crossed twice, inside when winding and outside when alternate.
TEST(ClipRegionTest, CurvesAndEdgesBesideTheBoundsCountForTheirRows)
{
    const auto figure = [](QPainterPath& path, double right, double top, double bottom) {
        path.moveTo(right, top);
        path.lineTo(right, bottom);
        path.lineTo(-1000, bottom);
        constexpr int kCurves = 1000;
        const double step = (bottom - top) / kCurves;
        for (int i = 1; i <= kCurves; ++i) {
            const double y = bottom - i * step;
            path.cubicTo(-1e6, y + step, -1e6, y, -1000, y);
        }
        path.closeSubpath();
    };
    QPainterPath path;
    figure(path, 50, -1e5, 1e5);
    figure(path, 25, 30, 70);
    const QRect bounds(0, 0, 100, 100);
    path.setFillRule(Qt::WindingFill);
    EXPECT_TRUE(samePixels(boundedPathRegion(path, bounds), QRegion(0, 0, 50, 100)));
    path.setFillRule(Qt::OddEvenFill);
    EXPECT_TRUE(samePixels(boundedPathRegion(path, bounds), QRegion(0, 0, 50, 100) - QRegion(0, 30, 25, 40)));
}

TEST(ClipRegionTest, RectanglesUniteWithinTheBounds)
{
    const QRect bounds(0, 0, 100, 100);
    std::vector<QRect> rects = {
        {-50, -50, 60, 60},               // its part (0, 0)-(9, 9)
        {5, 5, 10, 10},                   // overlapping it
        {QPoint(40, 40), QPoint(30, 30)}, // turned round: empty, adds nothing
        {200, 200, 5, 5},                 // beyond the bounds
        {90, -1000000, 20, 2000000},      // a column through them: x 90 .. 99
    };
    // Many small rectangles in no order, all outside the bounds.
    for (int i = 0; i < 60000; ++i)
        rects.emplace_back(1000 + (i * 7919) % 60000, -5000 - (i * 3571) % 60000, 3, 2);
    EXPECT_TRUE(
        samePixels(boundedRectsRegion(rects, bounds), rows({{0, 0, 10, 10}, {5, 5, 10, 10}, {90, 0, 10, 100}})));
    EXPECT_TRUE(boundedRectsRegion({}, bounds).isEmpty());
}

} // namespace
} // namespace vantor::gdi
