// The illustration page on the small sample with the recording viewer control: the part lines of
// section 5/1 of the Arvo catalogue, the picture search over fixture trees, the hotspot and line
// linkage and what the page publishes in the value store.
#include "page_fixture.h"

#include "pages/illustration_page.h"
#include "lists/list_ctrl.h"
#include "lists/pick_ctrl.h"
#include "framework/property_sheet.h"
#include "framework/template_dialog.h"

#include "core/catalogue_database.h"
#include "core/notes.h"
#include "core/notes_database.h"
#include "core/document_services.h"
#include "core/search_records.h"

#include "base/format.h"
#include "com/variant.h"
#include "core/kvo_value_store_client.h"
#include "core/language_texts.h"
#include "core/tests/fake_value_store.h"
#include "testing/run_program.h"
#include "testing/test_prefix.h"

#include <QApplication>
#include <QDate>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace kvo::ui {
namespace {

namespace fs = std::filesystem;

// The fixture registers the recording viewer in the test prefix with regsvr32 and points
// VANTOR_LUMEN_LOG at a log file in the prefix. It roots the image tree at
// drive_c/TOVI/KVO/IMAGES, which the page names C:\TOVI\KVO\IMAGES.
class IllustrationPage : public testing::PageFixture {
protected:
    void beforeOpen() override
    {
        const auto result = vantor::testing::runProgram(
            vantor::testing::program("regsvr32"),
            {"/s", (vantor::testing::buildDir() / "tests" / "RecordingLumen.OCX").string()});
        // A fatal assertion here returns only from this method, so a failed registration shows up
        // here and again in the tests' own checks.
        ASSERT_EQ(result.exit, 0);
        m_log = vantor::testing::prefix() / "lumen.log";
        ::setenv("VANTOR_LUMEN_LOG", m_log.c_str(), 1);
        imageRoot = vantor::testing::prefix() / "drive_c" / "TOVI" / "KVO" / "IMAGES";
    }
    void SetUp() override
    {
        PageFixture::SetUp();
        // A fake store behind a client named "KVO", so each test can read the store's log of puts
        // and deletes.
        store = std::make_shared<kvo::testing::FakeValueStore>();
        client = std::make_unique<CKVOValueStoreClient>("KVO");
        client->AttachStore(store);
        page = new CPartsPageIllustration;
        CPartsPageIllustration::Host host;
        host.pickList = &pickList;
        // The page reaches the store only through this getter, which reads the fixture's client at
        // each call.
        host.valueStore = [this] { return client.get(); };
        page->SetHost(std::move(host));
        addPage(page);
    }
    // The page is torn down first, while the client it reaches through the host still exists, and
    // only then is the client released.
    void TearDown() override
    {
        PageFixture::TearDown();
        client.reset();
        ::unsetenv("VANTOR_LUMEN_LOG");
    }

