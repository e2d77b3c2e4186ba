// The device context: targets, mapping, state, objects and the line and shape primitives.
#include "gdi/dc.h"

#include "gdi/clip_region.h"
#include "gdi/raster_clip_parts.h"
#include "gdi/raster_fill.h"

#include <QPagedPaintDevice>
#include <QPaintEngine>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPathStroker>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace vantor::gdi {

// The stock objects are built fresh as values on each call; init selects the black pen and the
// white brush as a new state's defaults.
Brush stockWhiteBrush()
{
    return Brush::solid(rgb(255, 255, 255));
}
Brush stockBlackBrush()
{
    return Brush::solid(rgb(0, 0, 0));
}
Pen stockBlackPen()
{
    return {PS_SOLID, 0, rgb(0, 0, 0)};
}
Pen stockWhitePen()
{
    return {PS_SOLID, 0, rgb(255, 255, 255)};
}
// Height 16 and weight 700 are set; every other field keeps LogFont's defaults.
LogFont stockSystemFont()
{
    LogFont f;
    f.height = 16;
    f.weight = 700;
    f.faceName = "System";
    return f;
}

namespace {

// Only a paged device gets metrics of its own; an image, widget or any other device reports screen
// metrics. Its millimetre sizes are kept at least 1, so a device that reports zero still gives a
// positive physical size.
DeviceMetrics metricsOf(QPaintDevice& device)
{
    if (!dynamic_cast<QPagedPaintDevice*>(&device))
        return screenMetrics();
    DeviceMetrics m;
    m.printer = true;
    m.horzRes = device.width();
    m.vertRes = device.height();
    m.horzSize = std::max(1, device.widthMM());
    m.vertSize = std::max(1, device.heightMM());
    m.logPixelsX = device.logicalDpiX();
    m.logPixelsY = device.logicalDpiY();
    return m;
}

// A region standing for "no clip" where one must be combined with another.
QRegion everywhere()
{
    // Starts at -16,777,216 on each axis and spans 2^25 pixels, so it ends at 16,777,215. That is
    // wider than any device, and its arithmetic stays well inside an int.
    return QRegion(-(1 << 24), -(1 << 24), 1 << 25, 1 << 25);
}

} // namespace

// The painter is owned here. If it fails to begin on the device, m_painter stays null: the drawing
// calls then only record bounds, and they paint nothing.
Dc::Dc(QPaintDevice& device) : m_metrics(metricsOf(device)), m_ownedPainter(std::make_unique<QPainter>(&device))
{
    m_painter = m_ownedPainter->isActive() ? m_ownedPainter.get() : nullptr;
    init();
}

// Draws through the caller's painter. The caller keeps ownership, so that painter must outlive
// this Dc.
Dc::Dc(QPainter& painter, const DeviceMetrics& metrics) : m_metrics(metrics), m_painter(&painter)
{
    init();
}

// With neither painter nor recorder, only state and mapping are kept, and deviceRect falls back to
// the screen metrics' resolution.
Dc::Dc() : m_metrics(screenMetrics())
{
    init();
}

// Each call that reaches m_recorder is forwarded to this recorder; nothing is painted, because no
// painter is set.
Dc::Dc(DcRecorder& recorder) : m_metrics(screenMetrics()), m_recorder(&recorder)
{
    init();
}

Dc::~Dc() = default;

// Every shape is mapped to device pixels by toDevice before it reaches the painter. The painter's
// own world transform is therefore reset, so that no transform is applied twice. Antialiasing is
// turned off so that edges land on whole pixels.
void Dc::init()
{
    m_state.mapping = Mapping(m_metrics);
    m_state.pen = stockBlackPen();
    m_state.brush = stockWhiteBrush();
    if (m_painter) {
        m_painter->setRenderHint(QPainter::Antialiasing, false);
        m_painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
        m_painter->setRenderHint(QPainter::TextAntialiasing, false);
        m_painter->setWorldTransform(QTransform());
    }
}

// --- mapping ---

int Dc::setMapMode(int mode)
{
    // A zero previous mode is taken as a refusal, and nothing is recorded then.
    const int previous = m_state.mapping.setMapMode(mode);
    if (previous && m_recorder)
        m_recorder->mapMode(mode);
    return previous;
}

bool Dc::setWindowExt(int cx, int cy)
{
    if (!m_state.mapping.setWindowExt(cx, cy))
        return false;
    if (m_recorder)
        m_recorder->windowExt({cx, cy});
    return true;
}

bool Dc::setViewportExt(int cx, int cy)
{
    if (!m_state.mapping.setViewportExt(cx, cy))
        return false;
    if (m_recorder)
        m_recorder->viewportExt({cx, cy});
    return true;
}

void Dc::setWindowOrg(int x, int y)
{
    m_state.mapping.setWindowOrg(x, y);
    if (m_recorder)
        m_recorder->windowOrg({x, y});
}

void Dc::setViewportOrg(int x, int y)
{
    m_state.mapping.setViewportOrg(x, y);
    if (m_recorder)
        m_recorder->viewportOrg({x, y});
}

// The recorder gets the resulting absolute origin rather than the offset, so a replay ends at the
// same origin.
void Dc::offsetWindowOrg(int dx, int dy)
{
    m_state.mapping.offsetWindowOrg(dx, dy);
    if (m_recorder)
        m_recorder->windowOrg(m_state.mapping.windowOrg());
}

void Dc::offsetViewportOrg(int dx, int dy)
{
    m_state.mapping.offsetViewportOrg(dx, dy);
    if (m_recorder)
        m_recorder->viewportOrg(m_state.mapping.viewportOrg());
}

// As with the offsets, the recorder gets the extent that results, not the scale factors.
bool Dc::scaleWindowExt(int xNum, int xDenom, int yNum, int yDenom)
{
    if (!m_state.mapping.scaleWindowExt(xNum, xDenom, yNum, yDenom))
        return false;
    if (m_recorder)
        m_recorder->windowExt(m_state.mapping.windowExt());
    return true;
}

