// The content page on the small sample with the vehicle Arvo (catalogue 1) 1988 applied: the group
// list ("02" shown as "2", a gap where group 4 was taken out, "3A"), the section tree under upper-case
// headings, publishing, stepping across headings, part locations with group fields and function
// codes, go-to, reload and the layout.
#include "page_fixture.h"

#include "pages/content_page.h"
#include "framework/control_helpers.h"

#include "core/language_texts.h"

#include <QAbstractButton>
#include <QListWidget>
#include <QTest>
#include <QTreeWidget>

#include <sqlite3.h>

#include <optional>

namespace kvo::ui {
namespace {

using vantor::messages::Answer;

// Records the context items the document publishes, by name. get reports "<absent>" for an item
// never set or since removed, so a test can tell a removal from an empty value.
class ContextItemsByName : public IContextItems {
public:
    std::map<std::string, std::string> items;
    void SetContextItem(const std::string& item, const std::string& value) override { items[item] = value; }
    void RemoveContextItem(const std::string& item) override { items.erase(item); }
    std::string get(const std::string& item) const
    {
        const auto it = items.find(item);
        return it == items.end() ? "<absent>" : it->second;
    }
};

class ContentPage : public testing::PageFixture {
protected:
    // Edits the sample's catalogue file directly with SQL. A failing statement is reported with
    // SQLite's own message.
    void beforeOpen() override
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(sample.catalogueFile.c_str(), &db), SQLITE_OK);
        // The sample's catalogue 1 has the groups "02" and "3A" and section 5/2 without a first
        // heading; here group 4 is taken out (a gap in the group numbers) and group 9 loses its
        // sections (the sample's group without sections is in catalogue 6).
        // Part 1297468, which catalogue 1 uses only in section 5/2, gets a function code of six
        // digits (a long in the data).
        const char* sql = "DELETE FROM CATALOGUE_GROUP WHERE CATALOGUE_NO=1 AND GROUP_NO=4;"
                          "DELETE FROM SECTION WHERE CATALOGUE_NO=1 AND GROUP_NO=9;"
                          "UPDATE PARTNO SET FUNCTION_CODE=105012 WHERE PART_NO='1297468';";
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }
    void SetUp() override
    {
        PageFixture::SetUp();
        // The recorder is attached before the vehicle is set, so items published from then on are
        // captured. TearDown detaches it before the fixture goes.
        doc->SetContextItems(&context);
        doc->SetVehicle(1, 1988, "Arvo", 0, "");
        page = new CPartsPageContent;
        addPage(page);
        // A recording page stands after the content page, so Show has a page to move to and the
        // tests can count the queries it receives. Activating it first means the content page is
        // entered by a change of page.
        next = new testing::RecordingPage;
        next->SetContext(doc.get(), doc->GetCatalogueDatabase(), doc->GetNotesDatabase());
        sheet->addPage(next);
        sheet->setActivePage(next);
        sheet->setActivePage(page);
        // The vehicle-changed query fills the group list. The assertion stops the test early when
        // the list stays empty.
        page->querySiblings(QS_VEHICLE_CHANGED, 1L);
        ASSERT_GT(page->GroupList()->count(), 0);
    }
    void TearDown() override
    {
        doc->SetContextItems(nullptr);
        PageFixture::TearDown();
    }

