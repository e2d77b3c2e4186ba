// Labels (prefix, sizing to the text, pictures and icons, links, releases passed up) and buttons
// (push, toggle, moving out and back, the hold timer, strip cells, sliders, the disabled look).
#include "widget_fixture.h"

#include "viewer/widgets/button_widget.h"
#include "viewer/widgets/label_widget.h"

#include "viewer/dib.h"
#include "viewer/pcd.h"

#include "gdi/dc.h"
#include "gdi/sys_colors.h"
#include "gdi/testing/gdi_test_support.h"
#include "gdi/tones.h"
#include "path/path.h"
#include "registry/registry.h"
#include "testing/test_prefix.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QWidget>

#include <filesystem>
#include <memory>

namespace vantor::viewer::testing {
namespace {

using gdi::testing::pixel;

// Runs the event loop until `done` holds or ten seconds pass: a timer's effect is waited for, never
// a guess at how soon a loaded machine delivers it. Returns whether `done` held.
template <typename Condition>
bool waitUntil(Condition done)
{
    // Events are processed in slices of at most 5 ms, so a due timer fires soon after it is due.
    // done is checked once more after the loop, so a condition that is met right at the deadline
    // still counts.
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

class LabelButtonTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // Tones go to a recording sink so that clicks can be checked by frequency; the sink that
        // was set before is kept so TearDown can put it back.
        m_tones = std::make_shared<gdi::RecordingToneSink>();
        m_previousSink = gdi::setToneSink(m_tones);
    }
    void TearDown() override
    {
        // The hold time is static, so it is set back to 0 after each test; otherwise a test's 20
        // ms would carry over into later tests.
        GWB_CButtonWidget::setHoldMillisecondsForTesting(0);
        gdi::setToneSink(m_previousSink);
        WidgetTest::TearDown();
    }
    QImage render()
    {
        // The image is filled white before rendering, so any pixel a widget leaves unpainted reads
        // as white in the pixel checks.
        QImage image(m_root->window()->size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        m_root->window()->render(&image);
        return image;
    }
    GWL_CLabelWidget* makeLabel(GW_CWidget* parent, std::vector<AttrPair> pairs)
    {
        auto* w = new GWL_CLabelWidget(parent, 1);
        w->RealizeFromList(pairs);
        return w;
    }
    GWB_CButtonWidget* makeButton(GW_CWidget* parent, std::vector<AttrPair> pairs)
    {
        auto* w = new GWB_CButtonWidget(parent, 1);
        w->RealizeFromList(pairs);
        return w;
    }
    std::vector<int> tones() const
    {
        std::vector<int> f;
        // Only the frequencies are kept, in the order the sink recorded them.
        for (const auto& t : m_tones->tones())
            f.push_back(t.frequency);
        return f;
    }

    std::shared_ptr<gdi::RecordingToneSink> m_tones;
    std::shared_ptr<gdi::ToneSink> m_previousSink;
};

AttrValue text(const char* s)
{
    // Text attributes take the string as a pointer AttrValue.
    return ptrValue(s);
}

// --- Labels ---

TEST_F(LabelButtonTest, TheBulletPrefixComesBackWhenThePrefixIsReset)
{
    makeRoot(200, 100);
    // The prefix flag alone gives the label the shared default prefix, already parsed into a
    // single run.
    GWL_CLabelWidget* label = makeLabel(m_root, {{attr::kFlags, flag::kPrefix}, {label::kText, text("item")}});
    EXPECT_EQ(label->prefixText(), "\xE2\x80\xA2 "); // the bullet U+2022 and a blank
    ASSERT_EQ(label->prefixRuns().runs().size(), 1u);
    EXPECT_EQ(label->prefixRuns().runs().front().text, QString::fromUtf8("\xE2\x80\xA2 "));
    label->SetValue(label::kPrefixText, text("1."), 1);
    EXPECT_EQ(label->prefixText(), "1.");
    // Both 0 and kNotSet put the shared default back rather than leaving the prefix empty.
    label->SetValue(label::kPrefixText, 0, 1);
    EXPECT_EQ(label->prefixText(), "\xE2\x80\xA2 ");
    label->SetValue(label::kPrefixText, text("1."), 1);
    label->SetValue(label::kPrefixText, kNotSet, 1);
    EXPECT_EQ(label->prefixText(), "\xE2\x80\xA2 ");
    // Reading the attribute back also gives the default text, not a null pointer.
    EXPECT_EQ(std::string(valuePtr<const char>(label->GetValueOf(label::kPrefixText))), "\xE2\x80\xA2 ");

    // Painted: ink in the prefix column left of the text, which starts after it.
    label->SetValues(
        std::vector<AttrPair>{{attr::kLeft, 0}, {attr::kTop, 0}, {attr::kWidth, 200}, {attr::kHeight, 30}}.data(), 4,
        1);
    const QImage image = render();
    gdi::Dc measuring;
    measuring.selectFont(CreateSpecFont(measuring, 0x10C));
    // The prefix is measured with the same font spec the label uses, plus 2, and ink is looked for
    // only in that column, so ink from the text itself cannot pass the check.
    const int prefixWidth = label->prefixRuns().Measure(measuring, 0, 0).cx + 2;
    const QRect ink = gdi::testing::inkedBox(image.copy(0, 0, prefixWidth, 30));
    EXPECT_FALSE(ink.isEmpty());
}

TEST_F(LabelButtonTest, FittingToTheTextSetsTheSizeFromMarginsInsetsAndText)
{
    makeRoot(300, 200);
    // The text is long enough that it must wrap inside a width of 100.
    const char* words = "one two three four five six seven eight nine ten";
    const std::vector<AttrPair> looks{{attr::kMarginX, 3},  {attr::kMarginY, 5}, {attr::kInsetLeft, 2},
                                      {attr::kInsetTop, 1}, {attr::kLeft, 0},    {attr::kTop, 0}};
    gdi::Dc dc;
    dc.selectFont(CreateSpecFont(dc, 0x10C));
    GWL_CLabelWidget* free = makeLabel(m_root, looks);
    free->SetValue(label::kText, text(words), 1);
    TextRunList runs;
    runs.Parse(free, words);
    // The expected sizes come from parsing and measuring the same text on its own; a width of 0
    // measures it as one line.
    const gdi::Size oneLine = runs.Measure(dc, 0, 0);

    free->SetValue(label::kFitToText, 0, 1);
    // The width is the one-line width plus inset left 2 plus margin 3 on each side: a 250-pixel
    // line gives 258. The height adds inset top 1 and margin 5 on each side.
    EXPECT_EQ(resolved(free, geo::kWidth), oneLine.cx + 2 + 2 * 3);
    EXPECT_EQ(resolved(free, geo::kHeight), oneLine.cy + 1 + 2 * 5);

    // With a width of 100 only the height changes: the text wrapped in 100 - 2 x 3 - 2.
    std::vector<AttrPair> sized = looks;
    sized.push_back({attr::kWidth, 100});
    GWL_CLabelWidget* narrow = makeLabel(m_root, sized);
    narrow->SetValue(label::kText, text(words), 1);
    narrow->SetValue(label::kFitToText, 0, 1);
    // 92 is the content width left inside 100 after the two 3-pixel margins and the 2-pixel left
    // inset.
    const gdi::Size wrapped = runs.Measure(dc, 92, 0);
    EXPECT_GT(wrapped.cy, oneLine.cy); // it does wrap
    EXPECT_EQ(resolved(narrow, geo::kWidth), 100);
    EXPECT_EQ(resolved(narrow, geo::kHeight), wrapped.cy + 1 + 2 * 5);

    // An empty text: no width, one line (height plus external leading).
    GWL_CLabelWidget* empty = makeLabel(m_root, looks);
    int cx = 0;
    int cy = 0;
    empty->GetPreferredSize(&cx, &cy);
    const gdi::TextMetrics tm = dc.getTextMetrics();
    // An empty text adds no width, yet it still counts one line of height.
    EXPECT_EQ(cx, 2 + 2 * 3);
    EXPECT_EQ(cy, tm.height + tm.externalLeading + 1 + 2 * 5);
    // Without margins and insets a zero width becomes 10.
    GWL_CLabelWidget* bare = makeLabel(m_root, {});
    // Only cx is reset; cy keeps its earlier value, and only cx is checked below.
    cx = 0;
    bare->GetPreferredSize(&cx, &cy);
    EXPECT_EQ(cx, 10);
}

TEST_F(LabelButtonTest, IconsComeFromTheTableOrFromIcoFilesAlongIconPaths)
{
    makeRoot(200, 100);
    // Icons are shown 16 x 16: the files tell themselves apart by colour.
    const auto writeIcon = [](const char* name, QColor colour) {
        // Each path is mapped to a native path and its folders are created; the image must save as
        // ICO, or the lambda stops with a failure.
        const std::filesystem::path file = nativePath(name);
        std::filesystem::create_directories(file.parent_path());
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(colour);
        ASSERT_TRUE(image.save(QString::fromStdString(file.string()), "ICO"));
    };
    const QColor red(255, 0, 0), green(0, 255, 0), blue(0, 0, 255);
    writeIcon("D:\\A\\x.ico", red);
    writeIcon("D:\\B\\x.ico", green);
    writeIcon("D:\\B\\y.ico", blue);
    // This file exists under a name that is searched for but holds no icon data.
    vantor::testing::writeFile(nativePath("D:\\A\\bad.ico"), "not an icon at all");
    std::filesystem::create_directories(nativePath("D:\\EMPTY"));
    // The folders are searched in order: an empty folder, an empty entry, a missing folder, then A
    // before B. A name that is in both A and B therefore resolves to A.
    registry::writeString(HKEY_CURRENT_USER, kIconPathsKey, kIconPathsValue, "D:\\EMPTY;;D:\\MISSING;D:\\A;D:\\B");

    struct Case {
        const char* name;
        QColor colour; // invalid: no icon
    };
    // Red for x.ico shows that A won over B. Blue for y.ico shows that B is still reached when A
    // lacks the file.
    const Case cases[] = {
        {"C:\\NOWHERE\\x.ico", red}, // the first folder holding the name part
        {"x.ico", red},
        {"C:y.ico", blue},       // the name part after ":"
        {"D:\\B\\x.ico", green}, // an existing file is taken as it is
        {"bad.ico", QColor()},   // found, but not an icon
        {"none.ico", QColor()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GWL_CLabelWidget* label = makeLabel(m_root, {});
        label->SetValue(label::kIcon, text(c.name), 1);
        if (!c.colour.isValid()) {
            EXPECT_EQ(label->mainPicture(), nullptr);
            continue;
        }
        ASSERT_NE(label->mainPicture(), nullptr);
        EXPECT_EQ(label->mainPicture()->GetSourceId(), kSourceIcon);
        const auto* icon = valuePtr<const QImage>(label->mainPicture()->GetImage());
        ASSERT_NE(icon, nullptr);
        // The centre pixel identifies which file was read, since each file has one flat colour.
        EXPECT_EQ(icon->pixelColor(8, 8), c.colour);
    }

    // Numbers name the control's own icons; unknown numbers give none.
    GWL_CLabelWidget* own = makeLabel(m_root, {{label::kIcon, 148}});
    ASSERT_NE(own->mainPicture(), nullptr);
    EXPECT_EQ(own->mainPicture()->GetPosition(), (gdi::Rect{0, 0, 16, 16}));
    GWL_CLabelWidget* unknown = makeLabel(m_root, {{label::kIcon, 999}});
    EXPECT_EQ(unknown->mainPicture(), nullptr);

    // Without the registry value only the name as given counts.
    registry::deleteValue(HKEY_CURRENT_USER, kIconPathsKey, kIconPathsValue);
    // With no folders to search, the name comes back unchanged.
    EXPECT_EQ(findIconFile("x.ico"), "x.ico");
}

TEST_F(LabelButtonTest, PictureLabelsPaintAtTheirSizeStretchedOrScaled)
{
    makeRoot(100, 100);
    const QRgb red = qRgb(255, 0, 0);
    QImage square(4, 4, QImage::Format_RGB32);
    square.fill(red);
    QImage wide(4, 2, QImage::Format_RGB32);
    wide.fill(red);
    // Both images become DIB handles; the label is given a pointer to a handle as its picture
    // source value.
    HDIB squareDib = CDIB::BitmapToDIB(square, nullptr);
    HDIB wideDib = CDIB::BitmapToDIB(wide, nullptr);
    // Content 20 x 20 at (10, 10).
    GWL_CLabelWidget* label = makeLabel(m_root, {{attr::kLeft, 10},
                                                 {attr::kTop, 10},
                                                 {attr::kWidth, 20},
                                                 {attr::kHeight, 20},
                                                 {label::kFirstSource + 4, ptrValue(&squareDib)}});
    ASSERT_NE(label->mainPicture(), nullptr);
    // Reading the source id back gives the main picture's image value.
    EXPECT_EQ(label->GetValueOf(label::kFirstSource + 4), label->mainPicture()->GetImage());

    struct Case {
        const char* name;
        std::vector<AttrPair> pairs;
        std::vector<QPoint> red;
        std::vector<QPoint> white;
    };
    // Own size: the 4 x 4 square in the 20 x 20 content at (10, 10) starts at 10 + (20 - 4) / 2 =
    // 18, so columns and rows 18 to 21 are red and 17 and 22 are white. Stretched: it fills 10 to
    // 29.
    const Case cases[] = {
        {"own size, centred", {}, {{18, 18}, {21, 21}}, {{17, 18}, {22, 21}, {12, 12}}},
        {"stretched", {{label::kScalePicture, 1}}, {{10, 10}, {29, 29}}, {{9, 10}, {30, 29}}},
        // 4 x 2 kept in shape: 20 x 10, rows 15 to 24.
        {"aspect kept",
         {{label::kFirstSource + 4, ptrValue(&wideDib)}, {label::kKeepAspect, 1}},
         {{10, 15}, {29, 24}},
         {{10, 14}, {29, 25}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases build on each other: kScalePicture stays at 1 from the stretched case when the
        // aspect case adds kKeepAspect and the wide picture.
        label->SetValues(c.pairs.data(), int(c.pairs.size()), 1);
        const QImage image = render();
        for (QPoint p : c.red)
            EXPECT_EQ(image.pixel(p), red) << p.x() << "," << p.y();
        for (QPoint p : c.white)
            EXPECT_EQ(pixel(image, p.x(), p.y()), QColor(255, 255, 255)) << p.x() << "," << p.y();
    }
    // Setting the source to 0 drops the picture, and the attribute then reads back as 0.
    label->SetValue(label::kFirstSource + 4, 0, 1);
    EXPECT_EQ(label->mainPicture(), nullptr);
    EXPECT_EQ(label->GetValueOf(label::kFirstSource + 4), 0);
}

TEST_F(LabelButtonTest, AStateSwitchedOnDeactivatesTheActiveLink)
{
    makeRoot(200, 100);
    GWL_CLabelWidget* label = makeLabel(m_root, {{attr::kLeft, 0},
                                                 {attr::kTop, 0},
                                                 {attr::kWidth, 200},
                                                 {attr::kHeight, 40},
                                                 {label::kText, text("go %h(here)")}});
    render(); // lays the runs out
    // The last run is the %h link; its rectangle is only known after the render above.
    const TextRun* link = &label->textRuns().runs().back();
    ASSERT_TRUE(link->link);
    // A press two pixels inside the link's rectangle makes that run the label's active link.
    label->mousePress(link->rect.left + 2, link->rect.top + 2);
    ASSERT_EQ(label->activeLink(), link);
    // Turning the state on clears the active link in three places: the pointer, the attribute and
    // the run's own flag.
    label->SetValue(attr::kState, 1, 1);
    EXPECT_EQ(label->activeLink(), nullptr);
    EXPECT_EQ(label->GetValueOf(attr::kActiveLink), 0);
    EXPECT_FALSE(link->active);
}

// A widget that records the releases it gets.
class Releases : public GW_CWidget {
public:
    using GW_CWidget::GW_CWidget;
    int IsLayoutChild() override { return 1; }
    // The point is kept just as it arrives, so the test can compare coordinates directly.
    void OnButtonUp(int x, int y) override { log.push_back(QPoint(x, y)); }
    std::vector<QPoint> log;
};

TEST_F(LabelButtonTest, ALabelPassesAReleaseToItsParent)
{
    makeRoot(200, 100);
    auto* parent = new Releases(m_root, 1);
    parent->RealizeFromList({{attr::kLeft, 10}, {attr::kTop, 10}, {attr::kWidth, 100}, {attr::kHeight, 50}});
    GWL_CLabelWidget* label =
        makeLabel(parent, {{attr::kLeft, 5}, {attr::kTop, 5}, {attr::kWidth, 40}, {attr::kHeight, 20}});
    // The parent gets (3, 4), the label's own coordinates, not moved by the label's (5, 5) offset
    // inside it.
    label->mouseRelease(3, 4);
    EXPECT_EQ(parent->log, (std::vector<QPoint>{QPoint(3, 4)})); // the same point
}

TEST_F(LabelButtonTest, LabelAttributesAnswerOrRefuse)
{
    makeRoot(200, 100);
    // Appending " b" to "a" gives "a b".
    GWL_CLabelWidget* label = makeLabel(m_root, {{label::kText, text("a")}, {label::kAppendText, text(" b")}});
    EXPECT_EQ(std::string(valuePtr<const char>(label->GetValueOf(label::kText))), "a b");
    EXPECT_EQ(label->textRuns().runs().size(), 2u); // parsed again after the append
    struct Case {
        int id;
        int answered;
    };
    // Among the ids checked, only 300 to 303, 346 and 347 answer; the others, including 312 and
    // 349 to 354, return 0.
    const Case cases[] = {{300, 1}, {301, 1}, {302, 1}, {303, 1}, {312, 0}, {315, 0}, {345, 0}, {346, 1},
                          {347, 1}, {348, 0}, {349, 0}, {350, 0}, {351, 0}, {352, 0}, {353, 0}, {354, 0}};
    for (const Case& c : cases) {
        AttrValue v = 0;
        EXPECT_EQ(label->GetValue(c.id, &v), c.answered) << c.id;
    }
    // The content kind: bit 24 puts the prefix on the right; a text kind sets the prefix text.
    label->SetValue(label::kContentKind, (1 << 24) | label::kText, 1);
    EXPECT_EQ(label->GetValueOf(label::kPrefixRight), 1);
    label->SetValue(label::kContentValue, text("->"), 1);
    EXPECT_EQ(label->prefixText(), "->");
}

// --- Buttons ---

TEST_F(LabelButtonTest, PushAndToggleClicksReportTheState)
{
    makeRoot(200, 100);
    GWB_CButtonWidget* push =
        makeButton(m_root, {{attr::kLeft, 10}, {attr::kTop, 10}, {attr::kWidth, 40}, {attr::kHeight, 24}});
    CallbackLog pushLog;
    pushLog.attach(push, reason::kStateChanged);
    // The press gives the pressed look with inset 2. A release inside reports state 0 for a push
    // button, and the press sounds a single 1800 tone.
    push->mousePress(5, 5);
    EXPECT_TRUE(push->pressed());
    EXPECT_EQ(push->GetValueOf(attr::kInsetLeft), 2); // pressed in
    push->mouseRelease(5, 5);
    ASSERT_EQ(pushLog.calls.size(), 1u);
    EXPECT_EQ(pushLog.calls[0].value, 0);
    EXPECT_EQ(push->GetValueOf(attr::kInsetLeft), 0);
    EXPECT_EQ(tones(), (std::vector<int>{1800}));

    GWB_CButtonWidget* toggle = makeButton(
        m_root,
        {{attr::kLeft, 60}, {attr::kTop, 10}, {attr::kWidth, 40}, {attr::kHeight, 24}, {attr::kFlags, flag::kToggle}});
    CallbackLog toggleLog;
    toggleLog.attach(toggle, reason::kStateChanged);
    // A toggle reports its new state 1 on release and keeps an inset of 1 on the left and top
    // while it is on; the second click reports 0 and the inset goes back to 0.
    toggle->mousePress(5, 5);
    toggle->mouseRelease(5, 5);
    ASSERT_EQ(toggleLog.calls.size(), 1u);
    EXPECT_EQ(toggleLog.calls[0].value, 1);
    EXPECT_EQ(toggle->GetValueOf(attr::kInsetLeft), 1); // stays pressed in while on
    EXPECT_EQ(toggle->GetValueOf(attr::kInsetTop), 1);
    toggle->mousePress(5, 5);
    toggle->mouseRelease(5, 5);
    ASSERT_EQ(toggleLog.calls.size(), 2u);
    EXPECT_EQ(toggleLog.calls[1].value, 0);
    EXPECT_EQ(toggle->GetValueOf(attr::kInsetLeft), 0);
    // Set from outside, the look follows too.
    toggle->SetValue(attr::kState, 1, 1);
    EXPECT_EQ(toggle->GetValueOf(attr::kInsetLeft), 1);
}

TEST_F(LabelButtonTest, MovingOutCancelsAndMovingBackInRestores)
{
    makeRoot(200, 100);
    GWB_CButtonWidget* b =
        makeButton(m_root, {{attr::kLeft, 10}, {attr::kTop, 10}, {attr::kWidth, 40}, {attr::kHeight, 24}});
    CallbackLog log;
    log.attach(b, reason::kStateChanged);
    b->mousePress(5, 5);
    // Leaving the button clears the pressed flag and the inset. The release outside then reports
    // nothing, and the only tone is the one from the press.
    b->mouseMove(60, 5); // out
    EXPECT_FALSE(b->inside());
    EXPECT_EQ(b->GetValueOf(attr::kInsetLeft), 0);
    b->mouseRelease(60, 5);
    EXPECT_TRUE(log.calls.empty());
    EXPECT_EQ(tones(), (std::vector<int>{1800}));

    // The second press and the return inside each sound 1800, while moving out sounds nothing:
    // three tones in all. The release inside then reports once.
    b->mousePress(5, 5);
    b->mouseMove(60, 5);
    b->mouseMove(6, 6); // back in: tone 1
    EXPECT_EQ(tones(), (std::vector<int>{1800, 1800, 1800}));
    EXPECT_EQ(b->GetValueOf(attr::kInsetLeft), 2);
    b->mouseRelease(6, 6);
    EXPECT_EQ(log.calls.size(), 1u);
}

TEST_F(LabelButtonTest, TheHoldTimerCancelsAHeldPress)
{
    // A short hold time keeps the wait brief; TearDown sets it back.
    GWB_CButtonWidget::setHoldMillisecondsForTesting(20);
    makeRoot(200, 100);
    GWB_CButtonWidget* plain =
        makeButton(m_root, {{attr::kLeft, 10}, {attr::kTop, 10}, {attr::kWidth, 40}, {attr::kHeight, 24}});
    GWB_CButtonWidget* held = makeButton(
        m_root, {{attr::kLeft, 60}, {attr::kTop, 10}, {attr::kWidth, 40}, {attr::kHeight, 24}, {button::kHold, 1}});
    CallbackLog plainLog;
    CallbackLog heldLog;
    plainLog.attach(plain, reason::kStateChanged);
    heldLog.attach(held, reason::kStateChanged);
    plain->mousePress(5, 5);
    held->mousePress(5, 5);
    EXPECT_FALSE(plain->holdTimerRunning());
    EXPECT_TRUE(held->holdTimerRunning());
    // The held button's press is cancelled by its timer, while the plain button, which has no
    // hold, stays pressed.
    ASSERT_TRUE(waitUntil([&] { return !held->pressed(); })) << "the hold timer never cancelled the press";
    EXPECT_TRUE(plain->pressed());
    EXPECT_FALSE(held->pressed());
    EXPECT_FALSE(held->holdTimerRunning()); // not re-armed
    EXPECT_EQ(held->GetValueOf(attr::kInsetLeft), 0);
    // Releasing the cancelled button reports nothing; the plain button still reports its click
    // once.
    plain->mouseRelease(5, 5);
    held->mouseRelease(5, 5);
    EXPECT_EQ(plainLog.calls.size(), 1u);
    EXPECT_TRUE(heldLog.calls.empty());

    // A hold text alone also runs the timer.
    plain->SetValue(button::kHoldText, text("wait"), 0);
    plain->mousePress(5, 5);
    EXPECT_TRUE(plain->holdTimerRunning());
    // The release also stops the timer.
    plain->mouseRelease(5, 5);
    EXPECT_FALSE(plain->holdTimerRunning());
}

TEST_F(LabelButtonTest, AStripCellPlacesAHiddenButton)
{
    makeRoot(200, 100);
    auto* b = new GWB_CButtonWidget(m_root, 1);
    const AttrPair cell[] = {{button::kStripCell, 2}};
    // With only the strip cell given, the button starts hidden, 24 x 24, and is placed in its
    // parent's strip.
    b->Realize(cell, 1);
    EXPECT_EQ(b->GetValueOf(attr::kVisible), 0);
    EXPECT_FALSE(b->window()->isVisible());
    b->SetValue(attr::kVisible, 1, 1);
    gdi::Rect r;
    // The rectangle is asked for only after the button is made visible again.
    ASSERT_EQ(b->GetWindowRectangle(&r, 1), 0);
    // Two cells from the strip's start at the bottom right (as the strip's own tests work out).
    EXPECT_EQ(r, (gdi::Rect{106, 70, 130, 94}));
    // The cell reads back as it was set.
    EXPECT_EQ(b->GetValueOf(button::kStripCell), 2);
}

TEST_F(LabelButtonTest, SlidersReportTheirPositionAsAPercentage)
{
    makeRoot(300, 300);
    GW_CWidget* track =
        makeWidget(m_root, {{attr::kLeft, 0}, {attr::kTop, 0}, {attr::kWidth, 200}, {attr::kHeight, 30}});
    GWB_CButtonWidget* thumb = makeButton(
        track,
        {{attr::kLeft, 0}, {attr::kTop, 0}, {attr::kWidth, 20}, {attr::kHeight, 20}, {button::kHorizontalSlider, 1}});
    std::vector<SliderPosition> reports;
    thumb->AddCallback(
        reason::kMoved, &reports,
        [](void* object, int, AttrValue, void* data) {
            // object is the report vector, and data points to the SliderPosition of each move,
            // which is copied.
            static_cast<std::vector<SliderPosition>*>(object)->push_back(*static_cast<SliderPosition*>(data));
            return 0;
        },
        0);
    EXPECT_EQ(thumb->mode(), button::kHorizontal);
    thumb->mousePress(5, 5);
    // Only x follows the pointer, 95 - 5 = 90; the 7-pixel change in y has no effect on a
    // horizontal slider.
    thumb->mouseMove(95, 12); // 90 to the right; vertical movement is ignored
    EXPECT_EQ(resolved(thumb, geo::kLeft), 90);
    EXPECT_EQ(resolved(thumb, geo::kTop), 0);
    thumb->mouseRelease(5, 12); // the pointer stays where it was; the thumb moved under it
    // There is one report while moving (final 0) and one on release (final 1), both at 50.
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].percentage, 50); // 90 x 100 / (200 - 20)
    EXPECT_EQ(reports[0].final, 0);
    EXPECT_EQ(reports[1].percentage, 50);
    EXPECT_EQ(reports[1].final, 1);
    // Far to the right ends at 100 %.
    thumb->mousePress(5, 5);
    // The thumb's left is clamped at 200 - 20 = 180, which is 100 %.
    thumb->mouseMove(500, 5);
    EXPECT_EQ(resolved(thumb, geo::kLeft), 180);
    EXPECT_EQ(reports.back().percentage, 100);
    thumb->mouseRelease(500 - 90, 5);

    // Vertical: travel 200 - 2 - (20 + 4) = 174.
    GW_CWidget* column =
        makeWidget(m_root, {{attr::kLeft, 250}, {attr::kTop, 0}, {attr::kWidth, 40}, {attr::kHeight, 200}});
    GWB_CButtonWidget* vthumb = makeButton(
        column,
        {{attr::kLeft, 0}, {attr::kTop, 0}, {attr::kWidth, 20}, {attr::kHeight, 20}, {button::kVerticalSlider, 1}});
    reports.clear();
    vthumb->AddCallback(
        reason::kMoved, &reports,
        [](void* object, int, AttrValue, void* data) {
            static_cast<std::vector<SliderPosition>*>(object)->push_back(*static_cast<SliderPosition*>(data));
            return 0;
        },
        0);
    vthumb->mousePress(5, 5);
    // Only y follows the pointer: 55 - 5 = 50.
    vthumb->mouseMove(35, 55); // 30 sideways, 50 down
    EXPECT_EQ(resolved(vthumb, geo::kLeft), 0);
    EXPECT_EQ(resolved(vthumb, geo::kTop), 50);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].percentage, 27); // (50 - 2) x 100 / 174
    // A pointer far above the column pulls the thumb up to top 0 and no further.
    vthumb->mouseMove(5, 5 - 155);        // far up: clamped at the top
    EXPECT_EQ(resolved(vthumb, geo::kTop), 0);
    const std::size_t before = reports.size();
    // -80 is below the previous pointer at -150 but still above the thumb, so the thumb does not
    // move and nothing is reported.
    vthumb->mouseMove(5, -80); // moving down, but still above the thumb: no move
    EXPECT_EQ(resolved(vthumb, geo::kTop), 0);
    EXPECT_EQ(reports.size(), before);
    vthumb->mouseRelease(5, -80);

