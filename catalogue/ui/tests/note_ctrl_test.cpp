// The administration page's note list: heights measured from the note text in column 3, the
// part-number column of user notes, the printout's columns and dates, and what the keyboard and
// mouse do to its (undrawn) check boxes.
#include "lists/note_ctrl.h"
#include "framework/language_long_date.h"
#include "lists/list_ctrl.h"
#include "ui_test_app.h"

#include "core/date_format.h"
#include "core/language_table.h"
#include "core/notes.h"
#include "dao/date_time.h"

#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace kvo::ui {
namespace {

using vantor::dao::COleDateTime;

TEST(NoteText, PrintColumnsPartNumbersAndDates)
{
    // At a page width of 4000 the columns start at 0, 30%, 41% and 56% of it; with 999 the same
    // fractions give 299.7, 409.59 and 559.44, which must come out as 299, 409 and 559.
    EXPECT_EQ(NotePrintColumns(4000), (std::array<int, 4>{0, 1200, 1640, 2240}));
    EXPECT_EQ(NotePrintColumns(999), (std::array<int, 4>{0, 299, 409, 559})) << "truncated, not rounded";

    struct PartCase {
        const char* stored;
        const char* shown;
    };
    // Seven digits are grouped 2-2-3 and nine digits 3-3-3. A leading X is kept and whatever
    // follows the first slash is dropped. A text that starts with a slash is left as it is, and an
    // empty one stays empty.
    for (const PartCase c :
         {PartCase{"1234567", "12 34 567"}, PartCase{"X1234567/AB", "X12 34 567"},
          PartCase{"123456789/1/2", "123 456 789"}, PartCase{"/12", "/12"}, PartCase{"12/3", "12"}, PartCase{"", ""}})
        EXPECT_EQ(NotePartNumber(c.stored), c.shown) << c.stored;

    // Printed dates are day/month/year with two-digit day and month.
    EXPECT_EQ(PrintedNoteDate(COleDateTime(2004, 3, 3, 0, 0, 0)), "03/03/2004");
    EXPECT_EQ(PrintedNoteDate(COleDateTime(2004, 12, 31, 13, 45, 0)), "31/12/2004") << "no time in print";
    EXPECT_EQ(PrintedNoteDate(COleDateTime()), "") << "a null date";
}

// The notes' long dates are the language's: the month's name in its words, whatever the machine's
// locale.
TEST(NoteText, LongDatesAreWrittenInTheLanguage)
{
    // SetDateLanguage changes shared state, so each case sets its language before formatting the
    // same day.
    const QDate day(2026, 12, 4);
    const std::pair<const char*, const char*> cases[] = {{"ENG", "December 2026"}, {"DEU", "Dezember 2026"}};
    for (const auto& [code, monthAndYear] : cases) {
        SetDateLanguage(LanguageIndexFromCode(code));
        const std::string text = LanguageLongDate(day);
        EXPECT_NE(text.find(monthAndYear), std::string::npos) << code << ": " << text;
        // The day of the month, 4, must appear somewhere in the long date besides the month and
        // year.
        EXPECT_NE(text.find('4'), std::string::npos) << code << ": " << text;
    }
    // Returns to language index 0 so the German setting does not carry into later tests; an
    // invalid QDate then gives an empty string.
    SetDateLanguage(0);
    EXPECT_EQ(LanguageLongDate(QDate()), "");
}

// The host widget is the list's parent and keeps it alive; column 3, 400 pixels wide, holds the
// note text that the item heights are measured from.
struct NoteListFixture : ::testing::Test {
    void SetUp() override
    {
        host.resize(900, 500);
        list = new CKVONoteCtrl(&host);
        list->SetBundle(testing::testBundle());
        list->setGeometry(0, 30, 860, 440);
        list->CreateHeader();
        const int widths[] = {200, 120, 100, 400};
        for (int c = 0; c < 4; ++c)
            list->AddColumn(c, QString::number(c), widths[c]);
    }

    // Builds a note of the given type (a section note unless told otherwise) with a fixed location
    // and date. It stores the note in the fixture before handing the list a raw pointer, so the
    // pointer stays valid for the whole test.
    template <typename Note = CKVOSectionNote>
    Note& add(const std::string& text)
    {
        auto note = std::make_unique<Note>();
        note->m_location = "Engine / Cylinder head";
        note->m_text = text;
        note->m_lastChanged = COleDateTime(2004, 3, 3, 0, 0, 0);
        Note& added = *note;
        notes.push_back(std::move(note));
        list->AddItem(&added);
        return added;
    }

