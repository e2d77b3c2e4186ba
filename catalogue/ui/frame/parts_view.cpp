/*
 * Builds the catalogue's view, a sheet of six pages, and ties it to the frame, the application and
 * the suite's value store. The constructor creates the pages, adds them to the sheet and builds
 * the command map. That map forwards most commands as messages to whichever page is active and
 * asks the same page whether each command is enabled. OnInitialUpdate then checks the hosted
 * controls, ending the program if one cannot be created, hands the document to the pages and
 * starts the value-store client. Timers then register that client once per run and announce the
 * program's focus. Two file-level flags keep the run's once-only steps across re-creations of the
 * view.
 */
#include "frame/parts_view.h"

#include "framework/command_router.h"
#include "frame/kvo_app.h"
#include "frame/main_frame.h"
#include "dialogs/splash_window.h"
#include "framework/resource_ids.h"
#include "printing/view_print_state.h"

#include "base/format.h"
#include "core/kvo_value_store_client.h"
#include "core/language_texts.h"
#include "core/parts_doc.h"
#include "core/pick_list.h"
#include "core/settings.h"
#include "messages/messages.h"
#include "ocx/activation.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QMenu>
#include <QPointer>
#include <QStackedWidget>
#include <QTabBar>

#include <cstdio>
#include <system_error>
#include <unistd.h>

