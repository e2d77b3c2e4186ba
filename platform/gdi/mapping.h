// The window-to-viewport mapping of a device context: mapping mode, window and viewport origins and
// extents, with GDI's rules (fixed modes ignore extent changes, a zero extent is refused and keeps
// the old one, isotropic mode shrinks the viewport extent so that both axes share one unit).
#pragma once

#include "gdi/gdi_types.h"
#include "gdi/metrics.h"

#include <QTransform>

namespace vantor::gdi {

class Mapping {
public:
    // `device` gives the millimetre-per-pixel ratio the metric modes and the isotropic adjustment use.
    explicit Mapping(const DeviceMetrics& device = {});

    // SetMapMode: returns the previous mode, 0 for an unknown mode (nothing changes). The fixed modes
    // set both extents; MM_ISOTROPIC starts from the MM_LOMETRIC extents; MM_ANISOTROPIC keeps the
    // current ones.
    int setMapMode(int mode);
    int mapMode() const { return m_mode; }

    // SetWindowExtEx / SetViewportExtEx: false and no change in the fixed modes and for a zero extent.
    bool setWindowExt(int cx, int cy);
    bool setViewportExt(int cx, int cy);
    void setWindowOrg(int x, int y) { m_windowOrg = {x, y}; }
    void setViewportOrg(int x, int y) { m_viewportOrg = {x, y}; }
    void offsetWindowOrg(int dx, int dy)
    {
        m_windowOrg.x += dx;
        m_windowOrg.y += dy;
    }
    void offsetViewportOrg(int dx, int dy)
    {
        m_viewportOrg.x += dx;
        m_viewportOrg.y += dy;
    }
    // ScaleWindowExtEx / ScaleViewportExtEx (ext × num / den); false when a denominator is 0.
    bool scaleWindowExt(int xNum, int xDenom, int yNum, int yDenom);
    bool scaleViewportExt(int xNum, int xDenom, int yNum, int yDenom);

    Size windowExt() const { return m_windowExt; }
    Size viewportExt() const { return m_viewportExt; }
    Point windowOrg() const { return m_windowOrg; }
    Point viewportOrg() const { return m_viewportOrg; }

    // Device units per logical unit on each axis (negative when the axis is flipped).
    double scaleX() const { return double(m_viewportExt.cx) / double(m_windowExt.cx); }
    double scaleY() const { return double(m_viewportExt.cy) / double(m_windowExt.cy); }

    // The mapping as a transform from logical to device coordinates (Qt's row-vector convention).
    QTransform transform() const;

    const DeviceMetrics& device() const { return m_device; }
    // The device whose millimetres the fixed modes and the isotropic adjustment use (a metafile player
    // sets the metafile's reference device).
    void setDevice(const DeviceMetrics& device) { m_device = device; }

private:
    void fixIsotropic();

    DeviceMetrics m_device;
    int m_mode = MM_TEXT;
    Size m_windowExt{1, 1};
    Size m_viewportExt{1, 1};
    Point m_windowOrg;
    Point m_viewportOrg;
};

// GDI's rounding of a mapped coordinate (half away from zero towards +infinity: floor(x + 0.5)).
int gdiRound(double value);

} // namespace vantor::gdi
