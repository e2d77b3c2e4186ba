/*
 * Drives the content page: the group list is loaded from the catalogue database for the document's
 * model, choosing a group loads that group's sections into a tree built by BuildSectionHitTree,
 * and choosing a section publishes it to the document and notifies the sibling pages. Group
 * records are owned by m_groups and each list item stores its record's index; tree items store a
 * pointer to a record held through m_shownItems, so the tree must be emptied before those items
 * are replaced or destroyed. The DataExchange made in OnInitPage binds the list's selection to
 * m_groupText and m_groupIndex, and most handlers do nothing until it exists. Sibling queries
 * drive vehicle changes, reloads, go-to requests, part locations and section stepping.
 */
#include "pages/content_page.h"

#include "framework/control_helpers.h"
#include "framework/resource_ids.h"
#include "pages/illustration_page.h"
#include "frame/parts_view.h"

#include "base/text.h"
#include "core/catalogue_database.h"
#include "core/catalogue_sets.h"
#include "core/notes.h"
#include "core/parts_doc.h"
#include "core/textline.h"
#include "messages/messages.h"
#include "qtui/busy_cursor.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QListWidget>
#include <QResizeEvent>
#include <QTreeWidget>

#include <cctype>
#include <limits>
#include <optional>

namespace kvo::ui {

namespace {

using vantor::messages::Answer;
using vantor::messages::Buttons;
using vantor::messages::Icon;

constexpr int kGroupList = 1058, kSectionTree = 1056, kShow = 1065;
// One role serves both widgets: a group list item holds an int index into m_groups, a tree item
// holds a quintptr to its section record.
constexpr int kRecordRole = Qt::UserRole;

// A section number field of a part location: digits only, at most five of them; nothing else
// counts.
std::optional<int> shortNumberField(const std::string& field)
{
    // Five digits keep the value at most 99999, so the int accumulation cannot overflow; "0042"
    // gives 42, "123456" and "" give nothing.
    if (field.empty() || field.size() > 5)
        return std::nullopt;
    int value = 0;
    for (char c : field) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
        // Any non-digit, including a sign or a space, rejects the whole field: "12a" fails at 'a'.
        value = value * 10 + (c - '0');
    }
    return value;
}

// The function code of an "F" or "X" location, or the group number beside it: a 32-bit number of
// the data, so as many digits as fit (a sibling's object may have six and more). A group may be
// -1, which the suite hand-over writes when it has no group number: then no group is asked for.
std::optional<int> longNumberField(const std::string& field, bool minusOneAllowed)
{
    // Only the exact text "-1" is let through, and only for a group; "-2" or "-" fail the digit
    // test below.
    if (minusOneAllowed && field == "-1")
        return -1;
    if (field.empty())
        return std::nullopt;
    long long value = 0;
    for (char c : field) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
        value = value * 10 + (c - '0');
        // Tested after every digit, so the long long never exceeds INT_MAX * 10 + 9; "2147483647"
        // passes, "2147483648" is rejected at its last digit.
        if (value > std::numeric_limits<int>::max())
            return std::nullopt;
    }
    return static_cast<int>(value);
}

CPartsView* viewOf(const QWidget* page)
{
    // The walk starts at the parent, so the page itself is never tested; the nearest CPartsView
    // ancestor wins, and null means the page is not inside a view.
    for (QWidget* w = page->parentWidget(); w; w = w->parentWidget())
        if (auto* view = qobject_cast<CPartsView*>(w))
            return view;
    return nullptr;
}

} // namespace

// --- Page set-up ---

CPartsPageContent::CPartsPageContent() : CKVOPage(kContentPageTemplate) {}

CPartsPageContent::~CPartsPageContent()
{
    // The tree's items point into the records: they go first.
    if (QTreeWidget* tree = SectionTreeCtrl()) {
        // Blocking the tree's signals keeps clear() from firing currentItemChanged into
        // OnSelchangedTree while the page is being destroyed.
        const QSignalBlocker block(tree);
        tree->clear();
    }
}

QListWidget* CPartsPageContent::GroupList() const
{
    return controls().itemAs<QListWidget>(kGroupList);
}
QTreeWidget* CPartsPageContent::SectionTreeCtrl() const
{
    return controls().itemAs<QTreeWidget>(kSectionTree);
}
QAbstractButton* CPartsPageContent::ShowButton() const
{
    return controls().itemAs<QAbstractButton>(kShow);
}