bool Dc::scaleViewportExt(int xNum, int xDenom, int yNum, int yDenom)
{
    if (!m_state.mapping.scaleViewportExt(xNum, xDenom, yNum, yDenom))
        return false;
    if (m_recorder)
        m_recorder->viewportExt(m_state.mapping.viewportExt());
    return true;
}

// In Qt's row-vector order, a logical point passes first through the world transform, then the
// mapping, then the base transform.
QTransform Dc::deviceTransform() const
{
    return m_state.world * m_state.mapping.transform() * m_state.base;
}

// Rounds only, unlike toDevice, which also clamps to +-2^26.
Point Dc::lpToDp(Point p) const
{
    const QPointF d = deviceTransform().map(QPointF(p.x, p.y));
    return {gdiRound(d.x()), gdiRound(d.y())};
}

// When the transform cannot be inverted, the point comes back unchanged.
Point Dc::dpToLp(Point p) const
{
    bool invertible = false;
    const QTransform inverse = deviceTransform().inverted(&invertible);
    if (!invertible)
        return p;
    const QPointF l = inverse.map(QPointF(p.x, p.y));
    return {gdiRound(l.x()), gdiRound(l.y())};
}

// Each corner is mapped on its own, so a mapping that flips an axis gives left > right or top >
// bottom; getClipBox normalizes after its call.
Rect Dc::lpToDp(const Rect& r) const
{
    const Point a = lpToDp(Point{r.left, r.top});
    const Point b = lpToDp(Point{r.right, r.bottom});
    return {a.x, a.y, b.x, b.y};
}

Rect Dc::dpToLp(const Rect& r) const
{
    const Point a = dpToLp(Point{r.left, r.top});
    const Point b = dpToLp(Point{r.right, r.bottom});
    return {a.x, a.y, b.x, b.y};
}

// Only invertible transforms are taken, so dpToLp can always undo the world part. It is recorded
// as mode 0.
bool Dc::setWorldTransform(const QTransform& transform)
{
    if (!transform.isInvertible())
        return false;
    m_state.world = transform;
    if (m_recorder)
        m_recorder->worldTransform(transform, 0);
    return true;
}

// For MWT_IDENTITY, next keeps QTransform's default, the identity. The recorder gets the operand
// and the mode, not the product, so a replay multiplies in the same way.
bool Dc::modifyWorldTransform(const QTransform& transform, int mode)
{
    QTransform next;
    switch (mode) {
    case MWT_IDENTITY: break;
    case MWT_LEFTMULTIPLY: next = transform * m_state.world; break;
    case MWT_RIGHTMULTIPLY: next = m_state.world * transform; break;
    default: return false;
    }
    if (!next.isInvertible())
        return false;
    m_state.world = next;
    if (m_recorder)
        m_recorder->worldTransform(transform, mode);
    return true;
}

// --- state ---

int Dc::saveDC()
{
    // A refused save returns 0. Nothing is then pushed or recorded.
    if (int(m_saved.size()) >= kMaxSaveDepth)
        return 0;
    // The rectangles of the clip regions the states would hold, each region counted once (a state
    // saved and not changed since shares its region with the one before).
    std::int64_t held = 0;
    const QRect* previous = nullptr;
    // The walk goes from the oldest saved state to the current one. It relies on m_saved holding
    // its states next to each other, because it steps with state + 1. A region is recognised as
    // shared when its first rectangle has the same address as the one counted just before. For
    // saved states A, A (unchanged) and B, A is counted once and B once.
    for (const State* state = m_saved.empty() ? &m_state : &m_saved.front();;) {
        if (state->clip && state->clip->held().begin() != previous) {
            held += state->clip->held().rectCount();
            previous = state->clip->held().begin();
        }
        if (state == &m_state)
            break;
        state = state == &m_saved.back() ? &m_state : state + 1;
    }
    const QRect device = deviceRect();
    // The limit is the larger of kMostSavedClipRects and the device's pixel count. On a 1000 x
    // 1000 device, the limit is at least 1,000,000 held rectangles.
    if (held > std::max(kMostSavedClipRects, std::int64_t(device.width()) * device.height()))
        return 0;
    m_saved.push_back(m_state);
    if (m_recorder)
        m_recorder->saveDC();
    // This is the new depth: 1 after the first save.
    return int(m_saved.size());
}

bool Dc::restoreDC(int level)
{
    const int depth = int(m_saved.size());
    // A negative level counts back from the newest save, and a positive one counts from the
    // oldest. At depth 3, level -1 gives target 2, the newest saved state, and level 1 gives
    // target 0. Either way, that state and every save after it are dropped. The recorder gets the
    // relative form: -1 in the first case, -3 in the second.
    const int target = level < 0 ? depth + level : level - 1;
    if (level == 0 || target < 0 || target >= depth)
        return false;
    m_state = m_saved[std::size_t(target)];
    m_saved.resize(std::size_t(target));
    // The restored state may hold another clip, so the painter's clip is worked out again at the
    // next drawing.
    m_clipDirty = true;
    if (m_recorder)
        m_recorder->restoreDC(target - depth);
    return true;
}

// --- objects and attributes ---

Pen Dc::selectPen(const Pen& pen)
{
    // Selecting only replaces the value in the state; the previous object comes back to the
    // caller.
    Pen previous = m_state.pen;
    m_state.pen = pen;
    if (m_recorder)
        m_recorder->pen(pen);
    return previous;
}

Brush Dc::selectBrush(const Brush& brush)
{
    Brush previous = m_state.brush;
    m_state.brush = brush;
    if (m_recorder)
        m_recorder->brush(brush);
    return previous;
}

LogFont Dc::selectFont(const LogFont& font)
{
    LogFont previous = m_state.font;
    m_state.font = font;
    if (m_recorder)
        m_recorder->font(font);
    return previous;
}

