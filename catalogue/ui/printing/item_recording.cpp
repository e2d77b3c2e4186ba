/*
 * Records an item's drawing instead of painting it, so it can be cut into page-sized parts and
 * painted later. The constructor runs the caller's draw function on a RecordingDevice, whose
 * engine stores each path, picture and text with the painter's pen, brush and transform and with
 * the vertical band it covers. The drawings are then sorted by top and their bands merged into
 * m_taken. CutAbove reads only the merged bands to choose a page break, and Replay paints back the
 * drawings whose tops fall in one part.
 */
#include "printing/item_recording.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QTextItem>

#include <algorithm>
#include <climits>
#include <cmath>

namespace kvo::ui {

namespace {

using Drawing = ItemRecording::Drawing;

// Keeps what a painter draws, with the painter's state at the time, instead of drawing it.
class RecordingEngine : public QPaintEngine {
public:
    // The engine appends to the recording's own vector; it does not own it.
    explicit RecordingEngine(std::vector<Drawing>& drawings)
        : QPaintEngine(QPaintEngine::AllFeatures), m_drawings(drawings)
    {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }

    // Only pen, brush and transform are tracked; a text's font comes from the text item itself.
    void updateState(const QPaintEngineState& changed) override
    {
        if (changed.state() & DirtyPen)
            m_state.pen = changed.pen();
        if (changed.state() & DirtyBrush)
            m_state.brush = changed.brush();
        if (changed.state() & DirtyTransform)
            m_state.transform = changed.transform();
    }

    void drawPath(const QPainterPath& path) override
    {
        Drawing d = m_state;
        d.kind = Drawing::Kind::Shape;
        d.path = path;
        // A pen's outline reaches half its width beyond the path.
        const qreal half = d.pen.style() == Qt::NoPen ? 0 : std::max<qreal>(d.pen.widthF(), 1) / 2;
        add(std::move(d), path.boundingRect().adjusted(-half, -half, half, half));
    }
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override
    {
        QPainterPath path;
        path.addPolygon(QPolygonF(QList<QPointF>(points, points + count)));
        if (mode != PolylineMode)
            path.closeSubpath();
        if (mode == WindingMode)
            path.setFillRule(Qt::WindingFill);
        // A polyline is never filled, so the brush is cleared only for this path and then restored
        // for the drawings that follow.
        const QBrush brush = m_state.brush;
        if (mode == PolylineMode)
            m_state.brush = Qt::NoBrush;
        drawPath(path);
        m_state.brush = brush;
    }
    void drawPixmap(const QRectF& target, const QPixmap& pixmap, const QRectF& source) override
    {
        Drawing d = m_state;
        d.kind = Drawing::Kind::Picture;
        d.target = target;
        d.pixmap = pixmap;
        d.source = source;
        add(std::move(d), target);
    }
    void drawTextItem(const QPointF& origin, const QTextItem& item) override
    {
        Drawing d = m_state;
        d.kind = Drawing::Kind::Text;
        d.font = item.font();
        d.origin = origin;
        d.text = item.text();
        // The text's box reaches from ascent above the baseline to descent below it.
        add(std::move(d), QRectF(origin.x(), origin.y() - item.ascent(), item.width(), item.ascent() + item.descent()));
    }

private:
    void add(Drawing d, const QRectF& logical)
    {
        // Bands are in device units after the drawing's transform, with outward rounding: 10.3 to
        // 20.1 becomes 10 to 21.
        const QRectF band = d.transform.mapRect(logical);
        d.top = static_cast<int>(std::floor(band.top()));
        // A drawing with no height keeps bottom equal to top and so never opens a band of its own.
        d.bottom = std::max(d.top, static_cast<int>(std::ceil(band.bottom())));
        m_drawings.push_back(std::move(d));
    }

