/*
 * Paints one CGM picture of a session onto a QPainter. Two functions build a DeviceMapping from
 * sheet units to device pixels: one centres the session's display window in its pixel area, the
 * other fits a picture's extent into a target rectangle. paintSheet clears and clips the area,
 * then hands each primitive of the session's sheet to a SheetPainter, together with the colour
 * override the session gives for it. SheetPainter maps each point through the mirror, the scale
 * and the offsets, and draws it with the Qt call that suits its kind. A mapping whose scale is not
 * positive makes paintSheet draw only the white background.
 */
#include "viewer/cgm/cgm_render.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QTransform>
#include <algorithm>
#include <cmath>

namespace vantor::viewer::cgm {

DeviceMapping displayMapping(const CgmSession& session)
{
    DeviceMapping m;
    // Guards the division below; a session with no display or pixel width gets the mapping as
    // default-constructed.
    if (session.displayWidth() <= 0 || session.pixelWidth() <= 0)
        return m;
    // Pixels per sheet unit, and device y = dy - y × scale flips the axis. For example, 800 pixels
    // over a display width of 400 gives scale 2; with centre (100, 50) and height 600, dx = 200
    // and dy = 400, so the centre lands at pixel (400, 300).
    m.scale = session.pixelWidth() / session.displayWidth();
    m.dx = session.pixelWidth() / 2.0 - session.centreX() * m.scale;
    m.dy = session.pixelHeight() / 2.0 + session.centreY() * m.scale;
    if (const Picture* sheet = session.sheet())
        m.mirror = sheet->mirror();
    return m;
}

DeviceMapping fittedMapping(const Picture& sheet, const QRectF& target)
{
    DeviceMapping m;
    const Box& e = sheet.extent;
    const double ew = e.x2 - e.x1, eh = e.y2 - e.y1;
    // A zero scale tells paintSheet to draw nothing, since an empty or degenerate extent has no
    // size to fit.
    if (e.empty || ew <= 0 || eh <= 0 || target.width() <= 0 || target.height() <= 0) {
        m.scale = 0;
        return m;
    }
    // The smaller ratio keeps the aspect and leaves a margin on the other axis. For example,
    // extent 200 × 100 into a 400 × 400 target gives scale 2, a 400 × 200 drawing, and top = 100.
    m.scale = std::min(target.width() / ew, target.height() / eh);
    const double left = target.left() + (target.width() - ew * m.scale) / 2;
    const double top = target.top() + (target.height() - eh * m.scale) / 2;
    m.dx = left - e.x1 * m.scale;
    // Device y grows downwards, so the extent's upper edge y2 is the one placed at `top`: 100 +
    // 100 × 2 - 100 × 2 = 100.
    m.dy = top + e.y2 * m.scale;
    m.mirror = sheet.mirror();
    return m;
}

namespace {

QColor qcolour(Rgb c)
{
    return QColor(c.r, c.g, c.b);
}

QPointF unitOf(QPointF v)
{
    const double length = std::hypot(v.x(), v.y());
    return length > 0 ? v / length : QPointF(0, 0);
}

class SheetPainter {
public:
    SheetPainter(QPainter& p, const DeviceMapping& m) : p_(p), m_(m) {}

    // The mirror is applied in sheet units first, then scale and offsets, with y negated so that
    // sheet y upwards becomes device y downwards.
    QPointF map(Point pt) const
    {
        const Point at = m_.mirror.apply(pt);
        return QPointF(at.x * m_.scale + m_.dx, m_.dy - at.y * m_.scale);
    }

    QPolygonF polygon(const std::vector<Point>& pts, std::size_t from, std::size_t to) const
    {
        QPolygonF poly;
        poly.reserve(static_cast<qsizetype>(to - from));
        for (std::size_t i = from; i < to; ++i)
            poly << map(pts[i]);
        return poly;
    }

