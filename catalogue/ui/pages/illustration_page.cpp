/*
 * Builds and runs a catalogue page that shows one section's part lines next to its picture, with a
 * three-tab bar for part lines, pick list and notes. PrepareTemplate puts the page's own list,
 * pick pane, tabs, heading and viewer into the template; OnInitPage wires their signals and the
 * viewer's events. LoadSection, driven by section and filter messages from sibling pages, clears
 * the page, reads the lines from the catalogue database into m_lines and the list, and loads the
 * picture. Line selection and touched hotspots are linked through each line's m_position, and a
 * selected line publishes Nav/Object and Nav/PartNum context items to the value store. ShowPane
 * shows at most one pane, and LayoutControls places every control relative to the template
 * geometry taken at the first layout.
 */
#include "pages/illustration_page.h"

#include "framework/resource_ids.h"
#include "lists/list_ctrl.h"
#include "lists/pick_ctrl.h"
#include "framework/program_icons.h"

#include "base/format.h"
#include "com/variant.h"
#include "core/catalogue_database.h"
#include "core/edition.h"
#include "core/kvo_value_store_client.h"
#include "core/language_texts.h"
#include "core/parts_doc.h"
#include "core/pick_list.h"
#include "core/records.h"
#include "core/settings.h"
#include "messages/messages.h"
#include "core/notes.h"
#include "path/path.h"
#include "qtui/dialog_font.h"
#include "qtui/busy_cursor.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStyle>
#include <QStylePainter>

#include <algorithm>
#include <cstdlib>

