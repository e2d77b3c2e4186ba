#include "ui/kvo_app.h"

#include "ui/about_box.h"
#include "ui/splash_window.h"

#include "base/prefix.h"
#include "core/language_library.h"
#include "core/language_texts.h"
#include "core/settings.h"
#include "messages/messages.h"
#include "version/version.h"

#include <QApplication>

#include <clocale>

namespace kvo::ui {

namespace {

QString fromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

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
    HideSplash();
    m_mainWindow.reset();
    m_document.reset();
}

StartResult CKVOApp::InitInstance()
{
    const auto& traits = Traits(m_edition);
    m_lock = vantor::process::InstanceLock::tryAcquire(traits.name);
    if (!m_lock)
        return {StartResult::AlreadyRunning, 0};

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
    m_dealer = ReadContact(ContactKind::Dealer);
    m_support = ReadContact(ContactKind::Support);

    RecordProgramVersion(m_edition, vantor::version::readVersionRecord(m_program.parent_path() / std::string(traits.programFile)));
    vantor::messages::setProgramTitle(LoadString(traits.titleStringId));

    if (m_automation)
        return {StartResult::Ready, 0};

    RegisterProgramClasses(m_program);
    m_splashFilter = std::make_unique<SplashEventFilter>();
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
    if (m_windowSizeMode == 1)
        m_mainWindow->setGeometry(0, 0, 1024, 768);
    else
        m_mainWindow->resize(1024, 768);
    ShowSplash(m_mainWindow.get(), m_edition);

    m_document = std::make_unique<CPartsDoc>(m_edition, GetAppDirectory());
    SplashOpeningProgress progress;
    switch (m_document->OnNewDocument(progress)) {
    case OpeningResult::Opened:
        break;
    case OpeningResult::ClosingForUpdate:
    case OpeningResult::Failed:
    case OpeningResult::NoDatabaseFile:
        HideSplash();
        return false;
    }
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

void CKVOApp::OnAppAbout()
{
    AboutBox box(m_edition, m_document ? m_document->GetLanguageCode() : std::string("ENG"), m_mainWindow.get());
    box.exec();
}

} // namespace kvo::ui