    // One line's height of the normal font (the alphabet's height).
    int t() const { return QFontMetrics(list->NormalFont(), list->viewport()).boundingRect(kAlphabet).height(); }

    // Waits until the window is exposed, so that grabbing the viewport and sending key and mouse
    // events act on a visible list.
    void show()
    {
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    }

    QWidget host;
    CKVONoteCtrl* list = nullptr;
    std::vector<std::unique_ptr<CKVONote>> notes;
};

TEST_F(NoteListFixture, HeightsFollowTheNoteTextInColumnThree)
{
    // With t at most 25, an empty note falls to the 25-pixel floor, so its expected height is
    // exactly 27.
    ASSERT_LE(t(), 25) << "the edge cases below assume one line fits 25 pixels";
    const int lineSpacing = QFontMetrics(list->NormalFont(), list->viewport()).lineSpacing();

    // A null item still gets the 25-pixel floor but none of the 2 extra pixels a note gets.
    list->AddItem(nullptr);
    EXPECT_EQ(list->GetItemHeight(0), 25) << "an item without a note";
    add("");
    EXPECT_EQ(list->GetItemHeight(1), 27) << "an empty note: max(t, 25) + 2";
    add("one line");
    const int oneLine = QFontMetrics(list->NormalFont(), list->viewport()).height();
    // One text line adds the font height to t; the sum is floored at 25 and then 2 is added.
    EXPECT_EQ(list->GetItemHeight(2), std::max(t() + oneLine, 25) + 2) << "t + the text's one line";
    add<CKVOUserNote>("A\nB\nC");
    // Three lines against one differ by exactly two line spacings, because both items are already
    // above the floor.
    EXPECT_EQ(list->GetItemHeight(3) - list->GetItemHeight(2), 2 * lineSpacing) << "two more lines";

    // Narrowing column 3 wraps a long text into more lines: the items are measured again.
    add("one two three four five six seven eight nine ten");
    // At 800 pixels the ten words fit on one line, so the item is as tall as the one-line note.
    list->SetColumnWidth(3, 800);
    EXPECT_EQ(list->GetItemHeight(4), list->GetItemHeight(2)) << "one line in a wide column";
    // At 60 pixels the same text wraps into more than the three lines of item 3, so changing a
    // column width must measure the items again.
    list->SetColumnWidth(3, 60);
    EXPECT_GT(list->GetItemHeight(4), list->GetItemHeight(3)) << "more than three lines in a narrow one";
    EXPECT_EQ(list->GetItemHeight(1), 27) << "an empty note does not depend on the column";
}

TEST_F(NoteListFixture, UserNotesShowTheMarkerAndTheCutPartNumber)
{
    CKVOUserNote& user = add<CKVOUserNote>("marked");
    // A part number beginning with X, with a suffix that is cut off when shown.
    user.m_partNo = "X1234567/99";
    add("section note");
    show();
    const QImage shot = list->viewport()->grab().toImage();
    // Counts pure green (0x00C000) pixels, ignoring alpha, in a 12-pixel strip that starts 9
    // pixels left of column 1 and spans the whole item height.
    auto markerPixels = [&](int row) {
        const QRect item = list->visualRect(list->Model().index(row));
        // The marker lies just left of column 1's text, which starts one pixel in.
        const QRect area(list->GetColumnLeft(1) - 9, item.top(), 12, item.height());
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if ((shot.pixel(x, y) & 0xFFFFFF) == 0x00C000)
                    ++count;
        return count;
    };
    EXPECT_GT(markerPixels(0), 0) << "the green marker of a part number beginning with X";
    EXPECT_EQ(markerPixels(1), 0) << "a section note has no part number";
}

TEST_F(NoteListFixture, SpaceNotifiesTheCurrentSelectionAndTheMenuDeselects)
{
    add("first");
    add("second");
    add("third");
    show();
    // checkChanged carries the row index as its first argument.
    QSignalSpy spy(list, &CKVOListCtrlBase::checkChanged);
    list->setCurrentIndex(list->Model().index(1));
    list->setFocus();
    // Space checks the current row, row 1, and emits exactly one signal.
    QTest::keyClick(list, Qt::Key_Space);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 1);
    EXPECT_TRUE(list->GetCheck(1));

