/*
 * Starts the catalogue application inside the test process on the small sample and drives its
 * pages as a user would. SetUp runs in a fixed order. The sample is installed and the beforeStart
 * hook may change it. Controls are registered, the four services are swapped for the fakes with
 * the old ones kept, and program state is reset. The value-store connector is pointed at the fake
 * store, and only then is the app built and initialised. TearDown undoes this, restoring services
 * only when SetUp got as far as swapping them. Each helper acts on the active view's pages and
 * asserts that the document followed.
 */
#include "catalogue_app_fixture.h"

#include "frame/app_value_store.h"
#include "framework/property_sheet.h"
#include "framework/template_dialog.h"
#include "lists/list_ctrl.h"
#include "pages/content_page.h"
#include "pages/illustration_page.h"
#include "pages/picklist_page.h"
#include "pages/vehicle_page.h"

#include "core/model_map.h"
#include "core/pick_list.h"

#include "core/date_format.h"
#include "core/language_texts.h"
#include "qtui/help_service.h"
#include "qtui/testing/test_application.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QListWidget>

namespace kvo::ui::testing {

void CatalogueAppFixture::SetUp()
{
    vantor::qtui::testApplication().setQuitOnLastWindowClosed(false);
    sample = vantor::testing::installSmallSample();
    beforeStart();
    // beforeStart may fail with an ASSERT, which only returns from the hook, so SetUp must check
    // and stop before the program opens the altered copy.
    if (HasFatalFailure())
        return;
    registerCatalogueControls(viewers());
    if (HasFatalFailure())
        return;
    // The previous services are kept for TearDown. The flag is set only after all four swaps, so
    // TearDown knows whether there is anything to restore.
    m_previousMessages = vantor::messages::setMessageService(messages);
    m_previousHelp = vantor::qtui::setHelpService(help);
    m_previousPrinters = vantor::qtui::setPrinterService(printers);
    m_previousDialogs = vantor::qtui::setDialogService(dialogs);
    m_servicesSwapped = true;
    CPartsView::ResetProgramState();
    // Every value-store client the program makes is attached to the one fake store, and the
    // connector hands that store back as its shared_ptr<void>.
    AppValueStore::SetConnector([this](CKVOValueStoreClient& client) -> std::shared_ptr<void> {
        client.AttachStore(store);
        return store;
    });
    app = std::make_unique<CKVOApp>(sample.appDir / program(), std::vector<std::string>{});
    // A start that does not end in StartResult::Ready stops SetUp here, leaving frame and doc
    // null.
    ASSERT_EQ(app->InitInstance().kind, StartResult::Ready);
    frame = app->GetMainFrame();
    doc = app->GetDocument();
    ASSERT_TRUE(frame && doc);
}

void CatalogueAppFixture::TearDown()
{
    // The modal hook is cleared first, so no dialog opened during shutdown is answered by a hook a
    // test left behind.
    TemplateDialog::SetModalHook(nullptr);
    // A view replaced by a language switch goes once the event loop gets to it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The app is destroyed before the connector and the services are put back, so whatever it does
    // on the way out still reaches the fakes.
    app.reset();
    AppValueStore::SetConnector(nullptr);
    // This is skipped when SetUp stopped before the swap, so the saved pointers, still empty then,
    // are never installed.
    if (m_servicesSwapped) {
        vantor::messages::setMessageService(m_previousMessages);
        vantor::qtui::setHelpService(m_previousHelp);
        vantor::qtui::setPrinterService(m_previousPrinters);
        vantor::qtui::setDialogService(m_previousDialogs);
    }
    // The language the app loaded also set how dates are written, for the whole process.
    SetLanguageBundle(nullptr);
    SetDateLanguage(0);
}

bool CatalogueAppFixture::choose(QListWidget* list, const std::string& text)
{
    // Only an item whose whole text equals text counts. The first match becomes current, and
    // setting the current item emits the list's current-item signals as a user's choice does.
    const auto found = list->findItems(QString::fromStdString(text), Qt::MatchExactly);
    if (found.isEmpty())
        return false;
    list->setCurrentItem(found.first());
    return true;
}

void CatalogueAppFixture::applyVehicle(const std::string& model, int year, bool exchange)
{
    CPartsPageVehicle* page = view()->vehiclePage();
    view()->sheet()->setActivePage(page);
    // The mode button is clicked only when it is not already checked. When the control is absent,
    // the assertion below catches a wrong mode.
    auto* mode = page->controls().itemAs<QAbstractButton>(exchange ? 428 : 427);
    if (mode && !mode->isChecked())
        mode->click();
    ASSERT_EQ(page->IsExchangeMode(), exchange);
    ASSERT_TRUE(choose(page->ModelList(), model)) << model;
    // The year list holds years in FormatVinYear's form, so the integer is formatted the same way
    // before matching.
    ASSERT_TRUE(choose(page->YearList(), FormatVinYear(year))) << year;
    // This click must carry model, year and mode into the document, which the three assertions
    // after it check.
    page->controls().itemAs<QAbstractButton>(1065)->click();
    ASSERT_EQ(doc->GetModelName(), model);
    ASSERT_EQ(doc->GetModelYear(), year);
    ASSERT_EQ(doc->IsExchangeCatalogue(), exchange);
}

void CatalogueAppFixture::showSection(short group, short section)
{
    CPartsPageContent* content = view()->contentPage();
    view()->sheet()->setActivePage(content);
    QListWidget* groups = content->GroupList();
    int row = -1;
    // Each group item's text starts with the group as displayed, then a tab. The loop stops at the
    // first item whose first tab field equals QString::number(group). For example, group 5 matches
    // an item "5\t<description>".
    for (int i = 0; i < groups->count() && row < 0; ++i)
        if (groups->item(i)->text().section('\t', 0, 0) == QString::number(group))
            row = i;
    ASSERT_GE(row, 0) << "no group " << group;
    groups->setCurrentRow(row);
    ASSERT_TRUE(content->SelectSectionByNumber(section)) << "no section " << section;
    // OnShowSection is called directly, and the assertion checks that it moved the sheet to the
    // illustration page.
    content->OnShowSection();
    ASSERT_EQ(view()->sheet()->activePage(), view()->illustrationPage());
}

std::vector<const CKVOTextline*> CatalogueAppFixture::shownLines() const
{
    std::vector<const CKVOTextline*> lines;
    CPartsPageIllustration* page = view()->illustrationPage();
    // Rows for which Line returns null are skipped, so the result can be shorter than the list's
    // row count.
    for (int i = 0; i < page->PartList()->Model().rowCount(); ++i)
        if (const CKVOTextline* line = page->Line(i))
            lines.push_back(line);
    return lines;
}

void CatalogueAppFixture::pick(const std::vector<std::string>& partNumbers, short catalogue, short group, short section)
{
    for (const std::string& partNo : partNumbers) {
        // Each line carries only its location and part number, with the description set to the
        // part number. The pick-list page is refreshed once after all are added.
        CKVOTextline line;
        line.m_catalogue = catalogue;
        line.m_group = group;
        line.m_section = section;
        line.m_partNo = partNo;
        line.m_description = partNo;
        app->GetPickList().AddItem(line);
    }
    view()->pickListPage()->RefreshList();
}

} // namespace kvo::ui::testing
