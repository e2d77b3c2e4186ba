// The search page: part lines found by keyword (with or without the usage test), by part number,
// or the new items of a catalogue, narrowed to a model, model year and group, shown in an outline
// under model, group and section headings that the page builds as the hits arrive. The search
// runs on the user-interface thread and pumps the message queue between hits (after every batch,
// and sooner when the hits come slowly), so that Stop and the windows stay alive; while it runs
// the program is busy (no close, no second search).
#pragma once

#include "framework/data_exchange.h"
#include "pages/button_column_layout.h"
#include "pages/parts_pages.h"

#include "core/records.h"

#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace kvo {
class CKVOTextline;
} // namespace kvo

namespace kvo::ui {

class CAutoCompleteEdit;
class CPartTreeCtrl;

// The search kinds in radio order.
enum SearchKind : int { kSearchKeywordInUse = 0, kSearchKeyword = 1, kSearchPartNumber = 2, kSearchNewItems = 3 };
inline constexpr int kKeywordListMinimum = 3;
inline constexpr int kPartNumberListMinimum = 5;
// The hits between two redraws of the results during a search.
inline constexpr int kSearchRedrawEvery = 20;
// Within a batch of hits the messages are pumped only once this long has passed since the last
// pump; a fast search then pays one pump per batch instead of one per hit.
inline constexpr std::chrono::milliseconds kSearchPumpInterval{10};

// The keyword as it is looked up: Æ, Ø, æ and ø become Ä, Ö, ä and ö.
std::string KeywordLookupText(const std::string& keyword);

class CPartsPageSearch : public CKVOPage {
    Q_OBJECT
public:
    CPartsPageSearch();
    ~CPartsPageSearch() override;

    bool GetItems(std::vector<const CObject*>& items) override;
    int GetItemType() const override { return 2; }
    bool CanPrint() const override;
    long OnPageMessage(int message, long wParam) override;

    CAutoCompleteEdit* KeywordEdit() const { return m_keywordEdit; }
    CAutoCompleteEdit* PartNumberEdit() const { return m_partEdit; }
    CPartTreeCtrl* Results() const { return m_results; }
    const std::string& StatusText() const { return m_status; }
    int HitCount() const { return m_hits; }
    bool IsSearching() const { return m_searching; }

    // The Search button's state by kind, texts, lists and combos; it also sets the button.
    bool UpdateSearchButton();
    void OnSearch();
    // Stop: the running search ends after the hit it is at.
    void OnStop() { m_stop = true; }
    void OnClear();
    // A whole search as the user would run it: the kind, the text (keywords in free-text mode),
    // then Search. False when Search was not offered.
    bool SearchFor(int kind, const std::string& text);
    // The kind buttons (0 to 3) as the user clicks them.
    void ChooseKind(int kind);
    // Enter or a double click on the selected result: a hit opens its section, a heading toggles.
    void GoToHit();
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
    void showSearchKind(int shown);
    void onModeButton(bool listMode);
    void onKeywordChanged(bool fromList);
    void onPartNumberChanged();
    bool fillKeywordList();
    int fillPartNumberList();
    void onModelChanged();
    void onYearChanged();
    void fillGroupCombo();
    void syncCombosWithDocument();
    void clearResults();
    const CModelRecord* chosenModel() const;
    const CGroupRecord* chosenGroup() const;
    CKVOTextline* selectedLine() const;

    // The headings before a hit; each returns whether it added one.
    bool addModelHeader(const CKVOTextline& hit, int level);
    bool addGroupHeader(const CKVOTextline& hit, int level);
    bool addSectionHeader(const CKVOTextline& hit, int level, int year);
    // `newPlace`: the line is the first of its section in a row (its values are recorded).
    void appendEntry(std::unique_ptr<CKVOTextline> line, int level, bool newPlace);
    std::string groupText(const CKVOTextline& hit);
    std::string sectionText(const CKVOTextline& hit, int year);

    CAutoCompleteEdit* m_keywordEdit = nullptr;
    CAutoCompleteEdit* m_partEdit = nullptr;
    CPartTreeCtrl* m_results = nullptr;
    std::unique_ptr<DataExchange> m_dx;

    int m_kind = 0;
    std::string m_partNumber, m_keyword;
    int m_keywordMode = 0; // 0 list, 1 free text
    int m_modelIndex = 0, m_yearIndex = 0, m_groupIndex = 0;
    std::string m_status;
    bool m_stop = false;
    bool m_searching = false;
    bool m_showing = false;
    int m_hits = 0;

    std::vector<CModelRecord> m_models;
    std::vector<std::unique_ptr<CGroupRecord>> m_groups;
    std::vector<std::unique_ptr<CKVOTextline>> m_lines; // every entry of the results
    // The (catalogue, group, section) values already in the results (-1 for the levels a model
    // or group entry leaves open), for the headings' "not there yet" test.
    std::set<std::tuple<int, int, int>> m_catalogues, m_groupsShown, m_sectionsShown;
    ButtonColumnLayout m_layout;
};

} // namespace kvo::ui