namespace kvo::ui {

namespace {

// One per program run, kept across the view's re-creation on a language change.
bool s_registrationPending = true;
// Window placement is restored only on the run's first initial update; ResetProgramState sets this
// and the registration flag back to true.
bool s_firstInitialUpdate = true;

// One forwarded command: its id sends `message` with `wParam` to the active page, and
// `updateMessage` asks that page whether the command is enabled.
struct ForwardedCommand {
    int id;
    int message;
    long wParam;
    int updateMessage; // 0: always enabled
};

// Several ids share a message: 0xE103 and 0xE104 both send WM_APP_FILE_SAVE, with wParam 0 and 1.
// Copy (0xE122) and copy-text (32804) share WM_APP_COPY_UI, so both are enabled together. Id 7021
// gets no update handler.
constexpr ForwardedCommand kForwarded[] = {
    {32798, WM_APP_DETAILS, 0, WM_APP_DETAILS_UI},
    {32796, WM_APP_PICK_ADD, 0, WM_APP_PICK_ADD_UI},
    {32797, WM_APP_PICK_TOGGLE, 0, WM_APP_PICK_TOGGLE_UI},
    {0xE122, WM_APP_COPY, 0, WM_APP_COPY_UI},
    {32804, WM_APP_COPY_TEXT, 0, WM_APP_COPY_UI},
    {0xE123, WM_APP_CUT, 0, WM_APP_CUT_UI},
    {0xE125, WM_APP_PASTE, 0, WM_APP_PASTE_UI},
    {0xE12B, WM_APP_UNDO, 0, WM_APP_UNDO_UI},
    {0xE101, WM_APP_FILE_OPEN, 0, WM_APP_FILE_OPEN_UI},
    {0xE103, WM_APP_FILE_SAVE, 0, WM_APP_FILE_SAVE_UI},
    {0xE104, WM_APP_FILE_SAVE, 1, WM_APP_FILE_SAVE_UI},
    {7021, WM_APP_EDIT_PICK_TEXT, 1, 0},
    {32788, WM_APP_NEXT_SECTION, 0, WM_APP_NEXT_SECTION_UI},
    {32789, WM_APP_PREV_SECTION, 0, WM_APP_PREV_SECTION_UI},
    {32786, WM_APP_GOTO_SECTION, 0, WM_APP_GOTO_SECTION_UI},
};

// The same value as CMainFrame::ID_VIEW_FILTER, so the frame's filter command also reaches this
// view's map.
constexpr int kViewFilterCommand = 32775;

// Only the first zero goes: "012" gives "12", "007" gives "07" and "0" gives "".
std::string withoutOneLeadingZero(const std::string& text)
{
    return !text.empty() && text.front() == '0' ? text.substr(1) : text;
}

} // namespace

// A function-local static, built on the first call. OnInitialUpdate checks the entries in this
// order, so the first one that fails stops the program and the rest are not tried.
const std::array<HostedControlEntry, 4>& HostedControls()
{
    static const std::array<HostedControlEntry, 4> controls = {{
        {"Image Viewer", "Lumen.OCX", "{D00D6673-574B-11D0-BEA4-0000F800AFEF}"},
        {"VIN", "VIN.OCX", "{F07A9003-ED45-11D0-85D4-0000F800AFEF}"},
        {"MS Mask", "MSMASK32.OCX", "{C932BA85-4374-101B-A56C-00AA003668DC}"},
        {"Feedback Form", "Tesmark.OCX", "{DE195048-1BB8-11D2-B0C0-0000F830A8ED}"},
    }};
    return controls;
}

// Runs on its own thread and passes each entry whose class id parses to preloadServer; entries
// that do not parse are skipped. The caller can wait on the future. It is invalid
// (default-constructed) when std::async could not start a thread.
std::future<void> PreloadHostedControls()
{
    try {
        return std::async(std::launch::async, [] {
            for (const HostedControlEntry& control : HostedControls())
                if (const auto clsid = vantor::ocx::classIdOf(control.classId))
                    vantor::ocx::preloadServer(*clsid);
        });
    } catch (const std::system_error&) {
        return {}; // no thread: the check loads the libraries itself
    }
}

// Asks for the class object first; if that succeeds, the control is not registered again.
// Otherwise the file is registered, from the program folder when one is given, and the second
// request's result is returned. A class id that does not parse gives REGDB_E_CLASSNOTREG without
// any attempt.
vantor::com::HRESULT EnsureControlRegistered(const HostedControlEntry& control,
                                             const std::filesystem::path& programFolder)
{
    const auto clsid = vantor::ocx::classIdOf(control.classId);
    if (!clsid)
        return vantor::com::REGDB_E_CLASSNOTREG;
    if (const auto first = vantor::ocx::getClassObject(*clsid); vantor::com::succeeded(first.result))
        return first.result;
    if (programFolder.empty())
        RegisterControlFile(control.file);
    else
        RegisterControlFile(control.file, programFolder);
    return vantor::ocx::getClassObject(*clsid).result;
}

// The loaded text is filled with the display name and the result taken as a 32-bit signed number.
std::string ControlFailureText(const std::string& displayName, vantor::com::HRESULT result)
{
    return vantor::formatText(LoadString(ids::kComponentNotRegistered),
                              {displayName, static_cast<std::int32_t>(result)});
}

// An empty factory gives the six default pages. The order of addPage below sets their indexes:
// vehicle 0, content 1, illustration 2, pick list 3, search 4, admin 5. So setActivePage(0) shows
// the vehicle page.
CPartsView::CPartsView(CMainFrame* frame, CKVOApp* app, const PageFactory& pages)
    : QWidget(frame), m_frame(frame), m_app(app)
{
    setObjectName("partsView");
    const PageSet set =
        pages ? pages() : PageSet{new CPartsPageVehicle,  new CPartsPageContent, new CPartsPageIllustration,
                                  new CPartsPagePickList, new CPartsPageSearch,  new CPartsPageAdmin};
    m_vehicle = set.vehicle;
    m_content = set.content;
    m_illustration = set.illustration;
    m_pickList = set.pickList;
    m_search = set.search;
    m_admin = set.admin;
    if (m_app) {
        m_pickList->SetPickList(&m_app->GetPickList());
        // The vehicle page opens below, before the document reaches it.
        m_vehicle->SetSettingsKey(std::string(Traits(m_app->GetEdition()).settingsKey));
    }
    m_illustration->SetHost(IllustrationHost());
    m_sheet = new CKVOSheet(this);
    m_sheet->setObjectName("sheet");
    for (CKVOPage* p :
         {static_cast<CKVOPage*>(m_vehicle), static_cast<CKVOPage*>(m_content), static_cast<CKVOPage*>(m_illustration),
          static_cast<CKVOPage*>(m_pickList), static_cast<CKVOPage*>(m_search), static_cast<CKVOPage*>(m_admin)})
        m_sheet->addPage(p);
    m_sheet->setActivePage(0);
    // Out of sight until the view's first size puts it over the client area.
    m_sheet->setGeometry(2000, 2000, 500, 500);
    m_sheet->show();

    // Both timers are single-shot: each handler decides itself whether to start again.
    m_registerTimer.setSingleShot(true);
    connect(&m_registerTimer, &QTimer::timeout, this, &CPartsView::OnRegisterClient);
    m_focusTimer.setSingleShot(true);
    connect(&m_focusTimer, &QTimer::timeout, this, &CPartsView::OnAnnounceFocus);
    BuildCommandMap();
    // Filters key events for the whole application, so eventFilter sees keys of every widget; the
    // destructor removes the filter.
    qApp->installEventFilter(this);
}

CPartsView::~CPartsView()
{
    DeletePrintFonts();
    qApp->removeEventFilter(this);
}

CKVOPage* CPartsView::page(int index) const
{
    return qobject_cast<CKVOPage*>(m_sheet->page(index));
}

void CPartsView::BuildCommandMap()
{
    m_commands = new CommandMap(this);
    for (const ForwardedCommand& c : kForwarded) {
        m_commands->on(c.id, [this, c] { SendToActivePage(c.message, c.wParam); });
        if (c.updateMessage != 0)
            m_commands->onUpdate(c.id, [this, c](CommandUi& ui) { UpdateFromActivePage(c.updateMessage, ui); });
    }
    m_commands->on(kViewFilterCommand, [this] { OnUpdate(HINT_RELOAD, nullptr); });
    m_commands->onUpdate(kViewFilterCommand, [this](CommandUi& ui) {
        CPartsDoc* doc = m_app ? m_app->GetDocument() : nullptr;
        ui.SetCheck(doc && (doc->GetFilterSwitch() != 0));
    });
    BuildViewCommands();
    BuildPrintCommands();
}

// Skipped while minimized or at zero size, which leaves the sheet where it was. Before the first
// real size, that is off screen at 2000,2000. Example: a view of 800 x 600 puts the sheet at -1,-1
// with size 802 x 602.
void CPartsView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_frame && m_frame->isMinimized())
        return;
    if (width() == 0 || height() == 0 || !m_sheet)
        return;
    // One pixel outside the client area on every side: the sheet's own border is not seen.
    m_sheet->setGeometry(rect().adjusted(-1, -1, 1, 1));
}

