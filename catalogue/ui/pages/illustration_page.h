// The illustration page: the chosen section's heading, its part lines in a check list, its picture
// in the hosted image viewer with the hotspots and the lines selecting each other, and behind a
// tab control the section's pick-list entries and the section's and the selected line's notes.
// The page owns the part lines it shows, the copies of the section's pick items and its notes; the
// pick list itself is the application's.
#pragma once

#include "pages/marked_tab_ctrl.h"
#include "pages/parts_pages.h"
#include "pages/show_all_lines_button.h"

#include "core/textline.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;

namespace kvo {
class CKVONote;
class CKVOPickList;
class CKVOSectionNote;
class CKVOUserNote;
class CKVOValueStoreClient;
} // namespace kvo

namespace kvo::ui {

class CKVOListCtrlBase;
class CKVOListCtrl;
class CKVOPickCtrl;

// Control ids of the page's template.
inline constexpr int kIllNotesButtonId = 1200, kIllHeadingId = 1061, kIllViewerId = 1064, kIllTabsId = 1066,
                     kIllPartListId = 1062, kIllPickPaneId = 1060, kIllSectionCaptionId = 1084,
                     kIllSectionDisplayId = 1087, kIllSectionEntryId = 1067, kIllUserCaptionId = 1085,
                     kIllUserDisplayId = 1089, kIllUserEntryId = 1068, kIllShowAllLinesId = 2;

// Inserts one blank after every comma that stands between two non-blanks, but only when the text's
// first comma is at index 2 or later and at least one such comma exists ("BOLT,M8,10" gives
// "BOLT, M8, 10"; "A,B" and "BOLT, M8" stay as they are).
void SpaceAfterCommas(std::string& text);

// The order quantity of a line's quantity text: its leading decimal value, at least 1.
int OrderQuantityOf(const std::string& quantity);

class CPartsPageIllustration : public CKVOPage {
    Q_OBJECT
public:
    // What the page needs of the application and the main frame; any part may be left empty.
    struct Host {
        CKVOPickList* pickList = nullptr;
        std::function<CKVOValueStoreClient*()> valueStore;
        // The list whose part numbers the suite's services are asked about.
        std::function<void(CKVOListCtrl*)> registerRequestList;
        // Switches the vehicle filter off (the main frame's filter command).
        std::function<void()> switchFilterOff;
        // The view's caption of the current place.
        std::function<std::string()> vehicleCaption;
        // Sub-menu 0 of a menu resource, its commands going to the main window.
        std::function<QMenu*(std::uint32_t menuId, QWidget* parent)> contextMenu;
        // The content page's answer to a section step's update request.
        std::function<long(int message, long wParam)> contentPageMessage;
        // The document's views reload with the filter switched (HINT_RELOAD).
        std::function<void()> reloadViews;
        // The sheet lays its pages out again.
        std::function<void()> resizePages;
    };
    // The part list's columns: the position (headed by FitListColumns), description, usage,
    // quantity and part number.
    static void AddListColumns(CKVOListCtrlBase& list);
    // Column 0's heading and width for a list `width` pixels wide (`narrow`: the first edition's
    // own catalogue), and the other columns' widths when they do not fit beside it (`thumb`: the
    // room the scroll bar's slider takes).
    static void FitListColumns(CKVOListCtrlBase& list, int width, bool narrow, int thumb);

    CPartsPageIllustration();
    ~CPartsPageIllustration() override;

    void SetHost(Host host) { m_host = std::move(host); }

    // The image viewer control, and whether it shows a picture of the current section.
    virtual CLumen& Viewer() { return m_viewer; }
    virtual bool PictureLoaded() const { return m_pictureLoaded; }
    // The place the page came from when it followed a reference, and the way back to it.
    virtual bool CanGoBack() const;
    virtual bool GoBack();
    // Forgets the way back (other pages call this before they send a go-to query).
    virtual void ClearCurrentLine();

    bool GetItems(std::vector<const CObject*>& items) override;
    bool IsPickListView() const override;
    int GetItemType() const override;
    bool CanPrint() const override;

    void LoadSection();
    bool LoadPartLines();
    void ShowPicture(const std::string& imageNumber);
    // The Windows-form path of an existing picture file, or "".
    std::string FindImageFile(const std::string& fileName) const;
    void ClearPicture();
    void ClearAll();
    void OnHotspotTouched(const std::string& id, short subId, short state);
    void OnRightMouseClick(long x, long y);
    void OnSetViewerSize(bool maximise);
    bool SelectLinesForHotspot(const std::string& id);
    void OnLineSelected();

    // Shows the pane of a tab index (-1 none) and hides the others.
    void ShowPane(int index);

    // The pick pane and the check marks.
    void RefreshPickPane();
    void AddToPickList(const std::string& partNo, int quantity);
    // The section's pick item of the part number: decremented in the pick list unless only tested.
    bool DecrementPickedPart(const std::string& partNo, bool testOnly);
    long OnCheckChanged(int index);
    // Delete in the pick pane: every pick item of each selected entry's part number goes.
    void RemoveSelectedPickEntries();
    // Enter in the part list: the current line's check mark inverted.
    void ToggleCurrentLine();

