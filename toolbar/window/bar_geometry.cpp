/*
 * Pure layout arithmetic for the toolbar, shared by painting, hit tests and window placement, with
 * no state of its own. cellWidth is the one source of a cell's width: barSize, overButtonAppKey
 * and cellAt each walk the buttons left to right and add up those widths, so the painted strip and
 * both hit tests agree. overButtonAppKey works in twips from a cursor in screen pixels, while
 * cellAt works in strip pixels. The keepOnScreen pair and placeTip clamp rectangles onto a
 * ScreenMetrics screen.
 */
#include "toolbar/window/bar_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace wexo {

namespace {

// Rounds to the nearest whole twip, e.g. 4 pixels at 15 twips per pixel give 60.
std::int32_t twips(double pixels, double pixelTwips)
{
    return static_cast<std::int32_t>(std::lround(pixels * pixelTwips));
}

} // namespace

// With iconSize 32 a program or group cell is 40 wide, a drop-down 52 (40 plus its 12-pixel
// arrow), and a spacer 8 whatever the icon size.
int cellWidth(std::int16_t style, int iconSize)
{
    switch (style) {
    case kSpacerButton: return kSpacerWidth;
    case kDropDownButton: return cellHeight(iconSize) + kArrowWidth;
    default: return cellHeight(iconSize);
    }
}

// For a program, a spacer and a drop-down at iconSize 32: the strip is 40+8+52 = 100 by 40+2 = 42,
// and the window is 109 by 51.
BarSize barSize(const std::vector<BarButton>& buttons, int iconSize)
{
    BarSize size;
    for (const auto& button : buttons)
        size.stripWidth += cellWidth(button.style, iconSize);
    size.stripHeight = cellHeight(iconSize) + 2 * kCellInset;
    size.windowWidth = size.stripWidth + 3 * kBevel;
    size.windowHeight = size.stripHeight + 3 * kBevel;
    return size;
}

ButtonHit overButtonAppKey(const std::vector<BarButton>& buttons, int iconSize, double pixelTwips, int windowLeft,
                           int windowTop, int cursorX, int cursorY)
{
    // When no button is hit, curX and curY stay the cursor converted to twips.
    ButtonHit hit;
    hit.curX = cursorX * pixelTwips;
    hit.curY = cursorY * pixelTwips;
    const BarSize size = barSize(buttons, iconSize);
    // The strip's left edge is 4 pixels inside the window. Its top is taken 2 pixels further down,
    // past the strip border, so the test covers only the row of cells.
    const std::int32_t left = twips(windowLeft + kStripInset, pixelTwips);
    const std::int32_t right = left + twips(size.stripWidth, pixelTwips);
    const std::int32_t top = twips(windowTop + kStripInset + kCellInset + 1, pixelTwips);
    const std::int32_t bottom = top + twips(cellHeight(iconSize), pixelTwips);
    // The comparisons are strict, so a cursor exactly on an edge counts as outside.
    if (!(hit.curX > left && hit.curX < right && hit.curY > top && hit.curY < bottom))
        return hit;
    // Each cell's right edge is accumulated, and the first edge beyond the cursor marks its cell.
    // With windowLeft 100, 15 twips per pixel and iconSize 32: left is 1560 and the first cell's
    // right edge is 1575+600 = 2175. A cursor at 130 pixels (1950) hits it, and curX becomes
    // 2175-300 = 1875.
    std::int32_t x = left + twips(kCellInset, pixelTwips);
    for (const auto& button : buttons) {
        const std::int32_t width = twips(cellWidth(button.style, iconSize), pixelTwips);
        x += width;
        if (hit.curX < x) {
            // A spacer or any other style ends the walk with the key left empty. A drop-down
            // counts over its whole width, arrow included.
            if (button.style == 0 || button.style == kGroupButton || button.style == kDropDownButton) {
                hit.key = button.key;
                hit.curX = x - width / 2.0;
            }
            break;
        }
    }
    return hit;
}

// Walks in strip pixels from the 1-pixel border. With iconSize 32 and buttons [program,
// drop-down]: x 0 gives -1, x 1..40 gives 0, x 41..92 gives 1 (on the arrow from 81), and x 93 or
// more gives -1.
int cellAt(const std::vector<BarButton>& buttons, int iconSize, int x, bool* onArrow)
{
    if (onArrow)
        *onArrow = false;
    int right = kCellInset;
    if (x < right)
        return -1;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const int width = cellWidth(buttons[i].style, iconSize);
        right += width;
        if (x < right) {
            if (onArrow && buttons[i].style == kDropDownButton)
                *onArrow = x >= right - kArrowWidth;
            return static_cast<int>(i);
        }
    }
    return -1;
}

// When the bar is wider than the screen, maxLeft is negative. For 1100 pixels on 1024, left first
// becomes -1140 and the final max puts it back at 0.
void keepOnScreen(double& left, double& top, int width, int height, const ScreenMetrics& screen)
{
    if (left < 0)
        left = 0;
    const double maxLeft = (screen.width - width) * screen.pixelTwips;
    if (maxLeft < left)
        left = maxLeft;
    if (top < 0)
        top = 0;
    const double maxTop = (screen.height - height) * screen.pixelTwips;
    if (maxTop < top)
        top = maxTop;
    // A bar larger than the screen keeps its left and top on it, where the programs begin.
    left = std::max(left, 0.0);
    top = std::max(top, 0.0);
}

// Unlike the twips version, this checks the bottom before the right; the final max again keeps an
// oversized bar's corner at 0.
void keepOnScreen(int& left, int& top, int width, int height, const ScreenMetrics& screen)
{
    if (left < 0)
        left = 0;
    if (top < 0)
        top = 0;
    if (top + height > screen.height)
        top = screen.height - height;
    if (left + width > screen.width)
        left = screen.width - width;
    left = std::max(left, 0);
    top = std::max(top, 0);
}

// At 15 twips per pixel, a 100 by 20 tip is 1500 by 300 twips. With mx 3000, my 9000 and mh 600 it
// goes to left 2250, top 9510. Had that overrun the bottom, its top would be 9000+90-300 = 8790,
// so it ends 90 twips below the thing's top.
TipPlace placeTip(int width, int height, double mx, double my, double mh, const ScreenMetrics& screen)
{
    const double p = screen.pixelTwips;
    const double w = width * p;
    const double h = height * p;
    const double screenWidth = screen.width * p;
    const double screenHeight = screen.height * p;
    TipPlace place{mx - w / 2, my + mh - 90};
    if (place.left < 0)
        place.left = 0;
    if (place.left + w > screenWidth)
        place.left = screenWidth - w;
    if (place.top < 0)
        place.top = 0;
    if (place.top + h > screenHeight)
        place.top = my + 90 - h;
    return place;
}

} // namespace wexo
