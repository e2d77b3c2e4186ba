// The illustration page's commands from the view (details, pick marks, copy, cut, paste, undo,
// section steps, go to section) and its going to a line or a note for the other pages.
#include "pages/illustration_page.h"

#include "framework/resource_ids.h"
#include "lists/list_ctrl.h"
#include "dialogs/page_dialogs.h"
#include "lists/pick_ctrl.h"

#include "base/format.h"
#include "core/catalogue_database.h"
#include "core/notes.h"
#include "core/parts_doc.h"
#include "core/pick_list.h"
#include "messages/messages.h"

#include <QApplication>
#include <QSignalBlocker>
#include <QPlainTextEdit>

namespace kvo::ui {

namespace {

using vantor::messages::Answer;
using vantor::messages::Buttons;
using vantor::messages::Icon;

// True when the widget or one of its descendants holds keyboard focus. A null widget or no focused
// widget in the application counts as not focused.
bool focusIn(const QWidget* widget)
{
    const QWidget* focus = QApplication::focusWidget();
    return widget && focus && (focus == widget || widget->isAncestorOf(focus));
}

} // namespace

// OnPageMessage uses this to enable the details, pick-add and copy commands only while the part
// list or the pick pane (or a child of either) holds focus.
bool CPartsPageIllustration::FocusInLists() const
{
    return focusIn(m_list) || focusIn(m_pickPane);
}

// Appends the catalogue's vehicle filter to the line's own details text, one "Name: value" row per
// field, each ending in CR-LF. With no catalogue database, a default-constructed VehicleFilter is
// printed instead.
std::string CPartsPageIllustration::DetailsText(const CKVOTextline& line) const
{
    std::string text = line.GetDetailsText() + "\r\nDBase filter settings:\r\n";
    VehicleFilter filter;
    if (const CCatalogueDatabase* catalogue = GetCatalogueDatabase())
        filter = catalogue->GetVehicleFilter();
    text += vantor::formatText("Gearbox  : %s\r\n", {filter.gearbox});
    text += vantor::formatText("BodyStyle: %s\r\n", {filter.bodyStyle});
    text += vantor::formatText("LhdRhd   : %s\r\n", {filter.drive});
    text += vantor::formatText("Market   : %s\r\n", {filter.market});
    text += vantor::formatText("Engine   : %s\r\n", {filter.engine});
    return text;
}

// Maps the active tab to its list: tab 0 reads the part list, tab 1 the pick pane. The notes tab,
// or a missing tab bar, yields null, so WM_APP_DETAILS shows nothing there. The index comes from
// CurrentPaneIndex, which picks its list by the same tab rule.
const CKVOTextline* CPartsPageIllustration::CurrentPaneLine() const
{
    const int index = CurrentPaneIndex();
    const int tab = m_tabs ? m_tabs->currentIndex() : -1;
    if (tab == 0)
        return Line(index);
    if (tab == 1 && m_pickPane)
        return m_pickPane->Line(index);
    return nullptr;
}

// A non-zero textMode is the text copy (WM_APP_COPY_TEXT). A visible part list wins over the pick
// pane and copies only its one selected line; the pick pane copies every selected entry.
void CPartsPageIllustration::CopySelected(int textMode)
{
    CPartsDoc* doc = GetDocument();
    if (!doc)
        return;
    if (m_list && m_list->isVisible()) {
        if (const CKVOTextline* line = selectedLine())
            doc->CopyLine(*line, textMode != 0, true);
        return;
    }
    if (!m_pickPane || !m_pickPane->isVisible())
        return;
    const std::vector<int> selected = m_pickPane->GetSelectedItems();
    if (selected.empty())
        return;
    // The clipboard is cleared once here, before the loop and not per entry; the part-list path
    // above does not clear it.
    doc->ClearClipboard();
    for (int index : selected)
        if (const CKVOTextline* entry = m_pickPane->Line(index))
            doc->CopyLine(*entry, textMode != 0, true);
}

// Acts only on a visible pick pane with a pick list. Each taken entry goes to the clipboard
// through CutLine, its part number is removed from the pick list, and the siblings are told the
// pick selection changed; this page's own handler for that code refreshes the pick pane.
void CPartsPageIllustration::CutSelected()
{
    CPartsDoc* doc = GetDocument();
    if (!doc || !m_pickPane || !m_pickPane->isVisible() || !m_host.pickList)
        return;
    // The entries are taken before anything goes: the pane is rebuilt after every cut, and two
    // entries of one part number must not let an unselected line be cut.
    std::vector<CKVOTextline> entries;
    for (int index : m_pickPane->GetSelectedItems())
        if (const CKVOTextline* entry = m_pickPane->Line(index))
            entries.push_back(*entry);
    if (entries.empty())
        return;
    doc->ClearClipboard();
    for (const CKVOTextline& entry : entries) {
        doc->CutLine(entry, true);
        // Removes every pick-list item sharing the part number, not only the selected one. The
        // loop ends when none is left or a removal fails, so a failing RemoveItem cannot repeat on
        // the same position forever.
        while (CKVOPickList::POSITION found = m_host.pickList->FindPartNo(entry.m_partNo))
            if (!m_host.pickList->RemoveItem(found))
                break;
        querySiblings(QS_PICK_SELECTION_CHANGED, &entry);
    }
}

// The paste lines are copied out of the document first, so the loop works on its own values. A
// line the pick pane already shows (IsSameLine with false) is skipped, so pasting the same buffer
// twice adds nothing new. Any other line is published to the pick list, given the part list's
// price text if it has one, and checked in the part list.
void CPartsPageIllustration::PasteLines()
{
    CPartsDoc* doc = GetDocument();
    if (!doc || !m_pickPane || !m_pickPane->isVisible() || !m_host.pickList)
        return;
    std::vector<CKVOTextline> lines;
    for (const CKVOTextline* line = doc->GetFirstPasteLine(); line; line = doc->GetNextPasteLine())
        lines.push_back(*line);
    for (const CKVOTextline& line : lines) {
        bool shown = false;
        for (int i = 0; i < m_pickPane->Model().rowCount() && !shown; ++i)
            if (const CKVOTextline* entry = m_pickPane->Line(i))
                shown = entry->IsSameLine(&line, false);
        if (shown)
            continue;
        m_host.pickList->PublishItem(line);
        if (m_list)
            if (const std::string text = m_list->FindPriceText(line.m_partNo); !text.empty())
                m_host.pickList->SetPartText(line.m_partNo, text);
        if (m_list)
            for (int i = 0; i < m_list->Model().rowCount(); ++i)
                if (const CKVOTextline* partLine = Line(i); partLine && partLine->m_partNo == line.m_partNo) {
                    m_list->SetCheck(i, true);
                    m_list->SetItemHeight(i);
                    break;
                }
        querySiblings(QS_PICKLIST_CHANGED, &line);
    }
}

// Undo is offered only while the line buffer holds lines from a cut and its first line belongs to
// the catalogue model now open. Lines cut in another model are not restored on this page.
bool CPartsPageIllustration::CanUndo() const
{
    CPartsDoc* doc = GetDocument();
    if (!doc || doc->GetLineBufferSize() == 0 || doc->GetLineBufferMode() != CPartsDoc::Cut)
        return false;
    const CKVOTextline* first = doc->GetFirstUndoLine();
    return first && first->m_catalogue == doc->GetModel();
}

// Republishes the buffered lines only when the buffer mode is Cut. The mode is set to None
// afterwards in every case that gets past the null checks, so CanUndo turns false and a second
// undo restores nothing.
void CPartsPageIllustration::UndoCut()
{
    CPartsDoc* doc = GetDocument();
    if (!doc || !m_host.pickList)
        return;
    std::vector<CKVOTextline> lines;
    for (const CKVOTextline* line = doc->GetFirstUndoLine(); line; line = doc->GetNextUndoLine())
        lines.push_back(*line);
    if (doc->GetLineBufferMode() == CPartsDoc::Cut)
        for (const CKVOTextline& line : lines) {
            m_host.pickList->PublishItem(line);
            querySiblings(QS_PICKLIST_CHANGED, &line);
        }
    doc->SetLineBufferMode(CPartsDoc::None);
}

// Each command id has a matching _UI id whose non-zero return enables that command; a handled
// command returns 1. Focus, visibility and selection are read once before the switch, so all the
// UI queries in one call see the same state. Unknown messages go to CKVOPage.
long CPartsPageIllustration::OnPageMessage(int message, long wParam)
{
    const bool inLists = FocusInLists();
    const bool listVisible = m_list && m_list->isVisible();
    const bool paneVisible = m_pickPane && m_pickPane->isVisible();
    const bool paneFocus = focusIn(m_pickPane);
    const bool listFocus = focusIn(m_list);
    const int selected = SelectedLineIndex();
    const CKVOTextline* line = Line(selected);
    const bool paneSelection = m_pickPane && !m_pickPane->GetSelectedItems().empty();
    CPartsDoc* doc = GetDocument();
    switch (message) {
    case WM_APP_DETAILS:
        if (const CKVOTextline* item = CurrentPaneLine())
            RunDetailsDialog(this, DetailsText(*item));
        return 1;
    case WM_APP_DETAILS_UI: return inLists && CurrentPaneIndex() != -1;
    // Checking the row repeats what a user's check does: SetItemHeight re-lays the row and
    // OnCheckChanged runs the page's check handling.
    case WM_APP_PICK_ADD:
        if (line && m_list) {
            m_list->SetCheck(selected, true);
            m_list->SetItemHeight(selected);
            OnCheckChanged(selected);
        }
        return 1;
    // Pick-add is enabled only for a selected line that has a part number and is not yet checked.
    case WM_APP_PICK_ADD_UI: return inLists && line && !line->m_partNo.empty() && !m_list->GetCheck(selected);
    case WM_APP_PICK_TOGGLE:
        // The same command acts by focus: in the part list it toggles the selected line's check,
        // in the pick pane it removes the selected entries.
        if (listFocus)
            ToggleCurrentLine();
        else if (paneFocus)
            RemoveSelectedPickEntries();
        return 1;
    case WM_APP_PICK_TOGGLE_UI:
        return (listFocus && line && m_list->GetCheck(selected)) || (paneFocus && paneSelection);
    case WM_APP_COPY:
    case WM_APP_COPY_TEXT: CopySelected(message == WM_APP_COPY ? 0 : 1); return 1;
    case WM_APP_COPY_UI:
        // Copy needs focus in a list and, in the part list, a selected line that shows a check
        // box, or in the pick pane, any selection.
        return inLists && ((listVisible && line && m_list->ShowsCheckBox(selected)) || (paneVisible && paneSelection));
    case WM_APP_CUT: CutSelected(); return 1;
    case WM_APP_CUT_UI: return paneFocus && paneVisible && paneSelection;
    case WM_APP_PASTE: PasteLines(); return 1;
    // Paste only needs a non-empty line buffer, whether it was filled by a copy or a cut.
    case WM_APP_PASTE_UI: return paneFocus && paneVisible && doc && doc->GetLineBufferSize() > 0;
    case WM_APP_UNDO: UndoCut(); return 1;
    case WM_APP_UNDO_UI: return paneFocus && paneVisible && CanUndo();
    case WM_APP_NEXT_SECTION:
    case WM_APP_PREV_SECTION:
        // The step itself is left to the sibling pages, which get kVkNext or kVkPrior. Whether it
        // is enabled is asked of the content page through m_host.contentPageMessage, and is 0 when
        // that callback is not set.
        querySiblings(QS_STEP_SECTION, message == WM_APP_NEXT_SECTION ? kVkNext : kVkPrior);
        return 1;
    case WM_APP_NEXT_SECTION_UI:
    case WM_APP_PREV_SECTION_UI: return m_host.contentPageMessage ? m_host.contentPageMessage(message, wParam) : 0;
    case WM_APP_GOTO_SECTION: OnGoToSection(); return 1;
    case WM_APP_GOTO_SECTION_UI: {
        // In the part list, a line qualifies with both reference numbers positive or as an
        // exchange line. For the pick pane's caret entry, only the two reference numbers count.
        if (listVisible)
            return line && ((line->m_groupRef > 0 && line->m_sectionRef > 0) || line->m_exchange);
        const CKVOTextline* caret = paneVisible ? m_pickPane->Line(m_pickPane->GetCurrentIndex()) : nullptr;
        return caret && caret->m_groupRef > 0 && caret->m_sectionRef > 0;
    }
    default: return CKVOPage::OnPageMessage(message, wParam);
    }
}

void CPartsPageIllustration::OnSysKeyUpReturn(QWidget* control)
{
    // A system-key Return in either list opens the same details dialog as WM_APP_DETAILS.
    if (control == m_list || control == m_pickPane)
        OnPageMessage(WM_APP_DETAILS, 0);
}

// Makes the page current with the part lines on show (a go-to from another page).
void CPartsPageIllustration::becomeCurrentForLine()
{
    // Does nothing when the page is already active, so a go-to on the current page keeps its
    // viewer size and tab. Otherwise the viewer returns to normal size and the part-lines pane is
    // shown.
    if (isActivePage() || !sheet())
        return;
    sheet()->setActivePage(this);
    OnSetViewerSize(false);
    if (m_tabs) {
        m_tabs->show();
        m_tabs->setCurrentIndex(0);
    }
    ShowPane(0);
    if (m_host.resizePages)
        m_host.resizePages();
}

// Searches in two passes: first by address, which finds the very object a row holds; then by
// IsSameLine(…, true), which finds an equal line after a reload has replaced the objects. Returns
// -1 with no list or no match.
int CPartsPageIllustration::findLine(const CKVOTextline& record) const
{
    if (!m_list)
        return -1;
    for (int i = 0; i < m_list->Model().rowCount(); ++i)
        if (Line(i) == &record)
            return i;
    for (int i = 0; i < m_list->Model().rowCount(); ++i)
        if (const CKVOTextline* line = Line(i); line && line->IsSameLine(&record, true))
            return i;
    return -1;
}

// Returns 1 only on the path where the filter was switched off and the views reloaded, found or
// not; every other path returns 0. The first search runs with the filter as it is, and the user is
// asked before the filter is dropped.
long CPartsPageIllustration::GoToLine(const CKVOTextline& record)
{
    becomeCurrentForLine();
    if (m_tabs) {
        m_tabs->setCurrentIndex(0);
        m_tabs->update();
    }
    if (!m_list)
        return 0;
    m_list->setFocus();
    // A record with neither a part number nor a line number stands for no line: the selection is
    // cleared and 0 is returned.
    if (record.m_partNo.empty() && record.m_lineNo < 0) {
        m_list->SetCurSel(-1);
        OnLineSelected();
        return 0;
    }
    // The record may be one of the page's own lines, which a reload replaces.
    const CKVOTextline wanted = record;
    auto select = [this](int index) {
        m_list->SetCurSel(index);
        OnLineSelected();
        OnLineSelected();
    };
    if (const int index = findLine(wanted); index >= 0) {
        select(index);
        return 0;
    }
    const CPartsDoc* doc = GetDocument();
    // The question is asked only while a filter is on, since only then can reloadViews bring a
    // hidden line into the list. With the filter off, not finding the line is final.
    if (doc && doc->GetFilterSwitch() != 0) {
        if (vantor::messages::messageBoxId(ids::kSwitchFilterOffForLine, Buttons::YesNo, Icon::Question) !=
            Answer::Yes) {
            OnLineSelected();
            return 0;
        }
        if (m_host.reloadViews)
            m_host.reloadViews();
        if (const int index = findLine(wanted); index >= 0) {
            select(index);
            return 1;
        }
        vantor::messages::messageBoxId(ids::kLineNotFound);
        OnLineSelected();
        return 1;
    }
    vantor::messages::messageBoxId(ids::kLineNotFound);
    OnLineSelected();
    return 0;
}

void CPartsPageIllustration::GoToNote(const CKVONote& note)
{
    // Activates the page like becomeCurrentForLine does, but also focuses the tab bar and leaves
    // the viewer size as it is.
    if (!isActivePage() && sheet()) {
        sheet()->setActivePage(this);
        if (m_tabs) {
            m_tabs->show();
            m_tabs->setFocus();
            m_tabs->setCurrentIndex(0);
        }
        ShowPane(0);
        if (m_host.resizePages)
            m_host.resizePages();
    }
    const auto* user = dynamic_cast<const CKVOUserNote*>(&note);
    // For a user note, each line whose key matches gets selected and its hotspot set to state 2,
    // so with several matches the last one keeps the selection.
    if (user && m_list)
        for (int i = 0; i < m_list->Model().rowCount(); ++i) {
            const CKVOTextline* line = Line(i);
            if (!line ||
                vantor::formatText("%s/%d", {line->m_partNo, static_cast<int>(line->m_lineNo)}) != user->m_partNo)
                continue;
            m_list->SetCurSel(i);
            Viewer().SetHotspotState(line->m_position, 2);
        }
    if (isActivePage()) {
        ShowPane(2);
        if (m_tabs) {
            // The blocker keeps currentChanged from reaching OnTabChanged, whose user-note
            // bookkeeping must not run here; ShowPane(2) above has already shown the notes.
            const QSignalBlocker quiet(m_tabs);
            m_tabs->setCurrentIndex(2);
        }
    }
    // Focus goes to the user-note entry for a user note and to the section-note entry for any
    // other note.
    if (QWidget* entry = GetDlgItem(user ? kIllUserEntryId : kIllSectionEntryId))
        entry->setFocus();
}

} // namespace kvo::ui