namespace kvo::ui {

namespace {

// The tab bar's panes: 0 part lines, 1 pick list, 2 notes. ShowPane ignores any index at or above
// this.
constexpr int kTabCount = 3;

std::string withoutLeadingX(const std::string& partNo)
{
    // Only the first character is checked: "X123" becomes "123", "XX1" becomes "X1".
    return !partNo.empty() && partNo[0] == 'X' ? partNo.substr(1) : partNo;
}

std::string withoutLeadingZero(const std::string& text)
{
    // Drops just one leading zero: "05" gives "5", "005" gives "05".
    return !text.empty() && text[0] == '0' ? text.substr(1) : text;
}

// An image number names a file inside the image folders, never a path of its own.
bool isPlainImageNumber(const std::string& number)
{
    // The three-character std::string keeps the NUL that a C string would end at. A number with a
    // slash, a backslash, a NUL or ".." is refused, so FindImageFile never joins a separator or a
    // parent step into a path.
    return number.find_first_of(std::string("/\\\0", 3)) == std::string::npos && number.find("..") == std::string::npos;
}

void setTopIndex(QListView& list, int index)
{
    // Out-of-range indices are ignored, so callers may pass a computed top row without checking
    // it.
    if (index >= 0 && index < list.model()->rowCount())
        list.scrollTo(list.model()->index(index, 0), QAbstractItemView::PositionAtTop);
}

// The list's selected entry: the caret entry when it is selected, else -1.
int selectedIndexOf(const CKVOListCtrlBase* list)
{
    if (!list || !list->selectionModel())
        return -1;
    const int current = list->GetCurrentIndex();
    if (current >= 0 && list->selectionModel()->isRowSelected(current, QModelIndex()))
        return current;
    // Without a selected caret row, the first selected row is used, so a selection away from the
    // caret still yields an index.
    const std::vector<int> rows = list->GetSelectedItems();
    return rows.empty() ? -1 : rows.front();
}

} // namespace

// --- Text helpers ---

void SpaceAfterCommas(std::string& text)
{
    // Text whose first comma is at index 0 or 1 is left unchanged.
    const std::size_t first = text.find(',');
    if (first == std::string::npos || first < 2)
        return;
    // Is there a comma between two non-blanks at all?
    bool found = false;
    std::size_t at = first;
    // Walks the commas from the first one and stops at the first comma with non-blanks on both
    // sides. It gives up when no further comma exists or the next one comes within one character.
    // For example, "ab, c" returns unchanged.
    while (true) {
        const bool last = at + 1 >= text.size();
        const bool blankAfter = !last && text[at + 1] == ' ';
        const bool blankBefore = at > 0 && text[at - 1] == ' ';
        if (!last && !blankAfter && !blankBefore) {
            found = true;
            break;
        }
        const std::size_t rest = at + 1;
        const std::size_t next = text.find(',', rest);
        if (next == std::string::npos || next - rest < 2)
            return;
        at = next;
    }
    if (!found)
        return;
    std::string out;
    out.reserve(text.size() + 8);
    // Adds one space after each comma, from the first on, that has non-blanks on both sides:
    // "12,5,6 mm" becomes "12, 5, 6 mm". A comma with a blank beside it is copied as it is.
    for (std::size_t i = 0; i < text.size(); ++i) {
        out += text[i];
        if (text[i] == ',' && i >= first && i + 1 < text.size() && text[i + 1] != ' ' && i > 0 && text[i - 1] != ' ')
            out += ' ';
    }
    text = std::move(out);
}

int OrderQuantityOf(const std::string& quantity)
{
    // atoi reads only the leading digits, so "2 pcs" gives 2. Empty, non-numeric, zero or negative
    // text gives 1, the smallest order quantity.
    const int value = std::atoi(quantity.c_str());
    return value < 1 ? 1 : value;
}

// --- The page ---

CPartsPageIllustration::CPartsPageIllustration() : CKVOPage(kIllustrationPageTemplate) {}

CPartsPageIllustration::~CPartsPageIllustration()
{
    // The part list's rows were added as pointers to lines owned by m_lines, so both lists are
    // emptied while the page's members still exist.
    if (m_list)
        m_list->ResetContent();
    if (m_pickPane)
        m_pickPane->ResetContent();
}

CKVOValueStoreClient* CPartsPageIllustration::valueStore() const
{
    // Null when the host supplies no value-store callback; setContextItem and removeContextItem
    // then do nothing.
    return m_host.valueStore ? m_host.valueStore() : nullptr;
}

void CPartsPageIllustration::setContextItem(const std::string& item, const std::string& value)
{
    if (CKVOValueStoreClient* store = valueStore())
        store->SetContextItem(item, value);
}

void CPartsPageIllustration::removeContextItem(const std::string& item)
{
    if (CKVOValueStoreClient* store = valueStore())
        store->RemoveContextItem(item);
}

CKVOTextline* CPartsPageIllustration::Line(int index) const
{
    return m_list ? m_list->Line(index) : nullptr;
}

void CPartsPageIllustration::PrepareTemplate(TemplateBuilder& builder)
{
    // Each placeholder in the page template is replaced by a widget the page keeps a pointer to. A
    // template without one of these placeholders leaves the pointer null, which is why the methods
    // below check it.
    builder.substitute(kIllPartListId, [this](const vantor::resources::DialogControl&, QWidget* parent) -> QWidget* {
        m_list = new CKVOListCtrl(parent);
        return m_list;
    });
    builder.substitute(kIllPickPaneId, [this](const vantor::resources::DialogControl&, QWidget* parent) -> QWidget* {
        m_pickPane = new CKVOPickCtrl(parent);
        return m_pickPane;
    });
    builder.substitute(kIllTabsId, [this](const vantor::resources::DialogControl&, QWidget* parent) -> QWidget* {
        m_tabs = new CMarkedTabCtrl(parent);
        return m_tabs;
    });
    builder.substitute(kIllHeadingId, [this](const vantor::resources::DialogControl&, QWidget* parent) -> QWidget* {
        m_heading = new QLineEdit(parent);
        m_heading->setReadOnly(true);
        m_heading->setFrame(false);
        return m_heading;
    });
    builder.substitute(kIllViewerId, [this](const vantor::resources::DialogControl&, QWidget* parent) -> QWidget* {
        // Without the viewer control the page still works; an empty place stands for it.
        if (m_viewer.Create(parent, QRect(0, 0, 10, 10), kIllViewerId) && m_viewer.widget())
            return m_viewer.widget();
        return new QWidget(parent);
    });
}

// Does nothing unless the part list, pick pane and tabs were all created. The bundle and header
// are set on each list before its columns are added.
void CPartsPageIllustration::OnInitPage()
{
    if (!m_list || !m_pickPane || !m_tabs)
        return;
    if (auto* notesButton = qobject_cast<QPushButton*>(GetDlgItem(kIllNotesButtonId))) {
        const QIcon icon = programIcon(1200);
        // Without the icon, the button shows "!" as text. It starts disabled, and a click switches
        // to the notes tab.
        if (icon.isNull()) {
            notesButton->setIcon(QIcon());
            notesButton->setText("!");
        } else {
            notesButton->setIcon(icon);
        }
        notesButton->setEnabled(false);
        connect(notesButton, &QPushButton::clicked, this, [this] {
            m_tabs->setCurrentIndex(2);
            ShowPane(2);
        });
    }
    // The button's action switches the filter off. LoadSection enables it only when the catalogue
    // reports skipped lines.
    m_showAll = new CShowAllLinesButton(this, [this] { showAllLines(); });
    // The pages' common default button has no place on this page: Enter in the part list checks
    // the line.
    if (QWidget* defaultButton = GetDlgItem(1065))
        defaultButton->hide();

    // The template's own tabs are removed, so the bar holds exactly the three panes in kTabCount
    // order.
    while (m_tabs->count() > 0)
        m_tabs->removeTab(0);
    m_tabs->addTab(QString::fromStdString(LoadString(ids::kPartLinesTab)));
    m_tabs->addTab(QString::fromStdString(LoadString(ids::kPickListTab)));
    m_tabs->addTab(QString::fromStdString(LoadString(ids::kNotesTab)));
    m_tabs->setCurrentIndex(0);
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) { OnTabChanged(index); });
    // The event filter turns Up, Down, PageUp and PageDown on the tab bar into a move of focus
    // into the current pane.
    m_tabs->installEventFilter(this);

    const auto bundle = GetLanguageBundle();
    m_list->SetBundle(bundle);
    m_list->SetSecondEdition(GetDocument() && GetDocument()->IsSecondEdition());
    m_list->CreateHeader();
    AddListColumns(*m_list);
    RecomputeColumnWidths();
    m_list->SetPickList(m_host.pickList);
    m_list->SetPageNotifier([this](int code) { querySiblings(code); });
    m_list->SetValueStoreClient(valueStore());
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // The counter lets eventFilter record the count at mouse press, so the clicked handler
        // below can tell whether the click changed the selection.
        ++m_selectionChanges;
        OnLineSelected();
    });
    // A list box tells its owner of every left click on a line, also one that leaves the selection
    // as it was: a click on the line a touched call-out selected makes that line the user's own.
    m_list->viewport()->installEventFilter(this);
    connect(m_list, &QAbstractItemView::clicked, this, [this] {
        // Equal counts mean the click changed no selection. Otherwise selectionChanged has already
        // run OnLineSelected.
        if (m_selectionChanges == m_selectionChangesAtPress)
            OnLineSelected();
    });
    connect(m_list, &CKVOListCtrlBase::checkChanged, this, [this](int index) { OnCheckChanged(index); });
    if (m_host.registerRequestList)
        m_host.registerRequestList(m_list);

    if (QWidget* caption = GetDlgItem(kIllSectionCaptionId))
        m_sectionCaption = caption->property("text").toString().toStdString();
    if (QWidget* caption = GetDlgItem(kIllUserCaptionId))
        m_userCaption = caption->property("text").toString().toStdString();
    SetupNotes();

    m_pickPane->SetBundle(bundle);
    m_pickPane->CreateHeader();
    const int width = m_pickPane->width();
    // Pick pane columns: part number gets 26.7% and quantity 13% of the pane width, description
    // the rest. A width of 600 gives 160, 362 and 78.
    const int first = static_cast<int>(width * 0.267), last = static_cast<int>(width * 0.13);
    m_pickPane->AddColumn(0, QString::fromStdString(LoadString(ids::kPartNumberHeading)), first);
    m_pickPane->AddColumn(1, QString::fromStdString(LoadString(ids::kDescriptionHeading)), width - first - last);
    m_pickPane->AddColumn(2, QString::fromStdString(LoadString(ids::kQuantityHeading)), last);
    m_pickPane->SetPickList(m_host.pickList);
    m_pickPane->installEventFilter(this);
    connect(m_pickPane, &CKVOPickCtrl::commandToMainWindow, this, [this](int id) {
        if (id == kIdGotoSection)
            OnGoToSection();
    });

    CLumen& viewer = Viewer();
    viewer.site().onEvent(1, [this](std::span<const vantor::com::Variant> args) {
        // Viewer event 1 carries a hotspot id as its first argument, taken as empty when it is
        // absent; the two position arguments given to OnHotspotTouched are not used there.
        const std::string id = args.size() > 0 ? vantor::com::toText(args[0]) : std::string();
        OnHotspotTouched(id, 0, 0);
    });
    viewer.site().onEvent(2, [this](std::span<const vantor::com::Variant> args) {
        // Event 2 gives x and y as two VT_I4 arguments, which OnRightMouseClick maps from page to
        // screen coordinates. A missing or differently typed argument reads as 0.
        const long x = args.size() > 0 && args[0].type() == vantor::com::VT_I4 ? args[0].i4() : 0;
        const long y = args.size() > 1 && args[1].type() == vantor::com::VT_I4 ? args[1].i4() : 0;
        OnRightMouseClick(x, y);
    });
    viewer.site().onEvent(3, [this](std::span<const vantor::com::Variant> args) {
        // Maximises only on a VT_BOOL argument with a non-zero value; any other argument restores
        // the normal size.
        OnSetViewerSize(!args.empty() && args[0].type() == vantor::com::VT_BOOL && args[0].i2() != 0);
    });
    // The viewer is created and zoomed only when its control exists. Otherwise the empty
    // placeholder from PrepareTemplate stays in its place.
    if (viewer.widget()) {
        viewer.CreateViewer();
        viewer.SetZoomPercentage(150);
    }

    const Edition edition = GetDocument() ? GetDocument()->GetEdition() : Edition::First;
    // The image root for this edition comes from the registry under the edition's settings key;
    // FindImageFile builds its candidate paths on it.
    m_imagePath = GetRegistryString(vantor::HKEY_LOCAL_MACHINE, Traits(edition).settingsKey, "Image Path");

    m_list->setFocus();
    m_list->SetCurSel(-1);

    if (m_heading) {
        m_heading->setFont(vantor::qtui::windowsFont(LoadString(ids::kWindowFontFace), 20, 700));
    }
    ShowPane(0);
    if (width > 0 && height() > 0)
        LayoutControls(this->width(), height());
}