    // A double click changes no check box.
    const QPoint third = list->visualRect(list->Model().index(2)).center();
    // A double click on row 2 neither checks it nor emits a second signal.
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, third);
    EXPECT_FALSE(list->GetCheck(2));
    EXPECT_EQ(spy.count(), 1);

    // Qt's selectAll selects every row first, so the empty selection afterwards can only come from
    // SelectAllItems.
    list->selectAll();
    list->SelectAllItems();
    EXPECT_TRUE(list->selectionModel()->selectedIndexes().isEmpty());
}

TEST_F(NoteListFixture, PrintoutPlacesTheColumnsAndBoundsTheText)
{
    // A 4000-pixel page makes the expected column starts the values checked for
    // NotePrintColumns(4000).
    QImage page(4000, 1200, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    QFont font(testing::kTestFontFace);
    font.setPixelSize(40);
    painter.setFont(font);
    const int alphabet = QFontMetrics(font, &page).boundingRect(kAlphabet).height();
    // A null note still takes one line, the alphabet's height at 40 pixels.
    EXPECT_EQ(list->DrawItemContent(painter, nullptr, QRect(0, 0, 4000, 1000), false), alphabet);

    // Each field alone, to find where its column starts: the leftmost ink of a band.
    auto leftmostInk = [&](const QRect& band) {
        for (int x = band.left(); x <= band.right(); ++x)
            for (int y = band.top(); y <= band.bottom(); ++y)
                if ((page.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF)
                    return x;
        return -1;
    };
    CKVOUserNote onlyPart;
    onlyPart.m_partNo = "1234567/5";
    CKVOSectionNote onlyLocation;
    onlyLocation.m_location = "Location";
    CKVOSectionNote onlyDate;
    onlyDate.m_lastChanged = COleDateTime(2004, 3, 3, 0, 0, 0);
    CKVOSectionNote onlyText;
    onlyText.m_text = "Note";
    // Only the date field keeps a date (a note's date starts as 30 December 1899, which prints).
    for (CKVONote* note : std::initializer_list<CKVONote*>{&onlyPart, &onlyLocation, &onlyText})
        note->m_lastChanged = COleDateTime();
    struct Case {
        const CKVONote* note;
        int columnLeft;
    };
    int top = 0;
    // Each note gets its own 100-pixel band. Its leftmost ink must lie within 10 pixels of the
    // column start it belongs to.
    for (const Case c : {Case{&onlyLocation, 0}, Case{&onlyPart, 1200}, Case{&onlyDate, 1640}, Case{&onlyText, 2240}}) {
        const QRect area(0, top, 4000, 100);
        // With the last argument true, the call only measures: it returns the height and leaves
        // the band white, as the next check confirms.
        EXPECT_EQ(list->DrawItemContent(painter, c.note, area, true), alphabet) << "one line each";
        EXPECT_EQ(leftmostInk(QRect(0, top, 4000, 100)), -1) << "measuring draws nothing";
        list->DrawItemContent(painter, c.note, area, false);
        const int ink = leftmostInk(QRect(0, top, 4000, 100));
        EXPECT_GE(ink, c.columnLeft);
        EXPECT_LE(ink, c.columnLeft + 10) << "column at " << c.columnLeft;
        top += 100;
    }

    // A wrapped note text: its height is returned, and it bounds what was drawn.
    CKVOSectionNote full;
    full.m_location = "Body";
    for (int i = 0; i < 4; ++i)
        full.m_text += "A long dealer note that has to wrap several times in the last column of the page. ";
    const QRect area(0, 500, 4000, 600);
    // Four copies of the sentence wrap in the text column, so the measured height is more than two
    // lines.
    const int measured = list->DrawItemContent(painter, &full, area, true);
    EXPECT_GT(measured, 2 * alphabet);
    // Drawing must return the same height that measuring gave.
    EXPECT_EQ(list->DrawItemContent(painter, &full, area, false), measured);
    painter.end();
    int lowest = -1;
    // Finds the lowest inked row below the area's top, checking every second pixel column. It must
    // not lie below the measured height.
    for (int y = area.top(); y < page.height(); ++y)
        for (int x = 0; x < page.width(); x += 2)
            if ((page.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF)
                lowest = y;
    EXPECT_GT(lowest, area.top());
    EXPECT_LE(lowest, area.top() + measured);
    // The band below the first line holds only wrapped text, so nothing there may start left of
    // column 3 at 2240.
    EXPECT_GE(leftmostInk(QRect(0, area.top() + alphabet + 1, 4000, measured - alphabet - 1)), 2240)
        << "continuation lines stay in the text column";
}

} // namespace
} // namespace kvo::ui
