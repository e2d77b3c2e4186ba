// The owner-drawn part-line list: text rules (position reflow, user-note cut, emphasis), the
// header's proportional widths with their minimum, the check-box place, measured heights, check
// changes over a selection, order-quantity keys against the pick list, and the printed layout.
#include "lists/list_ctrl.h"
#include "lists/list_text.h"
#include "pixel_count.h"
#include "recording_paint_device.h"
#include "ui_test_app.h"

#include "core/pick_list.h"
#include "core/textline.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QApplication>
#include <QHelpEvent>
#include <QToolTip>
#include <gtest/gtest.h>

#include <climits>
#include <memory>

namespace kvo::ui {
namespace {

// ReflowPosition puts a blank at a ten-character boundary only where the next character is '9'. So
// "0123456789A123456789" followed by "9BCDE" gets its blank before the third block, not the
// second, and "01234567899" becomes "0123456789 9". An empty or ten-character position comes back
// unchanged.
TEST(ListText, PositionIsReflowedEveryTenCharactersWithABlankBeforeNine)
{
    struct Case {
        std::string in;
        std::string out;
    };
    // Each case pairs a raw position with the text ReflowPosition must return; adjacent literals
    // are concatenated, so every input is one string.
    const Case cases[] = {
        {"", ""},
        {"0123456789", "0123456789"},
        {"0123456789"
         "9123456789"
         "ABCDE",
         "0123456789 9123456789ABCDE"},
        {"0123456789"
         "A123456789"
         "9BCDE",
         "0123456789A123456789 9BCDE"},
        {"0123456789"
         "9123456789",
         "0123456789 9123456789"},
        {"01234567899", "0123456789 9"},
    };
    // The input is streamed on failure so the failing case can be told apart from the others.
    for (const Case& c : cases)
        EXPECT_EQ(ReflowPosition(c.in), c.out) << c.in;
}

// The cases trace the cut: after passing `lines` line feeds, or reaching the end, two characters
// are dropped and "..." is appended. With six bare line feeds the sixth is at index 11, the scan
// stops at 12 and ten characters remain, "A\nB\nC\nD\nE\n". With CRLF it stops at 18 and keeps
// sixteen, ending in "F". "ABCDEFGH" ends at 8 and keeps six, and "A" keeps nothing.
TEST(ListText, UserNoteIsCutTwoCharactersBeforeTheLastLineFeedPassed)
{
    struct Case {
        std::string in;
        // How many line feeds CutUserNote may pass before it cuts.
        int lines;
        std::string out;
    };
    const Case cases[] = {
        {"A\nB\nC\nD\nE\nF\nG\nH", 6, "A\nB\nC\nD\nE\n..."},
        {"A\r\nB\r\nC\r\nD\r\nE\r\nF\r\nG\r\nH", 6, "A\r\nB\r\nC\r\nD\r\nE\r\nF..."},
        // Fewer line feeds than allowed: the scan reaches the end of the text.
        {"ABCDEFGH", 6, "ABCDEF..."},
        {"A", 6, "..."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CutUserNote(c.in, c.lines), c.out);
}

// Three groups of two or three digits joined by single blanks get no-break blanks between them, so
// a wrap cannot split the number. A letter between groups, or a group of four at either end,
// leaves the text as it is. CRLF still becomes a bare line feed.
TEST(ListText, FormattedPartNumbersInDescriptionsHoldNonBreakingBlanks)
{
    // U+00A0, the no-break space that DescriptionText puts between the digit groups.
    const QString nb(QChar(0x00A0));
    struct Case {
        std::string in;
        QString out;
    };
    const Case cases[] = {
        {"Gasket (44 95 060)", "Gasket (44" + nb + "95" + nb + "060)"},
        {"Seal 123 456 789 left", "Seal 123" + nb + "456" + nb + "789 left"},
        {"Bolt 12 345 678, nut 12 34 567", "Bolt 12" + nb + "345" + nb + "678, nut 12" + nb + "34" + nb + "567"},
        {"M 12 34 x 56", "M 12 34 x 56"},                             // not a part number's groups
        {"1234 567 890", "1234 567 890"},                             // a group of four digits is not one
        {"44 95 0601", "44 95 0601"},                                 // nor a last group of four
        {"Kit\r\n(44 95 060)", "Kit\n(44" + nb + "95" + nb + "060)"}, // the line texts' rules still hold
    };
    for (const Case& c : cases)
        EXPECT_EQ(DescriptionText(c.in), c.out) << c.in;
}

// PartKey removes every blank and every 'X', so "X 12 345 67" keys as "1234567". A part number
// made only of blanks or X's gives an empty key.
TEST(ListText, PartKeyDropsBlanksAndX)
{
    EXPECT_EQ(PartKey("X 12 345 67"), "1234567");
    EXPECT_EQ(PartKey("   "), "");
    EXPECT_EQ(PartKey("XX"), "");
}

// IsEmphasised takes a format digit, an area and whether the output is printed; the table lists
// which areas each digit makes bold. Only the price under '5' and the order quantity under '6'
// differ between the two, bold on screen but not on paper. Digit '2' leaves the position plain,
// and a NUL digit leaves the quantity plain.
TEST(ListText, FormatDigitSelectsTheBoldAreasOnScreenAndInPrint)
{
    using A = EmphasisArea;
    struct Case {
        char digit;
        A area;
        bool screen;
        bool print;
    };
    const Case cases[] = {
        {'1', A::Description, true, true},   {'3', A::Position, true, true},       {'3', A::PartNumber, true, true},
        {'3', A::Description, false, false}, {'4', A::Description, true, true},    {'4', A::Usage, false, false},
        {'5', A::Usage, true, true},         {'5', A::Price, true, false},         {'5', A::Notes, true, true},
        {'6', A::Quantity, true, true},      {'6', A::OrderQuantity, true, false}, {'2', A::Position, false, false},
        {0, A::Quantity, false, false},
    };
    for (const Case& c : cases) {
        // The third argument false asks for the screen rule, true for the print rule.
        EXPECT_EQ(IsEmphasised(c.digit, c.area, false), c.screen) << c.digit << int(c.area);
        EXPECT_EQ(IsEmphasised(c.digit, c.area, true), c.print) << c.digit << int(c.area);
    }
}

// The five column starts are 0, 12, 24, 65 and 95 per cent of the width, truncated to integers.
// For 999: 12 % is 119.88 → 119, 24 % is 239.76 → 239, 65 % is 649.35 → 649 and 95 % is 949.05 →
// 949.
TEST(ListText, PrintColumnsAreTruncatedPercentagesOfTheWidth)
{
    EXPECT_EQ(PartPrintColumns(4000), (std::array<int, 5>{0, 480, 960, 2600, 3800}));
    EXPECT_EQ(PartPrintColumns(999), (std::array<int, 5>{0, 119, 239, 649, 949}));
}

// `needed` gives the width the text of each of the first four columns takes. A column starts at
// the later of its fixed place and the previous column's start plus that width. With needed 600
// and 520, the second column moves to 600 and the third to 600 + 520 = 1120. A third column
// needing 3000 would put the fourth at 3960, but it is held at the last column's 3800, which never
// moves.
TEST(ListText, PrintColumnsMoveRightOnlyWhereTheirTextsNeedIt)
{
    // The fixed places PartPrintColumns(4000) returns, which the cases compare against.
    const std::array<int, 5> part{0, 480, 960, 2600, 3800};
    struct Case {
        std::array<int, 4> needed;
        std::array<int, 5> columns;
    };
    const Case cases[] = {
        {{100, 480, 300, 900}, part},                       // everything fits: every column at its fixed place
        {{100, 520, 300, 900}, {0, 480, 1000, 2600, 3800}}, // a wide part number moves the description
        {{600, 520, 300, 900}, {0, 600, 1120, 2600, 3800}}, // and a wide first column moves both
        {{100, 480, 1700, 900}, {0, 480, 960, 2660, 3800}}, // a wide description heading moves the usage
        {{100, 480, 3000, 900}, {0, 480, 960, 3800, 3800}}, // never past the quantity column
        {{-5, 0, 0, 0}, part},                              // nothing needed keeps every place
    };
    for (const Case& c : cases)
        EXPECT_EQ(FitPartPrintColumns(part, c.needed), c.columns) << c.needed[0] << " " << c.needed[1];
}

// A base-class list without check boxes, so that column widths are exactly those given.
class PlainList : public CKVOListCtrlBase {
public:
    using CKVOListCtrlBase::CKVOListCtrlBase;
    // Every item is 25 pixels high, and the drawing, menu and select-all hooks do nothing, so only
    // the base class's header and column logic is exercised.
    int MeasureItemHeight(int) override { return 25; }
    void DisplayItem(QPainter&, int, const QRect&, const QColor&, const QColor&) override {}
    void AddContextMenuItems(QMenu&, int) override {}
    void SelectAllItems() override {}
};

// Returns the list's column widths and checks each one against the header section of the same
// index; a list without a header gives an empty vector.
std::vector<int> widthsOf(const CKVOListCtrlBase& list)
{
    std::vector<int> widths;
    QHeaderView* header = list.Header();
    if (!header)
        return widths;
    for (int c = 0; c < list.ColumnCount(); ++c) {
        widths.push_back(list.ColumnWidth(c));
        EXPECT_EQ(header->sectionSize(c), list.ColumnWidth(c)) << "header and widths agree, column " << c;
    }
    return widths;
}

// The given widths 100, 333 and 67 fill the 500-pixel list exactly. The expected widths after each
// resize are the previous ones scaled by the ratio of the new width to the old and rounded. At 750
// they become 150, 499.5 → 500 and 100.5 → 101; at 1000, 101 × 1000 / 750 ≈ 134.7 gives 135.
TEST(ListHeader, ColumnsScaleAgainstTheSumAtTheFirstResizeAndKeepTheMinimum)
{
    QWidget host;
    host.resize(1200, 600);
    auto* list = new PlainList(&host);
    list->setFrameShape(QFrame::NoFrame); // the client width is the widget width
    list->setGeometry(10, 40, 500, 300);
    // The header exists before any column is added, so widthsOf can compare its sections with the
    // list's widths from the first check on.
    list->CreateHeader();
    QHeaderView* header = list->Header();
    ASSERT_NE(header, nullptr);
    ASSERT_TRUE(list->AddColumn(0, "A", 100));
    ASSERT_TRUE(list->AddColumn(1, "B", 333));
    ASSERT_TRUE(list->AddColumn(2, "C", 67));
    EXPECT_FALSE(list->AddColumn(0, "late", 10)) << "an index below the count minus one is refused";
    // Column 2 starts after the first two widths: 100 + 333 = 433.
    EXPECT_EQ(list->GetColumnLeft(2), 433);
    EXPECT_EQ(widthsOf(*list), (std::vector<int>{100, 333, 67}));
    EXPECT_EQ(list->GetColumnLeft(0), 0);
    // The resize happens before the window is shown; the scaled widths are checked only once the
    // window is exposed.
    list->resize(750, 300);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    EXPECT_EQ(widthsOf(*list), (std::vector<int>{150, 500, 101}));
    list->resize(1000, 300);
    EXPECT_EQ(widthsOf(*list), (std::vector<int>{200, 667, 135}));
    // The header is placed kHeaderHeightAbove pixels above the list's top.
    EXPECT_EQ(header->y(), list->y() - kHeaderHeightAbove);
    EXPECT_TRUE(header->isVisible());

    // A width below the minimum is raised to 15, and the other columns keep their widths.
    list->SetColumnWidth(1, 10);
    EXPECT_EQ(widthsOf(*list), (std::vector<int>{200, 15, 135}));

    // Halving takes column 1 to 7.5 → 8, raised to the minimum.
    list->resize(500, 300);
    EXPECT_EQ(widthsOf(*list), (std::vector<int>{100, 15, 68}));

    list->hide();
    EXPECT_FALSE(header->isVisible()) << "the header hides with the list";
}

// An item 25 pixels high or taller keeps the box where a 25-pixel item has it, six pixels below
// its top. A shorter item centres the box, so a 19-pixel item at 50 gets it at 53. In every case
// the box's left edge is one pixel in.
TEST(ListCheckBox, TallItemsHaveTheBoxInTheirFirstLine)
{
    PlainList list;
    struct Case {
        QRect item;
        QRect box;
    };
    const Case cases[] = {
        {QRect(0, 0, 300, 25), QRect(1, 6, kCheckBoxSize, kCheckBoxSize)},   // the framework's place
        {QRect(0, 50, 300, 19), QRect(1, 53, kCheckBoxSize, kCheckBoxSize)}, // centred in a short item
        {QRect(0, 100, 300, 60), QRect(1, 106, kCheckBoxSize, kCheckBoxSize)},
        {QRect(0, 100, 300, 26), QRect(1, 106, kCheckBoxSize, kCheckBoxSize)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(list.OnGetCheckPosition(c.item), c.box) << c.item.height();
    // The text indent after the box: the one-pixel margin, the box itself and a five-pixel gap.
    EXPECT_EQ(list.CheckBoxIndent(), 1 + kCheckBoxSize + 5);
}

// A part-line list in a window with the five columns of the pages and lines it borrows.
struct PartListFixture : ::testing::Test {
    // Columns 1 to 4 carry the description, usage, quantity and part number, as the later tests
    // read them. Their widths with column 0 add up to 710 of the list's 860 pixels.
    void SetUp() override
    {
        host.resize(900, 700);
        list = new CKVOListCtrl(&host);
        list->SetBundle(testing::testBundle());
        list->setGeometry(0, 30, 860, 600);
        list->CreateHeader();
        const int widths[] = {60, 300, 180, 50, 120};
        for (int c = 0; c < 5; ++c)
            list->AddColumn(c, QString::number(c), widths[c]);
        // The tester checks the list's model for consistency on each change; Warning mode reports
        // a breach as a warning instead of aborting the test.
        tester = std::make_unique<QAbstractItemModelTester>(&list->Model(),
                                                            QAbstractItemModelTester::FailureReportingMode::Warning);
    }

    // Each line is allocated on the heap and owned by `lines`, so the pointer handed to AddItem
    // stays valid as the vector grows. Line number and position are the 1-based count, which gives
    // consecutive lines of section 1/2/3.
    CKVOTextline& addLine(const std::string& partNo, const std::string& description = "Bolt")
    {
        auto line = std::make_unique<CKVOTextline>();
        line->m_catalogue = 1;
        line->m_group = 2;
        line->m_section = 3;
        line->m_lineNo = static_cast<std::int16_t>(lines.size() + 1);
        line->m_position = std::to_string(lines.size() + 1);
        line->m_partNo = partNo;
        line->m_description = description;
        line->m_quantity = "1";
        lines.push_back(std::move(line));
        list->AddItem(lines.back().get());
        // Returned by reference so that a test can set further fields; the list holds the same
        // object.
        return *lines.back();
    }

    // The height of one text line in the list's normal or bold font, measured for the viewport's
    // device.
    int lineHeight(bool bold = false) const
    {
        return QFontMetrics(bold ? list->BoldFont() : list->NormalFont(), list->viewport()).height();
    }

    // The host is the list's Qt parent and deletes it; the fixture keeps only a plain pointer.
    QWidget host;
    CKVOListCtrl* list = nullptr;
    std::vector<std::unique_ptr<CKVOTextline>> lines;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

// An item without a line is 25 pixels high. Checking adds one line for the order quantity, and
// each line of notes adds one more.
TEST_F(PartListFixture, HeightsFollowTheLinesTexts)
{
    // A null line is accepted and measured at the default height.
    list->AddItem(nullptr);
    EXPECT_EQ(list->GetItemHeight(0), 25) << "an item without a line";

    CKVOTextline& plain = addLine("1234567");
    const int plainHeight = list->GetItemHeight(1);
    EXPECT_GT(plainHeight, lineHeight());

    // Checking adds the order-quantity line (the label in the normal, the number in the bold font).
    list->SetCheck(1, true);
    // SetItemHeight re-measures the item after each change, so the next read sees the new state.
    list->SetItemHeight(1);
    EXPECT_EQ(list->GetItemHeight(1), plainHeight + std::max(lineHeight(), lineHeight(true)));
    list->SetCheck(1, false);
    list->SetItemHeight(1);
    EXPECT_EQ(list->GetItemHeight(1), plainHeight);

    // Notes add their lines below everything.
    plain.m_allNotes = "first note\nsecond note";
    list->SetItemHeight(1);
    EXPECT_EQ(list->GetItemHeight(1), plainHeight + 2 * lineHeight());
}

// h is the height of one note line, and n = 100 / h lines fit under 100 pixels; for example, h =
// 16 gives six lines, 96 pixels. A note of n + 2 lines must add exactly n × h, while a two-line
// note adds both of its lines in full.
TEST_F(PartListFixture, LongUserNotesAreCutToWholeLinesWithinOneHundredPixels)
{
    CKVOTextline& line = addLine("1234567");
    const int plainHeight = list->GetItemHeight(0);
    const QFontMetrics metrics(list->NormalFont(), list->viewport());
    const int h = metrics.boundingRect("Test").height();
    const int n = 100 / h;
    ASSERT_GT(n, 1);

    // Builds the letters A, B, … one per line with no trailing line feed, n + 2 lines in all.
    std::string longNote;
    for (int i = 0; i < n + 2; ++i)
        longNote += std::string(1, char('A' + i)) + (i + 1 < n + 2 ? "\n" : "");
    line.m_userNote = longNote;
    list->SetItemHeight(0);
    EXPECT_EQ(list->GetItemHeight(0), plainHeight + n * h) << "cut to the largest multiple of a line under 100";

    std::string shortNote = "A\nB";
    line.m_userNote = shortNote;
    list->SetItemHeight(0);
    EXPECT_EQ(list->GetItemHeight(0), plainHeight + 2 * lineHeight()) << "a short note is not cut";
}

// Space on the current line, which is selected, checks all three selected lines. Each is notified
// in row order, and its order quantity is set from 4 to 1. Unselected row 1 stays unchecked at 4.
TEST_F(PartListFixture, CheckingOneOfThreeSelectedLinesChecksAllAndNotifiesEach)
{
    for (const char* partNo : {"1111111", "2222222", "3333333", "4444444"})
        addLine(partNo).m_orderQuantity = 4;
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    auto* selection = list->selectionModel();
    for (int row : {0, 2, 3})
        selection->select(list->Model().index(row), QItemSelectionModel::Select);
    // NoUpdate moves the current index to row 2 without changing the selection.
    selection->setCurrentIndex(list->Model().index(2), QItemSelectionModel::NoUpdate);
    QSignalSpy spy(list, &CKVOListCtrlBase::checkChanged);

    list->setFocus();
    QTest::keyClick(list, Qt::Key_Space);

    ASSERT_EQ(spy.count(), 3);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 0);
    EXPECT_EQ(spy.at(1).at(0).toInt(), 2);
    EXPECT_EQ(spy.at(2).at(0).toInt(), 3);
    for (int row : {0, 2, 3}) {
        EXPECT_TRUE(list->GetCheck(row)) << row;
        EXPECT_EQ(lines[static_cast<std::size_t>(row)]->m_orderQuantity, 1) << row;
    }
    EXPECT_FALSE(list->GetCheck(1));
    EXPECT_EQ(lines[1]->m_orderQuantity, 4) << "an unselected line keeps its quantity";
}

// Row 0 has no part number: Space and a double click there neither check it nor emit checkChanged.
// Row 1 takes a click and then a double click, and ends checked with a single notification.
TEST_F(PartListFixture, SpaceAndDoubleClickLeaveALineWithoutPartNumberAlone)
{
    addLine("", "Heading");
    addLine("1234567");
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    QSignalSpy spy(list, &CKVOListCtrlBase::checkChanged);
    list->setCurrentIndex(list->Model().index(0));
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Space);
    const QPoint first = list->visualRect(list->Model().index(0)).center();
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, first);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_FALSE(list->GetCheck(0));

    const QPoint second = list->visualRect(list->Model().index(1)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, second);
    EXPECT_TRUE(list->GetCheck(1)) << "a double click toggles a line with a part number";
    EXPECT_EQ(spy.count(), 1);
}

// The line's new quantity is set against the pick list's copies in turn. In the "negative change
// carried" case, the key '1' takes the line from 9 to 1, a change of −8. The first copy, 3, falls
// to −5 and is dropped, and the remaining −5 is taken from the second copy, 7, leaving {2}. At
// INT_MAX, '+' changes nothing instead of overflowing.
TEST_F(PartListFixture, QuantityKeysChangeThePickListCopiesAndCarryNegativeChanges)
{
    struct Case {
        const char* name;
        int lineQuantity;
        std::vector<int> copies; // the first is the same line, the others the same part number
        char key;
        std::vector<int> after;
    };
    const Case cases[] = {
        {"plus at the largest quantity changes nothing", INT_MAX, {INT_MAX}, '+', {INT_MAX}},
        {"minus at 1 removes the copy", 1, {1}, '-', {}},
        {"a digit sets the copy", 2, {2}, '5', {5}},
        {"negative change carried to the next copy", 9, {3, 7}, '1', {2}},
        {"plus adds one", 3, {3}, '+', {4}},
    };
    // One list line serves every case; its quantity is set again for each case.
    CKVOTextline& line = addLine("1234567");
    for (const Case& c : cases) {
        CKVOPickList pickList;
        line.m_orderQuantity = c.lineQuantity;
        for (std::size_t k = 0; k < c.copies.size(); ++k) {
            CKVOTextline copy = line;
            if (k > 0) {
                copy.m_group = 9; // another section's line of the same part number
                copy.m_lineNo = 77;
            }
            copy.m_orderQuantity = c.copies[k];
            pickList.AddItem(copy);
        }
        int notified = 0;
        // The pick list and the notifier are set for each case; the notifier must be called
        // exactly once, with kQsPickListChanged.
        list->SetPickList(&pickList);
        list->SetPageNotifier([&](int code) {
            EXPECT_EQ(code, kQsPickListChanged);
            ++notified;
        });
        // ChangeQuantity is called directly, without key events, on a line that is not checked,
        // unlike the key path tested next.
        list->ChangeQuantity(0, c.key);
        std::vector<int> after;
        for (const auto& item : pickList.Items())
            after.push_back(item->m_orderQuantity);
        EXPECT_EQ(after, c.after) << c.name;
        EXPECT_EQ(notified, 1) << c.name;
        // Detaching before this case's pick list goes out of scope keeps the list from holding a
        // pointer to it.
        list->SetPickList(nullptr);
    }
}

// Typing "3" on the current line does nothing while the line is unchecked. Once it is checked, the
// same key sets the pick list's copy from 2 to 3.
TEST_F(PartListFixture, QuantityKeysActOnlyOnACheckedCurrentLine)
{
    CKVOTextline& line = addLine("1234567");
    line.m_orderQuantity = 2;
    CKVOPickList pickList;
    pickList.AddItem(line);
    list->SetPickList(&pickList);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    list->setCurrentIndex(list->Model().index(0));
    list->setFocus();
    QTest::keyClicks(list, "3");
    EXPECT_EQ(pickList.Items().front()->m_orderQuantity, 2) << "unchecked: no change";
    list->SetCheck(0, true);
    QTest::keyClicks(list, "3");
    EXPECT_EQ(pickList.Items().front()->m_orderQuantity, 3);
}

// The line with usage has a button and a tip made of string 1390 followed by the usage; the line
// without usage has neither. Price entries with the same key answer with the first one added. The
// lookup compares keys exactly, so "X1234567" finds nothing.
TEST_F(PartListFixture, ToolTipAndPriceLookUp)
{
    CKVOTextline& withUsage = addLine("X 12 345 67");
    withUsage.m_usage = "M1, M2";
    addLine("7654321");
    EXPECT_FALSE(list->HasNoButton(0));
    EXPECT_TRUE(list->HasNoButton(1));
    EXPECT_EQ(list->GetToolTipText(0), list->LoadString(1390) + "M1, M2");
    EXPECT_EQ(list->GetToolTipText(1), QString());

    // Each entry pairs a part key with its row and a price text.
    list->AddPartRequest("1234567", 0, "12,50");
    list->AddPartRequest("1234567", 1, "99");
    EXPECT_EQ(list->FindPriceText("1234567"), "12,50") << "the first entry of a key answers";
    EXPECT_EQ(list->FindPriceText("X1234567"), "") << "exact comparison";
}

TEST_F(PartListFixture, HoveringALineWithUsageShowsItsTip)
{
    CKVOTextline& withUsage = addLine("1234567");
    withUsage.m_usage = "M1, M2";
    addLine("7654321");
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    // Sends the viewport the ToolTip help event that Qt sends when hovering over the row's centre.
    auto hover = [&](int row) {
        const QPoint at = list->visualRect(list->Model().index(row)).center();
        QHelpEvent help(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list->viewport(), &help);
    };
    hover(1);
    EXPECT_FALSE(QToolTip::isVisible()) << "a line without usage has no tip";
    hover(0);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), list->LoadString(1390) + "M1, M2");
    // Hiding the tip keeps it from lingering into later tests.
    QToolTip::hideText();
}

// With equal items, `fitting` is how many whole items the viewport holds. Say it is 19: after Page
// Down moves the current item to c, the top item becomes c + 18.
TEST_F(PartListFixture, PageDownPutsTheLastFittingItemOnTop)
{
    // Enough lines that the new top item is not limited by the end of the list.
    for (int i = 0; i < 200; ++i)
        addLine("1234567");
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    const int itemHeight = list->GetItemHeight(0);
    ASSERT_EQ(list->GetItemHeight(199), itemHeight) << "the rule below assumes equal items";
    const int fitting = list->viewport()->height() / itemHeight;
    ASSERT_GT(fitting, 2);
    list->setCurrentIndex(list->Model().index(0));
    list->setFocus();
    QTest::keyClick(list, Qt::Key_PageDown);
    // The current item after Page Down; the top item is reckoned from it.
    const int current = list->GetCurrentIndex();
    ASSERT_GT(current, 0);
    // From the current item on, item current + fitting is the first that does not fit completely:
    // the one before it becomes the top item.
    EXPECT_EQ(list->ItemFromPoint(1, 1), current + fitting - 1);
}

// Requests for the keys "1234567", "" and "7654321" go out one at a time, and the empty key is
// skipped. A second start while an answer is awaited sends nothing but restarts the round. The
// next answer then belongs to the abandoned round: it is dropped, and the first key is asked
// again. A true answer flags "1234567" and asks the next key; a false answer flags nothing, and
// with no key left nothing more is sent.
TEST_F(PartListFixture, QelRequestsGoOutOneAtATimeInListOrderWithoutEmptyKeys)
{
    for (const char* partNo : {"X 12 345 67", "", "76 543 21"}) {
        // Each request is registered with the row index the line is about to take, before the line
        // is added.
        list->AddPartRequest(PartKey(partNo), static_cast<int>(lines.size()));
        addLine(partNo);
    }
    std::vector<std::string> asked;
    // The first sender asks the Qel service and the second the price service, which this test
    // leaves empty.
    list->SetRequestSenders([&](const std::string& key) { asked.push_back(key); }, {});

    list->SendNextQelRequest(true);
    EXPECT_EQ(asked, (std::vector<std::string>{"1234567"}));
    list->SendNextQelRequest(true); // a restart while the answer is awaited
    EXPECT_EQ(asked.size(), 1u) << "one request per service";
    list->OnQelAnswer(true);
    EXPECT_EQ(asked, (std::vector<std::string>{"1234567", "1234567"})) << "restarted from the first entry";
    EXPECT_FALSE(list->GetQelFlag("1234567")) << "the answer to the abandoned round is dropped";
    list->OnQelAnswer(true);
    EXPECT_EQ(asked, (std::vector<std::string>{"1234567", "1234567", "7654321"}));
    list->OnQelAnswer(false);
    EXPECT_EQ(asked.size(), 3u);
    EXPECT_TRUE(list->GetQelFlag("1234567"));
    EXPECT_FALSE(list->GetQelFlag("7654321"));
}

// A true answer leaves row 0's button visible inside its item, and a false answer hides row 1's.
// Clicking the visible button passes the row's key to the show-in-Qel callback.
TEST_F(PartListFixture, QelButtonsShowForTrueAnswersAndAskQelToShowTheirPart)
{
    for (const char* partNo : {"X 12 345 67", "76 543 21"}) {
        list->AddPartRequest(PartKey(partNo), static_cast<int>(lines.size()));
        addLine(partNo);
    }
    std::vector<std::string> shown;
    list->SetRequestSenders([](const std::string&) {}, {});
    list->SetShowInQel([&](const std::string& key) { shown.push_back(key); });
    list->SetQelOpen(true);
    list->SendNextQelRequest(true);
    list->OnQelAnswer(true);
    list->OnQelAnswer(false);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    list->viewport()->repaint();
    QPushButton* first = list->QelButton(0);
    QPushButton* second = list->QelButton(1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(second->isVisible());
    EXPECT_TRUE(list->visualRect(list->Model().index(0)).intersects(first->geometry()));
    QTest::mouseClick(first, Qt::LeftButton);
    EXPECT_EQ(shown, (std::vector<std::string>{"1234567"}));
}

// A price answer "0" neither emits dataChanged nor changes the item's height, but the next key is
// still asked. A real price adds a line to its item. In a second round, "" answers the first key
// and "0" the second, replacing "12.50" and taking row 1 back to its first height.
TEST_F(PartListFixture, APriceAnswerZeroShowsNothingAndDoesNotRemeasure)
{
    for (const char* partNo : {"1111111", "2222222"}) {
        list->AddPartRequest(partNo, static_cast<int>(lines.size()));
        addLine(partNo);
    }
    std::vector<std::string> asked;
    list->SetRequestSenders({}, [&](const std::string& key) { asked.push_back(key); });
    const int before0 = list->GetItemHeight(0);
    const int before1 = list->GetItemHeight(1);
    // The spy counts dataChanged, which the test takes as the sign that an item was re-measured.
    QSignalSpy heights(&list->Model(), &QAbstractItemModel::dataChanged);

    list->SendNextPriceRequest(true);
    list->OnPriceAnswer("0");
    EXPECT_EQ(heights.count(), 0) << "not re-measured";
    EXPECT_EQ(asked, (std::vector<std::string>{"1111111", "2222222"}));
    EXPECT_EQ(list->GetItemHeight(0), before0);

    list->OnPriceAnswer("12.50");
    EXPECT_EQ(list->FindPriceText("2222222"), "12.50");
    EXPECT_GT(list->GetItemHeight(1), before1) << "the price line is added below the usage";
    EXPECT_EQ(asked.size(), 2u);

    // A new round in which the price is gone: the item loses its price line again.
    list->SendNextPriceRequest(true);
    list->OnPriceAnswer("");
    list->OnPriceAnswer("0");
    EXPECT_EQ(list->FindPriceText("2222222"), "0");
    EXPECT_EQ(list->GetItemHeight(1), before1);
    EXPECT_EQ(list->GetItemHeight(0), before0);
}

using testing::countColour;

// Rows 0, 1 and 3 have prices drawn in red, while row 2's "0" draws none. Row 3's notes are navy,
// and its "X" part number gets a green marker at the part-number column's left edge. Row 1 is
// checked.
TEST_F(PartListFixture, DrawingShowsPricesNotesMarkerAndTheCheckedLine)
{
    addLine("1111111");
    CKVOTextline& priced = addLine("2222222");
    CKVOTextline& zero = addLine("3333333");
    CKVOTextline& marked = addLine("X4444444");
    marked.m_allNotes = "NOTE TEXT WITH SOME WORDS";
    list->AddPartRequest("1111111", 0, "10.00");
    list->AddPartRequest("2222222", 1, "20.00");
    list->AddPartRequest("3333333", 2, "0");
    list->AddPartRequest("4444444", 3, "40.00");
    (void)priced;
    (void)zero;
    list->SetCheck(1, true);
    // Heights depend on the check, the prices and the notes, so each item is re-measured before
    // the window is shown and grabbed.
    list->SetItemHeight(1);
    for (int i = 0; i < 4; ++i)
        list->SetItemHeight(i);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    const QImage image = list->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    auto itemRect = [&](int row) { return list->visualRect(list->Model().index(row)); };
    const QRgb red = qRgb(255, 0, 0);
    EXPECT_GT(countColour(image, itemRect(0), red), 0);
    EXPECT_GT(countColour(image, itemRect(1), red), 0);
    EXPECT_EQ(countColour(image, itemRect(2), red), 0) << "a price \"0\" is no price";
    EXPECT_GT(countColour(image, itemRect(3), qRgb(0, 0, 128)), 0) << "notes in navy";

    // The marker lies at the start of the part-number column (its place is checked below).
    const int partLeft = list->GetColumnLeft(4);
    // A 9 × 12 area at the column's left, starting three pixels below the item's top. The same
    // area moved 10 pixels left must hold no green.
    const QRect marker(partLeft, itemRect(3).top() + 3, 9, 12);
    EXPECT_GT(countColour(image, marker, qRgb(0, 192, 0)), 0);
    EXPECT_EQ(countColour(image, marker.translated(-10, 0), qRgb(0, 192, 0)), 0) << "nothing green left of the column";

    // The item heights hold everything that was drawn: nothing below the last item.
    const int end = itemRect(3).bottom() + 1;
    // Any black below the last item would mean an item drew past its measured height.
    EXPECT_EQ(countColour(image, QRect(0, end, image.width(), image.height() - end), qRgb(0, 0, 0)), 0);
}

// The texts a line's drawing put down, by where each starts (x within [from, to)), in order.
std::vector<QString> textsBetween(const std::vector<testing::DrawnText>& texts, qreal from, qreal to)
{
    // Texts are trimmed and their no-break spaces turned into blanks, so a formatted part number
    // compares as "44 95 060".
    std::vector<QString> found;
    for (const testing::DrawnText& text : texts)
        if (text.origin.x() >= from && text.origin.x() < to)
            found.push_back(text.text.trimmed().replace(QChar(0x00A0), QLatin1Char(' ')));
    return found;
}

// The column leaves room for "Gasket (44 95" only. The no-break blanks make "(44 95 060)" one
// word, so it moves whole to the second line instead of breaking after "95".
TEST_F(PartListFixture, APartNumberInADescriptionWrapsAsAWhole)
{
    // The equivalents mode's line: the maker's number in brackets after the description.
    CKVOTextline& line = addLine("1234567", "Gasket (44 95 060)");
    line.m_usage = "M1"; // the description ends at the usage column
    // Room for "Gasket (44 95" but not for the whole text: the break falls inside the number
    // unless the number is one word.
    const QFontMetrics metrics(list->NormalFont(), list->viewport());
    // Four pixels more than the advance of "Gasket (44 95".
    list->SetColumnWidth(1, metrics.horizontalAdvance("Gasket (44 95") + 4);
    list->SetItemHeight(0);

    // The recording device keeps each drawn text with its origin and width, and each ellipse, for
    // the checks that follow.
    testing::RecordingPaintDevice device(*list->viewport());
    QPainter painter(&device);
    // DisplayItem draws row 0 in black on white into a rectangle as wide as the viewport and as
    // high as the measured item.
    list->DisplayItem(painter, 0, QRect(0, 0, list->viewport()->width(), list->GetItemHeight(0)), Qt::black, Qt::white);
    painter.end();
    EXPECT_EQ(textsBetween(device.engine().texts, list->GetColumnLeft(1), list->GetColumnLeft(2)),
              (std::vector<QString>{"Gasket", "(44 95 060)"}));
}

// Years and a run of part numbers wrap at their blanks, on screen and on paper: Qt's line-break
// rules keep figures and the blanks between them together ("1989, 1990", "1234567 1234567"), which
// made one run of them, wider than the room, and broke it inside a number.
TEST_F(PartListFixture, FiguresWrapAtTheirBlanksNotInsideANumber)
{
    CKVOTextline& line = addLine("1234567");
    line.m_usage = "1988-1989, 1990";
    line.m_allNotes = QString("1234567 ").repeated(12).trimmed().toStdString();
    const QFontMetrics metrics(list->NormalFont(), list->viewport());
    const int blank = metrics.horizontalAdvance(QLatin1Char(' '));
    // The usage's room (its column less a blank) ends inside "1990"; the notes' room, from the
    // description's column to the end of the part number's, inside the ninth number.
    list->SetColumnWidth(2, metrics.horizontalAdvance("1988-1989, 19") + blank);
    const int notesRoom = metrics.horizontalAdvance(QString("1234567 ").repeated(8) + "1234");
    const int columnsRight = list->ColumnWidth(2) + list->ColumnWidth(3) + list->ColumnWidth(4);
    // Column 1 is sized so that columns 1 to 4 together make the notes' room plus a blank and one
    // pixel, which puts the room's right edge inside the ninth "1234567".
    list->SetColumnWidth(1, notesRoom + blank + 1 - columnsRight);
    list->SetItemHeight(0);

    testing::RecordingPaintDevice device(*list->viewport());
    QPainter painter(&device);
    list->DisplayItem(painter, 0, QRect(0, 0, list->viewport()->width(), list->GetItemHeight(0)), Qt::black, Qt::white);
    EXPECT_EQ(textsBetween(device.engine().texts, list->GetColumnLeft(2), list->GetColumnLeft(3)),
              (std::vector<QString>{"1988-1989,", "1990"}));
    std::vector<QString> notes;
    for (const QString& text : textsBetween(device.engine().texts, list->GetColumnLeft(1), list->GetColumnLeft(2)))
        if (text.startsWith(QLatin1Char('1')))
            notes.push_back(text);
    EXPECT_EQ(notes, (std::vector<QString>{QString("1234567 ").repeated(8).trimmed(),
                                           QString("1234567 ").repeated(4).trimmed()}));

    // On paper the usage's column is 65 to 95 % of the width: a width whose usage room ends inside
    // "1990".
    device.engine().texts.clear();
    QFont font(testing::kTestFontFace);
    font.setPixelSize(40);
    painter.setFont(font);
    const QFontMetrics paper(font, &device);
    // On paper the usage column is 30 % of the width, so the width is the wanted room times 100 /
    // 30. With a room of 312, the width is 1040 and the column runs from 676 to 988, exactly 312.
    const int width = (paper.horizontalAdvance("1988-1989, 19") + paper.horizontalAdvance(QLatin1Char(' '))) * 100 / 30;
    // The same painter, now in a 40-pixel font, draws the line as printed into an area 3000 units
    // high.
    list->DrawItemContent(painter, &line, QRect(0, 0, width, 3000), font, false, false);
    painter.end();
    EXPECT_EQ(textsBetween(device.engine().texts, width * 65 / 100, width * 95 / 100),
              (std::vector<QString>{"1988-1989,", "1990"}));
}

// A line with no part number but a maker's number shows a greyed box, and a heading with neither
// shows none. Clicking the greyed box neither checks nor notifies, while the line with a part
// number is checked by a click.
TEST_F(PartListFixture, APartWithoutEquivalentKeepsAGreyedBoxThatClicksLeaveAlone)
{
    addLine("", "Heading");                                           // no part at all: no box
    addLine("", "Gasket (44 95 060)").m_makerPartNo = "4495060";      // no equivalent: a greyed box
    addLine("1234567", "Seal (76 54 321)").m_makerPartNo = "7654321"; // an equivalent: a box
    EXPECT_FALSE(list->ShowsCheckBox(0));
    EXPECT_TRUE(list->ShowsCheckBox(1));
    EXPECT_FALSE(list->CheckBoxEnabled(1));
    EXPECT_TRUE(list->ShowsCheckBox(2));
    EXPECT_TRUE(list->CheckBoxEnabled(2));

    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    // The box is placed from the item's rectangle with its left set to 0, giving the same x as the
    // check-box table above.
    auto boxOf = [&](int row) {
        QRect item = list->visualRect(list->Model().index(row));
        item.setLeft(0);
        return list->OnGetCheckPosition(item);
    };
    const QImage image = list->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The base colour is the list's background, so a place with no box has all its pixels in that
    // colour.
    const QRgb base = list->palette().color(QPalette::Base).rgb();
    const int boxArea = kCheckBoxSize * kCheckBoxSize;
    EXPECT_EQ(countColour(image, boxOf(0), base), boxArea) << "the heading's place is blank";
    EXPECT_LT(countColour(image, boxOf(1), base), boxArea) << "the box is drawn";

    QSignalSpy spy(list, &CKVOListCtrlBase::checkChanged);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, boxOf(1).center());
    EXPECT_FALSE(list->GetCheck(1)) << "nothing can be picked under an empty number";
    EXPECT_EQ(spy.count(), 0);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, boxOf(2).center());
    EXPECT_TRUE(list->GetCheck(2));
    EXPECT_EQ(spy.count(), 1);
}