    std::vector<std::string> groupTexts() const
    {
        std::vector<std::string> out;
        for (int i = 0; i < page->GroupList()->count(); ++i)
            out.push_back(page->GroupList()->item(i)->text().toStdString());
        return out;
    }
    // The tree as lines, children indented by two blanks.
    std::vector<std::string> treeLines() const
    {
        std::vector<std::string> out;
        QTreeWidget* tree = page->SectionTreeCtrl();
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            out.push_back(tree->topLevelItem(i)->text(0).toStdString());
            for (int j = 0; j < tree->topLevelItem(i)->childCount(); ++j)
                out.push_back("  " + tree->topLevelItem(i)->child(j)->text(0).toStdString());
        }
        return out;
    }
    // The sections of the group as the database manager lists them for the vehicle.
    std::vector<CSectionRecord> sectionsOf(short group) const
    {
        // The year is set on the database before listing, so sections not built in 1988 drop out.
        // The one record is reused by GetFirstSection and GetNextSection and is copied on each
        // push.
        CCatalogueDatabase* db = doc->GetCatalogueDatabase();
        db->SetYear(1988);
        std::vector<CSectionRecord> out;
        CSectionRecord record;
        record.m_catalogue = 1;
        record.m_group = group;
        record.m_modelYear = 1988;
        for (bool found = db->GetFirstSection(&record); found; found = db->GetNextSection(&record))
            out.push_back(record);
        return out;
    }
    void chooseGroup(const std::string& designation)
    {
        // The designation is matched together with its tab, so "3" finds "3\t..." and never
        // "3A\t...".
        const auto found =
            page->GroupList()->findItems(QString::fromStdString(designation + "\t"), Qt::MatchStartsWith);
        ASSERT_FALSE(found.isEmpty()) << designation;
        page->GroupList()->setCurrentItem(found.first());
    }
    static std::string itemText(const CSectionRecord& s)
    {
        // Builds the tree's form of a section item: the number zero-padded to four digits, the
        // second heading, three blanks and the usage, then the notes after three more blanks only
        // when present. For example, section 2 gives "0002 <heading2>   <usage>".
        char number[8];
        std::snprintf(number, sizeof number, "%04d", s.m_section);
        return std::string(number) + " " + s.m_heading2 + "   " + s.m_usage +
               (s.m_notes.empty() ? "" : "   " + s.m_notes);
    }
    int beeps() const
    {
        // Only beeps among all the fake service's records are counted, so boxes shown in between
        // do not change the count.
        int n = 0;
        for (const auto& r : messages->records())
            n += r.kind == vantor::messages::FakeMessageService::Kind::Beep;
        return n;
    }

    ContextItemsByName context;
    CPartsPageContent* page = nullptr;
    testing::RecordingPage* next = nullptr;
};

TEST_F(ContentPage, ListsTheGroupsWithOneLeadingZeroDroppedAndNumberGaps)
{
    // Nine entries, without the deleted group 4. The second is group 2, whose designation is "02"
    // but which is listed as "2", then a tab and its description.
    const auto groups = groupTexts();
    ASSERT_EQ(groups.size(), 9u);
    std::string designation, description;
    ASSERT_TRUE(doc->GetCatalogueDatabase()->GetGroupName(1, 2, &designation, &description));
    EXPECT_EQ(designation, "02");
    EXPECT_EQ(groups[1], "2\t" + description);
    EXPECT_EQ(groups[2].substr(0, 2), "3\t");
    EXPECT_EQ(groups[3].substr(0, 2), "5\t") << "group 4 is not in the catalogue";
    EXPECT_EQ(groups[8].substr(0, 3), "3A\t");
}

TEST_F(ContentPage, TheTreeHoldsUpperCaseHeadingsAndTheSectionsInTheirForm)
{
    chooseGroup("5");
    const std::vector<CSectionRecord> sections = sectionsOf(5);
    ASSERT_FALSE(sections.empty());
    // Worked out from the records by the page's rule: a heading that differs from the one before
    // opens a root item in upper case; a section with an empty heading stands at the root.
    std::vector<std::string> expected;
    std::string previous;
    // A heading root is added only when the first heading changes and is not empty. Sections in a
    // row under one heading share a root, and a section with an empty heading sits at the root
    // without indentation.
    for (const CSectionRecord& s : sections) {
        if (s.m_heading1 != previous && !s.m_heading1.empty())
            expected.push_back(QString::fromStdString(s.m_heading1).toUpper().toStdString());
        const bool underHeading = !s.m_heading1.empty();
        expected.push_back((underHeading ? "  " : "") + itemText(s));
        previous = s.m_heading1;
    }
    EXPECT_EQ(treeLines(), expected);
    ASSERT_GE(sections.size(), 2u);
    // Section 1 is not built in 1988; section 2 has no first heading, section 3 has one.
    EXPECT_EQ(sections[0].m_section, 2);
    EXPECT_EQ(sections[0].m_heading1, "");
    EXPECT_FALSE(sections[1].m_heading1.empty());
    const QTreeWidget* tree = page->SectionTreeCtrl();
    // There are two root items: section 2 standing alone, then one heading holding the rest.
    // SectionOf gives null for the heading.
    ASSERT_EQ(tree->topLevelItemCount(), 2) << "the section without a heading, then a heading";
    EXPECT_EQ(page->SectionOf(tree->topLevelItem(0))->m_section, 2);
    EXPECT_EQ(page->SectionOf(tree->topLevelItem(1)), nullptr);
    EXPECT_TRUE(tree->topLevelItem(1)->isExpanded()) << "the last heading is expanded";
    EXPECT_EQ(page->GetGroupNumber(), 5);
    // Choosing the group alone publishes its number and leaves Nav/KVOPage unset, since no section
    // is chosen yet.
    EXPECT_EQ(context.get("Nav/KVOSection"), "5");
    EXPECT_EQ(context.get("Nav/KVOPage"), "<absent>");
}

