// The administration page on the small sample: the password on activation (none, right, wrong,
// cancelled, an older clear one), the dated listing with its status texts, Stop, bad dates,
// deleting notes, and the date kept for the next run.
#include "page_fixture.h"

#include "pages/admin_page.h"
#include "lists/note_ctrl.h"

#include "base/format.h"
#include "core/date_format.h"
#include "core/language_table.h"
#include "core/language_texts.h"
#include "core/notes.h"
#include "core/notes_database.h"
#include "core/settings.h"
#include "dao/date_time.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QTabBar>
#include <QTest>
#include <QTimer>

namespace kvo::ui {
namespace {

using vantor::dao::COleDateTime;
using vantor::messages::Answer;

class AdminPage : public testing::PageFixture {
protected:
    void SetUp() override
    {
        PageFixture::SetUp();
        // The step fails the setup if this registry value cannot be written; it is written before
        // the page is made and given its context.
        ASSERT_TRUE(SetRegistryDword(vantor::HKEY_LOCAL_MACHINE, kFirstEditionSettingsKey, "Password Hash Cost", 0));
        page = new CPartsPageAdmin;
        // The page receives the document and both of its databases before the sheet adds and shows
        // it.
        page->SetContext(doc.get(), doc->GetCatalogueDatabase(), doc->GetNotesDatabase());
        sheet->addPage(page);
        sheet->show();
    }
    // Returns what the sheet's activation reports. When a password is set, that activation goes
    // through the prompt, and the test's fake message service answers that prompt.
    bool open() { return sheet->setActivePage(page); }
    // Part notes written now on `count` part numbers of section 1 of group 5 in catalogue 1 (the
    // stored queries list the notes of one catalogue and group).
    void writePartNotes(int count)
    {
        // Each note is opened with EditUserNote on its catalogue, group, section and part number,
        // and only then given its text and saved. The part numbers run from "77101" to
        // "77100"+count (45 notes give 77101 to 77145), so every write uses a distinct key.
        CNotesDatabase* notes = doc->GetNotesDatabase();
        for (int i = 1; i <= count; ++i) {
            CKVOUserNote note;
            note.m_catalogue = 1;
            note.m_group = 5;
            note.m_section = 1;
            note.m_partNo = "77" + std::to_string(100 + i);
            ASSERT_TRUE(notes->EditUserNote(&note));
            note.m_text = "note " + std::to_string(i);
            ASSERT_TRUE(notes->SaveUserNote(&note));
        }
    }
    // The listing's choices: part notes (or section notes) of Arvo's group 5.
    void chooseArvoGroup5(int kind)
    {
        // A kind of 1 clicks control 1206; any other kind clicks 1205.
        page->controls().itemAs<QAbstractButton>(kind == 1 ? 1206 : 1205)->click();
        // Box 1054 is set to index 1 and box 1059 to index 5. setCurrentIndex alone does not emit
        // QComboBox::activated, so the signal is emitted by hand for the page to act on the
        // choice.
        for (auto [id, index] : {std::pair{1054, 1}, std::pair{1059, 5}}) {
            auto* box = page->controls().itemAs<QComboBox>(id);
            box->setCurrentIndex(index);
            emit box->activated(index);
        }
        // Checks that the group box now reads "5 …". If the boxes' order changes, the test fails
        // here rather than later in the listing.
        ASSERT_EQ(page->controls().itemAs<QComboBox>(1059)->currentText().toStdString().substr(0, 2), "5 ");
    }
    void setDate(const std::string& text)
    {
        page->controls().itemAs<QLineEdit>(1093)->setText(QString::fromStdString(text));
    }
    static std::string today()
    {
        // The current day at midnight, formatted as the page's date field is written, so the notes
        // writePartNotes saves today fall on this date.
        const COleDateTime now = COleDateTime::GetCurrentTime();
        return FormatNoteDate(COleDateTime(now.GetYear(), now.GetMonth(), now.GetDay(), 0, 0, 0));
    }
    static std::string counted(std::uint32_t id, int count)
    {
        // Loads the text that fits the count and fills the count into it: counted(1342, 7) yields
        // id 1342's text for 7, with 7 in it.
        return vantor::formatText(LoadCountString(id, count), {count});
    }
    int rows() const { return page->List()->Model().rowCount(); }

