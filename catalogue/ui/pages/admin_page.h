// The administration page, behind the administrator password: the dealer's section notes or part
// notes of a chosen model and group changed since a date, listed while the page pumps messages
// (Stop works, the program counts as busy), with the place of a note to open and notes to delete.
#pragma once

#include "framework/data_exchange.h"
#include "pages/button_column_layout.h"
#include "pages/parts_pages.h"

#include "core/records.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vantor::dao {
class COleDateTime;
} // namespace vantor::dao

namespace kvo {
class CCatalogueDatabase;
class CKVONote;
} // namespace kvo

namespace kvo::ui {

class CKVOListCtrlBase;
class CKVONoteCtrl;

// The notes listed between two status updates.
inline constexpr int kNotesStatusEvery = 20;

// The date typed on the page, as the language writes short dates (also "YYYY-MM-DD"); nothing when
// it is not a valid date.
std::optional<vantor::dao::COleDateTime> ParseAdminDate(const std::string& text);

// Where a note belongs, as the note list shows it: the model name with its years, the group's
// designation and the section number as four digits, joined by "-".
std::string NoteLocation(CCatalogueDatabase& db, const CKVONote& note);

class CPartsPageAdmin : public CKVOPage {
    Q_OBJECT
public:
    CPartsPageAdmin();
    ~CPartsPageAdmin() override;

    // The notes list's four columns in their proportions of the list's width (the page's list and
    // the screenshot tool's).
    static void AddListColumns(CKVOListCtrlBase& list, int width);

    bool GetItems(std::vector<const CObject*>& items) override;
    int GetItemType() const override { return 3; }
    bool CanPrint() const override;
    long OnPageMessage(int message, long wParam) override;

    CKVONoteCtrl* List() const { return m_list; }
    const std::string& StatusText() const { return m_status; }
    const std::string& DateText() const { return m_date; }
    // Every status text the last listing showed, in order.
    const std::vector<std::string>& StatusHistory() const { return m_statusHistory; }
    bool IsListing() const { return m_listing; }

    void ListNotes();
    // The listing of the notes changed since the date text (kind 0 section notes, 1 part notes).
    void ListSince(const std::string& date, int kind = 0);
    void OnStop() { m_stop = true; }
    void OnReset();
    // Deletes the selected notes' entries and empties the notes in the database.
    void DeleteSelected();
    void GoToNote();
    void ShowDetails();

protected:
    void PrepareTemplate(TemplateBuilder& builder) override;
    void OnInitPage() override;
    bool onSetActive() override;
    void OnVKeyToItem(QWidget* list, long key) override;
    void OnSysKeyUpReturn(QWidget* control) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void readControls();
    void showMembers();
    void setStatus(std::string text);
    void updateListButton();
    void presetFromDocument();
    void onModelChanged();
    void onYearChanged();
    bool fillGroupBox();
    void resetGroupBox();
    void clearAll();
    void clearNotes();
    void endListing(const std::string& status, QWidget* focus);
    CKVONote* caretNote() const;

    CKVONoteCtrl* m_list = nullptr;
    std::unique_ptr<DataExchange> m_dx;
    int m_kind = 0;
    int m_modelIndex = -1, m_yearIndex = -1, m_groupIndex = -1;
    std::string m_date, m_status;
    bool m_stop = false;
    bool m_listing = false;
    int m_listedKind = 0;
    std::vector<std::string> m_statusHistory;

    std::vector<CModelRecord> m_models;
    std::vector<std::unique_ptr<CGroupRecord>> m_groups;
    std::vector<std::unique_ptr<CKVONote>> m_notes; // the listed notes, in list order
    ButtonColumnLayout m_layout;
};

} // namespace kvo::ui
