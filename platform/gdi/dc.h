// gdi::Dc: a device context with GDI's semantics, drawn through QPainter.
//
// Code written against GDI ports to this class almost line by line: the same mapping modes, the
// same logical units, the same edge rules, the same text reference points.
//
// Targets (the constructor chooses one; a Dc is not copyable and lives on the GUI thread):
//   - Dc(QPaintDevice&): an image (memory context), a QPrinter or QPdfWriter (printer context), or a
//     widget; a widget only inside its paintEvent. The Dc opens and owns a QPainter on the device.
//   - Dc(QPainter&, metrics): draws through a painter its caller began (keeps the painter's state
//     apart: every call sets what it needs).
//   - Dc(): metrics only (an information context with the screen's metrics): maps coordinates and
//     measures text, draws nothing.
//   - Dc(DcRecorder&): a metafile recorder; state changes and primitives go to the recorder in
//     logical units, with the screen as the reference device.
// Device metrics: images, widgets and the metrics-only context report the screen's (screenMetrics());
// printers report their page in device pixels and millimetres, their resolution as LOGPIXELS, and
// TECHNOLOGY = DT_RASPRINTER. NUMCOLORS is -1 everywhere.
//
// Coordinates: a logical point goes through the world transform, then the window-to-viewport mapping
// (Mapping), then the device. Rounding is GDI's (floor(x + 0.5)). Set the mapping with setMapMode,
// setWindowExt/Org, setViewportExt/Org; a zero extent is refused and keeps the previous one;
// MM_ISOTROPIC starts from MM_LOMETRIC's extents and shrinks the viewport extent so that both axes
// share one unit.
//
// Edge rules: Rectangle, Ellipse, RoundRect and FillRect cover left..right-1 and top..bottom-1 in
// device pixels (right and bottom excluded); LineTo leaves out its last pixel; with the null pen a
// Rectangle fills one pixel less on the right and bottom, as GDI does. Antialiasing is off and images
// are never smoothed.
//
// Pens: width 0 or 1 is one device pixel whatever the mapping; wider pens are logical units (they
// scale with the mapping's x axis); PS_INSIDEFRAME keeps a wide outline inside the shape's box.
// Only solid lines are dashed by style when one pixel wide; ROP2 values other than R2_COPYPEN draw as
// copy-pen (the viewer uses no other), and blits are SRCCOPY.
// Fonts: heights are logical units (a negative height is the character height, a positive one the cell
// height), so text scales with the mapping; pointFont() converts points with LOGPIXELSY. Text stays
// upright when the y axis points up, as GDI draws it in compatible mode.
// Text alignment: TA_LEFT/TA_CENTER/TA_RIGHT with TA_TOP/TA_BASELINE/TA_BOTTOM choose which point of
// the text box TextOut's (x, y) is; TA_UPDATECP draws at the current position and moves it on.
// Background mode OPAQUE fills the text box with the background colour first.
//
// State: saveDC() pushes the whole state (mapping, world transform, objects, colours, modes, current
// position, clip region) and returns the new level (0 when the depth limit of kMaxSaveDepth is
// reached, or when the clip regions the saved states would hold, each as built on the device, pass
// kMostSavedClipRects or one a pixel of the device: a clip of millions of rectangles moved in
// level after level would otherwise hold a copy a level); restoreDC(n) goes back to level n, or to
// n levels up when n is negative.
// Clipping: intersectClipRect and excludeClipRect take logical rectangles; selectClipRegion combines a
// device-pixel region (RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF, RGN_COPY; none with RGN_COPY removes the
// clip). A metafile player sets a meta region that every clip stays inside. A clip is built only on
// the device's pixels (deviceRect()), so that a shape far larger than any device costs what the
// device holds; each state keeps the shapes that made its clip and builds it again when
// offsetClipRegion moves it, bringing in what lay outside the device (device_clip.h).
// Paths: between beginPath and endPath the line and shape primitives build a path instead of drawing;
// fillPath, strokePath, strokeAndFillPath and selectClipPath then use and drop it.
#pragma once

