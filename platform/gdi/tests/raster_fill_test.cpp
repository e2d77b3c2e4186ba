// Shapes of many lines drawn through the device context, which works the pixels of their fills out
// by rows: polygons and figures of curves filled, polylines stroked with wide pens. Each comes out
// with the pixels of Qt's own drawing of the same path, for both fill rules, brushes of every kind,
// shapes reaching past the image and far beyond it, and clips whole and in parts.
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

enum class Kind { Polygon, Curves, WideLine };

struct Drawing {
    Kind kind = Kind::Polygon;
    std::vector<Point> points; // for curves, 1 + 3n
    int mode = ALTERNATE;
    Brush brush = Brush::solid(rgb(200, 30, 40));
    int penWidth = 0; // for wide lines
    std::optional<QRegion> clip;
};

QImage drawnByTheContext(const Drawing& d, QSize size)
{
    QImage image = whiteImage(size.width(), size.height());
    Dc dc(image);
    if (d.clip)
        dc.selectClipRegion(&*d.clip, RGN_COPY);
    dc.setPolyFillMode(d.mode);
    dc.setBkMode(OPAQUE);
    dc.setBkColor(rgb(10, 200, 10));
    dc.selectPen(Pen::null());
    dc.selectBrush(d.brush);
    switch (d.kind) {
    case Kind::Polygon: dc.polygon(d.points); break;
    case Kind::Curves:
        dc.beginPath();
        dc.polyBezier(d.points);
        dc.closeFigure();
        dc.endPath();
        dc.fillPath();
        break;
    case Kind::WideLine:
        dc.selectPen({PS_SOLID, d.penWidth, rgb(20, 20, 160)});
        dc.polyline(d.points);
        break;
    }
    return image;
}

