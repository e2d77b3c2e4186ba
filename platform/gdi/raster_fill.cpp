#include "gdi/raster_fill.h"

#include "gdi/band_builder.h"
#include "gdi/scanline_sweep.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>

namespace vantor::gdi {

namespace {

// 16.16 fixed point, in 64 bits as Qt keeps it on 64-bit machines.
using Fixed = std::int64_t;
constexpr Fixed kOne = 65536, kHalf = kOne / 2;

Fixed fromPos(std::int64_t pos26dot6)
{
    return pos26dot6 * 1024;
}
int toInt(Fixed f)
{
    return int(f >> 16); // floor
}
Fixed multiply(Fixed a, Fixed b)
{
    return Fixed((__int128(a) * b) >> 16);
}

// A point in 26.6 fixed point.
struct Pos {
    std::int64_t x = 0, y = 0;
    bool operator==(const Pos&) const = default;
};

Pos posOf(QPointF p)
{
    // The device keeps its points within 2^26 pixels: 2^32 in 26.6 fits.
    return {qRound64(p.x() * 64), qRound64(p.y() * 64)};
}

// A line as the scan converter keeps it: its crossing of row `top` (16.16, the pixel's left edge
// plus a half, so that the crossing's floor is the rounded crossing), the change per row, its rows
// top .. bottom (both included) and its direction.
struct Line {
    Fixed x = 0;
    Fixed delta = 0;
    std::int64_t top = 0, bottom = 0;
    int change = 0;

    std::int64_t firstRow() const { return top; }
    std::int64_t endRow() const { return bottom + 1; }
    std::int64_t crossing(std::int64_t row) const { return toInt(x + (row - top) * delta); }
    bool steep() const { return std::abs(delta) < kOne / 4; }
    // The first row whose crossing leaves column `at`.
    std::int64_t nextChange(std::int64_t, std::int64_t at) const
    {
        if (delta > 0)
            return top + ((at + 1) * kOne - x + delta - 1) / delta;
        if (delta < 0)
            return top + (x - at * kOne + 1 + (-delta) - 1) / -delta;
        return endRow();
    }
};

class ScanConverter {
public:
    ScanConverter(int top, int bottom, int left, int right)
        : m_top(top), m_bottom(bottom), m_leftFP(Fixed(left) * kOne), m_rightFP(Fixed(right + 1) * kOne)
    {}

    void mergeLine(Pos a, Pos b);
    const std::vector<Line>& lines() const { return m_lines; }

private:
    bool clip(Fixed& xFP, int& iTop, int& iBottom, Fixed slopeFP, Fixed edgeFP, int winding);
    void add(Fixed x, Fixed delta, int top, int bottom, int winding)
    {
        m_lines.push_back({x, delta, top, bottom, winding});
    }