// Focus coming to the view goes on to the widget SaveFocus kept, while that widget is still
// visible; otherwise the kept widget is forgotten and the default handling runs.
void CPartsView::focusInEvent(QFocusEvent* event)
{
    if (QWidget* saved = m_savedFocus.data(); saved && saved->isVisible()) {
        saved->setFocus();
        return;
    }
    m_savedFocus = nullptr;
    QWidget::focusInEvent(event);
}

// Only key presses and releases of widgets inside the current page are given to that page. Its
// PreTranslateMessage result decides whether the event stops here (true) or goes on to the
// control. Keys of other widgets pass untouched.
bool CPartsView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || !m_sheet || !m_sheet->isAncestorOf(widget))
        return false;
    // The current page sees its keys before the focused control.
    CKVOPage* current = page(m_sheet->activeIndex());
    if (current && (current == widget || current->isAncestorOf(widget)))
        return current->PreTranslateMessage(static_cast<QKeyEvent*>(event));
    return false;
}

// Called once per view. The control check comes first, because a failing control ends the program
// before any page is set up.
void CPartsView::OnInitialUpdate()
{
    SetSplashText(1331, -1);
    for (const HostedControlEntry& control : HostedControls()) {
        const vantor::com::HRESULT result = EnsureControlRegistered(control);
        if (vantor::com::failed(result)) {
            vantor::messages::MessageBoxRequest box;
            box.text = ControlFailureText(control.displayName, result);
            box.icon = vantor::messages::Icon::Warning;
            box.stringId = 1431;
            // _exit does not flush stdio buffers, hence the fflush(nullptr) of every open output
            // stream before it.
            vantor::messages::messageBox(box);
            // The program cannot run without its controls: it ends here, as it did on Windows.
            std::fflush(nullptr);
            ::_exit(255);
        }
    }

    CPartsDoc* doc = m_app ? m_app->GetDocument() : nullptr;
    // Pages get their context only when the document has both databases; otherwise they keep none.
    if (doc && doc->GetCatalogueDatabase() && doc->GetNotesDatabase())
        for (int i = 0; i < m_sheet->pageCount(); ++i)
            page(i)->SetContext(doc, doc->GetCatalogueDatabase(), doc->GetNotesDatabase());

    // The query pages get their windows now, so that each takes part in the queries from here on.
    if (!m_content->hasWindow())
        m_sheet->setActivePage(m_content);
    SetSplashProgress(85);
    if (!m_illustration->hasWindow())
        m_sheet->setActivePage(m_pickList);
    SetSplashProgress(90);
    m_sheet->setActivePage(m_illustration);
    SetSplashProgress(95);

    if (doc && m_frame) {
        m_frame->SetVehicleFilter(true);
        // Quiet, so the document's language is selected without being published in the value
        // store.
        m_frame->SelectLanguage(doc->GetLanguageCode(), true);
    }
    EndSplash();
    if (m_app)
        m_app->CreateValueStoreClient();
    // A zero timeout fires once control is back in the event loop, after the start-up steps above
    // have finished.
    m_registerTimer.start(0);
    if (s_firstInitialUpdate) {
        s_firstInitialUpdate = false;
        if (m_frame)
            m_frame->RestoreWindowPosition();
    }
}

