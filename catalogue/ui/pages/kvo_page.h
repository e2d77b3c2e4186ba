// The base of the six catalogue pages: the borrowed document and database managers, the page's
// template built at its first activation, the common keys (Enter presses the default button
// 1065, Ctrl+Page Up/Down step through the sections, Alt+Enter goes to the list's page), context
// help by the template id, the printing slots, and the commands the view forwards to the current
// page. The pages never call one another: they inform and ask each other through the sheet's
// queries (the codes below).
#pragma once

#include "framework/property_sheet.h"
#include "framework/template_builder.h"

#include <QPointer>

#include <cstdint>
#include <vector>

class QKeyEvent;

namespace kvo {
class CCatalogueDatabase;
class CNotesDatabase;
class CObject;
class CPartsDoc;
} // namespace kvo

namespace kvo::ui {

// Query codes (the sheet's query protocol).
enum QueryCode : int {
    QS_VEHICLE_CHANGED = 32770,
    QS_SECTION_SELECTED = 32771,
    QS_STEP_SECTION = 32772,
    QS_RELOAD = 32773,
    QS_FILTER_CHANGED = 32774,
    QS_PICKLIST_RELOADED = 32775,
    QS_GOTO_OBJECT = 32776,
    QS_GOTO_OBJECT_SAME_VEHICLE = 32777,
    QS_GOTO_PART_LOCATION = 32778,
    QS_VEHICLE_RESET = 32779,
    QS_GOTO_NOTE = 32780,
    QS_SAVE_PICKLIST = 32781,
    QS_NOTE_DELETED = 32784,
    QS_PICKLIST_CHANGED = 32790,
    QS_PICK_SELECTION_CHANGED = 32793,
};

// The view's private messages to the current page: commands and their update requests.
enum PageMessage : int {
    WM_APP_DETAILS = 0x8014,
    WM_APP_DETAILS_UI = 0x8015,
    WM_APP_PICK_ADD = 0x8016,
    WM_APP_PICK_ADD_UI = 0x8017,
    WM_APP_PICK_TOGGLE_UI = 0x8018, // the toggle pair is the other way round
    WM_APP_PICK_TOGGLE = 0x8019,
    WM_APP_COPY = 0x801A,
    WM_APP_COPY_UI = 0x801B,
    WM_APP_CUT = 0x801C,
    WM_APP_CUT_UI = 0x801D,
    WM_APP_PASTE = 0x801E,
    WM_APP_PASTE_UI = 0x801F,
    WM_APP_UNDO = 0x8020,
    WM_APP_UNDO_UI = 0x8021,
    WM_APP_FILE_OPEN = 0x8022,
    WM_APP_FILE_OPEN_UI = 0x8023,
    WM_APP_FILE_SAVE = 0x8024,
    WM_APP_FILE_SAVE_UI = 0x8025,
    WM_APP_NEXT_SECTION = 0x8026,
    WM_APP_NEXT_SECTION_UI = 0x8027,
    WM_APP_PREV_SECTION = 0x8028,
    WM_APP_PREV_SECTION_UI = 0x8029,
    WM_APP_GOTO_SECTION = 0x802A,
    WM_APP_GOTO_SECTION_UI = 0x802B,
    WM_APP_COPY_TEXT = 0x802C,
    WM_APP_EDIT_PICK_TEXT = 0x802F,
};

// Virtual-key codes the pages pass on.
inline constexpr long kVkPrior = 33, kVkNext = 34, kVkReturn = 13;

class CKVOPage : public PropertyPage {
    Q_OBJECT
public:
    // A page built from the bundle's template `templateId` (its help id), or, with -1, a page
    // without a template and without help.
    explicit CKVOPage(int templateId, QWidget* parent = nullptr);

    // Hands the page its context; the pointers stay owned by the document.
    virtual void SetContext(CPartsDoc* document, CCatalogueDatabase* catalogue, CNotesDatabase* notes);
    // Printing: the page's printable list (the items stay the page's), its kind and title.
    virtual bool GetItems(std::vector<const CObject*>& items);
    virtual bool IsPickListView() const { return false; }
    virtual std::string GetPrintTitle() const { return {}; }
    // 0 part lines, 2 search results or pick-list entries, 3 notes.
    virtual int GetItemType() const { return 0; }
    virtual bool CanPrint() const { return false; }
    // Context help: the help file's topic of the template id + 0x20000; nothing without one.
    virtual void OnHelp();

    // A command or update request the view forwards (PageMessage); 0 when the page has no
    // handler, which disables the command while this page is current.
    virtual long OnPageMessage(int message, long wParam);

    // The page's keys, before the focused control sees them; true when the key was used.
    bool PreTranslateMessage(QKeyEvent* event);

    // Makes the page after the current one current and lays the sheet out again.
    void ActivateNextPage();

    int GetHelpId() const { return m_helpId; }
    CPartsDoc* GetDocument() const { return m_document; }
    CCatalogueDatabase* GetCatalogueDatabase() const { return m_catalogue; }
    CNotesDatabase* GetNotesDatabase() const { return m_notes; }
    // The page's control with the id (GetDlgItem), or null before the page has its window.
    QWidget* GetDlgItem(int id) const { return m_controls.item(id); }
    const ControlMap& controls() const { return m_controls; }

protected:
    void onInitDialog() override;
    bool onSetActive() override;
    // A page may put its own widgets at control ids before the template is built.
    virtual void PrepareTemplate(TemplateBuilder&) {}
    // After the template was built (the page's OnInitDialog).
    virtual void OnInitPage() {}
    // Enter in list 1062, 1086 or 1088 (WM_VKEYTOITEM to the list's parent).
    virtual void OnVKeyToItem(QWidget* list, long key);
    // Alt+Enter released on control 1060, 1062, 1086 or 1088 (WM_SYSKEYUP to its parent).
    virtual void OnSysKeyUpReturn(QWidget* control);

private:
    int m_helpId;
    CPartsDoc* m_document = nullptr;
    CCatalogueDatabase* m_catalogue = nullptr;
    CNotesDatabase* m_notes = nullptr;
    ControlMap m_controls;
};

} // namespace kvo::ui