#include "gdi/dc_recorder.h"
#include "gdi/device_clip.h"
#include "gdi/gdi_types.h"
#include "gdi/mapping.h"
#include "gdi/metrics.h"
#include "gdi/objects.h"

#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QRegion>
#include <QString>
#include <QTransform>

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class QPaintDevice;
class QPainter;

namespace vantor::gdi {

struct TextMetrics {
    int height = 0; // ascent + descent, logical units
    int ascent = 0;
    int descent = 0;
    int externalLeading = 0;
    int aveCharWidth = 0;
};

class Dc {
public:
    static constexpr int kMaxSaveDepth = 4096;
    static constexpr std::int64_t kMostSavedClipRects = std::int64_t(1) << 22;

    explicit Dc(QPaintDevice& device);
    Dc(QPainter& painter, const DeviceMetrics& metrics);
    Dc();
    explicit Dc(DcRecorder& recorder);
    ~Dc();
    Dc(const Dc&) = delete;
    Dc& operator=(const Dc&) = delete;

    // --- device ---
    const DeviceMetrics& metrics() const { return m_metrics; }
    int getDeviceCaps(int index) const { return m_metrics.deviceCaps(index); }
    bool isPrinter() const { return m_metrics.printer; }
    bool isRecording() const { return m_recorder != nullptr; }
    bool canDraw() const { return m_painter != nullptr; }
    // The painter drawn through (none for metrics-only and recording contexts).
    QPainter* painter() const { return m_painter; }
    // The device's pixels: the painter's device, else the page or screen of the metrics.
    QRect deviceRect() const;

    // --- mapping ---
    int setMapMode(int mode);
    int getMapMode() const { return m_state.mapping.mapMode(); }
    bool setWindowExt(int cx, int cy);
    bool setViewportExt(int cx, int cy);
    void setWindowOrg(int x, int y);
    void setViewportOrg(int x, int y);
    void offsetWindowOrg(int dx, int dy);
    void offsetViewportOrg(int dx, int dy);
    bool scaleWindowExt(int xNum, int xDenom, int yNum, int yDenom);
    bool scaleViewportExt(int xNum, int xDenom, int yNum, int yDenom);
    Size getWindowExt() const { return m_state.mapping.windowExt(); }
    Size getViewportExt() const { return m_state.mapping.viewportExt(); }
    Point getWindowOrg() const { return m_state.mapping.windowOrg(); }
    Point getViewportOrg() const { return m_state.mapping.viewportOrg(); }
    const Mapping& mapping() const { return m_state.mapping; }
    // The device the fixed mapping modes measure in (the context's own unless a metafile player sets
    // the metafile's reference device); part of the saved state.
    void setMappingDevice(const DeviceMetrics& device) { m_state.mapping.setDevice(device); }

    Point lpToDp(Point p) const;
    Point dpToLp(Point p) const;
    Rect lpToDp(const Rect& r) const; // corners mapped, not normalised
    Rect dpToLp(const Rect& r) const;
    // Logical to device, before rounding.
    QTransform deviceTransform() const;

    // World transform (set and modify), applied before the mapping.
    bool setWorldTransform(const QTransform& transform);
    bool modifyWorldTransform(const QTransform& transform, int mode);
    QTransform worldTransform() const { return m_state.world; }

    // A device-to-device transform applied after the mapping (a metafile player's frame mapping).
    void setBaseTransform(const QTransform& transform) { m_state.base = transform; }
    QTransform baseTransform() const { return m_state.base; }

    // --- state ---
    int saveDC();
    bool restoreDC(int level);
    int saveLevel() const { return int(m_saved.size()); }

    // --- objects and attributes ---
    Pen selectPen(const Pen& pen);
    Brush selectBrush(const Brush& brush);
    LogFont selectFont(const LogFont& font);
    const Pen& pen() const { return m_state.pen; }
    const Brush& brush() const { return m_state.brush; }
    const LogFont& font() const { return m_state.font; }
    // CreatePointFont: a font of `tenthsOfPoint` tenths of a point, its height converted through
    // LOGPIXELSY and the current mapping into logical units.
    LogFont pointFont(int tenthsOfPoint, const std::string& face) const;

