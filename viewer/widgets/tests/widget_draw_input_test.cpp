// Painting (percentage bar, frames), mouse input (clicks, dragging, busy modes, the modal widget,
// passing on to the parent), keyboard shortcuts, printing, and the position marker.
#include "widget_fixture.h"

#include "viewer/widgets/position_marker.h"

#include "gdi/dc.h"
#include "gdi/sys_colors.h"
#include "gdi/testing/gdi_test_support.h"
#include "gdi/tones.h"

#include <QImage>
#include <QWidget>

#include <memory>

namespace vantor::viewer::testing {
namespace {

using gdi::testing::pixel;

// Each test gets a fresh recording tone sink so beeps can be counted, and render() paints the root
// window into an image for pixel checks.
class DrawInputTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        m_tones = std::make_shared<gdi::RecordingToneSink>();
        // The sink installed before is kept so TearDown can put it back.
        m_previousSink = gdi::setToneSink(m_tones);
    }
    void TearDown() override
    {
        // Restored before the base TearDown so tones from later tests do not land in this test's
        // recorder.
        gdi::setToneSink(m_previousSink);
        WidgetTest::TearDown();
    }
    QImage render()
    {
        QImage image(m_root->window()->size(), QImage::Format_ARGB32);
        // Pixels that no widget paints stay white, which the frame checks read as untouched.
        image.fill(Qt::white);
        m_root->window()->render(&image);
        return image;
    }
    // Packs each tone into one number, frequency times 100 plus its duration, so one vector
    // comparison checks both; a 1500 tone of 30 ms becomes 150030.
    std::vector<int> toneFrequencies() const
    {
        std::vector<int> f;
        for (const auto& t : m_tones->tones())
            f.push_back(t.frequency * 100 + t.durationMs);
        return f;
    }

    std::shared_ptr<gdi::RecordingToneSink> m_tones;
    std::shared_ptr<gdi::ToneSink> m_previousSink;
};

QColor colour(gdi::ColorRef c)
{
    return gdi::qColor(c);
}

// The widget is 101 pixels wide, with a red background on a green root. At 50 percent the
// highlight is at 0 and 49, green at 50 and red at 51 and 100. At 0 percent red is everywhere and
// at 100 percent the highlight is. With kNoBackground every probed pixel shows the root's green.
// Pixel 101 lies just outside the widget and is always root green.
TEST_F(DrawInputTest, PercentageBarSplitsTheClient)
{
    const gdi::ColorRef green = gdi::rgb(0, 255, 0);
    const gdi::ColorRef red = gdi::rgb(255, 0, 0);
    const QColor on = colour(gdi::sysColor(gdi::COLOR_HIGHLIGHT));
    struct Case {
        int percent;
        AttrValue flags;
        QColor at0, at49, at50, at51, at100;
    };
    const Case cases[] = {
        {50, 0, on, on, colour(green), colour(red), colour(red)}, // 50 from the left, 51 from 101 - 50
        {0, 0, colour(red), colour(red), colour(red), colour(red), colour(red)},
        {100, 0, on, on, on, on, on},
        {50, flag::kNoBackground, colour(green), colour(green), colour(green), colour(green), colour(green)},
    };
    for (const Case& c : cases) {
        // Labels the case by its percentage and flags, since two cases share 50 percent.
        SCOPED_TRACE(c.percent * 10 + int(c.flags));
        makeRoot(200, 100, {{attr::kBackground, green}});
        makeWidget(m_root, {{attr::kFlags, c.flags},
                            {attr::kBackground, red},
                            {attr::kLeft, 0},
                            {attr::kTop, 0},
                            {attr::kWidth, 101},
                            {attr::kHeight, 10},
                            {attr::kPercentage, c.percent}});
        const QImage image = render();
        EXPECT_EQ(pixel(image, 0, 5), c.at0);
        EXPECT_EQ(pixel(image, 49, 5), c.at49);
        EXPECT_EQ(pixel(image, 50, 5), c.at50);
        EXPECT_EQ(pixel(image, 51, 5), c.at51);
        EXPECT_EQ(pixel(image, 100, 5), c.at100);
        EXPECT_EQ(pixel(image, 101, 5), colour(green));
        // The root is rebuilt for each case; clearing the pointer keeps TearDown from deleting it
        // again.
        delete m_root;
        m_root = nullptr;
    }
}