// --- Page state ---

bool CPartsPageIllustration::onSetActive()
{
    // The part list gets focus each time the page becomes active, and the base class's result is
    // passed on.
    const bool active = CKVOPage::onSetActive();
    if (m_list)
        m_list->setFocus();
    return active;
}

void CPartsPageIllustration::AddListColumns(CKVOListCtrlBase& list)
{
    // The widths of 1000 are placeholders; RecomputeColumnWidths sets the real widths, and column
    // 0's caption, right after.
    list.AddColumn(0, QString(), 1000);
    list.AddColumn(1, QString::fromStdString(LoadString(ids::kDescriptionHeading)), 1000);
    list.AddColumn(2, QString::fromStdString(LoadString(ids::kUsageHeading)), 1000);
    list.AddColumn(3, QString::fromStdString(LoadString(ids::kQuantityHeading)), 1000);
    list.AddColumn(4, QString::fromStdString(LoadString(ids::kPartNumberHeading)), 1000);
}

void CPartsPageIllustration::FitListColumns(CKVOListCtrlBase& list, int width, bool narrow, int thumb)
{
    // Column 0 always gets 14% of the width (narrow) or 18%, along with its caption. Columns 1 to
    // 4 are resized only when their current sum plus column 0, less 4, exceeds the width.
    if (list.ColumnCount() < 5)
        return;
    int sum = 0;
    for (int column = 1; column <= 4; ++column)
        sum += list.ColumnWidth(column);
    const int first = narrow ? static_cast<int>(width * 0.14) : static_cast<int>(width * 0.18);
    if (QHeaderView* header = list.Header())
        if (auto* model = header->model())
            model->setHeaderData(
                0, Qt::Horizontal,
                QString::fromStdString(LoadString(narrow ? ids::kPositionHeading : ids::kExchangeNumberHeading)));
    list.SetColumnWidth(0, first);
    if (width < sum + first - 4) {
        list.SetColumnWidth(1, static_cast<int>(width * 0.26));
        list.SetColumnWidth(2, static_cast<int>(width * 0.26));
        list.SetColumnWidth(3, static_cast<int>(width * 0.1));
        // For example, width 500, narrow, thumb 20: column 0 gets 70, and columns 1 to 4 get 130,
        // 130, 50 and max(kMinColumnWidth, 220 − 70 − 20 = 130).
        list.SetColumnWidth(4, std::max(kMinColumnWidth, static_cast<int>(width * 0.44) - first - thumb));
    }
}

// Column 0's caption and width follow the edition and the exchange catalogue; the user's widths of
// the other columns stay unless they do not fit.
void CPartsPageIllustration::RecomputeColumnWidths()
{
    if (!m_list)
        return;
    // A vertical scroll bar's width is taken off whether one is shown or not.
    const int width = m_list->width() - style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const CPartsDoc* doc = GetDocument();
    // Narrow only for a first-edition, non-exchange document; with no document the columns are not
    // narrow.
    const bool narrow = doc && !doc->IsSecondEdition() && !doc->IsExchangeCatalogue();
    FitListColumns(*m_list, width, narrow, style()->pixelMetric(QStyle::PM_ScrollBarSliderMin));
}

bool CPartsPageIllustration::GetItems(std::vector<const CObject*>& items)
{
    items.clear();
    // The part list is read on tab 0 or with no tab bar, the pick pane on tab 1. The notes tab
    // returns false with items left empty.
    const int tab = m_tabs ? m_tabs->currentIndex() : 0;
    if (tab == 2)
        return false;
    const CKVOListCtrlBase* list = tab == 1 ? static_cast<const CKVOListCtrlBase*>(m_pickPane) : m_list;
    if (list)
        for (int i = 0; i < list->Model().rowCount(); ++i)
            items.push_back(list->ItemData(i));
    return true;
}