    CPartsPageAdmin* page = nullptr;
};

TEST_F(AdminPage, WithoutAPasswordThePageOpensWithoutAQuestion)
{
    ASSERT_TRUE(doc->GetPassword().empty());
    EXPECT_TRUE(open());
    EXPECT_EQ(sheet->activePage(), page);
    EXPECT_TRUE(messages->records().empty());
}

TEST_F(AdminPage, OnlyTheRightPasswordOpensThePageAndRefusalsGoBack)
{
    ASSERT_TRUE(doc->SetPassword("abcd"));
    const std::string stored = GetRegistryString(vantor::HKEY_LOCAL_MACHINE, kFirstEditionSettingsKey, "Password");
    EXPECT_NE(stored, "abcd");
    EXPECT_TRUE(IsPasswordHash(stored));

    struct Case {
        const char* name;
        std::optional<std::string> typed;
        bool opens;
        std::vector<std::string> boxes;
    };
    const std::vector<Case> cases = {
        {"wrong case", "ABCD", false, {LoadString(1428)}},
        {"cancelled", std::nullopt, false, {}},
        {"right", "abcd", true, {}},
    };
    for (const bool byKeyboard : {false, true}) {
        for (const Case& c : cases) {
            // Each case starts from the recorder page, so selecting the tab at index 1 is a fresh
            // activation every time. A new fake message service means boxTexts holds only this
            // case's boxes.
            sheet->setActivePage(recorder);
            messages = std::make_shared<vantor::messages::FakeMessageService>();
            vantor::messages::setMessageService(messages);
            messages->answerPrompt(c.typed);
            // The Ok answer is queued only when a box is expected; two ways of switching × three
            // cases gives six activations.
            if (!c.boxes.empty())
                messages->answer(Answer::Ok);
            if (byKeyboard)
                sheet->stepPage(1); // Ctrl+Tab
            else
                sheet->tabBar()->setCurrentIndex(1);
            // Only the right password leaves the page active. The wrong case and the cancelled
            // prompt stay where they were.
            EXPECT_EQ(sheet->activePage() == page, c.opens) << c.name;
            EXPECT_EQ(messages->boxTexts(), c.boxes) << c.name;
        }
    }
    // The clear text was kept nowhere.
    EXPECT_EQ(GetRegistryString(vantor::HKEY_LOCAL_MACHINE, kFirstEditionSettingsKey, "Password"), stored);
}

TEST_F(AdminPage, AnOlderClearPasswordIsAcceptedOnceAndReplacedByItsHash)
{
    // A clear value is put in both the registry and the document. After the right answer, the
    // registry holds a hash, and the document's password equals that stored hash.
    ASSERT_TRUE(SetRegistryString(vantor::HKEY_LOCAL_MACHINE, kFirstEditionSettingsKey, "Password", "abcd"));
    doc->SetStoredPassword("abcd");
    messages->answerPrompt("abcd");
    EXPECT_TRUE(open());
    const std::string stored = GetRegistryString(vantor::HKEY_LOCAL_MACHINE, kFirstEditionSettingsKey, "Password");
    EXPECT_TRUE(IsPasswordHash(stored));
    EXPECT_EQ(doc->GetPassword(), stored);
}

TEST_F(AdminPage, AListingOf45NotesReportsAt20And40AndTheEnd)
{
    writePartNotes(45);
    ASSERT_TRUE(open());
    chooseArvoGroup5(1);
    setDate(today());
    page->ListNotes();
    // Status texts in order: two fixed texts, the progress text filled with 20 and then with 40,
    // and the final count, which for 45 uses the plural form.
    EXPECT_EQ(page->StatusHistory(),
              (std::vector<std::string>{LoadString(1334), LoadString(1336), vantor::formatText(LoadString(1337), {20}),
                                        vantor::formatText(LoadString(1337), {40}), "45 notes listed."}));
    EXPECT_EQ(rows(), 45);
    EXPECT_TRUE(page->CanPrint());
    EXPECT_EQ(page->GetItemType(), 3);
    const CKVONote* first = page->List()->Note(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->m_location, "Arvo 1985-1992-5-0001");
}

TEST_F(AdminPage, AnEmptyDateListsNotesOfEveryDateAndAllModelsFindNothing)
{
    ASSERT_TRUE(open());
    chooseArvoGroup5(0);
    setDate("");
    page->ListNotes();
    // The sample's note of 2003, counted in the bundle's singular.
    EXPECT_EQ(page->StatusText(), "1 note listed.");
    // "All" models and groups hand -1 to the stored queries, which match no catalogue.
    page->OnReset();
    page->ListNotes();
    EXPECT_EQ(page->StatusText(), LoadString(1335));
    EXPECT_EQ(rows(), 0);
}

TEST_F(AdminPage, StopKeepsTheNotesFetchedSoFar)
{
    writePartNotes(30);
    ASSERT_TRUE(open());
    chooseArvoGroup5(1);
    setDate(today());
    bool busy = false;
    // The zero-time timer fires only when ListNotes lets the event loop run. It records that a
    // listing is under way and then clicks Stop (1099) in the middle of it.
    QTimer::singleShot(0, [&] {
        busy = page->IsListing();
        page->controls().itemAs<QAbstractButton>(1099)->click();
    });
    page->ListNotes();
    EXPECT_TRUE(busy);
    ASSERT_GE(rows(), 1);
    // Stop ends the listing early and keeps what was fetched: at least one row and fewer than the
    // 30 written. The status counts those rows, Search (1065) is enabled again, and Stop is
    // disabled.
    EXPECT_LT(rows(), 30);
    EXPECT_EQ(page->StatusText(), counted(1342, rows()));
    EXPECT_TRUE(page->controls().item(1065)->isEnabled());
    EXPECT_FALSE(page->controls().item(1099)->isEnabled());
}

// A date that cannot be read ("99999999" among them) is refused with one message that shows the
// form the field takes, in the running language's order, and the notes listed before and their
// status stay.
TEST_F(AdminPage, ADateThatCannotBeReadNamesTheFormAndChangesNothing)
{
    ASSERT_TRUE(open());
    chooseArvoGroup5(0);
    // The starting point is one note listed from 2000-01-01, since the sample's 2003 note is on or
    // after it. Every bad date must leave this row and this status in place.
    setDate("2000-01-01");
    page->ListNotes();
    ASSERT_EQ(rows(), 1);
    ASSERT_EQ(page->StatusText(), "1 note listed.");
    struct Case {
        const char* code;
        const char* example;
    };
    for (const Case& language : {Case{"ENG", "31/12/2003"}, Case{"DEU", "31.12.2003"}}) {
        SetDateLanguage(LanguageIndexFromCode(language.code));
        for (const char* bad : {"99999999", "31/02/99", "0", "tomorrow", "02/30/2001", "2000-13-01"}) {
            SCOPED_TRACE(std::string(language.code) + " " + bad);
            setDate(bad);
            // The Ok answer is queued for the box, and the box count is taken beforehand, so each
            // bad date must raise exactly one box, id 1343.
            messages->answer(Answer::Ok);
            const std::size_t before = boxIds().size();
            page->ListNotes();
            ASSERT_EQ(boxIds().size(), before + 1);
            EXPECT_EQ(boxIds().back(), 1343u);
            EXPECT_NE(messages->boxTexts().back().find(language.example), std::string::npos)
                << messages->boxTexts().back();
            EXPECT_EQ(rows(), 1);
            EXPECT_EQ(page->StatusText(), "1 note listed.");
            // The refused text stays in the field as typed; it is not cleared or rewritten.
            EXPECT_EQ(page->DateText(), bad);
            EXPECT_TRUE(page->controls().item(1065)->isEnabled());
            EXPECT_FALSE(page->controls().item(1099)->isEnabled());
        }
    }
    // Date language index 0 is restored before the ISO checks and before any later test runs.
    SetDateLanguage(0);
    // The user's format and ISO dates are read; the field is written back in the user's format.
    setDate("2000-01-01");
    page->ListNotes();
    EXPECT_EQ(page->DateText(), FormatNoteDate(COleDateTime(2000, 1, 1, 0, 0, 0)));
    EXPECT_EQ(page->StatusText(), "1 note listed.");
    setDate("2004-01-01");
    page->ListNotes();
    // From 2004-01-01 the 2003 note no longer qualifies, so the "nothing found" text (1335) shows.
    EXPECT_EQ(page->StatusText(), LoadString(1335));
}

// The date field is read and written back as the catalogue's language writes dates: English
// (United Kingdom) day/month/year, German day.month.year.
TEST_F(AdminPage, TheDateFieldFollowsTheLanguage)
{
    ASSERT_TRUE(open());
    chooseArvoGroup5(0);
    struct Case {
        const char* code;
        const char* typed;
        const char* shown;
    };
    const Case cases[] = {
        {"ENG", "1/1/2000", "01/01/2000"}, {"DEU", "1.1.2000", "01.01.2000"}, {"DEU", "2000-01-01", "01.01.2000"}};
    for (const Case& c : cases) {
        SetDateLanguage(LanguageIndexFromCode(c.code));
        setDate(c.typed);
        page->ListNotes();
        EXPECT_EQ(page->DateText(), c.shown) << c.code;
        EXPECT_EQ(page->StatusText(), "1 note listed.") << c.code;
    }
    // Index 0 is restored so later tests do not inherit the German order.
    SetDateLanguage(0);
}

TEST_F(AdminPage, DeletingEntriesZeroAndTwoEmptiesThoseNotesAndTellsThePages)
{
    writePartNotes(4);
    ASSERT_TRUE(open());
    chooseArvoGroup5(1);
    setDate(today());
    page->ListNotes();
    ASSERT_EQ(rows(), 4);
    std::vector<CKVOUserNote> gone, kept;
    for (int i = 0; i < 4; ++i)
        (i % 2 == 0 ? gone : kept).push_back(*static_cast<const CKVOUserNote*>(page->List()->Note(i)));
    auto* list = page->List();
    list->selectionModel()->clear();
    for (int row : {0, 2})
        list->selectionModel()->select(list->Model().index(row), QItemSelectionModel::Select);
    // The current index moves to row 0 with NoUpdate, so the two-row selection is kept when Delete
    // is pressed.
    list->selectionModel()->setCurrentIndex(list->Model().index(0), QItemSelectionModel::NoUpdate);
    QTest::keyClick(list, Qt::Key_Delete);

    EXPECT_EQ(rows(), 2);
    // One QS_NOTE_DELETED notice is sent per deleted note, two in all. Afterwards the old row 1 is
    // row 0.
    EXPECT_EQ(recorder->count(QS_NOTE_DELETED), 2);
    CNotesDatabase* notes = doc->GetNotesDatabase();
    for (CKVOUserNote note : gone)
        EXPECT_FALSE(notes->GetUserNote(&note)) << note.m_partNo;
    for (CKVOUserNote note : kept)
        EXPECT_TRUE(notes->GetUserNote(&note)) << note.m_partNo;
    EXPECT_EQ(static_cast<const CKVOUserNote*>(page->List()->Note(0))->m_partNo, kept[0].m_partNo);
}

TEST_F(AdminPage, GoingToANoteSendsItAndTheDateIsKeptForTheNextRun)
{
    ASSERT_TRUE(open());
    chooseArvoGroup5(0);
    setDate("2000-01-01");
    page->ListNotes();
    ASSERT_GT(rows(), 0);
    page->List()->SetCurSel(0);
    // The UI message for row 0 returns 1. The second message sends exactly one QS_GOTO_NOTE to the
    // pages.
    EXPECT_EQ(page->OnPageMessage(WM_APP_GOTO_SECTION_UI, 0), 1);
    page->OnPageMessage(WM_APP_GOTO_SECTION, 0);
    EXPECT_EQ(recorder->count(QS_GOTO_NOTE), 1);
    const std::string date = page->DateText();
    // Destroying the sheet destroys the page, which writes the date shown in its field to "Admin
    // Date".
    sheet.reset();
    EXPECT_EQ(GetRegistryString(vantor::HKEY_LOCAL_MACHINE, kFirstEditionSettingsKey, "Admin Date"), date);
}

TEST_F(AdminPage, TheNoteHeaderCoversNoControlAboveIt)
{
    ASSERT_TRUE(open());
    for (const QSize size : {QSize(820, 640), QSize(820, 840)}) {
        sheet->resize(size);
        // A 1 ms wait lets the resize and its layout run before controls are checked against each
        // other.
        QTest::qWait(1);
        EXPECT_EQ(testing::controlsUnderHeaders(*page), std::vector<std::string>{}) << size.height();
        // Search, Stop, Clear and Help move to the right edge at their own heights: each must stay in sight.
        EXPECT_EQ(testing::overlappingControls(*page), std::vector<std::string>{}) << size.height();
    }
}

} // namespace
} // namespace kvo::ui
