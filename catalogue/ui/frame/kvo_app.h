// The catalogue program's application object: the edition, the single-instance lock, the language
// bundle, the version bookkeeping and the opening of the document under the splash window. The
// main window of this stage is a plain window titled by the program's title string; the frame,
// view and pages replace it (they take the document and the application from here).
#pragma once

#include "core/app_settings.h"
#include "core/edition.h"
#include "core/parts_doc.h"
#include "process/process.h"

#include <QMainWindow>

#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kvo {
class CKVOPickList;
class CKVOValueStoreClient;
} // namespace kvo

namespace vantor::com {
class QtComServer;
} // namespace vantor::com

namespace kvo::ui {

class AppValueStore;
class CMainFrame;
class SplashEventFilter;
class QtClipboard;

// How start-up ended: Ready (the program runs its event loop), AlreadyRunning (another process
// of the edition holds the lock: end at once with status 0), or Failed with the exit status.
struct StartResult {
    enum Kind { Ready, AlreadyRunning, Failed } kind = Ready;
    int exitCode = 0;
};

class CKVOApp {
public:
    // How long a program that automation started waits for its first client.
    static constexpr int kAutomationStartupMs = 10000;

    // `program`: the path the program was started under (its name picks the edition).
    CKVOApp(std::filesystem::path program, std::vector<std::string> arguments);
    ~CKVOApp();
    CKVOApp(const CKVOApp&) = delete;
    CKVOApp& operator=(const CKVOApp&) = delete;

    // Start-up in the program's order; needs a QApplication.
    StartResult InitInstance();
    // Frees the value-store client and the bundle; the exit code.
    int ExitInstance(int code);

    Edition GetEdition() const { return m_edition; }
    std::string GetAppName() const { return std::string(Traits(m_edition).name); }
    std::uint32_t GetTitleId() const { return Traits(m_edition).titleStringId; }
    bool StartedForAutomation() const { return m_automation; }
    int GetWindowSizeMode() const { return m_windowSizeMode; }

    Contact GetDealerContact() const { return m_dealer; }
    Contact GetSupportContact() const { return m_support; }
    Contact GetMakerContact() const { return ReadContact(ContactKind::Maker); }
    bool SetDealerContact(const Contact& contact);
    bool SetSupportContact(const Contact& contact);

    CPartsDoc* GetDocument() const { return m_document.get(); }
    QMainWindow* GetMainWindow() const;
    CMainFrame* GetMainFrame() const { return m_mainWindow.get(); }

    // The value-store client: made and connected once per run (a second call does nothing), with
    // the main frame as its suite host; gone at the end of the run.
    void CreateValueStoreClient();
    void DestroyValueStoreClient();
    CKVOValueStoreClient* GetValueStoreClient() const;
    // The application's pick list, mirrored in the value store through the client.
    CKVOPickList& GetPickList();

    // The automation object's side: the document and main window made on request (File New; true
    // when they exist), and closed again with the value-store clean-up and no save question.
    bool StartDocument();
    void CloseDocument();
    // The application lock of Start and Stop: a program that automation started keeps running
    // while it is held and a client holds an automation object.
    void LockApp() { ++m_appLocks; }
    void UnlockApp();
    int AppLocks() const { return m_appLocks; }
    // Ends the event loop of a program that automation started once nothing keeps it.
    void CheckAutomationLifetime();

    // Shows the about box modally.
    void OnAppAbout();

    // The language bundle of an index of the language table (the document's language switch).
    bool LoadLanguageByIndex(int index);
    // Help: the help file of a language code ("chm" or "hlp"; true when it exists), a help or news
    // file by name (".chm" tried before ".hlp" for a name without extension), and a help request
    // on the current help file (HTML Help for a ".chm" file, WinHelp's command otherwise).
    bool LocateHelpFile(const std::string& code, const std::string& extension);
    bool OpenHelpFile(const std::string& name, unsigned command);
    bool WinHelp(std::uint32_t data, unsigned command);

private:
    bool OnFileNew();

    std::filesystem::path m_program;
    std::vector<std::string> m_arguments;
    Edition m_edition;
    bool m_automation = false;
    int m_windowSizeMode = -1;
    Contact m_dealer, m_support;
    std::optional<vantor::process::InstanceLock> m_lock;
    std::unique_ptr<SplashEventFilter> m_splashFilter;
    std::unique_ptr<CPartsDoc> m_document;
    std::future<void> m_controlsLoading;
    std::unique_ptr<AppValueStore> m_valueStore;
    std::unique_ptr<CMainFrame> m_mainWindow;
    std::unique_ptr<QtClipboard> m_clipboard;
    std::unique_ptr<vantor::com::QtComServer> m_automationServer;
    int m_appLocks = 0;
    bool m_automationUsed = false;
};

// The folder of the running program's files (bundles, build file): $VANTOR_APPDIR or the
// executable's folder.
std::filesystem::path GetAppDirectory();

} // namespace kvo::ui
