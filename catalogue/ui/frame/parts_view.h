// The catalogue's view: the sheet of the six pages filling the main window's client area, the end
// of the start-up (hosted-control check, splash, value-store client, suite registration), the
// focus kept across activations and announced in the value store, the document's hints, and the
// menu and toolbar commands that belong to a page, forwarded to the current page.
#pragma once

#include "frame/kvo_sheet.h"
#include "pages/kvo_page.h"
#include "printing/print_loop.h"
#include "pages/illustration_page.h"
#include "pages/parts_pages.h"
#include "pages/content_page.h"
#include "pages/vehicle_page.h"
#include "pages/admin_page.h"
#include "pages/picklist_page.h"
#include "pages/search_page.h"

#include "com/hresult.h"
#include "gdi/gdi_types.h"
#include "core/document_services.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <sys/types.h>

namespace kvo {
class CKVOTextline;
} // namespace kvo

namespace vantor::gdi {
class Dc;
struct LogFont;
} // namespace vantor::gdi

namespace kvo::ui {

class CKVOApp;
struct ViewPrintState;
struct ItemDrawers;
class ItemRecording;
class CMainFrame;
class CommandMap;

// Document hints.
inline constexpr int HINT_GOTO_OBJECT = kHintGotoObject;
inline constexpr int HINT_RELOAD = 32782;

// The hosted controls the start-up checks, in order.
struct HostedControlEntry {
    const char* displayName;
    const char* file;
    const char* classId;
};
const std::array<HostedControlEntry, 4>& HostedControls();
// Loads the libraries of the registered hosted controls on a thread of its own, for the check of
// the first initial update to find them loaded (it waits for one still loading). A control that is
// not registered, or whose library cannot be loaded, is left to that check. Keep the result while
// the program runs: its destruction waits for the thread.
std::future<void> PreloadHostedControls();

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

// What the feedback form receives, in order: its placeholders, then its fields.
class FeedbackFormSink {
public:
    virtual ~FeedbackFormSink() = default;
    virtual void SetPlaceholder(const std::string& name, const std::string& value) = 0;
    virtual void AddField(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                          const std::string& text, std::int32_t kind) = 0;
};

// Restores and raises the first top-level window of a process; false when none was found.
bool RaiseWindowOfProcess(pid_t pid);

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

class CPartsView : public QWidget, public PrintClient {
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

    // Shows the place a part-location text names: 0 the illustration page shows it; otherwise
    // the vehicle or content page that stopped is current and its result is returned (1 too few
    // fields, 2 no group, 3 not found).
    int GotoPartLocation(const std::string& location);

    // Stored vehicles: the first of the menu entries 32791 to 32794 whose text holds the caption
    // (0 for none), and the settings lines kept for them (program-wide).
    int FindVehicleMemoryEntry(const std::string& caption) const;
    static const std::array<std::string, 4>& StoredVehicleSettings();
    // The dealer program started last (0 for none).
    pid_t DealerProcess() const { return m_dealerPid; }
    // Whether a window handle the host published in "HostWnd" names a live window. By default a
    // non-zero handle counts as live; tests decide for themselves.
    using HostWindowCheck = std::function<bool(std::int32_t handle)>;
    static void SetHostWindowCheck(HostWindowCheck check);
    // The feedback form's placeholders (contacts, date, versions, the current place) and fields.
    void FillFeedbackForm(FeedbackFormSink& form) const;

    CKVOSheet* sheet() const { return m_sheet; }
    CKVOPage* page(int index) const;
    CPartsPageVehicle* vehiclePage() const { return m_vehicle; }
    CPartsPageContent* contentPage() const { return m_content; }
    CPartsPageIllustration* illustrationPage() const { return m_illustration; }
    CPartsPagePickList* pickListPage() const { return m_pickList; }
    CPartsPageSearch* searchPage() const { return m_search; }
    CPartsPageAdmin* adminPage() const { return m_admin; }
    CommandMap* commands() const { return m_commands; }
    // Set by the automation object's navigation, cleared by the vehicle page's Apply: the content
    // page shows its section tree without the group list.
    void SetGroupListHidden(bool hidden) { m_groupListHidden = hidden; }
    bool IsGroupListHidden() const { return m_groupListHidden; }