void CPartsPageContent::OnInitPage()
{
    m_dx = std::make_unique<DataExchange>(controls());
    // Binds the group list's selected text to m_groupText and its row to m_groupIndex; each later
    // readControls call refreshes these two members.
    m_dx->selectedText(kGroupList, m_groupText).index(kGroupList, m_groupIndex);
    if (QListWidget* list = GroupList()) {
        OnListSelChange(list, [this] { OnSelchangeGroup(); });
        // The filter routes the list's arrow and letter keys to eventFilter.
        list->installEventFilter(this);
    }
    if (QTreeWidget* tree = SectionTreeCtrl()) {
        connect(tree, &QTreeWidget::currentItemChanged, this, [this] { OnSelchangedTree(); });
        connect(tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
            // Headings carry no record, so a double-click on one does not show anything.
            if (SectionOf(item))
                OnShowSection();
        });
        tree->installEventFilter(this);
    }
    if (QAbstractButton* show = ShowButton()) {
        connect(show, &QAbstractButton::clicked, this, [this] { OnShowSection(); });
        // Stays disabled until PublishNavigation finds a section number above 0.
        show->setEnabled(false);
    }
    LayOut();
}

// --- Showing and choosing groups ---

bool CPartsPageContent::IsGroupListHidden() const
{
    const CPartsView* view = viewOf(this);
    // The view's flag takes precedence; m_groupListHidden is used only when no CPartsView ancestor
    // exists.
    return view ? view->IsGroupListHidden() : m_groupListHidden;
}

void CPartsPageContent::SetGroupListHidden(bool hidden)
{
    if (CPartsView* view = viewOf(this))
        view->SetGroupListHidden(hidden);
    else
        m_groupListHidden = hidden;
}

QString CPartsPageContent::GroupEntryText(const CGroupRecord& group)
{
    std::string designation = group.m_groupName;
    // Only one leading '0' goes: "05" with description "Engine" gives "5\tEngine", "00" gives
    // "0\t...". SelectByPartLocation strips the same way and searches for "5\t".
    if (!designation.empty() && designation[0] == '0')
        designation.erase(0, 1);
    return QString::fromStdString(designation + "\t" + group.m_description);
}

const CGroupRecord* CPartsPageContent::SelectedGroup() const
{
    QListWidget* list = GroupList();
    const int row = list ? ListGetCurSel(list) : -1;
    if (row < 0)
        return nullptr;
    // The item's data is the record's index, not the row, and is bounds-checked against m_groups.
    const auto index = static_cast<std::size_t>(list->item(row)->data(kRecordRole).toInt());
    return index < m_groups.size() ? m_groups[index].get() : nullptr;
}

const CSectionRecord* CPartsPageContent::SectionOf(const QTreeWidgetItem* item) const
{
    if (!item)
        return nullptr;
    // Headings were given no data, so the value read is 0 and the result is null.
    return reinterpret_cast<const CSectionRecord*>(item->data(0, kRecordRole).value<quintptr>());
}

// --- The group list ---

void CPartsPageContent::FillGroupList()
{
    CCatalogueDatabase* db = GetCatalogueDatabase();
    CPartsDoc* doc = GetDocument();
    QListWidget* list = GroupList();
    if (!db || !doc || !list)
        return;
    // FillGroupList appends; every caller empties the list first. Each record gets the model
    // before the database fills it, and the record left over when GetNextGroup fails is discarded.
    auto record = std::make_unique<CGroupRecord>();
    record->m_catalogue = doc->GetModel();
    bool found = db->GetFirstGroup(record.get());
    while (found) {
        auto* item = new QListWidgetItem(GroupEntryText(*record));
        // The size before push_back is the index the record is about to take.
        item->setData(kRecordRole, static_cast<int>(m_groups.size()));
        list->addItem(item);
        m_groups.push_back(std::move(record));
        record = std::make_unique<CGroupRecord>();
        record->m_catalogue = doc->GetModel();
        found = db->GetNextGroup(record.get());
    }
}

