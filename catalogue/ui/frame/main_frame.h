// The catalogue's main window: menu, toolbar with the interface-language box, the status bar of
// ten panes, the window placement kept in the user's profile, the vehicle-filter switch, the
// language switch with the view built anew, the remembered state, and the orderly close that
// takes the program out of the suite's value store. It is also the suite host: the value-store
// client's events reach the windows through it.
#pragma once

#include "core/document_services.h"
#include "core/edition.h"
#include "core/suite_host.h"
#include "frame/parts_view.h"

#include <QMainWindow>
#include <QMargins>
#include <QRect>
#include <QSize>
#include <QPointer>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class QComboBox;
class QLabel;
class QToolBar;
class QWidgetAction;

namespace kvo {
class CPartsDoc;
} // namespace kvo

namespace kvo::ui {

class CKVOApp;
class CKVOListCtrl;
class CommandMap;
class CommandRouter;

// Status-bar pane texts.
// Pane 3: "%d " of a model year above 0, then the chassis number.
std::string FormatYearAndVinPane(int modelYear, const std::string& vin);
// Pane 5: the group code without one leading "0", a blank, the group name.
std::string FormatGroupPane(const std::string& groupCode, const std::string& groupName);
// Pane 7: "%04d" of a section that is not negative, else empty.
std::string FormatSectionPane(int section);

// Where the window goes: the profile's "x", "y", "cx", "cy" when x >= 0, y >= 0, cx >= 1 and
// cy > 0, else the whole screen; with the window-size mode ("Dev") 1 (creation only),
// 1024 x 768 at 0,0. Sizes beyond the screen are cut to it.
QRect CreationPlacement(Edition edition, int windowSizeMode, const QRect& screen);
QRect StoredPlacement(Edition edition, const QRect& screen);

class CMainFrame : public QMainWindow, public ISuiteHost {
    Q_OBJECT
public:
    // Command ids of the frame.
    static constexpr int ID_VIEW_FILTER = 32775, ID_DRIVE_MARKET = 32777, ID_SETTINGS = 32779, ID_RESTORE_STATE = 32784,
                         ID_REMEMBER_STATE = 32785, ID_LANGUAGE_BOX = 4271, ID_VEHICLE_MEMORY_1 = 32791;

    explicit CMainFrame(CKVOApp* app);
    ~CMainFrame() override;

    // Creation: off the screen (2000 pixels right and down of its place), toolbar with the
    // language box, status bar, title; the splash window is shown over it.
    bool Create();
    // The view of the document, with its initial update (the start-up's last steps).
    bool CreateView();

    CPartsView* GetActiveView() const { return m_view; }
    CommandRouter* router() const { return m_router; }
    QComboBox* languageBox() const { return m_languageBox; }
    QToolBar* toolBar() const { return m_toolbar; }
    // Pane 0 to 9 of the status bar.
    QLabel* statusPane(int index) const { return m_panes.at(static_cast<std::size_t>(index)); }

    // What the document asks of this window (its language switch and vehicle reset).
    IDocumentFrame* documentFrame();
    // The document's views (the view of this window while there is one).
    IDocumentViews* documentViews();

    void UpdateStatusBar();
    void SetVehicleFilter(bool on);
    // Selects the language in the box and switches to it; unless quiet, the language is published
    // in the value store. A 3-letter code the language table does not hold is refused (false).
    bool SelectLanguage(const std::string& code, bool quiet);
    void OnLanguageSelChange();
    bool RecreateView(bool keepState);
    bool SaveState(bool temporary);
    bool RestoreState(bool temporary);
    bool HasRememberedState() const { return m_remembered.has_value(); }
    // Moves the window, its frame included, to the profile's placement or the whole screen.
    void RestoreWindowPosition() override;
    // Puts the window's outer rectangle (frame included) on `frame`.
    void PlaceFrame(const QRect& frame);
    // The profile values of the placement ("Max", and "x" to "cy" for a normal window).
    void SavePlacement();
    bool IsShuttingDown() const { return m_shuttingDown; }
    // The catalogue leaves the value store: "AppReady" and "Running" False, "Hwnd" 0, the focus
    // announcement emptied when it names the catalogue, "/END" on the part-number requests held.
    void LeaveValueStore();
    // The session ends (logout or shutdown): the value store is left alone from here on.
    void OnQueryEndSession();