// The "X" is not drawn, and the number appears as "44 44 444" after a dot. On screen the dot is 7
// pixels wide at the column's left edge, 6 below the item's top. On paper it is 40 units wide at
// 480 + 3 = 483. In both cases every digit starts past the dot's right edge and its outline.
TEST_F(PartListFixture, TheNewArticleDotCoversNoDigitOnScreenOrPaper)
{
    addLine("X4444444");
    testing::RecordingPaintDevice device(*list->viewport());
    QPainter painter(&device);
    list->DisplayItem(painter, 0, QRect(0, 0, list->viewport()->width(), list->GetItemHeight(0)), Qt::black, Qt::white);
    // On screen: a 7-pixel dot at the column's left, 3 below the text's top (3 below the item's).
    const qreal partLeft = list->GetColumnLeft(4);
    ASSERT_EQ(device.engine().ellipses.size(), 1u);
    EXPECT_EQ(device.engine().ellipses[0], QRectF(partLeft, 6, 7, 7));
    const std::vector<QString> shown = textsBetween(device.engine().texts, partLeft, 100000);
    ASSERT_EQ(shown, (std::vector<QString>{"44 44 444"}));
    for (const testing::DrawnText& text : device.engine().texts) {
        if (text.origin.x() >= partLeft) {
            EXPECT_GE(text.origin.x(), partLeft + 7 + 1 + 1) << "the number starts past the dot and its outline";
        }
    }

    // On paper: a 40-unit dot at the part-number column (12 % of 4000) plus 3, the number after it.
    device.engine().texts.clear();
    device.engine().ellipses.clear();
    // On paper the part-number column begins at 12 % of 4000, which is 480, and the next column at
    // 960.
    list->DrawItemContent(painter, lines[0].get(), QRect(0, 0, 4000, 3000), list->NormalFont(), false, false);
    painter.end();
    ASSERT_EQ(device.engine().ellipses.size(), 1u);
    EXPECT_EQ(device.engine().ellipses[0], QRectF(483, 20, 40, 40));
    const std::vector<QString> printed = textsBetween(device.engine().texts, 480, 960);
    ASSERT_EQ(printed, (std::vector<QString>{"44 44 444"}));
    for (const testing::DrawnText& text : device.engine().texts) {
        if (text.origin.x() >= 480 && text.origin.x() < 960) {
            EXPECT_GE(text.origin.x(), 483 + 40 + 1);
        }
    }
}