    // The recording control's calls since the last clear, one per line.
    std::vector<std::string> calls() const
    {
        // The log is read afresh at each call. Without a file the result is empty.
        std::vector<std::string> lines;
        std::ifstream in(m_log);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    // Only the calls whose member is one of `members`.
    std::vector<std::string> callsOf(std::initializer_list<std::string> members) const
    {
        std::vector<std::string> out;
        for (const std::string& line : calls())
            for (const std::string& member : members)
                if (line.rfind(member + "\t", 0) == 0)
                    out.push_back(line);
        return out;
    }
    // appendCallLine creates the file again with the next call, so only calls made after this are
    // read.
    void clearCalls() const { fs::remove(m_log); }

    void touchFile(const fs::path& relative) const
    {
        fs::create_directories((imageRoot / relative).parent_path());
        // Creates the parent folders too. The file holds a single "x".
        std::ofstream(imageRoot / relative) << "x";
    }

    // Section 5/1 of catalogue 1 ("Brakes"), whose first line is part 9746686.
    void loadBrakes()
    {
        doc->SetVehicle(1, 1990, "TOVI Arvo", -1, "");
        // The section's image file exists before SetSection, so the load finds a picture; the
        // hotspot tests assert PictureLoaded.
        touchFile("AB/AB1234.QZM");
        doc->SetSection(5, "Brakes", "05", 1, "AB1234", "Discs", "Brakes - front discs");
        page->LoadSection();
        // A failure here returns only from loadBrakes, and the calling test then goes on.
        ASSERT_GT(page->PartList()->Model().rowCount(), 0);
    }

    // Entries of the fake store's log that contain the name anywhere in them.
    std::vector<std::string> storeLog(const std::string& name) const
    {
        std::vector<std::string> out;
        for (const std::string& entry : store->log)
            if (entry.find(name) != std::string::npos)
                out.push_back(entry);
        return out;
    }

    fs::path imageRoot;
    std::shared_ptr<kvo::testing::FakeValueStore> store;
    std::unique_ptr<CKVOValueStoreClient> client;
    CPartsPageIllustration* page = nullptr;

private:
    fs::path m_log;
};

// Each case leaves only its own files. Case 1 shows the KVO subfolder winning at the same
// extension. Cases 2 and 3 show a CGM or QZM in the plain folder winning over a TIF in the KVO
// folder, so the extension is weighed before the folder. Case 4 shows a lower-case file found and
// loaded under an upper-case path. Case 5 shows a one-character number using a one-character
// folder.
TEST_F(IllustrationPage, PictureSearchTakesTheFirstCandidateByExtensionThenFolder)
{
    const std::string root = "C:\\TOVI\\KVO\\IMAGES";
    ASSERT_EQ(page->ImagePath(), root);
    const struct {
        std::vector<std::string> files;
        std::string image;
        std::string loaded;
    } cases[] = {
        {{"AB/AB1234.CGM", "KVO/AB/AB1234.CGM"}, "AB1234", root + "\\KVO\\AB\\AB1234.CGM"},
        {{"KVO/AB/AB1234.TIF", "AB/AB1234.CGM"}, "AB1234", root + "\\AB\\AB1234.CGM"},
        {{"AB/AB1234.QZM", "KVO/AB/AB1234.TIF"}, "AB1234", root + "\\AB\\AB1234.QZM"},
        {{"AB/ab1234.tif"}, "AB1234", root + "\\AB\\AB1234.TIF"},
        {{"A/A.QZM"}, "A", root + "\\A\\A.QZM"},
    };
    for (const auto& c : cases) {
        // All three trees are cleared each round, so an earlier case's files cannot win.
        fs::remove_all(imageRoot / "AB");
        fs::remove_all(imageRoot / "A");
        fs::remove_all(imageRoot / "KVO");
        for (const std::string& file : c.files)
            touchFile(file);
        clearCalls();
        page->ShowPicture(c.image);
        // The message the viewer is given is text 1364 with the image number filled in.
        const std::string message = vantor::formatText(LoadString(1364), {c.image});
        // The load comes first and then the size button call, which is shown with its second
        // argument True once a picture loaded.
        EXPECT_EQ(callsOf({"LoadImageFile", "SetSizeButtonVisibility"}),
                  (std::vector<std::string>{"LoadImageFile\t" + c.loaded + "\t" + message,
                                            "SetSizeButtonVisibility\tFalse\tTrue"}))
            << c.files.front();
        EXPECT_TRUE(page->PictureLoaded());
    }
}

// Each of these numbers loads an empty path with a message and hides the size button (second
// argument False). BLANK gets text 1365 with no number, and the others text 1363 with the number.
TEST_F(IllustrationPage, NoPictureForBlankMissingOrPathLikeImageNumbers)
{
    // A file where the path-like number would lead must not be found.
    touchFile("../../etc/passwd.CGM");
    const struct {
        std::string image;
        std::string message;
    } cases[] = {
        {"BLANK", LoadString(1365)},
        {"ZZ9999", vantor::formatText(LoadString(1363), {"ZZ9999"})},
        {"../../etc/passwd", vantor::formatText(LoadString(1363), {"../../etc/passwd"})},
        {"..\\x", vantor::formatText(LoadString(1363), {"..\\x"})},
    };
    for (const auto& c : cases) {
        clearCalls();
        page->ShowPicture(c.image);
        EXPECT_EQ(callsOf({"LoadImageFile", "SetSizeButtonVisibility"}),
                  (std::vector<std::string>{"LoadImageFile\t\t" + c.message, "SetSizeButtonVisibility\tFalse\tFalse"}))
            << c.image;
        EXPECT_FALSE(page->PictureLoaded());
    }
    // Without a picture, touches call nothing.
    clearCalls();
    // With no picture loaded, a touch sends the viewer no calls at all.
    page->OnHotspotTouched("1", 0, 0);
    EXPECT_TRUE(calls().empty());
}

TEST_F(IllustrationPage, TextHelpers)
{
    // The pairs pin the edge cases as shown: a trailing comma gets no space, a comma already
    // followed by a space is kept, "A,B" stays as it is, and empty or comma-free text is
    // unchanged.
    const std::pair<std::string, std::string> commas[] = {
        {"BOLT,M8,10", "BOLT, M8, 10"}, {"BOLT, M8", "BOLT, M8"}, {"A,B", "A,B"}, {"AB, ,C", "AB, ,C"},
        {"AB, C,D", "AB, C, D"},        {"AB,C,", "AB, C,"},      {"", ""},       {"NO COMMA", "NO COMMA"},
    };
    for (const auto& [in, out] : commas) {
        std::string text = in;
        SpaceAfterCommas(text);
        EXPECT_EQ(text, out) << in;
    }
    // A leading space is read past, as " 1" gives 1. Text that is not a positive number ("A/R",
    // "0", "", "-3") gives 1.
    const std::pair<std::string, int> quantities[] = {{"4", 4}, {" 1", 1}, {"A/R", 1}, {"0", 1}, {"", 1}, {"-3", 1}};
    for (const auto& [text, value] : quantities)
        EXPECT_EQ(OrderQuantityOf(text), value) << text;
}

// One load sets the heading text and font, fills the lines and their part requests, and writes the
// value store. The store gets one put of Nav/Object with the first line's function code, no put of
// the context list, and one delete.
TEST_F(IllustrationPage, LoadSectionFillsHeadingLinesAndPublishesTheFirstObjectOnce)
{
    loadBrakes();
    EXPECT_EQ(page->Heading()->text().toStdString(), "Brakes - front discs");
    // Height 20 is the font's cell (ascent plus descent), as Windows reads a positive height.
    const QFontMetricsF heading(page->Heading()->font());
    // The tolerance absorbs the rounding of font metrics.
    EXPECT_NEAR(heading.ascent() + heading.descent(), 20.0, 1.0);
    EXPECT_TRUE(page->Heading()->font().bold());
    const CKVOTextline* first = page->Line(0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->m_partNo, "9746686");
    EXPECT_EQ(page->PartList()->PartRequests().front().partKey, "9746686");
    for (int i = 0; i < page->PartList()->Model().rowCount(); ++i) {
        const CKVOTextline* line = page->Line(i);
        EXPECT_GE(line->m_orderQuantity, 1);
        // Every line has an order quantity of at least 1 and no "<1" left in its usage text.
        EXPECT_EQ(line->m_usage.find("<1"), std::string::npos) << line->m_usage;
    }
    const auto puts = storeLog("put KVO/Context/Nav/Object=");
    ASSERT_EQ(puts.size(), 1u);
    EXPECT_EQ(puts.front(), "put KVO/Context/Nav/Object=" + std::to_string(first->m_functionCode));
    // The load never writes the context list itself.
    EXPECT_TRUE(storeLog("put KVO/Context=").empty());
    // No line is selected after the load: the selection's handling removed the key.
    EXPECT_EQ(storeLog("delete KVO/Context/Nav/Object").size(), 1u);
    EXPECT_EQ(page->PartList()->GetSelectedItems(), std::vector<int>{});
}

// A heading longer than its field shows its start, the words that name the section, after a load
// and after a reload.
TEST_F(IllustrationPage, ALongHeadingShowsItsStart)
{
    // The sheet is resized and the event loop run once before the load, so the field has its real
    // width when the page positions the cursor.
    const std::string heading = "Police and taxi version - front brake discs, calipers, pads and the wear "
                                "sensors of the heavy-duty brake package for the long-wheelbase estate";
    doc->SetVehicle(1, 1990, "TOVI Arvo", -1, "");
    doc->SetSection(5, "Brakes", "05", 1, "AB1234", "Discs", heading);
    sheet->resize(800, 600);
    QTest::qWait(1);
    page->LoadSection();
    QLineEdit* field = page->Heading();
    ASSERT_EQ(field->text().toStdString(), heading);
    // The text must overflow the field, or a cursor at 0 would prove nothing.
    ASSERT_GT(field->fontMetrics().horizontalAdvance(field->text()), field->width());
    EXPECT_EQ(field->cursorPosition(), 0);
    field->setCursorPosition(static_cast<int>(heading.size()));
    // After the cursor is moved to the end, the reload must bring the start back into view.
    recorder->querySiblings(QS_RELOAD); // a language switch reloads the page
    EXPECT_EQ(field->cursorPosition(), 0);
}

// A single match is selected and scrolled into view, and the viewer marks the touched hotspot with
// 2 after setting them all to 1. Two matches only highlight their lines and leave the list
// unscrolled. Ids that differ by a space or a leading zero match nothing.
TEST_F(IllustrationPage, HotspotSelectsOrHighlightsItsLines)
{
    // A list lower than the lines below the top index it is given, so that the list can scroll
    // there: about a dozen lines in view.
    sheet->resize(800, 420);
    loadBrakes();
    CKVOListCtrl* list = page->PartList();
    ASSERT_GE(list->Model().rowCount(), 21);
    ASSERT_TRUE(page->PictureLoaded());
    // Every line gets a unique "pN" position, the listed lines get "12", and the list goes back to
    // the top before each touch.
    auto setPositions = [&](std::initializer_list<int> twelve) {
        for (int i = 0; i < list->Model().rowCount(); ++i)
            page->Line(i)->m_position = "p" + std::to_string(i);
        for (int i : twelve)
            page->Line(i)->m_position = "12";
        list->scrollToTop();
    };
    // The row at the viewport's top-left corner, that is, the first row in view.
    auto top = [&] { return list->indexAt(QPoint(1, 1)).row(); };

    setPositions({20});
    clearCalls();
    page->OnHotspotTouched("12", 0, 0);
    EXPECT_EQ(list->GetSelectedItems(), std::vector<int>{20});
    EXPECT_EQ(top(), 12);
    EXPECT_EQ(callsOf({"SetAllHotspotStates", "SetHotspotState"}),
              (std::vector<std::string>{"SetAllHotspotStates\t1", "SetHotspotState\t12\t2"}));

    setPositions({3, 5});
    clearCalls();
    page->OnHotspotTouched("12", 0, 0);
    EXPECT_TRUE(list->GetSelectedItems().empty());
    EXPECT_EQ(top(), 0);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(page->Line(i)->m_highlight, (i == 3 || i == 5) ? 1 : 0) << i;

    for (const char* id : {"12 ", "012"}) {
        clearCalls();
        page->OnHotspotTouched(id, 0, 0);
        // Only the reset to 1 is sent, because no line's position equals the touched id exactly.
        EXPECT_EQ(callsOf({"SetAllHotspotStates", "SetHotspotState"}),
                  (std::vector<std::string>{"SetAllHotspotStates\t1"}))
            << id;
    }
}

TEST_F(IllustrationPage, AClickOnTheLineATouchSelectedMakesItTheUsersChoice)
{
    loadBrakes();
    CKVOListCtrl* list = page->PartList();
    ASSERT_GE(list->Model().rowCount(), 4);
    for (int i = 0; i < list->Model().rowCount(); ++i)
        page->Line(i)->m_position = "p" + std::to_string(i);
    page->Line(2)->m_position = "12";
    page->Line(2)->m_partNo = "X9746686";
    page->Line(3)->m_partNo = "1234";
    auto puts = [&] { return storeLog("put KVO/Context/Nav/PartNum=").size(); };
    auto partNum = [&] {
        const auto it = store->values.find("KVO/Context/Nav/PartNum");
        return it == store->values.end() ? std::string() : vantor::com::toText(it->second);
    };

    // The touch selects the line quietly.
    store->log.clear();
    page->OnHotspotTouched("12", 0, 0);
    ASSERT_EQ(list->GetSelectedItems(), std::vector<int>{2});
    EXPECT_EQ(puts(), 0u);
    EXPECT_EQ(partNum(), "");

    // A click on the selected line changes no selection, yet the line is the user's now.
    const auto centreOf = [&](int row) { return list->visualRect(list->model()->index(row, 0)).center(); };
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centreOf(2));
    EXPECT_EQ(list->GetSelectedItems(), std::vector<int>{2});
    EXPECT_EQ(partNum(), "9746686");
    EXPECT_EQ(puts(), 1u);

