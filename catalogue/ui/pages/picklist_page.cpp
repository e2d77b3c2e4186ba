/*
 * Shows the pick list in a pick control that replaces template control 1086, and handles the
 * view's commands on it: details, remove, copy, cut, paste, undo of a cut, line text, open, save
 * and go to section. m_pickList holds the picks. m_merged holds the merged copy whose items the
 * list rows point to, so it is replaced only after the rows are cleared. Changes are announced to
 * the sibling pages through the sheet's queries. The page registers its control with the document,
 * and the destructor clears the list only while that registration is still its own.
 */
#include "pages/picklist_page.h"

#include "dialogs/page_dialogs.h"
#include "framework/resource_ids.h"
#include "lists/pick_ctrl.h"

#include "base/atomic_file.h"
#include "base/error.h"
#include "core/language_texts.h"
#include "core/parts_doc.h"
#include "core/pick_list.h"
#include "core/pick_list_file.h"
#include "messages/messages.h"
#include "qtui/dialog_service.h"

#include <unistd.h>
#include <QKeyEvent>
#include <QResizeEvent>

#include <fstream>

namespace kvo::ui {

namespace {

using vantor::messages::Answer;
using vantor::messages::Buttons;
using vantor::messages::Icon;

constexpr int kListId = 1086;

// Opening and saving share the same filter and default extension.
vantor::qtui::FileRequest pickListFileRequest()
{
    vantor::qtui::FileRequest request;
    request.filter = kPickListFilter;
    request.defaultExtension = kPickListExtension;
    return request;
}

// Keeps only the name, so "dir/front.lst" gives "front.lst".
std::string fileTitleOf(const std::string& path)
{
    return std::filesystem::path(path).filename().string();
}

} // namespace

CPartsPagePickList::CPartsPagePickList() : CKVOPage(kPickListPageTemplate) {}

CPartsPagePickList::~CPartsPagePickList()
{
    // The page's end empties the pick list and its mirror, unless a newer view's page has taken
    // over the document's pick list (the view is re-created on a language switch and the old
    // one goes later, after the new one restored the list).
    CPartsDoc* doc = GetDocument();
    if (m_list && doc && doc->GetPickListControl() == m_list) {
        doc->SetPickListControl(nullptr);
        if (m_pickList)
            m_pickList->Clear();
    }
}

void CPartsPagePickList::PrepareTemplate(TemplateBuilder& builder)
{
    // The builder calls this when it reaches control 1086, so m_list stays null until onInitDialog
    // builds the template; every method checks for that.
    builder.substitute(kListId, [this](const vantor::resources::DialogControl&, QWidget* parent) -> QWidget* {
        m_list = new CKVOPickCtrl(parent);
        return m_list;
    });
}

void CPartsPagePickList::AddListColumns(CKVOListCtrlBase& list, double width)
{
    // Widths are fractions of the list's width: at 1000 px the columns are 127, 200, 120 and 300
    // px, while the price column is a fixed 80 px.
    list.AddColumn(0, QString::fromStdString(LoadString(ids::kPartNumberHeading)), static_cast<int>(width * 0.127));
    list.AddColumn(1, QString::fromStdString(LoadString(ids::kDescriptionHeading)), static_cast<int>(width * 0.2));
    list.AddColumn(2, QString::fromStdString(LoadString(ids::kQuantityHeading)), static_cast<int>(width * 0.12));
    list.AddColumn(3, QString::fromStdString(LoadString(ids::kTextMenuItem)), static_cast<int>(width * 0.3));
    list.AddColumn(4, QString::fromStdString(LoadString(ids::kPriceHeading)), 80);
}

void CPartsPagePickList::OnInitPage()
{
    if (!m_list)
        return;
    m_list->SetBundle(GetLanguageBundle());
    // The header must exist before columns are added. The pick list is set, and the control
    // registered with the document, before the first RefreshList fills the rows.
    m_list->CreateHeader();
    AddListColumns(*m_list, m_list->width());
    m_list->SetPickList(m_pickList);
    m_list->SetPageNotifier([this](int code) { querySiblings(code); });
    m_list->installEventFilter(this);
    // The list's commands (a double click, the context menu's text entry) come to this page.
    connect(m_list, &CKVOPickCtrl::commandToMainWindow, this, [this](int id) {
        if (id == kIdGotoSection)
            GoToSection();
        else if (id == kIdPickEditText)
            EditLineText();
    });
    if (CPartsDoc* doc = GetDocument())
        doc->SetPickListControl(m_list);
    RefreshList();
}

bool CPartsPagePickList::GetItems(std::vector<const CObject*>& items)
{
    items.clear();
    if (m_list)
        for (int i = 0; i < m_list->Model().rowCount(); ++i)
            items.push_back(m_list->ItemData(i));
    return true;
}

bool CPartsPagePickList::CanPrint() const
{
    return m_list && m_list->Model().rowCount() > 0;
}

const CKVOTextline* CPartsPagePickList::caretLine() const
{
    return m_list ? m_list->Line(m_list->GetCurrentIndex()) : nullptr;
}

std::vector<const CKVOTextline*> CPartsPagePickList::selectedLines() const
{
    std::vector<const CKVOTextline*> lines;
    if (m_list)
        for (int index : m_list->GetSelectedItems())
            if (const CKVOTextline* line = m_list->Line(index))
                lines.push_back(line);
    return lines;
}

long CPartsPagePickList::OnPageMessage(int message, long wParam)
{
    // Caret and selection are computed once per message. Update requests return 1 to enable the
    // command and 0 to disable it.
    const bool hasCaret = caretLine() != nullptr;
    const bool hasSelection = !selectedLines().empty();
    CPartsDoc* doc = GetDocument();
    switch (message) {
    case WM_APP_DETAILS: ShowDetails(); return 1;
    case WM_APP_DETAILS_UI:
    // The toggle's update request looks at the caret line, while the toggle itself removes the
    // whole selection.
    case WM_APP_PICK_TOGGLE_UI: return hasCaret;
    case WM_APP_PICK_TOGGLE: RemoveSelected(); return 1;
    case WM_APP_COPY:
    // WM_APP_COPY copies in mode 0 and WM_APP_COPY_TEXT in mode 1, which copies as text.
    case WM_APP_COPY_TEXT: CopySelected(message == WM_APP_COPY ? 0 : 1); return 1;
    case WM_APP_COPY_UI:
    case WM_APP_CUT_UI:
    case WM_APP_GOTO_SECTION_UI: return hasSelection;
    case WM_APP_CUT: CutSelected(); return 1;
    case WM_APP_PASTE: PasteLines(); return 1;
    case WM_APP_PASTE_UI: return doc && doc->GetLineBufferSize() > 0;
    case WM_APP_UNDO: UndoCut(); return 1;
    case WM_APP_UNDO_UI: return CanUndo();
    case WM_APP_FILE_OPEN: OpenPickList(); return 1;
    case WM_APP_FILE_OPEN_UI: return 1;
    case WM_APP_FILE_SAVE: SavePickList(); return 1;
    case WM_APP_FILE_SAVE_UI: return m_list && m_list->Model().rowCount() > 0;
    case WM_APP_EDIT_PICK_TEXT: return EditLineText();
    case WM_APP_GOTO_SECTION: GoToSection(); return 1;
    default: return CKVOPage::OnPageMessage(message, wParam);
    }
}

long CPartsPagePickList::onQuerySiblings(int code, const QueryArg& arg)
{
    switch (code) {
    case QS_RELOAD:
        // The list is repainted only while this page is visible, but QS_PICKLIST_RELOADED is
        // announced in every case.
        if (m_list && isActivePage())
            m_list->viewport()->update();
        querySiblings(QS_PICKLIST_RELOADED);
        break;
    case QS_VEHICLE_RESET:
        // Only a long argument equal to 1 offers to clear. Other argument types or values are
        // ignored.
        if (const long* flag = std::get_if<long>(&arg); flag && *flag == 1)
            AskClearPickList();
        break;
    case QS_SAVE_PICKLIST:
        // The vehicle page learns whether the list was saved.
        return SavePickList() ? 1 : 0;
    case QS_PICKLIST_CHANGED:
    case QS_PICK_SELECTION_CHANGED: RefreshList(); break;
    default: break;
    }
    return 0;
}

void CPartsPagePickList::RefreshList()
{
    if (!m_list)
        return;
    // The new merged copy is built before ResetContent. The old m_merged is released only after no
    // row points into it any more.
    std::unique_ptr<CKVOPickList> merged = m_pickList ? m_pickList->GetMergedItems() : nullptr;
    m_list->ResetContent();
    m_list->ClearPartRequests();
    m_merged = std::move(merged);
    if (m_merged) {
        for (const auto& item : m_merged->Items()) {
            const int index = m_list->AddItem(item.get());
            // Each row gets a part request carrying its row index and the pick list's text for the
            // part number.
            m_list->AddPartRequest(item->m_partNo, index, m_pickList->GetPartText(item->m_partNo));
        }
    }
    if (isActivePage())
        m_list->viewport()->update();
}

void CPartsPagePickList::ClearPickList()
{
    if (m_pickList)
        m_pickList->Clear();
    // A null line tells the siblings the selection changed without naming a line.
    querySiblings(QS_PICK_SELECTION_CHANGED, static_cast<const CKVOTextline*>(nullptr));
    RefreshList();
    m_fileTitle.clear();
}

bool CPartsPagePickList::ReadPickListFile(std::string_view bytes)
{
    if (!m_pickList)
        return false;
    PickFileContents contents;
    try {
        // A parse failure returns false before the pick list is touched.
        contents = ParsePickListFile(bytes);
    } catch (const std::exception&) {
        return false;
    }
    MergePickFileContents(contents, *m_pickList, GetCatalogueDatabase());
    querySiblings(QS_PICKLIST_CHANGED);
    RefreshList();
    return true;
}

bool CPartsPagePickList::AskClearPickList()
{
    // Returns true only when the list was cleared. An empty list, or a No answer, leaves it
    // unchanged.
    if (!m_list || m_list->Model().rowCount() == 0)
        return false;
    if (vantor::messages::messageBoxId(ids::kClearPickList, Buttons::YesNo, Icon::Question) != Answer::Yes)
        return false;
    ClearPickList();
    return true;
}

void CPartsPagePickList::removePartNumber(const CKVOTextline& line)
{
    if (!m_pickList)
        return;
    // Loops until no pick with the part number remains. A failed removal ends the loop rather than
    // finding the same position again.
    while (CKVOPickList::POSITION found = m_pickList->FindPartNo(line.m_partNo))
        if (!m_pickList->RemoveItem(found))
            break;
    querySiblings(QS_PICK_SELECTION_CHANGED, &line);
}

void CPartsPagePickList::RemoveSelected()
{
    // Copies first: each removal rebuilds the list and its merged items.
    std::vector<CKVOTextline> lines;
    for (const CKVOTextline* line : selectedLines())
        lines.push_back(*line);
    for (const CKVOTextline& line : lines)
        removePartNumber(line);
    RefreshList();
}

void CPartsPagePickList::CopySelected(int textMode)
{
    CPartsDoc* doc = GetDocument();
    const std::vector<const CKVOTextline*> lines = selectedLines();
    if (!doc || lines.empty())
        return;
    doc->ClearClipboard();
    bool first = true;
    for (const CKVOTextline* line : lines) {
        // The last argument is true only for the first line. The clipboard is cleared once
        // beforehand, so all selected lines go into one copy.
        doc->CopyLine(*line, textMode == 1, first);
        first = false;
    }
}

void CPartsPagePickList::CutSelected()
{
    CPartsDoc* doc = GetDocument();
    std::vector<CKVOTextline> lines;
    // The lines are copied because each removal can rebuild the rows that selectedLines points
    // into.
    for (const CKVOTextline* line : selectedLines())
        lines.push_back(*line);
    if (!doc || lines.empty())
        return;
    doc->ClearClipboard();
    for (const CKVOTextline& line : lines) {
        doc->CutLine(line, false);
        removePartNumber(line);
    }
    RefreshList();
}

void CPartsPagePickList::PasteLines()
{
    CPartsDoc* doc = GetDocument();
    if (!doc || !m_pickList)
        return;
    for (const CKVOTextline* line = doc->GetFirstPasteLine(); line; line = doc->GetNextPasteLine())
        m_pickList->PublishItem(*line);
    querySiblings(QS_PICKLIST_CHANGED);
}

bool CPartsPagePickList::CanUndo() const
{
    CPartsDoc* doc = GetDocument();
    // Undo needs a cut in the buffer whose first line belongs to the document's current model, so
    // lines cut under another model are not restored.
    if (!doc || doc->GetLineBufferSize() == 0 || doc->GetLineBufferMode() != CPartsDoc::Cut)
        return false;
    const CKVOTextline* first = doc->GetFirstUndoLine();
    return first && first->m_catalogue == doc->GetModel();
}

void CPartsPagePickList::UndoCut()
{
    CPartsDoc* doc = GetDocument();
    if (!doc || !m_pickList || doc->GetLineBufferMode() != CPartsDoc::Cut)
        return;
    for (const CKVOTextline* line = doc->GetFirstUndoLine(); line; line = doc->GetNextUndoLine())
        m_pickList->PublishItem(*line);
    // Resetting the mode makes a second undo do nothing and turns CanUndo false.
    doc->SetLineBufferMode(CPartsDoc::None);
    querySiblings(QS_PICKLIST_CHANGED);
}

bool CPartsPagePickList::EditLineText()
{
    // Editing needs exactly one selected row. With none or several, the command is not handled.
    if (!m_list || m_list->GetSelectedItems().size() != 1)
        return false;
    auto* line = m_list->Line(m_list->GetSelectedItems().front());
    if (!line)
        return false;
    // An empty optional means the prompt was cancelled, and nothing changes.
    const std::optional<std::string> text = RunPromptDialog(this, line->m_supplDesc);
    if (!text)
        return false;
    line->m_supplDesc = *text;
    // Every pick of the same line takes the text (FindLine's start is inclusive: walk the items).
    if (m_pickList)
        for (const auto& item : m_pickList->Items())
            if (CKVOPickList::IsSamePick(*item, *line))
                item->m_supplDesc = *text;
    RefreshList();
    return true;
}

void CPartsPagePickList::ShowDetails()
{
    if (const CKVOTextline* line = caretLine())
        RunDetailsDialog(this, line->GetDetailsText());
}

void CPartsPagePickList::GoToSection()
{
    const CKVOTextline* line = caretLine();
    if (!line)
        return;
    // The line is copied so the pointer in the query stays valid even if a sibling's reaction
    // rebuilds the list.
    const CKVOTextline target = *line;
    querySiblings(QS_GOTO_OBJECT, &target);
}

void CPartsPagePickList::OpenPickList()
{
    if (!m_pickList)
        return;
    // The file is chosen and checked before anything changes: a cancelled dialog or a bad file
    // leaves the list as it was.
    if (const std::optional<std::string> path = vantor::qtui::dialogService()->openFile(pickListFileRequest()))
        OpenPickListFrom(*path);
}

bool CPartsPagePickList::OpenPickListFrom(const std::string& path)
{
    // A path that cannot be read ends here quietly; one that is not a regular file (a FIFO, never
    // opened and waited on) or is too large is refused by the reader below with its box.
    if (!m_pickList || ::access(path.c_str(), R_OK) != 0)
        return false;
    PickFileContents contents;
    try {
        contents = ParsePickListFile(vantor::readWholeFile(path, kMaxPickFileBytes));
    } catch (const std::exception&) {
        vantor::messages::messageBoxId(ids::kNotAPickListFile);
        return false;
    }
    // The offer to clear comes only for a non-empty list. Answering No merges the file into the
    // picks already there.
    if (m_list && m_list->Model().rowCount() > 0 &&
        vantor::messages::messageBoxId(ids::kClearPickListBeforeOpening, Buttons::YesNo, Icon::Question) == Answer::Yes)
        ClearPickList();
    MergePickFileContents(contents, *m_pickList, GetCatalogueDatabase());
    // The title is recorded only after the file was read and merged.
    m_fileTitle = fileTitleOf(path);
    querySiblings(QS_PICKLIST_CHANGED);
    return true;
}

bool CPartsPagePickList::SavePickList()
{
    if (!m_pickList)
        return false;
    const std::optional<std::string> chosen = vantor::qtui::dialogService()->saveFile(pickListFileRequest());
    // A cancelled dialog returns false, so QS_SAVE_PICKLIST reports 0 to the asking page.
    if (!chosen)
        return false;
    const std::string path = vantor::qtui::withDefaultExtension(*chosen, kPickListExtension);
    const CPartsDoc* doc = GetDocument();
    std::string error;
    if (!SavePickListFile(path, *m_pickList, doc ? doc->GetLanguageCode() : std::string(), &error)) {
        // Nothing was written: say so, and do not offer to clear the list.
        vantor::messages::MessageBoxRequest box;
        box.text = "The pick list was not saved: " + error;
        box.icon = Icon::Error;
        vantor::messages::messageBox(box);
        return false;
    }
    m_fileTitle = fileTitleOf(path);
    // Only after a successful write is the user offered to clear the list.
    AskClearPickList();
    return true;
}

void CPartsPagePickList::OnVKeyToItem(QWidget* list, long key)
{
    // Enter on this list edits the caret line's text, and only when there is a caret line.
    if (list == m_list && key == kVkReturn && caretLine())
        EditLineText();
}

void CPartsPagePickList::OnSysKeyUpReturn(QWidget* control)
{
    if (control == m_list)
        ShowDetails();
}

bool CPartsPagePickList::eventFilter(QObject* watched, QEvent* event)
{
    // Delete on the list removes the selection when a caret line exists. The key is consumed and
    // does not reach the list.
    if (watched == m_list && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete && caretLine()) {
        RemoveSelected();
        return true;
    }
    return CKVOPage::eventFilter(watched, event);
}

void CPartsPagePickList::resizeEvent(QResizeEvent* event)
{
    CKVOPage::resizeEvent(event);
    const QSize size = event->size();
    if (!m_list || size.isEmpty())
        return;
    // A negative x means the origin is not yet taken, so the first resize records the list's
    // template position.
    if (m_listOrigin.x() < 0)
        m_listOrigin = m_list->pos();
    // Keeps an 8 px margin to the right and bottom: a 600×400 page with the origin at (8, 40)
    // gives a 592×352 list.
    m_list->setGeometry(m_listOrigin.x(), m_listOrigin.y(), size.width() - 8, size.height() - m_listOrigin.y() - 8);
}

} // namespace kvo::ui
