#include "gdi/clip_region.h"

#include "gdi/band_builder.h"
#include "gdi/scanline_sweep.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace vantor::gdi {

namespace {

// Device coordinates stay within +-2^26 pixels (as the context keeps its points), so that a
// crossing's product of two differences fits in 64 bits.
constexpr double kFarthest = double(1 << 26);

std::int64_t devicePixel(double v)
{
    if (std::isnan(v))
        return 0;
    return qRound(std::clamp(v, -kFarthest, kFarthest));
}

// One polygon edge, running down from (x, top) by (dx, dy); it covers rows top .. top + dy - 1 and
// crosses row y at x + ceil((y - top) dx / dy).
struct Edge {
    std::int64_t top = 0;
    std::int64_t x = 0;
    std::int64_t dx = 0;
    std::int64_t dy = 0;
    int change = 0; // what it adds to the count of a pixel at or right of its crossing

    std::int64_t firstRow() const { return top; }
    std::int64_t endRow() const { return top + dy; }
    std::int64_t crossing(std::int64_t row) const
    {
        const std::int64_t run = (row - top) * dx;
        return x + run / dy + (run % dy > 0 ? 1 : 0); // the ceiling of run / dy
    }
    bool steep() const { return 4 * std::abs(dx) < dy; }
    // The crossing at stays while (row' - top) dx lies within ((k - 1) dy, k dy], k = at - x.
    std::int64_t nextChange(std::int64_t, std::int64_t at) const
    {
        const std::int64_t k = at - x;
        if (dx > 0)
            return top + k * dy / dx + 1;
        if (dx < 0)
            return top + ((1 - k) * dy + (-dx) - 1) / -dx;
        return endRow();
    }
};

// The edges of closed figures, given point by point, that can change a pixel of the bounds: those
// on its rows and not wholly to its right (an edge's crossings lie between its ends' x, and only
// crossings at or left of a pixel count). An edge wholly at or left of the bounds' first column
// counts for every pixel of each of its rows alike: only its count is kept, per row, so that a row
// costs what crosses the bounds, not every edge beside them.
class EdgeTable {
public:
    EdgeTable(Qt::FillRule rule, const QRect& bounds)
        : m_rule(rule), m_bounds(bounds), m_leftCount(bounds.isEmpty() ? 0 : std::size_t(bounds.height()) + 1, 0)
    {}

    void moveTo(QPointF p)
    {
        close();
        m_first = m_previous = pixelOf(p);
        m_open = true;
    }
    void lineTo(QPointF p)
    {
        ++m_points;
        const Pixel current = pixelOf(p);
        add(m_previous, current);
        m_previous = current;
    }
    // Closes the open figure with an edge back to its first point.
    void close()
    {
        if (m_open)
            add(m_previous, m_first);
        m_open = false;
    }
    void addPolygon(const QPolygonF& polygon)
    {
        if (polygon.isEmpty())
            return;
        moveTo(polygon.front());
        for (qsizetype i = 1; i < polygon.size(); ++i)
            lineTo(polygon[i]);
        close();
    }

    // The region; adds the steps it took to *work when given.
    QRegion scan(std::int64_t* work = nullptr);

private:
    using Pixel = std::pair<std::int64_t, std::int64_t>;
    static Pixel pixelOf(QPointF p) { return {devicePixel(p.x()), devicePixel(p.y())}; }
    void add(const Pixel& from, const Pixel& to);
    int step(int winding) const { return m_rule == Qt::OddEvenFill ? 1 : winding; }
    bool inside(int count) const { return m_rule == Qt::OddEvenFill ? (count & 1) != 0 : count != 0; }

