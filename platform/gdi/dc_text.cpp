// The device context's text, edges and images.
#include "gdi/dc.h"
#include "gdi/face_mapping.h"
#include "gdi/sys_colors.h"

#include <QFontMetricsF>
#include <QPaintEngine>
#include <QPainter>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace vantor::gdi {

namespace {

// Measures how many device pixels one logical unit spans along x (the transform's image of the
// unit x vector, m11 and m12) or y (m21 and m22), so rotation and shear count too; a degenerate
// axis gives 1, so the callers that divide by this never divide by zero.
double axisScale(const QTransform& t, bool vertical)
{
    const double s = vertical ? std::hypot(t.m21(), t.m22()) : std::hypot(t.m11(), t.m12());
    return s > 0 ? s : 1.0;
}

} // namespace

// Built again on each call from the selected LogFont and the current transform, so a change of
// mapping or font shows in the next measurement or drawing without any cache to clear.
QFont Dc::deviceFont() const
{
    const LogFont& lf = m_state.font;
    QFont font(QString::fromStdString(metricCompatibleFace(lf.faceName)));
    font.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::PreferMatch));
    font.setHintingPreference(QFont::PreferNoHinting);
    // Heights are vertical logical units, so the y scale converts them: a height of -12 under a y
    // scale of 2 asks for 24 pixels.
    const double scale = axisScale(deviceTransform(), true);
    double pixels = 0;
    if (lf.height < 0) {
        pixels = -double(lf.height) * scale;
    } else if (lf.height > 0) {
        // A cell height: ascent plus descent. Convert through the face's own proportions.
        QFont probe = font;
        // Measured at 100 pixels to learn the face's ratio of cell to pixel size: if ascent plus
        // descent there is 120, a cell height of 24 at scale 1 gives 24 * 100 / 120 = 20 pixels.
        probe.setPixelSize(100);
        const QFontMetricsF fm(probe);
        const double cell = fm.ascent() + fm.descent();
        pixels = double(lf.height) * scale * (cell > 0 ? 100.0 / cell : 1.0);
    } else {
        // Height 0 ignores the mapping: 16 pixels at 96 dpi, scaled by LOGPIXELSY, so a 600 dpi
        // printer gets 100 pixels.
        pixels = 16.0 * m_metrics.logPixelsY / 96.0;
    }
    // Bounded, so that a damaged picture cannot ask for glyphs larger than any device.
    font.setPixelSize(int(std::clamp(std::round(pixels), 1.0, 4096.0)));
    // A weight of 0 or less keeps Qt's default weight; others are clamped to Qt's range of 1 to
    // 1000.
    if (lf.weight > 0)
        font.setWeight(QFont::Weight(std::clamp(lf.weight, 1, 1000)));
    font.setItalic(lf.italic);
    font.setUnderline(lf.underline);
    font.setStrikeOut(lf.strikeOut);
    return font;
}

// Measures in device pixels and divides by each axis's scale to give logical units: an advance of
// 50 pixels at an x scale of 2 returns a width of 25.
Size Dc::getTextExtent(const QString& text) const
{
    const QFontMetricsF fm(deviceFont());
    const QTransform t = deviceTransform();
    return {gdiRound(fm.horizontalAdvance(text) / axisScale(t, false)), gdiRound(fm.height() / axisScale(t, true))};
}

TextMetrics Dc::getTextMetrics() const
{
    const QFontMetricsF fm(deviceFont());
    const double sy = axisScale(deviceTransform(), true);
    const double sx = axisScale(deviceTransform(), false);
    TextMetrics tm;
    tm.ascent = gdiRound(fm.ascent() / sy);
    tm.descent = gdiRound(fm.descent() / sy);
    // Height is the sum of the rounded parts, so height == ascent + descent holds in logical units
    // whatever the rounding; a negative leading counts as 0.
    tm.height = tm.ascent + tm.descent;
    tm.externalLeading = gdiRound(std::max(0.0, fm.leading()) / sy);
    tm.aveCharWidth = gdiRound(fm.averageCharWidth() / sx);
    return tm;
}

bool Dc::textOut(int x, int y, const QString& text)
{
    return extTextOut(x, y, 0, nullptr, text);
}