// 120 tenths (12 points) at 96 dpi gives 16 device pixels. Scale is the device length of one
// logical step along y, taken from the transform's y column (m21, m22). Under a scale of 1/15 the
// height becomes 240 logical units. A zero scale counts as 1. The result is always negative or
// zero, whatever the sign of the mapping.
LogFont Dc::pointFont(int tenthsOfPoint, const std::string& face) const
{
    // Device height of the character cell, then back to logical units along the y axis.
    const double deviceHeight = double(tenthsOfPoint) * m_metrics.logPixelsY / 720.0;
    const QTransform t = deviceTransform();
    const double scale = std::hypot(t.m21(), t.m22());
    LogFont f;
    f.height = -gdiRound(std::fabs(deviceHeight / (scale > 0 ? scale : 1.0)));
    f.faceName = face;
    return f;
}

ColorRef Dc::setTextColor(ColorRef color)
{
    const ColorRef previous = m_state.textColor;
    m_state.textColor = color;
    if (m_recorder)
        m_recorder->textColor(color);
    return previous;
}

ColorRef Dc::setBkColor(ColorRef color)
{
    const ColorRef previous = m_state.bkColor;
    m_state.bkColor = color;
    if (m_recorder)
        m_recorder->bkColor(color);
    return previous;
}

int Dc::setBkMode(int mode)
{
    // Any other mode is refused, with 0 and the state unchanged.
    if (mode != TRANSPARENT && mode != OPAQUE)
        return 0;
    const int previous = m_state.bkMode;
    m_state.bkMode = mode;
    if (m_recorder)
        m_recorder->bkMode(mode);
    return previous;
}

// Any bits are stored, unchecked.
unsigned Dc::setTextAlign(unsigned align)
{
    const unsigned previous = m_state.textAlign;
    m_state.textAlign = align;
    if (m_recorder)
        m_recorder->textAlign(align);
    return previous;
}

int Dc::setPolyFillMode(int mode)
{
    if (mode != ALTERNATE && mode != WINDING)
        return 0;
    const int previous = m_state.polyFillMode;
    m_state.polyFillMode = mode;
    if (m_recorder)
        m_recorder->polyFillMode(mode);
    return previous;
}

// Raster operations other than copy-pen are kept as state but draw as copy-pen: nothing the viewer
// draws uses another, and QPainter's composition modes do not match GDI's binary operations.
int Dc::setROP2(int rop2)
{
    // Codes 1 to 16 are accepted. Neither this nor setStretchBltMode reaches the recorder.
    if (rop2 < 1 || rop2 > 16)
        return 0;
    const int previous = m_state.rop2;
    m_state.rop2 = rop2;
    return previous;
}

int Dc::setStretchBltMode(int mode)
{
    const int previous = m_state.stretchMode;
    m_state.stretchMode = mode;
    return previous;
}

// --- drawing helpers ---

namespace {
// Device coordinates are kept within +-2^26 pixels, so that sizes computed from them stay within int.
double deviceCoordinate(double v)
{
    // Rounded first, then clamped: 1e12 becomes 67,108,864. A difference of two coordinates is
    // then at most 2^27, inside an int.
    constexpr double kLimit = double(1 << 26);
    return std::clamp(double(gdiRound(v)), -kLimit, kLimit);
}
} // namespace

// Rounds to whole device pixels, so shapes snap to the pixel grid as GDI's integer device
// coordinates do.
QPointF Dc::toDevice(Point p) const
{
    const QPointF d = deviceTransform().map(QPointF(p.x, p.y));
    return {deviceCoordinate(d.x()), deviceCoordinate(d.y())};
}

QPolygonF Dc::toDevice(std::span<const Point> points) const
{
    // The transform is composed once for all the points.
    const QTransform t = deviceTransform();
    QPolygonF out;
    out.reserve(qsizetype(points.size()));
    for (const Point& p : points) {
        const QPointF d = t.map(QPointF(p.x, p.y));
        out.append(QPointF(deviceCoordinate(d.x()), deviceCoordinate(d.y())));
    }
    return out;
}

// True when there is no rotation or shear. Scaling and flips still keep rectangles upright.
bool Dc::axisAligned() const
{
    const QTransform t = deviceTransform();
    return t.m12() == 0 && t.m21() == 0;
}

// The corners are ordered after mapping, so a flipped axis still gives a positive width. The int
// conversion is exact, because toDevice already gives whole values within +-2^26.
QRect Dc::deviceBox(const Rect& r) const
{
    const QPointF a = toDevice(Point{r.left, r.top});
    const QPointF b = toDevice(Point{r.right, r.bottom});
    const int l = int(std::min(a.x(), b.x())), rt = int(std::max(a.x(), b.x()));
    const int t = int(std::min(a.y(), b.y())), bt = int(std::max(a.y(), b.y()));
    return QRect(l, t, rt - l, bt - t);
}

// Widths 0 and 1 draw one pixel. Wider pens scale by the device length of a logical x step: width
// 10 under scale 0.5 draws 5 pixels.
double Dc::penDeviceWidth() const
{
    if (m_state.pen.width <= 1)
        return 1.0;
    const QTransform t = deviceTransform();
    // Bounded, so that a damaged picture cannot ask for a stroke wider than any device.
    return std::clamp(std::round(m_state.pen.width * std::hypot(t.m11(), t.m12())), 1.0, 4096.0);
}

QPen Dc::qPen() const
{
    const Pen& p = m_state.pen;
    // The style bits are masked off, so end-cap and join flags in the upper bits do not change the
    // style chosen.
    const int style = p.style & PS_STYLE_MASK;
    if (style == PS_NULL)
        return QPen(Qt::NoPen);
    QPen pen(qColor(p.color));
    const double width = penDeviceWidth();
    // A one-pixel pen is cosmetic and keeps its dash style. PS_INSIDEFRAME and any unknown style
    // draw solid.
    if (width <= 1.0) {
        pen.setCosmetic(true);
        pen.setWidth(1);
        pen.setCapStyle(Qt::FlatCap);
        switch (style) {
        case PS_DASH: pen.setStyle(Qt::DashLine); break;
        case PS_DOT: pen.setStyle(Qt::DotLine); break;
        case PS_DASHDOT: pen.setStyle(Qt::DashDotLine); break;
        case PS_DASHDOTDOT: pen.setStyle(Qt::DashDotDotLine); break;
        default: pen.setStyle(Qt::SolidLine); break;
        }
    } else {
        // GDI draws wide cosmetic styles solid; geometric pens are round-capped and round-joined.
        pen.setWidthF(width);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
    }
    return pen;
}