    Qt::FillRule m_rule;
    QRect m_bounds;
    std::vector<Edge> m_edges;
    std::vector<int> m_leftCount; // per row of the bounds (and one past), the change of the count
    Pixel m_first, m_previous;
    bool m_open = false;
    std::int64_t m_points = 0;
};

void EdgeTable::add(const Pixel& from, const Pixel& to)
{
    if (from.second == to.second || m_bounds.isEmpty())
        return;
    const bool down = from.second < to.second;
    const Pixel& top = down ? from : to;
    const Pixel& bottom = down ? to : from;
    const std::int64_t first = m_bounds.top(), end = std::int64_t(m_bounds.bottom()) + 1;
    if (bottom.second <= first || top.second >= end || std::min(top.first, bottom.first) > m_bounds.right())
        return;
    const int winding = down ? 1 : -1;
    if (std::max(top.first, bottom.first) <= m_bounds.left()) {
        m_leftCount[std::size_t(std::max(top.second, first) - first)] += step(winding);
        m_leftCount[std::size_t(std::min(bottom.second, end) - first)] -= step(winding);
        return;
    }
    m_edges.push_back({top.second, top.first, bottom.first - top.first, bottom.second - top.second, step(winding)});
}

QRegion EdgeTable::scan(std::int64_t* work)
{
    close();
    BandBuilder bands;
    const auto isInside = [this](int count) { return inside(count); };
    const std::int64_t steps = sweepRows<Edge>(m_edges, m_bounds, m_leftCount, isInside, bands);
    if (work)
        *work += m_points + steps;
    return bands.region();
}

// Halves united, then their unions: each union costs what its two halves hold, where uniting one
// rectangle at a time costs what the whole region holds for every rectangle.
QRegion unionOf(std::span<const QRect> rects, std::int64_t& steps)
{
    if (rects.empty())
        return {};
    steps += std::int64_t(rects.size());
    if (rects.size() == 1)
        return QRegion(rects.front());
    const std::size_t half = rects.size() / 2;
    return unionOf(rects.first(half), steps) | unionOf(rects.subspan(half), steps);
}

// Whether the points all lie beyond one side of `reach`.
bool allBeyond(std::initializer_list<QPointF> points, const QRectF& reach)
{
    const auto all = [&](auto beyond) { return std::all_of(points.begin(), points.end(), beyond); };
    return all([&](QPointF p) { return p.x() <= reach.left(); }) ||
           all([&](QPointF p) { return p.x() >= reach.right(); }) ||
           all([&](QPointF p) { return p.y() <= reach.top(); }) ||
           all([&](QPointF p) { return p.y() >= reach.bottom(); });
}

// The path's figures as QPainterPath::toSubpathPolygons flattens them, each closed, except that a
// curve whose control points all lie beyond one side of the bounds (with a margin for rounding)
// becomes its chord. The curve lies within the hull of its control points, and so does the chord:
// the two enclose no pixel of the bounds, which every edge then crosses as often, each way. A
// curve far off the device so costs one edge instead of hundreds. Curves are flattened one at a
// time, straight into the table, which keeps only the edges that reach the bounds.
void addPath(EdgeTable& table, const QPainterPath& path, const QRect& bounds)
{
    const QRectF reach = QRectF(bounds).adjusted(-2, -2, 2, 2);
    const int count = path.elementCount();
    for (int i = 0; i < count; ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isMoveTo()) {
            table.moveTo(e);
        } else if (e.isLineTo()) {
            table.lineTo(e);
        } else if (e.isCurveTo() && i >= 1 && i + 2 < count) {
            const QPointF from = path.elementAt(i - 1), c1 = e, c2 = path.elementAt(i + 1), to = path.elementAt(i + 2);
            i += 2;
            if (allBeyond({from, c1, c2, to}, reach)) {
                table.lineTo(to);
                continue;
            }
            QPainterPath curve(from);
            curve.cubicTo(c1, c2, to);
            const QList<QPolygonF> flat = curve.toSubpathPolygons();
            if (!flat.isEmpty())
                for (qsizetype k = 1; k < flat.front().size(); ++k)
                    table.lineTo(flat.front()[k]);
        }
    }
    table.close();
}

} // namespace

QRegion boundedPolygonRegion(std::span<const QPolygonF> polygons, Qt::FillRule rule, const QRect& bounds,
                             std::int64_t* work)
{
    EdgeTable table(rule, bounds);
    for (const QPolygonF& polygon : polygons)
        table.addPolygon(polygon);
    return table.scan(work);
}

QRegion boundedPathRegion(const QPainterPath& path, const QRect& bounds, std::int64_t* work)
{
    EdgeTable table(path.fillRule(), bounds);
    addPath(table, path, bounds);
    return table.scan(work);
}

QRegion boundedRectsRegion(std::span<const QRect> rects, const QRect& bounds, std::int64_t* work)
{
    std::vector<QRect> inside;
    inside.reserve(rects.size());
    for (const QRect& rect : rects) {
        // QRect's intersection turns an inverted rectangle round; an empty one stays out.
        if (rect.isEmpty())
            continue;
        if (const QRect part = rect & bounds; !part.isEmpty())
            inside.push_back(part);
    }
    std::int64_t steps = std::int64_t(rects.size());
    QRegion region = unionOf(inside, steps);
    if (work)
        *work += steps;
    return region;
}

} // namespace vantor::gdi
