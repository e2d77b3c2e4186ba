/*
 * Paints a QGroupBox itself instead of through the style. The etched frame's top sits half a font
 * line down. The title sits on that line near the left end, over a filled background that breaks
 * the line. frameRect supplies the geometry that paintEvent draws.
 */
#include "framework/template_group_box.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>

#include <algorithm>

namespace kvo::ui {

QRect TemplateGroupBox::frameRect() const
{
    // For example, a font line of 16 pixels puts the top at 8. The height is clamped at 0 for a
    // box shorter than that.
    const int top = QFontMetrics(font()).height() / 2;
    return QRect(0, top, width(), std::max(0, height() - top));
}

void TemplateGroupBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
    const QRect frame = frameRect();
    // An etched frame: a dark rectangle with a light one a pixel to the lower right.
    painter.setPen(palette().color(group, QPalette::Mid));
    painter.drawRect(frame.adjusted(0, 0, -2, -2));
    painter.setPen(palette().color(group, QPalette::Light));
    painter.drawRect(frame.adjusted(1, 1, -1, -1));

    const QString caption = title();
    if (caption.isEmpty())
        return;
    const QFontMetrics metrics(font());
    const int margin = metrics.horizontalAdvance(QLatin1Char(' '));
    // The caption starts two space widths in and is padded by one space on each side. Its width is
    // capped so that it stops two pixels before the right edge.
    const int left = 2 * margin;
    const QRect text(left, 0, std::min(metrics.horizontalAdvance(caption) + 2 * margin, width() - left - 2),
                     metrics.height());
    // The caption interrupts the line.
    painter.fillRect(text, palette().color(group, QPalette::Window));
    // TextShowMnemonic underlines the letter after '&' instead of showing the ampersand.
    style()->drawItemText(&painter, text, Qt::AlignHCenter | Qt::AlignTop | Qt::TextShowMnemonic, palette(),
                          isEnabled(), caption, QPalette::WindowText);
}

} // namespace kvo::ui