    // A click that moves the selection publishes the new line once.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centreOf(3));
    EXPECT_EQ(list->GetSelectedItems(), std::vector<int>{3});
    EXPECT_EQ(partNum(), "1234");
    EXPECT_EQ(puts(), 2u);
}

// Lines with a check box are made plain parts with unique numbers, "99900" plus the row, so each
// tick gives one pick item. The click on the first such line's box must move the selection there
// and check only that line.
TEST_F(IllustrationPage, AClickOnAnotherLinesCheckBoxPicksExactlyThatLine)
{
    loadBrakes();
    CKVOListCtrl* list = page->PartList();
    std::vector<int> partLines;
    for (int i = 0; i < list->Model().rowCount(); ++i) {
        CKVOTextline* line = page->Line(i);
        if (!line || line->m_partNo.empty() || !list->ShowsCheckBox(i))
            continue;
        // Plain parts: a tick picks them at once, without the choice of replacements.
        line->m_replacementParts = 0;
        line->m_exchPart.clear();
        line->m_partNo = "99900" + std::to_string(i);
        partLines.push_back(i);
    }
    ASSERT_GE(partLines.size(), 2u);
    const int selected = partLines.back(), clicked = partLines.front();
    list->SetCurSel(selected);
    ASSERT_EQ(list->GetCurrentIndex(), selected);
    // The row's rectangle is widened to the viewport's left edge before the list computes where
    // its check box lies.
    const auto boxOf = [&](int row) {
        QRect item = list->visualRect(list->Model().index(row));
        item.setLeft(0);
        return list->OnGetCheckPosition(item).center();
    };

    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, boxOf(clicked));
    EXPECT_EQ(list->GetCurrentIndex(), clicked);
    EXPECT_EQ(list->GetSelectedItems(), std::vector<int>{clicked});
    EXPECT_TRUE(list->GetCheck(clicked));
    EXPECT_FALSE(list->GetCheck(selected));
    ASSERT_EQ(pickList.GetCount(), 1u);
    EXPECT_EQ(pickList.Items().front()->m_partNo, page->Line(clicked)->m_partNo);
}

TEST_F(IllustrationPage, SelectingALineSetsItsHotspotAndTheContextItems)
{
    loadBrakes();
    CKVOListCtrl* list = page->PartList();
    CKVOTextline* line = page->Line(1);
    const struct {
        std::string partNo, position;
        std::int32_t object;
        std::string objectValue, partValue; // "" = removed
        std::vector<std::string> hotspotCalls;
    } cases[] = {
        {"X9746686", "7", 123, "123", "9746686", {"SetAllHotspotStates\t1", "SetHotspotState\t7\t2"}},
        {"9746686", "", 0, "", "9746686", {"SetAllHotspotStates\t1"}},
        {"", "3", 100000, "", "", {"SetAllHotspotStates\t1", "SetHotspotState\t3\t2"}},
        {"1234", "3", 99999, "99999", "1234", {"SetAllHotspotStates\t1", "SetHotspotState\t3\t2"}},
    };
    for (const auto& c : cases) {
        line->m_partNo = c.partNo;
        line->m_position = c.position;
        line->m_functionCode = c.object;
        // Clearing the selection first makes each SetCurSel(1) a change, so the selection handling
        // runs.
        list->SetCurSel(-1);
        clearCalls();
        store->log.clear();
        list->SetCurSel(1);
        EXPECT_EQ(callsOf({"SetAllHotspotStates", "SetHotspotState"}), c.hotspotCalls) << c.partNo;
        auto value = [&](const std::string& name) {
            const auto it = store->values.find("KVO/Context/" + name);
            return it == store->values.end() ? std::string() : vantor::com::toText(it->second);
        };
        EXPECT_EQ(value("Nav/Object"), c.objectValue) << c.partNo;
        EXPECT_EQ(value("Nav/PartNum"), c.partValue) << c.partNo;
    }
    // Both names are listed in the context while set; no selection removes both.
    line->m_partNo = "X1";
    line->m_functionCode = 5;
    list->SetCurSel(-1);
    list->SetCurSel(1);
    // The context entry's text lists the names of the items currently set.
    const std::string context = vantor::com::toText(store->values["KVO/Context"]);
    EXPECT_NE(context.find("Nav/Object"), std::string::npos);
    EXPECT_NE(context.find("Nav/PartNum"), std::string::npos);
    list->SetCurSel(-1);
    EXPECT_EQ(store->values.count("KVO/Context/Nav/Object"), 0u);
    EXPECT_EQ(store->values.count("KVO/Context/Nav/PartNum"), 0u);
}

// Section 99 with the image BLANK gives no lines. The tab decides the page's answers: item type 0
// and an empty but successful GetItems on tab 0, item type 3 and a failing GetItems on tab 2, and
// the pick-list view on tab 1.
TEST_F(IllustrationPage, EmptySectionAndPageBaseAnswers)
{
    doc->SetVehicle(1, 1990, "TOVI Arvo", -1, "");
    doc->SetSection(5, "Brakes", "05", 99, "BLANK", "None", "Nothing");
    page->LoadSection();
    EXPECT_EQ(page->PartList()->Model().rowCount(), 0);
    EXPECT_FALSE(page->CanPrint());
    std::vector<const CObject*> items;
    EXPECT_TRUE(page->GetItems(items));
    EXPECT_TRUE(items.empty());
    EXPECT_FALSE(page->IsPickListView());
    EXPECT_EQ(page->GetItemType(), 0);
    page->Tabs()->setCurrentIndex(2);
    EXPECT_EQ(page->GetItemType(), 3);
    EXPECT_FALSE(page->GetItems(items));
    page->Tabs()->setCurrentIndex(1);
    EXPECT_TRUE(page->IsPickListView());
}

