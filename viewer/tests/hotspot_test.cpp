// Hotspots on a picture: SubIDs per ID, hit testing (edges, state 0, overlap), state and position
// queries, and what painting puts on the pixels (shapes, looks, text styles).
#include "viewer/picture.h"

#include "gdi/dc.h"
#include "gdi/testing/gdi_test_support.h"

#include <gtest/gtest.h>

#include <climits>

namespace vantor::viewer {
namespace {

using gdi::testing::pixel;
using gdi::testing::whiteImage;

// Builds a hotspot with only an id, a rectangle and a state, so that each test sets just what it
// checks; the state defaults to deselected.
std::unique_ptr<CHotspot> hotspot(const std::string& id, gdi::Rect rect, int state = kHotspotDeselected)
{
    auto h = std::make_unique<CHotspot>();
    h->id = id;
    h->rect = rect;
    h->state = state;
    return h;
}

// SubIDs are counted per id, with case kept: the three "12"s get 0, 1 and 2, while "a" and "A"
// count apart, so the second "a" gets 1 and "A" gets 0.
TEST(HotspotTest, SubIdsCountPerIdAndIdsKeepTheirCase)
{
    CPicture picture;
    for (const char* id : {"12", "12", "12", "13", "a", "A", "a"})
        ASSERT_EQ(picture.AddHotspot(hotspot(id, {0, 0, 10, 10})), 0);
    // A null hotspot is refused with -1, where each real one gives 0.
    EXPECT_EQ(picture.AddHotspot(nullptr), -1);
    std::vector<std::pair<std::string, int>> got;
    for (const auto& h : picture.hotspots())
        got.emplace_back(h->id, h->subId);
    EXPECT_EQ(got, (std::vector<std::pair<std::string, int>>{
                       {"12", 0}, {"12", 1}, {"12", 2}, {"13", 0}, {"a", 0}, {"A", 0}, {"a", 1}}));
    // ("a", 1) is the seventh hotspot added, index 6, and "A" has no SubID 1, so it finds none.
    EXPECT_EQ(picture.GetHotSpot("a", 1), picture.hotspots()[6].get());
    EXPECT_EQ(picture.GetHotSpot("A", 1), nullptr);
    // The 2 is the number of hotspots set: both "a" ones, not "A".
    EXPECT_EQ(picture.SetHotspotState("a", kHotspotSelected), 2);
    int state = -1;
    EXPECT_EQ(picture.GetHotspotState("A", &state), 0);
    EXPECT_EQ(state, kHotspotDeselected);
}

// After SubID 0 is deleted, one "5" is left, with SubID 1; the next one gets 2, one past the
// highest, where a count of the "5"s would give 1 again.
TEST(HotspotTest, SubIdFollowsTheHighestEvenAfterADeletion)
{
    CPicture picture;
    picture.AddHotspot(hotspot("5", {0, 0, 1, 1}));
    picture.AddHotspot(hotspot("5", {0, 0, 1, 1}));
    const CHotspot* first = picture.hotspots()[0].get();
    std::unique_ptr<CHotspot> removed = picture.DeleteHotspot(first);
    ASSERT_TRUE(removed);
    // The pointer is only compared here: the hotspot is no longer listed, so nothing is removed
    // and null comes back.
    EXPECT_EQ(picture.DeleteHotspot(first), nullptr); // no longer in the list
    picture.AddHotspot(hotspot("5", {0, 0, 1, 1}));
    EXPECT_EQ(picture.hotspots().back()->subId, 2);
}

// The last hotspot added is tested first, so "over" wins where the two overlap; "inactive" covers
// the whole picture but, in state 0, is never hit.
TEST(HotspotTest, HitTestWalksFromTheLastAndSkipsInactive)
{
    CPicture picture;
    picture.AddHotspot(hotspot("under", {10, 10, 50, 50}));
    picture.AddHotspot(hotspot("over", {30, 30, 70, 70}));
    picture.AddHotspot(hotspot("inactive", {0, 0, 100, 100}, kHotspotInactive));
    struct Case {
        gdi::Point p;
        const char* expected; // null: no hit
    } cases[] = {
        {{40, 40}, "over"},                       // overlap: the later one
        {{20, 20}, "under"}, {{50, 20}, "under"}, // right edge
        {{10, 10}, "under"},                      // top-left corner
        {{70, 70}, "over"},                       // bottom-right corner
        {{71, 70}, nullptr},                      // only the inactive one
        {{5, 5}, nullptr},
    };
    for (const Case& c : cases) {
        const CHotspot* hit = picture.HotspotHit(c.p);
        if (c.expected)
            EXPECT_TRUE(hit && hit->id == c.expected) << c.p.x << "," << c.p.y;
        else
            EXPECT_EQ(hit, nullptr) << c.p.x << "," << c.p.y;
    }
}

// An unknown id gives a rectangle of -1s and state -1, leaves the caller's state as it was, and
// setting its state changes 0 hotspots.
TEST(HotspotTest, QueriesOfAnUnknownIdAndStateSetters)
{
    CPicture picture;
    picture.AddHotspot(hotspot("1", {1, 2, 3, 4}));
    picture.AddHotspot(hotspot("1", {5, 6, 7, 8}));
    EXPECT_EQ(picture.GetHotspotPosition("9"), (gdi::Rect{-1, -1, -1, -1}));
    int state = 77;
    EXPECT_EQ(picture.GetHotspotState("9", &state), -1);
    EXPECT_EQ(state, 77);
    EXPECT_EQ(picture.GetHotspotPosition("1"), (gdi::Rect{1, 2, 3, 4}));
    EXPECT_EQ(picture.SetAllHotspotStates(kHotspotSelected), 2);
    EXPECT_EQ(picture.SetHotspotState("9", 0), 0);

    CHotspot h;
    h.rect = {10, 20, 30, 60};
    // Moving an edge keeps the size: the 20-wide box 10..30 moved to 15 spans 15..35, and the
    // 40-high one 20..60 moved to 0 spans 0..40.
    h.SetLeft(15);
    h.SetTop(0);
    EXPECT_EQ(h.rect, (gdi::Rect{15, 0, 35, 40}));
    // Width and height set the far edge from the near one: 15 + 5 = 20 and 0 + 6 = 6.
    h.SetWidth(5);
    h.SetHeight(6);
    EXPECT_EQ(h.rect, (gdi::Rect{15, 0, 20, 6}));
}

// A host may give any left, top, width and height: an edge that would pass the end of int stops
// there, and a far edge that stays within int keeps the size exactly.
TEST(HotspotTest, PositionSettersStopAFarEdgeAtTheEndOfInt)
{
    // Each case reaches past INT_MAX or INT_MIN or just up to it: 2147483000 + 1012 would pass
    // INT_MAX (2147483647, 647 more) and stops there, while -1 + INT_MAX = INT_MAX - 1 fits
    // exactly and is kept.
    constexpr int kMax = INT_MAX, kMin = INT_MIN;
    enum Setter { kLeft, kTop, kWidth, kHeight };
    struct Case {
        const char* name;
        gdi::Rect before;
        Setter setter;
        int value;
        gdi::Rect after;
    };
    // The backwards box is -200 wide, so INT_MIN - 200 stops at INT_MIN; the widest box moved back
    // keeps its width INT_MAX - 5, giving -1 + INT_MAX - 5 = INT_MAX - 6.
    const Case cases[] = {
        {"a width from a left near the end", {2147483000, 0, 2147483000, 0}, kWidth, 1012, {2147483000, 0, kMax, 0}},
        {"a width that just reaches the end", {2147483000, 0, 2147483000, 0}, kWidth, 647, {2147483000, 0, kMax, 0}},
        {"the widest from -1", {-1, 0, -1, 0}, kWidth, kMax, {-1, 0, kMax - 1, 0}},
        {"the most negative width from 1", {1, 0, 1, 0}, kWidth, kMin, {1, 0, kMin + 1, 0}},
        {"the most negative width from -1", {-1, 0, -1, 0}, kWidth, kMin, {-1, 0, kMin, 0}},
        {"a height from a top near the end", {0, 2147483000, 0, 2147483000}, kHeight, 1012, {0, 2147483000, 0, kMax}},
        {"a negative height from the start", {0, kMin, 0, kMin}, kHeight, -1, {0, kMin, 0, kMin}},
        {"a left near the end of a 113-wide box", {0, 0, 113, 0}, kLeft, 2147483646, {2147483646, 0, kMax, 0}},
        {"the last left of a 113-wide box", {0, 0, 113, 0}, kLeft, 2147483534, {2147483534, 0, kMax, 0}},
        {"the first left of a box", {10, 0, 110, 0}, kLeft, kMin, {kMin, 0, kMin + 100, 0}},
        {"a left of a box that is drawn backwards", {100, 0, -100, 0}, kLeft, kMin, {kMin, 0, kMin, 0}},
        {"the widest box moved right", {-1, 0, kMax - 1, 0}, kLeft, 5, {5, 0, kMax, 0}},
        {"the widest box moved back", {5, 0, kMax, 0}, kLeft, -1, {-1, 0, kMax - 6, 0}},
        {"a top near the end of a tall box", {0, 0, 0, 22}, kTop, kMax, {0, kMax, 0, kMax}},
        {"the first top of a tall box", {0, 0, 0, 22}, kTop, kMin, {0, kMin, 0, kMin + 22}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CHotspot h;
        h.rect = c.before;
        switch (c.setter) {
        case kLeft: h.SetLeft(c.value); break;
        case kTop: h.SetTop(c.value); break;
        case kWidth: h.SetWidth(c.value); break;
        case kHeight: h.SetHeight(c.value); break;
        }
        EXPECT_EQ(h.rect, c.after);
    }
}

// Style bit 1 makes the weight 700, bit 2 italic and bit 4 underlined; 6 and -1, outside 0 to 5,
// give the plain font.
TEST(HotspotTest, TextStyleTable)
{
    struct Case {
        int style, weight;
        bool italic, underline;
    } cases[] = {{0, 400, false, false}, {1, 700, false, false}, {2, 400, true, false},  {3, 700, true, false},
                 {4, 400, false, true},  {5, 700, false, true},  {6, 400, false, false}, {-1, 400, false, false}};
    for (const Case& c : cases) {
        const TextStyleFont f = textStyleFont(c.style);
        EXPECT_EQ(f.weight, c.weight) << c.style;
        EXPECT_EQ(f.italic, c.italic) << c.style;
        EXPECT_EQ(f.underline, c.underline) << c.style;
    }
}

// Paints one hotspot onto a 120 x 80 white picture; the offset is added to where it is drawn.
QImage paintOne(const CHotspot& h, gdi::Point offset = {0, 0})
{
    QImage image = whiteImage(120, 80);
    gdi::Dc dc(image);
    h.Paint(dc, offset);
    return image;
}

// A 100 x 60 box centred at (60, 40): deselected is a blue outline over a hollow brush, selected a
// green outline over solid red.
CHotspot outlined(std::uint32_t shape)
{
    CHotspot h;
    h.rect = {10, 10, 110, 70};
    h.shape = shape;
    h.deselected.brush.style = gdi::BS_NULL;
    h.deselected.pen = {gdi::PS_SOLID, 1, 0, gdi::rgb(0, 0, 255)};
    h.selected.brush = {gdi::BS_SOLID, gdi::rgb(255, 0, 0), 0};
    h.selected.pen = {gdi::PS_SOLID, 1, 0, gdi::rgb(0, 128, 0)};
    return h;
}

TEST(HotspotTest, ShapesAndLooksOnThePixels)
{
    const QColor blue(0, 0, 255), white(255, 255, 255), red(255, 0, 0);
    // Rectangle: the outline on the edges, the inside untouched by a hollow brush.
    const QImage rect = paintOne(outlined(kShapeRectangle));
    EXPECT_EQ(pixel(rect, 10, 40), blue);
    EXPECT_EQ(pixel(rect, 60, 10), blue);
    EXPECT_EQ(pixel(rect, 60, 40), white);
    // Diamond: touches the middle of each side (centre 60, 40), not the corners.
    const QImage diamond = paintOne(outlined(kShapeDiamond));
    EXPECT_EQ(pixel(diamond, 60, 10), blue);
    EXPECT_EQ(pixel(diamond, 10, 40), blue);
    // The bottom and right corners of the diamond may be drawn on the box's last pixel or one past
    // it, so either is taken.
    EXPECT_TRUE(pixel(diamond, 60, 69) == blue || pixel(diamond, 60, 70) == blue);
    EXPECT_TRUE(pixel(diamond, 109, 40) == blue || pixel(diamond, 110, 40) == blue);
    EXPECT_EQ(pixel(diamond, 11, 11), white);
    // Ellipse: the sides' middles, not the corners.
    const QImage ellipse = paintOne(outlined(kShapeEllipse));
    EXPECT_EQ(pixel(ellipse, 60, 10), blue);
    EXPECT_EQ(pixel(ellipse, 11, 11), white);
    // Other shapes: no outline.
    EXPECT_TRUE(gdi::testing::inkedBox(paintOne(outlined(7))).isNull());
    // State 2 takes the selected look; the offset moves the drawing.
    CHotspot selected = outlined(kShapeRectangle);
    selected.state = kHotspotSelected;
    // With an offset of -5 the left edge at 10 is drawn at 5, in the selected green, and x 55 lies
    // inside the red fill.
    const QImage sel = paintOne(selected, {-5, 0});
    EXPECT_EQ(pixel(sel, 55, 40), red);
    EXPECT_EQ(pixel(sel, 5, 40), QColor(0, 128, 0));
    // State 0 is drawn like state 1.
    CHotspot inactive = outlined(kShapeRectangle);
    inactive.state = kHotspotInactive;
    // The whole picture of an inactive hotspot equals the deselected one.
    EXPECT_EQ(paintOne(inactive), rect);
}

// Counts the pixels darker than mid grey, from row fromRow down.
int darkPixels(const QImage& image, int fromRow = 0)
{
    int n = 0;
    for (int y = fromRow; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += qGray(image.pixel(x, y)) < 128;
    return n;
}

TEST(HotspotTest, TextStyleFiveIsBoldAndUnderlined)
{
    // Shape 99 draws no outline, so only the text inks the picture.
    const auto text = [](int style) {
        CHotspot h;
        h.rect = {0, 0, 120, 80};
        h.shape = 99;
        h.displayText = "IIII";
        h.deselected.textStyle = style;
        h.deselected.textSize = 30;
        h.deselected.fontName = "Arial";
        return paintOne(h);
    };
    const QImage plain = text(0), boldUnderlined = text(5), bold = text(1);
    const QRect plainBox = gdi::testing::inkedBox(plain), styledBox = gdi::testing::inkedBox(boldUnderlined);
    ASSERT_FALSE(plainBox.isNull());
    // Bold strokes ink more than a quarter more dark pixels than plain ones.
    EXPECT_GT(darkPixels(bold), darkPixels(plain) * 5 / 4);               // heavier strokes
    // The underline reaches below the lowest ink of the same text bold only.
    EXPECT_GT(styledBox.bottom(), gdi::testing::inkedBox(bold).bottom()); // a line under the glyphs
    // Centred in the rectangle.
    EXPECT_NEAR(plainBox.center().x(), 60, 3);
    EXPECT_NEAR(plainBox.center().y(), 40, 6);
}

} // namespace
} // namespace vantor::viewer
