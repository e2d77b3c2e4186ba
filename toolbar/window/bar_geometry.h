// The toolbar's geometry without Qt: cell widths, the size of the strip and of the window, the button
// under a screen point, keeping the window on the screen, and where a tool tip goes. Positions that
// the toolbar remembers are twips (1440 per logical inch); everything on the screen is pixels. All
// sums are 32-bit, so a bar far to the right of a wide screen is found like any other.
#pragma once

#include "toolbar/core/toolbar.h"

#include <string>
#include <vector>

namespace wexo {

// The screen the bar lives on, in pixels, with its twips per pixel (15 at 96 DPI).
struct ScreenMetrics {
    int width = 1024;
    int height = 768;
    double pixelTwips = 15;

    static double twipsPerPixel(double logicalDpi) { return logicalDpi > 0 ? 1440.0 / logicalDpi : 15.0; }
};

inline constexpr int kSpacerWidth = 8;
// The drop-down cell is a program cell with an arrow to its right.
inline constexpr int kArrowWidth = 12;
// The raised panel's bevel; the strip sits one pixel inside it and the panel is three bevels larger.
inline constexpr int kBevel = 3;
inline constexpr int kStripInset = kBevel + 1;
// The strip's border: its cells start one pixel in from its left and top.
inline constexpr int kCellInset = 1;

// A program cell is square: the picture with four pixels all round.
inline int cellHeight(int iconSize)
{
    return iconSize + 8;
}
int cellWidth(std::int16_t style, int iconSize);

struct BarSize {
    int stripWidth = 0;
    int stripHeight = 0;
    int windowWidth = 0;
    int windowHeight = 0;
};
BarSize barSize(const std::vector<BarButton>& buttons, int iconSize);

// The key of the button under the cursor (pixels on the screen) and the tool tip's place: the
// button's horizontal centre over a program or the drop-down, else the cursor, in twips. Over a
// spacer, the border or outside the strip the key is empty.
struct ButtonHit {
    std::string key;
    double curX = 0;
    double curY = 0;
};
ButtonHit overButtonAppKey(const std::vector<BarButton>& buttons, int iconSize, double pixelTwips, int windowLeft,
                           int windowTop, int cursorX, int cursorY);

// The cell at a strip pixel x (strip coordinates, border included), or -1; `onArrow` tells whether x
// is on the drop-down cell's arrow.
int cellAt(const std::vector<BarButton>& buttons, int iconSize, int x, bool* onArrow = nullptr);

// Pulls a position (twips) back so that a window of this size (pixels) lies on the screen: left first,
// then top; a negative position becomes 0, also for a window larger than the screen.
void keepOnScreen(double& left, double& top, int width, int height, const ScreenMetrics& screen);
// The same for a window position in pixels (after a drag).
void keepOnScreen(int& left, int& top, int width, int height, const ScreenMetrics& screen);

// Where a tool tip of this size (pixels) goes: centred on mx, its top 90 twips above the bottom of
// the thing it belongs to (top my, height mh, twips); pulled onto the screen, and above the thing
// when it would leave the bottom. Returns the top-left corner in twips.
struct TipPlace {
    double left = 0;
    double top = 0;
};
TipPlace placeTip(int width, int height, double mx, double my, double mh, const ScreenMetrics& screen);

} // namespace wexo