TEST_F(ContentPage, AGroupWithoutSectionsShowsMessage1425AndAnEmptyTree)
{
    chooseGroup("5");
    // One Ok answer is queued for the box that group 9, emptied of sections, brings up. Choosing
    // group 5 first makes the move to 9 a real change of group.
    messages->answer(Answer::Ok);
    chooseGroup("9");
    EXPECT_EQ(boxIds(), (std::vector<std::uint32_t>{1425}));
    EXPECT_EQ(page->SectionTreeCtrl()->topLevelItemCount(), 0);
}

TEST_F(ContentPage, ChoosingASectionPublishesItAndShowGoesOn)
{
    chooseGroup("2");
    ASSERT_TRUE(page->SelectSectionByNumber(1));
    // Before Show the page publishes in its own form, "2" and "1". After Show the document
    // republishes them as "02" and "0001".
    EXPECT_EQ(context.get("Nav/KVOSection"), "2");
    EXPECT_EQ(context.get("Nav/KVOPage"), "1");
    EXPECT_TRUE(page->ShowButton()->isEnabled());

    const CSectionRecord s = sectionsOf(2).front();
    ASSERT_EQ(s.m_section, 1);
    page->ShowButton()->click();
    EXPECT_EQ(doc->GetGroup(), 2);
    EXPECT_EQ(doc->GetGroupCode(), "02");
    EXPECT_EQ(doc->GetSection(), 1);
    ASSERT_FALSE(s.m_heading1.empty());
    ASSERT_FALSE(s.m_heading2.empty());
    ASSERT_FALSE(s.m_usage.empty());
    // The section text is the two headings joined by " - ". The page text adds the usage and, when
    // present, the notes, each after three blanks.
    const std::string title = s.m_heading1 + " - " + s.m_heading2;
    EXPECT_EQ(doc->GetSectionText2(), title);
    EXPECT_EQ(doc->GetPageText(), title + "   " + s.m_usage + (s.m_notes.empty() ? "" : "   " + s.m_notes));
    // The document publishes last, in its own form.
    EXPECT_EQ(context.get("Nav/KVOSection"), "02");
    EXPECT_EQ(context.get("Nav/KVOPage"), "0001");
    EXPECT_EQ(sheet->activePage(), next);
    // Show moves the sheet to the next page, which receives exactly one section-selected query.
    EXPECT_EQ(next->count(QS_SECTION_SELECTED), 1);
}

// A section without a subtitle (or without notes) has no separator before the missing part.
TEST_F(ContentPage, ASectionWithoutSubtitleHasNoDanglingSeparator)
{
    std::optional<CSectionRecord> bare;
    short group = 0;
    // Searches groups 1 to 8 for the first section with a first heading and usage but no second
    // heading and no notes. The !bare checks keep the first one found.
    for (short g = 1; g <= 8 && !bare; ++g)
        for (const CSectionRecord& s : sectionsOf(g))
            if (!bare && !s.m_heading1.empty() && s.m_heading2.empty() && s.m_notes.empty() && !s.m_usage.empty()) {
                bare = s;
                group = g;
            }
    ASSERT_TRUE(bare) << "the sample has no section without a subtitle";
    chooseGroup(std::to_string(group));
    ASSERT_TRUE(page->SelectSectionByNumber(bare->m_section));
    page->ShowButton()->click();
    EXPECT_EQ(doc->GetSectionText2(), bare->m_heading1);
    // Without subtitle or notes, the section text is the first heading alone, and the page text is
    // that heading, three blanks and the usage.
    EXPECT_EQ(doc->GetPageText(), bare->m_heading1 + "   " + bare->m_usage);
}

TEST_F(ContentPage, AHeadingIsNoSection)
{
    chooseGroup("5");
    QTreeWidget* tree = page->SectionTreeCtrl();
    QTreeWidgetItem* heading = nullptr;
    for (int i = 0; i < tree->topLevelItemCount() && !heading; ++i)
        if (!page->SectionOf(tree->topLevelItem(i)))
            heading = tree->topLevelItem(i);
    // The test skips rather than fails here, since whether group 5 has a heading item depends on
    // the sample.
    if (!heading)
        GTEST_SKIP() << "group 5 has no heading item";
    // A real section is chosen first, so moving to the heading shows the selection, the Show
    // button and Nav/KVOPage all withdrawn.
    ASSERT_TRUE(page->SelectSectionByNumber(sectionsOf(5).front().m_section));
    tree->setCurrentItem(heading);
    EXPECT_EQ(page->GetSelectedSection(), -1);
    EXPECT_FALSE(page->ShowButton()->isEnabled());
    EXPECT_EQ(context.get("Nav/KVOPage"), "<absent>");
}