bool CPartsPageIllustration::IsPickListView() const
{
    return m_tabs && m_tabs->currentIndex() == 1;
}

int CPartsPageIllustration::GetItemType() const
{
    // 3 on the notes tab, 0 on the other tabs or with no tab bar.
    return m_tabs && m_tabs->currentIndex() == 2 ? 3 : 0;
}

bool CPartsPageIllustration::CanPrint() const
{
    if (!m_tabs)
        return false;
    // The pick-list tab needs pick entries; any other tab, the notes tab included, is judged by
    // the part list's rows.
    if (m_tabs->currentIndex() == 1)
        return m_pickPane && m_pickPane->Model().rowCount() > 0;
    return m_list && m_list->Model().rowCount() > 0;
}

std::vector<QWidget*> CPartsPageIllustration::notesControls() const
{
    std::vector<QWidget*> controls;
    // The six note controls, skipping any the template lacks. ShowPane shows them only on the
    // notes tab.
    for (int id : {kIllSectionCaptionId, kIllSectionDisplayId, kIllSectionEntryId, kIllUserCaptionId, kIllUserDisplayId,
                   kIllUserEntryId})
        if (QWidget* control = GetDlgItem(id))
            controls.push_back(control);
    return controls;
}

// --- Panes and the section's lines ---

void CPartsPageIllustration::ShowPane(int index)
{
    // -1 hides all three panes, as while the viewer is maximised or on a vehicle change. Other
    // out-of-range values, or a missing list, change nothing.
    if (index < -1 || index >= kTabCount || !m_list || !m_pickPane)
        return;
    // The notes are loaded before their controls are shown, so they show the current section and
    // line.
    if (index == 2)
        LoadNotes();
    m_list->setVisible(index == 0);
    m_pickPane->setVisible(index == 1);
    for (QWidget* control : notesControls())
        control->setVisible(index == 2);
    if (index == 2) {
        // The user-note controls are enabled only with a part line selected, since the user note
        // is keyed by the selected line.
        const bool lineSelected = SelectedLineIndex() >= 0;
        for (int id : {kIllUserCaptionId, kIllUserDisplayId, kIllUserEntryId})
            if (QWidget* control = GetDlgItem(id))
                control->setEnabled(lineSelected);
    }
}

void CPartsPageIllustration::deleteLines()
{
    // The list is emptied before m_lines frees the lines its rows point to.
    if (m_list)
        m_list->ResetContent();
    m_lines.clear();
}

void CPartsPageIllustration::ClearAll()
{
    deleteLines();
    RecomputeColumnWidths();
    if (m_pickPane) {
        // m_sectionItems is reset only when the pick pane had entries. That matters to Reload,
        // which keeps the lines only while m_sectionItems holds entries.
        const bool hadEntries = m_pickPane->Model().rowCount() > 0;
        m_pickPane->ResetContent();
        if (hadEntries)
            m_sectionItems.reset();
    }
    ClearPicture();
    m_headingText.clear();
    if (m_heading)
        m_heading->clear();
    setControlText(kIllSectionEntryId, "");
    setControlText(kIllUserEntryId, "");
}

void CPartsPageIllustration::ClearPicture()
{
    if (Viewer().widget()) {
        // Loading an empty file clears the picture. Without a viewer widget only the flag changes,
        // and with it false, hotspot handling is skipped.
        Viewer().LoadImageFile("", "");
        Viewer().SetSizeButtonVisibility(false, false);
    }
    m_pictureLoaded = false;
}

void CPartsPageIllustration::LoadSection()
{
    PropertySheet* owner = sheet();
    // A page not on show is shown for the load by the sheet, and restored after the busy cursor's
    // scope when showPageTemporarily reported true.
    const bool temporarily = owner && owner->showPageTemporarily(this);
    {
        const vantor::qtui::BusyCursor wait;
        OnSetViewerSize(false);
        ShowPane(0);
        const bool current = isActivePage();
        // Painting is held back only while the page is active, and only during the clear and the
        // line load.
        if (current)
            setUpdatesEnabled(false);
        ClearAll();
        LoadPartLines();
        if (current)
            setUpdatesEnabled(true);
        LoadNotes();
        if (m_tabs)
            m_tabs->setCurrentIndex(0);
        // After loading, no line is selected, so this removes the Nav context items.
        OnLineSelected();
        if (m_showAll) {
            const CCatalogueDatabase* catalogue = GetCatalogueDatabase();
            m_showAll->setEnabled(catalogue && catalogue->LinesSkipped());
        }
        RefreshPickPane();
        update();
        // The picture is named by the document's first section text; a missing document gives an
        // empty name.
        ShowPicture(GetDocument() ? GetDocument()->GetSectionText1() : std::string());
    }
    if (temporarily)
        owner->restorePage();
}