void CPartsPageContent::ClearGroupList()
{
    if (QListWidget* list = GroupList()) {
        ListSetCurSel(list, -1);
        const QSignalBlocker block(list);
        list->clear();
    }
    m_groups.clear();
    // Brings m_groupText and m_groupIndex in line with the emptied list.
    if (m_dx)
        m_dx->readControls();
    m_groupNumber = -1;
}

bool CPartsPageContent::SelectGroupByNumber(short group)
{
    QListWidget* list = GroupList();
    if (!list)
        return false;
    for (int row = 0; row < list->count(); ++row) {
        const auto index = static_cast<std::size_t>(list->item(row)->data(kRecordRole).toInt());
        // Matched by the record's group number, not by row, so gaps or filtering in the list do
        // not matter; the first match wins.
        if (index < m_groups.size() && m_groups[index]->m_group == group) {
            ListSetCurSel(list, row);
            return true;
        }
    }
    return false;
}

// --- The section tree ---

void CPartsPageContent::ClearSectionTree()
{
    if (QTreeWidget* tree = SectionTreeCtrl()) {
        // No repaint and no currentItemChanged during the clear; the tree goes before m_shownItems
        // so no item keeps a pointer to a freed record.
        const RedrawOff redraw(tree);
        const QSignalBlocker block(tree);
        tree->clear();
    }
    m_shownItems.clear();
    if (m_dx)
        m_dx->readControls();
    m_sectionNumber = -1;
}

void CPartsPageContent::ShowItems(QTreeWidgetItem* parent, const std::vector<SectionTreeItem>& items)
{
    QTreeWidget* tree = SectionTreeCtrl();
    for (const SectionTreeItem& entry : items) {
        // Recurses along SectionTreeItem::children, so the tree gets as many levels as the items
        // have.
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
        QString text = QString::fromStdString(entry.text);
        // Headings in upper case in every language, not only in ASCII.
        if (!entry.record && !entry.children.empty() && entry.children.front().record)
            text = QString::fromStdString(entry.children.front().record->m_heading1).toUpper();
        item->setText(0, text);
        // Headings get no data; SectionOf and GetSelectedSection rely on that to tell them from
        // sections.
        if (entry.record)
            item->setData(0, kRecordRole, QVariant::fromValue(reinterpret_cast<quintptr>(&*entry.record)));
        ShowItems(item, entry.children);
        // Expanded only after the children exist, since an item without children has nothing to
        // expand.
        item->setExpanded(entry.expanded);
    }
}

void CPartsPageContent::FillSectionTree(std::vector<SectionTreeItem> items)
{
    QTreeWidget* tree = SectionTreeCtrl();
    if (!tree) {
        // Without a tree the items are still kept, so SectionTree() returns them.
        m_shownItems = std::move(items);
        return;
    }
    const QSignalBlocker block(tree);
    // Cleared before m_shownItems is replaced: the old items hold pointers into the old vector.
    tree->clear();
    m_shownItems = std::move(items);
    ShowItems(nullptr, m_shownItems);
    if (tree->topLevelItemCount() > 0)
        tree->scrollToItem(tree->topLevelItem(0));
}

bool CPartsPageContent::FillSectionTree()
{
    CCatalogueDatabase* db = GetCatalogueDatabase();
    CPartsDoc* doc = GetDocument();
    const CGroupRecord* group = SelectedGroup();
    if (!db || !doc || !group)
        return false;
    CSectionRecord record;
    record.m_catalogue = doc->GetModel();
    record.m_modelYear = doc->GetModelYear();
    // The database's year is set before sections are read, as the query below uses it.
    db->SetYear(doc->GetModelYear());
    // Set before the query, so it holds the chosen group even when that group has no sections.
    m_groupNumber = group->m_group;
    record.m_group = group->m_group;
    record.m_groupName = group->m_groupName;
    // The first record is read ahead: an empty group shows the message, empties the tree and
    // returns false.
    if (!db->GetFirstSection(&record)) {
        vantor::messages::messageBoxId(ids::kGroupWithoutSections);
        ClearSectionTree();
        return false;
    }
    const vantor::qtui::BusyCursor wait;
    QTreeWidget* tree = SectionTreeCtrl();
    const RedrawOff redraw(isActivePage() ? tree : nullptr);
    std::vector<CSectionRecord> sections;
    // do-while because the first record is already fetched; each record is copied before
    // GetNextSection overwrites it.
    do {
        sections.push_back(record);
    } while (db->GetNextSection(&record));
    // Emptied only once all sections are read, so the tree keeps its old content until then.
    ClearSectionTree();
    // The last heading is expanded too.
    std::vector<SectionTreeItem> items = BuildSectionHitTree(sections);
    if (!items.empty() && !items.back().record)
        items.back().expanded = true;
    FillSectionTree(std::move(items));
    return true;
}