    // The notes.
    void LoadNotes();
    bool LoadUserNote();
    bool MarkUserNoteLines();
    void MarkLineUserNote(CKVOTextline& line, int index, const CKVONote& note);
    void SaveSectionNoteEntry();
    void SaveUserNoteEntry();
    void SetNotesIndicator(bool flag);
    void OnNoteDeleted(const CKVONote* note);
    const CKVOSectionNote* SectionNote() const { return m_sectionNote.get(); }
    const CKVOUserNote* UserNote() const { return m_userNote.get(); }
    // Caption and text of the section note, for printing.
    const std::string& SectionNoteText() const { return m_sectionNoteText; }

    // The selected part line's index, or -1.
    int SelectedLineIndex() const;
    // The selected entry of the visible list (tab 0 or 1), or -1.
    int CurrentPaneIndex() const;
    void OnGoToSection();

    // The commands on the visible list.
    long OnPageMessage(int message, long wParam) override;
    // Text mode 0 copies the lines' texts, 1 their part numbers.
    void CopySelected(int textMode);
    void CutSelected();
    void PasteLines();
    bool CanUndo() const;
    void UndoCut();
    // The line's details and the catalogue's filter settings.
    std::string DetailsText(const CKVOTextline& line) const;
    // QS_GOTO_OBJECT: the page shows the line (1 when the filter was switched to find it).
    long GoToLine(const CKVOTextline& record);
    void GoToNote(const CKVONote& note);

    // The controls (null before the page has its window).
    CKVOListCtrl* PartList() const { return m_list; }
    CKVOPickCtrl* PickPane() const { return m_pickPane; }
    CMarkedTabCtrl* Tabs() const { return m_tabs; }
    QLineEdit* Heading() const { return m_heading; }
    CShowAllLinesButton* ShowAllLinesButton() const { return m_showAll; }
    const std::string& HeadingText() const { return m_headingText; }
    const std::string& ImagePath() const { return m_imagePath; }
    bool ViewerMaximised() const { return m_viewerMaximised; }
    CKVOTextline* Line(int index) const;

protected:
    void PrepareTemplate(TemplateBuilder& builder) override;
    void OnInitPage() override;
    bool onSetActive() override;
    long onQuerySiblings(int code, const QueryArg& arg) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

    // QS_RELOAD: the lines read again while the section has picked items, else the section anew.
    void Reload();
    void OnTabChanged(int index);
    // The selected tab's pane (its note entry for the notes) gets the focus.
    void FocusSelectedPane();
    void OnVKeyToItem(QWidget* list, long key) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void OnSysKeyUpReturn(QWidget* control) override;
    void RecomputeColumnWidths();
    void LayoutControls(int cx, int cy);

private:
    CKVOValueStoreClient* valueStore() const;
    void deleteLines();
    void setContextItem(const std::string& item, const std::string& value);
    void removeContextItem(const std::string& item);
    std::vector<QWidget*> notesControls() const;
    void showAllLines();
    void SetupNotes();
    bool NotesExist() const;
    QPlainTextEdit* noteEntry(int id) const;
    void setControlText(int id, const std::string& text);
    // The heading text into its field, scrolled to its start: a long heading loses its end, not
    // the beginning that names the section.
    void ShowHeading();
    std::string entryText(int id) const;
    CKVOTextline* selectedLine() const;
    bool FocusInLists() const;
    const CKVOTextline* CurrentPaneLine() const;
    void becomeCurrentForLine();
    int findLine(const CKVOTextline& record) const;
    void showContextMenu(std::uint32_t menuId, const QPoint& globalPos);

    Host m_host;
    CLumen m_viewer;
    CKVOListCtrl* m_list = nullptr;
    CKVOPickCtrl* m_pickPane = nullptr;
    CMarkedTabCtrl* m_tabs = nullptr;
    QLineEdit* m_heading = nullptr;
    CShowAllLinesButton* m_showAll = nullptr;
    std::vector<std::unique_ptr<CKVOTextline>> m_lines;
    std::unique_ptr<CKVOPickList> m_sectionItems;
    std::string m_headingText;
    std::string m_imagePath;
    std::string m_sectionCaption, m_userCaption;
    std::unique_ptr<CKVOSectionNote> m_sectionNote;
    std::unique_ptr<CKVOUserNote> m_userNote;
    std::string m_sectionNoteText;
    bool m_pictureLoaded = false;
    bool m_viewerMaximised = false;
    bool m_quietSelection = false;
    // Selection changes of the part list, counted to tell a click that changed nothing.
    unsigned m_selectionChanges = 0, m_selectionChangesAtPress = 0;
    // The way back from a followed reference.
    CKVOTextline m_currentLine;
    std::int16_t m_backGroup = -1, m_backSection = -1;
    std::string m_locationText;
    // The controls' places at the first sizing, in page coordinates.
    bool m_layoutTaken = false;
    QRect m_buttonRect, m_headingRect, m_viewerRect, m_tabsRect, m_listRect;
};

} // namespace kvo::ui