    ColorRef setTextColor(ColorRef color);
    ColorRef setBkColor(ColorRef color);
    int setBkMode(int mode);
    unsigned setTextAlign(unsigned align);
    int setPolyFillMode(int mode);
    int setROP2(int rop2);
    int setStretchBltMode(int mode);
    ColorRef getTextColor() const { return m_state.textColor; }
    ColorRef getBkColor() const { return m_state.bkColor; }
    int getBkMode() const { return m_state.bkMode; }
    unsigned getTextAlign() const { return m_state.textAlign; }
    int getPolyFillMode() const { return m_state.polyFillMode; }
    int getROP2() const { return m_state.rop2; }

    // --- lines and shapes ---
    Point moveTo(int x, int y);
    Point currentPosition() const { return m_state.current; }
    bool lineTo(int x, int y);
    bool rectangle(int left, int top, int right, int bottom);
    bool ellipse(int left, int top, int right, int bottom);
    bool roundRect(int left, int top, int right, int bottom, int cornerWidth, int cornerHeight);
    // Arc, Chord and Pie: the elliptic arc of the box from the ray through `start` counter-clockwise
    // to the ray through `end`.
    bool arc(const Rect& box, Point start, Point end);
    bool chord(const Rect& box, Point start, Point end);
    bool pie(const Rect& box, Point start, Point end);
    bool polygon(std::span<const Point> points);
    bool polyline(std::span<const Point> points);
    bool polylineTo(std::span<const Point> points);
    bool polyPolygon(std::span<const Point> points, std::span<const int> counts);
    bool polyPolyline(std::span<const Point> points, std::span<const int> counts);
    // Cubic Béziers: 1 + 3n points (polyBezier) or 3n points from the current position (polyBezierTo).
    bool polyBezier(std::span<const Point> points);
    bool polyBezierTo(std::span<const Point> points);
    bool fillRect(const Rect& rect, const Brush& brush);
    bool frameRect(const Rect& rect, const Brush& brush);
    bool setPixel(int x, int y, ColorRef color);

    // --- text ---
    bool textOut(int x, int y, const QString& text);
    // ExtTextOut: ETO_OPAQUE fills `rect` with the background colour, ETO_CLIPPED clips to it; `dx`
    // (logical units, one per character) places the characters.
    bool extTextOut(int x, int y, unsigned options, const Rect* rect, const QString& text,
                    std::span<const int> dx = {});
    Size getTextExtent(const QString& text) const;
    TextMetrics getTextMetrics() const;
    // DrawText: returns the text height in logical units (0 on failure); with DT_CALCRECT draws
    // nothing and sets rect's right and bottom to the text's extent.
    int drawText(const QString& text, Rect& rect, unsigned format);
    // The Qt font of the selected font at its device size (for measuring outside the Dc).
    QFont deviceFont() const;

    // --- edges, icons, images ---
    // DrawEdge with the classic system colours; BF_ADJUST shrinks rect by the edges drawn.
    bool drawEdge(Rect& rect, unsigned edge, unsigned flags);
    // StretchBlt/StretchDIBits: `source` (image pixels) into `dest` (logical), not smoothed. SRCCOPY;
    // SRCAND, SRCPAINT and SRCINVERT combine with the destination on image targets (the masks of
    // transparent bitmaps) and copy elsewhere.
    bool stretchBlt(const Rect& dest, const QImage& image, const QRect& source, std::uint32_t rop = SRCCOPY);
    bool drawImage(int x, int y, const QImage& image);
    // DrawIcon of the system error icon (32 x 32 device pixels at the logical point).
    bool drawErrorIcon(int x, int y);