short CPartsPageContent::GetSelectedSection() const
{
    const QTreeWidget* tree = SectionTreeCtrl();
    const CSectionRecord* section = tree ? SectionOf(tree->currentItem()) : nullptr;
    // A heading or no current item gives -1.
    return section ? section->m_section : short(-1);
}

bool CPartsPageContent::SelectSectionByNumber(short section)
{
    QTreeWidget* tree = SectionTreeCtrl();
    if (!tree)
        return false;
    // Only the top level and its direct children are searched; deeper items are not reached. The
    // first match becomes current.
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* root = tree->topLevelItem(i);
        if (const CSectionRecord* record = SectionOf(root); record && record->m_section == section) {
            tree->setCurrentItem(root);
            return true;
        }
        for (int j = 0; j < root->childCount(); ++j)
            if (const CSectionRecord* record = SectionOf(root->child(j)); record && record->m_section == section) {
                tree->setCurrentItem(root->child(j));
                return true;
            }
    }
    return false;
}

QTreeWidgetItem* CPartsPageContent::FindNextSection() const
{
    const QTreeWidget* tree = SectionTreeCtrl();
    QTreeWidgetItem* caret = tree ? tree->currentItem() : nullptr;
    if (!caret)
        return nullptr;
    auto nextSibling = [tree](QTreeWidgetItem* item) -> QTreeWidgetItem* {
        QTreeWidgetItem* parent = item->parent();
        const int index = parent ? parent->indexOfChild(item) : tree->indexOfTopLevelItem(item);
        const int count = parent ? parent->childCount() : tree->topLevelItemCount();
        // The next item at the same level, or null after the last one.
        if (index + 1 >= count)
            return nullptr;
        return parent ? parent->child(index + 1) : tree->topLevelItem(index + 1);
    };
    // Next sibling first, else the parent's next sibling, then down to its first child: with the
    // caret on the last section under heading A, the result is the first section under heading B;
    // at the very end it is null.
    QTreeWidgetItem* found = nextSibling(caret);
    if (!found && caret->parent())
        found = nextSibling(caret->parent());
    if (found && found->childCount() > 0)
        found = found->child(0);
    return found;
}

QTreeWidgetItem* CPartsPageContent::FindPreviousSection() const
{
    const QTreeWidget* tree = SectionTreeCtrl();
    QTreeWidgetItem* caret = tree ? tree->currentItem() : nullptr;
    if (!caret)
        return nullptr;
    auto previousSibling = [tree](QTreeWidgetItem* item) -> QTreeWidgetItem* {
        QTreeWidgetItem* parent = item->parent();
        const int index = parent ? parent->indexOfChild(item) : tree->indexOfTopLevelItem(item);
        if (index <= 0)
            return nullptr;
        return parent ? parent->child(index - 1) : tree->topLevelItem(index - 1);
    };
    QTreeWidgetItem* found = previousSibling(caret);
    if (!found && caret->parent())
        found = previousSibling(caret->parent());
    // The mirror of FindNextSection: a previous heading yields its last child.
    if (found && found->childCount() > 0)
        found = found->child(found->childCount() - 1);
    return found;
}

// --- Publishing ---

void CPartsPageContent::PublishNavigation()
{
    if (!m_dx)
        return;
    // Refreshes m_groupText from the list before it is parsed.
    m_dx->readControls();
    m_sectionNumber = GetSelectedSection();
    if (CPartsDoc* doc = GetDocument()) {
        // The designation is the entry's text up to the first tab, space or line end: "5\tEngine"
        // gives "5"; with none found the whole text is taken.
        const std::size_t end = m_groupText.find_first_of("\t \r\n");
        const std::string designation = m_groupText.substr(0, end);
        if (designation.empty())
            doc->RemoveContextItem("Nav/KVOSection");
        else
            doc->SetContextItem("Nav/KVOSection", designation);
        if (m_sectionNumber >= 0)
            doc->SetContextItem("Nav/KVOPage", std::to_string(m_sectionNumber));
        else
            doc->RemoveContextItem("Nav/KVOPage");
    }
    if (QAbstractButton* show = ShowButton())
        show->setEnabled(m_sectionNumber > 0);
}

