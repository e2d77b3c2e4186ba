#include "gdi/clip_region.h"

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

// One polygon edge, running down from (x, top) by (dx, dy); it covers rows top .. top + dy - 1.
struct Edge {
    std::int64_t top = 0;
    std::int64_t x = 0;
    std::int64_t dx = 0;
    std::int64_t dy = 0;
    int winding = 0; // +1 drawn downwards, -1 upwards

    std::int64_t bottom() const { return top + dy; }
    std::int64_t crossing(std::int64_t row) const
    {
        const std::int64_t run = (row - top) * dx;
        return x + run / dy + (run % dy > 0 ? 1 : 0); // the ceiling of run / dy
    }
};

// The polygon's edges that can change a pixel of `bounds`: those on its rows and not wholly to its
// right (an edge's crossings lie between its ends' x, and only crossings at or left of a pixel count).
void addEdges(const QPolygonF& polygon, const QRect& bounds, std::vector<Edge>& edges)
{
    if (polygon.size() < 2)
        return;
    const auto pointAt = [&](qsizetype i) {
        return std::pair{devicePixel(polygon[i].x()), devicePixel(polygon[i].y())};
    };
    auto previous = pointAt(polygon.size() - 1); // closed: the last point joins the first
    for (qsizetype i = 0; i < polygon.size(); ++i) {
        const auto current = pointAt(i);
        if (current.second != previous.second) {
            const bool down = previous.second < current.second;
            const auto& top = down ? previous : current;
            const auto& bottom = down ? current : previous;
            if (bottom.second > bounds.top() && top.second <= bounds.bottom() &&
                std::min(top.first, bottom.first) <= bounds.right())
                edges.push_back(
                    {top.second, top.first, bottom.first - top.first, bottom.second - top.second, down ? 1 : -1});
        }
        previous = current;
    }
}

// The rows' spans gathered into bands of equal rows, each band's spans one rectangle: the form
// QRegion keeps (sorted by y, then x; one height to a band; spans neither touching nor overlapping;
// equal neighbouring rows merged).
class BandBuilder {
public:
    using Spans = std::vector<std::pair<std::int64_t, std::int64_t>>; // [left, right)

    void row(std::int64_t y, const Spans& spans)
    {
        if (m_rows > 0 && spans == m_spans) {
            ++m_rows;
            return;
        }
        flush();
        m_spans = spans;
        m_top = y;
        m_rows = spans.empty() ? 0 : 1;
    }

    QRegion region()
    {
        flush();
        QRegion region;
        if (!m_rects.empty())
            region.setRects(m_rects.data(), int(m_rects.size()));
        return region;
    }

private:
    void flush()
    {
        for (const auto& [left, right] : m_spans)
            if (m_rows > 0)
                m_rects.emplace_back(int(left), int(m_top), int(right - left), int(m_rows));
        m_spans.clear();
        m_rows = 0;
    }

    Spans m_spans;
    std::int64_t m_top = 0;
    std::int64_t m_rows = 0;
    std::vector<QRect> m_rects;
};