// Every text a part line put down lies in one column and ends `gap` before the column's end: no
// cell's text reaches into its neighbour. `edges` are the columns' left edges and the last's end.
void expectTextsInsideTheirColumns(const std::vector<testing::DrawnText>& texts, const std::vector<qreal>& edges,
                                   qreal gap)
{
    ASSERT_FALSE(texts.empty());
    for (const testing::DrawnText& text : texts) {
        if (text.text.trimmed().isEmpty())
            continue;
        const auto next = std::upper_bound(edges.begin(), edges.end(), text.origin.x());
        // A failed ASSERT returns from this helper only; the calling test goes on.
        ASSERT_TRUE(next != edges.begin() && next != edges.end()) << text.text.toStdString();
        EXPECT_LE(text.origin.x() + text.width, *next - gap)
            << '"' << text.text.toStdString() << "\" from " << text.origin.x() << " crosses the column ending at "
            << *next;
    }
}

// The description, usage, position and quantity are all longer than their columns, and the
// supplementary description repeats the compound. Every text must still end two units before its
// column's end, both on screen and on paper.
TEST_F(PartListFixture, NoCellsTextReachesTheNextColumnOnScreenOrPaper)
{
    // Texts too long for their columns: a German compound longer than the description's column,
    // a run of part numbers longer than the usage's, a long position and quantity.
    const std::string compound = "ZylinderkopfdichtungZylinderkopfdichtungZylinderkopfdichtungZylinderkopfdichtung";
    CKVOTextline& line = addLine("1234567", compound + " Zylinderkopfdichtung gasket");
    line.m_position = "1234567890123456789012345";
    line.m_dots = "..";
    line.m_usage = "NLS-USE 6743810,2668691,2668692,2668693,2668694,2668695,2668696,2668697,2668698";
    line.m_quantity = "1 444444444444";
    line.m_supplDesc = compound;
    const QFontMetrics metrics(list->NormalFont(), list->viewport());
    // Narrow columns: the description column fits only "Zylinderkopf" and the usage column only
    // "6743810,26".
    list->SetColumnWidth(1, metrics.horizontalAdvance("Zylinderkopf"));
    list->SetColumnWidth(2, metrics.horizontalAdvance("6743810,26"));
    list->SetItemHeight(0);

    // On screen: the five columns of the header; two pixels at least between a text and the next.
    testing::RecordingPaintDevice device(*list->viewport());
    QPainter painter(&device);
    list->DisplayItem(painter, 0, QRect(0, 0, list->viewport()->width(), list->GetItemHeight(0)), Qt::black, Qt::white);
    std::vector<qreal> edges;
    // GetColumnLeft(5) is taken as the end of the last column, giving six edges for five columns.
    for (int c = 0; c <= 5; ++c)
        edges.push_back(list->GetColumnLeft(c));
    {
        SCOPED_TRACE("screen");
        expectTextsInsideTheirColumns(device.engine().texts, edges, 2);
    }

    // On paper: 0, 12, 24, 65 and 95 % of 4000 and the right edge, in a 40-pixel font.
    device.engine().texts.clear();
    QFont font(testing::kTestFontFace);
    font.setPixelSize(40);
    painter.setFont(font);
    list->DrawItemContent(painter, &line, QRect(0, 0, 4000, 3000), font, false, false);
    painter.end();
    SCOPED_TRACE("paper");
    expectTextsInsideTheirColumns(device.engine().texts, {0, 480, 960, 2600, 3800, 4000}, 2);
}

