// The pick-list page: the application's pick list with one entry per part number (the order
// quantities of equal part numbers added up), its commands (remove, copy, cut, paste, undo, edit a
// line's text, details, go to the section) and the ".epl" files it opens and saves. The page owns
// only the merged copy its list shows; the pick list itself is the application's.
#pragma once

#include "pages/parts_pages.h"

#include <memory>
#include <string>
#include <string_view>

namespace kvo {
class CKVOPickList;
class CKVOTextline;
} // namespace kvo

namespace kvo::ui {

class CKVOListCtrlBase;
class CKVOPickCtrl;

// The pick-list files' dialog filter and default extension.
inline constexpr const char* kPickListFilter = "Picklists (*.epl)|*.epl|All Files (*.*)|*.*||";
inline constexpr const char* kPickListExtension = "epl";

class CPartsPagePickList : public CKVOPage {
    Q_OBJECT
public:
    CPartsPagePickList();
    ~CPartsPagePickList() override;

    // The pick list's five columns in their proportions of the list's width (the page's list and
    // the screenshot tool's).
    static void AddListColumns(CKVOListCtrlBase& list, double width);

    // The application's pick list (not owned); set before the page gets its window.
    void SetPickList(CKVOPickList* pickList) { m_pickList = pickList; }
    CKVOPickList* GetPickList() const { return m_pickList; }

    bool GetItems(std::vector<const CObject*>& items) override;
    bool IsPickListView() const override { return true; }
    std::string GetPrintTitle() const override { return m_fileTitle; }
    int GetItemType() const override { return 2; }
    bool CanPrint() const override;
    long OnPageMessage(int message, long wParam) override;

    // The list (registered in the document as its pick-list control: a CKVOPickCtrl*).
    CKVOPickCtrl* List() const { return m_list; }
    const std::string& FileTitle() const { return m_fileTitle; }

    // Empties the pick list and its value-store mirror, tells the pages, refreshes the list and
    // forgets the file title.
    void ClearPickList();
    // Reads a whole pick-list file's bytes into the pick list: each line refreshed from the
    // catalogue (keeping the file's supplementary description), equal lines adding their order
    // quantities, and the pages told. Bytes that are not a whole pick-list file change nothing
    // (false).
    bool ReadPickListFile(std::string_view bytes);
    // With entries: question 1357; on Yes clears the list and answers true.
    bool AskClearPickList();
    void RefreshList();
    void RemoveSelected();
    // Text mode 0 puts the lines' tip texts on the clipboard, 1 their part numbers.
    void CopySelected(int textMode);
    void CutSelected();
    void PasteLines();
    // Puts the lines of the document's buffer back while it holds cut lines.
    void UndoCut();
    bool CanUndo() const;
    // The caret entry's supplementary text through the input prompt; true when it changed.
    bool EditLineText();
    void ShowDetails();
    void GoToSection();
    void OpenPickList();
    // The open's steps after the dialog: the file checked, question 1322, the lines added.
    // False when the file could not be read or is not a pick list (after message 1323).
    bool OpenPickListFrom(const std::string& path);
    // False when nothing was saved (cancelled or the write failed).
    bool SavePickList();

protected:
    void PrepareTemplate(TemplateBuilder& builder) override;
    void OnInitPage() override;
    long onQuerySiblings(int code, const QueryArg& arg) override;
    void OnVKeyToItem(QWidget* list, long key) override;
    void OnSysKeyUpReturn(QWidget* control) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The line of each selected entry, in list order.
    std::vector<const CKVOTextline*> selectedLines() const;
    // Removes every pick item with the line's part number and tells the pages.
    void removePartNumber(const CKVOTextline& line);
    const CKVOTextline* caretLine() const;

    CKVOPickList* m_pickList = nullptr;
    CKVOPickCtrl* m_list = nullptr;
    std::unique_ptr<CKVOPickList> m_merged;
    std::string m_fileTitle;
    QPoint m_listOrigin{-1, -1};
};

} // namespace kvo::ui
