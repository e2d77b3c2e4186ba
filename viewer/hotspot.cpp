/*
 * Places, sizes and paints hotspots. Edge arithmetic is done in 64 bits and clamped back into int
 * by one helper that movedRect and the position setters share. Paint selects the look's brush,
 * pen, font, text colour and a transparent background. It then draws the shape and the centred
 * single-line label over it, and finally puts back each setting it replaced.
 */
#include "viewer/hotspot.h"

#include "gdi/dc.h"

#include <QString>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

namespace vantor::viewer {

namespace {

// A host may put an edge anywhere in int and a width or an offset on top of it: the sum is worked
// out in 64 bits and the edge stays at the end of int that it passed.
int clampedEdge(std::int64_t edge)
{
    // The clamp stops an edge at the end of int it would pass: left = INT_MAX - 5 moved by 10
    // gives 2147483657 in 64 bits, which stops at INT_MAX instead of wrapping negative.
    return int(std::clamp<std::int64_t>(edge, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace

gdi::Rect movedRect(const gdi::Rect& rect, gdi::Point offset)
{
    return {clampedEdge(std::int64_t(rect.left) + offset.x), clampedEdge(std::int64_t(rect.top) + offset.y),
            clampedEdge(std::int64_t(rect.right) + offset.x), clampedEdge(std::int64_t(rect.bottom) + offset.y)};
}

TextStyleFont textStyleFont(int style)
{
    switch (style) {
    case 1: return {700, false, false};
    case 2: return {400, true, false};
    case 3: return {700, true, false};
    case 4: return {400, false, true};
    case 5: return {700, false, true};
    default: return {400, false, false};
    }
}

void CHotspot::SetLeft(int left)
{
    // The right edge moves by the same amount as the left, so the width is kept: for left 10 and
    // right 50, SetLeft(30) gives right 50 + 30 - 10 = 70, still 40 wide.
    rect.right = clampedEdge(std::int64_t(rect.right) + left - rect.left);
    rect.left = left;
}

void CHotspot::SetTop(int top)
{
    rect.bottom = clampedEdge(std::int64_t(rect.bottom) + top - rect.top);
    rect.top = top;
}

void CHotspot::SetWidth(int width)
{
    // The width is added to the current left edge; the left edge itself never moves here.
    rect.right = clampedEdge(std::int64_t(rect.left) + width);
}
void CHotspot::SetHeight(int height)
{
    rect.bottom = clampedEdge(std::int64_t(rect.top) + height);
}

void CHotspot::Paint(gdi::Dc& dc, gdi::Point offset) const
{
    // Only state 2 uses the selected look; states 0 and 1 and any other value draw deselected.
    const HotspotLook& look = state == kHotspotSelected ? selected : deselected;

    gdi::Brush brush;
    brush.style = look.brush.style;
    brush.color = look.brush.colour;
    brush.hatch = look.brush.hatch;
    const gdi::Brush oldBrush = dc.selectBrush(brush);
    const gdi::Pen oldPen = dc.selectPen(gdi::Pen{look.pen.style, look.pen.width, look.pen.colour});

    const TextStyleFont style = textStyleFont(look.textStyle);
    gdi::LogFont font;
    font.height = look.textSize;
    font.weight = style.weight;
    font.italic = style.italic;
    font.underline = style.underline;
    font.charSet = 0; // ANSI
    font.faceName = look.fontName;
    const gdi::LogFont oldFont = dc.selectFont(font);
    const gdi::ColorRef oldTextColour = dc.setTextColor(look.textColour);
    const int oldMode = dc.setBkMode(gdi::TRANSPARENT);

    gdi::Rect r = movedRect(rect, offset);
    switch (shape) {
    case kShapeRectangle: dc.rectangle(r.left, r.top, r.right, r.bottom); break;
    case kShapeEllipse: dc.ellipse(r.left, r.top, r.right, r.bottom); break;
    case kShapeDiamond: {
        // The half-difference is taken in 64 bits because right - left can exceed int: for left
        // -2000000000 and right 2000000000 the centre is 0, with no overflow.
        const int cx = int(r.left + (std::int64_t(r.right) - r.left) / 2);
        const int cy = int(r.top + (std::int64_t(r.bottom) - r.top) / 2);
        const std::array<gdi::Point, 4> corners{{{cx, r.top}, {r.right, cy}, {cx, r.bottom}, {r.left, cy}}};
        dc.polygon(corners);
        break;
    }
    default: break;
    }
    // The label is drawn after the outline, so it lies on top of the fill, inside the moved
    // rectangle.
    dc.drawText(QString::fromStdString(displayText), r, gdi::DT_CENTER | gdi::DT_VCENTER | gdi::DT_SINGLELINE);

    dc.selectFont(oldFont);
    dc.setTextColor(oldTextColour);
    dc.setBkMode(oldMode);
    dc.selectBrush(oldBrush);
    dc.selectPen(oldPen);
}

} // namespace vantor::viewer
