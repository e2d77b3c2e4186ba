// The illustration page's panes: the section and user notes, the pick pane and the part lines'
// check marks, and the keys of the two lists.
#include "pages/illustration_page.h"
#include "framework/language_long_date.h"

#include "dialogs/list_choice_dialog.h"
#include "framework/resource_ids.h"
#include "lists/list_ctrl.h"
#include "lists/pick_ctrl.h"

#include "base/format.h"
#include "core/catalogue_database.h"
#include "core/catalogue_text.h"
#include "core/language_texts.h"
#include "core/notes.h"
#include "core/notes_database.h"
#include "core/parts_doc.h"
#include "core/pick_list.h"
#include "core/search_records.h"

#include <QDate>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextCursor>

namespace kvo::ui {

namespace {

// Counted in QString characters; the textChanged handler in SetupNotes cuts a note entry's typed
// text back to this length.
constexpr int kNoteEntryMax = 255;

std::string lineLocation(const CKVOTextline& line)
{
    return vantor::formatText("%s/%d", {line.m_partNo, static_cast<int>(line.m_lineNo)});
}

// The language's long date of a note's date.
std::string longDate(const vantor::dao::COleDateTime& date)
{
    return LanguageLongDate(QDate(date.GetYear(), date.GetMonth(), date.GetDay()));
}

} // namespace

// Null when the id names no control or a control that is not a plain text edit.
QPlainTextEdit* CPartsPageIllustration::noteEntry(int id) const
{
    return qobject_cast<QPlainTextEdit*>(GetDlgItem(id));
}

// Labels (captions and displays) and plain text edits (entries) get the text; any other kind of
// control is left unchanged.
void CPartsPageIllustration::setControlText(int id, const std::string& text)
{
    QWidget* control = GetDlgItem(id);
    if (auto* label = qobject_cast<QLabel*>(control))
        label->setText(QString::fromStdString(text));
    else if (auto* edit = qobject_cast<QPlainTextEdit*>(control))
        edit->setPlainText(QString::fromStdString(text));
}

// An id without an entry control reads as empty, so the save methods then store nothing.
std::string CPartsPageIllustration::entryText(int id) const
{
    const QPlainTextEdit* entry = noteEntry(id);
    return entry ? entry->toPlainText().toStdString() : std::string();
}

CKVOTextline* CPartsPageIllustration::selectedLine() const
{
    return Line(SelectedLineIndex());
}

// Frames the two note displays as plain-text, top-left, word-wrapped labels. Each entry gets the
// page as its event filter and a handler that previews the stored note with the typed text in the
// paired display.
void CPartsPageIllustration::SetupNotes()
{
    for (int id : {kIllSectionDisplayId, kIllUserDisplayId})
        if (auto* display = qobject_cast<QLabel*>(GetDlgItem(id))) {
            display->setFrameStyle(QFrame::Box | QFrame::Plain);
            display->setTextFormat(Qt::PlainText);
            display->setWordWrap(true);
            display->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        }
    const struct {
        int entry, display;
        bool section;
    } pairs[] = {{kIllSectionEntryId, kIllSectionDisplayId, true}, {kIllUserEntryId, kIllUserDisplayId, false}};
    for (const auto& pair : pairs) {
        QPlainTextEdit* entry = noteEntry(pair.entry);
        if (!entry)
            continue;
        entry->installEventFilter(this);
        // The pair is captured by value, and the note is looked up at each change. The preview
        // therefore follows whatever note LoadNotes last loaded: stored "Check torque" and typed
        // "done" show "Check torque\ndone".
        connect(entry, &QPlainTextEdit::textChanged, this, [this, pair, entry] {
            QString typed = entry->toPlainText();
            if (typed.size() > kNoteEntryMax) {
                // The entry takes at most 255 characters, as the bound string does.
                typed.truncate(kNoteEntryMax);
                // Without the blocker, setPlainText would call this handler again. The cursor is
                // moved because setPlainText leaves it at the start, and further typing belongs at
                // the end.
                const QSignalBlocker quiet(entry);
                entry->setPlainText(typed);
                entry->moveCursor(QTextCursor::End);
            }
            const CKVONote* note = pair.section ? static_cast<const CKVONote*>(m_sectionNote.get())
                                                : static_cast<const CKVONote*>(m_userNote.get());
            std::string text = note ? note->m_text : std::string();
            if (!text.empty())
                text += "\n";
            setControlText(pair.display, text + typed.toStdString());
        });
    }
}

// Tab 2 is the notes tab. Its mark and the notes button both follow the flag, so the button is
// enabled only while a note has text.
void CPartsPageIllustration::SetNotesIndicator(bool flag)
{
    if (m_tabs)
        m_tabs->SetTabMark(2, flag);
    if (QWidget* button = GetDlgItem(kIllNotesButtonId))
        button->setEnabled(flag);
}

// Only stored texts count; text typed into an entry but not yet saved does not light the
// indicator.
bool CPartsPageIllustration::NotesExist() const
{
    return (m_sectionNote && !m_sectionNote->m_text.empty()) || (m_userNote && !m_userNote->m_text.empty());
}

// Captions and entries are reset, and the notes' texts are cleared before each lookup, so a miss
// leaves the panes empty rather than showing the previous section's notes. With no document, the
// section note keeps its earlier keys.
void CPartsPageIllustration::LoadNotes()
{
    setControlText(kIllSectionCaptionId, m_sectionCaption);
    setControlText(kIllUserCaptionId, m_userCaption);
    const CPartsDoc* doc = GetDocument();
    CNotesDatabase* notes = GetNotesDatabase();
    if (!m_sectionNote)
        m_sectionNote = std::make_unique<CKVOSectionNote>();
    if (doc) {
        m_sectionNote->m_catalogue = doc->GetModel();
        m_sectionNote->m_group = doc->GetGroup();
        m_sectionNote->m_section = doc->GetSection();
    }
    m_sectionNote->m_text.clear();
    m_sectionNoteText.clear();
    setControlText(kIllSectionEntryId, "");
    setControlText(kIllSectionDisplayId, "");
    // Only on a hit does the caption gain "last changed" and the date, and m_sectionNoteText is
    // filled for printing; otherwise it stays empty.
    if (notes && notes->GetSectionNote(m_sectionNote.get())) {
        const std::string caption =
            m_sectionCaption + " " + LoadString(ids::kLastChanged) + FormatNoteDate(m_sectionNote->m_lastChanged);
        setControlText(kIllSectionCaptionId, caption);
        setControlText(kIllSectionDisplayId, m_sectionNote->m_text);
        m_sectionNoteText = caption + "\n" + m_sectionNote->m_text;
    }
    if (!m_userNote)
        m_userNote = std::make_unique<CKVOUserNote>();
    m_userNote->m_catalogue = m_sectionNote->m_catalogue;
    m_userNote->m_group = m_sectionNote->m_group;
    m_userNote->m_section = m_sectionNote->m_section;
    m_userNote->m_text.clear();
    // Reset so a fresh note leaves the entry editable; LoadUserNote enables the entry only while
    // this flag is 0.
    m_userNote->m_editFlag = 0;
    setControlText(kIllUserEntryId, "");
    setControlText(kIllUserDisplayId, "");
    // The bare part number is tried first, then the line's location. Either way m_partNo ends as
    // the location, so SaveUserNoteEntry stores under "part/line". With no selected line, m_partNo
    // is not set here.
    if (const CKVOTextline* line = selectedLine()) {
        m_userNote->m_partNo = line->m_partNo;
        const bool found = LoadUserNote();
        m_userNote->m_partNo = lineLocation(*line);
        if (!found)
            LoadUserNote();
    }
    SetNotesIndicator(NotesExist());
}

// On a miss the displays stay as LoadNotes left them; the indicator is refreshed either way.
bool CPartsPageIllustration::LoadUserNote()
{
    CNotesDatabase* notes = GetNotesDatabase();
    const bool found = m_userNote && notes && notes->GetUserNote(m_userNote.get());
    if (found) {
        setControlText(kIllUserDisplayId, m_userNote->m_text);
        if (QWidget* display = GetDlgItem(kIllUserDisplayId))
            display->setEnabled(true);
        if (QWidget* entry = GetDlgItem(kIllUserEntryId))
            entry->setEnabled(m_userNote->m_editFlag == 0);
        setControlText(kIllUserCaptionId,
                       m_userCaption + " " + LoadString(ids::kLastChanged) + FormatNoteDate(m_userNote->m_lastChanged));
    }
    SetNotesIndicator(NotesExist());
    return found;
}

// A lookup with part number "*" runs first; when it fails, no line is probed at all. Each line is
// then tried by location before its bare part number, and only the first hit marks it.
bool CPartsPageIllustration::MarkUserNoteLines()
{
    CNotesDatabase* notes = GetNotesDatabase();
    const CPartsDoc* doc = GetDocument();
    if (!notes || !doc || !m_list)
        return false;
    CKVOUserNote probe;
    probe.m_catalogue = doc->GetModel();
    probe.m_group = doc->GetGroup();
    probe.m_section = doc->GetSection();
    probe.m_partNo = "*";
    if (!notes->GetUserNote(&probe))
        return false;
    for (int i = 0; i < m_list->Model().rowCount(); ++i) {
        CKVOTextline* line = Line(i);
        if (!line)
            continue;
        probe.m_partNo = lineLocation(*line);
        if (notes->GetUserNote(&probe)) {
            MarkLineUserNote(*line, i, probe);
            continue;
        }
        probe.m_partNo = line->m_partNo;
        if (notes->GetUserNote(&probe))
            MarkLineUserNote(*line, i, probe);
    }
    return true;
}

// The line carries the note as a prefix, the long date, a newline and the text. Its row height is
// recomputed because the row shows more lines.
void CPartsPageIllustration::MarkLineUserNote(CKVOTextline& line, int index, const CKVONote& note)
{
    line.m_userNote = LoadString(ids::kDealerNotePrefix) + longDate(note.m_lastChanged) + "\n" + note.m_text;
    if (m_list)
        m_list->SetItemHeight(index);
}

// An empty entry saves nothing. The entry is appended to the stored text on a new line, then
// stamped with the current time and saved. Clearing the entry fires the textChanged handler, which
// redraws the display from the new stored text.
void CPartsPageIllustration::SaveSectionNoteEntry()
{
    const std::string entry = entryText(kIllSectionEntryId);
    CNotesDatabase* notes = GetNotesDatabase();
    if (!m_sectionNote || entry.empty() || !notes)
        return;
    std::string text = m_sectionNote->m_text;
    if (!text.empty())
        text += "\n";
    text += entry;
    notes->EditSectionNote(m_sectionNote.get());
    m_sectionNote->m_text = text;
    m_sectionNote->m_lastChanged = vantor::dao::COleDateTime::GetCurrentTime();
    notes->SaveSectionNote(m_sectionNote.get());
    setControlText(kIllSectionEntryId, "");
}

// Needs the location key that LoadNotes sets for a selected line. Unlike the section note, the
// stored note is read by EditUserNote before the entry is appended, and a newline is added only
// when the text does not already end in one.
void CPartsPageIllustration::SaveUserNoteEntry()
{
    const std::string entry = entryText(kIllUserEntryId);
    CNotesDatabase* notes = GetNotesDatabase();
    if (!m_userNote || m_userNote->m_partNo.empty() || entry.empty() || !notes)
        return;
    // Editing reads the stored note first.
    notes->EditUserNote(m_userNote.get());
    std::string text = m_userNote->m_text;
    if (!text.empty() && text.back() != '\n')
        text += "\n";
    text += entry;
    m_userNote->m_text = text;
    m_userNote->m_lastChanged = vantor::dao::COleDateTime::GetCurrentTime();
    notes->SaveUserNote(m_userNote.get());
    const int index = SelectedLineIndex();
    if (CKVOTextline* line = Line(index))
        MarkLineUserNote(*line, index, *m_userNote);
    setControlText(kIllUserEntryId, "");
}

void CPartsPageIllustration::OnNoteDeleted(const CKVONote* note)
{
    const CPartsDoc* doc = GetDocument();
    if (note && note->GetRuntimeClass() == &CKVOSectionNote::classCKVOSectionNote) {
        if (doc && note->m_catalogue == doc->GetModel() && note->m_group == doc->GetGroup() &&
            note->m_section == doc->GetSection()) {
            setControlText(kIllSectionEntryId, "");
            if (m_sectionNote)
                m_sectionNote->m_text.clear();
            setControlText(kIllSectionDisplayId, "");
        }
    } else if (const auto* user = dynamic_cast<const CKVOUserNote*>(note); user && m_list) {
        const std::string& location = user->m_partNo;
        for (int i = 0; i < m_list->Model().rowCount(); ++i) {
            CKVOTextline* line = Line(i);
            if (!line || location.rfind(line->m_partNo, 0) != 0)
                continue;
            const std::string suffix = vantor::formatText("/%d", {static_cast<int>(line->m_lineNo)});
            const std::size_t at = location.find(suffix, 1);
            if (at == std::string::npos)
                continue;
            line->m_userNote.clear();
            m_list->SetItemHeight(i);
            if (i == SelectedLineIndex()) {
                setControlText(kIllUserEntryId, "");
                if (m_userNote)
                    m_userNote->m_text.clear();
                setControlText(kIllUserDisplayId, "");
            }
            break;
        }
    }
    LoadNotes();
}

// --- The pick pane and the check marks ---

void CPartsPageIllustration::RefreshPickPane()
{
    // The pane is emptied before m_sectionItems is replaced because its entries point into that
    // list. Lines found among the section's items are checked and take the item's quantity; the
    // others are unchecked. A row's height is updated only when its mark or quantity changes.
    if (!m_pickPane || !m_list)
        return;
    m_pickPane->ResetContent();
    const CPartsDoc* doc = GetDocument();
    m_sectionItems = m_host.pickList && doc
                         ? m_host.pickList->GetSectionItems(doc->GetModel(), doc->GetGroup(), doc->GetSection())
                         : std::make_unique<CKVOPickList>();
    for (int i = 0; i < m_list->Model().rowCount(); ++i) {
        CKVOTextline* line = Line(i);
        if (!line)
            continue;
        if (const CKVOTextline* item = m_sectionItems->FindLine(*line)) {
            if (!m_list->GetCheck(i) || line->m_orderQuantity != item->m_orderQuantity) {
                line->m_orderQuantity = item->m_orderQuantity;
                m_list->SetCheck(i, true);
                m_list->SetItemHeight(i);
            }
            // AddItem takes a non-const line; the pane shows the item owned by m_sectionItems.
            m_pickPane->AddItem(const_cast<CKVOTextline*>(item));
        } else if (m_list->GetCheck(i)) {
            m_list->SetCheck(i, false);
            m_list->SetItemHeight(i);
        }
    }
}

// Builds a pick item from the selected line, given the chosen part number (a replacement or
// exchange part may differ from the line's), the quantity and a usage of 1, with its replacement
// data dropped. In equivalents mode the description reads "desc  (equivalent)"; the supplementary
// description follows after four blanks. Siblings are told after publishing.
void CPartsPageIllustration::AddToPickList(const std::string& partNo, int quantity)
{
    const CKVOTextline* line = selectedLine();
    if (!line || !m_host.pickList)
        return;
    CKVOTextline copy;
    copy.Copy(*line);
    copy.m_partNo = partNo;
    copy.m_replacementList.clear();
    copy.m_orderQuantity = quantity;
    copy.m_usageCount = 1;
    copy.m_replacementParts = 0;
    if (CCatalogueDatabase* catalogue = GetCatalogueDatabase()) {
        CPartNumberRecord record;
        const bool equivalents = catalogue->GetEquivalentsMode() != 0;
        std::string shown;
        if (equivalents) {
            record.m_partNo = catalogue->FindEquivalent(partNo);
            shown = record.m_partNo;
            FormatPartNumber(shown);
        } else {
            record.m_partNo = partNo;
        }
        // Without an equivalent there is nothing to look up.
        if (!record.m_partNo.empty() && catalogue->FindPartNumber(&record))
            copy.m_description =
                equivalents ? vantor::formatText("%s  (%s)", {record.m_description, shown}) : record.m_description;
    }
    if (!copy.m_supplDesc.empty()) {
        copy.m_description += "    " + copy.m_supplDesc;
        copy.m_supplDesc.clear();
    }
    m_host.pickList->PublishItem(copy);
    if (m_list)
        if (const std::string text = m_list->FindPriceText(copy.m_partNo); !text.empty())
            m_host.pickList->SetPartText(copy.m_partNo, text);
    querySiblings(QS_PICKLIST_CHANGED, 0L);
}

// Looks only in the snapshot taken at the last RefreshPickPane. The copy handed to the siblings
// does not depend on m_sectionItems, which a refresh replaces.
bool CPartsPageIllustration::DecrementPickedPart(const std::string& partNo, bool testOnly)
{
    if (!m_sectionItems || !m_host.pickList)
        return false;
    const CKVOTextline* item = m_sectionItems->FindPartNo(partNo);
    if (!item)
        return false;
    if (testOnly)
        return true;
    const CKVOTextline copy = *item;
    m_host.pickList->DecrementLine(copy);
    querySiblings(QS_PICK_SELECTION_CHANGED, &copy);
    return true;
}

// Returns 0 only without a line or list. A line without a part number is a reference, followed
// when both group and section are at least 1. Unchecking removes the part only if this section has
// it picked. Checking a plain part adds quantity 1; an exchange part offers {part, exchange} in
// dialog mode 1, and replacements offer the replacement list in mode 0.
long CPartsPageIllustration::OnCheckChanged(int index)
{
    CKVOTextline* line = Line(index);
    if (!line || !m_list)
        return 0;
    const bool checked = m_list->GetCheck(index);
    if (line->m_partNo.empty()) {
        if (line->m_groupRef >= 1 && line->m_sectionRef >= 1)
            OnGoToSection();
        return 1;
    }
    if (!checked) {
        if (m_sectionItems && m_sectionItems->FindPartNo(line->m_partNo) && m_host.pickList) {
            const CKVOTextline copy = *line;
            m_host.pickList->RemoveLine(copy);
            querySiblings(QS_PICK_SELECTION_CHANGED, &copy);
        }
        return 1;
    }
    if (line->m_replacementParts == 0 && line->m_exchPart.empty()) {
        AddToPickList(line->m_partNo, 1);
        return 1;
    }
    // A part with replacements or an exchange part: the user chooses which to pick; the line is
    // checked by the next refresh of the pick pane.
    m_list->SetCheck(index, false);
    m_list->viewport()->update();
    std::vector<std::string> choices;
    if (!line->m_exchPart.empty())
        choices = {line->m_partNo, line->m_exchPart};
    else
        choices = line->m_replacementList;
    CListChoiceDlg dialog(line->m_exchPart.empty() ? 0 : 1, this);
    dialog.SetPartNumbers(choices, GetCatalogueDatabase());
    if (dialog.DoModal() == IDOK) {
        std::vector<std::string> chosen;
        dialog.GetChosen(chosen);
        for (const std::string& partNo : chosen)
            AddToPickList(partNo, 1);
    }
    m_list->viewport()->update();
    m_list->SetItemHeight(index);
    return 1;
}

// Does nothing without a current entry. Part numbers are gathered before any removal, and each one
// is removed until FindPartNo finds no more; a failed RemoveItem ends that loop so it cannot spin
// forever.
void CPartsPageIllustration::RemoveSelectedPickEntries()
{
    if (!m_pickPane || !m_host.pickList || m_pickPane->GetCurrentIndex() < 0)
        return;
    std::vector<std::string> partNumbers;
    for (int index : m_pickPane->GetSelectedItems())
        if (const CKVOTextline* entry = m_pickPane->Line(index))
            partNumbers.push_back(entry->m_partNo);
    for (const std::string& partNo : partNumbers)
        while (CKVOPickList::POSITION found = m_host.pickList->FindPartNo(partNo))
            if (!m_host.pickList->RemoveItem(found))
                break;
    querySiblings(QS_PICK_SELECTION_CHANGED, 0L);
}

// Only rows that show a check box and carry a part number toggle. OnCheckChanged then applies the
// new mark to the pick list.
void CPartsPageIllustration::ToggleCurrentLine()
{
    if (!m_list)
        return;
    const int current = m_list->GetCurrentIndex();
    CKVOTextline* line = Line(current);
    if (!line || !m_list->ShowsCheckBox(current) || line->m_partNo.empty())
        return;
    // As the list's own check change does: a new mark starts at quantity 1.
    line->m_orderQuantity = 1;
    m_list->SetCheck(current, !m_list->GetCheck(current));
    m_list->SetItemHeight(current);
    OnCheckChanged(current);
}

// Only Return in the part list is handled here; the pick pane's keys and all other keys pass by.
void CPartsPageIllustration::OnVKeyToItem(QWidget* list, long key)
{
    if (list == m_list && key == kVkReturn)
        ToggleCurrentLine();
}

} // namespace kvo::ui
