// Realizing, relayout, the resize rule, modal widgets, styled buttons and the close and destroy
// path, including widgets closed from callbacks and trees too deep or cyclic to resolve.
#include "widget_fixture.h"

#include "viewer/widgets/testing/strip_button_double.h"
#include "viewer/widgets/widget_set.h"

#include <QCoreApplication>
#include <QWidget>

namespace vantor::viewer::testing {
namespace {

using LifeTest = WidgetTest;

// A layout child that records what it saw while being realized and resized.
class Probe : public GW_CWidget {
public:
    Probe(GW_CWidget* parent, int type = 1) : GW_CWidget(parent, type) {}
    int IsLayoutChild() override { return 1; }
    // Records, at the moment a value is set, whether the probe already appears among its parent's
    // children and whether it has a window. The realize test expects yes and no, so Realize must
    // join the parent before setting values and create the window only after.
    int SetValue(int id, AttrValue value, int repaint) override
    {
        if (parentWidget()) {
            const auto& kids = parentWidget()->children();
            inParentWhileSet = std::find(kids.begin(), kids.end(), this) != kids.end();
        }
        windowWhileSet = hasWindow();
        return GW_CWidget::SetValue(id, value, repaint);
    }
    void OnChildRealized(GW_CWidget* child) override { realizedChildren.push_back(child); }
    void OnResized(int cx, int cy) override { resized.push_back({cx, cy}); }
    int Relayout(int move) override
    {
        ++relayouts;
        return GW_CWidget::Relayout(move);
    }