bool CPartsPageContent::PublishSelection()
{
    if (!m_dx)
        return false;
    m_dx->readControls();
    CPartsDoc* doc = GetDocument();
    const CGroupRecord* group = SelectedGroup();
    const QTreeWidget* tree = SectionTreeCtrl();
    // A current tree item is needed; a heading passes too and publishes section 0 with empty
    // image, title and text.
    if (!GetCatalogueDatabase() || !doc || !group || !tree || !tree->currentItem())
        return false;
    short section = 0;
    std::string image, title, text;
    if (const CSectionRecord* record = SectionOf(tree->currentItem())) {
        section = record->m_section;
        image = vantor::trimmed(record->m_imageNo);
        // No separator stands before a part that is empty (a section without a subtitle reads
        // "Brake pad   (1995 - 2001)", not "Brake pad -    (1995 - 2001)").
        const auto join = [](std::string joined, const std::string& separator, const std::string& part) {
            if (!joined.empty() && !part.empty())
                joined += separator;
            return joined + part;
        };
        title = join(record->m_heading1, " - ", record->m_heading2);
        // Title, usage and notes are joined with three spaces each, skipping empty parts.
        text = join(join(title, "   ", record->m_usage), "   ", record->m_notes);
    }
    doc->SetSection(group->m_group, group->m_description, group->m_groupName, section, image, title, text);
    doc->UpdateStatusBar();
    return true;
}

// --- The user's choices ---

void CPartsPageContent::OnSelchangeGroup()
{
    if (!m_dx)
        return;
    // Comparing the row before and after keeps a re-selection of the same group from refilling the
    // tree.
    const int before = m_groupIndex;
    m_dx->readControls();
    if (m_groupIndex == before)
        return;
    FillSectionTree();
    PublishNavigation();
}

void CPartsPageContent::OnSelchangedTree()
{
    // Keeps the group list on the group named by the chosen section's record.
    if (const CSectionRecord* record = SectionOf(SectionTreeCtrl()->currentItem()))
        SelectGroupByNumber(record->m_group);
    PublishNavigation();
}

void CPartsPageContent::OnShowSection()
{
    if (!m_dx)
        return;
    QListWidget* groups = GroupList();
    QTreeWidget* tree = SectionTreeCtrl();
    // From the group list with no section chosen, the action only moves focus to the tree.
    if (groups && groups->hasFocus() && GetSelectedSection() < 0) {
        tree->setFocus();
        return;
    }
    // Needs section 1 or more; the page publishes, moves to the next page and notifies the
    // siblings, then every illustration page in the sheet drops its current line.
    if (SelectedGroup() && GetSelectedSection() >= 1 && PublishSelection()) {
        const vantor::qtui::BusyCursor wait;
        ActivateNextPage();
        querySiblings(QS_SECTION_SELECTED, 0L);
        for (int i = 0; sheet() && i < sheet()->pageCount(); ++i)
            if (auto* illustration = qobject_cast<CPartsPageIllustration*>(sheet()->page(i)))
                illustration->ClearCurrentLine();
        return;
    }
    // Failure beeps, except when the tree has focus.
    if (!(tree && tree->hasFocus()))
        vantor::messages::beep();
}

void CPartsPageContent::StepSection(long direction)
{
    QTreeWidgetItem* found = nullptr;
    // Any other direction, such as the 0 passed for a query without a long, finds nothing and
    // beeps.
    if (direction == kStepNext)
        found = FindNextSection();
    else if (direction == kStepPrevious)
        found = FindPreviousSection();
    if (found) {
        SectionTreeCtrl()->setCurrentItem(found);
        if (PublishSelection())
            querySiblings(QS_SECTION_SELECTED, 0L);
        else
            vantor::messages::beep();
    } else {
        vantor::messages::beep();
    }
    if (m_dx)
        m_dx->readControls();
}

