/*
 * Implements the window-to-viewport mapping. setMapMode fills both extents from the device's
 * millimetre size and pixel resolution. The extent setters and scalers accept changes only in the
 * two scalable modes, and in isotropic mode each accepted change reruns the viewport shrink.
 * transform combines the per-axis extent ratio with the two origins.
 */
#include "gdi/mapping.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace vantor::gdi {

int gdiRound(double value)
{
    // Worked values: 2.5 gives 3 and -2.5 gives -2, so halves always go up.
    const double r = std::floor(value + 0.5);
    // Written as a negated comparison so that a NaN, which fails every comparison, lands here and
    // yields the minimum instead of an undefined conversion.
    if (!(r > double(std::numeric_limits<int>::min())))
        return std::numeric_limits<int>::min();
    if (!(r < double(std::numeric_limits<int>::max())))
        return std::numeric_limits<int>::max();
    return int(r);
}

namespace {

// Device sizes can come from a metafile's reference device, so the products are
// taken in double and clamped rather than left to overflow an int.
int deviceExtent(int value, double times, double per = 1.0)
{
    // Example: MM_LOENGLISH on a device 254 mm wide gives 254 × 1000 / 254 = 1000 hundredths of an
    // inch.
    return gdiRound(double(value) * times / per);
}

} // namespace

Mapping::Mapping(const DeviceMetrics& device) : m_device(device) {}

int Mapping::setMapMode(int mode)
{
    const int previous = m_mode;
    const int hs = m_device.horzSize, vs = m_device.vertSize;
    const int hr = m_device.horzRes, vr = m_device.vertRes;
    // Example: a device 320 mm and 1280 pixels wide in MM_LOMETRIC gets window 3200 and viewport
    // 1280, so one unit is a tenth of a millimetre. The negative vertical viewport extent makes
    // logical y grow upwards.
    switch (mode) {
    case MM_TEXT:
        m_windowExt = {1, 1};
        m_viewportExt = {1, 1};
        break;
    case MM_LOMETRIC:
    // No isotropic shrink runs here; it first happens when an extent setter or scaler is called in
    // this mode.
    case MM_ISOTROPIC:
        m_windowExt = {deviceExtent(hs, 10), deviceExtent(vs, 10)};
        m_viewportExt = {hr, -vr};
        break;
    case MM_HIMETRIC:
        m_windowExt = {deviceExtent(hs, 100), deviceExtent(vs, 100)};
        m_viewportExt = {hr, -vr};
        break;
    case MM_LOENGLISH:
        m_windowExt = {deviceExtent(hs, 1000, 254.0), deviceExtent(vs, 1000, 254.0)};
        m_viewportExt = {hr, -vr};
        break;
    case MM_HIENGLISH:
        m_windowExt = {deviceExtent(hs, 10000, 254.0), deviceExtent(vs, 10000, 254.0)};
        m_viewportExt = {hr, -vr};
        break;
    case MM_TWIPS:
        m_windowExt = {deviceExtent(hs, 14400, 254.0), deviceExtent(vs, 14400, 254.0)};
        m_viewportExt = {hr, -vr};
        break;
    // The extents the previous mode left stay. For example, switching from MM_TWIPS keeps the
    // twips extents until the file sets new ones.
    case MM_ANISOTROPIC: break;
    // Returns before m_mode is written, so the current mode and extents are untouched.
    default: return 0;
    }
    m_mode = mode;
    return previous;
}

bool Mapping::setWindowExt(int cx, int cy)
{
    // The check uses the current mode, so a file must switch to a scalable mode before its extent
    // records take effect.
    if (m_mode != MM_ISOTROPIC && m_mode != MM_ANISOTROPIC)
        return false;
    if (cx == 0 || cy == 0)
        return false;
    m_windowExt = {cx, cy};
    // A window change also needs the fix, because each axis's unit depends on both extents.
    if (m_mode == MM_ISOTROPIC)
        fixIsotropic();
    return true;
}

bool Mapping::setViewportExt(int cx, int cy)
{
    if (m_mode != MM_ISOTROPIC && m_mode != MM_ANISOTROPIC)
        return false;
    if (cx == 0 || cy == 0)
        return false;
    m_viewportExt = {cx, cy};
    if (m_mode == MM_ISOTROPIC)
        fixIsotropic();
    return true;
}

namespace {
// The product is taken in 64 bits so that ext × num cannot overflow. Example: ext 1000 with 3/4
// gives 750; ext 1 with 1/2 gives 0, which is refused like a zero extent.
bool scaledExtent(int ext, int num, int denom, int& out)
{
    if (denom == 0)
        return false;
    const std::int64_t v = std::int64_t(ext) * num / denom;
    if (v == 0 || v > std::numeric_limits<int>::max() || v < std::numeric_limits<int>::min())
        return false;
    out = int(v);
    return true;
}
} // namespace

bool Mapping::scaleWindowExt(int xNum, int xDenom, int yNum, int yDenom)
{
    int cx = 0, cy = 0;
    // Both axes are computed before anything is set, so a failure on y also leaves x unchanged.
    if (!scaledExtent(m_windowExt.cx, xNum, xDenom, cx) || !scaledExtent(m_windowExt.cy, yNum, yDenom, cy))
        return false;
    // Going through the setter applies its mode check and the isotropic fix.
    return setWindowExt(cx, cy);
}

bool Mapping::scaleViewportExt(int xNum, int xDenom, int yNum, int yDenom)
{
    int cx = 0, cy = 0;
    if (!scaledExtent(m_viewportExt.cx, xNum, xDenom, cx) || !scaledExtent(m_viewportExt.cy, yNum, yDenom, cy))
        return false;
    return setViewportExt(cx, cy);
}

// Both axes get the smaller of the two units: the viewport extent of the axis with the larger unit
// (in millimetres per logical unit) is shrunk, keeping its sign and never reaching zero.
void Mapping::fixIsotropic()
{
    // Millimetres per logical unit on x: (viewport / window) × (horzSize / horzRes). Example:
    // viewport 1280, window 3200, 320 mm over 1280 pixels gives 0.1.
    const double xdim =
        std::fabs(double(m_viewportExt.cx) * m_device.horzSize / (double(m_device.horzRes) * m_windowExt.cx));
    const double ydim =
        std::fabs(double(m_viewportExt.cy) * m_device.vertSize / (double(m_device.vertRes) * m_windowExt.cy));
    // Example: with xdim 0.2 and ydim 0.1, the x viewport extent is halved so both axes show 0.1
    // mm per unit. When the two are equal, nothing changes.
    if (xdim > ydim) {
        const int minimum = m_viewportExt.cx >= 0 ? 1 : -1;
        m_viewportExt.cx = gdiRound(m_viewportExt.cx * ydim / xdim);
        if (m_viewportExt.cx == 0)
            m_viewportExt.cx = minimum;
    } else if (ydim > xdim) {
        const int minimum = m_viewportExt.cy >= 0 ? 1 : -1;
        m_viewportExt.cy = gdiRound(m_viewportExt.cy * xdim / ydim);
        if (m_viewportExt.cy == 0)
            m_viewportExt.cy = minimum;
    }
}

QTransform Mapping::transform() const
{
    const double sx = scaleX(), sy = scaleY();
    // The device position is viewportOrg + (logical − windowOrg) × scale. Example: window origin
    // 100, scale 2 and viewport origin 10 send logical 100 to device 10.
    return QTransform(sx, 0, 0, sy, m_viewportOrg.x - m_windowOrg.x * sx, m_viewportOrg.y - m_windowOrg.y * sy);
}

} // namespace vantor::gdi