TEST_F(ContentPage, SteppingCrossesHeadingsAndBeepsAtBothEnds)
{
    chooseGroup("5");
    const std::vector<CSectionRecord> sections = sectionsOf(5);
    ASSERT_TRUE(page->SelectSectionByNumber(sections.front().m_section));
    // Every section in the database's order, then a beep.
    for (std::size_t i = 1; i < sections.size(); ++i) {
        // Stepping follows the database's section order across heading boundaries, and each step
        // must land on the next record.
        page->querySiblings(QS_STEP_SECTION, kStepNext);
        EXPECT_EQ(page->GetSelectedSection(), sections[i].m_section) << i;
    }
    EXPECT_EQ(beeps(), 0);
    // Past the last section the step beeps once, and the selection stays where it was.
    page->querySiblings(QS_STEP_SECTION, kStepNext);
    EXPECT_EQ(beeps(), 1);
    EXPECT_EQ(page->GetSelectedSection(), sections.back().m_section);
    // Counts i down from size-2 to 0, visiting each earlier section in reverse.
    for (std::size_t i = sections.size() - 1; i-- > 0;) {
        page->querySiblings(QS_STEP_SECTION, kStepPrevious);
        EXPECT_EQ(page->GetSelectedSection(), sections[i].m_section) << i;
    }
    page->querySiblings(QS_STEP_SECTION, kStepPrevious);
    EXPECT_EQ(beeps(), 2);
    // At the first section, the previous-section UI query answers 0, and the next-section query
    // answers 1 when there is more than one section.
    EXPECT_EQ(page->OnPageMessage(WM_APP_PREV_SECTION_UI, 0), 0);
    EXPECT_EQ(page->OnPageMessage(WM_APP_NEXT_SECTION_UI, 0), sections.size() > 1 ? 1 : 0);
}

TEST_F(ContentPage, PartLocationsSelectGroupAndSection)
{
    // Each case gives SelectByPartLocation's result and the group and section left afterwards; the
    // vehicle query before each resets the page. Without a group field the result is 1. With a
    // group but no section field it is 2, the group being shown only after a trailing "~". A field
    // naming nothing listed, or a section that is no number, gives 3, and 0 is success. "3A"
    // selects group 10, and "2,12" selects section 2.
    struct Case {
        const char* location;
        int result;
        short group;   // the group shown afterwards, -1 none
        short section; // the caret's section, -1 none
    } cases[] = {
        {"A~1988", 1, -1, -1},      {"A~1988~5", 2, -1, -1},   {"A~1988~5~", 2, 5, -1},       {"A~1988~02~1", 0, 2, 1},
        {"A~1988~5~2,12", 0, 5, 2}, {"A~1988~5~99", 3, 5, -1}, {"A~1988~77~1", 3, -1, -1},    {"A~1988~3A~1", 0, 10, 1},
        {"A~1988~5~x", 3, 5, -1},   {"A~1988~5~-1", 3, 5, -1}, {"A~1988~5~999999", 3, 5, -1},
    };
    for (const Case& c : cases) {
        page->querySiblings(QS_VEHICLE_CHANGED, 1L);
        EXPECT_EQ(page->SelectByPartLocation(c.location), c.result) << c.location;
        EXPECT_EQ(page->GetGroupNumber(), c.group) << c.location;
        EXPECT_EQ(page->GetSelectedSection(), c.section) << c.location;
    }
    // The document keeps the last successful case, group 10 section 1 from "3A~1".
    EXPECT_EQ(doc->GetGroup(), 10);
    EXPECT_EQ(doc->GetSection(), 1);
    // Builds "5~1" followed by 1000 "~1". Everything after the third tilde is read as one section
    // field, which is no number, so the result is 3.
    std::string many = "A~1988~5~1";
    for (int i = 0; i < 1000; ++i)
        many += "~1";
    EXPECT_EQ(page->SelectByPartLocation(many), 3) << "the section field runs to the end";
    // The length 10 keeps the embedded NUL as the section field, which must give 3 rather than
    // count as an empty field.
    EXPECT_EQ(page->SelectByPartLocation(std::string("A~1988~5~\0", 10)), 3);
}