QRegion scan(std::vector<Edge> edges, Qt::FillRule rule, const QRect& bounds)
{
    if (edges.empty() || bounds.isEmpty())
        return {};
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.top < b.top; });
    std::int64_t lowest = edges.front().bottom();
    for (const Edge& e : edges)
        lowest = std::max(lowest, e.bottom());
    const std::int64_t left = bounds.left(), right = std::int64_t(bounds.right()) + 1;
    const std::int64_t first = std::max<std::int64_t>(edges.front().top, bounds.top());
    const std::int64_t end = std::min<std::int64_t>(lowest, std::int64_t(bounds.bottom()) + 1);
    if (first >= end)
        return {};

    // An edge that crosses every row at or left of the bounds' first column counts for each pixel of
    // those rows alike: its part of the count is added up once per row here, so that a row costs
    // what crosses the bounds, not every edge beside them.
    std::vector<int> leftCount(std::size_t(end - first) + 1, 0);
    std::erase_if(edges, [&](const Edge& e) {
        if (std::max(e.x, e.x + e.dx) > left)
            return false;
        const std::int64_t from = std::max(e.top, first), to = std::min(e.bottom(), end);
        if (from < to) {
            const int step = rule == Qt::OddEvenFill ? 1 : e.winding;
            leftCount[std::size_t(from - first)] += step;
            leftCount[std::size_t(to - first)] -= step;
        }
        return true;
    });

    std::vector<const Edge*> active;
    std::size_t next = 0;
    std::vector<std::pair<std::int64_t, int>> crossings;
    BandBuilder::Spans spans;
    BandBuilder bands;
    const auto inside = [rule](int count) { return rule == Qt::OddEvenFill ? (count & 1) != 0 : count != 0; };
    const auto addSpan = [&](std::int64_t from, std::int64_t to) {
        from = std::max(from, left);
        to = std::min(to, right);
        if (from >= to)
            return;
        if (!spans.empty() && spans.back().second == from)
            spans.back().second = to;
        else
            spans.emplace_back(from, to);
    };
    int besideCount = 0;
    for (std::int64_t y = first; y < end; ++y) {
        while (next < edges.size() && edges[next].top <= y)
            active.push_back(&edges[next++]);
        std::erase_if(active, [y](const Edge* e) { return e->bottom() <= y; });
        crossings.clear();
        for (const Edge* e : active)
            crossings.emplace_back(e->crossing(y), e->winding);
        std::sort(crossings.begin(), crossings.end());
        // Edges wholly to the right were left out: a row may end inside, up to the bounds' edge.
        spans.clear();
        besideCount += leftCount[std::size_t(y - first)];
        int count = besideCount;
        std::int64_t start = left;
        for (const auto& [x, direction] : crossings) {
            const bool wasInside = inside(count);
            count += rule == Qt::OddEvenFill ? 1 : direction;
            if (!wasInside && inside(count))
                start = x;
            else if (wasInside && !inside(count))
                addSpan(start, x);
        }
        if (inside(count))
            addSpan(start, right);
        bands.row(y, spans);
    }
    return bands.region();
}

// Halves united, then their unions: each union costs what its two halves hold, where uniting one
// rectangle at a time costs what the whole region holds for every rectangle.
QRegion unionOf(std::span<const QRect> rects)
{
    if (rects.empty())
        return {};
    if (rects.size() == 1)
        return QRegion(rects.front());
    const std::size_t half = rects.size() / 2;
    return unionOf(rects.first(half)) | unionOf(rects.subspan(half));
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

// The path's subpaths flattened as QPainterPath::toSubpathPolygons flattens them, except that a
// curve whose control points all lie beyond one side of the bounds (with a margin for rounding)
// becomes its chord. The curve lies within the hull of its control points, and so does the chord:
// the two enclose no pixel of the bounds, which every edge then crosses as often, each way. A
// curve far off the device so costs one edge instead of hundreds.
QList<QPolygonF> subpathPolygons(const QPainterPath& path, const QRect& bounds)
{
    const QRectF reach = QRectF(bounds).adjusted(-2, -2, 2, 2);
    QList<QPolygonF> polygons;
    QPolygonF current;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isMoveTo()) {
            if (current.size() > 1)
                polygons.append(current);
            current = QPolygonF{e};
        } else if (e.isLineTo()) {
            current.append(e);
        } else if (e.isCurveTo() && i >= 1 && i + 2 < path.elementCount()) {
            const QPointF from = path.elementAt(i - 1), c1 = e, c2 = path.elementAt(i + 1), to = path.elementAt(i + 2);
            i += 2;
            if (allBeyond({from, c1, c2, to}, reach)) {
                current.append(to);
                continue;
            }
            QPainterPath curve(from);
            curve.cubicTo(c1, c2, to);
            const QList<QPolygonF> flat = curve.toSubpathPolygons();
            if (!flat.isEmpty())
                current.append(flat.front().sliced(1));
        }
    }
    if (current.size() > 1)
        polygons.append(current);
    return polygons;
}

} // namespace

QRegion boundedPolygonRegion(std::span<const QPolygonF> polygons, Qt::FillRule rule, const QRect& bounds)
{
    std::vector<Edge> edges;
    if (bounds.isEmpty())
        return {};
    for (const QPolygonF& polygon : polygons)
        addEdges(polygon, bounds, edges);
    return scan(std::move(edges), rule, bounds);
}

QRegion boundedPathRegion(const QPainterPath& path, const QRect& bounds)
{
    const QList<QPolygonF> polygons = subpathPolygons(path, bounds);
    return boundedPolygonRegion(std::span(polygons.constData(), std::size_t(polygons.size())), path.fillRule(), bounds);
}

QRegion boundedRectsRegion(std::span<const QRect> rects, const QRect& bounds)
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
    return unionOf(inside);
}

} // namespace vantor::gdi