bool CPartsPageIllustration::LoadPartLines()
{
    // The part-number requests are asked for before the lines are read. They are sent after the
    // rows are added, and only on the channels that are open.
    if (CKVOValueStoreClient* store = valueStore(); store && store->IsConnected()) {
        store->RequestQelPartNumbers();
        store->RequestPricePartNumbers();
    }
    CCatalogueDatabase* catalogue = GetCatalogueDatabase();
    CPartsDoc* doc = GetDocument();
    if (!catalogue || !doc || !m_list)
        return false;
    m_headingText = doc->GetPageText();
    m_list->setUpdatesEnabled(false);
    // Each line is read into a fresh object pre-filled with the document's catalogue, group,
    // section and group code. The previous object now belongs to m_lines and is pointed at by a
    // list row.
    auto next = std::make_unique<CKVOTextline>();
    auto prepare = [doc](CKVOTextline& line) {
        line.m_catalogue = doc->GetModel();
        line.m_group = doc->GetGroup();
        line.m_section = doc->GetSection();
        line.m_groupName = doc->GetGroupCode();
    };
    prepare(*next);
    // A section with no lines still gets its heading shown; the result is false.
    if (!catalogue->GetFirstLine(next.get())) {
        m_list->setUpdatesEnabled(true);
        ShowHeading();
        return false;
    }
    m_list->ClearPartRequests();
    const std::string referenceFormat = LoadString(ids::kSeeSection);
    bool objectPublished = false;
    do {
        CKVOTextline& line = *next;
        // Only the first line with a part number publishes its function code as Nav/Object, once
        // per load.
        if (!objectPublished && !line.m_partNo.empty()) {
            objectPublished = true;
            if (CKVOValueStoreClient* store = valueStore())
                store->PutAppString(vantor::formatText("%ld", {static_cast<long>(line.m_functionCode)}), "Context",
                                    "Nav", "Object");
        }
        line.m_orderQuantity = OrderQuantityOf(line.m_quantity);
        // A reference text is made only when both reference numbers are positive. Group name "05"
        // with section reference 3 fills the kSeeSection format with "5" and 3.
        if (line.m_groupRef > 0 && line.m_sectionRef > 0) {
            CGroupRecord group;
            group.m_catalogue = line.m_catalogue;
            group.m_group = line.m_groupRef;
            catalogue->GetGroupNames(&group);
            line.m_referenceText = vantor::formatText(
                referenceFormat, {withoutLeadingZero(group.m_groupName), static_cast<int>(line.m_sectionRef)});
        }
        if (const std::size_t at = line.m_usage.find("<1"); at != std::string::npos)
            line.m_usage.replace(at, 1, "\xC3\x98"); // Ø
        SpaceAfterCommas(line.m_usage);
        const int index = m_list->AddItem(&line);
        m_list->AddPartRequest(withoutLeadingX(line.m_partNo), index);
        // Moving the unique_ptr keeps the object's address, so the row added above still points at
        // it.
        m_lines.push_back(std::move(next));
        next = std::make_unique<CKVOTextline>();
        prepare(*next);
    } while (catalogue->GetNextLine(next.get()));

    if (CKVOValueStoreClient* store = valueStore(); store && store->IsConnected()) {
        if (store->IsQelOpen())
            m_list->SendNextQelRequest(true);
        if (store->IsPriceOpen())
            m_list->SendNextPriceRequest(true);
    }
    MarkUserNoteLines();
    m_list->setUpdatesEnabled(true);
    m_list->viewport()->update();
    ShowHeading();
    // The load ends with no line selected.
    m_list->SetCurSel(-1);
    return true;
}

// --- The picture and its hotspots ---

std::string CPartsPageIllustration::FindImageFile(const std::string& fileName) const
{
    const CPartsDoc* doc = GetDocument();
    // The folder is named by the image number's first two characters (one for a one-character
    // number), never by the extension's dot.
    const std::string folder = fileName.substr(0, std::min<std::size_t>(2, fileName.rfind('.')));
    // Two candidates, in order: the edition's own subfolder under the image path, then the image
    // path itself. A second edition's "AB12.CGM" tries <path>\YRN\AB\AB12.CGM, then
    // <path>\AB\AB12.CGM. Returns empty when neither exists.
    const std::string own = doc && doc->IsSecondEdition() ? "\\YRN\\" : "\\KVO\\";
    for (const std::string& candidate :
         {m_imagePath + own + folder + "\\" + fileName, m_imagePath + "\\" + folder + "\\" + fileName}) {
        if (vantor::pathExists(candidate))
            return candidate;
    }
    return {};
}

void CPartsPageIllustration::ShowPicture(const std::string& imageNumber)
{
    // m_pictureLoaded turns true only when a file is found and loaded, and hotspot handling
    // depends on it.
    m_pictureLoaded = false;
    CLumen& viewer = Viewer();
    if (imageNumber == "BLANK") {
        viewer.LoadImageFile("", LoadString(ids::kSectionWithoutPicture));
        viewer.SetSizeButtonVisibility(false, false);
        return;
    }
    std::string path;
    // The extensions are tried in the order .CGM, .QZM, .TIF, and the first file found is used. An
    // empty number, or one isPlainImageNumber refuses, gets the no-picture message.
    if (!imageNumber.empty() && isPlainImageNumber(imageNumber))
        for (const char* extension : {".CGM", ".QZM", ".TIF"})
            if (path = FindImageFile(imageNumber + extension); !path.empty())
                break;
    if (path.empty()) {
        viewer.LoadImageFile("", vantor::formatText(LoadString(ids::kNoPictureFile), {imageNumber}));
        viewer.SetSizeButtonVisibility(false, false);
        return;
    }
    viewer.LoadImageFile(path, vantor::formatText(LoadString(ids::kPictureCaption), {imageNumber}));
    viewer.SetSizeButtonVisibility(false, true);
    m_pictureLoaded = true;
}

void CPartsPageIllustration::OnHotspotTouched(const std::string& id, short, short)
{
    if (!PictureLoaded())
        return;
    // All hotspots go back to state 1; the touched one is set to 2 only when some line has its
    // position.
    Viewer().SetAllHotspotStates(1);
    if (SelectLinesForHotspot(id))
        Viewer().SetHotspotState(id, 2);
}

bool CPartsPageIllustration::SelectLinesForHotspot(const std::string& id)
{
    if (!m_list)
        return false;
    // One matching line becomes the selection. Several matching lines are all given m_highlight =
    // 1 with nothing selected. No match clears the selection and returns false.
    m_list->SelectAllItems();
    // Selecting here is not the user's selection: the line's own handling does not run.
    m_quietSelection = true;
    // The guard clears the flag on every return path.
    const auto loud = qScopeGuard([this] { m_quietSelection = false; });
    m_list->SetCurSel(-1);
    int count = 0, first = -1;
    for (int i = 0; i < m_list->Model().rowCount(); ++i)
        if (const CKVOTextline* line = Line(i); line && line->m_position == id) {
            if (first < 0)
                first = i;
            ++count;
        }
    if (count == 0) {
        m_list->viewport()->update();
        return false;
    }
    // The first match is scrolled to the ninth visible row: a first match at row 20 gives top 12,
    // and any match above row 9 gives top 0.
    const int top = first < 9 ? 0 : first - 8;
    if (count > 1) {
        for (int i = 0; i < m_list->Model().rowCount(); ++i)
            if (CKVOTextline* line = Line(i); line && line->m_position == id)
                line->m_highlight = 1;
        m_list->viewport()->update();
        setTopIndex(*m_list, top);
        return true;
    }
    m_list->SetCurSel(first);
    m_list->viewport()->update();
    setTopIndex(*m_list, top);
    // OnLineSelected is muted here, so an open notes tab is reloaded directly for the new line.
    if (m_tabs && m_tabs->currentIndex() == 2)
        LoadNotes();
    return true;
}