TEST_F(IllustrationPage, LayoutAndViewerSize)
{
    sheet->resize(820, 640);
    QTest::qWait(1);
    // For example, with cx 800 and a viewer at left 4: x0 is 408, the tabs are 388 wide, and the
    // list stands at 416 with a width of 372, 8 pixels inside the tabs on each side.
    const int cx = page->width(), cy = page->height();
    QWidget* viewer = page->GetDlgItem(1064);
    QWidget* button = page->GetDlgItem(1200);
    const int left = viewer->x();
    EXPECT_EQ(viewer->width(), cx / 2);
    const int x0 = cx / 2 + left + 4;
    EXPECT_EQ(page->Tabs()->x(), x0);
    EXPECT_EQ(page->Tabs()->width(), cx - 4 - x0);
    EXPECT_EQ(page->PartList()->x(), x0 + 8);
    EXPECT_EQ(page->PartList()->width(), cx - 4 - x0 - 16);
    EXPECT_EQ(page->PartList()->height(), cy - page->PartList()->y() - 12);
    // The tabs stand level with the picture and the lists (under their column headers) right below
    // them: the height beside the picture is the lists', with no empty band above the tabs.
    EXPECT_EQ(page->Tabs()->y(), viewer->y());
    EXPECT_LE(page->PartList()->y(), page->Tabs()->y() + page->Tabs()->sizeHint().height() + kHeaderHeightAbove + 8);
    // The heading leaves room for the two buttons and 16 pixels. The button with id 1200 sits 4
    // pixels from the right edge, and the show-all-lines button sits 4 pixels to its left.
    EXPECT_EQ(page->Heading()->width(), cx - 2 * button->width() - 16);
    EXPECT_EQ(button->x(), cx - 4 - button->width());
    EXPECT_EQ(page->ShowAllLinesButton()->x(), cx - 8 - 2 * button->width());
    const int tabsTop = page->Tabs()->y();
    // Each notes control sits at a fixed offset below the top of the tabs plus 8. These are the
    // same ids pane 2 shows in the ShowPane test.
    const int offsets[] = {20, 44, 128, 186, 210, 294};
    const int ids[] = {1084, 1087, 1067, 1085, 1089, 1068};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(page->GetDlgItem(ids[i])->y(), tabsTop + 8 + offsets[i]) << ids[i];
    // Nothing covers anything else on any pane: the lists' headers stand below the row of tabs.
    for (int pane : {0, 1, 2}) {
        page->ShowPane(pane);
        EXPECT_EQ(testing::overlappingControls(*page), std::vector<std::string>{}) << "pane " << pane;
    }
    page->ShowPane(0);

    // Enlarging stretches the viewer to the tabs' right edge and hides the tabs and the list.
    // Shrinking ends the viewer 4 pixels before the tabs. Each call tells the viewer the new state
    // as the size button's first argument.
    clearCalls();
    page->OnSetViewerSize(true);
    EXPECT_EQ(viewer->width(), page->Tabs()->x() + page->Tabs()->width() - left);
    EXPECT_TRUE(page->Tabs()->isHidden());
    EXPECT_TRUE(page->PartList()->isHidden());
    page->OnSetViewerSize(false);
    EXPECT_EQ(viewer->width(), page->Tabs()->x() - left - 4);
    EXPECT_FALSE(page->Tabs()->isHidden());
    EXPECT_FALSE(page->PartList()->isHidden());
    EXPECT_EQ(callsOf({"SetSizeButtonVisibility"}), (std::vector<std::string>{"SetSizeButtonVisibility\tTrue\tTrue",
                                                                              "SetSizeButtonVisibility\tFalse\tTrue"}));
}

// Checks the line as the user's click does.
void checkLine(CPartsPageIllustration& page, int index, bool checked)
{
    // The line is selected first, as a click does, and then ticked, and then the page's check
    // handler runs.
    page.PartList()->SetCurSel(index);
    page.PartList()->SetCheck(index, checked);
    page.OnCheckChanged(index);
}

// The pick item takes the part record's description with four spaces and the line's supplementary
// text, and keeps no supplementary text of its own.
TEST_F(IllustrationPage, CheckingALineAddsItsPartAndThePaneFollowsTheLines)
{
    loadBrakes();
    CKVOTextline* first = page->Line(0);
    first->m_supplDesc = "LEFT";
    checkLine(*page, 0, true);
    ASSERT_EQ(pickList.GetCount(), 1u);
    const CKVOTextline& item = *pickList.Items().front();
    EXPECT_EQ(item.m_partNo, "9746686");
    CPartNumberRecord record;
    record.m_partNo = "9746686";
    ASSERT_TRUE(doc->GetCatalogueDatabase()->FindPartNumber(&record));
    EXPECT_EQ(item.m_description, record.m_description + "    LEFT");
    EXPECT_TRUE(item.m_supplDesc.empty());
    EXPECT_EQ(page->PickPane()->Model().rowCount(), 1);
    EXPECT_TRUE(page->PartList()->GetCheck(0));
    EXPECT_TRUE(page->DecrementPickedPart("9746686", true));
    // Only a part that is on the pick list can be decremented.
    EXPECT_FALSE(page->DecrementPickedPart("0000000", true));

    // A second line picked: the pane lists the items in part-line order.
    int other = -1;
    for (int i = page->PartList()->Model().rowCount() - 1; i > 0 && other < 0; --i)
        if (!page->Line(i)->m_partNo.empty() && page->Line(i)->m_partNo != "9746686" &&
            page->Line(i)->m_replacementParts == 0 && page->Line(i)->m_exchPart.empty())
            other = i;
    ASSERT_GT(other, 0);
    checkLine(*page, other, true);
    ASSERT_EQ(page->PickPane()->Model().rowCount(), 2);
    EXPECT_EQ(page->PickPane()->Line(0)->m_partNo, "9746686");
    EXPECT_EQ(page->PickPane()->Line(1)->m_partNo, page->Line(other)->m_partNo);

    // Unchecking removes the pick item.
    checkLine(*page, 0, false);
    EXPECT_EQ(pickList.GetCount(), 1u);
    EXPECT_EQ(page->PickPane()->Model().rowCount(), 1);

    // Delete on the selected entries removes every item of their part numbers.
    page->PartList()->SetCurSel(0);
    // The first line's part is added again, and the same part from another section is published,
    // so Delete must remove items of one number wherever they came from.
    page->AddToPickList("9746686", 1);
    pickList.PublishItem(makeLine(2, 1, 4, "9746686")); // the same part in another section
    page->Tabs()->setCurrentIndex(1);
    page->PickPane()->selectAll();
    // selectAll is repeated after the current index moves, so every row stays selected with row 0
    // current.
    page->PickPane()->setCurrentIndex(page->PickPane()->model()->index(0, 0));
    page->PickPane()->selectAll();
    page->RemoveSelectedPickEntries();
    EXPECT_EQ(pickList.GetCount(), 0u);
    EXPECT_EQ(page->PickPane()->Model().rowCount(), 0);
    EXPECT_FALSE(page->PartList()->GetCheck(other));
}

TEST_F(IllustrationPage, ACheckedLineHandsItsAnsweredPriceToThePickList)
{
    loadBrakes();
    CKVOListCtrl* list = page->PartList();
    std::vector<std::string> asked;
    // The first sender takes part requests and is ignored here. The second records each price
    // request.
    list->SetRequestSenders([](const std::string&) {}, [&](const std::string& key) { asked.push_back(key); });
    list->SendNextPriceRequest(true);
    // The first line's part is asked first; its answer comes back before the next one goes out.
    ASSERT_EQ(asked, std::vector<std::string>{"9746686"});
    // The answer stores the text under the asked part and sends the next request.
    list->OnPriceAnswer("12.50");
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(list->FindPriceText("9746686"), "12.50");

    checkLine(*page, 0, true);
    ASSERT_EQ(pickList.GetCount(), 1u);
    // The check hands the list's answered price text on to the pick list.
    EXPECT_EQ(pickList.GetPartText("9746686"), "12.50");

    // A line whose price is not answered yet leaves no text with the pick list.
    int other = -1;
    for (int i = 1; i < list->Model().rowCount() && other < 0; ++i)
        if (const CKVOTextline* line = page->Line(i); !line->m_partNo.empty() && line->m_partNo != "9746686" &&
                                                      line->m_replacementParts == 0 && line->m_exchPart.empty() &&
                                                      list->FindPriceText(line->m_partNo).empty())
            other = i;
    ASSERT_GT(other, 0);
    checkLine(*page, other, true);
    EXPECT_EQ(pickList.GetCount(), 2u);
    EXPECT_EQ(pickList.GetPartText(page->Line(other)->m_partNo), "");
}

