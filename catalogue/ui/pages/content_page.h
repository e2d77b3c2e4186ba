// The content page: for the vehicle applied in the document, the catalogue's groups and, for the
// chosen group, a tree of its sections under their upper-case headings, as the vehicle filter
// lets them through. Choosing a section publishes it and moves on to the illustration page. The
// page also resolves the group and section fields of part locations and go-to requests, and
// steps to the next or previous section.
#pragma once

#include "framework/data_exchange.h"
#include "pages/parts_pages.h"

#include "core/records.h"
#include "core/section_hits.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAbstractButton;
class QListWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace kvo::ui {

// The lParam of QS_STEP_SECTION.
inline constexpr long kStepNext = 34, kStepPrevious = 33;

class CPartsPageContent : public CKVOPage {
    Q_OBJECT
public:
    CPartsPageContent();
    ~CPartsPageContent() override;

    bool CanPrint() const override { return true; }
    int GetItemType() const override { return 0; }
    long OnPageMessage(int message, long wParam) override;

    // The group and section fields of a part location: 0 section shown, 1 fewer than three
    // fields, 2 no group named, 3 the group, function code or section was not found.
    virtual int SelectByPartLocation(const std::string& location);

    // Whether the view hides the group list (the automation's navigation sets its flag, Apply on
    // the vehicle page clears it); a page outside a view keeps a flag of its own.
    bool IsGroupListHidden() const;
    void SetGroupListHidden(bool hidden);
    virtual void LayOut();

    // The lists; the automation's navigation empties them and fills the tree with items of its
    // own in the same form (the page takes them over).
    virtual void ClearGroupList();
    virtual void ClearSectionTree();
    virtual void FillSectionTree(std::vector<SectionTreeItem> items);
    virtual const std::vector<SectionTreeItem>& SectionTree() const { return m_shownItems; }
    void FillGroupList();
    // The selected group's sections that the vehicle filter lets through; false (after message
    // 1425 when the group has none) when nothing was listed.
    bool FillSectionTree();

    // How a function code is looked up: (catalogue, code, group or -1) to the found group and
    // section. Tests put a recording look-up in its place.
    using FunctionCodeLookup =
        std::function<bool(short catalogue, int code, int group, short* foundGroup, short* foundSection)>;
    void SetFunctionCodeLookup(FunctionCodeLookup lookup) { m_lookup = std::move(lookup); }

    bool PublishSelection();
    void PublishNavigation();
    bool Reload();
    // A part line (QS_GOTO_OBJECT, QS_GOTO_OBJECT_SAME_VEHICLE) or a note (QS_GOTO_NOTE).
    bool GoToObject(const QueryArg& object, int code);

    void OnSelchangeGroup();
    void OnSelchangedTree();
    void OnShowSection();

    // The caret's section number; -1 for a heading or no caret.
    short GetSelectedSection() const;
    // The group whose sections the tree shows, -1 for none.
    short GetGroupNumber() const { return m_groupNumber; }
    QTreeWidgetItem* FindNextSection() const;
    QTreeWidgetItem* FindPreviousSection() const;
    bool SelectSectionByNumber(short section);
    bool SelectGroupByNumber(short group);
    // The record of a tree item; null for a heading.
    const CSectionRecord* SectionOf(const QTreeWidgetItem* item) const;

    QListWidget* GroupList() const;
    QTreeWidget* SectionTreeCtrl() const;
    QAbstractButton* ShowButton() const;

protected:
    void OnInitPage() override;
    long onQuerySiblings(int code, const QueryArg& arg) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const CGroupRecord* SelectedGroup() const;
    void StepSection(long direction);
    void ShowItems(QTreeWidgetItem* parent, const std::vector<SectionTreeItem>& items);
    bool LookUpFunctionCode(short catalogue, int code, int group, short* foundGroup, short* foundSection);
    // The entry of the group list for a record: its designation without one leading "0", a tab
    // and its description.
    static QString GroupEntryText(const CGroupRecord& group);

    std::unique_ptr<DataExchange> m_dx;
    std::vector<std::unique_ptr<CGroupRecord>> m_groups;
    std::vector<std::unique_ptr<CSectionRecord>> m_sections;
    std::string m_groupText;
    int m_groupIndex = -1;
    short m_groupNumber = -1;
    short m_sectionNumber = -1;
    bool m_groupListHidden = false; // outside a view
    std::vector<SectionTreeItem> m_shownItems;
    FunctionCodeLookup m_lookup;
    bool m_rectsTaken = false;
    QRect m_groupRect, m_treeRect, m_showRect;
};

} // namespace kvo::ui
