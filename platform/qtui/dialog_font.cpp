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
    int pixels = height < 0 ? -height : height;
    if (height > 0) {
        // A cell height: converted through the face's own proportions.
        QFont probe = font;
        probe.setPixelSize(100);
        const QFontMetricsF metrics(probe);
        const double cell = metrics.ascent() + metrics.descent();
        if (cell > 0)
            pixels = int(std::lround(height * 100.0 / cell));
    }
    font.setPixelSize(std::clamp(pixels == 0 ? 16 : pixels, 1, 1000));
    if (weight > 0)
        font.setWeight(QFont::Weight(std::clamp(weight, 1, 1000)));
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

void installDialogFont(const std::string& face, int points)
{
    QApplication::setFont(dialogFont(face, points));
}

} // namespace vantor::qtui