    int m_top, m_bottom;
    Fixed m_leftFP, m_rightFP;
    std::vector<Line> m_lines;
};

// The part of a line beyond the clip rectangle's side `edgeFP` is held upright at that side; true
// when nothing of it is left inside.
bool ScanConverter::clip(Fixed& xFP, int& iTop, int& iBottom, Fixed slopeFP, Fixed edgeFP, int winding)
{
    const bool right = edgeFP == m_rightFP;
    if (xFP == edgeFP) {
        if ((slopeFP > 0) ^ right)
            return false;
        add(edgeFP, 0, iTop, iBottom, winding);
        return true;
    }
    const Fixed lastFP = xFP + slopeFP * (iBottom - iTop);
    if (lastFP == edgeFP) {
        if ((slopeFP < 0) ^ right)
            return false;
        add(edgeFP, 0, iTop, iBottom, winding);
        return true;
    }
    if ((lastFP < edgeFP) ^ (xFP < edgeFP)) { // the line crosses the side
        const Fixed deltaY = Fixed(double(edgeFP - xFP) / (double(slopeFP) * (1. / 65536.)));
        if ((xFP < edgeFP) ^ right) { // its top part lies beyond
            const int iHeight = toInt(deltaY + 1);
            const int iMiddle = iTop + iHeight;
            add(edgeFP, 0, iTop, iMiddle, winding);
            if (iMiddle == iBottom)
                return true;
            xFP += slopeFP * (iHeight + 1);
            iTop = iMiddle + 1;
        } else { // its bottom part lies beyond
            const int iHeight = toInt(deltaY);
            const int iMiddle = iTop + iHeight;
            if (iMiddle != iBottom) {
                add(edgeFP, 0, iMiddle + 1, iBottom, winding);
                iBottom = iMiddle;
            }
        }
        return false;
    }
    if ((xFP < edgeFP) ^ right) { // wholly beyond
        add(edgeFP, 0, iTop, iBottom, winding);
        return true;
    }
    return false;
}

void ScanConverter::mergeLine(Pos a, Pos b)
{
    int winding = 1;
    if (a.y > b.y) {
        std::swap(a, b);
        winding = -1;
    }
    int iTop = std::max(m_top, int((a.y + 32) >> 6));
    int iBottom = std::min(m_bottom, int((b.y - 32) >> 6));
    if (iTop > iBottom)
        return;
    const Fixed aFP = kHalf + fromPos(a.x);
    if (b.x == a.x) {
        add(std::clamp(aFP, m_leftFP, m_rightFP), 0, iTop, iBottom, winding);
        return;
    }
    const double slope = double(b.x - a.x) / double(b.y - a.y);
    const Fixed slopeFP = Fixed(slope * 65536.);
    Fixed xFP = aFP + multiply(slopeFP, Fixed(iTop) * kOne + kHalf - fromPos(a.y));
    if (clip(xFP, iTop, iBottom, slopeFP, m_leftFP, winding))
        return;
    if (clip(xFP, iTop, iBottom, slopeFP, m_rightFP, winding))
        return;
    add(xFP, slopeFP, iTop, iBottom, winding);
}

// The points that flatten a cubic curve from `p1` (not itself added), as Qt's outline mapper adds
// them before it scan-converts a path (QBezier::addToPolygon at a quarter of a pixel): the curve is
// halved at its middle until both control points lie close enough to the chord (their distances
// from it, times the chord's length, summed, under a quarter of the chord's Manhattan length, or of
// one pixel for a chord shorter than that), nine halvings at most.
void flattenCurve(QPointF p1, QPointF p2, QPointF p3, QPointF p4, std::vector<QPointF>& points)
{
    struct Curve {
        QPointF p1, p2, p3, p4;
    };
    constexpr double kThreshold = 0.25;
    const auto mid = [](QPointF a, QPointF b) { return (a + b) * .5; };
    Curve curves[10];
    int levels[10];
    curves[0] = {p1, p2, p3, p4};
    levels[0] = 9;
    int top = 0;
    while (top >= 0) {
        const Curve& c = curves[top];
        const double dy = c.p4.y() - c.p1.y(), dx = c.p4.x() - c.p1.x();
        double length = std::abs(dx) + std::abs(dy);
        double off = 0;
        if (length > 1.) {
            off = std::abs(dx * (c.p1.y() - c.p2.y()) - dy * (c.p1.x() - c.p2.x())) +
                  std::abs(dx * (c.p1.y() - c.p3.y()) - dy * (c.p1.x() - c.p3.x()));
        } else {
            off = std::abs(c.p1.x() - c.p2.x()) + std::abs(c.p1.y() - c.p2.y()) + std::abs(c.p1.x() - c.p3.x()) +
                  std::abs(c.p1.y() - c.p3.y());
            length = 1.;
        }
        if (off < kThreshold * length || levels[top] == 0) {
            points.push_back(c.p4);
            --top;
            continue;
        }
        // The first half goes on top of the second.
        const QPointF m12 = mid(c.p1, c.p2), m23 = mid(c.p2, c.p3), m34 = mid(c.p3, c.p4);
        const QPointF m123 = mid(m12, m23), m234 = mid(m23, m34), middle = mid(m123, m234);
        const Curve first{c.p1, m12, m123, middle}, second{middle, m234, m34, c.p4};
        curves[top] = second;
        curves[top + 1] = first;
        levels[top + 1] = --levels[top];
        ++top;
    }
}

// The figures of a path as Qt's outline mapper gives them to its scan converter: curves flattened
// (a curve wholly off the device as the line to its end), each figure closed by a line back to its
// first point unless it ends there, a move at the very end left out.
struct Outline {
    std::vector<QPointF> points;
    std::vector<std::size_t> figureEnds; // the index of each figure's last point
};

Outline outlineOf(const QPainterPath& path, const QRectF& device)
{
    Outline outline;
    std::vector<QPointF>& points = outline.points;
    std::size_t figureStart = 0;
    const auto closeFigure = [&] {
        if (points.size() > figureStart && points.back() != points[figureStart])
            points.push_back(points[figureStart]);
    };
    const int count = path.elementCount();
    for (int i = 0; i < count; ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isMoveTo()) {
            if (i == count - 1)
                continue;
            closeFigure();
            if (!points.empty())
                outline.figureEnds.push_back(points.size() - 1);
            figureStart = points.size();
            points.push_back(e);
        } else if (e.isLineTo()) {
            points.push_back(e);
        } else if (e.isCurveTo() && i + 2 < count && !points.empty()) {
            const QPointF c1 = e, c2 = path.elementAt(i + 1), end = path.elementAt(i + 2);
            i += 2;
            if (!device.contains(end)) {
                // Qt tests the curve's control points' box as QRectF does: an empty box meets nothing.
                const QPointF start = points.back();
                const double left = std::min({start.x(), c1.x(), c2.x(), end.x()});
                const double top = std::min({start.y(), c1.y(), c2.y(), end.y()});
                const QRectF box(left, top, std::max({start.x(), c1.x(), c2.x(), end.x()}) - left,
                                 std::max({start.y(), c1.y(), c2.y(), end.y()}) - top);
                if (!box.intersects(device)) {
                    points.push_back(end);
                    continue;
                }
            }
            flattenCurve(points.back(), c1, c2, end, points);
        }
    }
    closeFigure();
    if (!points.empty())
        outline.figureEnds.push_back(points.size() - 1);
    return outline;
}

// Qt's raster engine takes points within 2^23 - 1 pixels (on 64-bit machines); an outline reaching
// past that, or wider or taller, it first cuts to the device with QPainterPath::intersected, and
// scan-converts what that leaves.
constexpr double kRasterCoordLimit = (1 << 23) - 1;

bool beyondRasterLimit(const std::vector<QPointF>& points)
{
    double left = points.front().x(), right = left, top = points.front().y(), bottom = top;
    for (const QPointF& p : points) {
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        top = std::min(top, p.y());
        bottom = std::max(bottom, p.y());
    }
    return left < -kRasterCoordLimit || right > kRasterCoordLimit || top < -kRasterCoordLimit ||
           bottom > kRasterCoordLimit || right - left > kRasterCoordLimit || bottom - top > kRasterCoordLimit;
}

} // namespace

