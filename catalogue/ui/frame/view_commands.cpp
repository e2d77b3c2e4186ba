// The commands the view handles itself: the vehicle filter switch, the chassis-number dialog, the
// dealer management program, news, going back, the four stored vehicles, zoom, context help, the
// feedback form, the release notes and handing the window back to a host program.
#include "frame/parts_view.h"

#include "frame/app_busy.h"
#include "framework/command_router.h"
#include "frame/lumen.h"
#include "frame/tesmark.h"
#include "frame/kvo_app.h"
#include "framework/language_long_date.h"
#include "frame/main_frame.h"
#include "framework/qt_string.h"
#include "dialogs/text_file_dialog.h"
#include "dialogs/vin_decode_dialog.h"

#include "core/edition.h"
#include "core/kvo_value_store_client.h"
#include "core/language_texts.h"
#include "core/parts_doc.h"
#include "core/settings.h"
#include "framework/resource_ids.h"
#include "messages/messages.h"
#include "qtui/clock.h"
#include "qtui/help_service.h"
#include "qtui/printer_service.h"
#include "qtui/process_launcher.h"
#include "qtui/x11_windows.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QProcess>
#include <QToolBar>
#include <QToolButton>

#include <csignal>
#include <filesystem>
#include <fstream>

namespace kvo::ui {

namespace {

// The command ids this file routes. Memory slots 32791 to 32794 are consecutive, so `id -
// ID_VEHICLE_MEMORY_1` gives slot index 0 to 3. The store command 32790 sits directly before them,
// so OnVehicleMenu's loop from it to slot 4 yields five entries. The zoom ids 32801 to 32803 are
// consecutive for onRange.
enum : int {
    ID_CANCEL_EDIT_CNTR = 32768,
    ID_CANCEL_EDIT_SRVR = 32769,
    ID_VIN_DECODE = 32776,
    ID_DMS_SYSTEM = 32778,
    ID_NEWS = 32782,
    ID_GOTO_BACK = 32787,
    ID_VEHICLE_MEMORY_ADD = 32790,
    ID_VEHICLE_MEMORY_1 = 32791,
    ID_VEHICLE_MEMORY_4 = 32794,
    ID_VEHICLE_MEMORY_MENU = 32795,
    ID_ZOOM_IN = 32801,
    ID_ZOOM_OUT = 32802,
    ID_ZOOM_RESET = 32803,
    ID_HELP_TOPIC = 32806,
    ID_FEEDBACK = 32807,
    ID_RELEASE_NOTES = 32809,
    ID_HIDE_TO_HOST = 32813,
    ID_APP_EXIT = 0xE141,
    ID_OLE_INSERT_NEW = 0xE200,
};

constexpr std::uint32_t kHelpTopicData = 0x20199;
// The value type GetValueType reports for a 32-bit integer; UpdateHideToHost accepts "HostWnd"
// only with this type.
constexpr std::int16_t VT_I4_TYPE = 3;

// Program-wide: they outlive a view re-created for a language change.
std::array<std::string, 4> s_vehicleSlots;
// Starts shown, so on a program without a live host the first update finds a change and hides the
// button.
bool s_hideButtonShown = true;
// Empty by default: UpdateHideToHost then takes any non-zero handle as live.
CPartsView::HostWindowCheck s_hostWindowCheck;

// True while the process exists and is not a zombie. Signal 0 only tests whether the process can
// be signalled; nothing is sent.
bool processAlive(pid_t pid)
{
    // Zero and negative ids would address process groups in kill, so they are rejected before it.
    if (pid <= 0)
        return false;
    // A started program is reparented at once, so it never lingers as our zombie; an ended one is
    // gone (or, for a moment, a zombie of its new parent, which /proc shows as state Z).
    if (::kill(pid, 0) != 0)
        return false;
    // If the stat file cannot be read, the process counts as alive.
    std::ifstream status("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (std::getline(status, line)) {
        // The state field follows the command name in parentheses, and that name may itself hold
        // ')' or spaces, so the last ')' is searched. For "1234 (dms) Z …", close is 9 and index
        // 11 holds 'Z'.
        const std::size_t close = line.rfind(')');
        if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z')
            return false;
    }
    return true;
}

} // namespace

bool RaiseWindowOfProcess(pid_t pid)
{
    // Found by the process id its windows publish; without an X11 display nothing is found and
    // the running program keeps its place on the screen.
    QWidget* main = QApplication::activeWindow();
    // The active window's id is passed along (0 when no window is active).
    return vantor::qtui::x11::raiseWindowOfProcess(pid,
                                                   main ? static_cast<vantor::qtui::x11::WindowId>(main->winId()) : 0);
}

const std::array<std::string, 4>& CPartsView::StoredVehicleSettings()
{
    // Entry k holds the document's settings line for menu slot 32791 + k; it is filled by
    // OnStoreVehicle and read by OnRecallVehicle.
    return s_vehicleSlots;
}

void CPartsView::SetHostWindowCheck(HostWindowCheck check)
{
    s_hostWindowCheck = std::move(check);
}

void CPartsView::ResetViewCommandState()
{
    // Back to a program's start: no stored settings, and the hide button counted as shown.
    s_vehicleSlots = {};
    s_hideButtonShown = true;
}

bool CPartsView::HideToHostShown()
{
    return s_hideButtonShown;
}

std::string CPartsView::MenuText(int id) const
{
    // Empty when there is no frame or no action for the id; the slot code treats text shorter than
    // four characters as a free slot.
    const QAction* action = m_frame ? m_frame->router()->action(id) : nullptr;
    return action ? action->text().toStdString() : std::string();
}

void CPartsView::SetMenuText(int id, const std::string& text)
{
    // Without a frame or action the text is silently left unset.
    if (QAction* action = m_frame ? m_frame->router()->action(id) : nullptr)
        action->setText(toQt(text));
}

void CPartsView::BuildViewCommands()
{
    // The document is looked up at each call, so updates follow a document that comes or goes
    // after the commands are built.
    const auto document = [this] { return m_app ? m_app->GetDocument() : nullptr; };

    m_commands->on(ID_VIN_DECODE, [this] { OnVinDecode(); });
    m_commands->onUpdate(ID_VIN_DECODE, [document](CommandUi& ui) {
        const CPartsDoc* doc = document();
        // Disabled only for an exchange catalogue. With no document it stays enabled, and
        // OnVinDecode then returns at once.
        ui.Enable(!(doc && doc->IsExchangeCatalogue()));
    });
    m_commands->on(ID_DMS_SYSTEM, [this] { OnDmsSystem(); });
    m_commands->on(ID_NEWS, [this] { OnNews(); });
    m_commands->onUpdate(ID_NEWS, [document](CommandUi& ui) { ui.Enable(document() != nullptr); });

    m_commands->on(ID_GOTO_BACK, [this] {
        // Back is checked again at run time, since the state may change after the last update.
        if (m_illustration->CanGoBack())
            m_illustration->GoBack();
    });
    m_commands->onUpdate(ID_GOTO_BACK, [this](CommandUi& ui) { ui.Enable(m_illustration->CanGoBack()); });

    m_commands->on(ID_VEHICLE_MEMORY_ADD, [this] { OnStoreVehicle(); });
    m_commands->onUpdate(ID_VEHICLE_MEMORY_ADD, [this, document](CommandUi& ui) {
        const CPartsDoc* doc = document();
        // Storing needs the illustration page current, a complete place, and a caption no slot
        // holds yet. A free slot is not required, because OnStoreVehicle shifts full slots.
        ui.Enable(m_illustration->isActivePage() && doc && !doc->GetModelName().empty() &&
                  !doc->GetModelYearText().empty() && !doc->GetGroupName().empty() && !doc->GetGroupCode().empty() &&
                  !doc->GetSectionText2().empty() && FindVehicleMemoryEntry(BuildVehicleCaption()) == 0);
    });
    m_commands->onRange(ID_VEHICLE_MEMORY_1, ID_VEHICLE_MEMORY_4, [this](int id) { OnRecallVehicle(id); });
    // A slot label such as "&2." is three characters, so four or more means a caption follows it.
    m_commands->onUpdateRange(ID_VEHICLE_MEMORY_1, ID_VEHICLE_MEMORY_4,
                              [this](CommandUi& ui) { ui.Enable(MenuText(ui.id).size() >= 4); });
    m_commands->on(ID_VEHICLE_MEMORY_MENU, [this] { OnVehicleMenu(); });
    m_commands->onUpdate(ID_VEHICLE_MEMORY_MENU, [this, document](CommandUi& ui) {
        for (int id = ID_VEHICLE_MEMORY_1; id <= ID_VEHICLE_MEMORY_4; ++id)
            if (MenuText(id).size() > 4) {
                ui.Enable(true);
                return;
            }
        const CPartsDoc* doc = document();
        ui.Enable(doc && !doc->GetModelName().empty() && !doc->GetModelYearText().empty() &&
                  !doc->GetGroupName().empty() && !doc->GetSectionText2().empty());
    });

    m_commands->onRange(ID_ZOOM_IN, ID_ZOOM_RESET, [this](int id) { OnZoom(id); });
    m_commands->onUpdateRange(ID_ZOOM_IN, ID_ZOOM_RESET,
                              [this](CommandUi& ui) { ui.Enable(m_illustration->PictureLoaded()); });

    m_commands->on(ID_HELP_TOPIC, [this] {
        if (m_app)
            m_app->WinHelp(kHelpTopicData, vantor::qtui::kHelpContext);
    });
    m_commands->on(ID_FEEDBACK, [this] { OnFeedback(); });
    // The form is only offered with a default printer; a missing printer service also disables it.
    m_commands->onUpdate(ID_FEEDBACK, [](CommandUi& ui) {
        const auto printers = vantor::qtui::printerService();
        ui.Enable(printers && printers->hasDefaultPrinter());
    });
    m_commands->on(ID_RELEASE_NOTES, [this] { OnReleaseNotes(); });
    m_commands->on(ID_HIDE_TO_HOST, [this] { OnHideToHost(); });
    m_commands->onUpdate(ID_HIDE_TO_HOST, [this](CommandUi& ui) { UpdateHideToHost(ui); });

    // Exit waits for a long search or notes listing to end.
    m_commands->onUpdate(ID_APP_EXIT, [](CommandUi& ui) { ui.Enable(!IsAppBusy()); });
    // The container commands of embedded items: the view never holds one.
    m_commands->on(ID_CANCEL_EDIT_CNTR, [] {});
    m_commands->on(ID_CANCEL_EDIT_SRVR, [] {});
    // Always disabled, so inserting an object is never offered.
    m_commands->onUpdate(ID_OLE_INSERT_NEW, [](CommandUi& ui) { ui.Enable(false); });
}

int CPartsView::GotoPartLocation(const std::string& location)
{
    // The vehicle is reset first, so the location's fields alone pick the new vehicle.
    if (CPartsDoc* doc = m_app ? m_app->GetDocument() : nullptr)
        doc->ResetVehicle();
    // The vehicle page reads the location first; a non-zero result stops the search and leaves
    // that page current to show why.
    if (const int result = m_vehicle->SelectByPartLocation(location); result != 0) {
        m_sheet->setActivePage(m_vehicle);
        return result;
    }
    // The reset took the chassis number: it leaves the field, or Apply would store it again.
    m_vehicle->ShowDocumentChassisNumber();
    // The content page then selects the group and section on the vehicle just chosen.
    if (const int result = m_content->SelectByPartLocation(location); result != 0) {
        m_sheet->setActivePage(m_content);
        return result;
    }
    // Both pages succeeded, so the illustration page shows the place.
    m_sheet->setActivePage(m_illustration);
    return 0;
}

void CPartsView::OnVinDecode()
{
    // Without a document or catalogue database the dialog is not opened.
    CPartsDoc* doc = m_app ? m_app->GetDocument() : nullptr;
    if (!doc || !doc->GetCatalogueDatabase())
        return;
    CVinDecodeDlg dialog(doc, doc->GetCatalogueDatabase(), this);
    // The dialog acts through these callbacks: one switches the frame's vehicle filter, one
    // selects a model and year on the vehicle page.
    dialog.SetVehicleFilterSwitch([this](bool on) {
        if (m_frame)
            m_frame->SetVehicleFilter(on);
    });
    dialog.SetVehicleSelector([this](const std::string& model, int year) { m_vehicle->SelectVehicle(model, year); });
    // Kept so that a changed chassis number can be detected after OK.
    const std::string vinBefore = doc->GetVin();
    if (dialog.DoModal() != IDOK)
        return;
    // OK on the applied vehicle gives it the number without applying it again: the page's field
    // shows that number too, or Apply there would store the field's.
    if (doc->GetVin() != vinBefore)
        m_vehicle->ShowDocumentChassisNumber();
    // Wait cursor while the status bar is refreshed, the other pages hear of the filter change,
    // and the regional settings are saved; restored at the end.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (m_frame)
        m_frame->UpdateStatusBar();
    // The filter change is announced to the other pages of the sheet through the vehicle page.
    m_vehicle->querySiblings(QS_FILTER_CHANGED, 0L);
    doc->SaveRegionalSettings();
    QApplication::restoreOverrideCursor();
}

void CPartsView::OnDmsSystem()
{
    // One dealer program at a time: while the one started last runs, it is brought forward.
    if (processAlive(m_dealerPid)) {
        // The one started last still runs, so its window is brought forward and nothing new is
        // started.
        RaiseWindowOfProcess(m_dealerPid);
        return;
    }
    // Cleared first, so a failed start leaves no stale id to raise later.
    m_dealerPid = 0;
    // The command line is read from the first edition's settings key whatever the running edition.
    const std::string line = GetRegistryString(vantor::HKEY_LOCAL_MACHINE, kFirstEditionSettingsKey, "DMS System");
    // The command line is split into the program and its arguments as a shell would quote them,
    // and started without a shell: nothing in it is run as a command of its own.
    const QStringList words = QProcess::splitCommand(toQt(line));
    // An empty or blank setting starts nothing.
    if (words.isEmpty())
        return;
    // For the line `dms -x "a b"` the program is "dms" and the arguments are "-x" and "a b".
    std::vector<std::string> arguments;
    for (qsizetype i = 1; i < words.size(); ++i)
        arguments.push_back(words[i].toStdString());
    vantor::process::Command command(words.front().toStdString(), std::move(arguments));
    // Only a successful start records the id; a failure leaves 0.
    if (const auto pid = vantor::qtui::processLauncher()->start(command))
        m_dealerPid = *pid;
}

void CPartsView::OnNews()
{
    CPartsDoc* doc = m_app ? m_app->GetDocument() : nullptr;
    if (!doc)
        return;
    const std::string folder =
        GetRegistryString(vantor::HKEY_LOCAL_MACHINE, Traits(m_app->GetEdition()).settingsKey, "News Path");
    const std::string prefix = doc->IsSecondEdition() ? "YrnNews_" : "KvoNews_";
    // The file name is the edition's prefix followed by the document's language code.
    const std::filesystem::path file = std::filesystem::path(folder) / (prefix + doc->GetLanguageCode());
    m_app->OpenHelpFile(file.string(), vantor::qtui::kHelpForceFile);
}

int CPartsView::FindVehicleMemoryEntry(const std::string& caption) const
{
    // A slot matches when its text contains the caption anywhere, label included.
    for (int id = ID_VEHICLE_MEMORY_1; id <= ID_VEHICLE_MEMORY_4; ++id)
        if (MenuText(id).find(caption) != std::string::npos)
            return id;
    return 0;
}

void CPartsView::OnStoreVehicle()
{
    CPartsDoc* doc = m_app ? m_app->GetDocument() : nullptr;
    if (!doc)
        return;
    int target = 0;
    std::string label;
    // The first slot shorter than four characters is taken, and its text (the bare label, e.g.
    // "&2.") is kept as the new entry's prefix.
    for (int id = ID_VEHICLE_MEMORY_1; id <= ID_VEHICLE_MEMORY_4; ++id) {
        const std::string text = MenuText(id);
        if (text.size() < 4) {
            target = id;
            label = text;
            break;
        }
    }
    if (target == 0) {
        // All four in use: each moves up one place under its new digit; the new one goes last.
        for (int k = 0; k < 3; ++k) {
            // Slot k + 2's text moves into slot k + 1 with its digit after '&' renumbered: "&3.X"
            // becomes "&2.X". The settings lines shift the same way.
            std::string text = MenuText(ID_VEHICLE_MEMORY_1 + 1 + k);
            if (text.size() > 1)
                text[1] = static_cast<char>('1' + k);
            SetMenuText(ID_VEHICLE_MEMORY_1 + k, text);
            s_vehicleSlots[static_cast<std::size_t>(k)] = s_vehicleSlots[static_cast<std::size_t>(k + 1)];
        }
        target = ID_VEHICLE_MEMORY_4;
        // The freed last slot gets its own label.
        label = "&4.";
    }
    SetMenuText(target, label + BuildVehicleCaption());
    // The slot index comes from the id: 32794 - 32791 gives 3.
    s_vehicleSlots[static_cast<std::size_t>(target - ID_VEHICLE_MEMORY_1)] = doc->FormatVehicleSettings();
}

void CPartsView::OnRecallVehicle(int id)
{
    const std::string text = MenuText(id);
    if (text.size() < 4)
        return;
    // Dropping the three-character label leaves the caption, which GotoPartLocation reads as a
    // part-location text.
    const int result = GotoPartLocation(text.substr(3));
    CPartsDoc* doc = m_app ? m_app->GetDocument() : nullptr;
    if (result == 0) {
        // On success the stored settings are reapplied, the chassis number is shown on the vehicle
        // page, and the section selection is announced.
        if (doc)
            doc->ApplyVehicleSettings(s_vehicleSlots[static_cast<std::size_t>(id - ID_VEHICLE_MEMORY_1)]);
        m_vehicle->ShowDocumentChassisNumber();
        m_sheet->querySiblings(QS_SECTION_SELECTED, 0L);
    } else if (result == 3) {
        // Only "not found" is reported; results 1 and 2 just leave the stopping page current.
        vantor::messages::messageBoxId(ids::kPlaceNotFound);
    }
    if (m_frame)
        m_frame->UpdateStatusBar();
}

void CPartsView::OnVehicleMenu()
{
    if (!m_frame)
        return;
    // The popup lists the store command and the four slots, each enabled by its current command
    // state and routed through the frame when chosen.
    QMenu menu(m_frame);
    for (int id = ID_VEHICLE_MEMORY_ADD; id <= ID_VEHICLE_MEMORY_4; ++id) {
        QAction* entry = menu.addAction(toQt(MenuText(id)));
        const CommandUi state = m_frame->router()->commandState(id);
        entry->setEnabled(state.enabled);
        QObject::connect(entry, &QAction::triggered, m_frame, [frame = m_frame, id] { frame->router()->route(id); });
    }
    // Placed at the frame's corner, or below the toolbar button when that button has a widget.
    QPoint at = m_frame->mapToGlobal(QPoint(0, 0));
    if (QToolBar* bar = m_frame->toolBar())
        if (QAction* button = m_frame->router()->action(ID_VEHICLE_MEMORY_MENU))
            if (QWidget* widget = bar->widgetForAction(button))
                at = widget->mapToGlobal(widget->rect().bottomLeft());
    menu.exec(at);
}

void CPartsView::OnZoom(int id)
{
    if (!m_illustration->PictureLoaded())
        return;
    CLumen& viewer = m_illustration->Viewer();
    // Reset goes to level 0; in and out step the viewer's current level by one.
    const std::int32_t level = id == ID_ZOOM_RESET ? 0 : viewer.GetZoomLevel() + (id == ID_ZOOM_IN ? 1 : -1);
    viewer.SetZoomLevel(level);
}

void CPartsView::FillFeedbackForm(FeedbackFormSink& form) const
{
    CPartsDoc* doc = m_app ? m_app->GetDocument() : nullptr;
    // Without an application the first edition and empty contacts are used.
    const Edition edition = m_app ? m_app->GetEdition() : Edition::First;
    const Contact support = m_app ? m_app->GetSupportContact() : Contact{};
    const Contact dealer = m_app ? m_app->GetDealerContact() : Contact{};
    const Contact maker = m_app ? m_app->GetMakerContact() : Contact{};
    const auto setting = [edition](const char* name) {
        return GetRegistryString(vantor::HKEY_LOCAL_MACHINE, Traits(edition).settingsKey, name);
    };
    std::string today = LanguageLongDate(vantor::qtui::clock()->today());
    // The long date is cut to 50 characters.
    if (today.size() > 50)
        today.resize(50);
    // " - " stands wherever there is no group or section (number below 1).
    std::string groupLine = " - ", sectionLine = " - ";
    if (doc && doc->GetGroup() >= 1)
        groupLine = doc->GetGroupCode() + " " + doc->GetGroupName();
    if (doc && doc->GetSection() >= 1) {
        char number[16];
        // The section number is four digits with leading zeros: 27 becomes "0027", followed by the
        // section text.
        std::snprintf(number, sizeof number, "%04d", static_cast<int>(doc->GetSection()));
        sectionLine = std::string(number) + " " + doc->GetSectionText2();
    }
    const std::pair<const char*, std::string> placeholders[] = {
        {"$$SupportName$$", support.name},
        {"$$SupportAddress$$", support.address},
        {"$$SupportPhone$$", support.telephone},
        {"$$SupportFax$$", support.fax},
        {"$$DealerName$$", dealer.name},
        {"$$DealerAddress$$", dealer.address},
        {"$$DealerPhone$$", dealer.telephone},
        {"$$DealerFax$$", dealer.fax},
        {"$$ToviName$$", maker.name},
        {"$$ToviAddress$$", maker.address},
        {"$$ToviPhone$$", maker.telephone},
        {"$$ToviFax$$", maker.fax},
        {"$$TodaysDate$$", today},
        {"$$SoftwareVersion$$", setting("Version")},
        {"$$CustomerSoftwareVersion$$", setting("Customer Version")},
        {"$$SoftwareDate$$", setting("MDB Date")},
        {"$$Model$$", doc ? doc->GetModelName() : std::string()},
        {"$$Year$$", doc ? doc->GetModelYearText() : std::string()},
        {"$$SCT$$", groupLine},
        {"$$SC$$", sectionLine},
    };
    struct FieldSpec {
        std::int32_t x, y, width, height;
        const char* text;
        std::int32_t kind;
    };
    // Only the form's title depends on the edition.
    const bool second = doc && doc->IsSecondEdition();
    // The field texts use the placeholders passed first by name; all placeholders are sent before
    // any field.
    const FieldSpec fields[] = {
        {0, 0, 99, 10, second ? "YRN Feedback form" : "KVO Feedback form", 1},
        {0, 0, 99, 19, "\n$$TodaysDate$$ ", 2},
        {0, 10, 33, 19,
         "Dealer Details\n$$DealerName$$\n$$DealerAddress$$\nPhone: \t$$DealerPhone$$\nFax: \t$$DealerFax$$", 0},
        {33, 10, 66, 19,
         "Importer Support Details\n$$SupportName$$\n$$SupportAddress$$\nPhone: \t$$SupportPhone$$\nFax: "
         "\t$$SupportFax$$",
         0},
        {66, 10, 99, 19,
         "Tovi Support Details\n$$ToviName$$\n$$ToviAddress$$\nPhone: \t$$ToviPhone$$\nFax: \t$$ToviFax$$", 0},
        {0, 30, 50, 20,
         "Software Details\nVersion: \t$$SoftwareVersion$$\n         \t$$CustomerSoftwareVersion$$\nDate: "
         "\t$$SoftwareDate$$",
         0},
        {50, 30, 50, 20, "Software configuration\nModel: \t$$Model$$\nYear: \t$$Year$$\nSCT: \t$$SCT$$\nSC: \t$$SC$$",
         0},
        {0, 50, 99, 10, "Details (Circumstances, effects)", 0},
    };
    for (const auto& [name, value] : placeholders)
        form.SetPlaceholder(name, value);
    for (const FieldSpec& f : fields)
        form.AddField(f.x, f.y, f.width, f.height, f.text, f.kind);
}

void CPartsView::OnFeedback()
{
    // Wait cursor while the control is created and filled.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct ControlSink final : FeedbackFormSink {
        CTesmark control;
        void SetPlaceholder(const std::string& name, const std::string& value) override
        {
            control.SetPlaceholder(name, value);
        }
        void AddField(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, const std::string& text,
                      std::int32_t kind) override
        {
            control.AddField(x, y, width, height, text, kind);
        }
    };
    {
        ControlSink form;
        // If creation fails the block ends, the control is destroyed, and only the cursor is
        // restored.
        if (form.control.Create(this, QRect(), 1)) {
            FillFeedbackForm(form);
            // Restored before ShowForm, so the user has the normal cursor while the form is open.
            QApplication::restoreOverrideCursor();
            // The form is done when ShowForm returns; the control goes with the wrapper.
            form.control.ShowForm();
            return;
        }
    }
    QApplication::restoreOverrideCursor();
}

