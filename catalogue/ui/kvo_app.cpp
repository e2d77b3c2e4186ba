/*
 * Handles the program's start and end. InitInstance takes a single-instance lock per edition and
 * loads the model map, locale, language bundle, contacts and version record, stopping there for an
 * automation start. For any other start, it installs the splash event filter and calls OnFileNew.
 * OnFileNew builds the main window, document, clipboard and frame, then opens the document behind
 * the splash. The app object owns these pieces, and its destructor releases them in a set order.
 * The remaining members pass help, language and contact requests on to library functions.
 */
#include "ui/kvo_app.h"

#include "ui/about_box.h"
#include "ui/document_services_qt.h"
#include "ui/splash_window.h"

#include "base/prefix.h"
#include "core/language_library.h"
#include "core/language_texts.h"
#include "core/model_map.h"
#include "qtui/help_service.h"
#include "core/settings.h"
#include "messages/messages.h"
#include "version/version.h"

#include <QApplication>

#include <clocale>

namespace kvo::ui {

namespace {

QString fromUtf8(const std::string& text)
{
    // The string's size is passed explicitly, so embedded null bytes are kept.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The plain main window of this stage has no view to rebuild, no state to restore and no status bar.
class PlainWindowFrame final : public DocumentFrameBase {
public:
    using DocumentFrameBase::DocumentFrameBase;
    bool RecreateView(bool) override { return true; }
    void RestoreState(bool) override {}
    void UpdateStatusBar() override {}
};

} // namespace

std::filesystem::path GetAppDirectory()
{
    return vantor::appDir();
}

CKVOApp::CKVOApp(std::filesystem::path program, std::vector<std::string> arguments)
    : m_program(std::move(program)), m_arguments(std::move(arguments)), m_edition(EditionFromProgramName(m_program.string()))
{
}

CKVOApp::~CKVOApp()
{
    // The splash goes first, then the document, which holds pointers to the frame and clipboard,
    // so it never outlives them.
    HideSplash();
    m_document.reset();
    m_frame.reset();
    m_mainWindow.reset();
    m_clipboard.reset();
}

StartResult CKVOApp::InitInstance()
{
    const auto& traits = Traits(m_edition);
    m_lock = vantor::process::InstanceLock::tryAcquire(traits.name);
    // A second process of the same edition stops here with exit code 0.
    if (!m_lock)
        return {StartResult::AlreadyRunning, 0};

    // The automation object's model-code map, made once for the process.
    if (!GetModelMap())
        SetModelMap(CModelMap::LoadFromAppDirectory());

    // The empty string takes the C library locale from the environment.
    std::setlocale(LC_ALL, "");

    // This is -1 when the profile has no "Dev" value. Only 1 changes the window placement in
    // OnFileNew.
    m_windowSizeMode = ProfileInt(m_edition, "Dev", -1);
    m_automation = kvo::StartedForAutomation(m_arguments);
    EnableSplash(!m_automation);

    LanguageLibraryHooks hooks;
    hooks.prefix = std::string(traits.name);
    SetLanguageLibraryHooks(hooks);
    // The language is read from the edition's settings key. If it fails to load, the start ends
    // with code 1.
    const std::string language = GetRegistryString(vantor::HKEY_LOCAL_MACHINE, traits.settingsKey, "Language");
    if (!LoadLanguageAtStartup(language))
        return {StartResult::Failed, 1};
    m_dealer = ReadContact(ContactKind::Dealer);
    m_support = ReadContact(ContactKind::Support);

    RecordProgramVersion(m_edition, vantor::version::readVersionRecord(m_program.parent_path() / std::string(traits.programFile)));
    vantor::messages::setProgramTitle(LoadString(traits.titleStringId));

    // An automation start ends here, with no classes registered and no main window.
    if (m_automation)
        return {StartResult::Ready, 0};

    RegisterProgramClasses(m_program);
    m_splashFilter = std::make_unique<SplashEventFilter>();
    // The filter is installed application-wide before OnFileNew shows the splash.
    qApp->installEventFilter(m_splashFilter.get());
    if (!OnFileNew())
        return {StartResult::Failed, 1};
    return {StartResult::Ready, 0};
}

bool CKVOApp::OnFileNew()
{
    const auto& traits = Traits(m_edition);
    m_mainWindow = std::make_unique<QMainWindow>();
    m_mainWindow->setObjectName("mainWindow");
    m_mainWindow->setWindowTitle(fromUtf8(LoadString(traits.titleStringId)));
    // Mode 1 pins the window at the screen origin as well as sizing it. Every other value only
    // sets the size.
    if (m_windowSizeMode == 1)
        m_mainWindow->setGeometry(0, 0, 1024, 768);
    else
        m_mainWindow->resize(1024, 768);
    ShowSplash(m_mainWindow.get(), m_edition);

    m_document = std::make_unique<CPartsDoc>(m_edition, GetAppDirectory());
    m_clipboard = std::make_unique<QtClipboard>();
    m_frame = std::make_unique<PlainWindowFrame>(m_mainWindow.get());
    // The document gets raw pointers to the clipboard and frame, which the app object keeps
    // owning.
    m_document->SetClipboard(m_clipboard.get());
    m_document->SetFrame(m_frame.get());
    m_document->SetVinDecoderFactory(HostedVinDecoderFactory(m_mainWindow.get()));
    SplashOpeningProgress progress;
    // Every result other than Opened, including closing for an update, hides the splash and makes
    // InitInstance fail with 1.
    switch (m_document->OnNewDocument(progress)) {
    case OpeningResult::Opened:
        break;
    case OpeningResult::ClosingForUpdate:
    case OpeningResult::Failed:
    case OpeningResult::NoDatabaseFile:
        HideSplash();
        return false;
    }
    // A nonzero "Max" profile value opens the window maximised.
    if (ProfileInt(m_edition, "Max", 0) != 0)
        m_mainWindow->showMaximized();
    else
        m_mainWindow->show();
    // The view's first update takes the splash window to 100 % and lets it go.
    EndSplash();
    return true;
}

int CKVOApp::ExitInstance(int code)
{
    HideSplash();
    // The bundle is cleared on the way out, and the exit code passes through unchanged.
    SetLanguageBundle(nullptr);
    return code;
}

bool CKVOApp::SetDealerContact(const Contact& contact)
{
    // The stored contact changes even when writing it fails. The return value reports only the
    // write.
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
    // For an HTML help file, a context command stays a context lookup, and any other command shows
    // the table of contents.
    if (vantor::qtui::isHtmlHelpName(file)) {
        request = {HelpFilePath(), true,
                   command == vantor::qtui::kHelpContext ? vantor::qtui::kHtmlHelpContext
                                                         : vantor::qtui::kHtmlHelpDisplayToc,
                   data};
    } else {
        // The help file found last, as the framework keeps it.
        request = {ActiveHelpFilePath(), false, command, data};
    }
    return vantor::qtui::helpService()->show(request);
}

void CKVOApp::OnAppAbout()
{
    // "ENG" is used while no document exists yet.
    AboutBox box(m_edition, m_document ? m_document->GetLanguageCode() : std::string("ENG"), m_mainWindow.get());
    box.exec();
}

} // namespace kvo::ui