    // Printing: File Print (the dialog first), Print Direct and Print Preview. Without a default
    // printer message 1126 is shown and nothing printed.
    enum class PrintMode { Dialog, Direct, Preview };
    void OnFilePrint(PrintMode mode);
    // The print loop's steps.
    bool OnPreparePrinting(CPrintInfo& info) override;
    void OnBeginPrinting(vantor::gdi::Dc& dc, CPrintInfo& info) override;
    void OnPrepareDC(vantor::gdi::Dc& dc, CPrintInfo& info) override;
    void OnPrint(vantor::gdi::Dc& dc, CPrintInfo& info) override;
    void OnEndPrinting(vantor::gdi::Dc& dc, CPrintInfo& info) override;
    // The dry run: every page laid out with drawing off, to find the page starts and the count.
    void Paginate(vantor::gdi::Dc& dc, CPrintInfo& info);
    // One page in the first edition's layout, and in the second edition's.
    void PrintPage(vantor::gdi::Dc& dc, CPrintInfo& info, const std::string& title);
    void PrintPageYrn(vantor::gdi::Dc& dc, CPrintInfo& info, const std::string& title);
    void CreatePrintFonts(vantor::gdi::Dc& dc);
    void DeletePrintFonts();
    // The bold print font for the list controls' printing; none (and the message "PartsView:
    // m_pBoldFont is NULL!" in the log) before a job made it.
    const vantor::gdi::LogFont* GetBoldFont() const;
    // The running language's print character set, and whether it has a script of its own.
    int GetLanguageCharset() const;
    bool IsSpecialScriptLanguage() const;
    // The document's title: the name of the last print job (string 1383 or 1384).
    const std::string& DocumentTitle() const { return m_documentTitle; }
    // The page starts the last job found (entry p: the first item of page p + 1).
    const std::vector<std::uint32_t>& PageStarts() const;

    // The focus-announcement timer (tests look at it).
    bool focusTimerActive() const { return m_focusTimer.isActive(); }
    // The process-wide start-up state back to a program's start (tests).
    static void ResetProgramState();
    // The toolbar's hide-to-host button state as last set (program-wide, shown at start).
    static bool HideToHostShown();
    static bool RegistrationPending();

    // The pause between two tries of the suite registration while the store is not connected.
    static constexpr int kRegisterRetryMs = 50;
    static constexpr int kFocusDelayMs = 500;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What the illustration page needs of the application and the main frame.
    CPartsPageIllustration::Host IllustrationHost();
    void OnRegisterClient();
    void OnAnnounceFocus();
    void SaveFocus();
    void BuildCommandMap();
    void BuildViewCommands();
    static void ResetViewCommandState();
    void OnVinDecode();
    void OnDmsSystem();
    void OnNews();
    void OnStoreVehicle();
    void OnRecallVehicle(int id);
    void OnVehicleMenu();
    void OnZoom(int id);
    void OnFeedback();
    void OnReleaseNotes();
    void OnHideToHost();
    void UpdateHideToHost(struct CommandUi& ui);
    std::string MenuText(int id) const;
    void SetMenuText(int id, const std::string& text);

    void BuildPrintCommands();
    // The printing's own steps.
    void ReadSectionLines(int entry);
    bool SectionHasLines(int entry);
    void SkipEmptySections();
    std::string NormalModeTitle() const;
    // The list's items: what of them a page holds between `top` and `bottom` (ViewPrintState's
    // plan; `freshRoom` is the height a page with nothing above its headings gives them), and the
    // planned items drawn from y down.
    void PlanItems(vantor::gdi::Dc& dc, CPrintInfo& info, int left, int right, int top, int bottom, int freshRoom);
    void PrintItems(vantor::gdi::Dc& dc, CPrintInfo& info, int left, int right, int y);
    ItemDrawers PrintDrawers(vantor::gdi::Dc& dc, int left, int right);
    const ItemRecording& RecordedItem(QPainter& painter, const ItemDrawers& drawers, std::size_t index, int left,
                                      int right, int height);
    void PrintHeadings(vantor::gdi::Dc& dc, CPrintInfo& info, int left, int width, int y);
    // The part lines' columns for a page `width` wide, measured in the font selected (the bold).
    std::array<int, 5> PrintColumns(vantor::gdi::Dc& dc, int width);
    void PrintPictureInto(vantor::gdi::Dc& dc, CPrintInfo& info, int left, int top, int width, int height);
    bool PicturePage(const CPrintInfo& info) const;
    // The page's headings, rule, number and items below y (both editions).
    // `freshY`: where y would stand on a page without the section note and the picture above.
    void FinishPage(vantor::gdi::Dc& dc, CPrintInfo& info, vantor::gdi::Rect pageRect, int y, int freshY,
                    int kindHeight, bool picturePage);
    void PrintPriceTexts(vantor::gdi::Dc& dc, CPrintInfo& info, int left, int right, int y);
    void RunPriceTextDialog(vantor::gdi::Dc& dc);

    CMainFrame* m_frame;
    CKVOApp* m_app;
    std::unique_ptr<ViewPrintState> m_print;
    std::string m_documentTitle;
    CKVOSheet* m_sheet = nullptr;
    CPartsPageVehicle* m_vehicle = nullptr;
    CPartsPageContent* m_content = nullptr;
    CPartsPageIllustration* m_illustration = nullptr;
    CPartsPagePickList* m_pickList = nullptr;
    CPartsPageSearch* m_search = nullptr;
    CPartsPageAdmin* m_admin = nullptr;
    CommandMap* m_commands = nullptr;
    pid_t m_dealerPid = 0;
    bool m_groupListHidden = false;
    QPointer<QWidget> m_savedFocus;
    QTimer m_registerTimer;
    QTimer m_focusTimer;
};

} // namespace kvo::ui