bool fillsByRows(const QPainterPath& path)
{
    // Qt is quick with paths of a few hundred lines; the degenerate cost grows with their square.
    constexpr int kLeftToQt = 256;
    if (path.elementCount() <= kLeftToQt)
        return false;
    // Points within 2^26 pixels of the origin, as the device context keeps them: the fixed-point
    // products below then stay within 64 bits.
    constexpr double kFarthest = double(1 << 26);
    const auto near = [](double v) { return std::abs(v) <= kFarthest; }; // false for NaN
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (!near(e.x) || !near(e.y))
            return false;
    }
    return true;
}

void fillByRows(const QPainterPath& path, const QRect& deviceRect, const QRect& clipRect,
                const std::function<void(std::span<const QRect>)>& fill)
{
    QRect limited = deviceRect;
    limited.setWidth(std::min(limited.width(), int(kRasterCoordLimit)));
    limited.setHeight(std::min(limited.height(), int(kRasterCoordLimit)));
    Outline outline = outlineOf(path, limited);
    if (outline.points.size() < 3 || clipRect.isEmpty())
        return;
    Qt::FillRule fillRule = path.fillRule();
    if (beyondRasterLimit(outline.points)) {
        QPainterPath figures;
        figures.setFillRule(fillRule);
        std::size_t first = 0;
        for (const std::size_t end : outline.figureEnds) {
            figures.moveTo(outline.points[first]);
            for (std::size_t j = first + 1; j <= end; ++j)
                figures.lineTo(outline.points[j]);
            first = end + 1;
        }
        QPainterPath device;
        device.addRect(limited);
        const QPainterPath cut = figures.intersected(device);
        if (cut.isEmpty())
            return;
        fillRule = cut.fillRule();
        outline = outlineOf(cut, limited);
        if (outline.points.size() < 3)
            return;
    }
    const std::vector<QPointF>& elements = outline.points;
    const std::vector<std::size_t>& contourEnds = outline.figureEnds;
    std::vector<Pos> points;
    points.reserve(elements.size());
    for (const QPointF& e : elements)
        points.push_back(posOf(e));

    std::int64_t minY = points.front().y, maxY = minY;
    for (const Pos& p : points) {
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    const int top = std::max(clipRect.top(), int((minY + 32) >> 6));
    const int bottom = std::min(clipRect.bottom(), int((maxY - 32) >> 6));
    if (top > bottom)
        return;
    ScanConverter converter(top, bottom, clipRect.left(), clipRect.right());
    std::size_t first = 0;
    for (const std::size_t end : contourEnds) {
        for (std::size_t j = first; j < end; ++j)
            converter.mergeLine(points[j], points[j + 1]);
        first = end + 1;
    }
    // Crossings lie within the clip rectangle's columns and one past them; rows from `top`.
    const QRect rows(clipRect.left(), top, clipRect.width(), bottom - top + 1);
    const int mask = fillRule == Qt::WindingFill ? ~0 : 1;
    BandBuilder bands(fill, 65536);
    const auto inside = [mask](int winding) { return (winding & mask) != 0; };
    (void)sweepRows<Line>(converter.lines(), rows, {}, inside, bands);
    bands.finish();
}

} // namespace vantor::gdi
