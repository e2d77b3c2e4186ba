/*
 * Supplies device capabilities as GDI reports them, with sizes and resolutions taken from a
 * WxHmm@WxH string in VANTOR_SCREEN when it parses, otherwise from the primary screen. Any field
 * the screen cannot supply keeps its DeviceMetrics default.
 */
#include "gdi/metrics.h"

#include "gdi/gdi_types.h"

#include <QGuiApplication>
#include <QScreen>

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace vantor::gdi {

int DeviceMetrics::deviceCaps(int index) const
{
    // Colour depth, planes and palette size are fixed; any unlisted index answers 0.
    switch (index) {
    case TECHNOLOGY: return printer ? DT_RASPRINTER : DT_RASDISPLAY;
    case HORZSIZE: return horzSize;
    case VERTSIZE: return vertSize;
    case HORZRES: return horzRes;
    case VERTRES: return vertRes;
    case BITSPIXEL: return 32;
    case PLANES: return 1;
    case NUMCOLORS: return -1;
    case LOGPIXELSX: return logPixelsX;
    case LOGPIXELSY: return logPixelsY;
    default: return 0;
    }
}

namespace {

// Reads a positive decimal number at the front of `text` and drops it; false when there is none.
bool takeNumber(std::string_view& text, int& value)
{
    // Leading spaces or a plus sign make from_chars fail, and zero or a minus sign fails the
    // positive check.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || value <= 0)
        return false;
    text.remove_prefix(std::size_t(end - text.data()));
    return true;
}

bool takeLiteral(std::string_view& text, std::string_view literal)
{
    if (text.substr(0, literal.size()) != literal)
        return false;
    text.remove_prefix(literal.size());
    return true;
}

} // namespace

std::optional<DeviceMetrics> parseScreenSize(std::string_view text)
{
    DeviceMetrics m;
    // "340x190mm@1920x1080" gives horzSize 340, vertSize 190, horzRes 1920 and vertRes 1080; any
    // trailing text rejects the whole string.
    if (!takeNumber(text, m.horzSize) || !takeLiteral(text, "x") || !takeNumber(text, m.vertSize) ||
        !takeLiteral(text, "mm@") || !takeNumber(text, m.horzRes) || !takeLiteral(text, "x") ||
        !takeNumber(text, m.vertRes) || !text.empty())
        return std::nullopt;
    return m;
}

DeviceMetrics screenMetrics()
{
    // An empty or malformed value falls through to the screen query.
    if (const char* text = std::getenv("VANTOR_SCREEN"); text && *text) {
        if (auto m = parseScreenSize(text))
            return *m;
    }
    DeviceMetrics m;
    // primaryScreen needs a QGuiApplication, so a core-only or absent application keeps the
    // defaults.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QSizeF mm = screen->physicalSize();
            // Geometry is in device-independent pixels; scaling by the ratio gives device pixels,
            // so 1280x720 at 1.5 becomes 1920x1080.
            const QSize px = screen->geometry().size() * screen->devicePixelRatio();
            if (mm.width() >= 1 && mm.height() >= 1 && px.width() > 0 && px.height() > 0) {
                m.horzSize = int(std::lround(mm.width()));
                m.vertSize = int(std::lround(mm.height()));
                m.horzRes = px.width();
                m.vertRes = px.height();
            }
        }
    }
    return m;
}

} // namespace vantor::gdi
