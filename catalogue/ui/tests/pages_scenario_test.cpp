// The catalogue in this process against a running KAPLO on the small sample, driven by key
// events as a user would: a vehicle chosen and applied, a section opened, a line picked with the
// space key, the pick list saved through the scripted dialogs and read back with eplcat, the
// line's part number searched on the search page and Enter on the hit, which shows the line's
// section and publishes its part number in the store.
#include "pages/content_page.h"
#include "pages/illustration_page.h"
#include "frame/kvo_app.h"
#include "lists/list_ctrl.h"
#include "frame/main_frame.h"
#include "lists/part_tree_ctrl.h"
#include "frame/parts_view.h"
#include "pages/picklist_page.h"
#include "framework/property_sheet.h"
#include "pages/search_page.h"
#include "pages/vehicle_page.h"
#include "frame/app_value_store.h"
#include "lists/autocomplete_edit.h"

#include "core/language_texts.h"
#include "core/textline.h"
#include "messages/testing/fake_message_service.h"
#include "process_helpers.h"
#include "qtui/dialog_service.h"
#include "qtui/scripted_dialogs.h"
#include "qtui/testing/test_application.h"
#include "testing/run_program.h"
#include "testing/sample_data.h"
#include "testing/test_prefix.h"
#include "ui_test_app.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QListWidget>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <fstream>

namespace kvo::ui {
namespace {

using kvo::ui::testing::registerCatalogueControls;
using kvo::ui::testing::ViewerControls;
using kvo::ui::testing::waitFor;

namespace fs = std::filesystem;
namespace vt = vantor::valuestore::testing;
using vantor::messages::Answer;
using vantor::messages::FakeMessageService;

// The store's value as vsctl reads it, without the line end.
std::string storeValue(const std::string& key)
{
    std::string out = vt::vsctl({"get", key}).out;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

class PagesScenario : public ::testing::Test {
protected:
    void SetUp() override
    {
        vantor::qtui::testApplication().setQuitOnLastWindowClosed(false);
        sample = vantor::testing::installSmallSample();
        registerCatalogueControls(ViewerControls::Recording);
        vt::registerKaplo();
        previousMessages = vantor::messages::setMessageService(messages);
        script = vantor::testing::prefix() / "dialogs.txt";
        epl = vantor::testing::prefix() / "order.epl";
        std::ofstream(script) << "save\t" << epl.string() << "\n";
        previousDialogs = vantor::qtui::setDialogService(std::make_shared<vantor::qtui::ScriptedDialogService>(script));
        CPartsView::ResetProgramState();
        AppValueStore::SetConnector(nullptr);
    }
    void TearDown() override
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        app.reset();
        vantor::qtui::setDialogService(previousDialogs);
        vantor::messages::setMessageService(previousMessages);
        SetLanguageBundle(nullptr);
        // The server ends two seconds after its last client; one that does not is ended here.
        if (!vt::endKaploOfTest())
            ADD_FAILURE() << "KAPLO did not end after the catalogue";
    }
    CPartsView* view() const { return app->GetMainFrame()->GetActiveView(); }
    std::vector<std::uint32_t> boxIds() const
    {
        std::vector<std::uint32_t> ids;
        for (const auto& r : messages->records())
            if (r.kind == FakeMessageService::Kind::Box)
                ids.push_back(r.stringId.value_or(0));
        return ids;
    }
    // Down (then back up) in a list until `found` holds for its chosen entry.
    template <typename Found>
    static bool keyDownUntil(QWidget* widget, Found found, int most = 100)
    {
        widget->setFocus();
        for (Qt::Key key : {Qt::Key_Down, Qt::Key_Up})
            for (int i = 0; i < most && !found(); ++i)
                QTest::keyClick(widget, key);
        return found();
    }
    static bool chosen(QListWidget* list, const QString& start)
    {
        const auto items = list->selectedItems();
        return !items.empty() && items.front()->text().startsWith(start);
    }

    vantor::testing::SamplePaths sample;
    fs::path script;
    fs::path epl;
    std::shared_ptr<FakeMessageService> messages = std::make_shared<FakeMessageService>();
    std::shared_ptr<vantor::messages::MessageService> previousMessages;
    std::shared_ptr<vantor::qtui::DialogService> previousDialogs;
    std::unique_ptr<CKVOApp> app;
};

TEST_F(PagesScenario, APickedLineIsSavedFoundBySearchAndShownWithItsPartNumberInTheStore)
{
    app = std::make_unique<CKVOApp>(sample.appDir / "KVO.EXE", std::vector<std::string>{});
    ASSERT_EQ(app->InitInstance().kind, StartResult::Ready);
    ASSERT_TRUE(waitFor([] { return !CPartsView::RegistrationPending(); }, 20000)) << "no suite registration";
    ASSERT_TRUE(waitFor([] { return storeValue("KVO/About/AppReady") == "True"; }, 20000));
    PropertySheet* sheet = view()->sheet();

    // The vehicle: the Arvo of 1988, applied with Enter.
    CPartsPageVehicle* vehicle = view()->vehiclePage();
    ASSERT_EQ(sheet->activePage(), vehicle);
    QListWidget* models = vehicle->ModelList();
    ASSERT_TRUE(keyDownUntil(models, [&] { return chosen(models, "Arvo"); }));
    QListWidget* years = vehicle->YearList();
    ASSERT_TRUE(waitFor([&] { return years->count() > 0; }));
    ASSERT_TRUE(keyDownUntil(years, [&] { return chosen(years, "J - 1988"); }));
    QTest::keyClick(years, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return app->GetDocument()->GetModelYear() == 1988; }));