TEST_F(ContentPage, FunctionCodeLocationsLookUpTheCodeAndSelectTheGroupByNumber)
{
    std::vector<std::string> asked;
    short answerGroup = 5, answerSection = 2;
    // The fake lookup records catalogue, code and group for each call, and answers with
    // answerGroup and answerSection, which the test changes between calls.
    page->SetFunctionCodeLookup([&](short catalogue, int code, int group, short* foundGroup, short* foundSection) {
        asked.push_back(std::to_string(catalogue) + "," + std::to_string(code) + "," + std::to_string(group));
        *foundGroup = answerGroup;
        *foundSection = answerSection;
        return true;
    });
    EXPECT_EQ(page->SelectByPartLocation("Brisa (Q10)~2001~2~F1234"), 0);
    EXPECT_EQ(page->SelectByPartLocation("Brisa (Q10)~2001~2~X1234"), 0);
    EXPECT_EQ(page->SelectByPartLocation("Brisa (Q10)~2001~~F1234"), 0);
    // The asked list pins the arguments each location produced, including -1 for an empty group
    // field.
    EXPECT_EQ(asked, (std::vector<std::string>{"1,1234,2", "10,1200,-1", "1,1234,-1"}));
    // Group 5 is the fourth entry (group 4 is missing): chosen by its number, not its position.
    EXPECT_EQ(page->GetGroupNumber(), 5);
    EXPECT_EQ(page->GetSelectedSection(), 2);
    answerGroup = 4;
    // With the lookup answering group 4, which the page does not list, the location fails with 3.
    EXPECT_EQ(page->SelectByPartLocation("A~1988~~F401"), 3) << "group 4 is not listed";
    page->SetFunctionCodeLookup([](short, int, int, short*, short*) { return false; });
    // A lookup that finds nothing also gives 3.
    EXPECT_EQ(page->SelectByPartLocation("A~1988~5~F9999"), 3);
}

TEST_F(ContentPage, TheRealFunctionCodeLookUpFindsTheSection)
{
    // In the sample, code 204 is used in section 1 of group 2 only; 210 in section 2.
    EXPECT_EQ(page->SelectByPartLocation("A~1988~2~F204"), 0);
    EXPECT_EQ(page->GetGroupNumber(), 2);
    EXPECT_EQ(page->GetSelectedSection(), 1);
    // An empty group field still finds section 2 through the real lookup.
    EXPECT_EQ(page->SelectByPartLocation("A~1988~~F210"), 0);
    EXPECT_EQ(page->GetSelectedSection(), 2);
}

// The locations a suite hand-over builds for an object: the group number -1 when the handed-over
// group has no number of the edition (or none was handed over), and the object as the sibling
// wrote it, six digits and more.
TEST_F(ContentPage, AFunctionCodeLocationTakesALongCodeAndGroupNumberMinusOne)
{
    struct Case {
        const char* location;
        int result;
        short group, section;
    } cases[] = {
        {"A~1988~-1~F105012", 0, 5, 2},  {"A~1988~5~F105012", 0, 5, 2},     {"A~1988~-1~F210", 0, 2, 2},
        {"A~1988~-1~F105000", 0, 5, 2},  {"A~1988~6~F105000", 3, -1, -1},   {"A~1988~-1~F99999999999", 3, -1, -1},
        {"A~1988~-~F105012", 3, -1, -1}, {"A~1988~-1~F-105012", 3, -1, -1}, {"A~1988~1-~F105012", 3, -1, -1},
    };
    // A group of -1, or the group that holds the code, gives group 5 section 2. Group 6, a code
    // beyond the integer range, a lone "-", a negative code or a malformed group number give 3 and
    // leave nothing selected.
    for (const Case& c : cases) {
        page->querySiblings(QS_VEHICLE_CHANGED, 1L);
        EXPECT_EQ(page->SelectByPartLocation(c.location), c.result) << c.location;
        EXPECT_EQ(page->GetGroupNumber(), c.group) << c.location;
        EXPECT_EQ(page->GetSelectedSection(), c.section) << c.location;
    }
}