long CPartsPageContent::OnPageMessage(int message, long wParam)
{
    switch (message) {
    // Stepping is broadcast to the sibling pages as QS_STEP_SECTION; the _UI variants return 1 or
    // 0 for whether a step exists.
    case WM_APP_NEXT_SECTION: querySiblings(QS_STEP_SECTION, kStepNext); return 1;
    case WM_APP_PREV_SECTION: querySiblings(QS_STEP_SECTION, kStepPrevious); return 1;
    case WM_APP_NEXT_SECTION_UI: return FindNextSection() != nullptr;
    case WM_APP_PREV_SECTION_UI: return FindPreviousSection() != nullptr;
    default: return CKVOPage::OnPageMessage(message, wParam);
    }
}

// --- Reload, go-to and part locations ---

bool CPartsPageContent::Reload()
{
    if (!m_dx)
        return false;
    // Saved before ClearGroupList resets both.
    const int groupIndex = m_groupIndex;
    const short section = GetSelectedSection();
    ClearGroupList();
    FillGroupList();
    // Restored by row position, not by group number.
    ListSetCurSel(GroupList(), groupIndex);
    m_dx->readControls();
    // A missing group, an empty group or a missing section returns false and leaves whatever was
    // filled.
    if (groupIndex < 0 || !FillSectionTree() || !SelectSectionByNumber(section))
        return false;
    m_dx->readControls();
    PublishSelection();
    m_dx->showMembers();
    return true;
}

bool CPartsPageContent::GoToObject(const QueryArg& object, int code)
{
    if (!m_dx)
        return false;
    short group = -1, section = -1;
    // A null pointer in the variant falls through to the failing branch; the same-vehicle code
    // takes the record's Ref fields.
    if (const auto* line = std::get_if<const CKVOTextline*>(&object); line && *line) {
        const bool sameVehicle = code == QS_GOTO_OBJECT_SAME_VEHICLE;
        group = sameVehicle ? (*line)->m_groupRef : (*line)->m_group;
        section = sameVehicle ? (*line)->m_sectionRef : (*line)->m_section;
    } else if (const auto* note = std::get_if<const CKVONote*>(&object); note && *note) {
        group = (*note)->m_group;
        section = (*note)->m_section;
    } else {
        return false;
    }
    // Both lists are rebuilt from scratch and the targets chosen by number, not by row.
    ClearGroupList();
    ClearSectionTree();
    FillGroupList();
    if (!SelectGroupByNumber(group))
        return false;
    m_dx->readControls();
    if (!FillSectionTree() || !SelectSectionByNumber(section))
        return false;
    m_dx->readControls();
    if (!PublishSelection())
        return false;
    querySiblings(QS_SECTION_SELECTED, 0L);
    return true;
}

bool CPartsPageContent::LookUpFunctionCode(short catalogue, int code, int group, short* foundGroup, short* foundSection)
{
    // An installed look-up replaces the database entirely.
    if (m_lookup)
        return m_lookup(catalogue, code, group, foundGroup, foundSection);
    CCatalogueDatabase* db = GetCatalogueDatabase();
    if (!db || !db->GetDatabase())
        return false;
    CFunctionCodeSet set(db->GetDatabase());
    // On failure the output parameters are left untouched.
    if (!set.FindFunctionCode(catalogue, code, group))
        return false;
    *foundGroup = set.m_GROUP_NO;
    *foundSection = set.m_SECTION_NO;
    return true;
}