    // The section: group 5 by its first character, section 1 in the tree, Enter shows it.
    CPartsPageContent* content = view()->contentPage();
    sheet->setActivePage(content);
    content->GroupList()->setFocus();
    QTest::keyClick(content->GroupList(), Qt::Key_5);
    ASSERT_EQ(content->GetGroupNumber(), 5);
    QTreeWidget* tree = content->SectionTreeCtrl();
    ASSERT_TRUE(waitFor([&] { return tree->topLevelItemCount() > 0; }));
    // Down the tree, opening each closed heading with Right on the way.
    ASSERT_TRUE(keyDownUntil(tree, [&] {
        QTreeWidgetItem* item = tree->currentItem();
        if (item && item->childCount() > 0 && !item->isExpanded())
            QTest::keyClick(tree, Qt::Key_Right);
        return content->GetSelectedSection() > 0;
    }));
    const short section = content->GetSelectedSection();
    QTest::keyClick(tree, Qt::Key_Return);
    CPartsPageIllustration* illustration = view()->illustrationPage();
    ASSERT_TRUE(waitFor([&] { return sheet->activePage() == illustration; }));
    ASSERT_EQ(app->GetDocument()->GetSection(), section);

    // The line: down the part list to the first with a part number, picked with the space key.
    CKVOListCtrl* lines = illustration->PartList();
    ASSERT_TRUE(keyDownUntil(lines, [&] {
        const CKVOTextline* line = illustration->Line(lines->GetCurrentIndex());
        return line && !line->m_partNo.empty() && line->m_partNo[0] != 'X';
    }));
    const std::string partNo = illustration->Line(lines->GetCurrentIndex())->m_partNo;
    QTest::keyClick(lines, Qt::Key_Space);
    EXPECT_TRUE(lines->GetCheck(lines->GetCurrentIndex()));
    ASSERT_TRUE(waitFor([&] { return storeValue("KVO/Context/Nav/PartNum") == partNo; }));
    // Another line chosen, so that only going to the search hit can publish the number again.
    ASSERT_TRUE(keyDownUntil(lines, [&] {
        const CKVOTextline* line = illustration->Line(lines->GetCurrentIndex());
        return line && line->m_partNo != partNo;
    }));
    ASSERT_TRUE(waitFor([&] { return storeValue("KVO/Context/Nav/PartNum") != partNo; }));

    // Saved through the dialog script; the list is kept (No to the question that follows).
    CPartsPagePickList* pickPage = view()->pickListPage();
    sheet->setActivePage(pickPage);
    ASSERT_EQ(pickPage->List()->Model().rowCount(), 1);
    messages->answer(Answer::No);
    ASSERT_TRUE(pickPage->SavePickList());
    EXPECT_EQ(boxIds(), (std::vector<std::uint32_t>{1357}));
    const auto listed = vantor::testing::runProgram(vantor::testing::program("eplcat"), {epl.string()});
    ASSERT_EQ(listed.exit, 0) << listed.err;
    EXPECT_NE(listed.out.find("GroupNo=5 GroupName=\"5\" SectionNo=" + std::to_string(section) + " "),
              std::string::npos)
        << listed.out;
    EXPECT_NE(listed.out.find("PartNo=\"" + partNo + "\""), std::string::npos) << listed.out;

    // The search: the part number typed, Enter searches, Enter on the hit goes to it.
    CPartsPageSearch* search = view()->searchPage();
    sheet->setActivePage(search);
    search->controls().radioGroup(1090)->button(kSearchPartNumber)->click();
    search->PartNumberEdit()->setFocus();
    QTest::keyClicks(search->PartNumberEdit(), QString::fromStdString(partNo));
    QTest::keyClick(search->PartNumberEdit(), Qt::Key_Escape); // the completion list closes
    QTest::keyClick(search->PartNumberEdit(), Qt::Key_Return);
    CPartTreeCtrl* results = search->Results();
    ASSERT_TRUE(waitFor([&] { return !search->IsSearching() && search->HitCount() > 0; }));
    int hit = -1;
    CKVOTextline found;
    for (int i = 0; i < results->Model().rowCount() && hit < 0; ++i)
        if (const auto* line = dynamic_cast<const CKVOTextline*>(results->ItemData(i)); line && !line->IsHeading) {
            hit = i;
            found = *line;
        }
    ASSERT_GE(hit, 0);
    EXPECT_EQ(found.m_partNo, partNo);
    results->setFocus();
    results->SetCurSel(hit);
    QTest::keyClick(results, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return sheet->activePage() == illustration; }));
    EXPECT_EQ(app->GetDocument()->GetGroup(), found.m_group);
    EXPECT_EQ(app->GetDocument()->GetSection(), found.m_section);
    EXPECT_TRUE(waitFor([&] { return storeValue("KVO/Context/Nav/PartNum") == partNo; }))
        << storeValue("KVO/Context/Nav/PartNum");
}

} // namespace
} // namespace kvo::ui