    // Both flags start opposite to what the realize test expects, so passing proves SetValue ran
    // during Realize.
    bool inParentWhileSet = false;
    bool windowWhileSet = true;
    std::vector<GW_CWidget*> realizedChildren;
    std::vector<std::pair<int, int>> resized;
    int relayouts = 0;
};

TEST_F(LifeTest, RealizeTellsTheParentSetsValuesThenCreatesTheWindow)
{
    makeRoot(200, 100);
    auto* parent = new Probe(m_root);
    parent->Realize(nullptr, 0);
    auto* child = new Probe(parent);
    // A widget fresh from its constructor reports an update count of 1; after Realize the test
    // expects 0.
    EXPECT_EQ(child->GetValueOf(attr::kUpdateCount), 1);
    const AttrPair pairs[] = {{attr::kLeft, 1}, {attr::kTop, 2}, {attr::kWidth, 3}, {attr::kHeight, 4}};
    EXPECT_EQ(child->Realize(pairs, 4), 1);
    EXPECT_TRUE(child->inParentWhileSet);
    EXPECT_FALSE(child->windowWhileSet);
    ASSERT_EQ(parent->realizedChildren.size(), 1u);
    EXPECT_EQ(parent->realizedChildren[0], child);
    EXPECT_EQ(child->GetValueOf(attr::kUpdateCount), 0);
    // The window hangs on the parent's client widget, and the four pairs give left 1, top 2, width
    // 3, height 4.
    EXPECT_EQ(child->window()->parentWidget(), parent->client());
    EXPECT_EQ(child->window()->geometry(), QRect(1, 2, 3, 4));
}

TEST_F(LifeTest, AChildOfAWidgetWithoutAWindowGetsNone)
{
    makeRoot(200, 100);
    auto* unrealized = new GW_CWidget(m_root, 1);
    auto* child = new GW_CWidget(unrealized, 1);
    // Realize returns 0 and makes no window when the parent has none, while Relayout of such a
    // widget still reports success.
    EXPECT_EQ(child->Realize(nullptr, 0), 0);
    EXPECT_FALSE(child->hasWindow());
    EXPECT_EQ(child->Relayout(1), 1); // nothing to move
    delete unrealized;                // takes the child that told it of itself
    EXPECT_FALSE(GW_CWidget::isLive(child));
}

TEST_F(LifeTest, ResizingRelaysOutTheLayoutChildrenAndReportsTheClientSize)
{
    makeRoot(200, 100);
    auto* box = new Probe(m_root);
    const AttrPair pairs[] = {
        {attr::kSetFrameStyle, 2}, {attr::kLeft, 0}, {attr::kTop, 0}, {attr::kWidth, 50}, {attr::kHeight, 40}};
    box->Realize(pairs, 5);
    ASSERT_FALSE(box->resized.empty());
    EXPECT_EQ(box->resized.back(), std::make_pair(50, 40));
    auto* inner = new Probe(box);
    const AttrPair innerPairs[] = {{attr::kLeft, 0},
                                   {attr::kTop, 0},
                                   {attr::kFirstAttachment + geo::kRight, 16},
                                   {attr::kFirstAttachment + geo::kBottom, 16}};
    // Attached by its right and bottom, the inner probe fills the box: 0,0,50,40 now, and
    // 0,0,80,40 after the box widens to 80, which must relayout it at least once.
    inner->Realize(innerPairs, 4);
    EXPECT_EQ(inner->window()->geometry(), QRect(0, 0, 50, 40));
    const int before = inner->relayouts;
    box->SetValue(attr::kWidth, 80, 1);
    EXPECT_GT(inner->relayouts, before);
    EXPECT_EQ(inner->window()->geometry(), QRect(0, 0, 80, 40));
    EXPECT_EQ(box->resized.back(), std::make_pair(80, 40));
}

TEST_F(LifeTest, ClosingRunsReasonOneAndTakesTheSubtree)
{
    makeRoot(200, 100);
    GW_CWidget* parent = makeWidget(m_root, {{attr::kLeft, 0}});
    GW_CWidget* child = makeWidget(parent, {});
    GW_CWidget* grandchild = makeWidget(child, {});
    CallbackLog log;
    log.attach(parent, reason::kClosing);
    log.attach(child, reason::kClosing); // a child's window goes with its parent's, without a close
    // Closing at once (argument 0) fires only the parent's closing callback, then the whole
    // subtree is gone and the root has no children left.
    parent->CloseWidget(0);
    ASSERT_EQ(log.calls.size(), 1u);
    EXPECT_EQ(log.calls[0].reason, reason::kClosing);
    for (GW_CWidget* w : {parent, child, grandchild})
        EXPECT_FALSE(GW_CWidget::isLive(w));
    EXPECT_TRUE(m_root->children().empty());
}

TEST_F(LifeTest, APostedCloseWaitsForTheEventLoop)
{
    makeRoot(200, 100);
    GW_CWidget* w = makeWidget(m_root, {});
    // Argument 1 posts the close instead: the widget stays live until the posted event for it is
    // delivered.
    w->CloseWidget(1);
    EXPECT_TRUE(GW_CWidget::isLive(w));
    QCoreApplication::sendPostedEvents(w);
    EXPECT_FALSE(GW_CWidget::isLive(w));
}

// Closes the widget passed as the client word when called.
int closeWidget(void*, int, AttrValue clientWord, void*)
{
    // The client word carries the widget pointer; valuePtr turns it back, and the handler returns
    // 0.
    valuePtr<GW_CWidget>(clientWord)->CloseWidget(0);
    return 0;
}

TEST_F(LifeTest, AWidgetClosedFromItsOwnCallbackIsDeletedAfterTheWalk)
{
    makeRoot(200, 100);
    GW_CWidget* w = makeWidget(m_root, {});
    CallbackLog later;
    later.attach(w, reason::kAttributeSet);                                   // runs after the closing handler
    w->AddCallback(reason::kAttributeSet, &later, &closeWidget, ptrValue(w)); // newest: runs first
    // SetAttribute still returns 1 although the first handler closed its widget, and the later
    // handler never runs.
    EXPECT_EQ(w->SetAttribute(4, 1, 1), 1);
    EXPECT_FALSE(GW_CWidget::isLive(w));
    EXPECT_TRUE(later.calls.empty()); // the walk stopped with its widget
    EXPECT_TRUE(m_root->children().empty());
    flushDeferredDeletes();
}

TEST_F(LifeTest, AWidgetClosedFromItsParentsCallbackWhileBubbling)
{
    makeRoot(200, 100);
    GW_CWidget* parent = makeWidget(m_root, {});
    GW_CWidget* child = makeWidget(parent, {});
    parent->AddCallback(reason::kLinkQuery, nullptr, &closeWidget, ptrValue(child));
    // Firing on the child reaches the parent's handler, which closes the child; the parent stays
    // live and the call returns 0.
    EXPECT_EQ(child->FireCallbacks(reason::kLinkQuery, nullptr), 0);
    EXPECT_FALSE(GW_CWidget::isLive(child));
    EXPECT_TRUE(GW_CWidget::isLive(parent));
    // And a parent closing itself under a walk that started at its child.
    int another = 0;
    parent->AddCallback(reason::kLinkQuery, &another, &closeWidget, ptrValue(parent));
    GW_CWidget* other = makeWidget(parent, {});
    // This walk starts at the new child and reaches the parent, which closes itself and takes the
    // child with it.
    other->FireCallbacks(reason::kLinkQuery, nullptr);
    EXPECT_FALSE(GW_CWidget::isLive(parent));
    EXPECT_FALSE(GW_CWidget::isLive(other));
    flushDeferredDeletes();
}

TEST_F(LifeTest, ModalWidgetsRegisterWithTheirRoot)
{
    makeRoot(200, 100);
    GW_CWidget* holder = makeWidget(m_root, {});
    GW_CWidget* modal = makeWidget(holder, {}, wtype::kModal);
    // The modal widget registers with the root, not with its holder, and closing it clears the
    // root's modal widget.
    EXPECT_EQ(m_root->modalWidget(), modal);
    modal->CloseWidget(0);
    EXPECT_EQ(m_root->modalWidget(), nullptr);
}

TEST_F(LifeTest, CreateStyledButtonAppliesAPredefinedStyle)
{
    makeRoot(200, 100);
    // The test expects the maximise style to give strip cell 2, no printing, and a created but
    // hidden window.
    GW_CWidget* button = m_root->CreateStyledButton(kStyleMaximise);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->type(), wtype::kStyledButton);
    EXPECT_EQ(button->GetValueOf(attr::kButtonStyle), kStyleMaximise);
    EXPECT_EQ(button->GetValueOf(attr::kButtonStripCell), 2);
    EXPECT_EQ(button->GetValueOf(attr::kPrintable), 0);
    EXPECT_TRUE(button->hasWindow());
    EXPECT_FALSE(button->visible()); // a strip member is hidden until made visible
    // Cell 2 from the right of a 200-wide bottom strip: right 194 - 64.
    EXPECT_EQ(resolved(button, geo::kRight), 130);
    setButtonFactory(nullptr);
    EXPECT_EQ(m_root->CreateStyledButton(kStyleFlip), nullptr);
}

TEST_F(LifeTest, AThousandDeepTreeBuildsRelaysOutAndGoes)
{
    makeRoot(2000, 2000);
    GW_CWidget* parent = m_root;
    std::vector<GW_CWidget*> chain;
    for (int depth = 0; depth < 1000; ++depth) {
        // Each level sits at left 1, top 1 in its parent and is attached right and bottom, so it
        // is one pixel narrower than its parent: 2000 at the root gives 1000 at depth 1000, and
        // 1900 gives 1899 for the first level.
        auto* w = new Probe(parent);
        const AttrPair pairs[] = {{attr::kLeft, 1},
                                  {attr::kTop, 1},
                                  {attr::kFirstAttachment + geo::kRight, 16},
                                  {attr::kFirstAttachment + geo::kBottom, 16}};
        w->Realize(pairs, 4);
        chain.push_back(w);
        parent = w;
    }
    // The deepest width hangs on every ancestor's: resolved or, past the solver's depth, unresolved.
    int v = 0;
    // A strength of 0 means the solver gave up on the chain, so the value is checked only when
    // resolved.
    const int strength = chain.back()->Resolve(geo::kWidth, &v, geo::kPixels);
    if (strength) {
        EXPECT_EQ(v, 1000);
    }
    m_root->SetValue(attr::kWidth, 1900, 1);
    m_root->RelayoutTree();
    m_root->InvalidateTree();
    EXPECT_EQ(chain.front()->window()->width(), 1899);
    // Deleting the root takes all 1000 levels; the pointer is cleared so it is not used again.
    delete m_root;
    m_root = nullptr;
    EXPECT_FALSE(GW_CWidget::isLive(chain.back()));
}

} // namespace
} // namespace vantor::viewer::testing
