/*
 * Lists the dealer's notes changed since a typed date, for a model and group picked in combo boxes
 * filled from the catalogue database, and lets the administrator open a note's place, show its
 * text or delete it. A DataExchange binds the controls to the members: readControls copies the
 * controls into them and showMembers the reverse, so each step that changes combos reads them back
 * before deciding. ListNotes fetches the notes one by one with first/next calls, pumping messages
 * between them so Stop can end the run, and records each status text. Deleting empties a note's
 * text in the notes database and tells the sibling pages. The date is read from the settings when
 * the page is set up and written back when it is destroyed.
 */
#include "pages/admin_page.h"

#include "frame/app_busy.h"
#include "framework/control_helpers.h"
#include "framework/fill_helpers.h"
#include "framework/formatted_message.h"
#include "framework/resource_ids.h"
#include "lists/note_ctrl.h"
#include "dialogs/page_dialogs.h"
#include "framework/qt_string.h"

#include "base/format.h"
#include "core/catalogue_database.h"
#include "core/date_format.h"
#include "core/dealer_text.h"
#include "core/language_texts.h"
#include "core/model_map.h"
#include "core/notes.h"
#include "core/notes_database.h"
#include "core/parts_doc.h"
#include "core/settings.h"
#include "dao/date_time.h"
#include "messages/messages.h"
#include "qtui/busy_cursor.h"
#include "qtui/pump.h"
#include "resources/string_ids.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QKeyEvent>
#include <QResizeEvent>

#include <cstdio>