// A line with replacements opens the choice dialog when ticked. The hook cancels it, so the line
// stays unticked and nothing is picked. The hook is reset afterwards so no later dialog is
// answered by it.
TEST_F(IllustrationPage, AReplacedPartOpensTheChoiceAndStaysUncheckedUntilARefresh)
{
    loadBrakes();
    CKVOTextline* line = page->Line(0);
    line->m_replacementParts = 1;
    line->m_replacementList = {"9746686", "1111111"};
    std::vector<std::string> offered;
    TemplateDialog::SetModalHook([&](TemplateDialog&) {
        offered.push_back("asked");
        return IDCANCEL;
    });
    checkLine(*page, 0, true);
    TemplateDialog::SetModalHook(nullptr);
    EXPECT_EQ(offered.size(), 1u);
    EXPECT_FALSE(page->PartList()->GetCheck(0));
    EXPECT_EQ(pickList.GetCount(), 0u);
}

TEST_F(IllustrationPage, ShowPaneShowsOnePane)
{
    loadBrakes();
    const int ids[] = {1062, 1060, 1084, 1087, 1067, 1085, 1089, 1068};
    const struct {
        int pane;
        std::vector<bool> visible; // by ids
    } cases[] = {
        {-1, {false, false, false, false, false, false, false, false}},
        {0, {true, false, false, false, false, false, false, false}},
        {1, {false, true, false, false, false, false, false, false}},
        {2, {false, false, true, true, true, true, true, true}},
    };
    for (const auto& c : cases) {
        // Signals are blocked, so setting the tab does not itself change the pane; std::max turns
        // pane -1 into tab 0.
        page->Tabs()->blockSignals(true);
        page->Tabs()->setCurrentIndex(std::max(0, c.pane));
        page->Tabs()->blockSignals(false);
        page->ShowPane(c.pane);
        for (std::size_t i = 0; i < std::size(ids); ++i)
            EXPECT_EQ(!page->GetDlgItem(ids[i])->isHidden(), c.visible[i]) << c.pane << " " << ids[i];
    }
    // The user-note controls answer only for a selected line.
    page->PartList()->SetCurSel(-1);
    page->ShowPane(2);
    EXPECT_FALSE(page->GetDlgItem(1068)->isEnabled());
    page->PartList()->SetCurSel(0);
    page->ShowPane(2);
    EXPECT_TRUE(page->GetDlgItem(1068)->isEnabled());
}

class IllustrationNotes : public IllustrationPage {
protected:
    void storeSectionNote(const std::string& text) { testing::storeSectionNote(*doc, text); }
    void storeUserNote(const std::string& location, const std::string& text)
    {
        testing::storeUserNote(*doc, location, text);
    }
    std::string storedSection()
    {
        CKVOSectionNote note;
        note.m_catalogue = 1;
        note.m_group = 5;
        note.m_section = 1;
        return doc->GetNotesDatabase()->GetSectionNote(&note) ? note.m_text : "<none>";
    }
    std::string storedUser(const std::string& location, vantor::dao::COleDateTime* date = nullptr)
    {
        CKVOUserNote note;
        note.m_catalogue = 1;
        note.m_group = 5;
        note.m_section = 1;
        note.m_partNo = location;
        if (!doc->GetNotesDatabase()->GetUserNote(&note))
            return "<none>";
        if (date)
            *date = note.m_lastChanged;
        return note.m_text;
    }
    void type(int id, const std::string& text)
    {
        auto* entry = qobject_cast<QPlainTextEdit*>(page->GetDlgItem(id));
        ASSERT_TRUE(entry);
        entry->setPlainText(QString::fromStdString(text));
    }
    std::string lineLocation() const { return "9746686/" + std::to_string(page->Line(0)->m_lineNo); }
};

TEST_F(IllustrationNotes, SectionNoteAppendsWithALineBreakAlways)
{
    // The section note always gets a line break before new text: "old" gives "old\nnew" and
    // "old\n" gives "old\n\nnew". The entry is emptied after each save.
    const std::pair<std::string, std::string> cases[] = {{"old", "old\nnew"}, {"old\n", "old\n\nnew"}};
    for (const auto& [old, expected] : cases) {
        storeSectionNote(old);
        loadBrakes();
        EXPECT_EQ(qobject_cast<QLabel*>(page->GetDlgItem(1087))->text().toStdString(), old);
        type(1067, "new");
        page->SaveSectionNoteEntry();
        EXPECT_EQ(storedSection(), expected);
        EXPECT_TRUE(qobject_cast<QPlainTextEdit*>(page->GetDlgItem(1067))->toPlainText().isEmpty());
    }
}

TEST_F(IllustrationNotes, UserNoteAppendsALineBreakOnlyWhenMissingAndIsStoredUnderTheLine)
{
    // The user note adds a break only when the old text lacks one, so both cases end in
    // "old\nnew".
    const std::pair<std::string, std::string> cases[] = {{"old", "old\nnew"}, {"old\n", "old\nnew"}};
    for (const auto& [old, expected] : cases) {
        loadBrakes();
        storeUserNote(lineLocation(), old);
        page->PartList()->SetCurSel(0);
        page->LoadNotes();
        type(1068, "new");
        page->SaveUserNoteEntry();
        vantor::dao::COleDateTime date;
        EXPECT_EQ(storedUser(lineLocation(), &date), expected);
        const QDate today = QDate::currentDate();
        EXPECT_EQ(QDate(date.GetYear(), date.GetMonth(), date.GetDay()), today);
        // The long date of the catalogue's language, English (United Kingdom).
        const std::string mark =
            LoadString(1380) +
            QLocale(QLocale::English, QLocale::UnitedKingdom).toString(today, QLocale::LongFormat).toStdString() +
            "\n" + expected;
        EXPECT_EQ(page->Line(0)->m_userNote, mark);
    }
}

// With nothing under the line itself, the bare part number's note is shown and marks the tab and
// the button. Saving stores that shown text plus the typed text under the line's location, and the
// bare note stays as it was.
TEST_F(IllustrationNotes, ANoteOfThePartNumberIsShownButTypedTextGoesToTheLine)
{
    // Whatever the sample holds for the part, the bare part number's note is this one.
    storeUserNote("9746686", "bare");
    CKVOUserNote lineNote;
    loadBrakes();
    const std::string location = lineLocation();
    storeUserNote(location, ""); // none under the line itself
    page->PartList()->SetCurSel(0);
    page->LoadNotes();
    EXPECT_EQ(qobject_cast<QLabel*>(page->GetDlgItem(1089))->text().toStdString(), "bare");
    EXPECT_TRUE(page->Tabs()->TabMark(2));
    EXPECT_TRUE(page->GetDlgItem(1200)->isEnabled());
    type(1068, "typed");
    page->SaveUserNoteEntry();
    EXPECT_EQ(storedUser(location), "bare\ntyped");
    EXPECT_EQ(storedUser("9746686"), "bare");

    // Deleting the line's note clears the line's mark.
    CKVOUserNote deleted;
    deleted.m_catalogue = 1;
    deleted.m_group = 5;
    deleted.m_section = 1;
    deleted.m_partNo = location;
    ASSERT_FALSE(page->Line(0)->m_userNote.empty());
    // Deleting the line's note clears that line's mark.
    page->OnNoteDeleted(&deleted);
    EXPECT_TRUE(page->Line(0)->m_userNote.empty());
}

