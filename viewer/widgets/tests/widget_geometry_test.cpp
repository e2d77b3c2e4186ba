// The geometry solver and the button strip, with values worked out by hand from the rules: strengths,
// sibling and parent attachments with margins and the strip reserve, percentages of the inner
// extent, caching against the process-wide change counter, and the strip's cells.
#include "widget_fixture.h"

#include <QWidget>

namespace vantor::viewer::testing {
namespace {

using GeometryTest = WidgetTest;

// The expected strengths are explicit 16, first attachment 8, default 4, second attachment 2 and
// nothing 0. A component derived from two others here has the bitwise OR of their strengths. That
// gives 16 | 16 = 16 for right = 7 + 30, and 4 | 2 = 6 for left = 300 - 44.
TEST_F(GeometryTest, StrengthsOfTheWaysAComponentIsGiven)
{
    makeRoot(300, 200);
    GW_CWidget* sibling =
        makeWidget(m_root, {{attr::kLeft, 0}, {attr::kTop, 0}, {attr::kWidth, 100}, {attr::kHeight, 20}});
    // Created without realizing; each case clears and sets its values directly.
    auto* w = new GW_CWidget(m_root, 1);
    struct Case {
        const char* what;
        std::vector<AttrPair> pairs;
        int component;
        int strength;
        int value;
    };
    const std::vector<Case> cases = {
        {"explicit", {{attr::kLeft, 7}}, geo::kLeft, 16, 7},
        {"derived from two explicit", {{attr::kLeft, 7}, {attr::kWidth, 30}}, geo::kRight, 16, 37},
        {"first attachment", {{attr::kFirstAttachment + geo::kLeft, ptrValue(sibling)}}, geo::kLeft, 8, 100},
        {"default", {{attr::kDefaultWidth, 44}}, geo::kWidth, 4, 44},
        {"second attachment", {{attr::kSecondAttachment + geo::kRight, 16}}, geo::kRight, 2, 300},
        {"derived from default and second",
         {{attr::kDefaultWidth, 44}, {attr::kSecondAttachment + geo::kRight, 16}},
         geo::kLeft,
         6,
         256},
        {"nothing", {}, geo::kLeft, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears every position and size, both defaults and the 12 attachment ids, so nothing from
        // the previous case is used.
        for (int id = attr::kLeft; id <= attr::kHeight; ++id)
            w->SetValue(id, kNotSet, 0);
        for (int id : {attr::kDefaultWidth, attr::kDefaultHeight})
            w->SetValue(id, kNotSet, 0);
        for (int id = attr::kFirstAttachment; id < attr::kFirstAttachment + 12; ++id)
            w->SetValue(id, kNotSet, 0);
        for (const AttrPair& p : c.pairs)
            w->SetValue(p.id, p.value, 0);
        int value = 0;
        EXPECT_EQ(w->Resolve(c.component, &value, geo::kPixels), c.strength);
        // A zero strength leaves the value undefined, so it is only checked when resolved.
        if (c.strength) {
            EXPECT_EQ(value, c.value);
        }
    }
    delete w;
}

// Attaching to a sibling takes its facing edge plus the parent's margin: left 100 + 4 = 104 and
// top 80 + 3 = 83. The far edges take it minus the margin: right 40 - 4 = 36 and bottom 50 - 3 =
// 47. All resolve at strength 8.
TEST_F(GeometryTest, SiblingAttachmentAddsTheParentsMargin)
{
    makeRoot(300, 200, {{attr::kMarginX, 4}, {attr::kMarginY, 3}});
    GW_CWidget* a = makeWidget(m_root, {{attr::kLeft, 40}, {attr::kTop, 50}, {attr::kRight, 100}, {attr::kBottom, 80}});
    GW_CWidget* b = makeWidget(m_root, {{attr::kFirstAttachment + geo::kLeft, ptrValue(a)},
                                        {attr::kFirstAttachment + geo::kTop, ptrValue(a)},
                                        {attr::kFirstAttachment + geo::kRight, ptrValue(a)},
                                        {attr::kFirstAttachment + geo::kBottom, ptrValue(a)}});
    int v = 0;
    EXPECT_EQ(b->Resolve(geo::kLeft, &v, geo::kPixels), 8);
    EXPECT_EQ(v, 104);
    EXPECT_EQ(resolved(b, geo::kTop), 83);
    EXPECT_EQ(resolved(b, geo::kRight), 36);
    EXPECT_EQ(resolved(b, geo::kBottom), 47);
    // The attachment reads back as the sibling's pointer value.
    EXPECT_EQ(b->GetValueOf(attr::kFirstAttachment + geo::kLeft), ptrValue(a));
}

// Percentages are of the parent's extent: 50 percent of 200 gives width 100 and 10 percent gives
// left 20, while GetValueOf keeps returning percent.
TEST_F(GeometryTest, PercentUnitsAreReadAndWrittenInPercent)
{
    makeRoot(200, 100);
    GW_CWidget* w = makeWidget(m_root, {{attr::kPercentUnits, 1}, {attr::kWidth, 50}, {attr::kLeft, 10}});
    EXPECT_EQ(resolved(w, geo::kWidth), 100);
    EXPECT_EQ(w->GetValueOf(attr::kWidth), 50);
    EXPECT_EQ(resolved(w, geo::kLeft), 20);
    // An absolute pixel value read back in percent.
    w->SetGeometry(geo::kLeft, 30, geo::kPixels);
    // 30 pixels of 200 is 15 percent.
    EXPECT_EQ(w->GetValueOf(attr::kLeft), 15);
    // No parent extent to measure against: a percentage does not resolve to pixels.
    GW_CWidget* child = makeWidget(w, {});
    GW_CWidget* grandchild = makeWidget(child, {{attr::kPercentUnits, 1}, {attr::kWidth, 50}});
    EXPECT_EQ(grandchild->GetValueOf(attr::kWidth), 50);
    EXPECT_EQ(resolved(grandchild, geo::kWidth), int(kNotSetWord));
}

// Value 16 in a first bottom attachment gives the parent's bottom, 100, until a strip button
// exists. After that it stops 30 higher, at 70. The same value in a second attachment stays at
// 100.
TEST_F(GeometryTest, BottomAttachmentMakesRoomForTheStripUnlessSecond)
{
    makeRoot(200, 100);
    GW_CWidget* first = makeWidget(m_root, {{attr::kFirstAttachment + geo::kBottom, 16}});
    GW_CWidget* second = makeWidget(m_root, {{attr::kSecondAttachment + geo::kBottom, 16}});
    EXPECT_EQ(resolved(first, geo::kBottom), 100);
    EXPECT_EQ(resolved(second, geo::kBottom), 100);
    makeStripButton(m_root, 0);
    EXPECT_EQ(resolved(first, geo::kBottom), 70);
    EXPECT_EQ(resolved(second, geo::kBottom), 100);
    // The strip lies at the bottom: the reserve shortens heights, not widths.
    GW_CWidget* full =
        makeWidget(m_root, {{attr::kFirstAttachment + geo::kWidth, 16}, {attr::kFirstAttachment + geo::kHeight, 16}});
    EXPECT_EQ(resolved(full, geo::kWidth), 200);
    EXPECT_EQ(resolved(full, geo::kHeight), 70);
}

TEST_F(GeometryTest, ClearedComponentsReadAsNotSet)
{
    makeRoot(200, 100);
    GW_CWidget* w = makeWidget(m_root, {{attr::kLeft, 5}, {attr::kWidth, 10}});
    // Right is derived as 5 + 10.
    EXPECT_EQ(w->GetValueOf(attr::kRight), 15);
    w->SetValue(attr::kWidth, kNotSet, 0);
    EXPECT_EQ(low32(w->GetValueOf(attr::kWidth)), kNotSetWord);
    // Clearing the width also leaves right unresolvable, while left keeps its explicit value.
    EXPECT_EQ(low32(w->GetValueOf(attr::kRight)), kNotSetWord);
    EXPECT_EQ(w->GetValueOf(attr::kLeft), 5);
    // Values keep their low 24 bits.
    w->SetValue(attr::kTop, 0x1234567, 0);
    EXPECT_EQ(w->GetValueOf(attr::kTop), 0x234567);
}

// b.left follows a.right = 10 + 50 = 60. A second Resolve returns kCached. Changing a's width
// makes b recompute, at strength 8, as 10 + 70 = 80.
TEST_F(GeometryTest, AnyGeometryChangeInvalidatesEveryCache)
{
    makeRoot(300, 200);
    GW_CWidget* a = makeWidget(m_root, {{attr::kLeft, 10}, {attr::kWidth, 50}});
    GW_CWidget* b = makeWidget(m_root, {{attr::kFirstAttachment + geo::kLeft, ptrValue(a)}});
    EXPECT_EQ(resolved(b, geo::kLeft), 60);
    int v = 0;
    EXPECT_EQ(b->Resolve(geo::kLeft, &v, geo::kPixels), geo::kCached);
    a->SetValue(attr::kWidth, 70, 0);
    EXPECT_EQ(b->Resolve(geo::kLeft, &v, geo::kPixels), 8);
    EXPECT_EQ(v, 80);
    // The attachment itself is a geometry change too.
    b->SetValue(attr::kFirstAttachment + geo::kLeft, kNotSet, 0);
    EXPECT_EQ(b->Resolve(geo::kLeft, &v, geo::kPixels), 0);
}

// a.left depends on b.right and b.right on a.left, so neither resolves and Resolve returns 0.
TEST_F(GeometryTest, AttachmentCyclesEndUnresolved)
{
    makeRoot(300, 200);
    auto* a = new GW_CWidget(m_root, 1);
    auto* b = new GW_CWidget(m_root, 1);
    a->SetValue(attr::kFirstAttachment + geo::kLeft, ptrValue(b), 0);  // a.left = b.right
    b->SetValue(attr::kFirstAttachment + geo::kRight, ptrValue(a), 0); // b.right = a.left
    a->SetValue(attr::kWidth, 10, 0);
    b->SetValue(attr::kWidth, 10, 0);
    a->Realize(nullptr, 0);
    b->Realize(nullptr, 0);
    int v = 0;
    EXPECT_EQ(a->Resolve(geo::kLeft, &v, geo::kPixels), 0);
    EXPECT_EQ(a->Resolve(geo::kRight, &v, geo::kPixels), 0);
    gdi::Rect r;
    // GetWindowRectangle reports 1 when the rectangle cannot be made at the asked strength.
    EXPECT_EQ(a->GetWindowRectangle(&r, 1), 1);
    // An attachment to something that is not a widget counts as none.
    int notAWidget = 0;
    a->SetValue(attr::kFirstAttachment + geo::kLeft, ptrValue(&notAWidget), 0);
    EXPECT_EQ(a->Resolve(geo::kLeft, &v, geo::kPixels), 0);
}

// Frame style 5 is 2 pixels wide. The client at 20, 30, sized 40 x 50, becomes the window 18..62 x
// 28..82, with the client at (2, 2) inside it.
TEST_F(GeometryTest, WindowRectangleIncludesTheFrameAndPlacesTheWindow)
{
    makeRoot(300, 200);
    GW_CWidget* w = makeWidget(
        m_root,
        {{attr::kSetFrameStyle, 5}, {attr::kLeft, 20}, {attr::kTop, 30}, {attr::kWidth, 40}, {attr::kHeight, 50}});
    gdi::Rect r;
    EXPECT_EQ(w->GetWindowRectangle(&r, 8), 0);
    EXPECT_EQ(r.left, 18);
    EXPECT_EQ(r.top, 28);
    EXPECT_EQ(r.right, 62);
    EXPECT_EQ(r.bottom, 82);
    EXPECT_EQ(w->window()->geometry(), QRect(18, 28, 44, 54));
    EXPECT_EQ(w->client()->geometry(), QRect(2, 2, 40, 50));
    EXPECT_TRUE(w->window()->isVisibleTo(m_root->window()));
    // Derived components are weaker than asked for.
    GW_CWidget* d = makeWidget(
        m_root, {{attr::kLeft, 0}, {attr::kTop, 0}, {attr::kWidth, 10}, {attr::kSecondAttachment + geo::kHeight, 16}});
    // The height comes only from a second attachment, so the rectangle is too weak for strength 4
    // but meets 2.
    EXPECT_EQ(d->GetWindowRectangle(&r, 4), 1);
    EXPECT_EQ(d->GetWindowRectangle(&r, 2), 0);
    EXPECT_FALSE(d->window()->isVisibleTo(m_root->window())); // not firm enough to be shown at creation
}

TEST_F(GeometryTest, SettingWithRepaintMovesARealizedWindow)
{
    makeRoot(300, 200);
    GW_CWidget* w = makeWidget(m_root, {{attr::kLeft, 0}, {attr::kTop, 0}, {attr::kWidth, 40}, {attr::kHeight, 50}});
    // With 0 as the third argument the value is stored and the layout marked dirty, but the window
    // stays put.
    w->SetValue(attr::kLeft, 25, 0);
    EXPECT_EQ(w->window()->x(), 0); // without repaint nothing moves
    EXPECT_TRUE(w->layoutDirty());
    w->SetValue(attr::kTop, 35, 1);
    // Setting with repaint applies the pending left as well as the new top.
    EXPECT_EQ(w->window()->pos(), QPoint(25, 35));
    EXPECT_FALSE(w->layoutDirty());
    // Hidden with repaint, shown again.
    w->SetValue(attr::kVisible, 0, 1);
    EXPECT_TRUE(w->window()->isHidden());
    w->SetValue(attr::kVisible, 1, 1);
    EXPECT_FALSE(w->window()->isHidden());
}

TEST_F(GeometryTest, StripAlongTheBottomFromTheLeft)
{
    makeRoot(200, 100, {{attr::kStripDirection, 0x33}});
    GW_CWidget* b0 = makeStripButton(m_root, 0);
    GW_CWidget* b2 = makeStripButton(m_root, 2);
    // Length 194, 6 cells, pitch 32: cell k starts at 6 + 32k; members end 6 above the bottom.
    EXPECT_EQ(resolved(b0, geo::kLeft), 6);
    EXPECT_EQ(resolved(b2, geo::kLeft), 70);
    EXPECT_EQ(resolved(b2, geo::kBottom), 94);
    // The button is 24 high, so its top is 94 - 24 = 70.
    EXPECT_EQ(resolved(b2, geo::kTop), 70);
    EXPECT_EQ(resolved(b2, geo::kWidth), 24);
    // The cell count is published on the parent.
    EXPECT_EQ(m_root->GetValueOf(attr::kStripCells), 6);
    EXPECT_EQ(m_root->stripMembers().size(), 2u);
}

// Each case sets a direction and a side. It then checks cell 1's edge along the strip and its edge
// against the side.
TEST_F(GeometryTest, StripSidesAndDirections)
{
    struct Case {
        AttrValue direction;
        AttrValue side;
        int component;
        int value;
        int sideComponent;
        int sideValue;
    };
    // Root 200 x 100, member in cell 1.
    const Case cases[] = {
        {0x35, 0x36, geo::kRight, 194 - 32, geo::kBottom, 94}, // length 194: pitch 32
        {0x34, 0x33, geo::kTop, 6 + 31, geo::kLeft, 6},        // length 94: 3 cells, pitch 31
        {0x36, 0x35, geo::kBottom, 94 - 31, geo::kRight, 194},
        {0x33, 0x34, geo::kLeft, 38, geo::kTop, 6},
    };
    for (const Case& c : cases) {
        // Labels the case by direction and side.
        SCOPED_TRACE(c.direction * 1000 + c.side);
        makeRoot(200, 100);
        m_root->SetValue(attr::kStripDirection, c.direction, 0);
        // SetValue returns 1 for the side attribute in every case.
        ASSERT_EQ(m_root->SetValue(attr::kStripSide, c.side, 0), 1);
        GW_CWidget* b = makeStripButton(m_root, 1);
        EXPECT_EQ(resolved(b, c.component), c.value);
        EXPECT_EQ(resolved(b, c.sideComponent), c.sideValue);
        delete m_root;
        m_root = nullptr;
    }
}

TEST_F(GeometryTest, ClosingAStripMemberTakesItOutOfTheStrip)
{
    makeRoot(200, 100);
    GW_CWidget* b0 = makeStripButton(m_root, 0);
    makeStripButton(m_root, 1);
    GW_CWidget* c = makeWidget(m_root, {{attr::kFirstAttachment + geo::kBottom, 16}});
    EXPECT_EQ(resolved(c, geo::kBottom), 70);
    // Closing removes the member at once: isLive is false, one strip member is left, and the root
    // keeps the other button and c.
    b0->CloseWidget(0);
    EXPECT_FALSE(GW_CWidget::isLive(b0));
    EXPECT_EQ(m_root->stripMembers().size(), 1u);
    EXPECT_EQ(m_root->children().size(), 2u);
}

TEST_F(GeometryTest, StripCellsUnknownWithoutASize)
{
    makeRoot(200, 100);
    GW_CWidget* w = makeWidget(m_root, {{attr::kLeft, 0}});
    // A parent given only a left has no extent, so its cell count is unset.
    EXPECT_EQ(low32(w->GetValueOf(attr::kStripCells)), kNotSetWord);
    // A strip member of a parent without a size is kept but not placed.
    GW_CWidget* b = makeStripButton(w, 0);
    EXPECT_EQ(w->stripMembers().size(), 1u);
    EXPECT_EQ(resolved(b, geo::kLeft), int(kNotSetWord));
}

} // namespace
} // namespace vantor::viewer::testing
