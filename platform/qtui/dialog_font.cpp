#include "qtui/dialog_font.h"

#include "gdi/face_mapping.h"

#include <QApplication>
#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace vantor::qtui {

QFont dialogFont(const std::string& face, int points)
{
    QFont font(QString::fromStdString(vantor::gdi::metricCompatibleFace(face)));
    // A point size out of reason (a damaged template) keeps the default size.
    font.setPointSize(points > 0 && points <= 72 ? points : kDefaultDialogPoints);
    // The templates' text was drawn whole-pixel, in the colour asked for, not blended into the
    // background: a coloured line or heading keeps its exact colour.
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

QFont windowsFont(const std::string& face, int height, int weight)
{
    QFont font(QString::fromStdString(vantor::gdi::metricCompatibleFace(face)));
    if (weight > 0)
        font.setWeight(QFont::Weight(std::clamp(weight, 1, 1000)));
    font.setStyleStrategy(QFont::NoAntialias);
    const auto sized = [&font](int pixels) {
        font.setPixelSize(std::clamp(pixels == 0 ? 16 : pixels, 1, 1000));
        return font;
    };
    if (height <= 0)
        return sized(-height);
    // A cell height: the em size whose cell (ascent plus descent) is that height, in the face's
    // own proportions as measured at 100 pixels. A first guess in Arial's proportions (the face the
    // programs ask for) is taken when its own font gives it back well clear of a rounding edge
    // (metrics are kept to 1/64 pixel, so sizes measured apart differ by a few hundredths): no font
    // is then made only to be measured.
    const auto cellAt = [&sized](int pixels) {
        const QFontMetricsF metrics(sized(pixels));
        return metrics.ascent() + metrics.descent();
    };
    constexpr double kArialCellPerEm = 1.1172;
    constexpr double kClearOfRounding = 0.45;
    const int guess = std::clamp(int(std::lround(height / kArialCellPerEm)), 1, 1000);
    if (const double cell = cellAt(guess); cell > 0 && std::abs(height * guess / cell - guess) <= kClearOfRounding)
        return sized(guess);
    const double cell = cellAt(100);
    return sized(cell > 0 ? int(std::lround(height * 100.0 / cell)) : height);
}

void installDialogFont(const std::string& face, int points)
{
    QApplication::setFont(dialogFont(face, points));
}

} // namespace vantor::qtui