// With TA_UPDATECP set, x and y are ignored and the text starts at the current position; the
// recorder gets the advances as passed, before any are dropped for drawing.
bool Dc::extTextOut(int x, int y, unsigned options, const Rect* rect, const QString& text, std::span<const int> dx)
{
    const bool updateCp = (m_state.textAlign & TA_UPDATECP) != 0;
    const Point reference = updateCp ? m_state.current : Point{x, y};
    if (m_recorder)
        m_recorder->extTextOut(reference, options, rect, text, dx);
    // An advance list shorter than the text cannot place each character, so drawing falls back to
    // the font's own advances.
    if (!dx.empty() && dx.size() < std::size_t(text.size()))
        dx = {};
    drawTextRun(toDevice(reference), text, dx, options, rect);
    // Only x moves, by the run's logical width: from 100 with a width of 40, TA_LEFT gives 140,
    // TA_RIGHT 60, and TA_CENTER leaves 100.
    if (updateCp) {
        const QFontMetricsF fm(deviceFont());
        double width = 0;
        if (!dx.empty()) {
            for (int d : dx)
                width += d;
        } else {
            // Measured in device pixels and brought back to logical units through the x scale.
            width = fm.horizontalAdvance(text) / axisScale(deviceTransform(), false);
        }
        // The position and the advances may come from a metafile: the move is taken in 64 bits and
        // the position kept within int.
        const unsigned h = m_state.textAlign & TA_HORZ_MASK;
        const std::int64_t step = gdiRound(width);
        const std::int64_t moved = m_state.current.x + (h == TA_RIGHT ? -step : h == TA_CENTER ? 0 : step);
        m_state.current.x =
            int(std::clamp<std::int64_t>(moved, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    }
    return true;
}

// Works in a text space whose origin is the device reference point, rotated by the escapement; the
// text box is built there and mapped to the device for the bounds, which are recorded even when
// there is no painter.
void Dc::drawTextRun(QPointF p, const QString& text, std::span<const int> dx, unsigned options, const Rect* rect)
{
    const QFont font = deviceFont();
    const QFontMetricsF fm(font);
    const QTransform t = deviceTransform();
    const double sx = axisScale(t, false);
    // Advances in device pixels, signed along the text direction.
    std::vector<double> advances;
    double width = 0;
    if (!dx.empty()) {
        advances.reserve(dx.size());
        for (std::size_t i = 0; i < std::size_t(text.size()); ++i) {
            // Each logical advance becomes device pixels; with a mirrored x axis (m11 < 0) the
            // advances turn negative so the characters run leftwards on the device, and the width
            // used for alignment is their absolute sum.
            advances.push_back(dx[i] * sx * (t.m11() < 0 ? -1.0 : 1.0));
            width += advances.back();
        }
        width = std::fabs(width);
    } else {
        width = fm.horizontalAdvance(text);
    }
    double xOffset = 0;
    // Shifts the box so the reference point is its left, centre or right: for a width of 80,
    // TA_RIGHT gives -80 and TA_CENTER -40.
    switch (m_state.textAlign & TA_HORZ_MASK) {
    case TA_RIGHT: xOffset = -width; break;
    case TA_CENTER: xOffset = -width / 2; break;
    default: break;
    }
    double yOffset = 0; // from the reference point down to the baseline
    // For ascent 12 and descent 3 the baseline lies 12 below the reference point with TA_TOP (the
    // default branch), on it with TA_BASELINE, and 3 above it with TA_BOTTOM.
    switch (m_state.textAlign & TA_VERT_MASK) {
    case TA_BASELINE: yOffset = 0; break;
    case TA_BOTTOM: yOffset = -fm.descent(); break;
    default: yOffset = fm.ascent(); break;
    }
    // Escapement is in tenths of a degree counter-clockwise; Qt's positive rotation turns
    // clockwise on a device whose y points down, hence the sign.
    const double angle = -double(m_state.font.escapement) / 10.0; // any int from a file, INT_MIN too
    QTransform text2device;
    text2device.translate(p.x(), p.y());
    text2device.rotate(angle);
    // The text cell in text space: from the ascent above the baseline to the descent below it, as
    // wide as the run.
    const QRectF box(xOffset, yOffset - fm.ascent(), width, fm.ascent() + fm.descent());

    QRectF opaqueBox;
    // The option rectangle in device pixels with exclusive edges; it is not rotated with the text.
    if (rect && (options & (ETO_OPAQUE | ETO_CLIPPED)))
        opaqueBox = QRectF(deviceBox(*rect));
    recordBounds(text2device.mapRect(box).united(opaqueBox));
    // Metrics-only and recording contexts stop here, after the bounds.
    if (!m_painter)
        return;
    paintThroughClip([&] {
        // paintThroughClip may call this once per clip part, so each pass saves and restores the
        // painter to start from the clip it was given.
        m_painter->save();
        // Intersects with the clip paintThroughClip set, or replaces it when the painter has none.
        if (rect && (options & ETO_CLIPPED))
            m_painter->setClipRect(opaqueBox, m_painter->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
        if (rect && (options & ETO_OPAQUE))
            m_painter->fillRect(opaqueBox, qColor(m_state.bkColor));
        // The option rectangle was filled in device coordinates; everything from here is in text
        // space.
        m_painter->setTransform(text2device);
        // The background mode fills only the text box, and not when ETO_OPAQUE has already filled
        // the rectangle.
        if (m_state.bkMode == OPAQUE && !(rect && (options & ETO_OPAQUE)))
            m_painter->fillRect(box, qColor(m_state.bkColor));
        m_painter->setFont(font);
        m_painter->setPen(qColor(m_state.textColor));
        if (advances.empty()) {
            m_painter->drawText(QPointF(xOffset, yOffset), text);
        } else {
            // A stand-in face wider than the one the text was laid out with would overlap its
            // neighbours: its glyphs are narrowed to the run's width as the advances give it.
            const double natural = fm.horizontalAdvance(text);
            // Glyphs are only ever narrowed: a natural width of 120 in a run of 100 gives 0.833,
            // while a wider run keeps 1.
            const double narrow = natural > width && width > 0 ? width / natural : 1.0;
            // With a mirrored x axis the advances are negative, so placement starts at the right
            // end and steps left.
            double at = t.m11() < 0 ? xOffset + width : xOffset;
            for (qsizetype i = 0; i < text.size(); ++i) {
                const double step = advances[std::size_t(i)];
                // A negative step draws the glyph at at + step, so it fills the cell between the
                // new and the old position.
                const QTransform glyph =
                    QTransform::fromTranslate(step < 0 ? at + step : at, yOffset).scale(narrow, 1) * text2device;
                m_painter->setTransform(glyph);
                m_painter->drawText(QPointF(0, 0), QString(text[i]));
                at += step;
            }
        }
        m_painter->restore();
    });
}

// Maps the DT_ flags to Qt's alignment and lays the text out in the device box; the height
// returned is in logical units.
int Dc::drawText(const QString& text, Rect& rect, unsigned format)
{
    const QFont font = deviceFont();
    const QFontMetricsF fm(font);
    const QTransform t = deviceTransform();
    const double sx = axisScale(t, false), sy = axisScale(t, true);

    int flags = 0;
    // DT_CENTER wins over DT_RIGHT; vertical alignment applies only with DT_SINGLELINE, and other
    // text always starts at the top.
    if (format & DT_CENTER)
        flags |= Qt::AlignHCenter;
    else if (format & DT_RIGHT)
        flags |= Qt::AlignRight;
    else
        flags |= Qt::AlignLeft;
    if (format & DT_SINGLELINE) {
        flags |= Qt::TextSingleLine;
        if (format & DT_VCENTER)
            flags |= Qt::AlignVCenter;
        else if (format & DT_BOTTOM)
            flags |= Qt::AlignBottom;
        else
            flags |= Qt::AlignTop;
    } else {
        flags |= Qt::AlignTop;
    }
    if (format & DT_WORDBREAK)
        flags |= Qt::TextWordWrap;
    if (format & DT_EXPANDTABS)
        flags |= Qt::TextExpandTabs;
    if (!(format & DT_NOPREFIX))
        flags |= Qt::TextShowMnemonic;
    if (format & DT_NOCLIP)
        flags |= Qt::TextDontClip;

    const QRect box = deviceBox(rect);
    if (format & DT_CALCRECT) {
        // Without DT_WORDBREAK the width of 1e6 lets no line wrap; with it the box's width (at
        // least 1) wraps the text.
        const double wrapWidth = (format & DT_WORDBREAK) ? std::max(1, box.width()) : 1.0e6;
        const QRectF need = fm.boundingRect(QRectF(0, 0, wrapWidth, 1.0e6),
                                            flags & ~(Qt::AlignVertical_Mask | Qt::AlignHorizontal_Mask), text);
        const int w = gdiRound(need.width() / sx);
        const int h = gdiRound(need.height() / sy);
        // The rectangle grows the way the logical axes run on the device: with y pointing up (m22
        // < 0), a height of 20 from top 100 gives bottom 80.
        rect.right = rect.left + (t.m11() < 0 ? -w : w);
        rect.bottom = rect.top + (t.m22() < 0 ? -h : h);
        return h;
    }
    // Where Qt places the text inside the box; the opaque fill, the bounds and the recorded line
    // positions all use it.
    const QRectF drawn = fm.boundingRect(QRectF(box), flags, text);
    if (m_recorder) {
        // Recorded as the text of each line at its top-left corner.
        DcRecorder* recorder = m_recorder;
        // Each line is recorded as a plain extTextOut inside saveDC and restoreDC(-1), so the
        // temporary TA_LEFT | TA_TOP does not stay in the recorded state.
        recorder->saveDC();
        recorder->textAlign(TA_LEFT | TA_TOP);
        const QStringList lines = text.split(QLatin1Char('\n'));
        double y = drawn.top();
        for (const QString& line : lines) {
            QString plain = line;
            // Removes each '&' not followed by another and collapses '&&', so "&Open" is recorded
            // as "Open".
            if (!(format & DT_NOPREFIX))
                plain.remove(QRegularExpression(QStringLiteral("&(?!&)")))
                    .replace(QStringLiteral("&&"), QStringLiteral("&"));
            const double lineWidth = fm.horizontalAdvance(plain);
            double x = drawn.left();
            // QRect's right edge is inclusive, hence the + 1 for right-aligned lines.
            if (flags & Qt::AlignHCenter)
                x = box.left() + (box.width() - lineWidth) / 2;
            else if (flags & Qt::AlignRight)
                x = box.right() + 1 - lineWidth;
            // The recorder takes logical units, so the device position goes back through dpToLp;
            // each line then steps down by the font's line spacing.
            recorder->extTextOut(dpToLp(Point{gdiRound(x), gdiRound(y)}), 0, nullptr, plain, {});
            y += fm.lineSpacing();
        }
        recorder->restoreDC(-1);
        recordBounds(drawn);
    }
    if (m_painter) {
        paintThroughClip([&] {
            m_painter->save();
            if (m_state.bkMode == OPAQUE)
                m_painter->fillRect(drawn, qColor(m_state.bkColor));
            m_painter->setFont(font);
            m_painter->setPen(qColor(m_state.textColor));
            m_painter->drawText(QRectF(box), flags, text);
            m_painter->restore();
        });
    }
    return gdiRound(drawn.height() / sy);
}

// --- edges ---

// Each border line is one logical unit wide; the top-left colour is drawn first and the bottom-right
// one over it, so the top-right and bottom-left corner pixels take the bottom-right colour.
bool Dc::drawEdge(Rect& rect, unsigned edge, unsigned flags)
{
    // Normalised so the edges land on the right sides whatever order the corners come in.
    Rect r = rect.normalized();
    const auto line = [&](unsigned side, ColorRef color) {
        if (!(flags & side))
            return;
        const Brush b = Brush::solid(color);
        switch (side) {
        case BF_TOP: fillRect({r.left, r.top, r.right, r.top + 1}, b); break;
        case BF_LEFT: fillRect({r.left, r.top, r.left + 1, r.bottom}, b); break;
        case BF_BOTTOM: fillRect({r.left, r.bottom - 1, r.right, r.bottom}, b); break;
        case BF_RIGHT: fillRect({r.right - 1, r.top, r.right, r.bottom}, b); break;
        default: break;
        }
    };
    const auto ring = [&](ColorRef topLeft, ColorRef bottomRight) {
        line(BF_TOP, topLeft);
        line(BF_LEFT, topLeft);
        line(BF_BOTTOM, bottomRight);
        line(BF_RIGHT, bottomRight);
        // After each ring the rectangle shrinks one unit on each flagged side, so with BF_RECT,
        // {0,0,10,10} and both rings become {2,2,8,8} before the middle is filled.
        if (flags & BF_LEFT)
            ++r.left;
        if (flags & BF_TOP)
            ++r.top;
        if (flags & BF_RIGHT)
            --r.right;
        if (flags & BF_BOTTOM)
            --r.bottom;
    };
    // When both outer bits are set the raised one wins; the same holds for the inner pair.
    if (edge & BDR_RAISEDOUTER)
        ring(sysColor(COLOR_3DLIGHT), sysColor(COLOR_3DDKSHADOW));
    else if (edge & BDR_SUNKENOUTER)
        ring(sysColor(COLOR_BTNSHADOW), sysColor(COLOR_BTNHIGHLIGHT));
    if (edge & BDR_RAISEDINNER)
        ring(sysColor(COLOR_BTNHIGHLIGHT), sysColor(COLOR_BTNSHADOW));
    else if (edge & BDR_SUNKENINNER)
        ring(sysColor(COLOR_3DDKSHADOW), sysColor(COLOR_3DLIGHT));
    if (flags & BF_MIDDLE)
        fillRect(r, Brush::solid(sysColor(COLOR_BTNFACE)));
    if (flags & BF_ADJUST)
        rect = r;
    return true;
}

// --- images ---

bool Dc::stretchBlt(const Rect& dest, const QImage& image, const QRect& source, std::uint32_t rop)
{
    // A null image or empty source records nothing and returns false; every other call returns
    // true.
    if (image.isNull() || source.isEmpty())
        return false;
    if (m_recorder)
        m_recorder->stretchDIBits(dest, image, source);
    const QPointF a = toDevice(Point{dest.left, dest.top});
    const QPointF b = toDevice(Point{dest.right, dest.bottom});
    // Built from the mapped corners and normalised; the bounds are recorded even without a
    // painter.
    const QRectF target = QRectF(a, b).normalized();
    recordBounds(target);
    if (!m_painter || target.isEmpty())
        return true;
    // A source rectangle from a metafile may reach far past its image (2^26 pixels a side): as the
    // pixels there do not exist, only the part inside the image is copied and drawn, into the part of
    // the target it maps to, and the rest of the target is left as it was. A copy of the whole
    // rectangle, zeros outside the image, could take gigabytes.
    const QRect inside = source.intersected(image.rect());
    if (inside.isEmpty())
        return true;
    QRectF drawn = target;
    if (inside != source) {
        // Device pixels per source pixel, signed by direction: a source 100 wide on a target 200
        // wide gives kx = 2, so a visible part starting 10 pixels in lands 20 pixels from a.
        const double kx = (b.x() - a.x()) / source.width(), ky = (b.y() - a.y()) / source.height();
        const auto map = [&](int x, int y) {
            return QPointF(a.x() + (x - source.left()) * kx, a.y() + (y - source.top()) * ky);
        };
        // QRect's right and bottom are inclusive, hence the + 1 to reach the far edges of the
        // visible part.
        drawn = QRectF(map(inside.left(), inside.top()), map(inside.right() + 1, inside.bottom() + 1)).normalized();
    }
    // A copy of the whole picture would only cost an allocation and a pass over every pixel.
    QImage part = inside == image.rect() ? image : image.copy(inside);
    // Reversed mapped corners mean a flipped axis; the target was normalised, so the pixels are
    // mirrored instead.
    const bool mirrorX = b.x() < a.x(), mirrorY = b.y() < a.y();
    if (mirrorX || mirrorY)
        part = part.mirrored(mirrorX, mirrorY);
    paintThroughClip([&] {
        m_painter->save();
        m_painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
        // Raster operations apply only on the raster engine; any other rop, or another engine,
        // draws with the painter's existing composition mode.
        if (m_painter->paintEngine() && m_painter->paintEngine()->type() == QPaintEngine::Raster) {
            if (rop == SRCAND)
                m_painter->setCompositionMode(QPainter::RasterOp_SourceAndDestination);
            else if (rop == SRCPAINT)
                m_painter->setCompositionMode(QPainter::RasterOp_SourceOrDestination);
            else if (rop == SRCINVERT)
                m_painter->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        }
        m_painter->drawImage(drawn, part);
        m_painter->restore();
    });
    return true;
}

// One logical unit per image pixel, from the given logical point.
bool Dc::drawImage(int x, int y, const QImage& image)
{
    return stretchBlt({x, y, x + image.width(), y + image.height()}, image, image.rect());
}

const QImage& errorIcon()
{
    // Built once, on the first call, as a function-local static.
    static const QImage icon = [] {
        QImage img(32, 32, QImage::Format_ARGB32);
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(QPen(QColor(128, 0, 0), 1));
        p.setBrush(QColor(255, 0, 0));
        p.drawEllipse(QRect(1, 1, 29, 29));
        p.setPen(QPen(QColor(255, 255, 255), 3));
        p.drawLine(10, 10, 21, 21);
        p.drawLine(21, 10, 10, 21);
        return img;
    }();
    return icon;
}

bool Dc::drawErrorIcon(int x, int y)
{
    const QImage& icon = errorIcon();
    // Drawn through stretchBlt, so it is recorded, bounded and clipped like any other image.
    return stretchBlt({x, y, x + icon.width(), y + icon.height()}, icon, icon.rect());
}

} // namespace vantor::gdi