// The tab mark and the button follow whether any note has text, and they are updated on each
// LoadNotes.
TEST_F(IllustrationNotes, TheNotesIndicatorFollowsTheNotes)
{
    storeSectionNote("");
    storeUserNote("9746686", "");
    loadBrakes();
    page->PartList()->SetCurSel(0);
    page->LoadNotes();
    storeUserNote(lineLocation(), "");
    page->LoadNotes();
    EXPECT_FALSE(page->Tabs()->TabMark(2));
    EXPECT_FALSE(page->GetDlgItem(1200)->isEnabled());
    storeSectionNote("x");
    page->LoadNotes();
    EXPECT_TRUE(page->Tabs()->TabMark(2));
    EXPECT_TRUE(page->GetDlgItem(1200)->isEnabled());
}

// A line without a part but with a group and section reference navigates on a tick, to section 3/2
// with no line number and no position. GoBack returns once, to group 5 and the line's number, and
// no message box appears.
TEST_F(IllustrationPage, GoingToAReferencedSectionAndBack)
{
    loadBrakes();
    CKVOTextline* line = page->Line(1);
    line->m_partNo.clear();
    line->m_groupRef = 3;
    line->m_sectionRef = 2;
    checkLine(*page, 1, true);
    ASSERT_EQ(recorder->count(QS_GOTO_OBJECT_SAME_VEHICLE), 1);
    EXPECT_EQ(recorder->lastLine.m_group, 3);
    EXPECT_EQ(recorder->lastLine.m_section, 2);
    EXPECT_EQ(recorder->lastLine.m_lineNo, -1);
    EXPECT_TRUE(recorder->lastLine.m_position.empty());
    EXPECT_TRUE(page->CanGoBack());
    EXPECT_TRUE(page->GoBack());
    ASSERT_EQ(recorder->count(QS_GOTO_OBJECT_SAME_VEHICLE), 2);
    EXPECT_EQ(recorder->lastLine.m_group, 5);
    EXPECT_EQ(recorder->lastLine.m_lineNo, line->m_lineNo);
    // The content page follows the reference fields: they name the section the user came from.
    EXPECT_EQ(recorder->lastLine.m_groupRef, 5);
    EXPECT_EQ(recorder->lastLine.m_sectionRef, 1);
    EXPECT_FALSE(page->CanGoBack());
    EXPECT_TRUE(boxIds().empty());
}

TEST_F(IllustrationPage, TheExchangeFormNamesTheModelYearGroupAndObject)
{
    doc->SetVehicle(1, 1988, "TOVI Arvo", -1, "");
    doc->SetSection(5, "Brakes", "05", 1, "AB1234", "Discs", "Brakes");
    page->LoadSection();
    CKVOTextline* line = page->Line(0);
    line->m_exchange = 1;
    line->m_exchCatalogue = 0;
    line->m_functionCode = 123;
    page->PartList()->SetCurSel(0);
    page->OnGoToSection();
    ASSERT_FALSE(recorder->queries.empty());
    // The object code 123 appears as "X0123", padded to four digits behind an X, after the model
    // name, the year and the group.
    EXPECT_EQ(recorder->queries.back(), std::to_string(QS_GOTO_PART_LOCATION) + ":Exch. Arvo~1988~5~X0123");
}

// A clipboard in memory.
class MemoryClipboard : public IClipboard {
public:
    bool Open() override { return true; }
    void Close() override {}
    // Emptying drops the text, so GetText then answers no value.
    bool Empty() override
    {
        text.reset();
        return true;
    }
    std::optional<std::string> GetText() override { return text; }
    bool SetText(const std::string& value) override
    {
        text = value;
        return true;
    }
    std::optional<std::string> text;
};

// Three lines with distinct plain part numbers are ticked, then the pick tab is shown and the
// window activated, and the test waits until it is active. Focus decides which list the commands
// act on.
class IllustrationCommands : public IllustrationPage {
protected:
    void SetUp() override
    {
        IllustrationPage::SetUp();
        doc->SetClipboard(&clipboard);
        loadBrakes();
        // Three lines with part numbers of their own, picked in line order.
        for (int i = 0; i < page->PartList()->Model().rowCount() && picked.size() < 3; ++i) {
            const CKVOTextline* line = page->Line(i);
            bool seen = false;
            // Repeated part numbers are skipped, so the pane holds three items, one per part.
            for (int j : picked)
                seen = seen || page->Line(j)->m_partNo == line->m_partNo;
            if (!line->m_partNo.empty() && !seen && line->m_replacementParts == 0 && line->m_exchPart.empty())
                picked.push_back(i);
        }
        ASSERT_EQ(picked.size(), 3u);
        for (int i : picked)
            checkLine(*page, i, true);
        ASSERT_EQ(page->PickPane()->Model().rowCount(), 3);
        page->Tabs()->setCurrentIndex(1);
        sheet->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(sheet.get()));
        page->PickPane()->setFocus();
    }
    void TearDown() override
    {
        doc->SetClipboard(nullptr);
        IllustrationPage::TearDown();
    }
    void selectEntries(std::initializer_list<int> rows)
    {
        auto* pane = page->PickPane();
        pane->selectionModel()->clear();
        for (int row : rows)
            pane->selectionModel()->select(pane->model()->index(row, 0), QItemSelectionModel::Select);
        // NoUpdate moves the current row to the first listed row without changing the selection
        // just made.
        pane->selectionModel()->setCurrentIndex(pane->model()->index(*rows.begin(), 0), QItemSelectionModel::NoUpdate);
    }
    std::string partOf(int pickedIndex) const { return page->Line(picked[std::size_t(pickedIndex)])->m_partNo; }

    MemoryClipboard clipboard;
    std::vector<int> picked;
};

TEST_F(IllustrationCommands, CopyingTwoEntriesBuffersBothAndLeavesTheSecondOnTheClipboard)
{
    selectEntries({0, 2});
    // A UI message answers 1 when its command is available, and 0 when it is not.
    EXPECT_EQ(page->OnPageMessage(WM_APP_COPY_UI, 0), 1);
    page->OnPageMessage(WM_APP_COPY_TEXT, 0);
    EXPECT_EQ(doc->GetLineBufferSize(), 2u);
    // Both entries are buffered, and the clipboard ends with the part of the last one copied.
    EXPECT_EQ(clipboard.text.value_or(""), partOf(2));
}

// A cut removes only the selected entries, buffers them and unticks their lines. Undo restores all
// three and ticks the lines again, after which undo is unavailable. A paste adds back only the
// buffered items the pane lacks, so a second paste adds nothing.
TEST_F(IllustrationCommands, CutTakesOnlyTheSelectedEntriesAndUndoPutsThemBack)
{
    selectEntries({0, 2});
    EXPECT_EQ(page->OnPageMessage(WM_APP_CUT_UI, 0), 1);
    page->OnPageMessage(WM_APP_CUT, 0);
    ASSERT_EQ(pickList.GetCount(), 1u);
    EXPECT_EQ(pickList.Items().front()->m_partNo, partOf(1));
    EXPECT_EQ(doc->GetLineBufferSize(), 2u);
    EXPECT_EQ(page->PickPane()->Model().rowCount(), 1);
    EXPECT_FALSE(page->PartList()->GetCheck(picked[0]));

    page->PickPane()->setFocus();
    EXPECT_EQ(page->OnPageMessage(WM_APP_UNDO_UI, 0), 1);
    page->OnPageMessage(WM_APP_UNDO, 0);
    EXPECT_EQ(pickList.GetCount(), 3u);
    EXPECT_EQ(page->PickPane()->Model().rowCount(), 3);
    EXPECT_TRUE(page->PartList()->GetCheck(picked[0]));
    EXPECT_EQ(page->OnPageMessage(WM_APP_UNDO_UI, 0), 0);

    // Paste puts back only what the pane does not show.
    selectEntries({1});
    page->OnPageMessage(WM_APP_CUT, 0);
    EXPECT_EQ(pickList.GetCount(), 2u);
    page->PickPane()->setFocus();
    EXPECT_EQ(page->OnPageMessage(WM_APP_PASTE_UI, 0), 1);
    page->OnPageMessage(WM_APP_PASTE, 0);
    EXPECT_EQ(pickList.GetCount(), 3u);
    page->OnPageMessage(WM_APP_PASTE, 0);
    EXPECT_EQ(pickList.GetCount(), 3u);
}

