// The bar's sizes, the button under the cursor, keeping the bar on the screen and placing tool tips,
// with the figures worked out by hand from the cell sizes (a program cell IconSize + 8 square, the
// drop-down 12 wider, spacers 8) and 15 twips per pixel at 96 DPI.
#include "toolbar/window/bar_geometry.h"

#include <gtest/gtest.h>

namespace wexo {
namespace {

// At icon size 32 the cells are 8, 40, 40, 52 and 8 pixels wide, so on the strip's x axis (border
// at 0) A spans 9 to 48, B 49 to 88, the drop-down 89 to 140 and the last spacer 141 to 148.
const std::vector<BarButton> kTwoPrograms = {{"S1", kSpacerButton},
                                             {"A", kGroupButton},
                                             {"B", kGroupButton},
                                             {"MINIMIZE", kDropDownButton},
                                             {"S4", kSpacerButton}};

TEST(BarGeometry, SizesOfStripAndWindow)
{
    const struct {
        int iconSize;
        BarSize expected;
    } cases[] = {{32, {148, 42, 157, 51}}, {20, {112, 30, 121, 39}}, {48, {8 + 56 + 56 + 68 + 8, 58, 205, 67}}};
    for (const auto& c : cases) {
        const BarSize size = barSize(kTwoPrograms, c.iconSize);
        EXPECT_EQ(size.stripWidth, c.expected.stripWidth) << c.iconSize;
        EXPECT_EQ(size.stripHeight, c.expected.stripHeight) << c.iconSize;
        EXPECT_EQ(size.windowWidth, c.expected.windowWidth) << c.iconSize;
        EXPECT_EQ(size.windowHeight, c.expected.windowHeight) << c.iconSize;
    }
}

TEST(BarGeometry, OverButtonAppKeyFindsTheCellBySummedWidths)
{
    // Cursor rows inside the cells: the strip sits 4 pixels into the window, its cells 1 further.
    const int top = 100;
    const int row = top + 4 + 20;
    const struct {
        const char* what;
        int windowLeft;
        double pixelTwips;
        int stripX;
        int cursorY;
        const char* key;
        // A hit gives the horizontal centre of the program cell, converted to twips, instead of
        // the cursor's x; a miss gives the cursor's x. A's centre is 9 + 40/2 = 29 and the
        // drop-down's is 89 + 52/2 = 115.
        double curX; // twips
    } cases[] = {
        {"the first spacer", 500, 15, 5, row, "", (500 + 4 + 5) * 15.0},
        {"the border", 500, 15, 0, row, "", (500 + 4) * 15.0},
        {"the first program", 500, 15, 20, row, "A", (500 + 4 + 29) * 15.0},
        {"the first program's last pixel", 500, 15, 48, row, "A", (500 + 4 + 29) * 15.0},
        {"the second program's first pixel", 500, 15, 49, row, "B", (500 + 4 + 69) * 15.0},
        {"the drop-down's arrow", 500, 15, 1 + 8 + 80 + 50, row, "MINIMIZE", (500 + 4 + 115) * 15.0},
        {"the last spacer", 500, 15, 145, row, "", (500 + 4 + 145) * 15.0},
        {"above the cells", 500, 15, 20, top + 4 + 1, "", (500 + 4 + 20) * 15.0},
        {"below the cells", 500, 15, 20, top + 4 + 2 + 40, "", (500 + 4 + 20) * 15.0},
        // 40,000 twips: beyond what 16-bit twips can count.
        {"the last program far right", 2667, 15, 69, row, "B", (2667 + 4 + 69) * 15.0},
        {"the drop-down at 3683", 3683, 15, 100, row, "MINIMIZE", (3683 + 4 + 115) * 15.0},
        {"288 DPI", 500, 5, 20, row, "A", (500 + 4 + 29) * 5.0},
    };
    for (const auto& c : cases) {
        const ButtonHit hit =
            overButtonAppKey(kTwoPrograms, 32, c.pixelTwips, c.windowLeft, top, c.windowLeft + 4 + c.stripX, c.cursorY);
        EXPECT_EQ(hit.key, c.key) << c.what;
        EXPECT_DOUBLE_EQ(hit.curX, c.curX) << c.what;
        // The vertical coordinate is always the cursor row in twips, hit or not.
        EXPECT_DOUBLE_EQ(hit.curY, c.cursorY * c.pixelTwips) << c.what;
    }
}

TEST(BarGeometry, CellAtTellsTheDropDownsArrow)
{
    bool arrow = true;
    // Column 0 is the border and 149 is past the last spacer; both give -1.
    EXPECT_EQ(cellAt(kTwoPrograms, 32, 0, &arrow), -1);
    EXPECT_EQ(cellAt(kTwoPrograms, 32, 1, &arrow), 0);
    EXPECT_EQ(cellAt(kTwoPrograms, 32, 9, &arrow), 1);
    EXPECT_FALSE(arrow);
    EXPECT_EQ(cellAt(kTwoPrograms, 32, 89 + 39, &arrow), 3);
    EXPECT_FALSE(arrow);
    // The drop-down's arrow is its last 12 pixels, from 129 to 140; column 128 is still its button
    // part.
    EXPECT_EQ(cellAt(kTwoPrograms, 32, 89 + 40, &arrow), 3);
    EXPECT_TRUE(arrow);
    EXPECT_EQ(cellAt(kTwoPrograms, 32, 149, &arrow), -1);
}

TEST(BarGeometry, RememberedPositionIsKeptOnTheScreen)
{
    const ScreenMetrics screen{3840, 1080, 15};
    const struct {
        double left, top;
        int width, height;
        double expectedLeft, expectedTop;
    } cases[] = {
        {99999, -5, 157, 51, 55245, 0},
        {-300, 99999, 157, 51, 0, (1080 - 51) * 15.0},
        {1500, 1500, 157, 51, 1500, 1500},
        // Wider than the screen: its left part stays on it.
        {1500, 0, 4000, 51, 0, 0},
    };
    for (const auto& c : cases) {
        double left = c.left;
        double top = c.top;
        keepOnScreen(left, top, c.width, c.height, screen);
        EXPECT_DOUBLE_EQ(left, c.expectedLeft) << c.left << "," << c.top;
        EXPECT_DOUBLE_EQ(top, c.expectedTop) << c.left << "," << c.top;
    }
}

TEST(BarGeometry, TipsGoBelowTheButtonCentreAndStayOnTheScreen)
{
    const ScreenMetrics screen{3840, 1080, 15};
    const double barHeight = 51 * 15;
    const struct {
        const char* what;
        double mx, my;
        double left, top;
    } cases[] = {
        // 60 x 20 pixels = 900 x 300 twips.
        {"centred", 15000, 1500, 15000 - 450, 1500 + barHeight - 90},
        {"rightmost", 3840 * 15 - 100, 1500, 3840 * 15 - 900, 1500 + barHeight - 90},
        {"leftmost", 100, 1500, 0, 1500 + barHeight - 90},
        {"at the bottom: above the button", 15000, (1080 - 51) * 15, 15000 - 450, (1080 - 51) * 15 + 90 - 300},
        {"above the screen", 15000, -2000, 15000 - 450, 0},
    };
    for (const auto& c : cases) {
        const TipPlace place = placeTip(60, 20, c.mx, c.my, barHeight, screen);
        EXPECT_DOUBLE_EQ(place.left, c.left) << c.what;
        EXPECT_DOUBLE_EQ(place.top, c.top) << c.what;
    }
}

} // namespace
} // namespace wexo
