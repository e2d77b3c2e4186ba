/*
 * Converts dialog-unit rectangles to pixels using Windows-style rounding. The base units it scales
 * by come from measureBaseUnits, measured on a font, and dialogRectToPixels expects those units.
 */
#include "framework/dialog_units.h"

#include <QFont>
#include <QFontMetrics>
#include <QString>
#include <cstdint>

namespace kvo::ui {

int MulDiv(int number, int numerator, int denominator)
{
    if (denominator == 0)
        return 0;
    const std::int64_t product = std::int64_t(number) * numerator;
    const bool negative = (product < 0) != (denominator < 0);
    const std::int64_t magnitude = product < 0 ? -product : product;
    const std::int64_t divisor = denominator < 0 ? -std::int64_t(denominator) : denominator;
    // Adding half the divisor before truncating rounds half away from zero: for -7 × 6 ÷ 4 the
    // magnitude is 42, (42 + 2) ÷ 4 = 11, so the answer is -11.
    const std::int64_t rounded = (magnitude + divisor / 2) / divisor;
    return static_cast<int>(negative ? -rounded : rounded);
}

DialogBaseUnits measureBaseUnits(const QFont& font)
{
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Example: a 312-pixel alphabet gives (312 ÷ 26 + 1) ÷ 2 = (12 + 1) ÷ 2 = 6.
    return DialogBaseUnits{(width / 26 + 1) / 2, metrics.height()};
}

QRect dialogRectToPixels(int x, int y, int width, int height, DialogBaseUnits units)
{
    return QRect(MulDiv(x, units.cx, 4), MulDiv(y, units.cy, 8), MulDiv(width, units.cx, 4),
                 MulDiv(height, units.cy, 8));
}

} // namespace kvo::ui