    // A parent of zero size: the thumb stays put, the percentage is bounded.
    GW_CWidget* none = makeWidget(m_root, {{attr::kLeft, 0}, {attr::kTop, 100}, {attr::kWidth, 0}, {attr::kHeight, 0}});
    GWB_CButtonWidget* stuck = makeButton(
        none,
        {{attr::kLeft, 0}, {attr::kTop, 0}, {attr::kWidth, 20}, {attr::kHeight, 20}, {button::kHorizontalSlider, 1}});
    stuck->mousePress(5, 5);
    stuck->mouseMove(50, 5);
    stuck->mouseRelease(50, 5);
    // With no room to travel, only left <= 0 is required; the exact value is not pinned.
    EXPECT_LE(resolved(stuck, geo::kLeft), 0);
}

TEST_F(LabelButtonTest, ADisabledButtonStaysVisibleAndEmbossed)
{
    makeRoot(200, 100);
    GWB_CButtonWidget* b =
        makeButton(m_root, {{attr::kLeft, 160}, {attr::kTop, 60}, {attr::kWidth, 30}, {attr::kHeight, 24}});
    // ShowEnabled(0) disables the button, which by default stays shown.
    b->ShowEnabled(0);
    EXPECT_TRUE(b->disabled());
    EXPECT_TRUE(b->window()->isVisible());
    const QImage image = render();
    const QColor face = gdi::qColor(gdi::sysColor(gdi::COLOR_BTNFACE));
    const QColor light = gdi::qColor(gdi::sysColor(gdi::COLOR_3DHILIGHT));
    const QColor dark = gdi::qColor(gdi::sysColor(gdi::COLOR_3DSHADOW));
    int lights = 0;
    int darks = 0;
    // Every pixel of the 30 x 24 button must be face, light or dark, and at least one of each edge
    // colour must appear.
    for (int y = 60; y < 84; ++y) {
        for (int x = 160; x < 190; ++x) {
            const QColor c = pixel(image, x, y);
            ASSERT_TRUE(c == face || c == light || c == dark) << x << "," << y;
            lights += c == light;
            darks += c == dark;
        }
    }
    EXPECT_GT(lights, 0);
    EXPECT_GT(darks, 0);

    // Without flag 0x40 a disabled button hides.
    b->SetValue(attr::kFlags, AttrValue(flag::kShownWhileDisabled) << 16, 1);
    b->ShowEnabled(0);
    EXPECT_FALSE(b->window()->isVisible());
    b->ShowEnabled(1);
    EXPECT_TRUE(b->window()->isVisible());
}

TEST_F(LabelButtonTest, EmbossingMarksTheEdgesOfTheShape)
{
    const QRgb face = gdi::qColor(gdi::sysColor(gdi::COLOR_BTNFACE)).rgb();
    const QRgb light = gdi::qColor(gdi::sysColor(gdi::COLOR_3DHILIGHT)).rgb();
    const QRgb dark = gdi::qColor(gdi::sysColor(gdi::COLOR_3DSHADOW)).rgb();
    // A 2 x 2 black square at (2, 2) in a 6 x 6 transparent image.
    QImage image(6, 6, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int y = 2; y < 4; ++y)
        for (int x = 2; x < 4; ++x)
            image.setPixel(x, y, qRgb(0, 0, 0));
    // The expected values compare each pixel with the one diagonally below and to the right. (1,
    // 1) against (2, 2), inside the square, gives light; (3, 3) against (4, 4), outside it, gives
    // dark.
    const QImage out = embossed(image);
    EXPECT_EQ(out.pixel(1, 1), light); // background before the shape
    EXPECT_EQ(out.pixel(2, 1), light);
    EXPECT_EQ(out.pixel(3, 3), dark); // shape before background
    EXPECT_EQ(out.pixel(2, 3), dark);
    EXPECT_EQ(out.pixel(2, 2), face); // shape before shape
    EXPECT_EQ(out.pixel(0, 0), face); // background before background
    EXPECT_EQ(out.pixel(5, 5), face); // the last row and column compare with nothing
}

} // namespace
} // namespace vantor::viewer::testing