void CPartsView::OnReleaseNotes()
{
    const CPartsDoc* doc = m_app ? m_app->GetDocument() : nullptr;
    // The notes file lies in the application folder and is named after the document's edition;
    // with no document the first edition's file is used.
    const char* name = doc && doc->IsSecondEdition() ? "YrnRelease.txt" : "KvoRelease.txt";
    CTextFileDlg dialog(GetAppDirectory() / name, this);
    dialog.DoModal();
}

void CPartsView::OnHideToHost()
{
    CKVOValueStoreClient* client = m_app ? m_app->GetValueStoreClient() : nullptr;
    // The request goes to the host through the value store as "HolvaneHide" set to 1; without a
    // client nothing happens.
    if (client)
        client->PutShort(1, "HolvaneHide");
}

void CPartsView::UpdateHideToHost(CommandUi& ui)
{
    CKVOValueStoreClient* client = m_app ? m_app->GetValueStoreClient() : nullptr;
    // Without a connected store there is no host to hand the window to.
    if (!client || !client->IsConnected()) {
        ui.Enable(false);
        return;
    }
    bool live = false;
    if (client->GetValueType("HostWnd") == VT_I4_TYPE) {
        vantor::com::Variant value;
        if (vantor::com::succeeded(client->GetValue("HostWnd", value))) {
            // The value's own type is checked too; any other type counts as handle 0, which is not
            // live.
            const std::int32_t handle = value.type() == vantor::com::VT_I4 ? value.i4() : 0;
            live = handle != 0 && (!s_hostWindowCheck || s_hostWindowCheck(handle));
        }
    }
    ui.Enable(live);
    // The button's visibility is touched only when liveness changes, since the state is
    // program-wide and updates run repeatedly.
    if (live == s_hideButtonShown)
        return;
    s_hideButtonShown = live;
    if (QAction* button = m_frame ? m_frame->router()->action(ID_HIDE_TO_HOST) : nullptr)
        button->setVisible(live);
}

} // namespace kvo::ui