    QPen pen(Rgb colour, double width, bool absolute, int type = 1) const
    {
        QPen pen(qcolour(colour));
        // An absolute width is in sheet units and scales with the drawing; otherwise it is taken
        // as pixels. Either way the pen is at least one pixel wide. Type 1 and any unknown type
        // stay solid.
        pen.setWidthF(absolute ? std::max(1.0, width * m_.scale) : std::max(1.0, width));
        pen.setCapStyle(Qt::FlatCap);
        // Dash lengths in line widths, as Qt counts them.
        switch (type) {
        case 2: pen.setDashPattern({6, 3}); break;
        case 3: pen.setDashPattern({1, 2}); break;
        case 4: pen.setDashPattern({6, 3, 1, 3}); break;
        case 5: pen.setDashPattern({6, 3, 1, 3, 1, 3}); break;
        default: break;
        }
        return pen;
    }

    // One marker centred on `at`, `size` pixels across.
    void marker(QPointF at, int type, double size)
    {
        // Type 3 and any unknown type fall through to the asterisk; its diagonal arms reach 0.7 of
        // r on each axis, so they are about as long as the straight ones.
        const double r = size / 2;
        switch (type) {
        case 1: p_.drawPoint(at); return;
        case 2:
            p_.drawLine(at - QPointF(r, 0), at + QPointF(r, 0));
            p_.drawLine(at - QPointF(0, r), at + QPointF(0, r));
            return;
        case 4: p_.drawEllipse(at, r, r); return;
        case 5:
            p_.drawLine(at - QPointF(r, r), at + QPointF(r, r));
            p_.drawLine(at + QPointF(-r, r), at + QPointF(r, -r));
            return;
        default: // asterisk
            p_.drawLine(at - QPointF(r, 0), at + QPointF(r, 0));
            p_.drawLine(at - QPointF(0, r), at + QPointF(0, r));
            p_.drawLine(at - QPointF(r * 0.7, r * 0.7), at + QPointF(r * 0.7, r * 0.7));
            p_.drawLine(at + QPointF(-r * 0.7, r * 0.7), at + QPointF(r * 0.7, -r * 0.7));
            return;
        }
    }

    // Filled areas: the interior style decides the brush; a hollow interior is outlined in the
    // fill colour; a visible edge is drawn over it.
    void area(const Primitive& prim, const std::optional<Rgb>& override, const QPainterPath& path)
    {
        // An override replaces both the fill and the edge colour, so an overridden area is drawn
        // in one colour.
        const Style& s = prim.style;
        const Rgb fill = override.value_or(s.fill);
        switch (s.interior) {
        case InteriorStyle::Solid:
        case InteriorStyle::Pattern:
        case InteriorStyle::Hatch: p_.fillPath(path, qcolour(fill)); break;
        case InteriorStyle::Hollow: p_.strokePath(path, pen(fill, 1, false)); break;
        case InteriorStyle::Empty: break;
        }
        if (s.edgeVisible)
            p_.strokePath(path, pen(override.value_or(s.edge), s.edgeWidth, s.edgeWidthAbsolute, s.edgeType));
    }