// Fields are separated by '~' and the first two are ignored. "a~b~05~12,3" gives group "05" and
// section "12"; with two tildes, "a~b~F123" gives no group and section "F123".
int CPartsPageContent::SelectByPartLocation(const std::string& location)
{
    if (!m_dx)
        return 1;
    const std::size_t first = location.find('~');
    if (first == std::string::npos)
        return 1;
    const std::size_t second = location.find('~', first + 1);
    if (second == std::string::npos)
        return 1;
    const std::size_t third = location.find('~', second + 1);
    std::string groupField =
        third == std::string::npos ? std::string() : location.substr(second + 1, third - second - 1);
    std::string sectionField = location.substr(third == std::string::npos ? second + 1 : third + 1);
    // A comma and everything after it are dropped from the section field.
    sectionField = sectionField.substr(0, sectionField.find(','));

    QTreeWidget* tree = SectionTreeCtrl();
    std::optional<int> sectionNumber;
    // A leading 'F' or 'X' makes the rest a function code to look up instead of a section number.
    if (!sectionField.empty() && (sectionField[0] == 'F' || sectionField[0] == 'X')) {
        const std::optional<int> code = longNumberField(sectionField.substr(1), false);
        if (!code)
            return 3;
        CPartsDoc* doc = GetDocument();
        short catalogue = doc ? doc->GetModel() : short(-1);
        int group = -1;
        int lookedUp = *code;
        // 'F' uses the document's model and an optional group; 'X' uses catalogue 10 with the code
        // cut to whole hundreds, no group: 12345 looks up 12300.
        if (sectionField[0] == 'F') {
            if (!groupField.empty()) {
                const std::optional<int> number = longNumberField(groupField, true);
                if (!number)
                    return 3;
                group = *number;
            }
        } else {
            catalogue = 10;
            lookedUp = *code / 100 * 100;
        }
        short foundGroup = -1, foundSection = -1;
        if (!LookUpFunctionCode(catalogue, lookedUp, group, &foundGroup, &foundSection))
            return 3;
        // By the group's number: the list may have gaps or be filtered.
        if (!SelectGroupByNumber(foundGroup))
            return 3;
        m_dx->readControls();
        FillSectionTree();
        sectionNumber = foundSection;
    } else {
        if (groupField.empty())
            return 2;
        // The same single leading '0' that GroupEntryText drops.
        if (groupField[0] == '0')
            groupField.erase(0, 1);
        QListWidget* groups = GroupList();
        {
            const RedrawOff redraw(groups);
            // The whole designation: "1" must not find group "10" when group 1 is not listed.
            if (ListSelectString(groups, -1, QString::fromStdString(groupField + "\t")) < 0)
                return 3;
        }
        m_dx->readControls();
        {
            const RedrawOff redraw(tree);
            FillSectionTree();
            // Navigation is published once the group is shown, even if the section then turns out
            // missing or invalid.
            PublishNavigation();
        }
        // A group without a section is a partial success: the group is shown and 2 returned.
        if (sectionField.empty())
            return 2;
        sectionNumber = shortNumberField(sectionField);
        if (!sectionNumber)
            return 3;
    }
    if (!SelectSectionByNumber(static_cast<short>(*sectionNumber)))
        return 3;
    m_dx->readControls();
    // Siblings are notified only when publishing succeeded; navigation is published either way.
    if (PublishSelection()) {
        const vantor::qtui::BusyCursor wait;
        querySiblings(QS_SECTION_SELECTED, 0L);
    }
    PublishNavigation();
    return 0;
}

long CPartsPageContent::onQuerySiblings(int code, const QueryArg& arg)
{
    switch (code) {
    case QS_VEHICLE_CHANGED:
        ClearGroupList();
        ClearSectionTree();
        FillGroupList();
        if (isActivePage())
            update();
        return 0;
    case QS_STEP_SECTION:
        if (const long* direction = std::get_if<long>(&arg))
            StepSection(*direction);
        else
            StepSection(0);
        return 0;
    case QS_RELOAD:
    case QS_FILTER_CHANGED:
        Reload();
        if (isActivePage())
            update();
        return 0;
    case QS_GOTO_OBJECT:
    case QS_GOTO_OBJECT_SAME_VEHICLE:
    case QS_GOTO_NOTE: {
        const bool note = code == QS_GOTO_NOTE;
        // On failure with the vehicle filter on, the user may switch it off: Yes reloads the view
        // through HINT_RELOAD and the go-to is tried once more; otherwise the not-found message
        // follows.
        if (GoToObject(arg, code))
            return 0;
        CPartsDoc* doc = GetDocument();
        if (doc && doc->GetFilterSwitch() != 0 &&
            vantor::messages::messageBoxId(note ? ids::kSwitchFilterOffForNote : ids::kSwitchFilterOffForLine,
                                           Buttons::YesNo, Icon::Question) == Answer::Yes) {
            if (CPartsView* view = viewOf(this))
                view->OnUpdate(HINT_RELOAD, nullptr);
            if (GoToObject(arg, code))
                return 0;
        }
        vantor::messages::messageBoxId(note ? ids::kNoteSectionNotFound : ids::kLineNotFound);
        return 1;
    }
    case QS_GOTO_PART_LOCATION: {
        const auto* text = std::get_if<std::string>(&arg);
        const int result = SelectByPartLocation(text ? *text : std::string());
        // Only 3 shows a message; 1 and 2 fail silently, yet all three return 1.
        if (result == 3)
            vantor::messages::messageBoxId(ids::kPlaceNotFound);
        if (result != 0)
            return 1;
        if (isActivePage())
            update();
        return 0;
    }
    case QS_VEHICLE_RESET:
        update();
        ClearGroupList();
        ClearSectionTree();
        return 0;
    default: return 0;
    }
}