// The quantity text is shortened to its column and ends in "…" (U+2026). Every such text starts in
// column 3 and ends by column 4's left edge.
TEST_F(PartListFixture, AOneLineTextWiderThanItsColumnEndsInAnEllipsis)
{
    // A quantity of 40 "Q" in a column 50 pixels wide: cut at the column's edge without a mark
    // it would read as a whole quantity.
    CKVOTextline& line = addLine("1234567");
    // "1 " followed by forty Q's.
    line.m_quantity = "1 " + std::string(40, 'Q');
    testing::RecordingPaintDevice device(*list->viewport());
    QPainter painter(&device);
    list->DisplayItem(painter, 0, QRect(0, 0, 860, list->GetItemHeight(0)), Qt::black, Qt::white);
    painter.end();
    const qreal left = list->GetColumnLeft(3), right = list->GetColumnLeft(4);
    bool seen = false;
    for (const testing::DrawnText& text : device.engine().texts) {
        if (!text.text.contains(QLatin1Char('Q')))
            continue;
        seen = true;
        EXPECT_TRUE(text.text.endsWith(QChar(0x2026))) << text.text.toStdString();
        EXPECT_GE(text.origin.x(), left);
        EXPECT_LE(text.origin.x() + text.width, right) << "the shortened text fits its column";
    }
    EXPECT_TRUE(seen);
}