// Registration happens once per run, including across a re-created view. The vehicle page is made
// active before RegisterClient. Once connected with registration already done, the handler does
// nothing more.
void CPartsView::OnRegisterClient()
{
    CKVOValueStoreClient* client = m_app ? m_app->GetValueStoreClient() : nullptr;
    if (client && client->IsConnected()) {
        if (s_registrationPending) {
            s_registrationPending = false;
            m_sheet->setActivePage(m_vehicle);
            client->RegisterClient();
        }
        return;
    }
    // Not connected yet: try again, at a pace that keeps the program idle while it waits.
    m_registerTimer.start(kRegisterRetryMs);
}

// The focus announcement is delayed by kFocusDelayMs, so a frame deactivated within that delay
// never announces its focus.
void CPartsView::OnFrameActivate(bool active)
{
    if (active) {
        m_focusTimer.start(kFocusDelayMs);
    } else {
        // A frame left again before its announcement must not announce a focus it no longer has:
        // the program activated meanwhile has announced its own, and would be overwritten.
        m_focusTimer.stop();
        SaveFocus();
    }
}

void CPartsView::SaveFocus()
{
    QWidget* focus = QApplication::focusWidget();
    if (focus && isAncestorOf(focus))
        m_savedFocus = focus;
}

// Writes "AppInFocus" to the "Wexo" "Action" value under the program's key. While not connected,
// or during an event delivery, it retries at the same delay until it writes or a deactivation
// stops the timer.
void CPartsView::OnAnnounceFocus()
{
    CKVOValueStoreClient* client = m_app ? m_app->GetValueStoreClient() : nullptr;
    // While the client hands over one of the store's events, the store waits for it: write later.
    if (client && client->IsConnected() && !client->IsDeliveringEvent()) {
        client->PutString(client->GetAppKey(), "Wexo", "Action", "AppInFocus");
        return;
    }
    m_focusTimer.start(kFocusDelayMs);
}

void CPartsView::FocusActivePage()
{
    if (CKVOPage* current = page(m_sheet->activeIndex()))
        current->setFocus();
}

// Gives 0 when no page is active, which UpdateFromActivePage reads as disabled.
long CPartsView::SendToActivePage(int message, long wParam)
{
    CKVOPage* current = page(m_sheet->activeIndex());
    return current ? current->OnPageMessage(message, wParam) : 0;
}