    // The part-line list whose QEL and price queues the suite's answers drive (the illustration
    // page's list while it exists; the control unregisters itself by being destroyed). The list
    // gets the application's value-store client to send its requests through, unless it has its
    // own senders.
    void SetRequestList(CKVOListCtrl* list);
    CKVOListCtrl* RequestList() const;

    // ISuiteHost
    bool IsFirstEdition() const override;
    bool IsAutomationStart() const override;
    std::int32_t GetMainHwnd() override;
    std::string GetAppDirectory() override;
    std::string GetAppName() override;
    std::string GetResourceString(int id) override;
    std::string GetRegistryVersion() override;
    bool SetLanguage(const std::string& code) override;
    std::string GetLanguageCode() override;
    void SetModel(const std::string& model) override;
    void SetYear(std::int16_t year) override;
    std::int16_t SetServcat(const std::string& category) override;
    void Navigate() override;
    void Hide(bool hide) override;
    void BringToForeground() override;
    int GetWindowLeft() override;
    void QuitApplication() override;
    void ApplyContext(const std::string& appKey) override;
    void ClearPickList() override;
    void ReportBadKey(const std::string& key) override;
    void SendNextQelRequest(bool fromStart) override;
    void OnQelAnswer(bool found) override;
    void SendNextPriceRequest(bool fromStart) override;
    void OnPriceAnswer(const std::string& price) override;
    bool StartProgram(const std::string& path) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    void BuildCommands();
    void ApplyFramePlace();
    // Whether a window manager will frame the main window (false on X without one).
    bool WindowManagerFrames() const;
    // Puts the window's client area on `frame`, as a window that nobody frames.
    void PlaceUnframed(const QRect& frame);
    // How long a window manager is given to frame the shown window before it is taken to have none.
    static constexpr int kFrameWaitMs = 1000;
    void ApplyMinimumTrackingSize(const QMargins& frameMargins,
                                  const QSize& ceiling = QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    // The frame's borders (none before a window manager frames the window); nothing for borders
    // that no frame has.
    std::optional<QMargins> FrameMargins() const;
    void FitMinimumToFrame();
    // The frame came, went or changed: the minimum and a placement still kept follow it.
    void FollowFrame();
    static constexpr QSize kMinimumFrameSize{800, 600};
    void OnDriveMarket();
    void OnSettings();
    void BuildToolBar();
    void BuildStatusBar();
    void FillLanguageBox();
    // The width the language box needs to show `name` whole.
    int LanguageBoxWidth(const QString& name) const;
    void FitToolBar();
    void LoadMenu();
    void SetTitle();
    void PublishLanguage(const std::string& code);
    void RunApplyContext(const std::string& appKey);
    void SwitchLanguageTo(int index);
    void SwitchToPendingLanguage();
    void GiveBackForeground();
    std::uint32_t MenuId() const;
    std::string MenuItemText(int id) const;

    CKVOApp* m_app;
    Edition m_edition;
    CommandRouter* m_router = nullptr;
    CommandMap* m_frameCommands = nullptr;
    CommandMap* m_appCommands = nullptr;
    QToolBar* m_toolbar = nullptr;
    QComboBox* m_languageBox = nullptr;
    QWidgetAction* m_languageAction = nullptr; // owns the box
    std::array<QLabel*, 10> m_panes{};
    CPartsView* m_view = nullptr;
    bool m_shuttingDown = false;
    bool m_languageChangeRunning = false;
    bool m_handOverWaiting = false; // a hand-over waits for a dialog to close
    std::optional<std::string> m_remembered;
    std::optional<std::string> m_temporary;
    std::string m_statusFontCode;
    std::optional<std::string> m_pendingLanguage; // a language from the store, not yet switched to
    std::optional<QRect> m_framePlace;            // the outer rectangle to fit once the frame is known
    QMargins m_placedMargins;
    bool m_unframed = false;                 // placed as a window that nobody frames
    bool m_frameSettling = false;            // fitted to a frame that may still change
    std::optional<QMargins> m_normalFrame;   // the normal window's frame, the minimum size's
    std::optional<QMargins> m_narrowerFrame; // a narrower one, taken should it hold
    // The window in front when a language came from the store: this program's (which a rebuild
    // may replace) and, on X11, whichever program's window the window manager held active.
    QPointer<QWidget> m_foregroundBeforeLanguage;
    std::optional<std::uint32_t> m_activeWindowBeforeLanguage;
    class DocumentFrame;
    std::unique_ptr<DocumentFrame> m_documentFrame;
    QPointer<CKVOListCtrl> m_requestList;
};

} // namespace kvo::ui
