// What a recording device context hands on: every state change and primitive in logical units, as
// the metafile recorder writes them. Implemented by the enhanced-metafile recorder.
#pragma once

#include "gdi/gdi_types.h"
#include "gdi/objects.h"

#include <QImage>
#include <QRect>
#include <QRegion>
#include <QString>
#include <QTransform>

#include <span>
#include <vector>

namespace vantor::gdi {

class DcRecorder {
public:
    virtual ~DcRecorder() = default;

    virtual void mapMode(int mode) = 0;
    virtual void windowExt(Size ext) = 0;
    virtual void windowOrg(Point org) = 0;
    virtual void viewportExt(Size ext) = 0;
    virtual void viewportOrg(Point org) = 0;
    virtual void saveDC() = 0;
    virtual void restoreDC(int relative) = 0;
    // mode 0: set; else a ModifyWorldTransform mode.
    virtual void worldTransform(const QTransform& transform, int mode) = 0;

    virtual void pen(const Pen& pen) = 0;
    virtual void brush(const Brush& brush) = 0;
    virtual void font(const LogFont& font) = 0;
    virtual void textColor(ColorRef color) = 0;
    virtual void bkColor(ColorRef color) = 0;
    virtual void bkMode(int mode) = 0;
    virtual void textAlign(unsigned align) = 0;
    virtual void polyFillMode(int mode) = 0;

    virtual void moveTo(Point p) = 0;
    virtual void lineTo(Point p) = 0;
    virtual void rectangle(const Rect& r) = 0;
    virtual void ellipse(const Rect& r) = 0;
    virtual void roundRect(const Rect& r, Size corner) = 0;
    // A rectangle filled with the selected brush and no outline (FillRect, PatBlt with PATCOPY).
    virtual void patBlt(const Rect& r) = 0;
    virtual void polygon(std::span<const Point> points) = 0;
    virtual void polyline(std::span<const Point> points) = 0;
    virtual void polyBezier(std::span<const Point> points) = 0;
    virtual void extTextOut(Point p, unsigned options, const Rect* rect, const QString& text,
                            std::span<const int> dx) = 0;
    virtual void stretchDIBits(const Rect& dest, const QImage& image, const QRect& source) = 0;
    virtual void intersectClipRect(const Rect& r) = 0;

    // The device-pixel box of what was just drawn, for the metafile's bounds.
    virtual void addBounds(const QRect& deviceBox) = 0;
};

} // namespace vantor::gdi
