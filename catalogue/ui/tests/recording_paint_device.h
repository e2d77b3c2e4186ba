// A paint device that keeps what a painter drew on it instead of pixels: each text item with its
// baseline origin and width, and each ellipse, so that a test can tell where texts and marks went
// and how a text was broken into lines.
#pragma once

#include <QPaintDevice>
#include <QPaintEngine>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <climits>
#include <vector>

namespace kvo::ui::testing {

struct DrawnText {
    QPointF origin; // the baseline's left end
    QString text;
    qreal width = 0;
};

class RecordingPaintEngine : public QPaintEngine {
public:
    RecordingPaintEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPath(const QPainterPath&) override {}
    void drawRects(const QRectF*, int) override {}
    void drawRects(const QRect*, int) override {}
    void drawEllipse(const QRectF& rect) override { ellipses.push_back(rect); }
    void drawTextItem(const QPointF& origin, const QTextItem& item) override
    {
        texts.push_back({origin, item.text(), item.width()});
    }
    Type type() const override { return QPaintEngine::User; }

    std::vector<DrawnText> texts;
    std::vector<QRectF> ellipses;
};

// Measures like `like` (a widget whose fonts the drawing code measures with).
class RecordingPaintDevice : public QPaintDevice {
public:
    explicit RecordingPaintDevice(const QWidget& like) : m_like(like) {}
    QPaintEngine* paintEngine() const override { return &m_engine; }
    RecordingPaintEngine& engine() { return m_engine; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth: return 4000;
        case PdmHeight: return 4000;
        case PdmDepth: return 32;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return static_cast<int>(QPaintDevice::devicePixelRatioFScale());
        case PdmDpiX: return m_like.logicalDpiX();
        case PdmDpiY: return m_like.logicalDpiY();
        case PdmPhysicalDpiX: return m_like.physicalDpiX();
        case PdmPhysicalDpiY: return m_like.physicalDpiY();
        case PdmWidthMM: return 4000 * 254 / (10 * m_like.logicalDpiX());
        case PdmHeightMM: return 4000 * 254 / (10 * m_like.logicalDpiY());
        case PdmNumColors: return INT_MAX;
        default: return 0;
        }
    }

private:
    const QWidget& m_like;
    mutable RecordingPaintEngine m_engine;
};

} // namespace kvo::ui::testing
