// Writes enhanced-metafile records: the low-level writer (one function per record, explicit object
// slots) that the Windows-metafile conversion uses, and the recorder a recording `Dc` hands its calls
// to, which manages object slots itself.
#pragma once

#include "gdi/dc_recorder.h"
#include "gdi/metafile/emf_records.h"
#include "gdi/metafile/metafile.h"
#include "gdi/metrics.h"

#include <QImage>
#include <QRect>
#include <QString>

#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vantor::gdi {

class EmfWriter {
public:
    EmfWriter();

    // Generic record: type, then the payload padded to 4 bytes.
    void record(std::uint32_t type, std::span<const std::uint8_t> payload);
    void recordInts(std::uint32_t type, std::initializer_list<std::int32_t> values);

    void setMapMode(int mode) { recordInts(emf::EMR_SETMAPMODE, {mode}); }
    void setWindowExt(Size s) { recordInts(emf::EMR_SETWINDOWEXTEX, {s.cx, s.cy}); }
    void setWindowOrg(Point p) { recordInts(emf::EMR_SETWINDOWORGEX, {p.x, p.y}); }
    void setViewportExt(Size s) { recordInts(emf::EMR_SETVIEWPORTEXTEX, {s.cx, s.cy}); }
    void setViewportOrg(Point p) { recordInts(emf::EMR_SETVIEWPORTORGEX, {p.x, p.y}); }
    void saveDC() { recordInts(emf::EMR_SAVEDC, {}); }
    void restoreDC(int relative) { recordInts(emf::EMR_RESTOREDC, {relative}); }
    void worldTransform(const QTransform& t, int mode);
    void setBkMode(int mode) { recordInts(emf::EMR_SETBKMODE, {mode}); }
    void setBkColor(ColorRef c) { recordInts(emf::EMR_SETBKCOLOR, {std::int32_t(c)}); }
    void setTextColor(ColorRef c) { recordInts(emf::EMR_SETTEXTCOLOR, {std::int32_t(c)}); }
    void setTextAlign(unsigned a) { recordInts(emf::EMR_SETTEXTALIGN, {std::int32_t(a)}); }
    void setPolyFillMode(int m) { recordInts(emf::EMR_SETPOLYFILLMODE, {m}); }
    void setROP2(int r) { recordInts(emf::EMR_SETROP2, {r}); }
    void setStretchBltMode(int m) { recordInts(emf::EMR_SETSTRETCHBLTMODE, {m}); }

    void createPen(std::uint32_t slot, const Pen& pen);
    void createBrush(std::uint32_t slot, const Brush& brush);
    void createFont(std::uint32_t slot, const LogFont& font);
    void selectObject(std::uint32_t slot) { recordInts(emf::EMR_SELECTOBJECT, {std::int32_t(slot)}); }
    void deleteObject(std::uint32_t slot) { recordInts(emf::EMR_DELETEOBJECT, {std::int32_t(slot)}); }

    void moveTo(Point p) { recordInts(emf::EMR_MOVETOEX, {p.x, p.y}); }
    void lineTo(Point p) { recordInts(emf::EMR_LINETO, {p.x, p.y}); }
    void rectangle(const Rect& r) { recordInts(emf::EMR_RECTANGLE, {r.left, r.top, r.right, r.bottom}); }
    void ellipse(const Rect& r) { recordInts(emf::EMR_ELLIPSE, {r.left, r.top, r.right, r.bottom}); }
    void roundRect(const Rect& r, Size c)
    {
        recordInts(emf::EMR_ROUNDRECT, {r.left, r.top, r.right, r.bottom, c.cx, c.cy});
    }
    // ARC, CHORD or PIE.
    void arc(std::uint32_t type, const Rect& box, Point start, Point end)
    {
        recordInts(type, {box.left, box.top, box.right, box.bottom, start.x, start.y, end.x, end.y});
    }
    // POLYGON, POLYLINE, POLYBEZIER, POLYBEZIERTO or POLYLINETO with 32-bit points.
    void poly(std::uint32_t type, std::span<const Point> points);
    // POLYPOLYGON or POLYPOLYLINE with 32-bit points.
    void polyPoly(std::uint32_t type, std::span<const Point> points, std::span<const int> counts);
    void extTextOut(Point p, unsigned options, const Rect* rect, const QString& text, std::span<const int> dx);
    // STRETCHDIBITS with SRCCOPY: the image as a 32-bit bottom-up DIB.
    void stretchDIBits(const Rect& dest, const QImage& image, const QRect& source);
    // BITBLT with no source (a pattern operation such as PATCOPY).
    void patBlt(const Rect& dest, std::uint32_t rop);
    // STRETCHDIBITS (source rows from the bottom) or STRETCHBLT (source rows from the top) of a DIB
    // given as its BITMAPINFO and bits.
    void dibBlit(std::uint32_t type, const Rect& dest, const QRect& source, std::span<const std::uint8_t> info,
                 std::span<const std::uint8_t> bits, std::uint32_t rop);
    void createDibPatternBrush(std::uint32_t slot, std::span<const std::uint8_t> info,
                               std::span<const std::uint8_t> bits);
    void setPixel(Point p, ColorRef c) { recordInts(emf::EMR_SETPIXELV, {p.x, p.y, std::int32_t(c)}); }
    void offsetClipRgn(Point p) { recordInts(emf::EMR_OFFSETCLIPRGN, {p.x, p.y}); }
    void scaleWindowExt(int xNum, int xDenom, int yNum, int yDenom)
    {
        recordInts(emf::EMR_SCALEWINDOWEXTEX, {xNum, xDenom, yNum, yDenom});
    }
    void intersectClipRect(const Rect& r)
    {
        recordInts(emf::EMR_INTERSECTCLIPRECT, {r.left, r.top, r.right, r.bottom});
    }
    void excludeClipRect(const Rect& r) { recordInts(emf::EMR_EXCLUDECLIPRECT, {r.left, r.top, r.right, r.bottom}); }
    // EXTSELECTCLIPRGN with rectangles in device units (none with RGN_COPY: no clip).
    void selectClipRects(std::span<const Rect> rects, int mode);