namespace kvo::ui {

namespace {

using vantor::dao::COleDateTime;

constexpr int kKindId = 1205, kAdminModelComboId = 1054, kAdminYearComboId = 1055, kAdminGroupComboId = 1059;
constexpr int kDateId = 1093, kAdminStatusId = 1096, kAdminListId = 1088;
constexpr int kListButtonId = 1065, kAdminStopId = 1099, kResetId = 1050, kAdminHelpId = 57670;
// The settings value that holds the last date, read in OnInitPage and written in the destructor.
constexpr const char* kAdminDateValue = "Admin Date";

// Builds the date at midnight; any nonzero result from SetDateTime counts as failure, giving
// nothing.
std::optional<COleDateTime> validDate(int year, int month, int day)
{
    COleDateTime date;
    if (date.SetDateTime(year, month, day, 0, 0, 0) != 0)
        return std::nullopt;
    return date;
}

// Message 1343, which names the form the field takes: an example in the running language's short
// date, whose day cannot be taken for a month.
void reportUnreadableDate()
{
    MessageBoxFormatted(ids::kDateUnreadable, {FormatShortDate(CalendarDate{2003, 12, 31})});
}

} // namespace

std::optional<COleDateTime> ParseAdminDate(const std::string& text)
{
    // The language's short date, else the ISO form "2003-04-05" that any dealer may type.
    if (const std::optional<CalendarDate> date = ParseShortDate(text))
        return validDate(date->year, date->month, date->day);
    // The ISO form is accepted only when the text is exactly 10 characters long, as "2003-04-05"
    // is; both paths still go through validDate.
    const COleDateTime iso = COleDateTime::fromText(text);
    if (iso.GetStatus() == COleDateTime::valid && text.size() == 10)
        return validDate(iso.GetYear(), iso.GetMonth(), iso.GetDay());
    return std::nullopt;
}

// The four buttons are placed by m_layout in resizeEvent.
CPartsPageAdmin::CPartsPageAdmin()
    : CKVOPage(kAdminPageTemplate), m_layout{kListButtonId, kAdminStopId, kResetId, kAdminHelpId}
{}

CPartsPageAdmin::~CPartsPageAdmin()
{
    // Without the list the page was never built, so the controls are not cleared and the date is
    // not written.
    if (!m_list)
        return;
    clearAll();
    // The date the dealer last listed from is kept for the next run.
    SetRegistryString(vantor::HKEY_LOCAL_MACHINE, kFirstEditionSettingsKey, kAdminDateValue, m_date);
}

void CPartsPageAdmin::PrepareTemplate(TemplateBuilder& builder)
{
    // Puts the note list in place of the template's list control; m_list is set only here, and
    // OnInitPage does nothing without it.
    builder.substitute(kAdminListId, [this](const vantor::resources::DialogControl&, QWidget* parent) -> QWidget* {
        m_list = new CKVONoteCtrl(parent);
        return m_list;
    });
}

void CPartsPageAdmin::AddListColumns(CKVOListCtrlBase& list, int width)
{
    // Location and changed date each get 20% of the width, the part number 13% and the note the
    // rest: a width of 1000 gives 200, 130, 200 and 470.
    const int a = static_cast<int>(width * 0.2);
    const int b = static_cast<int>(width * 0.13);
    list.AddColumn(0, toQt(LoadString(ids::kLocationHeading)), a);
    list.AddColumn(1, toQt(LoadString(ids::kPartNumberHeading)), b);
    list.AddColumn(2, toQt(LoadString(ids::kChangedHeading)), a);
    list.AddColumn(3, toQt(LoadString(ids::kNoteHeading)), width - 2 * a - b);
}

void CPartsPageAdmin::OnInitPage()
{
    if (!m_list)
        return;
    vantor::qtui::BusyCursor wait;
    const ControlMap& c = controls();
    m_dx = std::make_unique<DataExchange>(c);
    m_dx->radio(kKindId, m_kind)
        .index(kAdminModelComboId, m_modelIndex)
        .index(kAdminYearComboId, m_yearIndex)
        .index(kAdminGroupComboId, m_groupIndex)
        .text(kDateId, m_date)
        .text(kAdminStatusId, m_status);

    auto* models = c.itemAs<QComboBox>(kAdminModelComboId);
    SetUpVehicleCombos(models, c.itemAs<QComboBox>(kAdminYearComboId), c.itemAs<QComboBox>(kAdminGroupComboId),
                       GetCatalogueDatabase(), m_models,
                       {[this] { onModelChanged(); }, [this] { onYearChanged(); },
                        [this] {
                            // The group combo's handler only reads the choice and updates the list
                            // button, because nothing depends on the group.
                            readControls();
                            updateListButton();
                        }});
    if (auto* list = c.itemAs<QAbstractButton>(kListButtonId))
        connect(list, &QAbstractButton::clicked, this, [this] { ListNotes(); });
    if (auto* stop = c.itemAs<QAbstractButton>(kAdminStopId))
        connect(stop, &QAbstractButton::clicked, this, [this] { OnStop(); });
    if (auto* reset = c.itemAs<QAbstractButton>(kResetId))
        connect(reset, &QAbstractButton::clicked, this, [this] { OnReset(); });
    connect(m_list, &QAbstractItemView::doubleClicked, this, [this] { GoToNote(); });
    m_list->installEventFilter(this);

    // The date is read before showMembers so the date field shows it.
    m_date = GetRegistryString(vantor::HKEY_LOCAL_MACHINE, kFirstEditionSettingsKey, kAdminDateValue);
    showMembers();
    updateListButton();
    presetFromDocument();

    m_list->SetBundle(GetLanguageBundle());
    m_list->CreateHeader();
    AddListColumns(*m_list, m_list->width());

    if (QWidget* stop = GetDlgItem(kAdminStopId))
        stop->setEnabled(false);
    if (models) {
        ComboSetCurSel(models, 0);
        const CPartsDoc* doc = GetDocument();
        // The second edition disables the model combo; fillGroupBox then uses catalogue 5 whatever
        // the model index is.
        if (doc && doc->IsSecondEdition())
            models->setEnabled(false);
    }
    onModelChanged();
}

bool CPartsPageAdmin::onSetActive()
{
    CPartsDoc* doc = GetDocument();
    if (!doc)
        return false;
    std::string stored = doc->GetPassword();
    // A false return refuses the page, so the base activation and the preset run only after the
    // password passes.
    if (!CheckAdminPassword(stored))
        return false;
    // An older clear password was replaced by its hash in the settings: the document keeps the hash.
    if (stored != doc->GetPassword())
        doc->SetStoredPassword(stored);
    CKVOPage::onSetActive();
    presetFromDocument();
    return true;
}

void CPartsPageAdmin::readControls()
{
    if (m_dx)
        m_dx->readControls();
}

void CPartsPageAdmin::showMembers()
{
    if (m_dx)
        m_dx->showMembers();
}

void CPartsPageAdmin::setStatus(std::string text)
{
    m_status = std::move(text);
    // Every status is kept in order; ListNotes clears the history when a listing starts, so it
    // holds that listing's texts.
    m_statusHistory.push_back(m_status);
    showMembers();
}

bool CPartsPageAdmin::GetItems(std::vector<const CObject*>& items)
{
    items.clear();
    // The pointers stay owned by m_notes and are valid only until clearNotes or DeleteSelected
    // removes the notes.
    for (const auto& note : m_notes)
        items.push_back(note.get());
    return true;
}

bool CPartsPageAdmin::CanPrint() const
{
    return !m_notes.empty();
}

CKVONote* CPartsPageAdmin::caretNote() const
{
    return m_list ? m_list->Note(m_list->GetCurrentIndex()) : nullptr;
}

long CPartsPageAdmin::OnPageMessage(int message, long wParam)
{
    switch (message) {
    case WM_APP_DETAILS: ShowDetails(); return 1;
    // The _UI messages answer whether a command is available: details need a current note, and
    // going to a section needs the current row to be among the selected rows.
    case WM_APP_DETAILS_UI: return caretNote() != nullptr;
    case WM_APP_GOTO_SECTION: GoToNote(); return 1;
    case WM_APP_GOTO_SECTION_UI: {
        if (!m_list || m_list->Model().rowCount() == 0 || m_list->GetCurrentIndex() < 0)
            return 0;
        const auto selected = m_list->GetSelectedItems();
        return std::find(selected.begin(), selected.end(), m_list->GetCurrentIndex()) != selected.end();
    }
    default: return CKVOPage::OnPageMessage(message, wParam);
    }
}

void CPartsPageAdmin::updateListButton()
{
    if (QWidget* list = GetDlgItem(kListButtonId))
        list->setEnabled(!m_listing && m_modelIndex >= 0 && (m_yearIndex >= 0 || m_groupIndex >= 0));
}

void CPartsPageAdmin::presetFromDocument()
{
    auto* models = controls().itemAs<QComboBox>(kAdminModelComboId);
    auto* years = controls().itemAs<QComboBox>(kAdminYearComboId);
    const CPartsDoc* doc = GetDocument();
    if (!models || !years || !doc)
        return;
    const bool first = !doc->IsSecondEdition();
    // In the first edition the document's model and year are selected when they can be found, and
    // each successful selection refills the combos below it; otherwise the first entry is taken.
    if (first && !doc->GetModelName().empty()) {
        if (ComboSelectString(models, -1, toQt(doc->GetModelName())) >= 0)
            onModelChanged();
    } else {
        m_modelIndex = 0;
        showMembers();
    }
    if (first && !doc->GetModelYearText().empty()) {
        if (SelectModelYear(years, doc->GetModelYear()) >= 0)
            onYearChanged();
    } else {
        m_yearIndex = 0;
        showMembers();
    }
}

void CPartsPageAdmin::resetGroupBox()
{
    if (auto* groups = controls().itemAs<QComboBox>(kAdminGroupComboId)) {
        // The group records are cleared together with the combo, because the combo's item data
        // indexes m_groups.
        ResetToAll(groups);
        m_groups.clear();
    }
}

void CPartsPageAdmin::onModelChanged()
{
    auto* models = controls().itemAs<QComboBox>(kAdminModelComboId);
    auto* years = controls().itemAs<QComboBox>(kAdminYearComboId);
    if (!models || !years)
        return;
    readControls();
    updateListButton();
    ResetToAll(years);
    resetGroupBox();
    // This is read again after the years and groups are reset so their indices match the emptied
    // combos; with no model selected, the combos stay reset.
    readControls();
    if (m_modelIndex < 0)
        return;
    const CPartsDoc* doc = GetDocument();
    AddModelYears(years, m_modelIndex, ModelOfEntry(models, m_modelIndex, m_models), m_models,
                  doc ? doc->GetCurrentYear() : 0);
    // The groups depend only on the model, so they are filled before the year combo is set to its
    // first entry and read back.
    onYearChanged();
    ComboSetCurSel(years, 0);
    readControls();
    updateListButton();
}

void CPartsPageAdmin::onYearChanged()
{
    readControls();
    updateListButton();
    resetGroupBox();
    fillGroupBox();
    if (auto* groups = controls().itemAs<QComboBox>(kAdminGroupComboId))
        ComboSetCurSel(groups, 0);
    readControls();
    updateListButton();
}

bool CPartsPageAdmin::fillGroupBox()
{
    auto* models = controls().itemAs<QComboBox>(kAdminModelComboId);
    auto* groups = controls().itemAs<QComboBox>(kAdminGroupComboId);
    CCatalogueDatabase* db = GetCatalogueDatabase();
    const CPartsDoc* doc = GetDocument();
    if (!models || !groups || !db)
        return false;
    // The catalogue is 5 in the second edition, the chosen model's number when an entry after the
    // first is selected, and 0 otherwise.
    std::int16_t catalogue = 0;
    if (doc && doc->IsSecondEdition())
        catalogue = 5;
    else if (const CModelRecord* model = m_modelIndex > 0 ? ModelOfEntry(models, m_modelIndex, m_models) : nullptr)
        catalogue = model->m_modelNo;
    return FillGroupCombo(groups, *db, catalogue, m_groups);
}

void CPartsPageAdmin::clearNotes()
{
    if (m_list)
        m_list->ResetContent();
    m_notes.clear();
}

void CPartsPageAdmin::clearAll()
{
    // Only the models combo's first entry is kept.
    if (auto* models = controls().itemAs<QComboBox>(kAdminModelComboId))
        while (models->count() > 1)
            models->removeItem(models->count() - 1);
    m_models.clear();
    if (auto* years = controls().itemAs<QComboBox>(kAdminYearComboId))
        ResetToAll(years);
    resetGroupBox();
    clearNotes();
    readControls();
    updateListButton();
}

void CPartsPageAdmin::OnReset()
{
    // Everything returns to the first entries with an empty date and status, and onModelChanged
    // then rebuilds the years and groups for that entry.
    m_kind = 0;
    m_modelIndex = m_yearIndex = m_groupIndex = 0;
    m_date.clear();
    m_status.clear();
    showMembers();
    onModelChanged();
    updateListButton();
}

std::string NoteLocation(CCatalogueDatabase& db, const CKVONote& note)
{
    std::string group, description;
    const std::string model = db.GetModelNameWithYears(note.m_catalogue);
    db.GetGroupName(note.m_catalogue, note.m_group, &group, &description);
    char section[16];
    // The section is zero-padded to four digits: a model text M, group G and section 42 give
    // "M-G-0042".
    std::snprintf(section, sizeof section, "%04d", static_cast<int>(note.m_section));
    return model + "-" + group + "-" + section;
}

void CPartsPageAdmin::endListing(const std::string& status, QWidget* focus)
{
    // The flag is cleared before updateListButton runs so the list button can be enabled again.
    m_listing = false;
    setStatus(status);
    updateListButton();
    if (QWidget* stop = GetDlgItem(kAdminStopId))
        stop->setEnabled(false);
    if (focus)
        focus->setFocus();
}

void CPartsPageAdmin::ListNotes()
{
    // This runs first so the enabled state reflects the current selection before it is used as a
    // gate.
    updateListButton();
    QWidget* listButton = GetDlgItem(kListButtonId);
    CNotesDatabase* notes = GetNotesDatabase();
    if (m_listing || !listButton || !listButton->isEnabled() || !GetCatalogueDatabase() || !notes || !m_list)
        return;
    readControls();
    // Before every stored note: the lowest date the date type holds. A date that cannot be read
    // is reported before anything changes: the notes listed and the status stay as they were.
    COleDateTime since(100, 1, 1, 0, 0, 0);
    if (!m_date.empty()) {
        const std::optional<COleDateTime> parsed = ParseAdminDate(m_date);
        if (!parsed) {
            reportUnreadableDate();
            if (QWidget* date = GetDlgItem(kDateId))
                date->setFocus();
            return;
        }
        since = *parsed;
        // A date that was read is written back in the note-date form, so the field and the saved
        // setting keep that form.
        m_date = FormatNoteDate(since);
        showMembers();
    }

    vantor::qtui::BusyCursor wait;
    // The history is cleared so it holds only this run, and m_stop is reset so an earlier Stop
    // does not end it.
    m_listing = true;
    m_statusHistory.clear();
    listButton->setEnabled(false);
    if (QWidget* stop = GetDlgItem(kAdminStopId)) {
        stop->setEnabled(true);
        stop->setFocus();
    }
    m_stop = false;
    clearNotes();

    auto* models = controls().itemAs<QComboBox>(kAdminModelComboId);
    // -1 leaves the catalogue or group unfiltered; the first model entry or group entry gives -1.
    std::int16_t catalogue = -1, group = -1;
    if (m_modelIndex > 0 && models)
        if (const CModelRecord* model = ModelOfEntry(models, m_modelIndex, m_models))
            catalogue = model->m_modelNo;
    if (m_groupIndex > 0) {
        // The group combo's item data is an index into m_groups; a value out of range leaves the
        // group unfiltered.
        const qint64 at = ComboGetItemData(controls().itemAs<QComboBox>(kAdminGroupComboId), m_groupIndex);
        if (at >= 0 && at < static_cast<qint64>(m_groups.size()))
            group = m_groups[static_cast<std::size_t>(at)]->m_group;
    }
    setStatus(LoadString(ids::kSearching));
    update();

    // The kind is fixed for the listed notes, so DeleteSelected casts them to the right type even
    // if the radio button changes later.
    m_listedKind = m_kind;
    // Each note is created carrying the filters and the since-date, and fetch fills it with the
    // next match.
    auto makeNote = [&]() -> std::unique_ptr<CKVONote> {
        std::unique_ptr<CKVONote> note;
        if (m_listedKind == 1)
            note = std::make_unique<CKVOUserNote>();
        else
            note = std::make_unique<CKVOSectionNote>();
        note->m_catalogue = catalogue;
        note->m_group = group;
        note->m_lastChanged = since;
        return note;
    };
    auto fetch = [&](CKVONote& note, bool first) {
        if (m_listedKind == 1) {
            auto& user = static_cast<CKVOUserNote&>(note);
            return first ? notes->GetFirstUserNote(&user) : notes->GetNextUserNote(&user);
        }
        auto& section = static_cast<CKVOSectionNote&>(note);
        return first ? notes->GetFirstSectionNote(&section) : notes->GetNextSectionNote(&section);
    };

    QWidget* kindButton = GetDlgItem(kKindId);
    std::unique_ptr<CKVONote> note = makeNote();
    bool found = false;
    // A database error is reported and then treated as finding nothing.
    try {
        found = fetch(*note, true);
    } catch (const std::exception& error) {
        vantor::messages::messageBox(DealerErrorText(error));
    }
    if (!found) {
        endListing(LoadString(ids::kNothingFound), kindButton);
        return;
    }
    note->m_location = NoteLocation(*GetCatalogueDatabase(), *note);
    setStatus(LoadString(ids::kListing));
    update();

    int count = 0;
    bool stopped = false;
    {
        // Repainting stays off during the loop except every kNotesStatusEvery notes, for example
        // after 20 and 40, when the count is shown and the list repainted.
        AppBusyScope busy;
        m_list->setUpdatesEnabled(false);
        while (note) {
            // The list gets the raw pointer before ownership moves into m_notes, so both stay in
            // the same order.
            m_list->AddItem(note.get());
            m_notes.push_back(std::move(note));
            ++count;
            std::unique_ptr<CKVONote> next = makeNote();
            bool more = false;
            try {
                more = fetch(*next, false);
            } catch (const std::exception& error) {
                vantor::messages::messageBox(DealerErrorText(error));
            }
            // A failed or throwing next fetch ends the run as completed, not stopped, and the
            // unused note is discarded.
            if (!more)
                break;
            next->m_location = NoteLocation(*GetCatalogueDatabase(), *next);
            if (count % kNotesStatusEvery == 0) {
                setStatus(vantor::formatText(LoadString(ids::kFoundSoFar), {count}));
                m_list->setUpdatesEnabled(true);
                m_list->viewport()->update();
                update();
            }
            // Pumping lets a Stop click set m_stop; a false return from PumpMessages is treated
            // the same way. A note already fetched when the loop stops is not added.
            if (!vantor::qtui::PumpMessages())
                m_stop = true;
            if (m_stop) {
                stopped = true;
                break;
            }
            note = std::move(next);
        }
        m_list->setUpdatesEnabled(true);
    }
    update();
    // The count chooses the form of the final text; focus goes to the list when notes were found,
    // else to the kind button.
    endListing(
        vantor::formatText(LoadCountString(stopped ? ids::kNotesListingStopped : ids::kNotesListed, count), {count}),
        m_notes.empty() ? kindButton : static_cast<QWidget*>(m_list));
}

void CPartsPageAdmin::ListSince(const std::string& date, int kind)
{
    // The members are shown first so that ListNotes' readControls reads the same date and kind
    // back.
    m_date = date;
    m_kind = kind;
    showMembers();
    ListNotes();
}

void CPartsPageAdmin::DeleteSelected()
{
    CNotesDatabase* notes = GetNotesDatabase();
    if (!m_list || !notes || m_list->GetCurrentIndex() < 0)
        return;
    m_list->setUpdatesEnabled(false);
    const std::vector<int> selected = m_list->GetSelectedItems();
    int deleted = 0;
    for (int row : selected) {
        // Each removal shifts later rows up by one: selected rows 2 and 5 remove index 2, then
        // index 4.
        const int index = row - deleted;
        std::unique_ptr<CKVONote> note = std::move(m_notes[static_cast<std::size_t>(index)]);
        m_notes.erase(m_notes.begin() + index);
        m_list->Model().removeItem(index);
        ++deleted;
        // A note is deleted by emptying its text and saving it, only when the database lets it be
        // edited.
        if (m_listedKind == 1) {
            auto* user = static_cast<CKVOUserNote*>(note.get());
            if (notes->EditUserNote(user)) {
                user->m_text.clear();
                notes->SaveUserNote(user);
            }
        } else {
            auto* section = static_cast<CKVOSectionNote*>(note.get());
            if (notes->EditSectionNote(section)) {
                section->m_text.clear();
                notes->SaveSectionNote(section);
            }
        }
        // The note is still alive here, until the end of this iteration, so the sibling pages can
        // read it.
        querySiblings(QS_NOTE_DELETED, static_cast<const CKVONote*>(note.get()));
    }
    if (m_list->Model().rowCount() > 0)
        m_list->SetCurSel(std::min(selected.front(), m_list->Model().rowCount() - 1));
    m_list->setUpdatesEnabled(true);
    m_list->viewport()->update();
}

void CPartsPageAdmin::GoToNote()
{
    if (const CKVONote* note = caretNote())
        querySiblings(QS_GOTO_NOTE, note);
}

void CPartsPageAdmin::ShowDetails()
{
    if (const CKVONote* note = caretNote())
        RunDetailsDialog(this, note->GetText());
}

void CPartsPageAdmin::OnVKeyToItem(QWidget* list, long key)
{
    // Return on the list opens the note's place, as a double click does.
    if (list == m_list && key == kVkReturn)
        GoToNote();
}

void CPartsPageAdmin::OnSysKeyUpReturn(QWidget* control)
{
    // The system-key Return shows the note's text instead.
    if (control == m_list)
        ShowDetails();
}

bool CPartsPageAdmin::eventFilter(QObject* watched, QEvent* event)
{
    // Delete on the list is always consumed, but deletes nothing while a listing runs.
    if (watched == m_list && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        if (!m_listing)
            DeleteSelected();
        return true;
    }
    return CKVOPage::eventFilter(watched, event);
}

void CPartsPageAdmin::resizeEvent(QResizeEvent* event)
{
    CKVOPage::resizeEvent(event);
    m_layout.resize(*this, m_list, event->size());
}

} // namespace kvo::ui
