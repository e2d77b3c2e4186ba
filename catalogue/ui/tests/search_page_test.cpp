// The search page on the small sample: when Search is offered, the keyword and part-number lists,
// the outline's levels under model, group and section headings, the status texts, Stop and the
// busy flag during a search, hostile texts, and going to a hit.
#include "page_fixture.h"

#include "frame/app_busy.h"
#include "lists/autocomplete_edit.h"
#include "lists/part_tree_ctrl.h"
#include "pages/search_page.h"

#include "base/format.h"
#include "core/language_texts.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QTest>
#include <QTimer>

#include <sqlite3.h>

namespace kvo::ui {
namespace {

// Fixture for the search page on the sample catalogue. PageFixture opens the sample, and
// beforeOpen first writes extra rows into the file. SetUp then adds a CPartsPageSearch to the
// sheet. The helpers below drive the page's controls by id, the way a user's clicks and keys reach
// them.
class SearchPage : public testing::PageFixture {
protected:
    // Writes 22 extra PARTNO rows straight into the sample file with SQLite. "55501" +
    // to_string(10 + i) for i = 0..9 gives 5550110 to 5550119, and "55502" for i = 0..11 gives
    // 5550210 to 5550221. The part-number list test depends on these counts.
    void beforeOpen() override
    {
        // Part numbers beginning "55501" (10 of them) and "55502" (12) for the list's limits.
        sqlite3* db = nullptr;
        // This ASSERT returns only from beforeOpen, so the fixture still opens the catalogue, just
        // without the extra rows.
        ASSERT_EQ(sqlite3_open(sample.catalogueFile.c_str(), &db), SQLITE_OK);
        // All inserts go in one transaction, so the 22 rows are committed together.
        std::string sql = "BEGIN;";
        for (int i = 0; i < 10; ++i)
            sql += "INSERT INTO PARTNO(PART_NO, DESCRIPTION_NO, FUNCTION_CODE, CODE_FOR_REPLACEMENT) VALUES('55501" +
                   std::to_string(10 + i) + "', 10101, 0, 0);";
        for (int i = 0; i < 12; ++i)
            sql += "INSERT INTO PARTNO(PART_NO, DESCRIPTION_NO, FUNCTION_CODE, CODE_FOR_REPLACEMENT) VALUES('55502" +
                   std::to_string(10 + i) + "', 10101, 0, 0);";
        sql += "COMMIT;";
        // EXPECT rather than ASSERT, so that sqlite3_close below still runs when the inserts fail.
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    void SetUp() override
    {
        PageFixture::SetUp();
        page = new CPartsPageSearch;
        addPage(page);
        // The helpers and every test reach Results() without checking it, so a null here stops the
        // test before they do.
        ASSERT_NE(page->Results(), nullptr);
    }
    QAbstractButton* button(int id) const { return page->controls().itemAs<QAbstractButton>(id); }
    QComboBox* combo(int id) const { return page->controls().itemAs<QComboBox>(id); }
    // Clicks the radio button instead of setting its checked state, so the page's click handling
    // runs as it would for a user.
    void chooseKind(int kind) { page->controls().radioGroup(1090)->button(kind)->click(); }
    void choose(int comboId, int index)
    {
        QComboBox* box = combo(comboId);
        box->setCurrentIndex(index);
        // setCurrentIndex does not emit activated, which Qt emits only for user choices. The
        // signal is emitted by hand so that handlers listening for a user's choice run.
        emit box->activated(index);
    }
    // Search as a click on the button does it: the focus leaves the results first.
    void search()
    {
        // Moving focus onto button 1065 first, as a mouse click would, means the focus has left
        // the results before OnSearch runs.
        button(1065)->setFocus();
        page->OnSearch();
    }
    void searchPartNumber(const char* partNo)
    {
        chooseKind(kSearchPartNumber);
        // keyClicks types one character at a time, so the completion list is updated after each
        // key, as for a user.
        QTest::keyClicks(page->PartNumberEdit(), partNo);
        search();
    }
    std::vector<int> levels() const
    {
        // One entry per result row, holding that row's tree level in row order, so the nesting of
        // headings and hits can be compared as a whole.
        std::vector<int> out;
        for (int i = 0; i < page->Results()->Model().rowCount(); ++i)
            out.push_back(page->Results()->GetItemLevel(i));
        return out;
    }
    // The status expected after a search runs to its end: string 1339 formatted with the hit
    // count.
    std::string complete(int count) const { return vantor::formatText(LoadString(1339), {count}); }

    CPartsPageSearch* page = nullptr;
};

TEST_F(SearchPage, ThePageOpensOnTheFirstKindAndTheListModeWithTheirButtonsTicked)
{
    for (int group : {1090, 1203}) {
        QButtonGroup* buttons = page->controls().radioGroup(group);
        ASSERT_NE(buttons, nullptr) << group;
        ASSERT_NE(buttons->button(0), nullptr) << group;
        EXPECT_TRUE(buttons->button(0)->isChecked()) << group;
        EXPECT_EQ(buttons->checkedId(), 0) << group;
    }
    EXPECT_FALSE(page->KeywordEdit()->isHidden());
    // On the first kind only the keyword edit is shown; the part-number edit stays hidden.
    EXPECT_TRUE(page->PartNumberEdit()->isHidden());
    // The first typing offers the keywords without a click on a mode button.
    CAutoCompleteEdit* edit = page->KeywordEdit();
    edit->setFocus();
    // A completion list after typing proves list mode is on from the start, since no mode button
    // was clicked.
    QTest::keyClicks(edit, "Sea");
    ASSERT_NE(edit->ExistingList(), nullptr);
    EXPECT_FALSE(edit->ExistingList()->findItems(QStringLiteral("Seal - Seal"), Qt::MatchExactly).isEmpty());
}

TEST_F(SearchPage, SearchIsOfferedByKindTextAndLists)
{
    struct Case {
        const char* name;
        int kind;
        bool freeText;
        const char* text;
        bool equivalents;
        int model;
        bool expected;
    };
    // Whether Search (1065) is enabled after typing depends on several things together. Two
    // keyword characters are too few and three with list entries suffice. A text with a blank
    // counts only in free mode. A part number needs five characters with entries. Seven digits
    // without entries count only in equivalents mode. Kind 3 needs a model, not text.
    const std::vector<Case> cases = {
        {"keyword of two characters", 0, false, "br", false, 0, false},
        {"keyword with list entries", 0, false, "bra", false, 0, true},
        {"keyword without list entries", 1, false, "zqx", false, 0, false},
        {"blank in list mode: not looked up", 0, false, "zq xz", false, 0, false},
        {"blank in free mode", 0, true, "zq xz", false, 0, true},
        {"free mode, two characters", 1, true, "br", false, 0, false},
        {"part number of four", 2, false, "1000", false, 0, false},
        {"part number with list entries", 2, false, "10000", false, 0, true},
        {"part number without entries", 2, false, "00000", false, 0, false},
        {"seven without entries", 2, false, "0000000", false, 0, false},
        {"seven with equivalents", 2, false, "0000000", true, 0, true},
        {"new items, all models", 3, false, "", false, 0, false},
        {"new items, one model", 3, false, "", false, 1, true},
    };
    for (const Case& c : cases) {
        // Clearing between cases keeps one case's text or model from carrying into the next. The
        // equivalents mode is set before typing so the typing sees it.
        page->OnClear();
        doc->GetCatalogueDatabase()->SetEquivalentsMode(c.equivalents ? 1 : 0);
        chooseKind(c.kind);
        // Only the keyword kinds (kind at most kSearchKeyword) have a list/free mode to choose.
        if (c.kind <= kSearchKeyword)
            button(c.freeText ? 1204 : 1203)->click();
        if (c.model)
            choose(1054, c.model);
        QTest::keyClicks(c.kind == kSearchPartNumber ? page->PartNumberEdit() : page->KeywordEdit(), c.text);
        EXPECT_EQ(button(1065)->isEnabled(), c.expected) << c.name;
    }
}

// The sample's small parts carry "Seal" under both usages: the keyword search finds it with the
// usage switch on (kind 0) and off (kind 1), in the keyword list and as free text.
TEST_F(SearchPage, ACommonWordIsFoundWithTheUsageSwitchOnAndOff)
{
    for (const int kind : {kSearchKeywordInUse, kSearchKeyword}) {
        SCOPED_TRACE(kind);
        page->OnClear();
        chooseKind(kind);
        button(1203)->click();
        CAutoCompleteEdit* edit = page->KeywordEdit();
        edit->setFocus();
        QTest::keyClicks(edit, "Sea");
        ASSERT_NE(edit->ExistingList(), nullptr);
        EXPECT_FALSE(edit->ExistingList()->findItems(QStringLiteral("Seal - Seal"), Qt::MatchExactly).isEmpty());

        button(1204)->click();
        edit->setText(QStringLiteral("Seal"));
        search();
        // A status equal to complete() shows the search ran to its end rather than being stopped.
        // Heading rows are skipped because only hit lines are expected to contain "Seal".
        EXPECT_EQ(page->StatusText(), complete(page->HitCount()));
        EXPECT_GE(page->HitCount(), 1);
        const CPartTreeCtrl* results = page->Results();
        for (int i = 0; i < results->Model().rowCount(); ++i) {
            const CKVOTextline* line = results->Line(i);
            if (line->IsHeading)
                continue;
            EXPECT_NE(line->m_description.find("Seal"), std::string::npos) << line->m_description;
        }
    }
}

TEST_F(SearchPage, ThePartNumberListStaysClosedFromElevenHitsUntilOneMoreCharacter)
{
    chooseKind(kSearchPartNumber);
    CAutoCompleteEdit* edit = page->PartNumberEdit();
    edit->setFocus();
    QTest::keyClicks(edit, "55501");
    // Ten entries: the list is shown and m_minLength equals the five typed characters. Twelve
    // entries: the list stays hidden and m_minLength rises to six, so it waits for one more
    // character. Typing "2" leaves two entries and the list is shown again.
    EXPECT_EQ(edit->ExistingList()->count(), 10);
    EXPECT_TRUE(edit->IsListVisible());
    EXPECT_EQ(edit->m_minLength, 5);

    edit->clear();
    QTest::keyClicks(edit, "55502");
    EXPECT_EQ(edit->ExistingList()->count(), 12);
    EXPECT_FALSE(edit->IsListVisible());
    EXPECT_EQ(edit->m_minLength, 6);
    EXPECT_TRUE(button(1065)->isEnabled()) << "the entries are there, only not shown";
    QTest::keyClicks(edit, "2"); // 5550220 and 5550221
    EXPECT_EQ(edit->ExistingList()->count(), 2);
    EXPECT_TRUE(edit->IsListVisible());
}

TEST_F(SearchPage, KeywordsAreLookedUpWithTheSwedishLettersInTheirGermanPlaces)
{
    // The inputs are UTF-8 bytes. KeywordLookupText must map Æ, Ø, æ and ø to Ä, Ö, ä and ö, and
    // leave plain ASCII unchanged.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"\xC3\x86"
         "ble",
         "\xC3\x84"
         "ble"},                                  // Æ -> Ä
        {"s\xC3\x98m", "s\xC3\x96m"},             // Ø -> Ö
        {"\xC3\xA6\xC3\xB8", "\xC3\xA4\xC3\xB6"}, // æø -> äö
        {"brake", "brake"},
    };
    for (const auto& [typed, looked] : cases)
        EXPECT_EQ(KeywordLookupText(typed), looked) << typed;
}

TEST_F(SearchPage, HitsStandUnderGroupAndSectionHeadingsOrUnderAModelHeadingWithoutAYear)
{
    // With a model and a year chosen, the rows are three levels: the group heading "5 Brakes" (0),
    // a section line starting "0001 " (1) and the hit (2). GetLineLevel reports that hit level.
    choose(1054, 1); // Arvo, 1985-1992
    ASSERT_EQ(combo(1055)->count(), 9);
    choose(1055, 6); // 1990
    searchPartNumber("9746686");
    EXPECT_EQ(levels(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(page->Results()->GetLineLevel(), 2);
    const CPartTreeCtrl* results = page->Results();
    EXPECT_TRUE(results->Line(0)->IsHeading);
    EXPECT_EQ(results->Line(0)->m_description, "5 Brakes");
    EXPECT_EQ(results->Line(1)->m_description.substr(0, 5), "0001 ");
    EXPECT_EQ(results->Line(2)->m_partNo, "9746686");
    EXPECT_EQ(page->StatusText(), complete(1));

    // Without a year: a model heading first, the hits at level 3.
    choose(1055, 0);
    search();
    EXPECT_EQ(levels(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(page->Results()->GetLineLevel(), 3);
    EXPECT_EQ(results->Line(0)->m_description.rfind("Arvo 1985-1992", 0), 0u) << results->Line(0)->m_description;

    // All models: one model heading per catalogue that holds the part.
    choose(1054, 0);
    search();
    const std::vector<int> got = levels();
    ASSERT_GE(got.size(), 8u);
    ASSERT_EQ(got.size() % 4, 0u);
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(got[i], static_cast<int>(i % 4)) << i;
    EXPECT_EQ(page->StatusText(), complete(static_cast<int>(got.size() / 4)));
}

TEST_F(SearchPage, StopEndsALongSearchWithinOneBatchAndTheBusyFlagRefusesASecondSearch)
{
    chooseKind(kSearchKeyword);
    button(1204)->click();
    QTest::keyClicks(page->KeywordEdit(), "*e*");
    ASSERT_TRUE(button(1065)->isEnabled());
    bool busyDuring = false, searchEnabledDuring = true;
    int rowsBeforeSecond = -1, rowsAfterSecond = -2;
    // The timer fires only when the event loop runs, so the lambda sees the page in the middle of
    // search(). It records the busy flags and Search's state, tries a second OnSearch, then clicks
    // Stop (1099).
    QTimer::singleShot(0, [&] {
        busyDuring = IsAppBusy() && page->Results()->IsBusy();
        searchEnabledDuring = button(1065)->isEnabled();
        rowsBeforeSecond = page->HitCount();
        page->OnSearch(); // refused while the first runs
        rowsAfterSecond = page->HitCount();
        button(1099)->click();
    });
    search();
    EXPECT_TRUE(busyDuring);
    EXPECT_FALSE(searchEnabledDuring);
    // An unchanged hit count shows the second OnSearch added nothing while the first was running.
    EXPECT_EQ(rowsBeforeSecond, rowsAfterSecond);
    EXPECT_FALSE(IsAppBusy());
    EXPECT_GE(page->HitCount(), 1);
    // At most kSearchRedrawEvery hits means Stop took effect within the first batch. String 1338
    // is the status after a stop; afterwards Search is enabled again and Stop disabled.
    EXPECT_LE(page->HitCount(), kSearchRedrawEvery);
    EXPECT_EQ(page->StatusText(), vantor::formatText(LoadString(1338), {page->HitCount()}));
    EXPECT_TRUE(button(1065)->isEnabled());
    EXPECT_FALSE(button(1099)->isEnabled());

    // The same search run to its end finds many more.
    search();
    EXPECT_GE(page->HitCount(), 60);
    EXPECT_EQ(page->StatusText(), complete(page->HitCount()));
}

TEST_F(SearchPage, HostileTextsAreSearchedLiterallyWithoutAnErrorBox)
{
    chooseKind(kSearchKeyword);
    button(1204)->click();
    // SQL quotes, LIKE wildcards, brackets, quotes, a 10,000-character text and bytes that are not
    // valid UTF-8. Each must give the same status, 1335.
    const std::vector<std::string> texts = {
        "'; DROP TABLE TEXTLINE; --", "a' OR '1'='1", "100%", "_x_", "[a-z]", "\"quoted\"", std::string(10000, 'x'),
        "\xff\xfe brake \xc3\x28", // not UTF-8
    };
    for (const std::string& text : texts) {
        page->KeywordEdit()->setText(QString::fromStdString(text));
        search();
        EXPECT_EQ(page->StatusText(), LoadString(1335)) << text.substr(0, 30);
    }
    // No message box was recorded for any of them, and the part-number search afterwards shows the
    // PARTNO table still answers.
    EXPECT_TRUE(messages->records().empty());
    page->OnClear();
    searchPartNumber("9746686");
    EXPECT_GE(page->HitCount(), 1) << "the tables are still there";
}

TEST_F(SearchPage, AHitOpensItsSectionAndAHeadingTogglesInstead)
{
    choose(1054, 1);
    choose(1055, 6);
    searchPartNumber("9746686");
    CPartTreeCtrl* results = page->Results();
    results->SetCurSel(0);
    // Row 0 is the group heading: GOTO_SECTION_UI answers 0, DETAILS_UI answers 1, and
    // GOTO_SECTION sends no QS_GOTO_OBJECT.
    EXPECT_EQ(page->OnPageMessage(WM_APP_GOTO_SECTION_UI, 0), 0);
    EXPECT_EQ(page->OnPageMessage(WM_APP_DETAILS_UI, 0), 1);
    page->OnPageMessage(WM_APP_GOTO_SECTION, 0);
    EXPECT_EQ(recorder->count(QS_GOTO_OBJECT), 0);

    results->SetCurSel(2);
    EXPECT_EQ(page->OnPageMessage(WM_APP_GOTO_SECTION_UI, 0), 1);
    // The layout is brought up to date so visualRect gives the real position of row 2 for the
    // double-click.
    results->doItemsLayout();
    QTest::mouseDClick(results->viewport(), Qt::LeftButton, {},
                       results->visualRect(results->Model().index(2)).center());
    ASSERT_EQ(recorder->count(QS_GOTO_OBJECT), 1);
    EXPECT_EQ(recorder->lastLine.m_partNo, "9746686");
    // The hit carries catalogue 1 and group 5, the group of the "5 Brakes" heading above it.
    EXPECT_EQ(recorder->lastLine.m_catalogue, 1);
    EXPECT_EQ(recorder->lastLine.m_group, 5);

    // "-" closes the group heading, "+" opens it again.
    results->SetCurSel(0);
    QTest::keyClick(results, Qt::Key_Minus);
    // With the group heading closed one row remains; opening it shows two rows again.
    EXPECT_EQ(results->Model().rowCount(), 1);
    QTest::keyClick(results, Qt::Key_Plus);
    EXPECT_EQ(results->Model().rowCount(), 2);
}

// A user types the whole part number, its completion list open with the part's entry chosen, and
// searches with Enter (the focus stays in the edit until the search moves it to Stop) or with a
// click on Search (the focus leaves the edit first). Either way the edit keeps the part number
// and the search finds it; the entry's description must not take its place.
TEST_F(SearchPage, APartNumberTypedToItsCompletionIsSearchedByEnterOrAClickOnSearch)
{
    // The window must be active for focus and key routing to work as for a user; hasFocus is then
    // asserted on the part-number edit.
    sheet->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet.get()));
    for (const bool enter : {true, false}) {
        page->OnClear();
        choose(1054, 1); // Arvo, 1985-1992
        choose(1055, 6); // 1990
        chooseKind(kSearchPartNumber);
        CAutoCompleteEdit* edit = page->PartNumberEdit();
        ASSERT_TRUE(edit->hasFocus());
        QTest::keyClicks(edit, "9746686");
        ASSERT_TRUE(edit->IsListVisible()) << enter;
        ASSERT_EQ(edit->ExistingList()->GetCurSel(), 0) << enter;
        if (enter) {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            // A synthetic Return goes through PreTranslateMessage, which must report it as
            // handled. The other pass clicks Search with the mouse, which moves the focus first.
            EXPECT_TRUE(page->PreTranslateMessage(&key));
        } else {
            QTest::mouseClick(button(1065), Qt::LeftButton);
        }
        EXPECT_EQ(edit->text().toStdString(), "9746686") << enter;
        EXPECT_EQ(page->HitCount(), 1) << enter;
        EXPECT_EQ(page->StatusText(), complete(1)) << enter;
        ASSERT_EQ(page->Results()->Model().rowCount(), 3) << enter;
        EXPECT_EQ(page->Results()->Line(2)->m_partNo, "9746686") << enter;
        // In both passes the edit keeps the typed number, the part is found once as row 2 under
        // two headings, and the list is closed.
        EXPECT_FALSE(edit->IsListVisible()) << enter;
    }
}

TEST_F(SearchPage, ClearEmptiesTheTextsAndCombosButKeepsTheResults)
{
    choose(1054, 1);
    searchPartNumber("9746686");
    const int rows = page->Results()->Model().rowCount();
    ASSERT_GT(rows, 0);
    // OnClear resets combos 1054 and 1055 to index 0, empties the part-number edit and the status,
    // and shows the keyword edit again. The result rows stay, so they can still be printed.
    page->OnClear();
    EXPECT_EQ(combo(1054)->currentIndex(), 0);
    EXPECT_EQ(combo(1055)->currentIndex(), 0);
    EXPECT_TRUE(page->PartNumberEdit()->text().isEmpty());
    EXPECT_TRUE(page->KeywordEdit()->isVisibleTo(page));
    EXPECT_EQ(page->StatusText(), "");
    EXPECT_EQ(page->Results()->Model().rowCount(), rows);
    EXPECT_TRUE(page->CanPrint());
}

TEST_F(SearchPage, TheResultHeaderCoversNoControlAboveIt)
{
    for (const QSize size : {QSize(820, 640), QSize(820, 840)}) {
        sheet->resize(size);
        // qWait lets the layout events from the resize run before the geometry is checked, at both
        // a short and a tall sheet.
        QTest::qWait(1);
        // Each helper returns the names of offending controls, so an empty vector means none is
        // covered by a header and none overlaps another.
        EXPECT_EQ(testing::controlsUnderHeaders(*page), std::vector<std::string>{}) << size.height();
        // Search, Stop, Clear and Help move to the right edge at their own heights: each must stay in sight.
        EXPECT_EQ(testing::overlappingControls(*page), std::vector<std::string>{}) << size.height();
    }
}

} // namespace
} // namespace kvo::ui
