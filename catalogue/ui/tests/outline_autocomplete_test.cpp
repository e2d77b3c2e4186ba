// The outline list (collapsing and expanding with its node list, the sibling rule, the drawn boxes,
// lines and heading colours, no toggle while busy) and the auto-complete edit (minimum length,
// matching typed text with a blank, the keys, acceptance on focus loss or a click, the order).
#include "lists/autocomplete_edit.h"
#include "lists/part_tree_ctrl.h"
#include "recording_paint_device.h"
#include "ui_test_app.h"

#include "core/language_texts.h"
#include "core/textline.h"
#include "qtui/testing/test_application.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

namespace kvo::ui {
namespace {

// H0 / A / a1 a2 / B / b1 / H1 / C, with hits at level 2.
const std::vector<std::pair<const char*, int>> kOutline = {{"H0", 0}, {"A", 1},  {"a1", 2}, {"a2", 2},
                                                           {"B", 1},  {"b1", 2}, {"H1", 0}, {"C", 1}};

// Builds an eight-row outline from kOutline with the line level at 2, so rows at levels 0 and 1
// are headings and rows at level 2 are part lines. Every row starts expanded.
class Outline : public ::testing::Test {
protected:
    void SetUp() override
    {
        vantor::qtui::testApplication();
        SetLanguageBundle(testing::testBundle());
        tree.resize(400, 300);
        tree.CreateHeader();
        tree.AddColumn(0, "Part number", 80);
        tree.AddColumn(1, "Description", 80);
        tree.AddColumn(2, "Usage", 240);
        // Level 2 is the hit level; the colour checks in the drawing test depend on it and change
        // it to 3.
        tree.SetLineLevel(2);
        for (const auto& [name, level] : kOutline) {
            auto line = std::make_unique<CKVOTextline>();
            line->m_description = name;
            line->m_partNo = name;
            line->IsHeading = level != 2;
            // AddLine returns the new row, and that row is then given its level from kOutline.
            const int index = tree.AddLine(line.get());
            tree.SetItemLevel(index, level);
            lines.push_back(std::move(line));
        }
    }
    // The bundle is cleared so the next test starts without this test's texts.
    void TearDown() override { SetLanguageBundle(nullptr); }