// Which commands are available depends on the focused list, the tab and the selection. On the
// lines tab a ticked line can be toggled but not added, and the toggle unticks it and removes its
// item.
TEST_F(IllustrationCommands, UpdateAnswersFollowFocusPaneAndSelection)
{
    selectEntries({0});
    EXPECT_EQ(page->OnPageMessage(WM_APP_PICK_TOGGLE_UI, 0), 1);
    EXPECT_EQ(page->OnPageMessage(WM_APP_PASTE_UI, 0), 0); // nothing buffered
    EXPECT_EQ(page->OnPageMessage(WM_APP_DETAILS_UI, 0), 1);

    page->Tabs()->setCurrentIndex(0);
    page->PartList()->setFocus();
    page->PartList()->SetCurSel(picked[0]);
    EXPECT_EQ(page->OnPageMessage(WM_APP_CUT_UI, 0), 0);
    EXPECT_EQ(page->OnPageMessage(WM_APP_PICK_ADD_UI, 0), 0); // checked already
    EXPECT_EQ(page->OnPageMessage(WM_APP_PICK_TOGGLE_UI, 0), 1);
    EXPECT_EQ(page->OnPageMessage(WM_APP_GOTO_SECTION_UI, 0), 0);
    page->OnPageMessage(WM_APP_PICK_TOGGLE, 0); // unchecks: the pick item goes
    EXPECT_EQ(pickList.GetCount(), 2u);
    EXPECT_EQ(page->OnPageMessage(WM_APP_PICK_ADD_UI, 0), 1);
    page->OnPageMessage(WM_APP_PICK_ADD, 0);
    EXPECT_EQ(pickList.GetCount(), 3u);

    page->PartList()->SetCurSel(-1);
    EXPECT_EQ(page->OnPageMessage(WM_APP_DETAILS_UI, 0), 0);
    EXPECT_EQ(page->OnPageMessage(WM_APP_COPY_UI, 0), 0);
}

TEST_F(IllustrationCommands, DetailsEndWithTheFilterSettings)
{
    // The details text ends with a block of the filter settings, one field per CRLF line, and the
    // whole text ends with CRLF.
    const std::string text = page->DetailsText(*page->Line(0));
    const std::string tail = "\r\nDBase filter settings:\r\nGearbox  : ";
    ASSERT_NE(text.find(tail), std::string::npos);
    for (const char* name : {"\r\nBodyStyle: ", "\r\nLhdRhd   : ", "\r\nMarket   : ", "\r\nEngine   : "})
        EXPECT_NE(text.find(name, text.find(tail)), std::string::npos) << name;
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
}

// A line that is found is selected without a box. A missing line gives box 1317 with the filter
// off and box 1358 with it on. GoToLine answers 0 in every case.
TEST_F(IllustrationCommands, GoingToALineSelectsItOrSaysItIsNotThere)
{
    page->Tabs()->setCurrentIndex(0);
    CKVOTextline wanted = *page->Line(picked[1]);
    EXPECT_EQ(page->GoToLine(wanted), 0);
    EXPECT_EQ(page->SelectedLineIndex(), picked[1]);
    EXPECT_TRUE(boxIds().empty());

    wanted.m_partNo = "0000000";
    doc->SetFilterSwitch(0);
    messages->answer(vantor::messages::Answer::Ok);
    EXPECT_EQ(page->GoToLine(wanted), 0);
    EXPECT_EQ(boxIds(), std::vector<std::uint32_t>{1317});

    doc->SetFilterSwitch(1);
    messages->answer(vantor::messages::Answer::No);
    EXPECT_EQ(page->GoToLine(wanted), 0);
    EXPECT_EQ(boxIds(), (std::vector<std::uint32_t>{1317, 1358}));
}

// Section 5/1 grown by 5,000 lines, one of them referring to group 2 (designation "02") section 3
// with "<1 <1" in its usage.
class IllustrationLargeSection : public IllustrationPage {
protected:
    void beforeOpen() override
    {
        IllustrationPage::beforeOpen();
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(sample.catalogueFile.c_str(), &db), SQLITE_OK);
        const char* sql =
            "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 5000) "
            "INSERT INTO TEXTLINE SELECT 1, 5, 1, 1000 + n, 'P' || n, 'X' || (7000000 + n), '2', 0, 10500, '', NULL, "
            "NULL, '', '', '', '', '', '', '', '', 900000 + n, '' FROM c;"
            "INSERT INTO TEXTLINE VALUES (1, 5, 1, 9000, '', '', '', 0, 10500, '', 2, 3, '', '', '', '', '', '', '', "
            "'', 990000, '');";
        char* error = nullptr;
        // sqlite3_exec's error text is printed with the failure and freed after it, and
        // sqlite3_free accepts a null pointer.
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
        sqlite3_free(error);
        sqlite3_close(db);
    }
};

TEST_F(IllustrationLargeSection, FiveThousandLinesLoadAndAReferenceGetsItsText)
{
    loadBrakes();
    CKVOListCtrl* list = page->PartList();
    // More than 5,001 rows, because the sample's own lines stay in the section too. Each row gets
    // one part request.
    ASSERT_GT(list->Model().rowCount(), 5001);
    EXPECT_EQ(list->PartRequests().size(), std::size_t(list->Model().rowCount()));
    const CKVOTextline* reference = nullptr;
    for (int i = 0; i < list->Model().rowCount(); ++i)
        if (page->Line(i)->m_lineNo == 9000)
            reference = page->Line(i);
    ASSERT_TRUE(reference);
    // The reference line's text is text 1387, filled with the group designation and the section.
    EXPECT_EQ(reference->m_referenceText, vantor::formatText(LoadString(1387), {"2", 3}));
    // A part key goes without its "X"; a hotspot far down the list selects its line.
    EXPECT_EQ(list->PartRequests()[std::size_t(list->Model().rowCount() - 2)].partKey.front(), '7');
    // P4000 stands about 4,000 rows down, yet the touch selects its line.
    page->OnHotspotTouched("P4000", 0, 0);
    ASSERT_EQ(list->GetSelectedItems().size(), 1u);
    EXPECT_EQ(page->Line(list->GetSelectedItems().front())->m_position, "P4000");
}

// 100,000 characters with markup in them are shown as stored, not as rich text. The entry keeps
// 255 of the 300 typed characters, and the save appends them after a line break.
TEST_F(IllustrationNotes, LongNotesAndLongEntriesAreTakenLiterally)
{
    std::string longText(100000, 'n');
    // The 11-character markup replaces 12 characters, so the stored note is 99,999 long.
    longText.replace(10, 12, "<b>bold</b>");
    storeSectionNote(longText);
    loadBrakes();
    EXPECT_EQ(qobject_cast<QLabel*>(page->GetDlgItem(1087))->text().toStdString(), longText);
    auto* entry = qobject_cast<QPlainTextEdit*>(page->GetDlgItem(1067));
    entry->setPlainText(QString(300, QChar('e')));
    EXPECT_EQ(entry->toPlainText().size(), 255);
    page->SaveSectionNoteEntry();
    EXPECT_EQ(storedSection(), longText + "\n" + std::string(255, 'e'));
}

