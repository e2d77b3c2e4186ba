// Text runs: the markup table, measuring and drawing breaking lines alike, links with reason 11 and
// tone 4, the font word (face, size and style in 32 bits) and the face table, and fitting a font.
#include "widget_fixture.h"

#include "viewer/widgets/text_runs.h"

#include "gdi/dc.h"
#include "gdi/testing/gdi_test_support.h"
#include "gdi/tones.h"

#include <QFontDatabase>
#include <QImage>

#include <memory>
#include <set>

namespace vantor::viewer::testing {
namespace {

using TextRunTest = WidgetTest;

struct RunView {
    std::string text;
    bool link;
    bool breakBefore;
    friend bool operator==(const RunView&, const RunView&) = default;
};

// Copies each run's text, link flag and break flag in list order, so comparing vectors checks the
// run order as well as the content.
std::vector<RunView> view(const TextRunList& list)
{
    std::vector<RunView> out;
    for (const TextRun& r : list.runs())
        out.push_back({r.utf8, r.link, r.breakBefore});
    return out;
}

// A link-query callback that returns 1 only when the call data is the text "here". In the table,
// the vetoing owner's "here" comes out as a plain run, so a 1 turns the link down.
int refuseLinks(void*, int, AttrValue, void* data)
{
    return std::string(static_cast<const char*>(data)) == "here" ? 1 : 0;
}

TEST_F(TextRunTest, ParseTable)
{
    makeRoot(200, 100);
    GW_CWidget* plain = makeWidget(m_root, {});
    GW_CWidget* vetoing = makeWidget(m_root, {});
    vetoing->AddCallback(reason::kLinkQuery, nullptr, &refuseLinks, 0);
    struct Case {
        const char* text;
        GW_CWidget* owner;
        std::vector<RunView> runs;
    };
    // Each case traces one split. "Press %h(here) now" gives "Press ", the link "here", then " "
    // and "now": the space after the closing parenthesis is its own run. A real CRLF and a
    // backslash-n pair both set breakBefore on the run that follows. Two newlines leave an empty
    // run between them. A % with no "h(" stays literal, and an unclosed "%h(" keeps its text but
    // loses the marker and the link.
    const std::vector<Case> cases = {
        {"one two three", plain, {{"one ", false, false}, {"two ", false, false}, {"three", false, false}}},
        {"Press %h(here) now",
         plain,
         {{"Press ", false, false}, {"here", true, false}, {" ", false, false}, {"now", false, false}}},
        {"Press %h(here) now",
         vetoing,
         {{"Press ", false, false}, {"here", false, false}, {" ", false, false}, {"now", false, false}}},
        {"a%b", plain, {{"a%b", false, false}}},
        {"a\r\nb\\nc", plain, {{"a", false, false}, {"b", false, true}, {"c", false, true}}},
        {"a\n\nb", plain, {{"a", false, false}, {"", false, true}, {"b", false, true}}},
        {"%h(a b\nc)", plain, {{"a b\nc", true, false}}},
        {"%x %h %(y)", plain, {{"%x ", false, false}, {"%h ", false, false}, {"%(y)", false, false}}},
        {"open %h(never closed", plain, {{"open ", false, false}, {"never closed", false, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TextRunList list;
        // Parse answers the generation of the runs it added, and a fresh list starts at 1.
        EXPECT_EQ(list.Parse(c.owner, c.text), 1);
        EXPECT_EQ(view(list), c.runs);
    }
    TextRunList list;
    // Empty text adds nothing and answers 0, so it takes no generation.
    EXPECT_EQ(list.Parse(plain, ""), 0);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.Parse(plain, "x y"), 1);
    EXPECT_EQ(list.Parse(plain, "z"), 2); // appended, a new generation
    EXPECT_EQ(list.runs().size(), 3u);
    // After Clear(1) only "z" from generation 2 remains, so clearing works by generation rather
    // than by emptying the whole list.
    list.Clear(1);
    EXPECT_EQ(view(list), (std::vector<RunView>{{"z", false, false}}));
}

// The distinct tops of the runs after drawing: the lines Draw used.
int drawnLines(TextRunList& list, gdi::Dc& dc, int wrap)
{
    // Wrap width 0 is passed as the last three drawing arguments' neighbour. Each line Draw lays
    // out gives its runs one shared rect.top, so the count of distinct tops is the line count.
    list.Draw(dc, 0, 0, 400, 400, 0, wrap, 0);
    std::set<int> tops;
    for (const TextRun& r : list.runs())
        tops.insert(r.rect.top);
    return int(tops.size());
}

TEST_F(TextRunTest, MeasureAndDrawBreakLinesAlike)
{
    makeRoot(200, 100);
    GW_CWidget* owner = makeWidget(m_root, {});
    QImage image = gdi::testing::whiteImage(400, 400);
    gdi::Dc dc(image);
    // A one-character list cannot wrap, so its measured height is exactly one line.
    const int lineHeight = [&] {
        TextRunList one;
        one.Parse(owner, "x");
        return one.Measure(dc, 0, 0).cy;
    }();
    ASSERT_GT(lineHeight, 0);
    TextRunList list;
    list.Parse(owner, "alpha beta gamma delta epsilon zeta eta theta");
    // With wrap 0 the whole sentence stays on one line: its height equals lineHeight.
    const gdi::Size single = list.Measure(dc, 0, 0);
    EXPECT_EQ(single.cy, lineHeight);
    // Fits: one line despite a wrap width.
    EXPECT_EQ(list.Measure(dc, single.cx + 10, 0).cy, lineHeight);
    EXPECT_EQ(drawnLines(list, dc, single.cx + 10), 1);
    // At half, a third and a fifth of the width, Draw must use height / lineHeight lines. For
    // example, a measured height of 3 x lineHeight must give three distinct tops.
    for (int wrap : {single.cx / 2, single.cx / 3, single.cx / 5}) {
        SCOPED_TRACE(wrap);
        const gdi::Size wrapped = list.Measure(dc, wrap, 0);
        EXPECT_GT(wrapped.cy, lineHeight);
        EXPECT_EQ(drawnLines(list, dc, wrap), wrapped.cy / lineHeight);
    }
    // A forced break draws several lines whatever the width.
    TextRunList broken;
    broken.Parse(owner, "top\nbottom");
    // A newline in the source makes the list report a forced break. At width 1000 it therefore
    // still measures and draws two lines.
    EXPECT_TRUE(broken.HasLineBreaks(0));
    EXPECT_EQ(broken.Measure(dc, 1000, 0).cy, 2 * lineHeight);
    EXPECT_EQ(drawnLines(broken, dc, 1000), 2);
    // An empty source measures 10 x 10.
    TextRunList empty;
    const gdi::Size none = empty.Measure(dc, 0, 0);
    EXPECT_EQ(none.cx, 10);
    EXPECT_EQ(none.cy, 10);
}

TEST_F(TextRunTest, LinkClicksActivateAndDeactivate)
{
    // A recording sink replaces the process's tone sink so the click tone can be checked. It is
    // put back at the end of the test.
    auto tones = std::make_shared<gdi::RecordingToneSink>();
    auto previous = gdi::setToneSink(tones);
    makeRoot(200, 100);
    GW_CWidget* owner =
        makeWidget(m_root, {{attr::kLeft, 0}, {attr::kTop, 0}, {attr::kWidth, 200}, {attr::kHeight, 40}});
    CallbackLog atRoot;
    atRoot.attach(m_root, reason::kLinkActivated);
    TextRunList& list = owner->textRuns();
    list.Parse(owner, "%h(first) and %h(second)");
    QImage image = gdi::testing::whiteImage(200, 40);
    {
        gdi::Dc dc(image);
        // Drawing fills each run's rect. Every press below lands 2 pixels inside a rect's corner,
        // so the runs must be drawn first.
        list.Draw(dc, 0, 0, 200, 40, 0, 0, 0);
    }
    // These pointers stay valid because the list is not parsed again before Clear.
    const TextRun* first = &list.runs().front();
    const TextRun* second = &list.runs().back();
    ASSERT_TRUE(first->link);
    ASSERT_TRUE(second->link);

    owner->mousePress(first->rect.left + 2, first->rect.top + 2);
    EXPECT_EQ(owner->activeLink(), first);
    EXPECT_TRUE(first->active);
    // The active-link attribute holds a pointer to the link's text.
    EXPECT_EQ(std::string(valuePtr<const char>(owner->GetValueOf(attr::kActiveLink))), "first");
    ASSERT_EQ(atRoot.calls.size(), 1u); // bubbled: nobody below answered
    EXPECT_EQ(atRoot.calls[0].clientWord, ptrValue(owner));
    EXPECT_EQ(std::string(static_cast<const char*>(atRoot.calls[0].callData)), "first");
    ASSERT_EQ(tones->tones().size(), 1u);
    EXPECT_EQ(tones->tones()[0].frequency, 1200);

    // Pressing a second link moves the activation, and the first link loses its active flag.
    owner->mousePress(second->rect.left + 2, second->rect.top + 2);
    EXPECT_EQ(owner->activeLink(), second);
    EXPECT_FALSE(first->active);
    owner->mousePress(second->rect.left + 2, second->rect.top + 2); // the active one: off
    EXPECT_EQ(owner->activeLink(), nullptr);
    EXPECT_EQ(owner->GetValueOf(attr::kActiveLink), 0);
    // Turning a link off sends no activation: the root still holds the two calls from the first
    // and second presses.
    EXPECT_EQ(atRoot.calls.size(), 2u);

    // Setting 28 to 0 deactivates; clearing the runs does too.
    owner->mousePress(first->rect.left + 2, first->rect.top + 2);
    // Writing 0 to the active-link attribute clears both the widget's pointer and the run's flag.
    owner->SetValue(attr::kActiveLink, 0, 1);
    EXPECT_EQ(owner->activeLink(), nullptr);
    EXPECT_FALSE(first->active);
    owner->mousePress(first->rect.left + 2, first->rect.top + 2);
    list.Clear(0);
    EXPECT_EQ(owner->activeLink(), nullptr);
    EXPECT_EQ(owner->GetValueOf(attr::kActiveLink), 0);
    gdi::setToneSink(previous);
}

TEST_F(TextRunTest, FontWordAndFaceTable)
{
    QImage image = gdi::testing::whiteImage(10, 10);
    gdi::Dc dc(image);
    // The table is the process's: other cases may have registered faces after the three defaults.
    ASSERT_GE(faceCount(), 3);
    EXPECT_EQ(faceAt(0), "Arial");
    EXPECT_EQ(faceAt(1), "Courier New");
    EXPECT_EQ(faceAt(2), "Times New Roman");
    const gdi::LogFont font = CreateSpecFont(dc, 0x0301010C); // face 1, 12 pt, bold, 3 quarter turns
    EXPECT_EQ(font.faceName, "Courier New");
    EXPECT_EQ(font.weight, 700);
    EXPECT_EQ(font.escapement, 2700);
    // The point size is given in tenths: 120 means 12 points in the same face.
    EXPECT_EQ(font.height, dc.pointFont(120, "Courier New").height);
    EXPECT_FALSE(font.italic);
    // An index past the table.
    EXPECT_EQ(CreateSpecFont(dc, (std::uint32_t(faceCount()) << 16) | 0x060Cu).faceName, "System");
    const gdi::LogFont logical = CreateSpecFont(dc, 0x0000060C); // italic, underline, 12 units
    EXPECT_TRUE(logical.italic);
    EXPECT_TRUE(logical.underline);
    EXPECT_EQ(logical.weight, 0);
    EXPECT_EQ(CreateSpecFont(dc, 0x0000080C).height, 12);
    // Registering again answers the same index; the index is ready to be OR-ed into a word.
    EXPECT_EQ(RegisterFace("Times New Roman"), 2 << 16);
    EXPECT_EQ(RegisterFace(""), 0);

    // A face this machine does not have: registered when a stand-in exists, else refused; either way
    // a word naming it (or an index past the table) makes a font that measures and draws.
    const int missing = RegisterFace("Vantor No Such Face 93");
    if (!QFontDatabase::families().isEmpty()) {
        EXPECT_NE(missing, 0) << "a machine with fonts has a stand-in for every face";
    }
    // The first word uses the newly registered face, or index 0 if registration was refused. The
    // second word's face index lies past the table.
    for (const std::uint32_t fontWord : {std::uint32_t(missing) | 0x10Cu, 0x00C8010Cu}) {
        SCOPED_TRACE(fontWord);
        QImage page = gdi::testing::whiteImage(200, 50);
        gdi::Dc drawing(page);
        drawing.selectFont(CreateSpecFont(drawing, fontWord));
        TextRunList list;
        list.Parse(nullptr, "Wide words");
        // A width above 10 rules out the 10 x 10 size that an empty list measures.
        EXPECT_GT(list.Measure(drawing, 0, 0).cx, 10);
        list.Draw(drawing, 0, 0, 200, 50, 0, 0, 0);
        EXPECT_FALSE(gdi::testing::inkedBox(page).isEmpty());
    }
}

TEST_F(TextRunTest, FitFontSizeSearchesDownToSeven)
{
    QImage image = gdi::testing::whiteImage(10, 10);
    gdi::Dc dc(image);
    int calls = 0;
    auto neverFits = [&](const gdi::LogFont&) {
        ++calls;
        return gdi::Size{1000, 1000};
    };
    // The low byte is the size, as the 48 pt word below shows. A start of 9 drops to 7 without
    // calling the measure function.
    std::uint32_t fontWord = 0x109;
    FitFontSize(dc, 50, 50, &fontWord, neverFits);
    EXPECT_EQ(fontWord, 0x107u);
    EXPECT_EQ(calls, 0);
    fontWord = 0x00010130; // 48 pt
    FitFontSize(dc, 50, 50, &fontWord, neverFits);
    // Only the size byte changes. A font that never fits takes the search down to 7, measuring on
    // the way.
    EXPECT_EQ(fontWord, 0x00010107u);
    EXPECT_GT(calls, 0);
    // Fits below 20 points: the search ends within 2 of the largest fitting size.
    auto fitsBelow20 = [&](const gdi::LogFont& f) {
        // The font's height is turned back into points: -height x 72 / LOGPIXELSY. At 96 pixels an
        // inch, a height of -24 gives 24 x 72 / 96 = 18 points, which fits.
        const int points = -f.height * 72 / dc.getDeviceCaps(90 /* LOGPIXELSY */);
        return points < 20 ? gdi::Size{10, 10} : gdi::Size{1000, 1000};
    };
    fontWord = 48;
    FitFontSize(dc, 50, 50, &fontWord, fitsBelow20);
    // The result is 17, 18 or 19: below 20 and within 2 of the largest size that fits.
    EXPECT_GE(int(fontWord), 17);
    EXPECT_LT(int(fontWord), 20);
}

TEST_F(TextRunTest, AHundredThousandRunsParseMeasureAndDraw)
{
    makeRoot(200, 100);
    GW_CWidget* owner = makeWidget(m_root, {});
    std::string text;
    // Each "w " becomes its own run, as "one " does in the parse table, giving 100,000 runs.
    for (int i = 0; i < 100000; ++i)
        text += "w ";
    TextRunList list;
    list.Parse(owner, text);
    EXPECT_EQ(list.runs().size(), 100000u);
    QImage image = gdi::testing::whiteImage(50, 50);
    gdi::Dc dc(image);
    EXPECT_GT(list.Measure(dc, 300, 0).cy, 0);
    // The rectangle is 300 wide but the image only 50 x 50, so most runs fall outside it. The case
    // checks that measuring and drawing this many runs finish.
    list.Draw(dc, 0, 0, 300, 50, 1, 300, 0);
}

} // namespace
} // namespace vantor::viewer::testing
