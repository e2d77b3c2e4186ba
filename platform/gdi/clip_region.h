// Clip regions from polygons, paths and lists of rectangles, built only inside a bounding rectangle
// (the device's pixels).
//
// Qt's QRegion(QPolygon) walks every scanline of the polygon and its cost grows with the square of
// the polygon's height; a polygon taller than 100,000 rows gives an empty region and leaks its edge
// table. Uniting rectangles one by one grows with the square of their number. A metafile can ask
// for both at sizes far beyond any device. These functions visit only the rows and columns of the
// bounds, so their cost follows the device, not the shape.
//
// Pixels: the rule of QRegion(QPolygon), so that a shape wholly inside the bounds gives the same
// region. The points are device pixels, rounded as QPolygonF::toPolygon rounds them (kept within
// +-2^26 first); pixel (x, y) is inside when the point (x, y) is, an edge through that very point
// counting as left of it. An edge from (x0, y0) down to (x1, y1) covers rows y0 .. y1 - 1 and
// crosses row y at x0 + ceil((y - y0) (x1 - x0) / (y1 - y0)).
#pragma once

#include <QPainterPath>
#include <QPolygonF>
#include <QRect>
#include <QRegion>

#include <cstdint>
#include <span>

namespace vantor::gdi {

// Each function adds to `*work`, when given, the steps it took (points and rectangles taken,
// rows and crossings gone through), so that a caller can weigh what building again would cost.

// The part inside `bounds` of the region the closed polygons fill together under `rule`.
QRegion boundedPolygonRegion(std::span<const QPolygonF> polygons, Qt::FillRule rule, const QRect& bounds,
                             std::int64_t* work = nullptr);

// The part inside `bounds` of the region a path fills under its own fill rule: its subpaths,
// flattened and each closed, are filled together.
QRegion boundedPathRegion(const QPainterPath& path, const QRect& bounds, std::int64_t* work = nullptr);

// The union of the rectangles, kept to `bounds`; empty rectangles add nothing.
QRegion boundedRectsRegion(std::span<const QRect> rects, const QRect& bounds, std::int64_t* work = nullptr);

} // namespace vantor::gdi
