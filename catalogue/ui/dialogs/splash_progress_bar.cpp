/*
 * Draws the splash bar by hand. A dark frame fills the whole rect, a window-coloured trough covers
 * all but its outer pixel, and a highlight block fills the left part of the trough, as wide as
 * filledWidth gives.
 */
#include "dialogs/splash_progress_bar.h"

#include <QPainter>

#include <algorithm>

namespace kvo::ui {

SplashProgressBar::SplashProgressBar(QWidget* parent) : QProgressBar(parent)
{
    // It paints every pixel of its own: a step of the bar leaves the window under it unpainted.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

int SplashProgressBar::filledWidth(int inner, int minimum, int maximum, int value)
{
    if (inner <= 0 || maximum <= minimum)
        return 0;
    // The value is clamped into the range and widened to 64 bits. For a range of 0 to 100 at value
    // 37 with 200 inner pixels, 37 × 200 / 100 = 74.
    const long long done = std::clamp(value, minimum, maximum) - static_cast<long long>(minimum);
    return static_cast<int>(done * inner / (static_cast<long long>(maximum) - minimum));
}

void SplashProgressBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect frame = rect();
    const QRect inside = frame.adjusted(1, 1, -1, -1);
    painter.fillRect(frame, palette().color(QPalette::Dark));
    painter.fillRect(inside, palette().color(QPalette::Window));
    const int filled = filledWidth(inside.width(), minimum(), maximum(), value());
    // Nothing is filled at zero width, which covers the start of the range and an empty or
    // reversed range.
    if (filled > 0)
        painter.fillRect(QRect(inside.left(), inside.top(), filled, inside.height()),
                         palette().color(QPalette::Highlight));
}

} // namespace kvo::ui
