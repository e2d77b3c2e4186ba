// Styles (definition, redefinition, application and the id range), the predefined button styles and
// their icons, and groups reporting to their display widget.
#include "widget_fixture.h"

#include "viewer/widgets/widget_set.h"

#include <QImage>
#include <QWidget>

namespace vantor::viewer::testing {
namespace {

using SetTest = WidgetTest;

TEST_F(SetTest, AStyleDefinedTwiceKeepsTheSecondAndReportsEachPair)
{
    makeRoot(200, 100);
    GW_CWidget* w = makeWidget(m_root, {});
    const AttrPair firstPairs[] = {{4, 1}, {5, 2}, {20, 3}};
    const AttrPair secondPairs[] = {{4, 7}, {23, 8}};
    const StyleRecord first{12, 3, firstPairs};
    const StyleRecord second{12, 2, secondPairs};
    EXPECT_EQ(w->SetValue(attr::kDefineStyle, ptrValue(&first), 0), 1);
    EXPECT_EQ(w->SetValue(attr::kDefineStyle, ptrValue(&second), 0), 1);
    CallbackLog log;
    log.attach(w, reason::kAttributeSet);
    const int openBefore = int(w->GetValueOf(attr::kUpdateCount));
    EXPECT_EQ(w->SetValue(attr::kApplyStyle, 12, 0), 1);
    ASSERT_EQ(log.calls.size(), 3u);
    EXPECT_EQ(log.calls[0].pair.id, 4);
    EXPECT_EQ(log.calls[0].pair.value, 7);
    EXPECT_EQ(log.calls[1].pair.id, 23);
    EXPECT_EQ(log.calls[2].pair.id, attr::kLabelScalePicture);
    EXPECT_EQ(log.calls[2].pair.value, 1);
    EXPECT_EQ(w->GetValueOf(20), 0); // only the second definition's pairs
    EXPECT_EQ(w->GetValueOf(23), 8);
    EXPECT_EQ(w->GetValueOf(attr::kUpdateCount), openBefore);
}

TEST_F(SetTest, StyleIdsAreToldApartByTheirLowSixteenBits)
{
    makeRoot(200, 100);
    GW_CWidget* w = makeWidget(m_root, {});
    const AttrPair pairs[] = {{4, 9}};
    const StyleRecord record{5, 1, pairs};
    ASSERT_TRUE(defineStyle(&record));
    struct Case {
        AttrValue id;
        bool applies;
    };
    // 5 - 65536 is 5 in its low 16 bits; 5 + 65536 is too, but lies outside the range.
    const Case cases[] = {{5, true},       {5 - 65536, true}, {5 + 65536, false}, {65535, false},
                          {-65537, false}, {-9, false},       {-10, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        w->SetValue(4, 0, 0);
        CallbackLog log;
        log.attach(w, reason::kAttributeSet);
        w->SetValue(attr::kApplyStyle, c.id, 0);
        EXPECT_EQ(w->GetValueOf(4), c.applies ? 9 : 0);
        EXPECT_EQ(log.calls.empty(), !c.applies);
        w->AddCallback(reason::kAttributeSet, &log, &CallbackLog::handler, 0); // (kept: same entry)
    }
    const StyleRecord outOfRange{70000, 1, pairs};
    EXPECT_FALSE(defineStyle(&outOfRange));
    EXPECT_EQ(w->SetValue(attr::kDefineStyle, ptrValue(&outOfRange), 0), 0);
    EXPECT_FALSE(defineStyle(nullptr));
    const StyleRecord negative{6, -1, pairs};
    EXPECT_FALSE(defineStyle(&negative));
}

TEST_F(SetTest, PredefinedStylesCarryTheirIconAndStripCell)
{
    for (const PredefinedStyle& s : kPredefinedStyles) {
        SCOPED_TRACE(s.id);
        const std::vector<AttrPair>* pairs = styleFor(s.id);
        ASSERT_NE(pairs, nullptr);
        ASSERT_EQ(pairs->size(), 6u);
        EXPECT_EQ((*pairs)[0].id, attr::kButtonStripCell);
        EXPECT_EQ((*pairs)[0].value, s.stripCell);
        EXPECT_EQ((*pairs)[1].id, attr::kLabelIcon);
        const QImage* icon = valuePtr<const QImage>((*pairs)[1].value);
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon, controlIcon(s.icon));
        EXPECT_EQ(icon->size(), QSize(16, 16));
        EXPECT_EQ(pairs->back().id, attr::kLabelScalePicture);
    }
    EXPECT_EQ(controlIcon(149), nullptr);
    ExitWidgetSet();
    EXPECT_EQ(styleFor(-5), nullptr);
}

TEST_F(SetTest, EachIconIsItsOwnPicture)
{
    std::vector<QImage> seen;
    for (const PredefinedStyle& s : kPredefinedStyles) {
        const QImage icon = *controlIcon(s.icon);
        for (const QImage& other : seen)
            EXPECT_NE(icon, other) << s.icon;
        seen.push_back(icon);
    }
}

// Group: parent g holds the group; d is its display (made so by d's own 29 := 1); m1 and m2 are
// members (27 set) whose state changes join and leave the group.
struct Group {
    GW_CWidget* g;
    GW_CWidget* d;
    GW_CWidget* m1;
    GW_CWidget* m2;
};

TEST_F(SetTest, GroupDisplayShowsTheOnlyMemberAndHidesForMore)
{
    makeRoot(200, 100);
    Group t{};
    t.g = makeWidget(m_root, {{attr::kLeft, 0}, {attr::kTop, 0}, {attr::kWidth, 100}, {attr::kHeight, 100}});
    t.d = makeWidget(t.g, {{attr::kLeft, 0}, {attr::kTop, 0}, {attr::kWidth, 10}, {attr::kHeight, 10}});
    t.d->SetValue(attr::kGroupDisplay, 1, 1);
    EXPECT_EQ(t.g->GetValueOf(attr::kGroupDisplay), ptrValue(t.d));
    t.m1 = makeWidget(t.g, {{attr::kGroupValue, 11}});
    t.m2 = makeWidget(t.g, {{attr::kGroupValue, 22}});

    t.m1->SetValue(attr::kState, 1, 1);
    EXPECT_EQ(t.d->GetValueOf(attr::kGroupValue), 11);
    EXPECT_EQ(t.d->GetValueOf(attr::kVisible), 1);
    EXPECT_EQ(t.d->GetValueOf(attr::kGroupDisplayMember), ptrValue(t.m1));

    t.m2->SetValue(attr::kState, 1, 1);
    EXPECT_EQ(t.d->GetValueOf(attr::kVisible), 0);
    EXPECT_EQ(t.d->GetValueOf(attr::kGroupValue), 0);
    EXPECT_EQ(t.d->GetValueOf(attr::kGroupDisplayMember), ptrValue(t.m1)); // the last in the list
    EXPECT_TRUE(t.d->window()->isHidden());

    t.m1->SetValue(attr::kState, 0, 1);
    EXPECT_EQ(t.d->GetValueOf(attr::kGroupValue), 22);
    EXPECT_EQ(t.d->GetValueOf(attr::kVisible), 1);

    // A current member (an active link) wins over the list: shown 0, reported the current one.
    t.m1->SetValue(attr::kActiveLink, 1, 1);
    EXPECT_EQ(t.d->GetValueOf(attr::kGroupValue), 0);
    EXPECT_EQ(t.d->GetValueOf(attr::kGroupDisplayMember), ptrValue(t.m1));
    // Making another current clears the first's active link.
    t.m2->SetValue(attr::kActiveLink, 1, 1);
    EXPECT_EQ(t.m1->GetValueOf(attr::kActiveLink), 0);
    EXPECT_EQ(t.d->GetValueOf(attr::kGroupDisplayMember), ptrValue(t.m2));
    t.m2->SetValue(attr::kActiveLink, 0, 1);
    EXPECT_EQ(t.d->GetValueOf(attr::kGroupValue), 22);

    // A member that goes is dropped: with none left the group's own 27 shows.
    t.g->SetValue(attr::kGroupValue, 33, 0);
    t.m2->CloseWidget(0);
    t.m1->SetValue(attr::kGroupValue, 11, 1); // a refresh
    EXPECT_EQ(t.d->GetValueOf(attr::kGroupValue), 33);
    EXPECT_EQ(t.d->GetValueOf(attr::kGroupDisplayMember), ptrValue(t.g));
}

TEST_F(SetTest, WithoutADisplayTheReportStopsAtTheRoot)
{
    makeRoot(200, 100);
    GW_CWidget* m = makeWidget(m_root, {{attr::kGroupValue, 5}});
    m->SetValue(attr::kState, 1, 1); // nobody displays it: nothing happens
    EXPECT_EQ(m_root->GetValueOf(attr::kGroupDisplayMember), 0);
    // A display value that is no widget counts as none.
    m_root->SetValue(attr::kGroupDisplay, 12345, 0);
    m->SetValue(attr::kState, 0, 1);
    EXPECT_EQ(m_root->GetValueOf(attr::kGroupDisplayMember), 0);
}

TEST_F(SetTest, TheDefaultCursorIsOursOnceStarted)
{
    EXPECT_EQ(defaultWidgetCursor().shape(), Qt::BitmapCursor);
    makeRoot(200, 100);
    GW_CWidget* w = makeWidget(m_root, {});
    EXPECT_EQ(w->client()->cursor().shape(), Qt::BitmapCursor);
    m_root->SetValue(attr::kBusyMode, 3, 0);
    w->UpdateCursor();
    EXPECT_EQ(w->client()->cursor().shape(), Qt::WaitCursor);
    w->SetValue(attr::kBusyMode, 1, 0);
    EXPECT_EQ(w->client()->cursor().shape(), Qt::BitmapCursor);
    EXPECT_EQ(w->effectiveBusyMode(), 1);
}

} // namespace
} // namespace vantor::viewer::testing