void CPartsPageIllustration::OnLineSelected()
{
    // Returns at once while SelectLinesForHotspot's quiet flag is set.
    if (!m_list || m_quietSelection)
        return;
    m_list->SelectAllItems();
    const CKVOTextline* line = Line(SelectedLineIndex());
    if (!line) {
        removeContextItem("Nav/Object");
        removeContextItem("Nav/PartNum");
        return;
    }
    // The user-note buffer takes the line's note and its "part/line" key, so a later save applies
    // to this line.
    if (m_userNote) {
        m_userNote->m_text = line->m_userNote;
        m_userNote->m_partNo = vantor::formatText("%s/%d", {line->m_partNo, static_cast<int>(line->m_lineNo)});
        LoadUserNote();
    }
    // Nav/Object is published only for a non-zero function code no greater than 99999; any other
    // code removes it.
    if (line->m_functionCode != 0 && line->m_functionCode <= 99999)
        setContextItem("Nav/Object", vantor::formatText("%ld", {static_cast<long>(line->m_functionCode)}));
    else
        removeContextItem("Nav/Object");
    if (line->m_partNo.empty())
        removeContextItem("Nav/PartNum");
    else
        setContextItem("Nav/PartNum", withoutLeadingX(line->m_partNo));
    if (PictureLoaded()) {
        Viewer().SetAllHotspotStates(1);
        if (!line->m_position.empty())
            Viewer().SetHotspotState(line->m_position, 2);
    }
}

// Maximising stretches the viewer to the tab bar's right and bottom edges and hides the tabs and
// every pane. Restoring ends the viewer 4 px before the tab bar (viewer left 8, tabs left 400
// gives width 388) and shows the current tab's pane, using tab 0 when none is current.
void CPartsPageIllustration::OnSetViewerSize(bool maximise)
{
    QWidget* viewer = GetDlgItem(kIllViewerId);
    if (!viewer || !m_tabs)
        return;
    const bool current = isActivePage();
    if (current)
        setUpdatesEnabled(false);
    const QRect v = viewer->geometry();
    const QRect t = m_tabs->geometry();
    if (maximise) {
        viewer->setGeometry(v.left(), v.top(), t.left() + t.width() - v.left(), t.top() + t.height() - v.top());
        if (Viewer().widget())
            Viewer().SetSizeButtonVisibility(true, true);
        m_tabs->hide();
        ShowPane(-1);
        m_viewerMaximised = true;
    } else {
        viewer->setGeometry(v.left(), v.top(), std::max(0, t.left() - v.left() - 4), v.height());
        if (Viewer().widget())
            Viewer().SetSizeButtonVisibility(false, true);
        m_tabs->show();
        // The tab bar takes focus only when nothing in the application has it.
        if (!QApplication::focusWidget())
            m_tabs->setFocus();
        if (m_tabs->currentIndex() < 0)
            m_tabs->setCurrentIndex(0);
        ShowPane(m_tabs->currentIndex());
        m_viewerMaximised = false;
    }
    if (current)
        setUpdatesEnabled(true);
    update();
}

// --- Mouse, menus and going back ---

void CPartsPageIllustration::OnRightMouseClick(long x, long y)
{
    // The current pane is focused first, and the menu opens at the viewer's event point mapped
    // from page to screen coordinates.
    FocusSelectedPane();
    showContextMenu(1006, mapToGlobal(QPoint(static_cast<int>(x), static_cast<int>(y))));
}

void CPartsPageIllustration::mouseReleaseEvent(QMouseEvent* event)
{
    CKVOPage::mouseReleaseEvent(event);
    // A right-button release elsewhere on the page opens a different host menu than the viewer's.
    if (event->button() == Qt::RightButton)
        showContextMenu(1005, event->globalPosition().toPoint());
}

void CPartsPageIllustration::showContextMenu(std::uint32_t menuId, const QPoint& globalPos)
{
    if (!m_host.contextMenu)
        return;
    if (QMenu* menu = m_host.contextMenu(menuId, this)) {
        // The host builds the menu; WA_DeleteOnClose frees it once the popup closes. There is no
        // menu when the callback is missing or returns null.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(globalPos);
    }
}

void CPartsPageIllustration::showAllLines()
{
    if (m_host.switchFilterOff)
        m_host.switchFilterOff();
    // After the host switches the filter off, this page runs its own QS_FILTER_CHANGED handling
    // directly: the notes are saved and the section reloaded.
    onQuerySiblings(QS_FILTER_CHANGED, {});
}

bool CPartsPageIllustration::CanGoBack() const
{
    // A section jump sets m_backSection and an exchange jump sets m_locationText; GoBack prefers
    // the section target.
    return m_backSection > 0 || !m_locationText.empty();
}

bool CPartsPageIllustration::GoBack()
{
    if (m_backSection > 0) {
        // The content page follows a line's reference fields for this query: they name the place
        // the user came from, while the rest of the line lets the illustration page find it there.
        CKVOTextline back = m_currentLine;
        back.m_groupRef = m_backGroup;
        back.m_sectionRef = m_backSection;
        // The back target is used up before the query, so one GoBack undoes one jump.
        m_backGroup = m_backSection = -1;
        querySiblings(QS_GOTO_OBJECT_SAME_VEHICLE, &back);
        return true;
    }
    if (!m_locationText.empty()) {
        // Cleared explicitly because a moved-from string is left valid but unspecified.
        const std::string location = std::move(m_locationText);
        m_locationText.clear();
        querySiblings(QS_GOTO_PART_LOCATION, location);
        return true;
    }
    return false;
}

// --- Current line and focus ---

void CPartsPageIllustration::ClearCurrentLine()
{
    // Forgets both back targets; m_currentLine is left as it is.
    m_locationText.clear();
    m_backGroup = m_backSection = -1;
}

int CPartsPageIllustration::SelectedLineIndex() const
{
    return selectedIndexOf(m_list);
}