// Each case places the client at 10 + fw with size 44 - 2fw, so whatever the frame width the
// window covers x 10..53 and y 10..43 and its sides can be probed at fixed pixels.
TEST_F(DrawInputTest, FrameStylesDrawInTheBand)
{
    const QColor black(0, 0, 0);
    const QColor white(255, 255, 255);
    const QColor shadow = colour(gdi::sysColor(gdi::COLOR_3DSHADOW));
    const QColor light = colour(gdi::sysColor(gdi::COLOR_3DHILIGHT));
    // Window 0..43 x 0..33 at (10, 10) (client 40 x 30 inside the band).
    struct Case {
        int style;
        QPoint dark; // a pixel in the frame colour or the dark side
        QColor darkColour;
        QPoint clear; // a band pixel the style leaves alone
    };
    // Style 1 inks the outer left column, style 2 inks a pixel two in from the left while the
    // corner (10, 10) stays white, style 5 darkens the right edge at x 53, and style 6 shadows the
    // left edge; (150, 50) lies outside the window entirely.
    const Case cases[] = {
        {1, {10, 20}, black, {150, 50}},
        {2, {12, 25}, black, {10, 10}},
        {5, {10 + 43, 25}, colour(gdi::sysColor(gdi::COLOR_3DDKSHADOW)), {150, 50}},
        {6, {10, 25}, shadow, {150, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        makeRoot(200, 100);
        // Frame width by style as the expectations use it: 4 for styles 2 and 4, 2 for 5 and
        // above, 1 otherwise.
        const int fw = c.style == 2 || c.style == 4 ? 4 : (c.style >= 5 ? 2 : 1);
        GW_CWidget* w = makeWidget(m_root, {{attr::kSetFrameStyle, c.style},
                                            {attr::kLeft, 10 + fw},
                                            {attr::kTop, 10 + fw},
                                            {attr::kWidth, 44 - 2 * fw},
                                            {attr::kHeight, 34 - 2 * fw}});
        // The client sits fw inside the window and keeps the requested size, so left, top, width
        // and height describe the client, not the window.
        EXPECT_EQ(w->client()->geometry(), QRect(fw, fw, 44 - 2 * fw, 34 - 2 * fw));
        const QImage image = render();
        EXPECT_EQ(pixel(image, c.dark.x(), c.dark.y()), c.darkColour);
        EXPECT_EQ(pixel(image, c.clear.x(), c.clear.y()), white);
        if (c.style == 5) {
            EXPECT_EQ(pixel(image, 10, 25), colour(gdi::sysColor(gdi::COLOR_3DLIGHT))); // raised: outer light
            EXPECT_EQ(pixel(image, 11, 25), light);                                     // inner highlight
        }
        delete m_root;
        m_root = nullptr;
    }
    // Style 3 is dotted: the left side has both frame-coloured and untouched pixels.
    makeRoot(200, 100);
    makeWidget(
        m_root,
        {{attr::kSetFrameStyle, 3}, {attr::kLeft, 11}, {attr::kTop, 11}, {attr::kWidth, 42}, {attr::kHeight, 32}});
    const QImage image = render();
    int inked = 0;
    for (int y = 10; y < 44; ++y)
        inked += pixel(image, 10, y) == black ? 1 : 0;
    EXPECT_GT(inked, 5);
    EXPECT_LT(inked, 30);
}

// A widget that records the clicks it gets.
class Clicks : public GW_CWidget {
public:
    using GW_CWidget::GW_CWidget;
    // Counting as a layout child is what lets these widgets be printed; a plain widget is skipped
    // by PrintChildren.
    int IsLayoutChild() override { return 1; }
    void OnButtonDown(int x, int y) override { log.push_back("down " + std::to_string(x) + "," + std::to_string(y)); }
    void OnButtonUp(int x, int y) override { log.push_back("up " + std::to_string(x) + "," + std::to_string(y)); }
    // One entry per button event, "down x,y" or "up x,y", in the coordinates the widget was given.
    std::vector<std::string> log;
};

Clicks* makeClicks(GW_CWidget* parent, std::vector<AttrPair> pairs)
{
    auto* w = new Clicks(parent, 1);
    w->RealizeFromList(pairs);
    return w;
}

TEST_F(DrawInputTest, AMovableWidgetReleasedWithoutMovingIsAClick)
{
    makeRoot(200, 100);
    Clicks* w = makeClicks(
        m_root,
        {{attr::kFlags, flag::kMovable}, {attr::kLeft, 10}, {attr::kTop, 10}, {attr::kWidth, 20}, {attr::kHeight, 20}});
    // A press on a movable widget starts a drag and delivers nothing yet.
    w->mousePress(5, 6);
    EXPECT_TRUE(w->dragging());
    EXPECT_TRUE(w->log.empty());
    // Released at the press point, the press and release are both delivered on release, as an
    // ordinary click.
    w->mouseRelease(5, 6);
    EXPECT_EQ(w->log, (std::vector<std::string>{"down 5,6", "up 5,6"}));
    EXPECT_FALSE(w->dragging());
}

// The parent is 100 x 50. Pressing at (5, 5) and moving to (505, 8) shifts the window by (500, 3)
// from (10, 10). The release then clamps the new left to the parent's width.
TEST_F(DrawInputTest, DraggingPastTheParentEndsAtTheBound)
{
    makeRoot(200, 100);
    GW_CWidget* parent =
        makeWidget(m_root, {{attr::kLeft, 0}, {attr::kTop, 0}, {attr::kWidth, 100}, {attr::kHeight, 50}});
    Clicks* w = makeClicks(
        parent,
        {{attr::kFlags, flag::kMovable}, {attr::kLeft, 10}, {attr::kTop, 10}, {attr::kWidth, 20}, {attr::kHeight, 20}});
    struct Moved {
        // Handler for kMoved: the call data is the new position as a gdi::Point, copied into the
        // point passed as the object.
        static int note(void* o, int, AttrValue, void* data)
        {
            *static_cast<gdi::Point*>(o) = *static_cast<gdi::Point*>(data);
            return 0;
        }
    };
    gdi::Point reported{-1, -1};
    // &reported comes back as the handler's first argument; 0 is the client word.
    w->AddCallback(reason::kMoved, &reported, &Moved::note, 0);
    w->mousePress(5, 5);
    w->mouseMove(505, 8);
    EXPECT_EQ(w->dragRectangle(), QRect(510, 13, 20, 20)); // the window moved by the pointer, on the parent
    w->mouseRelease(505, 8);
    // A drag that moved delivers no click at all.
    EXPECT_TRUE(w->log.empty());
    EXPECT_EQ(reported.x, 100); // 10 + 500 clamped to the parent's width
    EXPECT_EQ(reported.y, 13);
    EXPECT_EQ(w->GetValueOf(attr::kLeft), 100);
    EXPECT_EQ(w->window()->pos(), QPoint(100, 13));
    // The drag rectangle is empty once the drag ends.
    EXPECT_EQ(w->dragRectangle(), QRect());
    // Dragged up and to the left: clamped at 0.
    w->mousePress(5, 5);
    // Moved by (-305, -305) from (100, 13), both coordinates fall below 0 and are clamped there.
    w->mouseMove(-300, -300);
    w->mouseRelease(-300, -300);
    EXPECT_EQ(reported.x, 0);
    EXPECT_EQ(reported.y, 0);
}

// The root has busy mode 3. A child that sets no mode inherits it, so it gets no clicks and shows
// a wait cursor. A child with its own mode 1 is clicked normally and keeps a bitmap cursor.
TEST_F(DrawInputTest, BusyModeThreeShutsOutWidgetsThatInheritIt)
{
    makeRoot(200, 100, {{attr::kBusyMode, 3}});
    Clicks* inherits = makeClicks(m_root, {{attr::kLeft, 0}, {attr::kTop, 0}, {attr::kWidth, 20}, {attr::kHeight, 20}});
    Clicks* own = makeClicks(
        m_root, {{attr::kBusyMode, 1}, {attr::kLeft, 30}, {attr::kTop, 0}, {attr::kWidth, 20}, {attr::kHeight, 20}});
    inherits->mousePress(1, 1);
    inherits->mouseRelease(1, 1);
    own->mousePress(1, 1);
    own->mouseRelease(1, 1);
    EXPECT_TRUE(inherits->log.empty());
    EXPECT_EQ(inherits->client()->cursor().shape(), Qt::WaitCursor);
    EXPECT_EQ(own->log, (std::vector<std::string>{"down 1,1", "up 1,1"}));
    EXPECT_EQ(own->client()->cursor().shape(), Qt::BitmapCursor);
}

// Only the modal widget and its children take presses; a press elsewhere beeps once with a 1500
// tone of 30 ms and is not delivered.
TEST_F(DrawInputTest, APressOutsideTheModalWidgetBeepsAndStillBubbles)
{
    makeRoot(200, 100);
    GW_CWidget* modal =
        makeWidget(m_root, {{attr::kLeft, 0}, {attr::kTop, 0}, {attr::kWidth, 50}, {attr::kHeight, 50}}, wtype::kModal);
    Clicks* inside = makeClicks(modal, {{attr::kLeft, 0}, {attr::kTop, 0}, {attr::kWidth, 10}, {attr::kHeight, 10}});
    Clicks* outside =
        makeClicks(m_root, {{attr::kLeft, 100}, {attr::kTop, 0}, {attr::kWidth, 50}, {attr::kHeight, 50}});
    inside->mousePress(2, 2);
    EXPECT_EQ(inside->log.size(), 1u);
    EXPECT_TRUE(m_tones->tones().empty());

    outside->mousePress(2, 2);
    EXPECT_TRUE(outside->log.empty());
    EXPECT_EQ(toneFrequencies(), (std::vector<int>{1500 * 100 + 30}));
    // With 41 the press goes on to the root, which lies outside the modal widget as well.
    outside->SetValue(attr::kPassToParent, 1, 0);
    outside->mousePress(2, 2);
    EXPECT_TRUE(outside->log.empty());
    // The earlier tone plus two more: one for the outside widget and one for the root that the
    // press passed on to.
    EXPECT_EQ(toneFrequencies().size(), 3u);
    modal->CloseWidget(0);
    // With the modal widget closed the press is delivered; only a press was sent, so the log has
    // one entry.
    outside->mousePress(2, 2);
    EXPECT_EQ(outside->log.size(), 1u);
}

// The parent has frame 1 and the child frame 5 at client offset (10, 5). With kPassToParent the
// child logs its own coordinates. The parent gets the same events moved by that offset, so (1, 2)
// becomes (11, 7).
TEST_F(DrawInputTest, PressesPassOnToTheParentInItsCoordinates)
{
    makeRoot(200, 100);
    Clicks* parent = makeClicks(
        m_root,
        {{attr::kSetFrameStyle, 1}, {attr::kLeft, 20}, {attr::kTop, 20}, {attr::kWidth, 100}, {attr::kHeight, 50}});
    Clicks* child = makeClicks(parent, {{attr::kPassToParent, 1},
                                        {attr::kSetFrameStyle, 5},
                                        {attr::kLeft, 10},
                                        {attr::kTop, 5},
                                        {attr::kWidth, 30},
                                        {attr::kHeight, 20}});
    child->mousePress(1, 2);
    child->mouseRelease(1, 2);
    EXPECT_EQ(child->log, (std::vector<std::string>{"down 1,2", "up 1,2"}));
    // The child's client starts at its window (8, 3) plus its frame 2.
    EXPECT_EQ(parent->log, (std::vector<std::string>{"down 11,7", "up 11,7"}));
}

// HandleKey returns 1 when some widget takes the key and 0 otherwise. Shortcut 0x4100 clicks the
// first widget at (0, 0). The very next key 0x42 is eaten without a click, and only a second 0x42
// clicks the second widget.
TEST_F(DrawInputTest, ShortcutKeysClickAndSwallowTheCharacterThatFollows)
{
    makeRoot(200, 100);
    Clicks* first = makeClicks(m_root, {{attr::kShortcut, 0x4100}});
    Clicks* second = makeClicks(m_root, {{attr::kShortcut, 0x42}});
    EXPECT_EQ(m_root->HandleKey(0x4100), 1);
    EXPECT_EQ(first->log, (std::vector<std::string>{"down 0,0", "up 0,0"}));
    EXPECT_EQ(m_root->HandleKey(0x42), 1); // swallowed: the character of the key just used
    EXPECT_TRUE(second->log.empty());
    EXPECT_EQ(m_root->HandleKey(0x42), 1);
    EXPECT_EQ(second->log.size(), 2u);
    // No widget has this shortcut.
    EXPECT_EQ(m_root->HandleKey(0x43), 0);
    // Once hidden with repaint, the widget answers its shortcut neither directly nor through the
    // root.
    second->SetValue(attr::kVisible, 0, 1);
    EXPECT_EQ(second->HandleKey(0x42), 0);
    EXPECT_EQ(m_root->HandleKey(0x42), 0);
}

// PrintChildren draws into a white image. Only the Clicks widget that is visible and printable
// leaves its frame, at x 11. The plain widget at 151, the hidden one at 51 and the unprintable one
// at 91 leave their columns white.
TEST_F(DrawInputTest, PrintingDrawsVisiblePrintableChildrenAtTheirPlace)
{
    makeRoot(200, 100);
    const gdi::ColorRef red = gdi::rgb(255, 0, 0);
    // A plain widget is no layout child: it is not printed.
    makeWidget(
        m_root,
        {{attr::kSetFrameStyle, 1}, {attr::kLeft, 151}, {attr::kTop, 11}, {attr::kWidth, 20}, {attr::kHeight, 20}});
    auto* printable = makeClicks(m_root, {{attr::kSetFrameStyle, 1},
                                          {attr::kLeft, 11},
                                          {attr::kTop, 11},
                                          {attr::kWidth, 20},
                                          {attr::kHeight, 20},
                                          {attr::kBackground, red}});
    auto* hidden = makeClicks(m_root, {{attr::kSetFrameStyle, 1},
                                       {attr::kLeft, 51},
                                       {attr::kTop, 11},
                                       {attr::kWidth, 20},
                                       {attr::kHeight, 20},
                                       {attr::kVisible, 0}});
    auto* unprintable = makeClicks(m_root, {{attr::kSetFrameStyle, 1},
                                            {attr::kLeft, 91},
                                            {attr::kTop, 11},
                                            {attr::kWidth, 20},
                                            {attr::kHeight, 20},
                                            {attr::kPrintable, 0}});
    (void)hidden;
    (void)unprintable;
    // The background is set to red, so the white pixel at (12, 20) inside the frame shows printing
    // does not erase it.
    EXPECT_EQ(printable->GetValueOf(attr::kBackground), AttrValue(red));
    QImage image = gdi::testing::whiteImage(200, 100);
    {
        // Kept in its own scope so the Dc is destroyed before any pixel is read.
        gdi::Dc dc(image);
        m_root->PrintChildren(dc);
    }
    // The frame starts at the resolved left (printing moves the origin there, and the client a
    // frame width further); the background is not erased while printing.
    EXPECT_EQ(pixel(image, 11, 20), QColor(0, 0, 0));
    EXPECT_EQ(pixel(image, 10, 20), QColor(255, 255, 255));
    EXPECT_EQ(pixel(image, 12, 20), QColor(255, 255, 255));
    EXPECT_EQ(pixel(image, 51, 20), QColor(255, 255, 255)); // hidden
    EXPECT_EQ(pixel(image, 91, 20), QColor(255, 255, 255)); // not printable
    EXPECT_EQ(pixel(image, 151, 20), QColor(255, 255, 255));
    EXPECT_EQ(printable->GetValueOf(attr::kPrinting), 0); // restored afterwards
}

// The viewer's part for the marker: reports a pending zoom centre and notes what is repainted.
struct MarkerOwnerDouble : MarkerOwner {
    // Answer to hasPendingZoomCentre; the last test shows nothing is painted while it is false.
    bool pending = true;
    // Every rectangle the marker asks to repaint, in call order.
    std::vector<gdi::Rect> invalidated;
    bool hasPendingZoomCentre() const override { return pending; }
    void invalidateMarker(const gdi::Rect& rect) override { invalidated.push_back(rect); }
};

// A 12 x 12 marker is painted onto a 12 x 12 white image. Five points must carry the marker colour
// and five neighbours must stay white. All ink lies in x 2..9, y 2..10.
TEST_F(DrawInputTest, MarkerDotPixels)
{
    MarkerOwnerDouble owner;
    CPositionMarker marker(&owner, 12, 12);
    marker.Show(1);
    QImage image = gdi::testing::whiteImage(12, 12);
    {
        gdi::Dc dc(image);
        marker.Paint(dc);
    }
    const QColor dot = colour(CPositionMarker::kColour);
    for (QPoint p : {QPoint(5, 2), QPoint(6, 2), QPoint(2, 5), QPoint(9, 5), QPoint(5, 10)})
        EXPECT_EQ(pixel(image, p.x(), p.y()), dot) << p.x() << "," << p.y();
    for (QPoint p : {QPoint(4, 2), QPoint(2, 2), QPoint(7, 2), QPoint(10, 5), QPoint(5, 11)})
        EXPECT_EQ(pixel(image, p.x(), p.y()), QColor(255, 255, 255)) << p.x() << "," << p.y();
    EXPECT_EQ(gdi::testing::inkedBox(image), QRect(2, 2, 8, 9));
}

// Show and Hide return a hide count. From hidden, Show(1) gives 0 and repaints once. Each Hide(1)
// raises the count, but only the first erases. Each Show(0) lowers it and repaints only when it
// reaches 0.
TEST_F(DrawInputTest, MarkerShowsAndHidesByCount)
{
    MarkerOwnerDouble owner;
    CPositionMarker marker(&owner, 12, 12);
    EXPECT_FALSE(marker.visible());
    marker.MoveCentre(50, 40); // hidden: moved, nothing drawn or erased
    EXPECT_TRUE(owner.invalidated.empty());
    // The rectangle is centred on the point: 50 - 6 = 44 and 40 - 6 = 34 for a 12 x 12 marker.
    EXPECT_EQ(marker.rect().left, 44);
    EXPECT_EQ(marker.rect().top, 34);
    EXPECT_EQ(marker.Show(1), 0);
    ASSERT_EQ(owner.invalidated.size(), 1u);
    EXPECT_EQ(owner.invalidated[0].left, 44);
    EXPECT_EQ(marker.Hide(1), 1);
    ASSERT_EQ(owner.invalidated.size(), 2u);
    const gdi::Rect erased = owner.invalidated[1];
    // The erased area starts one pixel left of and above the marker rectangle's 44, 34.
    EXPECT_EQ(erased.left, 43);
    EXPECT_EQ(erased.top, 33);
    EXPECT_EQ(erased.right, 57);
    EXPECT_EQ(erased.bottom, 47);
    EXPECT_EQ(marker.Hide(1), 2); // a second hide erases nothing more
    EXPECT_EQ(owner.invalidated.size(), 2u);
    EXPECT_EQ(marker.Show(0), 1);
    EXPECT_EQ(marker.Show(0), 0);
    EXPECT_EQ(owner.invalidated.size(), 3u);
    marker.Place(10, 10);
    EXPECT_TRUE(marker.placed());
    // Without a pending zoom centre or while disabled nothing is drawn.
    owner.pending = false;
    QImage image = gdi::testing::whiteImage(30, 30);
    {
        gdi::Dc dc(image);
        marker.Paint(dc);
    }
    // Nothing is inked: with pending false the marker draws nothing even though it is shown and
    // placed.
    EXPECT_TRUE(gdi::testing::inkedBox(image).isNull());
}

} // namespace
} // namespace vantor::viewer::testing