    // --- clipping ---
    bool intersectClipRect(int left, int top, int right, int bottom);
    bool excludeClipRect(int left, int top, int right, int bottom);
    bool selectClipRegion(const QRegion* deviceRegion, int mode);
    bool offsetClipRegion(int dx, int dy); // logical offset
    // RGN_* of rectangles in device pixels (empty ones add nothing), their union built within the
    // device.
    bool selectClipRects(std::vector<QRect> deviceRects, int mode);
    // The clip's pixels on the device; none without a clip.
    std::optional<QRegion> clipRegion() const;
    Rect getClipBox() const; // logical
    void setMetaRegion(std::optional<QRegion> region);
    std::optional<QRegion> metaRegion() const { return m_metaRegion; }

    // --- paths ---
    bool beginPath();
    bool endPath();
    bool abortPath();
    bool closeFigure();
    bool fillPath();
    bool strokePath();
    bool strokeAndFillPath();
    bool selectClipPath(int mode);
    bool inPath() const { return m_pathOpen; }

private:
    struct State {
        Mapping mapping;
        QTransform world;
        QTransform base;
        Pen pen;
        Brush brush;
        LogFont font;
        ColorRef textColor = 0;
        ColorRef bkColor = rgb(255, 255, 255);
        int bkMode = OPAQUE;
        unsigned textAlign = 0;
        int polyFillMode = ALTERNATE;
        int rop2 = R2_COPYPEN;
        int stretchMode = 1;
        Point current;
        std::optional<DeviceClip> clip;
    };

    void init();
    QPointF toDevice(Point p) const;
    QPolygonF toDevice(std::span<const Point> points) const;
    bool axisAligned() const;
    QRect deviceBox(const Rect& r) const; // rounded, normalised, exclusive edges
    DeviceClip clipRectShape(const Rect& r) const;
    void combineClip(int mode, DeviceClip shape);
    double penDeviceWidth() const;
    QPen qPen() const;
    QBrush qBrush(const Brush& brush) const;
    void applyClip();
    // Runs `paint` with the painter clipped to the context's clip: once, or once for each part of a
    // clip too complex for Qt to hold whole.
    void paintThroughClip(const std::function<void()>& paint);
    // Fills a device path with the brush, or strokes it with the pen, through the painter's clip.
    void fillDevicePath(const QPainterPath& path, const QBrush& brush);
    void strokeDevicePath(const QPainterPath& path, const QPen& pen);
    // Whether the painter draws where fills by rows give Qt's own pixels (raster_fill.h), and such a
    // fill through the painted part of the clip.
    bool fillsOwnRows() const;
    void fillRows(const QPainterPath& path, const QBrush& brush);
    // Fills and outlines a closed device shape (or adds it to the open path).
    void drawShape(const QPainterPath& fill, const QPainterPath& outline, bool closed);
    void strokeOpen(const QPainterPath& path);
    void recordBounds(const QRectF& deviceBox);
    QPainterPath ellipsePath(const Rect& r, bool forOutline) const;
    bool arcShape(const Rect& box, Point start, Point end, int kind);
    void drawTextRun(QPointF devicePoint, const QString& text, std::span<const int> dx, unsigned options,
                     const Rect* rect);
    QPainterPath& currentPath();

    DeviceMetrics m_metrics;
    QPainter* m_painter = nullptr;
    std::unique_ptr<QPainter> m_ownedPainter;
    DcRecorder* m_recorder = nullptr;
    State m_state;
    std::vector<State> m_saved;
    std::optional<QRegion> m_metaRegion;
    mutable ClipWork m_clipWork;
    std::vector<QRegion> m_clipParts;       // the clip as the painter gets it; none without a clip
    const QRegion* m_paintedPart = nullptr; // the part paintThroughClip paints through; none: no clip
    bool m_clipDirty = true;
    bool m_pathOpen = false;
    bool m_pathReady = false;
    QPainterPath m_path;
};

// The system error icon (32 x 32): a red disc with a white cross, drawn the same everywhere.
const QImage& errorIcon();

} // namespace vantor::gdi