QBrush Dc::qBrush(const Brush& brush) const
{
    switch (brush.style) {
    case BS_NULL: return QBrush(Qt::NoBrush);
    case BS_HATCHED: {
        static constexpr Qt::BrushStyle kHatch[] = {Qt::HorPattern,   Qt::VerPattern,   Qt::BDiagPattern,
                                                    Qt::FDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
        // GDI's forward diagonal runs from top left to bottom right: Qt's backward pattern.
        const int h = (brush.hatch >= 0 && brush.hatch <= HS_DIAGCROSS) ? brush.hatch : HS_HORIZONTAL;
        return QBrush(qColor(brush.color), kHatch[h]);
    }
    case BS_PATTERN:
    case BS_DIBPATTERN:
    case BS_DIBPATTERNPT:
        // A pattern brush with no image falls back to a solid brush of its colour. The default
        // case covers solid brushes and unknown styles.
        if (!brush.pattern.isNull())
            return QBrush(brush.pattern);
        return QBrush(qColor(brush.color));
    default: return QBrush(qColor(brush.color));
    }
}

// The painter gets the clip within its device, in parts when Qt could not hold it whole (see
// raster_clip_parts.h): one part stays set on the painter, several are set in turn by
// paintThroughClip. A PDF or SVG engine keeps a clip as a path, whole: parts would only repeat
// every drawing in the document and leave seams between them where a viewer smooths edges.
void Dc::applyClip()
{
    // Work is done only after something has marked the clip dirty, so consecutive drawings reuse
    // the same parts. The effective clip is the state's clip intersected with the meta region;
    // when neither exists, clipping is turned off.
    if (!m_painter || !m_clipDirty)
        return;
    m_clipDirty = false;
    // The parts of the clip before go first: a clip of millions of rectangles is held once.
    m_clipParts.clear();
    std::optional<QRegion> effective = clipRegion();
    if (m_metaRegion)
        effective = effective ? (*effective & *m_metaRegion) : *m_metaRegion;
    if (!effective) {
        m_painter->setClipping(false);
        return;
    }
    const QRect device = deviceRect();
    // The intersection with the device runs only when the bounds reach outside it. A region
    // already inside is kept as it is, without a copy.
    if (!device.contains(effective->boundingRect()))
        *effective &= device;
    const QPaintEngine* engine = m_painter->paintEngine();
    const bool keepsPaths = engine && (engine->type() == QPaintEngine::Pdf || engine->type() == QPaintEngine::SVG);
    if (keepsPaths)
        m_clipParts.push_back(*effective);
    else
        m_clipParts = rasterClipParts(*effective);
    // Several parts are left unset here: paintThroughClip sets each one before each drawing.
    if (m_clipParts.size() == 1)
        m_painter->setClipRegion(m_clipParts.front());
}

// With several parts, paint runs once per part, so it must repeat cleanly, and its cost multiplies
// by the number of parts. m_paintedPart tells fillRows which part is being drawn.
void Dc::paintThroughClip(const std::function<void()>& paint)
{
    applyClip();
    if (m_clipParts.size() <= 1) {
        m_paintedPart = m_clipParts.empty() ? nullptr : &m_clipParts.front();
        paint();
        return;
    }
    for (const QRegion& part : m_clipParts) {
        m_paintedPart = &part;
        m_painter->setClipRegion(part);
        paint();
    }
}

// Qt's fill of a path of many lines can cost its rows times its lines squared (raster_fill.h):
// on an image, where the raster engine draws, the same pixels are worked out by rows and filled as
// rectangles, within the rectangle Qt's rasterizer would keep to (the device within the clip's
// bounds).
bool Dc::fillsOwnRows() const
{
    // All four tests make painter coordinates equal image pixels with no clip outside the
    // painter's own. Only then do rows worked out here land on the pixels Qt would fill.
    const QPaintEngine* engine = m_painter->paintEngine();
    return engine && engine->type() == QPaintEngine::Raster && m_painter->device()->devType() == QInternal::Image &&
           engine->systemClip().isEmpty() && m_painter->deviceTransform().isIdentity();
}

void Dc::fillRows(const QPainterPath& path, const QBrush& brush)
{
    // Rows are worked out only within the device, narrowed to the bounds of the part being
    // painted. The save and restore keep the painter's pen and brush as they were.
    const QRect device(0, 0, m_painter->device()->width(), m_painter->device()->height());
    QRect within = device;
    if (m_paintedPart)
        within &= m_paintedPart->boundingRect();
    m_painter->save();
    m_painter->setPen(Qt::NoPen);
    m_painter->setBrush(brush);
    fillByRows(path, device, within,
               [this](std::span<const QRect> rects) { m_painter->drawRects(rects.data(), int(rects.size())); });
    m_painter->restore();
}

void Dc::fillDevicePath(const QPainterPath& path, const QBrush& brush)
{
    // Qt fills the path itself unless the path qualifies for row filling and the target allows it.
    if (fillsByRows(path) && fillsOwnRows())
        fillRows(path, brush);
    else
        m_painter->fillPath(path, brush);
}

// A wide pen's stroke is its stroker's outline filled under the winding rule with the pen's brush,
// as Qt strokes it (QPaintEngineEx::stroke); a long outline is filled by rows.
void Dc::strokeDevicePath(const QPainterPath& path, const QPen& pen)
{
    // Cosmetic and dashed pens always go to drawPath. If the stroker's outline does not qualify
    // for rows, the stroke falls through to drawPath as well.
    constexpr int kLeftToQt = 64; // elements: a stroke of fewer has fewer than 256
    if (!pen.isCosmetic() && pen.style() == Qt::SolidLine && path.elementCount() > kLeftToQt && fillsOwnRows()) {
        const QPainterPath stroke = QPainterPathStroker(pen).createStroke(path);
        if (fillsByRows(stroke)) {
            fillRows(stroke, pen.brush());
            return;
        }
    }
    // drawPath uses the pen and the empty brush that drawShape set just before.
    m_painter->drawPath(path);
}

// toAlignedRect rounds outward, so the recorded bounds cover every partly touched pixel.
void Dc::recordBounds(const QRectF& deviceBox)
{
    if (m_recorder)
        m_recorder->addBounds(deviceBox.toAlignedRect());
}

// This returns the live path, so the caller's changes go straight into it.
QPainterPath& Dc::currentPath()
{
    return m_path;
}

// While a path is open, only geometry is gathered: a closed shape adds its fill path, an open one
// its outline, and nothing is bounded or painted. Otherwise, bounds are recorded even without a
// painter. The fill rule comes from polyFillMode. An opaque hatch gets its background colour
// filled first. The outline is stroked after the fill, so it lies on top.
void Dc::drawShape(const QPainterPath& fill, const QPainterPath& outline, bool closed)
{
    if (m_pathOpen) {
        m_path.addPath(closed ? fill : outline);
        return;
    }
    recordBounds(outline.boundingRect().united(fill.boundingRect()));
    if (!m_painter)
        return;
    QPainterPath f = fill;
    f.setFillRule(m_state.polyFillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    const bool filled = closed && !m_state.brush.isNull();
    paintThroughClip([&] {
        if (filled) {
            if (m_state.brush.style == BS_HATCHED && m_state.bkMode == OPAQUE)
                fillDevicePath(f, QBrush(qColor(m_state.bkColor)));
            fillDevicePath(f, qBrush(m_state.brush));
        }
        if (!m_state.pen.isNull()) {
            const QPen pen = qPen();
            m_painter->setBrush(Qt::NoBrush);
            m_painter->setPen(pen);
            strokeDevicePath(outline, pen);
        }
    });
}

// An open figure is never filled. The same path serves as fill and outline only so that the bounds
// cover it.
void Dc::strokeOpen(const QPainterPath& path)
{
    drawShape(path, path, false);
}

// --- lines ---

Point Dc::moveTo(int x, int y)
{
    // With a path open, this starts a new figure there. The previous logical position comes back.
    const Point previous = m_state.current;
    m_state.current = {x, y};
    if (m_pathOpen)
        m_path.moveTo(toDevice(m_state.current));
    if (m_recorder)
        m_recorder->moveTo({x, y});
    return previous;
}

// It is recorded before drawing. An empty open path begins at the current position, and the
// current position moves to the end in both modes.
bool Dc::lineTo(int x, int y)
{
    const Point to{x, y};
    if (m_recorder)
        m_recorder->lineTo(to);
    if (m_pathOpen) {
        if (m_path.elementCount() == 0)
            m_path.moveTo(toDevice(m_state.current));
        m_path.lineTo(toDevice(to));
    } else {
        QPainterPath line(toDevice(m_state.current));
        line.lineTo(toDevice(to));
        strokeOpen(line);
    }
    m_state.current = to;
    return true;
}

// Fewer than two points is refused. The current position is not used or moved. In path mode, a new
// figure starts at the first point.
bool Dc::polyline(std::span<const Point> points)
{
    if (points.size() < 2)
        return false;
    if (m_recorder)
        m_recorder->polyline(points);
    const QPolygonF device = toDevice(points);
    if (m_pathOpen) {
        m_path.moveTo(device.first());
        for (qsizetype i = 1; i < device.size(); ++i)
            m_path.lineTo(device[i]);
        return true;
    }
    QPainterPath path;
    path.addPolygon(device);
    strokeOpen(path);
    return true;
}

// The current position is prepended as the start. In path mode the lines continue the open figure;
// a move is added only when the path is empty. Outside it, the whole run, start included, is
// recorded as a polyline. Either way, the current position ends at the last point.
bool Dc::polylineTo(std::span<const Point> points)
{
    if (points.empty())
        return false;
    std::vector<Point> all;
    all.reserve(points.size() + 1);
    all.push_back(m_state.current);
    all.insert(all.end(), points.begin(), points.end());
    const QPolygonF device = toDevice(all);
    if (m_pathOpen) {
        if (m_path.elementCount() == 0)
            m_path.moveTo(device.first());
        for (qsizetype i = 1; i < device.size(); ++i)
            m_path.lineTo(device[i]);
    } else {
        if (m_recorder)
            m_recorder->polyline(all);
        QPainterPath path;
        path.addPolygon(device);
        strokeOpen(path);
    }
    m_state.current = points.back();
    return true;
}

// A count is checked against the points left, and at never passes the span's size, so the
// subtraction cannot wrap. Counts 0 and 1 consume points without drawing. A bad count returns
// false after the polylines before it have already been drawn.
bool Dc::polyPolyline(std::span<const Point> points, std::span<const int> counts)
{
    std::size_t at = 0;
    for (int count : counts) {
        if (count < 0 || std::size_t(count) > points.size() - at)
            return false;
        if (count >= 2)
            polyline(points.subspan(at, std::size_t(count)));
        at += std::size_t(count);
    }
    return true;
}

bool Dc::polyBezier(std::span<const Point> points)
{
    // The points must number 1 + 3n: 7 points make two cubic segments.
    if (points.size() < 4 || (points.size() - 1) % 3 != 0)
        return false;
    const QPolygonF d = toDevice(points);
    QPainterPath path(d[0]);
    for (qsizetype i = 1; i + 2 < d.size(); i += 3)
        path.cubicTo(d[i], d[i + 1], d[i + 2]);
    if (m_pathOpen) {
        m_path.moveTo(d[0]);
        for (qsizetype i = 1; i + 2 < d.size(); i += 3)
            m_path.cubicTo(d[i], d[i + 1], d[i + 2]);
        return true;
    }
    // Recording happens only outside path mode; in path mode the Béziers join the path with a move
    // to their first point.
    if (m_recorder)
        m_recorder->polyBezier(points);
    strokeOpen(path);
    return true;
}

bool Dc::polyBezierTo(std::span<const Point> points)
{
    // The points must number 3n, since each segment starts from the point before. The current
    // position ends at the last point.
    if (points.empty() || points.size() % 3 != 0)
        return false;
    std::vector<Point> all;
    all.reserve(points.size() + 1);
    all.push_back(m_state.current);
    all.insert(all.end(), points.begin(), points.end());
    const QPolygonF d = toDevice(all);
    if (m_pathOpen) {
        if (m_path.elementCount() == 0)
            m_path.moveTo(d[0]);
        for (qsizetype i = 1; i + 2 < d.size(); i += 3)
            m_path.cubicTo(d[i], d[i + 1], d[i + 2]);
    } else {
        if (m_recorder)
            m_recorder->polyBezier(all);
        QPainterPath path(d[0]);
        for (qsizetype i = 1; i + 2 < d.size(); i += 3)
            path.cubicTo(d[i], d[i + 1], d[i + 2]);
        strokeOpen(path);
    }
    m_state.current = points.back();
    return true;
}

// --- shapes ---

bool Dc::rectangle(int left, int top, int right, int bottom)
{
    const Rect r{left, top, right, bottom};
    if (m_recorder)
        m_recorder->rectangle(r);
    // A rotated or sheared rectangle becomes a four-corner polygon, used as both fill and outline.
    if (!axisAligned()) {
        const Point corners[] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
        QPainterPath path;
        path.addPolygon(toDevice(corners));
        path.closeSubpath();
        drawShape(path, path, true);
        return true;
    }
    const QRect box = deviceBox(r);
    // An empty device box draws nothing, but it has already been recorded.
    if (box.width() <= 0 || box.height() <= 0)
        return true;
    QPainterPath fill, outline;
    if (m_pathOpen || !m_state.pen.isNull()) {
        fill.addRect(QRectF(box));
    } else {
        // GDI's rule: without a pen the filled rectangle is one pixel smaller on the right and bottom.
        fill.addRect(QRectF(box.left(), box.top(), box.width() - 1, box.height() - 1));
    }
    const double w = penDeviceWidth();
    if (w > 1.0 && (m_state.pen.style & PS_STYLE_MASK) == PS_INSIDEFRAME)
        outline.addRect(QRectF(box).adjusted(w / 2, w / 2, -w / 2, -w / 2));
    else
        outline.addRect(QRectF(box.left(), box.top(), box.width() - 1, box.height() - 1));
    drawShape(fill, outline, true);
    return true;
}

QPainterPath Dc::ellipsePath(const Rect& r, bool forOutline) const
{
    QPainterPath path;
    // The upright case follows the same pixel and inside-frame rules as rectangle.
    if (axisAligned()) {
        const QRect box = deviceBox(r);
        QRectF shape(box);
        if (forOutline) {
            const double w = penDeviceWidth();
            if (w > 1.0 && (m_state.pen.style & PS_STYLE_MASK) == PS_INSIDEFRAME)
                shape = shape.adjusted(w / 2, w / 2, -w / 2, -w / 2);
            else
                shape = QRectF(box.left(), box.top(), box.width() - 1, box.height() - 1);
        }
        path.addEllipse(shape);
        return path;
    }
    // A rotated ellipse is built in logical space and mapped whole, so it keeps its shape. No
    // pixel trimming or pen inset applies to it.
    QPainterPath logical;
    logical.addEllipse(QRectF(QPointF(r.left, r.top), QPointF(r.right, r.bottom)).normalized());
    return deviceTransform().map(logical);
}

bool Dc::ellipse(int left, int top, int right, int bottom)
{
    const Rect r{left, top, right, bottom};
    if (m_recorder)
        m_recorder->ellipse(r);
    drawShape(ellipsePath(r, false), ellipsePath(r, true), true);
    return true;
}

bool Dc::roundRect(int left, int top, int right, int bottom, int cornerWidth, int cornerHeight)
{
    const Rect r{left, top, right, bottom};
    if (m_recorder)
        m_recorder->roundRect(r, {cornerWidth, cornerHeight});
    // The corner width and height are diameters; each is halved and scaled by the device length of
    // its own axis. cornerWidth 20 at scale 1 gives a radius of 10.
    const QTransform t = deviceTransform();
    const double rx = std::fabs(cornerWidth * std::hypot(t.m11(), t.m12())) / 2.0;
    const double ry = std::fabs(cornerHeight * std::hypot(t.m21(), t.m22())) / 2.0;
    const QRect box = deviceBox(r);
    QPainterPath fill, outline;
    fill.addRoundedRect(QRectF(box), rx, ry);
    outline.addRoundedRect(QRectF(box.left(), box.top(), box.width() - 1, box.height() - 1), rx, ry);
    drawShape(fill, outline, true);
    return true;
}

namespace {
enum ArcKind { kArc, kChord, kPie };
} // namespace

// Shared by arc, chord and pie. The start and end points give directions from the centre only;
// they need not lie on the ellipse.
bool Dc::arcShape(const Rect& box, Point start, Point end, int kind)
{
    const QRectF dbox = QRectF(deviceBox(box));
    // An empty device box draws nothing, and the call still succeeds.
    if (dbox.isEmpty())
        return true;
    const QPointF c = dbox.center();
    // QPainterPath takes the ellipse's parametric angle t, the point (a cos t, b sin t) with y up,
    // not the polar angle of the radial: the radial (dx, dy) meets the ellipse at
    // t = atan2(a * -dy, b * dx), which differs from it on any ellipse that is not a circle.
    const double a = dbox.width() / 2, b = dbox.height() / 2;
    // For a = 100 and b = 50, a radial pointing up and right at 45 degrees gives t = atan2(100,
    // 50), about 63.4 degrees. At that t, the point (44.7, 44.7) lies back on the same 45-degree
    // line.
    auto parametric = [&](Point radial) {
        const QPointF d = toDevice(radial) - c;
        return std::atan2(-d.y() * a, d.x() * b) * 180.0 / std::numbers::pi;
    };
    const double a0 = parametric(start);
    const double a1 = parametric(end);
    double sweep = a1 - a0;
    // Counter-clockwise in logical space; a mapping that flips one axis turns it round on the device.
    const QTransform t = deviceTransform();
    const bool flipped = t.m11() * t.m22() - t.m12() * t.m21() < 0;
    // Equal start and end give a zero sweep, which becomes a full 360-degree ellipse. Start 90 and
    // end 0 give -90, which becomes 270 counter-clockwise.
    if (!flipped) {
        while (sweep <= 0)
            sweep += 360.0;
    } else {
        while (sweep >= 0)
            sweep -= 360.0;
    }
    QPainterPath path;
    // arcMoveTo starts the figure on the ellipse, so no line is drawn from an earlier point.
    path.arcMoveTo(dbox, a0);
    path.arcTo(dbox, a0, sweep);
    if (kind == kArc) {
        strokeOpen(path);
        return true;
    }
    // A pie adds a line to the centre. A chord closes straight from the end back to the start.
    if (kind == kPie)
        path.lineTo(c);
    path.closeSubpath();
    drawShape(path, path, true);
    return true;
}

bool Dc::arc(const Rect& box, Point start, Point end)
{
    return arcShape(box, start, end, kArc);
}
bool Dc::chord(const Rect& box, Point start, Point end)
{
    return arcShape(box, start, end, kChord);
}
bool Dc::pie(const Rect& box, Point start, Point end)
{
    return arcShape(box, start, end, kPie);
}

bool Dc::polygon(std::span<const Point> points)
{
    // Fewer than two points is refused. The figure is closed back to its first point.
    if (points.size() < 2)
        return false;
    if (m_recorder)
        m_recorder->polygon(points);
    QPainterPath path;
    path.addPolygon(toDevice(points));
    path.closeSubpath();
    drawShape(path, path, true);
    return true;
}

bool Dc::polyPolygon(std::span<const Point> points, std::span<const int> counts)
{
    // All the polygons share one path, so the fill rule decides their overlaps together. Counts
    // below 2 are skipped. A bad count returns false before anything is drawn, though the polygons
    // before it have already gone to the recorder.
    QPainterPath path;
    std::size_t at = 0;
    for (int count : counts) {
        if (count < 0 || std::size_t(count) > points.size() - at)
            return false;
        if (count >= 2) {
            const auto part = points.subspan(at, std::size_t(count));
            if (m_recorder)
                m_recorder->polygon(part);
            path.addPolygon(toDevice(part));
            path.closeSubpath();
        }
        at += std::size_t(count);
    }
    drawShape(path, path, true);
    return true;
}

bool Dc::fillRect(const Rect& rect, const Brush& brush)
{
    // The state's brush is selected again after the fill, so the recorded state keeps matching the
    // Dc's. The brush passed in never enters the state.
    if (m_recorder) {
        m_recorder->brush(brush);
        m_recorder->patBlt(rect);
        m_recorder->brush(m_state.brush);
    }
    QPainterPath path;
    // Unlike rectangle, the upright box is not trimmed: QRect(l, t, w, h) fills exactly w by h
    // pixels, the right and bottom edges excluded.
    if (axisAligned()) {
        const QRect box = deviceBox(rect);
        if (box.isEmpty())
            return true;
        path.addRect(QRectF(box));
    } else {
        const Point corners[] = {
            {rect.left, rect.top}, {rect.right, rect.top}, {rect.right, rect.bottom}, {rect.left, rect.bottom}};
        path.addPolygon(toDevice(corners));
        path.closeSubpath();
    }
    recordBounds(path.boundingRect());
    if (!m_painter || brush.isNull())
        return true;
    paintThroughClip([&] {
        if (brush.style == BS_HATCHED && m_state.bkMode == OPAQUE)
            m_painter->fillPath(path, QBrush(qColor(m_state.bkColor)));
        m_painter->fillPath(path, qBrush(brush));
    });
    return true;
}

bool Dc::frameRect(const Rect& rect, const Brush& brush)
{
    // The four strips are one logical unit thick, so under scaling their device width scales too.
    // A rectangle empty after normalizing draws nothing and returns false.
    const Rect r = rect.normalized();
    if (r.isEmpty())
        return false;
    fillRect({r.left, r.top, r.right, r.top + 1}, brush);
    fillRect({r.left, r.bottom - 1, r.right, r.bottom}, brush);
    fillRect({r.left, r.top, r.left + 1, r.bottom}, brush);
    fillRect({r.right - 1, r.top, r.right, r.bottom}, brush);
    return true;
}

bool Dc::setPixel(int x, int y, ColorRef color)
{
    // One device pixel is filled at the rounded point with the colour given; the pen and brush
    // take no part.
    const QPointF d = toDevice(Point{x, y});
    recordBounds(QRectF(d, QSizeF(1, 1)));
    if (!m_painter)
        return true;
    paintThroughClip([&] { m_painter->fillRect(QRectF(d, QSizeF(1, 1)), qColor(color)); });
    return true;
}

// --- clipping ---

QRect Dc::deviceRect() const
{
    // This is the painter's device size when there is one, otherwise the metrics' resolution.
    if (m_painter && m_painter->device())
        return QRect(0, 0, m_painter->device()->width(), m_painter->device()->height());
    return QRect(0, 0, m_metrics.horzRes, m_metrics.vertRes);
}

// An upright rectangle is a region of one rectangle whatever its size; a turned one a polygon,
// whose pixels are built over the device's rows only (its corners may lie 2^26 pixels away).
DeviceClip Dc::clipRectShape(const Rect& r) const
{
    // An upright box is one rectangle. A rotated one is filled odd-even from its four device
    // corners.
    if (axisAligned())
        return DeviceClip::region(QRegion(deviceBox(r)), deviceRect(), m_clipWork);
    const Point corners[] = {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}};
    QPainterPath polygon;
    polygon.addPolygon(toDevice(corners));
    polygon.closeSubpath();
    polygon.setFillRule(Qt::OddEvenFill);
    return DeviceClip::path(polygon, deviceRect(), m_clipWork);
}

// Joins a clip of one shape to the state's clip. No clip stands for the whole plane, a region
// reaching 2^24 pixels each way.
void Dc::combineClip(int mode, DeviceClip shape)
{
    m_clipDirty = true;
    if (mode == RGN_COPY) {
        m_state.clip = std::move(shape);
        return;
    }
    // When there is no clip yet, the shape combines with the everywhere region. RGN_DIFF then
    // keeps everything but the shape.
    if (!m_state.clip)
        m_state.clip = DeviceClip::region(everywhere(), deviceRect(), m_clipWork);
    m_state.clip->combine(mode, shape, deviceRect(), m_clipWork);
}

bool Dc::intersectClipRect(int left, int top, int right, int bottom)
{
    const Rect r{left, top, right, bottom};
    if (m_recorder)
        m_recorder->intersectClipRect(r);
    // With no clip yet, the rectangle is copied rather than intersected. Of the clip calls here,
    // only this one reaches the recorder.
    combineClip(m_state.clip ? RGN_AND : RGN_COPY, clipRectShape(r));
    return true;
}

bool Dc::excludeClipRect(int left, int top, int right, int bottom)
{
    combineClip(RGN_DIFF, clipRectShape({left, top, right, bottom}));
    return true;
}

bool Dc::selectClipRegion(const QRegion* deviceRegion, int mode)
{
    // Modes run from RGN_AND to RGN_COPY; anything else is refused.
    if (mode < RGN_AND || mode > RGN_COPY)
        return false;
    // A null region is allowed only with RGN_COPY, and it removes the clip.
    if (!deviceRegion) {
        if (mode != RGN_COPY)
            return false;
        m_state.clip.reset();
        m_clipDirty = true;
        return true;
    }
    combineClip(mode, DeviceClip::region(*deviceRegion, deviceRect(), m_clipWork));
    return true;
}

bool Dc::selectClipRects(std::vector<QRect> deviceRects, int mode)
{
    if (mode < RGN_AND || mode > RGN_COPY)
        return false;
    combineClip(mode, DeviceClip::rects(std::move(deviceRects), deviceRect(), m_clipWork));
    return true;
}

std::optional<QRegion> Dc::clipRegion() const
{
    // An empty optional means no clip, not an empty one.
    if (!m_state.clip)
        return std::nullopt;
    return m_state.clip->onDevice(deviceRect(), m_clipWork);
}

bool Dc::offsetClipRegion(int dx, int dy)
{
    if (!m_state.clip)
        return true;
    // The offset is given in logical units. Mapping both the origin and (dx, dy) and subtracting
    // applies the scale but cancels any origin shift: under scale 2, dx 10 moves the clip 20
    // pixels.
    const Point origin = lpToDp(Point{0, 0});
    const Point moved = lpToDp(Point{dx, dy});
    // Offsets come from metafile records: any shift beyond 2^28 pixels already moves the clip off
    // every device, and bounding it keeps the region's own arithmetic inside an int.
    static constexpr std::int64_t kFarthest = std::int64_t(1) << 28;
    const auto shift = [](int to, int from) { return int(std::clamp(std::int64_t(to) - from, -kFarthest, kFarthest)); };
    m_state.clip->offset(shift(moved.x, origin.x), shift(moved.y, origin.y));
    m_clipDirty = true;
    return true;
}

Rect Dc::getClipBox() const
{
    // The device box is mapped back to logical units and normalized, because a flipped axis swaps
    // its corners.
    const QRect box = m_state.clip ? clipRegion()->boundingRect() : deviceRect();
    return dpToLp(Rect::fromQRect(box)).normalized();
}

void Dc::setMetaRegion(std::optional<QRegion> region)
{
    // It is intersected with the state's clip in applyClip; an empty optional removes it.
    m_metaRegion = std::move(region);
    m_clipDirty = true;
}

// --- paths ---

bool Dc::beginPath()
{
    // Any earlier path, open or ended, is discarded.
    m_path = QPainterPath();
    m_pathOpen = true;
    m_pathReady = false;
    return true;
}

bool Dc::endPath()
{
    if (!m_pathOpen)
        return false;
    // The path is kept ready for a fill, a stroke or a clip.
    m_pathOpen = false;
    m_pathReady = true;
    return true;
}

bool Dc::abortPath()
{
    m_path = QPainterPath();
    m_pathOpen = false;
    m_pathReady = false;
    return true;
}

bool Dc::closeFigure()
{
    if (!m_pathOpen)
        return false;
    m_path.closeSubpath();
    return true;
}

// An open path is ended first. The pen is nulled only around drawShape, so just the fill is drawn,
// and the path is discarded afterwards.
bool Dc::fillPath()
{
    if (m_pathOpen)
        endPath();
    if (!m_pathReady)
        return false;
    const Pen pen = m_state.pen;
    m_state.pen = Pen::null();
    drawShape(m_path, m_path, true);
    m_state.pen = pen;
    return abortPath();
}

bool Dc::strokePath()
{
    if (m_pathOpen)
        endPath();
    if (!m_pathReady)
        return false;
    // The path is stroked and never filled, even where its figures are closed.
    strokeOpen(m_path);
    return abortPath();
}

bool Dc::strokeAndFillPath()
{
    if (m_pathOpen)
        endPath();
    if (!m_pathReady)
        return false;
    drawShape(m_path, m_path, true);
    return abortPath();
}

bool Dc::selectClipPath(int mode)
{
    if (m_pathOpen)
        endPath();
    if (!m_pathReady)
        return false;
    // The fill rule is taken from the state at this moment. The path is consumed before the mode
    // is checked, so a refused mode still discards it.
    QPainterPath p = m_path;
    p.setFillRule(m_state.polyFillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    abortPath();
    if (mode < RGN_AND || mode > RGN_COPY)
        return false;
    combineClip(mode, DeviceClip::path(p, deviceRect(), m_clipWork));
    return true;
}

} // namespace vantor::gdi