// Very long texts, control bytes, 5000 line feeds and an invalid UTF-8 sequence must still give a
// height between 25 and 30000 and a viewport that can be drawn.
TEST_F(PartListFixture, BadTextsAreDrawnWithBoundedHeights)
{
    CKVOTextline& huge = addLine("1234567", std::string(10000, 'W'));
    huge.m_usage = std::string(10000, 'u');
    // The count of 10 takes the literal's ten bytes once; it does not repeat them.
    huge.m_allNotes = std::string("\x01\x02\xff\xfe bad \x1b", 10);
    huge.m_userNote = std::string(5000, '\n');
    // "\xc3\x28" is not valid UTF-8: a lead byte followed by a byte that is not a continuation
    // byte. The count 10 is again the literal's own length.
    addLine("", std::string("\xc3\x28 invalid", 10));
    list->SetItemHeight(0);
    EXPECT_GE(list->GetItemHeight(0), 25);
    EXPECT_LE(list->GetItemHeight(0), 30000);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    EXPECT_FALSE(list->viewport()->grab().isNull());
}

// Without a line, a printed item is the alphabet's height plus a quarter of it, in integer
// division: 47 gives 47 + 11 = 58. With a line, the measured and drawn heights must agree, and
// nothing drawn may fall below the area's top plus that height.
TEST_F(PartListFixture, PrintedHeightsBoundTheDrawnText)
{
    QImage page(4000, 3000, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    QFont font(testing::kTestFontFace);
    font.setPixelSize(40);
    painter.setFont(font);
    const int alphabet =
        QFontMetrics(font, &page).boundingRect("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz").height();
    EXPECT_EQ(list->MeasurePrintedItem(painter, nullptr, QRect(0, 0, 4000, 3000), font), alphabet + alphabet / 4);

    CKVOTextline& line = addLine("X1234567", "A description long enough to wrap in the printed column more than once "
                                             "because it keeps going and going with words");
    line.m_usage = "Usage text";
    line.m_supplDesc = "Supplementary";
    line.m_allNotes = "a footnote";
    line.m_position = "12)(3)";
    const QRect area(0, 100, 4000, 2000);
    const int measured = list->MeasurePrintedItem(painter, &line, area, font);
    // DrawItemContent returns the height it used, which must equal the measured one.
    const int drawn = list->DrawItemContent(painter, &line, area, font, false, true);
    painter.end();
    EXPECT_EQ(measured, drawn);
    int lowest = -1;
    // Every second column of each row is scanned, and the lowest row holding a pixel that is not
    // white is kept.
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); x += 2)
            if ((page.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF)
                lowest = y;
    ASSERT_GT(lowest, 100);
    // The area starts at 100, so the lowest drawn row must not pass 100 plus the measured height.
    EXPECT_LE(lowest, area.top() + measured) << "the returned height bounds the drawn text";
}

} // namespace
} // namespace kvo::ui