    void draw(const Primitive& prim, const std::optional<Rgb>& override)
    {
        const Style& s = prim.style;
        // The pen is built once, although only the line-drawing kinds use it.
        const QPen linePen = pen(override.value_or(s.line), s.lineWidth, s.lineWidthAbsolute, s.lineType);
        const auto& pts = prim.points;
        switch (prim.kind) {
        case PrimitiveKind::Polyline:
            if (pts.size() >= 2) {
                p_.setPen(linePen);
                p_.drawPolyline(polygon(pts, 0, pts.size()));
            }
            return;
        case PrimitiveKind::DisjointPolyline:
            p_.setPen(linePen);
            // Points are taken in pairs; an odd last point is left undrawn.
            for (std::size_t i = 0; i + 1 < pts.size(); i += 2)
                p_.drawLine(map(pts[i]), map(pts[i + 1]));
            return;
        case PrimitiveKind::Polygon:
        case PrimitiveKind::Ellipse: {
            if (pts.size() < 2)
                return;
            QPainterPath path;
            path.addPolygon(polygon(pts, 0, pts.size()));
            path.closeSubpath();
            return area(prim, override, path);
        }
        case PrimitiveKind::PolygonSet: {
            QPainterPath path;
            path.setFillRule(Qt::OddEvenFill);
            std::size_t from = 0;
            // Each break is the end index of one ring, clamped to the point count. With odd-even
            // filling, a ring inside another becomes a hole. Points after the last break are not
            // drawn.
            for (std::size_t end : prim.breaks) {
                end = std::min(end, pts.size());
                if (end > from) {
                    path.addPolygon(polygon(pts, from, end));
                    path.closeSubpath();
                }
                from = end;
            }
            return area(prim, override, path);
        }
        case PrimitiveKind::Rectangle: {
            if (pts.size() < 2)
                return;
            QPainterPath path;
            // Normalised because the y flip or a mirror can put the second corner above or left of
            // the first.
            path.addRect(QRectF(map(pts[0]), map(pts[1])).normalized());
            return area(prim, override, path);
        }
        case PrimitiveKind::Circle: {
            if (pts.empty())
                return;
            QPainterPath path;
            // The radius is scaled only and is unaffected by the mirror, since a circle's shape
            // does not change under reflection.
            const double r = prim.radius * m_.scale;
            path.addEllipse(map(pts[0]), r, r);
            return area(prim, override, path);
        }
        case PrimitiveKind::Arc: {
            if (pts.size() < 2)
                return;
            // A closed arc already carries its closing points, so it is filled like a polygon.
            if (prim.closedArc) {
                QPainterPath path;
                path.addPolygon(polygon(pts, 0, pts.size()));
                path.closeSubpath();
                return area(prim, override, path);
            }
            p_.setPen(linePen);
            p_.drawPolyline(polygon(pts, 0, pts.size()));
            return;
        }
        case PrimitiveKind::Bezier: {
            if (pts.size() < 4)
                return;
            QPainterPath path(map(pts[0]));
            std::size_t i = 1;
            while (i + 2 < pts.size()) {
                // In the continuous form each curve after the first takes three more points, so 7
                // points make curves 0-3 and 3-6. Otherwise each later curve starts at its own
                // point: with 8 points, the curve 0-3 is drawn, then a move to 4, then the curve
                // 4-7.
                if (!prim.continuousBezier && i > 1) {
                    path.moveTo(map(pts[i]));
                    ++i;
                    if (i + 2 >= pts.size())
                        break;
                }
                path.cubicTo(map(pts[i]), map(pts[i + 1]), map(pts[i + 2]));
                i += 3;
            }
            p_.strokePath(path, linePen);
            return;
        }
        case PrimitiveKind::CellArray: {
            if (pts.size() < 3 || prim.columns <= 0 || prim.rows <= 0)
                return;
            // P and Q are opposite corners of the cell grid and R ends its first row. The fourth
            // corner, P + Q - R, completes the parallelogram.
            const QPointF P = map(pts[0]), Q = map(pts[1]), R = map(pts[2]);
            const QPolygonF corners{P, R, Q, P + Q - R};
            if (override) {
                QPainterPath path;
                path.addPolygon(corners);
                p_.fillPath(path, qcolour(*override));
                return;
            }
            // Reads rows × columns cells from prim.cells, row by row, so the cells must hold at
            // least that many. A null image means the allocation failed.
            QImage image(prim.columns, prim.rows, QImage::Format_RGB32);
            if (image.isNull())
                return;
            for (int y = 0; y < prim.rows; ++y) {
                auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
                const Rgb* from =
                    prim.cells.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(prim.columns);
                for (int x = 0; x < prim.columns; ++x)
                    line[x] = qRgb(from[x].r, from[x].g, from[x].b);
            }
            QTransform toSheet;
            // The grid in cell units is mapped onto the corners: (0,0) goes to P, (columns,0) to R
            // and (columns,rows) to Q. One cell then covers one image pixel under the transform.
            const QPolygonF cellsBox{QPointF(0, 0), QPointF(prim.columns, 0), QPointF(prim.columns, prim.rows),
                                     QPointF(0, prim.rows)};
            if (!QTransform::quadToQuad(cellsBox, corners, toSheet))
                return;
            p_.save();
            p_.setTransform(toSheet, true);
            p_.drawImage(QPointF(0, 0), image);
            p_.restore();
            return;
        }
        case PrimitiveKind::Polymarker: {
            // A scaled size counts from a nominal marker of 7 pixels.
            const double size = s.markerSizeAbsolute ? s.markerSize * m_.scale : s.markerSize * 7;
            // Written as !(size > 0) so that a NaN size is rejected too; the upper bound stops
            // runaway markers.
            if (!(size > 0) || size > 4096)
                return;
            p_.save();
            p_.setPen(pen(override.value_or(s.marker), 1, false));
            p_.setBrush(Qt::NoBrush);
            for (const Point& at : pts)
                marker(map(at), s.markerType, size);
            p_.restore();
            return;
        }
        case PrimitiveKind::Text: {
            if (pts.empty() || prim.text.empty())
                return;
            const double pixels = s.characterHeight * m_.scale;
            // Heights under one pixel are skipped, and so are heights above 4096.
            if (pixels < 1 || pixels > 4096)
                return;
            QFont font("Arial");
            font.setPixelSize(std::max(1, static_cast<int>(pixels)));
            // Placed by its alignment, with its base and up vectors each mapped as the sheet maps
            // them, so that the ink fills the box that is measured and pressed: a sheet mirrored in
            // one axis mirrors the glyphs too, one reversed in both turns them round.
            const TextPlacement placed = placeText(prim);
            const QPointF origin = map(placed.origin);
            // The base and up vectors are found by mapping the origin offset by each vector and
            // normalising the result. Any mirror or flip the sheet applies therefore reaches the
            // glyph axes as well.
            const QPointF along =
                unitOf(map(Point{placed.origin.x + placed.base.x, placed.origin.y + placed.base.y}) - origin);
            const QPointF up =
                unitOf(map(Point{placed.origin.x + placed.up.x, placed.origin.y + placed.up.y}) - origin);
            p_.save();
            p_.setFont(font);
            p_.setPen(qcolour(override.value_or(s.text)));
            // Qt lays text out along +x with its ascent towards -y.
            p_.setTransform(QTransform(along.x(), along.y(), -up.x(), -up.y(), origin.x(), origin.y()), true);
            // The bytes are read as Latin-1, one character per byte.
            p_.drawText(QPointF(0, 0), QString::fromLatin1(prim.text.data(), static_cast<qsizetype>(prim.text.size())));
            p_.restore();
            return;
        }
        }
    }

private:
    QPainter& p_;
    DeviceMapping m_;
};

} // namespace

void paintSheet(QPainter& painter, const CgmSession& session, const DeviceMapping& mapping, const QRectF& area)
{
    painter.save();
    // Saving first keeps the clip, the antialiasing hint and the pen changes from leaking to the
    // caller.
    painter.setClipRect(area);
    painter.fillRect(area, Qt::white);
    const Picture* sheet = session.sheet();
    if (sheet && mapping.scale > 0) {
        painter.setRenderHint(QPainter::Antialiasing, false);
        SheetPainter sp(painter, mapping);
        for (const Primitive& prim : sheet->primitives)
            sp.draw(prim,
                    prim.kind == PrimitiveKind::Text ? session.overrideForText(prim) : session.overrideFor(prim.group));
    }
    painter.restore();
}

} // namespace vantor::viewer::cgm