TEST_F(IllustrationCommands, JunkOnTheClipboardIsNotPasted)
{
    // Eight bytes, starting with a zero byte; paste is unavailable for them and does nothing.
    clipboard.text = std::string("\0\xff\x01\x80junk", 8);
    page->PickPane()->setFocus();
    EXPECT_EQ(page->OnPageMessage(WM_APP_PASTE_UI, 0), 0);
    page->OnPageMessage(WM_APP_PASTE, 0);
    EXPECT_EQ(pickList.GetCount(), 3u);
}

// Before the client is connected, a load claims no service and writes nothing under QEL or Valmar.
TEST_F(IllustrationPage, WithoutAConnectedStoreNothingIsClaimed)
{
    loadBrakes();
    for (const std::string& entry : store->log)
        EXPECT_EQ(entry.find("Service"), std::string::npos) << entry;
    EXPECT_TRUE(storeLog("QEL").empty());
    EXPECT_TRUE(storeLog("Valmar").empty());
}

TEST_F(IllustrationPage, TheSecondEditionLooksInItsOwnFolderAndNamesColumnZeroForExchangeNumbers)
{
    // A second-edition document on the same sample, in a sheet of its own.
    auto second = std::make_unique<CPartsDoc>(Edition::Second, sample.appDir);
    struct Quiet : OpeningProgress {
        void setText(std::uint32_t, int) override {}
        void setPosition(int) override {}
        void end() override {}
    } progress;
    ASSERT_EQ(second->OnNewDocument(progress), OpeningResult::Opened);
    PropertySheet otherSheet;
    otherSheet.resize(800, 600);
    auto* yrn = new CPartsPageIllustration;
    yrn->SetContext(second.get(), second->GetCatalogueDatabase(), second->GetNotesDatabase());
    otherSheet.addPage(yrn);
    otherSheet.setActivePage(yrn);
    touchFile("YRN/AB/AB1234.TIF");
    touchFile("KVO/AB/AB1234.TIF");
    clearCalls();
    yrn->ShowPicture("AB1234");
    // The second edition's YRN folder wins over the KVO folder that holds the same file.
    EXPECT_EQ(callsOf({"LoadImageFile"}).front(), "LoadImageFile\t" + yrn->ImagePath() + "\\YRN\\AB\\AB1234.TIF\t" +
                                                      vantor::formatText(LoadString(1364), {"AB1234"}));
    auto* header = yrn->PartList()->Header();
    // Column 0 of the second edition's list is headed with text 32808, and the first edition's
    // with text 1377.
    EXPECT_EQ(header->model()->headerData(0, Qt::Horizontal).toString().toStdString(), LoadString(32808));
    EXPECT_EQ(page->PartList()->Header()->model()->headerData(0, Qt::Horizontal).toString().toStdString(),
              LoadString(1377));
}

TEST_F(IllustrationPage, TheShowAllLinesButtonSwitchesTheFilterOffAndReloads)
{
    int switched = 0;
    CPartsPageIllustration::Host host;
    host.pickList = &pickList;
    host.switchFilterOff = [&] { ++switched; };
    // This host replaces the fixture's and has no store getter.
    page->SetHost(host);
    loadBrakes();
    CShowAllLinesButton* button = page->ShowAllLinesButton();
    ASSERT_TRUE(button);
    // The sample's 5/1 hides lines under the vehicle filter.
    EXPECT_EQ(button->isEnabled(), doc->GetCatalogueDatabase()->LinesSkipped());
    button->setEnabled(true);
    page->Line(0)->m_partNo = "CHANGED";
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(switched, 1);
    // The click calls the host's filter switch once and reads the section again, so the changed
    // part number is replaced.
    EXPECT_EQ(page->Line(0)->m_partNo, "9746686"); // read again
}

TEST_F(IllustrationNotes, GoingToAUserNoteSelectsItsLineAndShowsTheNotes)
{
    loadBrakes();
    CKVOUserNote note;
    note.m_catalogue = 1;
    note.m_group = 5;
    note.m_section = 1;
    note.m_partNo = lineLocation();
    clearCalls();
    // Going to a line's note selects the line, opens the notes tab with the user note shown, and
    // marks the line's hotspot.
    page->GoToNote(note);
    EXPECT_EQ(page->SelectedLineIndex(), 0);
    EXPECT_EQ(page->Tabs()->currentIndex(), 2);
    EXPECT_FALSE(page->GetDlgItem(1089)->isHidden());
    const auto hotspot = callsOf({"SetHotspotState"});
    ASSERT_FALSE(hotspot.empty());
    EXPECT_EQ(hotspot.front(), "SetHotspotState\t" + page->Line(0)->m_position + "\t2");
}

// When a note shown on the notes tab has been emptied, coming back to the lines tab clears the
// line's mark.
TEST_F(IllustrationNotes, BackOnTheLinesTabAnEmptiedNoteLeavesItsLine)
{
    storeUserNote("9746686", ""); // the sample's note of the bare part number would mark it again
    loadBrakes();
    storeUserNote(lineLocation(), "x");
    page->LoadSection();
    ASSERT_FALSE(page->Line(0)->m_userNote.empty());
    page->PartList()->SetCurSel(0);
    page->Tabs()->setCurrentIndex(2);
    storeUserNote(lineLocation(), "");
    page->LoadNotes();
    page->Tabs()->setCurrentIndex(0);
    EXPECT_TRUE(page->Line(0)->m_userNote.empty());
}

TEST_F(IllustrationPage, AViewerRightClickOpensTheViewerMenu)
{
    std::vector<std::uint32_t> menus;
    CPartsPageIllustration::Host host;
    host.pickList = &pickList;
    host.contextMenu = [&](std::uint32_t id, QWidget* parent) {
        menus.push_back(id);
        return new QMenu(parent);
    };
    page->SetHost(host);
    loadBrakes();
    std::vector<vantor::com::Variant> args{vantor::com::Variant::fromBstr("RightMouseClick"),
                                           vantor::com::Variant::fromI4(10), vantor::com::Variant::fromI4(20)};
    vantor::com::Variant result;
    // A right click fired through the viewer's test member must make the page ask its host for
    // menu 1006.
    ASSERT_TRUE(
        vantor::com::succeeded(page->Viewer().site().invoke(900, vantor::ocx::InvokeKind::Method, args, &result)));
    EXPECT_EQ(menus, std::vector<std::uint32_t>{1006});
    // Each opened menu is closed so none stays open after the test.
    for (QMenu* menu : page->findChildren<QMenu*>())
        menu->close();
}

TEST_F(IllustrationPage, AConnectedStoreHasBothServicesClaimedOnALoad)
{
    // Once the client is connected, a load claims the query service of both QEL and Valmar once
    // each.
    client->OnConnected(7);
    loadBrakes();
    EXPECT_EQ(storeLog("put QEL/Service/QueryPartsNum=KVO/Request/QELQueryPartsNum").size(), 1u);
    EXPECT_EQ(storeLog("put Valmar/Service/QueryPartsNum=KVO/Request/KWQueryPartsNum").size(), 1u);
    // Claimed and not yet answered: a second load claims nothing again.
    page->LoadSection();
    EXPECT_EQ(storeLog("put QEL/Service/QueryPartsNum=").size(), 1u);
}

TEST_F(IllustrationCommands, ArrowKeysOnTheTabsGoToTheSelectedPane)
{
    // Down on the tabs moves the focus into the current pane's first control: 1062, 1060 and then
    // 1067.
    const std::pair<int, int> cases[] = {{0, 1062}, {1, 1060}, {2, 1067}};
    for (const auto& [tab, pane] : cases) {
        page->Tabs()->setCurrentIndex(tab);
        page->Tabs()->setFocus();
        QTest::keyClick(page->Tabs(), Qt::Key_Down);
        EXPECT_EQ(QApplication::focusWidget(), page->GetDlgItem(pane)) << tab;
    }
}

} // namespace
} // namespace kvo::ui
