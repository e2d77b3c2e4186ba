// The attribute store: merges and masks, the state/percentage coupling, read-only and refused ids,
// table handlers, inheritance, callbacks and update batching.
#include "widget_fixture.h"

#include "viewer/widgets/widget_set.h"
#include "viewer/widgets/widget_window.h"

#include "gdi/sys_colors.h"

#include <QWidget>

#include <cstring>

namespace vantor::viewer::testing {
namespace {

using AttributeTest = WidgetTest;

TEST_F(AttributeTest, AlignmentKeepsTheHalfAValueLeavesOut)
{
    makeRoot(100, 100);
    struct Case {
        AttrValue set;
        AttrValue expected;
    };
    // Each case starts from 0x31 and reads as two nibbles: a zero nibble in the set value keeps
    // the old one, and a nonzero nibble replaces it. So 0x02 keeps the 3 and gives 0x32, 0x20
    // keeps the 1 and gives 0x21, 0x13 replaces both, and 0x00 leaves 0x31 as it was.
    const Case cases[] = {{0x02, 0x32}, {0x20, 0x21}, {0x13, 0x13}, {0x00, 0x31}};
    for (const Case& c : cases) {
        // A fresh widget is made for each case, so every case starts from the same 0x31 and not
        // from the previous case's result.
        GW_CWidget* w = makeWidget(m_root, {{attr::kAlignment, 0x31}});
        EXPECT_EQ(w->GetValueOf(attr::kAlignment), 0x31);
        w->SetValue(attr::kAlignment, c.set, 0);
        EXPECT_EQ(w->GetValueOf(attr::kAlignment), c.expected) << std::hex << c.set;
    }
}

TEST_F(AttributeTest, FlagWordClearsTheHighHalfAndSetsTheLowHalf)
{
    makeRoot(100, 100);
    GW_CWidget* w = makeWidget(m_root, {{attr::kFlags, 0x0C}});
    EXPECT_EQ(w->GetValueOf(attr::kFlags), 0x0C);
    // The high half 0x0004 clears bit 2 and the low half 0x0001 sets bit 0: 0x0C & ~0x04 = 0x08,
    // then 0x08 | 0x01 = 0x09.
    w->SetValue(attr::kFlags, 0x00040001, 0);
    EXPECT_EQ(w->GetValueOf(attr::kFlags), 0x09);
    // Only the low 32 bits of the value count: bits above them clear nothing.
    w->SetValue(attr::kFlags, AttrValue(0x7FFF'0000'0000'0000LL) | 0x0002, 0);
    // The high half of the low 32 bits is zero, so only 0x02 is set: 0x09 | 0x02 = 0x0B.
    EXPECT_EQ(w->GetValueOf(attr::kFlags), 0x0B);
}

TEST_F(AttributeTest, PercentageAndStateFollowEachOther)
{
    makeRoot(100, 100);
    GW_CWidget* w = makeWidget(m_root, {});
    CallbackLog log;
    log.attach(w, reason::kStateChanged);

    // A full bar of 100 switches the state on, and that change fires one state-changed callback
    // carrying the new state 1.
    w->SetValue(attr::kPercentage, 100, 0);
    EXPECT_EQ(w->GetValueOf(attr::kState), 1);
    ASSERT_EQ(log.calls.size(), 1u);
    EXPECT_EQ(log.calls[0].value, 1);

    // Any value below 100 while the state is on switches it off, which fires a second callback
    // carrying 0.
    w->SetValue(attr::kPercentage, 99, 0);
    EXPECT_EQ(w->GetValueOf(attr::kState), 0);
    EXPECT_EQ(w->GetValueOf(attr::kPercentage), 0); // the state off sets the bar to 0
    ASSERT_EQ(log.calls.size(), 2u);
    EXPECT_EQ(log.calls[1].value, 0);

    w->SetValue(attr::kPercentage, 40, 0); // state already off: no change, no reason 2
    EXPECT_EQ(log.calls.size(), 2u);
    EXPECT_EQ(w->GetValueOf(attr::kPercentage), 40);

    // Switching the state on fills the bar to 100, the reverse direction of the coupling.
    w->SetValue(attr::kState, 1, 0);
    EXPECT_EQ(w->GetValueOf(attr::kPercentage), 100);
}

TEST_F(AttributeTest, WindowTextIsCopiedAndNotReadBackAsAWord)
{
    makeRoot(100, 100);
    GW_CWidget* w = makeWidget(m_root, {});
    char text[] = "hello";
    // SetValue reports 1 when the text is accepted.
    EXPECT_EQ(w->SetValue(attr::kText, ptrValue(text), 0), 1);
    // Overwriting the caller's buffer afterwards shows that the widget kept its own copy, both in
    // its window text and in the Qt window title.
    std::strcpy(text, "xxxxx");
    EXPECT_EQ(w->windowText(), "hello");
    EXPECT_EQ(w->window()->windowTitle().toStdString(), "hello");
    // The text is not held in the word store, so reading it as a word gives 0. GetStringValue
    // still returns 1 and hands back an empty string, overwriting the earlier "junk".
    EXPECT_EQ(w->GetValueOf(attr::kText), 0);
    char buffer[8] = "junk";
    EXPECT_EQ(w->GetStringValue(attr::kText, buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "");
}

TEST_F(AttributeTest, GetStringValueCopiesAtMostSizeMinusOne)
{
    makeRoot(100, 100);
    GW_CWidget* w = makeWidget(m_root, {});
    const char* text = "abcdefgh";
    w->SetValue(20, ptrValue(text), 0); // a stored word holding a string pointer
    char buffer[4];
    // With a 4-byte buffer only three characters fit before the terminating nul, so "abcdefgh"
    // comes back as "abc".
    w->GetStringValue(20, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "abc");
}

TEST_F(AttributeTest, ReadOnlyAndUnknownIdsAreRefused)
{
    makeRoot(100, 100);
    // The third argument is the widget type, which is read back below through attr::kType.
    GW_CWidget* w = makeWidget(m_root, {}, 7);
    // Ids 44 to 49 are read-only: SetValue returns 0, and the word read afterwards equals the one
    // read before.
    for (int id : {44, 45, 46, 47, 48, 49}) {
        const AttrValue before = w->GetValueOf(id);
        EXPECT_EQ(w->SetValue(id, 1234, 0), 0) << id;
        EXPECT_EQ(w->GetValueOf(id), before) << id;
    }
    EXPECT_EQ(w->GetValueOf(attr::kUpdateCount), 0); // realized: no update open
    EXPECT_EQ(w->GetValueOf(attr::kType), 7);
    // Ids outside the store are refused by both SetValue and GetValue. This covers negative ids,
    // ids in gaps and ids far past the end, and GetValue leaves the caller's word at 77.
    for (int id : {-1, 0x39, 0x3A, 0x3B, 0x3C, 0x4E, 0x54, 300, 0x4B0, 100000}) {
        AttrValue value = 77;
        EXPECT_EQ(w->SetValue(id, 5, 0), 0) << id;
        EXPECT_EQ(w->GetValue(id, &value), 0) << id;
        EXPECT_EQ(value, 77) << id;
    }
}

TEST_F(AttributeTest, TableHandlers)
{
    makeRoot(200, 100);
    GW_CWidget* w = makeWidget(m_root, {{attr::kLeft, 0}, {attr::kTop, 0}, {attr::kWidth, 50}, {attr::kHeight, 50}});

    // Busy mode: 0 to 3 kept, anything else stored as 0.
    EXPECT_EQ(w->SetValue(attr::kBusyMode, 2, 0), 1);
    EXPECT_EQ(w->GetValueOf(attr::kBusyMode), 2);
    // An out-of-range mode is not refused: SetValue still returns 1 but stores 0.
    EXPECT_EQ(w->SetValue(attr::kBusyMode, 7, 0), 1);
    EXPECT_EQ(w->GetValueOf(attr::kBusyMode), 0);

    // Measuring context: none of its own answers the nearest ancestor's.
    int dcStandIn = 0;
    m_root->SetValue(attr::kMeasuringDc, ptrValue(&dcStandIn), 0);
    // The child has no measuring context of its own, so the lookup walks up to the root and
    // returns the pointer stored there.
    EXPECT_EQ(w->GetValueOf(attr::kMeasuringDc), ptrValue(&dcStandIn));

    // Strip direction: only the four codes.
    EXPECT_EQ(w->SetValue(attr::kStripDirection, 0x37, 0), 0);
    // 0x37 is refused with 0, and the direction keeps 0x35, the value a new widget reads here.
    EXPECT_EQ(w->GetValueOf(attr::kStripDirection), 0x35);
    EXPECT_EQ(w->SetValue(attr::kStripDirection, 0x33, 0), 1);
    EXPECT_EQ(w->GetValueOf(attr::kStripDirection), 0x33);

    // Strip side: not the direction, not its mirror, not outside the codes.
    GW_CWidget* v = makeWidget(m_root, {});
    // Each refused side returns 0 and leaves v's side at 0x36. The values 0x37, 0x32 and -1 lie
    // outside the codes, while 0x33 and 0x35 are refused as the direction and its mirror.
    for (AttrValue side : {0x33, 0x35, 0x37, 0x32, -1}) {
        EXPECT_EQ(v->SetValue(attr::kStripSide, side, 0), 0) << side;
        EXPECT_EQ(v->GetValueOf(attr::kStripSide), 0x36);
    }
    // 0x34 is neither the direction nor its mirror, so it is accepted and stored.
    EXPECT_EQ(v->SetValue(attr::kStripSide, 0x34, 0), 1);
    EXPECT_EQ(v->GetValueOf(attr::kStripSide), 0x34);

    // Apply-style reads 0; bring-to-top and define-style leave the word as it was.
    AttrValue word = 55;
    // GetValue returns 1 for these handled ids. For apply-style it also writes 0 into the word,
    // while bring-to-top writes nothing, so the word keeps 55.
    EXPECT_EQ(w->GetValue(attr::kApplyStyle, &word), 1);
    EXPECT_EQ(word, 0);
    word = 55;
    EXPECT_EQ(w->GetValue(attr::kBringToTop, &word), 1);
    EXPECT_EQ(word, 55);
}

TEST_F(AttributeTest, FrameStyleSetsTheFrameWidth)
{
    makeRoot(200, 100);
    // The table gives the frame width for each style, indexed by style number; for example, style
    // 2 gives width 4 and style 9 gives 0.
    const int widths[] = {0, 1, 4, 1, 4, 2, 2, 2, 2, 0};
    for (int style = 0; style <= 9; ++style) {
        GW_CWidget* w = makeWidget(m_root, {{attr::kSetFrameStyle, style}});
        // The style is passed through attr::kSetFrameStyle at construction and read back through
        // attr::kFrameStyle, with the frame width derived from it.
        EXPECT_EQ(w->GetValueOf(attr::kFrameStyle), style);
        EXPECT_EQ(w->GetValueOf(attr::kFrameWidth), widths[style]) << style;
    }
}

TEST_F(AttributeTest, WidgetsInheritLooksFromTheirParentAndTheRootDefaults)
{
    makeRoot(200, 100);
    GW_CWidget* w = makeWidget(m_root, {});
    // These values come from the root defaults, copied into the child at construction. They are
    // the system window colour, pure blue links, active links of 0x84/0/0x84 with pen 5, and no
    // link font.
    EXPECT_EQ(w->GetValueOf(attr::kBackground), AttrValue(gdi::sysColor(gdi::COLOR_WINDOW)));
    EXPECT_EQ(w->GetValueOf(attr::kLinkColour), AttrValue(gdi::rgb(0, 0, 255)));
    EXPECT_EQ(w->GetValueOf(attr::kLinkPen), 0);
    EXPECT_EQ(w->GetValueOf(attr::kActiveLinkColour), AttrValue(gdi::rgb(0x84, 0, 0x84)));
    EXPECT_EQ(w->GetValueOf(attr::kActiveLinkPen), 5);
    EXPECT_TRUE(isNotSet(w->GetValueOf(attr::kLinkFont)));
    // The frame colour is a copy of the parent's 10, not of the parent's 11.
    EXPECT_EQ(w->GetValueOf(attr::kFrameColour), AttrValue(gdi::sysColor(gdi::COLOR_WINDOWTEXT)));
    // The root's own frame colour differs from the child's, which shows that the child copied a
    // different root attribute rather than this one.
    EXPECT_EQ(m_root->GetValueOf(attr::kFrameColour), AttrValue(gdi::sysColor(gdi::COLOR_ACTIVEBORDER)));

    // Copied at construction: later changes of the parent do not reach existing children.
    m_root->SetValue(attr::kBackground, 0x123456, 0);
    EXPECT_EQ(w->GetValueOf(attr::kBackground), AttrValue(gdi::sysColor(gdi::COLOR_WINDOW)));
    GW_CWidget* later = makeWidget(m_root, {});
    // A widget made after the change copies the new root background.
    EXPECT_EQ(later->GetValueOf(attr::kBackground), 0x123456);
    // No viewer or manager sits above this widget, so its manager reads 0.
    EXPECT_EQ(later->GetValueOf(attr::kManager), 0);
}

TEST_F(AttributeTest, TheManagerIsTheNearestViewerOrManagerUpTheTree)
{
    makeRoot(200, 100);
    GW_CWidget* manager = makeWidget(m_root, {}, wtype::kManager);
    GW_CWidget* inner = makeWidget(manager, {}, 1);
    GW_CWidget* leaf = makeWidget(inner, {}, 1);
    // A manager widget answers with itself, and type-1 widgets below it find it by walking up the
    // tree.
    EXPECT_EQ(manager->GetValueOf(attr::kManager), ptrValue(manager));
    EXPECT_EQ(leaf->GetValueOf(attr::kManager), ptrValue(manager));
    // A type-0 widget ends the walk.
    GW_CWidget* stop = makeWidget(manager, {}, 0);
    GW_CWidget* below = makeWidget(stop, {}, 1);
    // The walk from below reaches stop, a type-0 widget, and ends there with 0 instead of going on
    // to the manager above.
    EXPECT_EQ(below->GetValueOf(attr::kManager), 0);
}

// --- callbacks ---

TEST_F(AttributeTest, CallbacksAreKeptOncePerObjectAndHandlerNewestFirst)
{
    makeRoot(100, 100);
    GW_CWidget* w = makeWidget(m_root, {});
    CallbackLog first;
    CallbackLog second;
    first.answer = 0x1;
    second.answer = 0x4;
    // A new entry returns its client word, 50 here.
    EXPECT_EQ(w->AddCallback(7, &first, &CallbackLog::handler, 50), 50);
    // The same object and handler on the same reason is not added a second time. The call returns
    // 1, and the stored client word stays 50, as the fired call below shows.
    EXPECT_EQ(w->AddCallback(7, &first, &CallbackLog::handler, 60), 1); // already there
    EXPECT_EQ(w->AddCallback(7, &second, &CallbackLog::handler, 70), 70);
    // Reasons 14 and -1 are refused with 0.
    EXPECT_EQ(w->AddCallback(14, &second, &CallbackLog::handler, 70), 0);
    EXPECT_EQ(w->AddCallback(-1, &second, &CallbackLog::handler, 70), 0);

    std::vector<int> order;
    struct Order {
        static int note(void* object, int, AttrValue clientWord, void*)
        {
            static_cast<std::vector<int>*>(object)->push_back(int(clientWord));
            return 0x10;
        }
    };
    w->AddCallback(7, &order, &Order::note, 3);
    int data = 9;
    // FireCallbacks ORs together the answers of every handler on the reason: 0x10 | 0x4 | 0x1 =
    // 0x15. Each handler receives the call-data pointer unchanged.
    EXPECT_EQ(w->FireCallbacks(7, &data), 0x15);
    ASSERT_EQ(first.calls.size(), 1u);
    EXPECT_EQ(first.calls[0].clientWord, 50);
    EXPECT_EQ(first.calls[0].callData, &data);
    ASSERT_EQ(second.calls.size(), 1u);
    EXPECT_EQ(second.calls[0].reason, 7);
    // A reason with no entries fires nothing and returns 0.
    EXPECT_EQ(w->FireCallbacks(6, nullptr), 0);
}

TEST_F(AttributeTest, CallbackOrderIsNewestFirst)
{
    makeRoot(100, 100);
    GW_CWidget* w = makeWidget(m_root, {});
    std::vector<int> order;
    struct A {
        static int note(void* o, int, AttrValue c, void*)
        {
            static_cast<std::vector<int>*>(o)->push_back(int(c));
            return 0;
        }
    };
    struct B {
        static int note(void* o, int, AttrValue c, void*)
        {
            static_cast<std::vector<int>*>(o)->push_back(int(c) * 10);
            return 0;
        }
    };
    w->AddCallback(8, &order, &A::note, 1);
    // Duplicates are detected by object and handler together, so the same object with B::note
    // becomes a second entry.
    w->AddCallback(8, &order, &B::note, 2); // same object, another handler: a second entry
    w->FireCallbacks(8, nullptr);
    // B was added last, so it runs first and pushes 2 × 10 = 20; then A pushes 1.
    EXPECT_EQ(order, (std::vector<int>{20, 1}));
}

TEST_F(AttributeTest, LinkReasonsBubbleWhileUnanswered)
{
    makeRoot(100, 100);
    GW_CWidget* parent = makeWidget(m_root, {});
    GW_CWidget* child = makeWidget(parent, {});
    CallbackLog atRoot;
    CallbackLog atParent;
    CallbackLog atChild;
    atRoot.attach(m_root, reason::kLinkActivated);
    atParent.attach(parent, reason::kLinkActivated, 5);
    atChild.attach(child, reason::kLinkActivated, 5);
    atRoot.attach(m_root, reason::kLinkQuery);
    atParent.attach(parent, reason::kLinkQuery);
    atParent.attach(parent, reason::kStateChanged);

    // The activated widget is held statically on GW_CWidget and must be set before reason 11
    // fires, because handlers receive it as their client word.
    GW_CWidget::setLinkActivatedWidget(child);
    atParent.answer = 2;
    // The child's handler leaves the reason unanswered, so it bubbles to the parent, whose answer
    // of 2 stops it and is returned.
    EXPECT_EQ(child->FireCallbacks(reason::kLinkActivated, nullptr), 2);
    EXPECT_EQ(atChild.calls.size(), 1u);
    ASSERT_EQ(atParent.calls.size(), 1u);
    EXPECT_EQ(atRoot.calls.size(), 0u); // the parent answered: bubbling stops
    // Reason 11 hands every handler the widget whose link was activated as its client word.
    EXPECT_EQ(atChild.calls[0].clientWord, ptrValue(child));
    // The 5 given at attach is replaced by the activated widget for both handlers.
    EXPECT_EQ(atParent.calls[0].clientWord, ptrValue(child));

    atParent.answer = 0;
    // The child has no link-query handler and the parent answers 0, so the reason goes on to the
    // root, which also leaves the result at 0.
    EXPECT_EQ(child->FireCallbacks(reason::kLinkQuery, nullptr), 0);
    EXPECT_EQ(atRoot.calls.size(), 1u); // 13 goes up to the root while unanswered

    // Other reasons never bubble.
    EXPECT_EQ(child->FireCallbacks(reason::kStateChanged, nullptr), 0);
    // The parent's count stays at 2, one link-activated call and one link-query call, so firing
    // the state-changed reason from the child never reached the parent's handler.
    EXPECT_EQ(atParent.calls.size(), 2u);
}

TEST_F(AttributeTest, ThePairPathFiresReasonThreeAndCountsChanges)
{
    makeRoot(100, 100);
    GW_CWidget* w = makeWidget(m_root, {});
    CallbackLog log;
    log.attach(w, reason::kAttributeSet);
    // The change counter is static and shared by all widgets, so the test checks the difference
    // and not an absolute value.
    const std::uint32_t before = GW_CWidget::changeCounter();
    // SetAttribute fires reason 3 for every pair, whether it is accepted (23 returns 1) or
    // refused.
    EXPECT_EQ(w->SetAttribute(23, 9, 0), 1);
    EXPECT_EQ(w->SetAttribute(0x39, 9, 0), 0); // refused, but reported all the same
    const AttrPair pairs[] = {{4, 1}, {5, 2}};
    // SetValues fires once for each of its two pairs, and the empty list fires nothing. That gives
    // four calls in order: 23, 0x39, {4,1} and {5,2}.
    EXPECT_EQ(w->SetValues(pairs, 2, 1), 1);
    w->SetValuesFromList({}, 1);
    ASSERT_EQ(log.calls.size(), 4u);
    EXPECT_EQ(log.calls[0].pair.id, 23);
    EXPECT_EQ(log.calls[1].pair.id, 0x39);
    EXPECT_EQ(log.calls[3].pair.value, 2);
    EXPECT_GE(GW_CWidget::changeCounter() - before, 4u); // at least once per pair
}

} // namespace
} // namespace vantor::viewer::testing