void CPartsView::UpdateFromActivePage(int message, CommandUi& ui)
{
    ui.Enable(SendToActivePage(message, 0) != 0);
}

// HINT_RELOAD toggles the filter: a switch of 1 gives SetVehicleFilter(false), and 0 gives true.
// The pages are then told the filter changed. Other hints are ignored.
void CPartsView::OnUpdate(int hint, const CKVOTextline* object)
{
    if (hint == HINT_GOTO_OBJECT) {
        if (!m_illustration->isActivePage())
            m_sheet->setActivePage(m_illustration);
        m_vehicle->querySiblings(QS_GOTO_OBJECT, object);
    } else if (hint == HINT_RELOAD) {
        CPartsDoc* doc = m_app ? m_app->GetDocument() : nullptr;
        if (doc && m_frame) {
            m_frame->SetVehicleFilter(!(doc->GetFilterSwitch() != 0));
            m_vehicle->querySiblings(QS_FILTER_CHANGED);
        }
    }
}

// Whether closing may go on is whatever the vehicle page's pick-list save question returns.
bool CPartsView::OnClosing()
{
    return m_vehicle->AskSavePickList(true);
}

// The frame callbacks hold the frame through a QPointer, so they do nothing once the frame is
// destroyed. The context menu is null without a language bundle or a router.
CPartsPageIllustration::Host CPartsView::IllustrationHost()
{
    CPartsPageIllustration::Host host;
    if (m_app) {
        host.pickList = &m_app->GetPickList();
        host.valueStore = [app = m_app] { return app->GetValueStoreClient(); };
    }
    if (m_frame) {
        QPointer<CMainFrame> frame = m_frame;
        host.registerRequestList = [frame](CKVOListCtrl* list) {
            if (frame)
                frame->SetRequestList(list);
        };
        host.switchFilterOff = [frame] {
            if (frame)
                frame->SetVehicleFilter(false);
        };
        host.contextMenu = [frame](std::uint32_t menuId, QWidget* parent) -> QMenu* {
            const auto bundle = GetLanguageBundle();
            CMainFrame* target = frame.data();
            CommandRouter* router = target ? target->router() : nullptr;
            return bundle && router ? router->contextMenu(*bundle, menuId, 0, parent) : nullptr;
        };
    }
    host.vehicleCaption = [this] { return BuildVehicleCaption(); };
    host.contentPageMessage = [this](int message, long wParam) {
        return m_content ? m_content->OnPageMessage(message, wParam) : 0L;
    };
    host.reloadViews = [this] { OnUpdate(HINT_RELOAD, nullptr); };
    host.resizePages = [this] {
        if (m_sheet)
            m_sheet->ResizePages();
    };
    return host;
}

// Empty without a document.
std::string CPartsView::BuildVehicleCaption() const
{
    CPartsDoc* doc = m_app ? m_app->GetDocument() : nullptr;
    if (!doc)
        return {};
    return FormatPlaceCaption(doc->IsExchangeCatalogue(), doc->GetModelName(), doc->GetModelYear(), doc->GetGroupCode(),
                              doc->GetSection(), doc->GetSectionText2());
}

// Example: exchange, "Model", 2004, "012", section 7, "Brakes" gives "Exch. Model~2004~12~0007,
// Brakes".
std::string FormatPlaceCaption(bool exchange, const std::string& modelName, int modelYear, const std::string& groupCode,
                               int section, const std::string& sectionTitle)
{
    std::string caption = exchange ? "Exch. " : "";
    caption += modelName + "~" + std::to_string(modelYear) + "~" + withoutOneLeadingZero(groupCode) + "~";
    caption += vantor::formatText("%04d", {section}) + ", " + sectionTitle;
    return caption;
}

// After this, the next initial update registers the client again and restores the window position,
// as at program start.
void CPartsView::ResetProgramState()
{
    s_registrationPending = true;
    s_firstInitialUpdate = true;
    ResetViewCommandState();
}

bool CPartsView::RegistrationPending()
{
    return s_registrationPending;
}

} // namespace kvo::ui