    // Reads only the rows the model holds now, and collapsed descendants are not among them; after
    // collapsing H0 this gives "H0 H1 C".
    std::string shown() const
    {
        std::string out;
        for (int i = 0; i < tree.Model().rowCount(); ++i)
            out += (out.empty() ? "" : " ") + tree.Line(i)->m_description;
        return out;
    }
    // Paints one row into a white image of one row's height. Pixel positions in the tests are
    // relative to the row's top-left corner.
    QImage draw(int index, bool selected = false)
    {
        QImage image(400, kOutlineItemHeight, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        tree.PaintItem(painter, QRect(0, 0, 400, kOutlineItemHeight), index, selected, false);
        return image;
    }

    // Declared before tree so that tree is destroyed first; the tree only holds the raw pointers
    // taken from line.get().
    std::vector<std::unique_ptr<CKVOTextline>> lines;
    CPartTreeCtrl tree;
};

// Row indexes here are positions among the shown rows. After H0 is opened again the rows are H0 A
// B H1 C, so row 2 is B, and row 5 lies past the end, which gives -1.
TEST_F(Outline, CollapsedSubtreesComeBackWithTheirGrandchildrenStillHidden)
{
    tree.ToggleItem(0);
    EXPECT_EQ(shown(), "H0 H1 C");
    EXPECT_EQ(tree.IsExpanded(0), 0);
    EXPECT_EQ(tree.NodeCount(), 8u) << "hidden items keep their nodes";

    tree.ToggleItem(0);
    EXPECT_EQ(shown(), "H0 A B H1 C");
    EXPECT_EQ(tree.IsExpanded(0), 1);
    EXPECT_EQ(tree.IsExpanded(1), 0) << "a child with children comes back collapsed";
    EXPECT_EQ(tree.IsExpanded(4), 1) << "C has no children";
    EXPECT_EQ(tree.IsExpanded(5), -1);

    tree.ToggleItem(2); // B
    EXPECT_EQ(shown(), "H0 A B b1 H1 C");
    tree.ExpandAll();
    EXPECT_EQ(shown(), "H0 A a1 a2 B b1 H1 C");
    // After ExpandAll, row 2 is a1 again, a level-2 part line.
    EXPECT_EQ(tree.GetItemLevel(2), 2);

    // A part line without children has nothing to collapse.
    tree.ToggleItem(2);
    EXPECT_EQ(shown(), "H0 A a1 a2 B b1 H1 C");
    EXPECT_EQ(tree.IsExpanded(2), 1);
}

// The double-click must fall on the current row, A. While busy the click changes nothing;
// afterwards A collapses and hides a1 and a2.
TEST_F(Outline, ADoubleClickTogglesTheCurrentHeadingButNotWhileBusy)
{
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    tree.SetCurSel(1);
    const QPoint a = tree.visualRect(tree.Model().index(1)).center();
    tree.SetBusy(true);
    QTest::mouseDClick(tree.viewport(), Qt::LeftButton, {}, a);
    EXPECT_EQ(shown(), "H0 A a1 a2 B b1 H1 C");
    tree.SetBusy(false);
    QTest::mouseDClick(tree.viewport(), Qt::LeftButton, {}, a);
    EXPECT_EQ(shown(), "H0 A B b1 H1 C");
}

// Traces over the full outline: (4,1) starts at B, and H1 at level 0 comes before C, so the answer
// is false. (5,0) starts at b1 and reaches H1, so true. With -1 the search starts at row 0.
TEST_F(Outline, SiblingBelowLooksPastDeeperItemsAndStopsAtShallowerOnes)
{
    struct Case {
        int index, level;
        bool expected;
    };
    const std::vector<Case> cases = {
        {0, 0, true},  {6, 0, false}, {1, 1, true},  {4, 1, false}, {2, 2, true},
        {3, 2, false}, {7, 1, false}, {-1, 0, true}, {5, 1, false}, {5, 0, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tree.HasSiblingBelow(c.index, c.level), c.expected) << c.index << "," << c.level;
}

// Each level is indented 24 pixels, so a level-1 box is centred at x 36 (24 + 12) and a level-0
// line runs at x 12.
TEST_F(Outline, BoxesLinesAndHeadingColoursAreDrawnAtTheirPixels)
{
    const QRgb black = qRgb(0, 0, 0), white = qRgb(255, 255, 255);
    // A (level 1, expanded, with children): box from (32, 8) to (40, 16), minus at y 12 from 34 to 38.
    QImage a = draw(1);
    EXPECT_EQ(a.pixel(32, 8), black);
    EXPECT_EQ(a.pixel(40, 16), black);
    EXPECT_EQ(a.pixel(36, 12), black);
    EXPECT_EQ(a.pixel(36, 10), white) << "no vertical bar while expanded";
    EXPECT_EQ(a.pixel(41, 17), white);
    // The dotted lines: up to the box, on to the right edge of the cell, and level 0's line at x 12
    // (H1 follows below).
    auto dotted = [](const QImage& image, std::vector<QPoint> points) {
        int hits = 0;
        for (const QPoint& p : points)
            hits += image.pixel(p) == qRgb(128, 128, 128);
        return hits;
    };
    EXPECT_GE(dotted(a, {{36, 0}, {36, 1}, {36, 2}, {36, 3}}), 1);
    EXPECT_GE(dotted(a, {{41, 12}, {42, 12}, {43, 12}, {44, 12}}), 1);
    EXPECT_GE(dotted(a, {{12, 0}, {12, 1}, {12, 2}, {12, 3}}), 1);
    // No horizontal line runs between level 0's line at x 12 and A's box at x 32.
    EXPECT_EQ(a.pixel(20, 12), white);

    // Collapses A; A stays on row 1, so draw(1) shows it again, now with a plus.
    tree.ToggleItem(1);
    const QImage collapsed = draw(1);
    EXPECT_EQ(collapsed.pixel(36, 10), black) << "a plus once collapsed";
    EXPECT_EQ(collapsed.pixel(36, 14), black);

    // A part line (a1, level 2 after expanding again) has no box: a line through the centre.
    tree.ExpandAll();
    const QImage hit = draw(2);
    // a1 sits at level 2, centred at x 60 (48 + 12). Where a box's corner would be, at (56, 8),
    // the pixel stays white.
    EXPECT_EQ(hit.pixel(56, 8), white);
    EXPECT_NE(hit.pixel(60, 12), black);

    // Heading text colours: blue below level 0 or with hits at level 2, green for level 0 when
    // hits sit at level 3.
    // Text is drawn smoothed: count the pixels near the colour.
    auto countColour = [](const QImage& image, QRgb colour) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                n += std::abs(qRed(p) - qRed(colour)) < 50 && std::abs(qGreen(p) - qGreen(colour)) < 50 &&
                     std::abs(qBlue(p) - qBlue(colour)) < 50;
            }
        return n;
    };
    EXPECT_GT(countColour(draw(0), qRgb(0, 0, 192)), 0);
    EXPECT_EQ(countColour(draw(0), qRgb(0, 128, 0)), 0);
    // With hits at level 3, H0 (level 0) turns green while A (level 1) stays blue.
    tree.SetLineLevel(3);
    EXPECT_GT(countColour(draw(0), qRgb(0, 128, 0)), 0);
    EXPECT_GT(countColour(draw(1), qRgb(0, 0, 192)), 0);
    EXPECT_EQ(countColour(draw(0, true), qRgb(0, 128, 0)), 0) << "a selected heading takes the highlight text";
}

// A part line's columns stood right of their headings by the outline's indent: only the first
// column moves with the level, the others start under their headings.
TEST(OutlinePartLine, EachColumnStartsUnderItsHeadingAndOnlyTheFirstMovesWithTheLevel)
{
    vantor::qtui::testApplication();
    SetLanguageBundle(testing::testBundle());
    for (const int level : {1, 2, 3}) {
        SCOPED_TRACE("part lines at level " + std::to_string(level));
        CPartTreeCtrl tree;
        tree.resize(800, 300);
        tree.CreateHeader();
        tree.AddColumn(0, "Part number", 200);
        tree.AddColumn(1, "Description", 200);
        tree.AddColumn(2, "Usage", 400);
        tree.SetLineLevel(level);
        std::vector<std::unique_ptr<CKVOTextline>> lines;
        for (int l = 0; l <= level; ++l) {
            auto line = std::make_unique<CKVOTextline>();
            line->IsHeading = l < level;
            line->m_description = l < level ? "Heading" : "Brake disc";
            if (l == level) {
                line->m_partNo = "1234567";
                line->m_usage = "LHD";
            }
            tree.SetItemLevel(tree.AddLine(line.get()), l);
            lines.push_back(std::move(line));
        }
        // Records each drawn text with its origin, so positions can be read back without reading
        // pixels.
        testing::RecordingPaintDevice device(*tree.viewport());
        QPainter painter(&device);
        tree.PaintItem(painter, tree.visualRect(tree.Model().index(level)), level, false, false);
        painter.end();
        // Gives the rounded x of the first recorded text that contains `text`, or -1 if none does.
        auto startOf = [&](const QString& text) {
            for (const testing::DrawnText& drawn : device.engine().texts)
                if (drawn.text.contains(text))
                    return qRound(drawn.origin.x());
            return -1;
        };
        // Each column's text begins 3 pixels into its column; the part number's column begins where
        // the outline's indent ends (24 pixels a level and 24 for the line's own cell).
        EXPECT_EQ(startOf("567"), 24 * level + 24 + 3);
        EXPECT_EQ(startOf("Brake disc"), 200 + 3);
        EXPECT_EQ(startOf("LHD"), 400 + 3);
    }
    SetLanguageBundle(nullptr);
}

// The second line edit gives the focus somewhere to go, which the acceptance-on-leave test needs.
// The window must be shown and active for focus changes to produce real focus events.
class AutoComplete : public ::testing::Test {
protected:
    void SetUp() override
    {
        vantor::qtui::testApplication();
        window.resize(300, 100);
        edit = new CAutoCompleteEdit(&window);
        edit->setGeometry(10, 10, 150, 22);
        other = new QLineEdit(&window);
        other->setGeometry(10, 50, 150, 22);
        // With a minimum of 3, "bra" is the shortest text that shows the list.
        edit->m_minLength = 3;
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        edit->setFocus();
    }
    std::vector<std::string> entries() const
    {
        std::vector<std::string> out;
        // Gives an empty vector when no list exists yet.
        if (auto* list = edit->ExistingList())
            for (int i = 0; i < list->count(); ++i)
                out.push_back(list->item(i)->text().toStdString());
        return out;
    }
    // Adds entries the way the edit's owner would, since the edit shows the list but does not fill
    // it.
    void fill(std::initializer_list<const char*> texts)
    {
        for (const char* text : texts)
            edit->GetList()->AddEntry(text);
    }

