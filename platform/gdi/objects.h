// The drawing objects a device context selects: pens, brushes and logical fonts, as values.
// Selecting one into a `Dc` returns the one it replaces, as SelectObject does.
#pragma once

#include "gdi/gdi_types.h"

#include <QImage>

#include <string>

namespace vantor::gdi {

struct Pen {
    int style = PS_SOLID; // PS_ style in the low four bits
    int width = 0;        // logical units; 0 and 1 draw one device pixel
    ColorRef color = 0;

    static Pen null() { return {PS_NULL, 0, 0}; }
    bool isNull() const { return (style & PS_STYLE_MASK) == PS_NULL; }
    friend bool operator==(const Pen&, const Pen&) = default;
};

struct Brush {
    int style = BS_SOLID;
    ColorRef color = rgb(255, 255, 255);
    int hatch = HS_HORIZONTAL; // for BS_HATCHED
    QImage pattern;            // for the pattern styles

    static Brush solid(ColorRef color) { return {BS_SOLID, color, 0, {}}; }
    static Brush hatched(int hatch, ColorRef color) { return {BS_HATCHED, color, hatch, {}}; }
    static Brush null() { return {BS_NULL, 0, 0, {}}; }
    bool isNull() const { return style == BS_NULL; }
    friend bool operator==(const Brush& a, const Brush& b)
    {
        return a.style == b.style && a.color == b.color && a.hatch == b.hatch && a.pattern == b.pattern;
    }
};

// LOGFONT: height < 0 is the character height, > 0 the cell height, 0 the default height, all in
// logical units; escapement in tenths of a degree, counter-clockwise.
struct LogFont {
    int height = 0;
    int width = 0;
    int escapement = 0;
    int orientation = 0;
    int weight = 0; // 0 default, 400 normal, 700 bold
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    int charSet = 1; // DEFAULT_CHARSET
    std::string faceName;
    friend bool operator==(const LogFont&, const LogFont&) = default;
};

// Stock objects (GetStockObject).
Brush stockWhiteBrush();
Brush stockBlackBrush();
Pen stockBlackPen();
Pen stockWhitePen();
LogFont stockSystemFont();

} // namespace vantor::gdi