// --- Window ---

void CPartsPageContent::LayOut()
{
    QWidget* groups = GroupList();
    QWidget* tree = SectionTreeCtrl();
    QWidget* show = ShowButton();
    const int cx = width(), cy = height();
    if (!groups || !tree || !show || cx <= 0 || cy <= 0)
        return;
    // The template's places are taken once, at the first layout with all three controls and a
    // non-empty page; later layouts are based on them.
    if (!m_rectsTaken) {
        m_groupRect = groups->geometry();
        m_treeRect = tree->geometry();
        m_showRect = show->geometry();
        m_rectsTaken = true;
    }
    // Width left for list and tree: page width 800, button 100 wide and list at x 10 give 682; the
    // list gets 227, the tree starts at 245 with width 446, and the button sits at 696.
    const int w = cx - m_showRect.width() - m_groupRect.left() - 8;
    show->setGeometry(cx - m_showRect.width() - 4, m_showRect.top(), m_showRect.width(), m_showRect.height());
    // The list's geometry is set even when it is about to be hidden.
    groups->setGeometry(m_groupRect.left(), m_groupRect.top(), w / 3, cy - m_groupRect.top() - 4);
    if (IsGroupListHidden()) {
        groups->hide();
        tree->setGeometry(m_groupRect.left(), m_treeRect.top(), w - 4, cy - m_treeRect.top() - 4);
    } else {
        groups->show();
        tree->setGeometry(m_groupRect.left() + w / 3 + 8, m_treeRect.top(), 2 * w / 3 - 8, cy - m_treeRect.top() - 4);
    }
}

void CPartsPageContent::resizeEvent(QResizeEvent* event)
{
    CKVOPage::resizeEvent(event);
    // The base class handles the event first, so width() and height() already hold the new size.
    LayOut();
}

bool CPartsPageContent::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return CKVOPage::eventFilter(watched, event);
    const auto* keyEvent = static_cast<QKeyEvent*>(event);
    const int key = keyEvent->key();
    QListWidget* groups = GroupList();
    QTreeWidget* tree = SectionTreeCtrl();
    if (watched == groups) {
        // Arrows in the group list move focus to the tree only when a group is chosen, and are
        // consumed either way.
        if (key == Qt::Key_Left || key == Qt::Key_Right) {
            if (ListGetCurSel(groups) >= 0)
                tree->setFocus();
            return true;
        }
        const QString typed = keyEvent->text();
        if (key >= Qt::Key_A && key <= Qt::Key_Z && typed.size() == 1 && keyEvent->modifiers() == Qt::NoModifier) {
            // Two characters: the current entry's first and the typed letter.
            const int current = ListGetCurSel(groups);
            if (current >= 0) {
                // With "3\tBody" current and "a" typed, the first entry matching "3a" is sought.
                const QString prefix = groups->item(current)->text().left(1) + typed;
                const int found = ListFindString(groups, -1, prefix);
                // No match, or a match on the current entry, leaves the key to the base filter.
                if (found >= 0 && found != current) {
                    ListSetCurSel(groups, found);
                    OnSelchangeGroup();
                    return true;
                }
            }
        }
    } else if (watched == tree && (key == Qt::Key_Left || key == Qt::Key_Right)) {
        groups->setFocus();
        return false; // the tree still handles the key
    }
    return CKVOPage::eventFilter(watched, event);
}

} // namespace kvo::ui
