#include "frame/kvo_app.h"

#include "dialogs/about_box.h"
#include "frame/app_automation.h"
#include "frame/app_value_store.h"
#include "frame/main_frame.h"
#include "frame/parts_view.h"
#include "frame/document_services_qt.h"
#include "dialogs/splash_event_filter.h"
#include "dialogs/splash_opening_progress.h"
#include "dialogs/splash_window.h"
#include "framework/help_request.h"
#include "lists/list_ctrl_base.h"

#include "base/prefix.h"
#include "com/qt/qt_com_server.h"
#include "core/language_library.h"
#include "core/language_texts.h"
#include "core/model_map.h"
#include "qtui/backing_store_prefault.h"
#include "qtui/dialog_font.h"
#include "qtui/help_service.h"
#include "core/settings.h"
#include "messages/messages.h"
#include "version/version.h"

#include <QApplication>
#include <QTimer>

#include <clocale>
#include <optional>

namespace kvo::ui {

std::filesystem::path GetAppDirectory()
{
    return vantor::appDir();
}

CKVOApp::CKVOApp(std::filesystem::path program, std::vector<std::string> arguments)
    : m_program(std::move(program)), m_arguments(std::move(arguments)),
      m_edition(EditionFromProgramName(m_program.string())), m_valueStore(std::make_unique<AppValueStore>())
{
    CKVOListCtrlBase::SetProgramSecondEdition(m_edition == Edition::Second);
}

CKVOApp::~CKVOApp()
{
    StopAutomationServer(m_automationServer);
    HideSplash();
    DestroyValueStoreClient();
    // The windows go first: the pages only borrow the document.
    if (m_document) {
        m_document->SetFrame(nullptr);
        m_document->SetViews(nullptr);
    }
    m_mainWindow.reset();
    m_document.reset();
    m_clipboard.reset();
}

StartResult CKVOApp::InitInstance()
{
    const auto& traits = Traits(m_edition);
    m_lock = vantor::process::InstanceLock::tryAcquire(traits.name);
    if (!m_lock)
        return {StartResult::AlreadyRunning, 0};

    // The automation object's model-code map, made once for the process.
    if (!GetModelMap())
        SetModelMap(CModelMap::LoadFromAppDirectory());

    std::setlocale(LC_ALL, "");

    m_windowSizeMode = ProfileInt(m_edition, "Dev", -1);
    m_automation = kvo::StartedForAutomation(m_arguments);
    EnableSplash(!m_automation);

    LanguageLibraryHooks hooks;
    hooks.prefix = std::string(traits.name);
    SetLanguageLibraryHooks(hooks);
    const std::string language = GetRegistryString(vantor::HKEY_LOCAL_MACHINE, traits.settingsKey, "Language");
    if (!LoadLanguageAtStartup(language))
        return {StartResult::Failed, 1};
    ReadSplashPictureAhead(m_edition);
    // Every window takes the language's dialog font, the font its templates were laid out in.
    if (const auto bundle = GetLanguageBundle())
        vantor::qtui::installDialogFont(bundle->dialogFont().face, bundle->dialogFont().points);
    m_dealer = ReadContact(ContactKind::Dealer);
    m_support = ReadContact(ContactKind::Support);

    RecordProgramVersion(m_edition,
                         vantor::version::readVersionRecord(m_program.parent_path() / std::string(traits.programFile)));
    vantor::messages::setProgramTitle(LoadString(traits.titleStringId));

    // This process holds the edition's instance lock: the edition's automation object is served
    // here, for a user's start as for one by automation.
    m_automationServer = StartAutomationServer(*this);
    if (m_automation) {
        // Nothing is made until a client's Start; a start nobody uses ends after a while.
        QTimer::singleShot(kAutomationStartupMs, qApp, [this] {
            m_automationUsed = true;
            CheckAutomationLifetime();
        });
        return {StartResult::Ready, 0};
    }

    RegisterProgramClasses(m_program);
    m_splashFilter = std::make_unique<SplashEventFilter>();
    qApp->installEventFilter(m_splashFilter.get());
    if (!OnFileNew())
        return {StartResult::Failed, 1};
    return {StartResult::Ready, 0};
}

QMainWindow* CKVOApp::GetMainWindow() const
{
    return m_mainWindow.get();
}

void CKVOApp::CreateValueStoreClient()
{
    m_valueStore->Create(GetAppName(), m_mainWindow.get());
    if (m_document)
        m_document->SetContextItems(m_valueStore->client());
}

void CKVOApp::DestroyValueStoreClient()
{
    if (m_document)
        m_document->SetContextItems(nullptr);
    m_valueStore->Destroy();
}

CKVOValueStoreClient* CKVOApp::GetValueStoreClient() const
{
    return m_valueStore->client();
}

CKVOPickList& CKVOApp::GetPickList()
{
    return m_valueStore->pickList();
}

bool CKVOApp::OnFileNew()
{
    m_document = std::make_unique<CPartsDoc>(m_edition, GetAppDirectory());
    // The catalogue opens, and the controls' libraries load, beside the making of the main window
    // and the splash; the document's open and the view's control check below take them.
    m_document->BeginCatalogueOpen();
    if (!m_controlsLoading.valid())
        m_controlsLoading = PreloadHostedControls();
    m_mainWindow = std::make_unique<CMainFrame>(this);
    m_mainWindow->Create();
    // The window's image, as large as the screen, is faulted in while its pages are built.
    std::optional<vantor::qtui::BackingStorePrefault> imagePrefault;
    if (!m_automation)
        imagePrefault.emplace(*m_mainWindow);
    m_clipboard = std::make_unique<QtClipboard>();
    m_document->SetClipboard(m_clipboard.get());
    m_document->SetFrame(m_mainWindow->documentFrame());
    m_document->SetViews(m_mainWindow->documentViews());
    m_document->SetVinDecoderFactory(HostedVinDecoderFactory(m_mainWindow.get()));
    SplashOpeningProgress progress;
    switch (m_document->OnNewDocument(progress)) {
    case OpeningResult::Opened: break;
    case OpeningResult::ClosingForUpdate:
    case OpeningResult::Failed:
    case OpeningResult::NoDatabaseFile: HideSplash(); return false;
    }
    // The view's initial update ends the start-up: controls, splash, value store, placement.
    m_mainWindow->CreateView();
    // A host shows the window when it wants it (the automation object's Hide and Navigate).
    if (m_automation)
        return true;
    if (ProfileInt(m_edition, "Max", 0) != 0)
        m_mainWindow->showMaximized();
    else
        m_mainWindow->show();
    return true;
}

bool CKVOApp::StartDocument()
{
    if (m_document && m_mainWindow)
        return true;
    return OnFileNew();
}

void CKVOApp::CloseDocument()
{
    if (m_mainWindow)
        m_mainWindow->LeaveValueStore();
    DestroyValueStoreClient();
    if (m_document) {
        m_document->SetFrame(nullptr);
        m_document->SetViews(nullptr);
    }
    m_mainWindow.reset();
    m_document.reset();
}

void CKVOApp::UnlockApp()
{
    if (m_appLocks > 0)
        --m_appLocks;
    CheckAutomationLifetime();
}

void CKVOApp::CheckAutomationLifetime()
{
    if (!m_automation)
        return;
    if (MadeAutomationObjects() > 0)
        m_automationUsed = true;
    // Start's lock keeps the program until Stop or until the last object is released.
    if (m_automationUsed && LiveAutomationObjects() == 0)
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

int CKVOApp::ExitInstance(int code)
{
    HideSplash();
    DestroyValueStoreClient();
    SetLanguageBundle(nullptr);
    return code;
}

bool CKVOApp::SetDealerContact(const Contact& contact)
{
    m_dealer = contact;
    return WriteContact(ContactKind::Dealer, contact);
}

bool CKVOApp::SetSupportContact(const Contact& contact)
{
    m_support = contact;
    return WriteContact(ContactKind::Support, contact);
}

bool CKVOApp::LoadLanguageByIndex(int index)
{
    return kvo::LoadLanguageByIndex(index);
}

bool CKVOApp::LocateHelpFile(const std::string& code, const std::string& extension)
{
    return kvo::LocateHelpFile(code, extension);
}

bool CKVOApp::OpenHelpFile(const std::string& name, unsigned command)
{
    return vantor::qtui::openHelpFile(name, command);
}

bool CKVOApp::WinHelp(std::uint32_t data, unsigned command)
{
    const std::string file = HelpFilePath().string();
    vantor::qtui::HelpRequest request;
    if (vantor::qtui::isHtmlHelpName(file)) {
        request = CatalogueHelpRequest(HelpFilePath(), true,
                                       command == vantor::qtui::kHelpContext ? vantor::qtui::kHtmlHelpContext
                                                                             : vantor::qtui::kHtmlHelpDisplayToc,
                                       data);
    } else {
        // The help file found last, as the framework keeps it (the one looked for while none was).
        request = CatalogueHelpRequest(HelpFileToShow(), false, command, data);
    }
    return vantor::qtui::helpService()->show(request);
}

void CKVOApp::OnAppAbout()
{
    AboutBox box(m_edition, m_document ? m_document->GetLanguageCode() : std::string("ENG"), m_mainWindow.get());
    box.exec();
}

} // namespace kvo::ui
