// Dialog units to pixels, as Windows converts them for a dialog template: the template's font
// gives the base units, and each coordinate is scaled with MulDiv's rounding. Pages lay out by
// pixel rules on the converted rectangles, so the rounding must be Windows' own.
#pragma once

#include <QRect>

class QFont;

namespace kvo::ui {

struct DialogBaseUnits {
    int cx = 0; // horizontal: pixels per 4 dialog units
    int cy = 0; // vertical: pixels per 8 dialog units
    bool operator==(const DialogBaseUnits&) const = default;
};

// Windows' MulDiv: number × numerator ÷ denominator rounded half away from zero; 0 for a zero
// denominator (Windows answers -1 there; no caller of ours passes one).
int MulDiv(int number, int numerator, int denominator);

// The base units of a font: cx = (width of "A…Za…z" ÷ 26 + 1) ÷ 2 and cy = the font's height,
// in integer arithmetic.
DialogBaseUnits measureBaseUnits(const QFont& font);

// A rectangle in dialog units (x, y, width, height) in pixels.
QRect dialogRectToPixels(int x, int y, int width, int height, DialogBaseUnits units);

} // namespace kvo::ui