    // Grows the bounds (reference-device pixels) that the header reports.
    void addBounds(const QRect& deviceBox);
    std::size_t recordCount() const { return m_records; }

    // Ends the metafile: EOF record, then the header with `frame` (hundredths of a millimetre; from
    // the bounds at the reference device's resolution when not given) and the description.
    Metafile finish(const DeviceMetrics& reference, const std::optional<Rect>& frame,
                    const std::u16string& description);

private:
    emf::ByteWriter m_body;
    std::size_t m_records = 0;
    std::uint32_t m_maxSlot = 0;
    QRect m_bounds;
};

// The recorder behind a recording Dc: each selected object becomes a new object in the lowest free
// slot, selected at once, and the object it replaces is deleted.
class EmfRecorder : public DcRecorder {
public:
    EmfRecorder() = default;
    EmfWriter& writer() { return m_writer; }

    void mapMode(int mode) override { m_writer.setMapMode(mode); }
    void windowExt(Size ext) override { m_writer.setWindowExt(ext); }
    void windowOrg(Point org) override { m_writer.setWindowOrg(org); }
    void viewportExt(Size ext) override { m_writer.setViewportExt(ext); }
    void viewportOrg(Point org) override { m_writer.setViewportOrg(org); }
    void saveDC() override;
    void restoreDC(int relative) override;
    void worldTransform(const QTransform& transform, int mode) override { m_writer.worldTransform(transform, mode); }
    void pen(const Pen& pen) override;
    void brush(const Brush& brush) override;
    void font(const LogFont& font) override;
    void textColor(ColorRef color) override { m_writer.setTextColor(color); }
    void bkColor(ColorRef color) override { m_writer.setBkColor(color); }
    void bkMode(int mode) override { m_writer.setBkMode(mode); }
    void textAlign(unsigned align) override { m_writer.setTextAlign(align); }
    void polyFillMode(int mode) override { m_writer.setPolyFillMode(mode); }
    void moveTo(Point p) override { m_writer.moveTo(p); }
    void lineTo(Point p) override { m_writer.lineTo(p); }
    void rectangle(const Rect& r) override { m_writer.rectangle(r); }
    void ellipse(const Rect& r) override { m_writer.ellipse(r); }
    void roundRect(const Rect& r, Size corner) override { m_writer.roundRect(r, corner); }
    void patBlt(const Rect& r) override { m_writer.patBlt(r, PATCOPY); }
    void polygon(std::span<const Point> points) override { m_writer.poly(emf::EMR_POLYGON, points); }
    void polyline(std::span<const Point> points) override { m_writer.poly(emf::EMR_POLYLINE, points); }
    void polyBezier(std::span<const Point> points) override { m_writer.poly(emf::EMR_POLYBEZIER, points); }
    void extTextOut(Point p, unsigned options, const Rect* rect, const QString& text, std::span<const int> dx) override
    {
        m_writer.extTextOut(p, options, rect, text, dx);
    }
    void stretchDIBits(const Rect& dest, const QImage& image, const QRect& source) override
    {
        m_writer.stretchDIBits(dest, image, source);
    }
    void intersectClipRect(const Rect& r) override { m_writer.intersectClipRect(r); }
    void addBounds(const QRect& deviceBox) override { m_writer.addBounds(deviceBox); }

private:
    enum Kind { kPen, kBrush, kFont };
    std::uint32_t takeSlot();
    void replace(Kind kind, std::uint32_t slot);

    EmfWriter m_writer;
    std::vector<bool> m_used{true}; // slot 0 is the metafile itself
    // The slots selected now, per kind (0: a default object), and per saved level.
    std::uint32_t m_selected[3] = {0, 0, 0};
    std::vector<std::array<std::uint32_t, 3>> m_savedSelections;
};

} // namespace vantor::gdi