    QWidget window;
    CAutoCompleteEdit* edit = nullptr;
    QLineEdit* other = nullptr;
};

TEST_F(AutoComplete, TooShortATextHidesAndEmptiesTheList)
{
    QTest::keyClicks(edit, "bra");
    EXPECT_TRUE(edit->IsListVisible());
    fill({"brake disc - Disc"});
    // Backspace leaves "br", which is below the minimum, so the list is hidden and its entries are
    // dropped.
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_FALSE(edit->IsListVisible());
    EXPECT_TRUE(entries().empty());
    QTest::keyClicks(edit, "a");
    EXPECT_TRUE(edit->IsListVisible());
    EXPECT_TRUE(entries().empty()) << "the owner fills it";
    // The list sits 10 pixels right of and 2 pixels below the edit's bottom-left corner, in global
    // coordinates, at a fixed size of 250 by 180.
    EXPECT_EQ(edit->ExistingList()->geometry().topLeft(), edit->mapToGlobal(QPoint(0, edit->height())) + QPoint(10, 2));
    EXPECT_EQ(edit->ExistingList()->size(), QSize(250, 180));
}

TEST_F(AutoComplete, ATextWithABlankSelectsTheFirstMatchOrEmptiesTheList)
{
    QTest::keyClicks(edit, "bra");
    fill({"brake pad - Pad", "Brake disc - Disc", "wiper - brake light"});
    EXPECT_EQ(entries(), (std::vector<std::string>{"Brake disc - Disc", "brake pad - Pad", "wiper - brake light"}))
        << "sorted without regard to case";
    EXPECT_EQ(edit->ExistingList()->GetCurSel(), -1) << "no blank typed: nothing selected";
    // The text becomes "brake p", and the first match in sorted order is "brake pad - Pad" on row
    // 1.
    QTest::keyClicks(edit, "ke p");
    EXPECT_EQ(edit->ExistingList()->GetCurSel(), 1);
    edit->setText("BRAKE L");
    EXPECT_EQ(edit->ExistingList()->GetCurSel(), 2) << "the part after \" - \" matches too";
    edit->setText("brake x");
    EXPECT_TRUE(entries().empty());
}

// Forty entries, abc00 to abc39, leave more than one page. Up on row 0 stays at 0; ten further
// PageDowns stop at the last row, 39.
TEST_F(AutoComplete, KeysMoveTheSelectionAndEscapeIsConsumed)
{
    QTest::keyClicks(edit, "abc");
    for (int i = 0; i < 40; ++i)
        edit->GetList()->AddEntry(QString("abc%1 - x").arg(i, 2, 10, QChar('0')));
    CAutoCompleteList* list = edit->ExistingList();
    const int page = list->VisibleEntries();
    ASSERT_GT(page, 1);
    struct Step {
        Qt::Key key;
        int expected;
    };
    const std::vector<Step> steps = {{Qt::Key_Down, 0},      {Qt::Key_Down, 1},        {Qt::Key_Up, 0},
                                     {Qt::Key_Up, 0},        {Qt::Key_PageDown, page}, {Qt::Key_PageDown, 2 * page},
                                     {Qt::Key_PageUp, page}, {Qt::Key_PageUp, 0}};
    for (const Step& s : steps) {
        QTest::keyClick(edit, s.key);
        EXPECT_EQ(list->GetCurSel(), s.expected) << s.key;
    }
    for (int i = 0; i < 10; ++i)
        QTest::keyClick(edit, Qt::Key_PageDown);
    EXPECT_EQ(list->GetCurSel(), 39);

    // Sent straight to the edit so that the event's accepted flag can be read afterwards.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(edit, &escape);
    EXPECT_TRUE(escape.isAccepted()) << "Escape does not reach the dialog";
    EXPECT_EQ(list->GetCurSel(), -1);
}

// Down selects "9746686 - Brake disc". Leaving the edit puts the text after " - " into it. The
// list keeps both entries because the new text was not treated as typing.
TEST_F(AutoComplete, LeavingTheEditTakesTheSelectedEntrysPartWithoutCountingAsTyping)
{
    std::vector<bool> changes;
    QObject::connect(edit, &CAutoCompleteEdit::textChangedByEdit, [&](bool setting) { changes.push_back(setting); });
    QTest::keyClicks(edit, "974");
    fill({"9746686 - Brake disc", "9746690 - Brake pad"});
    QTest::keyClick(edit, Qt::Key_Down);
    other->setFocus();
    // Lets the focus-out event reach the edit before the checks.
    QApplication::processEvents();
    EXPECT_EQ(edit->text().toStdString(), "Brake disc");
    EXPECT_FALSE(edit->IsListVisible());
    EXPECT_EQ(entries().size(), 2u) << "the accepted text was not taken as typing";
    ASSERT_FALSE(changes.empty());
    EXPECT_TRUE(changes.back());

    // Turned off, so leaving the edit takes the part before " - " instead.
    edit->m_secondPart = false;
    edit->setFocus();
    edit->setText("974");
    fill({"9746686 - Brake disc"});
    edit->ExistingList()->SetCurSel(0);
    other->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(edit->text().toStdString(), "9746686");
}

TEST_F(AutoComplete, AClickInTheListAcceptsTheEntryAndTheEditKeepsTheFocus)
{
    QTest::keyClicks(edit, "wip");
    fill({"wiper - Blade", "wiper arm - Arm"});
    CAutoCompleteList* list = edit->ExistingList();
    ASSERT_TRUE(list->isVisible());
    // The entries are sorted, so row 1 is "wiper arm - Arm" and its second part is "Arm".
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    EXPECT_EQ(edit->text().toStdString(), "Arm");
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), edit);
    EXPECT_EQ(list->focusPolicy(), Qt::NoFocus);
}

TEST_F(AutoComplete, ADisabledEditOffersNothing)
{
    edit->m_enabled = false;
    QTest::keyClicks(edit, "brake");
    // A disabled edit never creates its list.
    EXPECT_EQ(edit->ExistingList(), nullptr);
}

} // namespace
} // namespace kvo::ui
