#include "catalogue_app_fixture.h"

#include "frame/app_value_store.h"
#include "framework/template_dialog.h"

#include "core/date_format.h"
#include "core/language_texts.h"
#include "qtui/help_service.h"
#include "qtui/testing/test_application.h"

#include <QCoreApplication>
#include <QEvent>

namespace kvo::ui::testing {

void CatalogueAppFixture::SetUp()
{
    vantor::qtui::testApplication().setQuitOnLastWindowClosed(false);
    sample = vantor::testing::installSmallSample();
    registerCatalogueControls(viewers());
    if (HasFatalFailure())
        return;
    m_previousMessages = vantor::messages::setMessageService(messages);
    m_previousHelp = vantor::qtui::setHelpService(help);
    m_previousPrinters = vantor::qtui::setPrinterService(printers);
    m_previousDialogs = vantor::qtui::setDialogService(dialogs);
    m_servicesSwapped = true;
    CPartsView::ResetProgramState();
    AppValueStore::SetConnector([this](CKVOValueStoreClient& client) -> std::shared_ptr<void> {
        client.AttachStore(store);
        return store;
    });
    app = std::make_unique<CKVOApp>(sample.appDir / program(), std::vector<std::string>{});
    ASSERT_EQ(app->InitInstance().kind, StartResult::Ready);
    frame = app->GetMainFrame();
    doc = app->GetDocument();
    ASSERT_TRUE(frame && doc);
}

void CatalogueAppFixture::TearDown()
{
    TemplateDialog::SetModalHook(nullptr);
    // A view replaced by a language switch goes once the event loop gets to it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    app.reset();
    AppValueStore::SetConnector(nullptr);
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

} // namespace kvo::ui::testing