int CPartsPageIllustration::CurrentPaneIndex() const
{
    // -1 on the notes tab or without a tab bar; otherwise the selected row of that tab's list.
    const int tab = m_tabs ? m_tabs->currentIndex() : -1;
    if (tab == 0)
        return selectedIndexOf(m_list);
    if (tab == 1)
        return selectedIndexOf(m_pickPane);
    return -1;
}

void CPartsPageIllustration::FocusSelectedPane()
{
    // On the notes tab, focus goes to the section-note entry.
    const int tab = m_tabs ? m_tabs->currentIndex() : -1;
    if (tab == 0 && m_list)
        m_list->setFocus();
    else if (tab == 1 && m_pickPane)
        m_pickPane->setFocus();
    else if (tab == 2)
        if (QWidget* entry = GetDlgItem(kIllSectionEntryId))
            entry->setFocus();
}

void CPartsPageIllustration::OnTabChanged(int index)
{
    // On a switch to the part-lines tab, an empty user-note buffer clears the selected line's
    // stored note and re-heights its row. A non-empty buffer re-marks the lines that have notes.
    if (index == 0 && m_userNote && m_list) {
        const int selected = SelectedLineIndex();
        CKVOTextline* line = Line(selected);
        if (m_userNote->m_text.empty() && line && !line->m_userNote.empty()) {
            line->m_userNote.clear();
            m_list->SetItemHeight(selected);
        }
        if (!m_userNote->m_text.empty())
            MarkUserNoteLines();
    }
    ShowPane(index);
}

bool CPartsPageIllustration::eventFilter(QObject* watched, QEvent* event)
{
    // Arrow and page keys on the tab bar move focus into the pane and are consumed.
    if (watched == m_tabs && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_PageUp || key == Qt::Key_PageDown || key == Qt::Key_Up || key == Qt::Key_Down) {
            FocusSelectedPane();
            return true;
        }
    }
    if (m_list && watched == m_list->viewport() && event->type() == QEvent::MouseButtonPress)
        m_selectionChangesAtPress = m_selectionChanges;
    // Delete in the pick pane removes the selected entries and is consumed.
    if (watched == m_pickPane && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        RemoveSelectedPickEntries();
        return true;
    }
    // Whichever note entry loses focus, both notes are saved and then reloaded.
    if (event->type() == QEvent::FocusOut &&
        (watched == GetDlgItem(kIllSectionEntryId) || watched == GetDlgItem(kIllUserEntryId))) {
        SaveUserNoteEntry();
        SaveSectionNoteEntry();
        LoadNotes();
    }
    return CKVOPage::eventFilter(watched, event);
}

// --- Messages from the other pages ---

long CPartsPageIllustration::onQuerySiblings(int code, const QueryArg& arg)
{
    // Returns 1 for a section or filter change, GoToLine's result for a go-to-object, and 0
    // otherwise. A vehicle change hides every pane, a reset shows the part lines; both clear the
    // page.
    switch (code) {
    case QS_VEHICLE_CHANGED:
        ShowPane(-1);
        ClearAll();
        return 0;
    case QS_VEHICLE_RESET:
        ShowPane(0);
        ClearAll();
        return 0;
    case QS_SECTION_SELECTED:
    case QS_FILTER_CHANGED:
        // The notes are saved before LoadSection, because its ClearAll empties both entries.
        SaveUserNoteEntry();
        SaveSectionNoteEntry();
        LoadNotes();
        LoadSection();
        return 1;
    case QS_RELOAD: Reload(); return 0;
    case QS_PICKLIST_RELOADED:
        if (m_pickPane && m_pickPane->isVisible())
            m_pickPane->viewport()->update();
        return 0;
    case QS_GOTO_OBJECT:
    case QS_GOTO_OBJECT_SAME_VEHICLE:
        if (const auto* line = std::get_if<const CKVOTextline*>(&arg); line && *line)
            return GoToLine(**line);
        return 0;
    case QS_GOTO_NOTE:
        if (const auto* note = std::get_if<const CKVONote*>(&arg); note && *note)
            GoToNote(**note);
        return 0;
    case QS_GOTO_PART_LOCATION:
        if (isActivePage())
            update();
        return 0;
    case QS_NOTE_DELETED: {
        const auto* note = std::get_if<const CKVONote*>(&arg);
        OnNoteDeleted(note ? *note : nullptr);
        return 0;
    }
    case QS_PICKLIST_CHANGED:
    case QS_PICK_SELECTION_CHANGED: RefreshPickPane(); return 0;
    // A section step forgets the back target that OnGoToSection stored.
    case QS_STEP_SECTION: m_backGroup = m_backSection = -1; return 0;
    default: return 0;
    }
}

// Keeps the lines (and their check marks) while the section's pick items hold entries: each line is
// read again; otherwise the section is loaded anew.
void CPartsPageIllustration::Reload()
{
    CCatalogueDatabase* catalogue = GetCatalogueDatabase();
    // Falls back to a full LoadSection without section pick items, a catalogue or a list.
    if (!m_sectionItems || m_sectionItems->IsEmpty() || !catalogue || !m_list) {
        LoadSection();
        return;
    }
    for (int i = 0; i < m_list->Model().rowCount(); ++i)
        if (CKVOTextline* line = Line(i)) {
            // Each line is re-read in place, so the rows' pointers and check marks stay.
            catalogue->ReloadTextline(line);
            m_list->SetItemHeight(i);
        }
    if (m_list->isVisible())
        m_list->viewport()->update();
    if (const CPartsDoc* doc = GetDocument())
        m_headingText = doc->GetPageText();
    ShowHeading();
}

void CPartsPageIllustration::ShowHeading()
{
    if (!m_heading)
        return;
    m_heading->setText(QString::fromStdString(m_headingText));
    // The cursor goes to 0 so a long heading shows its start.
    m_heading->setCursorPosition(0);
}

