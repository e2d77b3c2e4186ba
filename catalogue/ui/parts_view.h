// The catalogue's view: the sheet of the six pages filling the main window's client area, the end
// of the start-up (hosted-control check, splash, value-store client, suite registration), the
// focus kept across activations and announced in the value store, the document's hints, and the
// menu and toolbar commands that belong to a page, forwarded to the current page.
#pragma once

#include "kvo_page.h"
#include "parts_pages.h"

#include "com/hresult.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <array>
#include <filesystem>
#include <functional>
#include <string>

namespace kvo {
class CKVOTextline;
}

namespace kvo::ui {

class CKVOApp;
class CMainFrame;
class CommandMap;

// The view's sheet: pages laid out below the tabs, and the previous page recorded for the
// administration page's refusal.
class CKVOSheet : public PropertySheet {
    Q_OBJECT
public:
    explicit CKVOSheet(QWidget* parent = nullptr);
    // Fits the tabs and the current page to the sheet (4 pixels in from its edges).
    void ResizePages();

protected:
    void resizeEvent(QResizeEvent* event) override;
};

// Document hints.
inline constexpr int HINT_GOTO_OBJECT = 32776;
inline constexpr int HINT_RELOAD = 32782;

// The hosted controls the start-up checks, in order.
struct HostedControlEntry {
    const char* displayName;
    const char* file;
    const char* classId;
};
const std::array<HostedControlEntry, 4>& HostedControls();

// Makes sure a control is registered: asks for its class object, else registers the file with
// regsvr32 (beside the programs, or in `programFolder` when given) and asks again. The result of
// the last request: S_OK, or why the class still cannot be had.
vantor::com::HRESULT EnsureControlRegistered(const HostedControlEntry& control,
                                             const std::filesystem::path& programFolder = {});
// Message 1431 for a control that cannot be had: its display name and the result in hexadecimal.
std::string ControlFailureText(const std::string& displayName, vantor::com::HRESULT result);

// The caption of a place, in the form of a part location: ["Exch. "] model "~" year "~" group
// code without one leading "0" "~" section as "%04d" ", " section title.
std::string FormatPlaceCaption(bool exchange, const std::string& modelName, int modelYear, const std::string& groupCode,
                               int section, const std::string& sectionTitle);

// The six pages of a view, in tab order (tests give pages of their own).
struct PageSet {
    CPartsPageVehicle* vehicle;
    CPartsPageContent* content;
    CPartsPageIllustration* illustration;
    CPartsPagePickList* pickList;
    CPartsPageSearch* search;
    CPartsPageAdmin* admin;
};
using PageFactory = std::function<PageSet()>;

class CPartsView : public QWidget {
    Q_OBJECT
public:
    // The view of `frame` (its parent; may be null) for the application's document (no app: no
    // document and no value store). Without a factory the view makes the catalogue's pages.
    CPartsView(CMainFrame* frame, CKVOApp* app, const PageFactory& pages = {});
    ~CPartsView() override;

    // The start-up's last steps (run once per view; the window position is restored only by the
    // first view of the program, the registration happens once per program).
    void OnInitialUpdate();

    void FocusActivePage();
    long SendToActivePage(int message, long wParam = 0);
    // Enables the command when the current page answers its update request with non-zero.
    void UpdateFromActivePage(int message, struct CommandUi& ui);
    // The document's hint (HINT_GOTO_OBJECT with a part line, HINT_RELOAD).
    void OnUpdate(int hint, const CKVOTextline* object);
    // The frame is closing: the vehicle page may save the pick list; false when the user asked
    // for it to be saved and it was not (the close stops).
    bool OnClosing();
    // Frame activation: the focus announcement 500 ms later; deactivation saves the focus.
    void OnFrameActivate(bool active);

    // The text that names the current place: the vehicle, the section and the page.
    std::string BuildVehicleCaption() const;

    CKVOSheet* sheet() const { return m_sheet; }
    CKVOPage* page(int index) const;
    CPartsPageVehicle* vehiclePage() const { return m_vehicle; }
    CPartsPageContent* contentPage() const { return m_content; }
    CPartsPageIllustration* illustrationPage() const { return m_illustration; }
    CPartsPagePickList* pickListPage() const { return m_pickList; }
    CPartsPageSearch* searchPage() const { return m_search; }
    CPartsPageAdmin* adminPage() const { return m_admin; }
    CommandMap* commands() const { return m_commands; }

    // The focus-announcement timer (tests look at it).
    bool focusTimerActive() const { return m_focusTimer.isActive(); }
    // The process-wide start-up state back to a program's start (tests).
    static void ResetProgramState();
    static bool RegistrationPending();

    // The pause between two tries of the suite registration while the store is not connected.
    static constexpr int kRegisterRetryMs = 50;
    static constexpr int kFocusDelayMs = 500;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnRegisterClient();
    void OnAnnounceFocus();
    void SaveFocus();
    void BuildCommandMap();

    CMainFrame* m_frame;
    CKVOApp* m_app;
    CKVOSheet* m_sheet = nullptr;
    CPartsPageVehicle* m_vehicle = nullptr;
    CPartsPageContent* m_content = nullptr;
    CPartsPageIllustration* m_illustration = nullptr;
    CPartsPagePickList* m_pickList = nullptr;
    CPartsPageSearch* m_search = nullptr;
    CPartsPageAdmin* m_admin = nullptr;
    CommandMap* m_commands = nullptr;
    QPointer<QWidget> m_savedFocus;
    QTimer m_registerTimer;
    QTimer m_focusTimer;
};

} // namespace kvo::ui
