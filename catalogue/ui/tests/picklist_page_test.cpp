// The pick-list page on the small sample: the merged entries, removing, copying, cutting and
// undoing, the line text through the prompt, and the ".epl" files it opens and saves through the
// dialog service.
#include "page_fixture.h"

#include "lists/pick_ctrl.h"
#include "pages/picklist_page.h"

#include "core/pick_list_file.h"
#include "testing/run_program.h"
#include "testing/test_prefix.h"

#include <QTest>

#include <fstream>

namespace kvo::ui {
namespace {

namespace fs = std::filesystem;
using vantor::messages::Answer;

class PickListPage : public testing::PageFixture {
protected:
    void SetUp() override
    {
        PageFixture::SetUp();
        page = new CPartsPagePickList;
        page->SetPickList(&pickList);
        addPage(page);
        ASSERT_NE(page->List(), nullptr);
    }
    void pick(const CKVOTextline& line)
    {
        pickList.PublishItem(line);
        page->RefreshList();
    }
    // The entries as "partNo xQty".
    std::vector<std::string> entries() const
    {
        std::vector<std::string> out;
        for (int i = 0; i < page->List()->Model().rowCount(); ++i) {
            const CKVOTextline* line = page->List()->Line(i);
            out.push_back(line->m_partNo + " x" + std::to_string(line->m_orderQuantity));
        }
        return out;
    }
    std::vector<std::string> pickedPartNumbers() const
    {
        std::vector<std::string> out;
        for (const auto& item : pickList.Items())
            out.push_back(item->m_partNo);
        return out;
    }
    void select(std::initializer_list<int> rows)
    {
        auto* list = page->List();
        list->selectionModel()->clear();
        for (int row : rows)
            list->selectionModel()->select(list->Model().index(row), QItemSelectionModel::Select);
        list->selectionModel()->setCurrentIndex(list->Model().index(*rows.begin()), QItemSelectionModel::NoUpdate);
    }
    void writeFile(const fs::path& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }

    CPartsPagePickList* page = nullptr;
};

TEST_F(PickListPage, EqualPartNumbersShowAsOneEntryAndRemovingItRemovesEveryPick)
{
    pick(makeLine(5, 1, 3, "9746686", 1));
    pick(makeLine(5, 2, 7, "9746686", 2)); // the same part from another section
    pick(makeLine(3, 1, 1, "1234567", 1));
    EXPECT_EQ(entries(), (std::vector<std::string>{"9746686 x3", "1234567 x1"}));
    EXPECT_TRUE(page->CanPrint());
    EXPECT_EQ(page->GetItemType(), 2);
    EXPECT_TRUE(page->IsPickListView());

    select({0});
    page->OnPageMessage(WM_APP_PICK_TOGGLE, 0);
    EXPECT_EQ(pickedPartNumbers(), (std::vector<std::string>{"1234567"}));
    EXPECT_EQ(entries(), (std::vector<std::string>{"1234567 x1"}));
    EXPECT_EQ(recorder->count(QS_PICK_SELECTION_CHANGED), 1);
    EXPECT_EQ(recorder->lastLine.m_partNo, "9746686");
}

TEST_F(PickListPage, RemovingTheFirstAndThirdOfThreeKeepsTheSecond)
{
    for (const char* partNo : {"1111111", "2222222", "3333333"})
        pick(makeLine(5, 1, 1, partNo));
    select({0, 2});
    QTest::keyClick(page->List(), Qt::Key_Delete);
    EXPECT_EQ(pickedPartNumbers(), (std::vector<std::string>{"2222222"}));
    EXPECT_EQ(entries(), (std::vector<std::string>{"2222222 x1"}));
    EXPECT_EQ(recorder->count(QS_PICK_SELECTION_CHANGED), 2);
}

TEST_F(PickListPage, CommandsAreOfferedOnlyWhenTheyHaveSomethingToWorkOn)
{
    struct Case {
        int message;
        long withoutEntries, withEntries;
    };
    const std::vector<Case> cases = {
        {WM_APP_DETAILS_UI, 0, 1},   {WM_APP_PICK_TOGGLE_UI, 0, 1},  {WM_APP_COPY_UI, 0, 1},
        {WM_APP_CUT_UI, 0, 1},       {WM_APP_GOTO_SECTION_UI, 0, 1}, {WM_APP_FILE_SAVE_UI, 0, 1},
        {WM_APP_FILE_OPEN_UI, 1, 1}, {WM_APP_PASTE_UI, 0, 0},        {WM_APP_UNDO_UI, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(page->OnPageMessage(c.message, 0), c.withoutEntries) << c.message;
    pick(makeLine(5, 1, 1, "1111111"));
    select({0});
    for (const Case& c : cases)
        EXPECT_EQ(page->OnPageMessage(c.message, 0), c.withEntries) << c.message;
}

TEST_F(PickListPage, CutThenUndoBringsTheLinesBackOnlyForTheAppliedCatalogue)
{
    doc->SetVehicle(1, 1990, "ArvoJ", -1, "");
    pick(makeLine(5, 1, 1, "1111111"));
    pick(makeLine(5, 1, 2, "2222222"));
    select({0, 1});
    page->OnPageMessage(WM_APP_CUT, 0);
    EXPECT_TRUE(pickList.IsEmpty());
    EXPECT_EQ(doc->GetLineBufferSize(), 2u);
    EXPECT_EQ(page->OnPageMessage(WM_APP_UNDO_UI, 0), 1);

    page->OnPageMessage(WM_APP_UNDO, 0);
    EXPECT_EQ(pickedPartNumbers(), (std::vector<std::string>{"1111111", "2222222"}));
    EXPECT_EQ(entries().size(), 2u);
    EXPECT_EQ(page->OnPageMessage(WM_APP_UNDO_UI, 0), 0) << "the buffer is no longer in cut mode";

    // Cut lines of another catalogue than the applied one cannot be put back.
    select({0});
    page->OnPageMessage(WM_APP_CUT, 0);
    doc->SetVehicle(2, 1990, "DalenJ", -1, "");
    EXPECT_EQ(page->OnPageMessage(WM_APP_UNDO_UI, 0), 0);
}

TEST_F(PickListPage, PasteAddsTheCopiedLinesAsPicks)
{
    pick(makeLine(5, 1, 1, "1111111", 2));
    select({0});
    page->OnPageMessage(WM_APP_COPY_TEXT, 0);
    EXPECT_EQ(doc->GetLineBufferSize(), 1u);
    EXPECT_EQ(page->OnPageMessage(WM_APP_PASTE_UI, 0), 1);
    page->OnPageMessage(WM_APP_PASTE, 0);
    // A part number already picked gets a higher quantity: still one entry.
    EXPECT_EQ(entries().size(), 1u);
    EXPECT_GE(recorder->count(QS_PICKLIST_CHANGED), 1);
}

TEST_F(PickListPage, TheLineTextIsEditedThroughThePromptAndCancelKeepsIt)
{
    CKVOTextline line = makeLine(5, 1, 1, "1111111");
    line.m_supplDesc = "Winter";
    pick(line);
    pick(makeLine(5, 1, 1, "1111111")); // the same line picked twice: both items take the text
    select({0});

    dialogs->answer("prompt", std::nullopt);
    EXPECT_EQ(page->OnPageMessage(WM_APP_EDIT_PICK_TEXT, 0), 0);
    EXPECT_EQ(pickList.Items().front()->m_supplDesc, "Winter");

    dialogs->answer("prompt", "Summer tyres");
    select({0});
    EXPECT_EQ(page->OnPageMessage(WM_APP_EDIT_PICK_TEXT, 0), 1);
    for (const auto& item : pickList.Items())
        EXPECT_EQ(item->m_supplDesc, "Summer tyres");
    EXPECT_EQ(page->List()->Line(0)->m_supplDesc, "Summer tyres");
}

TEST_F(PickListPage, GoToSectionSendsTheCaretLine)
{
    pick(makeLine(5, 2, 4, "9746686"));
    select({0});
    page->OnPageMessage(WM_APP_GOTO_SECTION, 0);
    ASSERT_EQ(recorder->count(QS_GOTO_OBJECT), 1);
    EXPECT_EQ(recorder->lastLine.m_section, 2);
    EXPECT_EQ(recorder->lastLine.m_lineNo, 4);
}

TEST_F(PickListPage, SavedFileReadsBackWithEplcatAndYesClearsTheListAndTitle)
{
    CKVOTextline line = makeLine(5, 1, 3, "9746686", 2);
    line.m_supplDesc = "Front";
    pick(line);
    const fs::path file = sample.appDir / "order";
    dialogs->answer("save", file.string());
    messages->answer(Answer::No);
    ASSERT_TRUE(page->SavePickList());
    EXPECT_EQ(page->FileTitle(), "order.epl");
    EXPECT_EQ(page->GetPrintTitle(), "order.epl");
    EXPECT_EQ(boxIds(), (std::vector<std::uint32_t>{1357}));

    const auto result =
        vantor::testing::runProgram(vantor::testing::program("eplcat"), {(sample.appDir / "order.epl").string()});
    ASSERT_EQ(result.exit, 0);
    EXPECT_EQ(result.out, "language \"ENG\"\n"
                          "1: CatNo=1 GroupNo=5 GroupName=\"5\" SectionNo=1 LineNo=3 Pos=\"3\" PartNo=\"9746686\" "
                          "Quantity=\"1\" Dots=\"\" Description=\"Part 9746686\" Usage=\"\" SupplDesc=\"Front\" "
                          "AllNotes=\"\" OrderQuantity=2\n");

    dialogs->answer("save", (sample.appDir / "again.epl").string());
    messages->answer(Answer::Yes);
    ASSERT_TRUE(page->SavePickList());
    EXPECT_TRUE(pickList.IsEmpty());
    EXPECT_EQ(page->List()->Model().rowCount(), 0);
    EXPECT_EQ(page->FileTitle(), "");
}

TEST_F(PickListPage, AFailedSaveIsReportedKeepsTheListAndAsksNothingMore)
{
    pick(makeLine(5, 1, 1, "1111111"));
    writeFile(sample.appDir / "afile", "x");
    dialogs->answer("save", (sample.appDir / "afile" / "list.epl").string()); // its folder is a file
    messages->answer(Answer::Ok);
    EXPECT_FALSE(page->SavePickList());
    const auto records = messages->records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_FALSE(records[0].stringId.has_value());
    EXPECT_NE(records[0].text.find("list.epl"), std::string::npos);
    EXPECT_EQ(pickList.GetCount(), 1u);
    EXPECT_EQ(page->FileTitle(), "");
}

TEST_F(PickListPage, OpeningWithNoAddsTheQuantitiesAndWithYesReplacesTheList)
{
    CKVOPickList onFile;
    onFile.AddItem(makeLine(5, 1, 3, "9746686", 4));
    onFile.AddItem(makeLine(3, 1, 1, "5555555", 1));
    const fs::path file = sample.appDir / "stock.epl";
    ASSERT_TRUE(SavePickListFile(file, onFile, "ENG"));

    pick(makeLine(5, 1, 3, "9746686", 1));
    dialogs->answer("open", file.string());
    messages->answer(Answer::No);
    page->OnPageMessage(WM_APP_FILE_OPEN, 0);
    EXPECT_EQ(boxIds(), (std::vector<std::uint32_t>{1322}));
    EXPECT_EQ(entries(), (std::vector<std::string>{"9746686 x5", "5555555 x1"}));
    EXPECT_EQ(page->FileTitle(), "stock.epl");

    dialogs->answer("open", file.string());
    messages->answer(Answer::Yes);
    page->OpenPickList();
    EXPECT_EQ(entries(), (std::vector<std::string>{"9746686 x4", "5555555 x1"}));
}

TEST_F(PickListPage, ACancelledDialogOrABadFileLeavesTheListAsItWas)
{
    pick(makeLine(5, 1, 1, "1111111", 2));
    dialogs->answer("open", std::nullopt);
    page->OpenPickList();
    EXPECT_TRUE(messages->records().empty());

    CKVOPickList one;
    one.AddItem(makeLine(5, 1, 1, "2222222"));
    const std::string good = BuildPickListFile(one, "ENG");
    const std::vector<std::pair<const char*, std::string>> bad = {
        {"empty", ""},
        {"text", "Not a pick list at all"},
        {"cut short", good.substr(0, good.size() / 2)},
        {"no end field", good.substr(0, good.size() - 4)},
        {"start field missing", good.substr(4)},
        {"bad digits", "2FF0" + std::string("zz")},
    };
    for (const auto& [name, bytes] : bad) {
        const fs::path file = sample.appDir / (std::string(name) + ".epl");
        writeFile(file, bytes);
        dialogs->answer("open", file.string());
        messages->answer(Answer::Ok);
        page->OpenPickList();
        EXPECT_EQ(boxIds().back(), 1323u) << name;
        EXPECT_EQ(entries(), (std::vector<std::string>{"1111111 x2"})) << name;
    }
    // 1322 was never asked: the file is checked first.
    for (std::uint32_t id : boxIds())
        EXPECT_EQ(id, 1323u);
    EXPECT_EQ(page->FileTitle(), "");
}

TEST_F(PickListPage, TheListIsRegisteredInTheDocumentAndTheEndOfThePageClearsThePickList)
{
    EXPECT_EQ(doc->GetPickListControl(), page->List());
    pick(makeLine(5, 1, 1, "1111111"));
    sheet.reset();
    EXPECT_TRUE(pickList.IsEmpty());
    EXPECT_EQ(doc->GetPickListControl(), nullptr);
}

TEST_F(PickListPage, VehicleResetAsksToClearAndPickListChangesRefresh)
{
    pickList.PublishItem(makeLine(5, 1, 1, "1111111"));
    recorder->querySiblings(QS_PICKLIST_CHANGED, 0L);
    EXPECT_EQ(entries(), (std::vector<std::string>{"1111111 x1"}));
    messages->answer(Answer::No);
    recorder->querySiblings(QS_VEHICLE_RESET, 1L);
    EXPECT_EQ(pickList.GetCount(), 1u);
    messages->answer(Answer::Yes);
    recorder->querySiblings(QS_VEHICLE_RESET, 1L);
    EXPECT_TRUE(pickList.IsEmpty());
    EXPECT_EQ(boxIds(), (std::vector<std::uint32_t>{1357, 1357}));
    recorder->querySiblings(QS_RELOAD);
    EXPECT_EQ(recorder->count(QS_PICKLIST_RELOADED), 1);
}

TEST_F(PickListPage, TheListAndItsHeaderStandClearOfEverythingElse)
{
    sheet->resize(820, 640);
    QTest::qWait(1);
    // The pages' common default button has no command here: Enter still finds it, but it is not
    // shown over the list.
    QWidget* button = page->GetDlgItem(1065);
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->isVisibleTo(page));
    EXPECT_EQ(testing::overlappingControls(*page), std::vector<std::string>{});
    EXPECT_EQ(testing::controlsUnderHeaders(*page), std::vector<std::string>{});
}

} // namespace
} // namespace kvo::ui