void CPartsPageIllustration::OnGoToSection()
{
    const CKVOTextline* item = nullptr;
    // The source is the visible part list's selected line or the pick pane's caret entry.
    if (m_list && m_list->isVisible())
        item = Line(SelectedLineIndex());
    else if (m_pickPane && m_pickPane->isVisible())
        item = m_pickPane->Line(m_pickPane->GetCurrentIndex());
    CPartsDoc* doc = GetDocument();
    if (!item || !doc)
        return;
    // A line with both references jumps to the referenced section in the same vehicle. The current
    // group, section and line are remembered for GoBack. The target drops its line number and
    // position, and a non-zero reply shows kSectionNotShown.
    if (item->m_groupRef > 0 && item->m_sectionRef > 0) {
        m_currentLine = *item;
        m_backGroup = doc->GetGroup();
        m_backSection = doc->GetSection();
        CKVOTextline target = *item;
        target.m_group = item->m_groupRef;
        target.m_section = item->m_sectionRef;
        target.m_lineNo = -1;
        target.m_position.clear();
        if (querySiblings(QS_GOTO_OBJECT_SAME_VEHICLE, &target) != 0)
            vantor::messages::messageBoxId(ids::kSectionNotShown);
        return;
    }
    if (!item->m_exchange)
        return;
    // An exchange line instead remembers the vehicle caption as its back target and sends a
    // location text.
    m_backGroup = m_backSection = -1;
    m_locationText = m_host.vehicleCaption ? m_host.vehicleCaption() : std::string();
    std::string location;
    // Without an exchange catalogue and group, the text comes from the document: model "TOVI 740",
    // year 1990, group code "05" and function code 12 give "Exch. 740~1990~5~X0012".
    if (item->m_exchCatalogue < 1 || item->m_exchGroup < 1) {
        std::string model = doc->GetModelName();
        if (model.rfind("TOVI ", 0) == 0)
            model.erase(0, 5);
        location = "Exch. " + model + "~" + vantor::formatText("%d%s", {static_cast<int>(doc->GetModelYear()), "~"}) +
                   withoutLeadingZero(doc->GetGroupCode()) + "~" +
                   vantor::formatText("X%04d", {static_cast<int>(item->m_functionCode)});
    } else {
        CCatalogueDatabase* catalogue = GetCatalogueDatabase();
        std::string designation;
        if (catalogue)
            catalogue->GetGroupName(item->m_exchCatalogue, item->m_exchGroup, &designation, nullptr);
        // With them, it is the exchange catalogue's model name followed by " ~1990~", the
        // designation without its leading zero, "~" and the exchange section as four digits, such
        // as "0003".
        location = (catalogue ? catalogue->GetModelName(item->m_exchCatalogue) : std::string()) +
                   vantor::formatText(" %s%d%s", {"~", static_cast<int>(doc->GetModelYear()), "~"}) +
                   withoutLeadingZero(designation) + "~" +
                   vantor::formatText("%04d", {static_cast<int>(item->m_exchSection)});
    }
    querySiblings(QS_GOTO_PART_LOCATION, location);
}

// --- Layout ---

void CPartsPageIllustration::resizeEvent(QResizeEvent* event)
{
    CKVOPage::resizeEvent(event);
    // Sizes with a zero side are skipped.
    if (event->size().width() > 0 && event->size().height() > 0 && m_tabs)
        LayoutControls(event->size().width(), event->size().height());
}

void CPartsPageIllustration::LayoutControls(int cx, int cy)
{
    QWidget* button = GetDlgItem(kIllNotesButtonId);
    QWidget* viewer = GetDlgItem(kIllViewerId);
    if (!button || !viewer || !m_heading || !m_tabs || !m_list)
        return;
    // The first layout stores the template geometries; every later layout is computed from them.
    if (!m_layoutTaken) {
        m_layoutTaken = true;
        m_buttonRect = button->geometry();
        m_headingRect = m_heading->geometry();
        m_viewerRect = viewer->geometry();
        m_tabsRect = m_tabs->geometry();
        m_listRect = m_list->geometry();
    }
    const int bw = m_buttonRect.width(), bh = m_buttonRect.height();
    // The heading leaves room for two buttons plus 16 px. The notes button sits 4 px from the
    // right edge, and the show-all button 4 px to its left.
    m_heading->setGeometry(m_headingRect.left(), m_headingRect.top(), cx - 2 * bw - 16, m_headingRect.height());
    button->setGeometry(cx - 4 - bw, m_buttonRect.top(), bw, bh);
    if (m_showAll)
        m_showAll->setGeometry(cx - 8 - 2 * bw, m_buttonRect.top(), bw, bh);
    const int viewerWidth = m_viewerMaximised ? cx - m_viewerRect.left() - 4 : cx / 2;
    viewer->setGeometry(m_viewerRect.left(), m_viewerRect.top(), viewerWidth, cy - m_viewerRect.top() - 4);
    // Tabs start right of half the width: cx 1000 with viewer left 8 gives x0 508 and tab width
    // 488. The inner rectangle is 8 px inside, so the lists sit at 516 and are 472 wide.
    const int x0 = cx / 2 + m_viewerRect.left() + 4;
    m_tabs->setGeometry(x0, m_tabsRect.top(), cx - 4 - x0, cy - 4 - m_tabsRect.top());
    const QRect inner = QRect(QPoint(x0, m_tabsRect.top()), QPoint(cx - 4 - 1, cy - 4 - 1)).adjusted(8, 8, -8, -8);
    const int listHeight = cy - m_listRect.top() - 12;
    m_list->setGeometry(inner.left(), m_listRect.top(), inner.width(), listHeight);
    if (m_pickPane)
        m_pickPane->setGeometry(inner.left(), m_listRect.top(), inner.width(), listHeight);
    // The section caption, display and entry, then the user caption, display and entry, are
    // stacked at fixed offsets below the inner top, each with its own height.
    const struct {
        int id, offset, height;
    } notes[] = {{kIllSectionCaptionId, 20, 20}, {kIllSectionDisplayId, 44, 80}, {kIllSectionEntryId, 128, 24},
                 {kIllUserCaptionId, 186, 20},   {kIllUserDisplayId, 210, 80},   {kIllUserEntryId, 294, 24}};
    for (const auto& n : notes)
        if (QWidget* control = GetDlgItem(n.id))
            control->setGeometry(inner.left(), inner.top() + n.offset, inner.width(), n.height);
}

} // namespace kvo::ui