    std::vector<Drawing>& m_drawings;
    Drawing m_state;
};

// Measures as the device it stands for, and records what is drawn on it.
class RecordingDevice : public QPaintDevice {
public:
    RecordingDevice(const QPaintDevice& like, std::vector<Drawing>& drawings) : m_like(like), m_engine(drawings) {}
    // The engine is mutable because paintEngine is const.
    QPaintEngine* paintEngine() const override { return &m_engine; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth: return m_like.width();
        case PdmHeight: return m_like.height();
        case PdmWidthMM: return m_like.widthMM();
        case PdmHeightMM: return m_like.heightMM();
        case PdmNumColors: return m_like.colorCount();
        case PdmDepth: return m_like.depth();
        case PdmDpiX: return m_like.logicalDpiX();
        case PdmDpiY: return m_like.logicalDpiY();
        case PdmPhysicalDpiX: return m_like.physicalDpiX();
        case PdmPhysicalDpiY: return m_like.physicalDpiY();
        // The device always reports a pixel ratio of 1, so recorded coordinates match the measured
        // device one to one.
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return static_cast<int>(QPaintDevice::devicePixelRatioFScale());
        default: return 0;
        }
    }

private:
    const QPaintDevice& m_like;
    mutable RecordingEngine m_engine;
};

} // namespace

ItemRecording::ItemRecording(const QPaintDevice& like, const QFont& font, const QPen& pen,
                             const std::function<void(QPainter&)>& draw, int height)
    : m_height(height)
{
    {
        // The inner scope ends the painter before sorting, so every drawing is recorded by then.
        RecordingDevice device(like, m_drawings);
        QPainter painter(&device);
        painter.setFont(font);
        painter.setPen(pen);
        draw(painter);
    }
    // A stable sort keeps drawing order among equal tops, so overlapping drawings repaint in their
    // original order.
    std::stable_sort(m_drawings.begin(), m_drawings.end(),
                     [](const Drawing& a, const Drawing& b) { return a.top < b.top; });
    // Bands (0,10), (5,20) and (25,30) merge to (0,20) and (25,30); a band starting exactly at 20
    // would stay separate.
    for (const Drawing& d : m_drawings) {
        // Bands that overlap are one: a cut may fall where one ends and the next begins.
        if (!m_taken.empty() && d.top < m_taken.back().second)
            m_taken.back().second = std::max(m_taken.back().second, d.bottom);
        else if (d.bottom > d.top)
            m_taken.emplace_back(d.top, d.bottom);
    }
}

// Taken (0,20) and (25,40): limit 30 lies inside (25,40), so the cut is 25; limit 22 lies in no
// band and is returned as is.
int ItemRecording::CutAbove(int from, int limit) const
{
    // The band that begins last at or above the limit; the cut goes above it if the limit falls
    // inside it.
    auto after = std::upper_bound(m_taken.begin(), m_taken.end(), limit,
                                  [](int y, const std::pair<int, int>& band) { return y < band.first; });
    int cut = limit;
    if (after != m_taken.begin() && std::prev(after)->second > limit)
        cut = std::prev(after)->first;
    // With from 25 and limit 30 the cut 25 is not below from, so from comes back, which means no
    // cut was found.
    return cut > from ? cut : from;
}

void ItemRecording::Replay(QPainter& painter, int from, int to, int top, int left, int right) const
{
    painter.save();
    const QTransform base = painter.worldTransform();
    // Only a drawing taller than any page lies across a cut: its part beyond it is not drawn.
    painter.setClipRect(QRect(left, top + from, std::max(1, right - left), std::max(0, to - from)), Qt::IntersectClip);
    // Finds the first drawing whose top is at or below from.
    auto first =
        std::lower_bound(m_drawings.begin(), m_drawings.end(), from, [](const Drawing& d, int y) { return d.top < y; });
    // What begins above the item's top belongs to its first part.
    if (from == 0)
        first = m_drawings.begin();
    // Because drawings are sorted by top, the loop stops at the first one starting at or below to.
    for (auto it = first; it != m_drawings.end() && it->top < to; ++it) {
        const Drawing& d = *it;
        // The recorded transform applies first, then the shift down by top, then the painter's own
        // world transform.
        painter.setWorldTransform(d.transform * QTransform::fromTranslate(0, top) * base);
        painter.setPen(d.pen);
        painter.setBrush(d.brush);
        switch (d.kind) {
        case Drawing::Kind::Text:
            painter.setFont(d.font);
            painter.drawText(d.origin, d.text);
            break;
        case Drawing::Kind::Shape: painter.drawPath(d.path); break;
        case Drawing::Kind::Picture: painter.drawPixmap(d.target, d.pixmap, d.source); break;
        }
    }
    // Restores the caller's pen, brush, font, clip and transform.
    painter.restore();
}

} // namespace kvo::ui