// The same path drawn by Qt itself (through each part of a clip too complex for Qt to hold whole),
// with the brushes and pens the context gives Qt.
QImage drawnByQt(const Drawing& d, QSize size)
{
    QImage image = whiteImage(size.width(), size.height());
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    QPainterPath path(QPointF(d.points.front().x, d.points.front().y));
    if (d.kind == Kind::Curves) {
        for (std::size_t i = 1; i + 2 < d.points.size(); i += 3)
            path.cubicTo(QPointF(d.points[i].x, d.points[i].y), QPointF(d.points[i + 1].x, d.points[i + 1].y),
                         QPointF(d.points[i + 2].x, d.points[i + 2].y));
    } else {
        for (std::size_t i = 1; i < d.points.size(); ++i)
            path.lineTo(d.points[i].x, d.points[i].y);
    }
    if (d.kind != Kind::WideLine)
        path.closeSubpath();
    path.setFillRule(d.mode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    const auto draw = [&] {
        if (d.kind == Kind::WideLine) {
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(qColor(rgb(20, 20, 160)), d.penWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawPath(path);
            return;
        }
        if (d.brush.style == BS_HATCHED)
            p.fillPath(path, QColor(10, 200, 10));
        const QColor colour = qColor(d.brush.color);
        p.fillPath(path, d.brush.style == BS_HATCHED ? QBrush(colour, Qt::BDiagPattern) : QBrush(colour));
    };
    if (!d.clip) {
        draw();
        return image;
    }
    for (const QRegion& part : rasterClipParts(*d.clip & image.rect())) {
        p.setClipRegion(part);
        draw();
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

// Seeded random shapes over a 300 x 200 image: inside it, past its sides (where Qt holds a line's
// part beyond the clip upright at its side), far beyond it (2^22 pixels), shallow and steep;
// zigzags; figures of curves; polylines under pens 2 to 9 pixels wide. Each pixel as Qt draws it.
TEST(RasterFillTest, ShapesOfManyLinesGiveQtsOwnPixels)
{
    const QSize size(300, 200);
    std::mt19937 random(95);
    const QRect places[] = {QRect(-100, -100, 500, 400), QRect(20, 10, 260, 180), QRect(-4000000, -50, 8000000, 300)};
    std::vector<Drawing> drawings;
    for (int i = 0; i < 60; ++i) {
        Drawing d;
        d.points = randomPoints(random, 260 + int(random() % 300), places[i % 3]);
        d.mode = i % 2 ? WINDING : ALTERNATE;
        if (i % 5 == 0)
            d.brush = Brush::hatched(HS_FDIAGONAL, rgb(0, 0, 255)); // Qt's backward diagonal
        drawings.push_back(std::move(d));
    }
    for (int i = 0; i < 30; ++i) {
        Drawing d;
        d.kind = Kind::Curves;
        d.points = randomPoints(random, 1 + 3 * (90 + int(random() % 60)), places[i % 2]);
        d.mode = i % 2 ? WINDING : ALTERNATE;
        drawings.push_back(std::move(d));
    }
    for (int i = 0; i < 30; ++i) {
        Drawing d;
        d.kind = Kind::WideLine;
        d.points = randomPoints(random, 70 + int(random() % 200), places[i % 2]);
        d.penWidth = 2 + i % 8;
        drawings.push_back(std::move(d));
    }
    for (const int n : {300, 3000}) {
        Drawing zigzag;
        for (int i = 0; i < n; ++i)
            zigzag.points.push_back({i * 299 / (n - 1), i % 2 ? 199 : 0});
        drawings.push_back(zigzag);
        zigzag.kind = Kind::WideLine;
        zigzag.penWidth = 3;
        drawings.push_back(zigzag);
    }
    int wrong = 0;
    for (const Drawing& d : drawings)
        wrong += differingPixels(drawnByTheContext(d, size), drawnByQt(d, size)) != 0;
    EXPECT_EQ(wrong, 0);
}

// Shapes reaching past 2^23 pixels, or wider or taller than that, which Qt's raster engine cuts to
// the device before it fills them: the pixels are those of the cut shape, not of the whole one (whose
// slopes, over tens of millions of rows, the fixed point cannot hold).
TEST(RasterFillTest, ShapesPastQtsCoordinateRangeGiveQtsOwnPixels)
{
    const QSize size(300, 200);
    std::mt19937 random(2023);
    const QRect places[] = {QRect(-20000000, -50, 40000000, 300), QRect(-50, -30000000, 400, 60000000),
                            QRect(-4300000, -40, 8600000, 280), QRect(-60000000, -60000000, 120000000, 120000000)};
    std::vector<Drawing> drawings;
    for (const QRect& place : places) {
        for (int i = 0; i < 6; ++i) {
            Drawing d;
            d.kind = i < 3 ? Kind::Polygon : (i < 5 ? Kind::Curves : Kind::WideLine);
            d.points = randomPoints(random, d.kind == Kind::Curves ? 1 + 3 * 100 : 300, place);
            d.mode = i % 2 ? WINDING : ALTERNATE;
            d.penWidth = 4;
            drawings.push_back(std::move(d));
        }
    }
    int wrong = 0;
    for (const Drawing& d : drawings)
        wrong += differingPixels(drawnByTheContext(d, size), drawnByQt(d, size)) != 0;
    EXPECT_EQ(wrong, 0);
}

// Through clips: a few rectangles, a staircase of one band a row, and over 1,200 rows a staircase
// of 600 rectangles a row, which the context gives Qt in parts (Qt is then given the same parts).
TEST(RasterFillTest, ShapesOfManyLinesDrawThroughClipsWholeAndInParts)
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
        for (int i = 0; i < 6; ++i) {
            Drawing d;
            d.kind = i < 4 ? Kind::Polygon : Kind::WideLine;
            d.points = randomPoints(random, 300, QRect(-50, -50, c.size.width() + 100, c.size.height() + 100));
            d.mode = i % 2 ? WINDING : ALTERNATE;
            d.penWidth = 5;
            d.clip = c.clip;
            EXPECT_EQ(differingPixels(drawnByTheContext(d, c.size), drawnByQt(d, c.size)), 0) << i;
        }
    }
    EXPECT_GT(rasterClipParts(staircase(1200, 600)).size(), 1u);
}

} // namespace
} // namespace vantor::gdi