TEST_F(ContentPage, GoingToALineShowsItsSectionAndAMissOnlyAsks)
{
    // Going to a line in a listed group and section selects both on the page and in the document,
    // and the query answers 0.
    const CKVOTextline line = makeLine(5, 2, 1, "9746686");
    EXPECT_EQ(page->querySiblings(QS_GOTO_OBJECT, &line), 0);
    EXPECT_EQ(page->GetGroupNumber(), 5);
    EXPECT_EQ(page->GetSelectedSection(), 2);
    EXPECT_EQ(doc->GetSection(), 2);

    const CKVOTextline missing = makeLine(5, 77, 1, "x");
    // With the filter on, a miss brings two boxes: 1358, answered No, then 1317. With the filter
    // off, a null note brings the single box 1344. Both misses answer 1.
    doc->SetFilterSwitch(1);
    messages->answer(Answer::No);
    messages->answer(Answer::Ok);
    EXPECT_EQ(page->querySiblings(QS_GOTO_OBJECT, &missing), 1);
    EXPECT_EQ(boxIds(), (std::vector<std::uint32_t>{1358, 1317}));
    doc->SetFilterSwitch(0);
    messages->answer(Answer::Ok);
    EXPECT_EQ(page->querySiblings(QS_GOTO_NOTE, static_cast<const CKVONote*>(nullptr)), 1);
    EXPECT_EQ(boxIds(), (std::vector<std::uint32_t>{1358, 1317, 1344}));
}

TEST_F(ContentPage, ReloadKeepsGroupAndSectionAndAResetEmptiesBothLists)
{
    chooseGroup("5");
    ASSERT_TRUE(page->SelectSectionByNumber(2));
    // Reload keeps the chosen group and section. A vehicle reset empties both lists, and a new
    // vehicle-changed query fills the nine groups again.
    page->querySiblings(QS_RELOAD);
    EXPECT_EQ(page->GetGroupNumber(), 5);
    EXPECT_EQ(page->GetSelectedSection(), 2);
    page->querySiblings(QS_VEHICLE_RESET, 1L);
    EXPECT_EQ(page->GroupList()->count(), 0);
    EXPECT_EQ(page->SectionTreeCtrl()->topLevelItemCount(), 0);
    page->querySiblings(QS_VEHICLE_CHANGED, 1L);
    EXPECT_EQ(page->GroupList()->count(), 9);
}

TEST_F(ContentPage, TheLayoutSharesTheWidthAndFollowsTheGroupListFlag)
{
    const int showWidth = page->ShowButton()->width();
    const int left = page->GroupList()->x();
    page->resize(800, 500);
    // w is the width left for the two lists: the page less the Show button, the left margin and 8
    // pixels of gaps. For example, a 100-pixel button and left 4 give w 688. The Show button then
    // sits at 696, the group list is 229 wide and the tree is 450 wide.
    const int w = 800 - showWidth - left - 8;
    EXPECT_EQ(page->ShowButton()->x(), 800 - showWidth - 4);
    EXPECT_EQ(page->GroupList()->width(), w / 3);
    EXPECT_EQ(page->SectionTreeCtrl()->x(), left + w / 3 + 8);
    EXPECT_EQ(page->SectionTreeCtrl()->width(), 2 * w / 3 - 8);
    // LayOut runs after the flag so the new geometry is computed before it is checked. Hidden, the
    // group list leaves the tree at the left margin with w - 4.
    page->SetGroupListHidden(true);
    page->LayOut();
    EXPECT_TRUE(page->GroupList()->isHidden());
    EXPECT_EQ(page->SectionTreeCtrl()->x(), left);
    EXPECT_EQ(page->SectionTreeCtrl()->width(), w - 4);
    page->SetGroupListHidden(false);
    page->LayOut();
    EXPECT_FALSE(page->GroupList()->isHidden());
}

TEST_F(ContentPage, TwoLetterPrefixSearchAndArrowKeysInTheGroupList)
{
    // The sheet must be the active window for key clicks to reach the focused list, so the test
    // waits for the activation before typing.
    QApplication::setActiveWindow(sheet.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet.get()));
    chooseGroup("3");
    page->GroupList()->setFocus();
    // With group 3 current, typing "a" makes the prefix "3a", which finds "3A", group 10. Right
    // then moves the focus to the section tree, and Left back.
    QTest::keyClick(page->GroupList(), Qt::Key_A);
    EXPECT_EQ(page->GetGroupNumber(), 10) << "\"3\" and \"a\" find \"3A\"";
    QTest::keyClick(page->GroupList(), Qt::Key_Right);
    EXPECT_EQ(QApplication::focusWidget(), page->SectionTreeCtrl());
    QTest::keyClick(page->SectionTreeCtrl(), Qt::Key_Left);
    EXPECT_EQ(QApplication::focusWidget(), page->GroupList());
}

} // namespace
} // namespace kvo::ui
