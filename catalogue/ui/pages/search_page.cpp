/*
 * Runs catalogue searches by keyword, keyword in use, part number or new items, narrowed by the
 * model, year and group boxes, and lists the hits in a tree under model, group and section heading
 * lines. Controls and members are kept in step through m_dx: readControls copies the controls into
 * the members and showMembers copies them back. The boxes cascade from model to year to group, and
 * UpdateSearchButton decides whether Search may run. OnSearch pulls the hits from the database one
 * at a time, adds a heading for each place not yet in the shown-place sets, and pumps messages so
 * that Stop can end the walk. m_lines owns every line the tree points to, so the tree is always
 * emptied before those lines go.
 */
#include "pages/search_page.h"

#include "frame/app_busy.h"
#include "framework/resource_ids.h"
#include "lists/autocomplete_edit.h"
#include "framework/control_helpers.h"
#include "framework/fill_helpers.h"
#include "lists/part_tree_ctrl.h"
#include "dialogs/page_dialogs.h"
#include "framework/qt_string.h"

#include "base/format.h"
#include "core/catalogue_database.h"
#include "core/language_texts.h"
#include "core/model_map.h"
#include "core/parts_doc.h"
#include "core/search_records.h"
#include "core/textline.h"
#include "qtui/busy_cursor.h"
#include "qtui/pump.h"
#include "resources/string_ids.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QKeyEvent>
#include <QResizeEvent>

#include <chrono>
#include <cstdio>

namespace kvo::ui {

namespace {

// Identifiers of the template's controls as controls() looks them up; the radio group of search
// kinds is addressed by its literal value throughout.
constexpr int kKeywordEditId = 1098, kPartEditId = 1092, kResultsId = 1088;
constexpr int kModelComboId = 1054, kYearComboId = 1055, kGroupComboId = 1059;
constexpr int kStatusId = 1096, kSearchId = 1065, kStopId = 1099, kClearId = 1050, kHelpId = 57670;
constexpr int kListModeId = 1203, kFreeModeId = 1204;

// Loads the string resource and formats it with the count as its only argument; the search status
// texts are built this way.
std::string formatCount(std::uint32_t stringId, int count)
{
    return vantor::formatText(LoadString(stringId), {count});
}

} // namespace

// --- Keyword look-up ---

std::string KeywordLookupText(const std::string& keyword)
{
    // The work is done on code points, not UTF-8 bytes. The keyword is decoded, each of four code
    // points is swapped for another, and the text is encoded back to UTF-8. Every other character
    // passes through unchanged. fillKeywordList uses the result as the key for the database's
    // keyword look-up.
    QString text = QString::fromUtf8(keyword.data(), static_cast<qsizetype>(keyword.size()));
    for (QChar& c : text) {
        switch (c.unicode()) {
        case 0xC6: c = QChar(0xC4); break;
        case 0xD8: c = QChar(0xD6); break;
        case 0xE6: c = QChar(0xE4); break;
        case 0xF8: c = QChar(0xF6); break;
        default: break;
        }
    }
    return text.toStdString();
}

// --- Page set-up ---

CPartsPageSearch::CPartsPageSearch() : CKVOPage(kSearchPageTemplate), m_layout{kSearchId, kStopId, kClearId, kHelpId} {}

// The tree holds raw pointers into m_lines. It is emptied here, in the body, while those lines
// still exist, because members are destroyed only after the body has run.
CPartsPageSearch::~CPartsPageSearch()
{
    if (m_results)
        m_results->ResetTree();
}

// Swaps three template controls for the page's own widget types and keeps pointers to them. This
// runs before OnInitPage, which does nothing unless all three were created.
void CPartsPageSearch::PrepareTemplate(TemplateBuilder& builder)
{
    builder.substitute(kKeywordEditId, [this](const vantor::resources::DialogControl&, QWidget* parent) -> QWidget* {
        m_keywordEdit = new CAutoCompleteEdit(parent);
        return m_keywordEdit;
    });
    builder.substitute(kPartEditId, [this](const vantor::resources::DialogControl&, QWidget* parent) -> QWidget* {
        m_partEdit = new CAutoCompleteEdit(parent);
        return m_partEdit;
    });
    builder.substitute(kResultsId, [this](const vantor::resources::DialogControl&, QWidget* parent) -> QWidget* {
        m_results = new CPartTreeCtrl(parent);
        return m_results;
    });
}

void CPartsPageSearch::OnInitPage()
{
    if (!m_keywordEdit || !m_partEdit || !m_results)
        return;
    const ControlMap& c = controls();
    // Binds control identifiers to members: the radio entries store the index of the ticked
    // button, the index entries a combo's current index, and the text entries the control's text.
    m_dx = std::make_unique<DataExchange>(c);
    m_dx->radio(1090, m_kind)
        .text(kKeywordEditId, m_keyword)
        .radio(kListModeId, m_keywordMode)
        .text(kPartEditId, m_partNumber)
        .index(kModelComboId, m_modelIndex)
        .index(kYearComboId, m_yearIndex)
        .index(kGroupComboId, m_groupIndex)
        .text(kStatusId, m_status);

    auto* models = c.itemAs<QComboBox>(kModelComboId);
    // The callbacks refill the boxes that depend on a change (onModelChanged, then onYearChanged).
    // The last one only reads the controls and re-evaluates the Search button.
    SetUpVehicleCombos(models, c.itemAs<QComboBox>(kYearComboId), c.itemAs<QComboBox>(kGroupComboId),
                       GetCatalogueDatabase(), m_models,
                       {[this] { onModelChanged(); }, [this] { onYearChanged(); },
                        [this] {
                            readControls();
                            UpdateSearchButton();
                        }});

    if (QButtonGroup* kinds = c.radioGroup(1090))
        connect(kinds, &QButtonGroup::idClicked, this, [this](int id) { ChooseKind(id); });
    if (auto* listMode = c.itemAs<QAbstractButton>(kListModeId))
        connect(listMode, &QAbstractButton::clicked, this, [this] { onModeButton(true); });
    if (auto* freeMode = c.itemAs<QAbstractButton>(kFreeModeId))
        connect(freeMode, &QAbstractButton::clicked, this, [this] { onModeButton(false); });
    if (auto* search = c.itemAs<QAbstractButton>(kSearchId))
        connect(search, &QAbstractButton::clicked, this, [this] { OnSearch(); });
    if (auto* stop = c.itemAs<QAbstractButton>(kStopId))
        connect(stop, &QAbstractButton::clicked, this, [this] { OnStop(); });
    if (auto* clear = c.itemAs<QAbstractButton>(kClearId))
        connect(clear, &QAbstractButton::clicked, this, [this] { OnClear(); });
    // The flag tells whether the text came from choosing a list entry; onKeywordChanged then
    // leaves the list as it is.
    connect(m_keywordEdit, &CAutoCompleteEdit::textChangedByEdit, this,
            [this](bool fromList) { onKeywordChanged(fromList); });
    connect(m_partEdit, &CAutoCompleteEdit::textChangedByEdit, this, [this](bool) { onPartNumberChanged(); });
    // A double click opens only a hit's place; heading lines are skipped.
    connect(m_results, &CPartTreeCtrl::itemDoubleClicked, this, [this] {
        const CKVOTextline* line = selectedLine();
        if (line && !line->IsHeading)
            GoToHit();
    });
    // The filter handles the + and - keys on heading lines (see eventFilter).
    m_results->installEventFilter(this);

    // The page opens on the first kind (button 1090) and the keyword list mode (button 1203): the
    // template ticks none of its radio buttons, and a group read with none ticked gives -1.
    for (int group : {1090, kListModeId})
        if (QButtonGroup* buttons = c.radioGroup(group))
            if (QAbstractButton* first = buttons->button(0))
                first->setChecked(true);
    showSearchKind(0);
    // Writes the members into the controls with m_showing set, so the edits' change handlers that
    // this sets off do not read half-written controls back.
    showMembers();
    syncCombosWithDocument();
    // Each edit's list opens only from this many characters; onPartNumberChanged later moves the
    // part edit's minimum.
    m_keywordEdit->m_minLength = kKeywordListMinimum;
    m_partEdit->m_minLength = kPartNumberListMinimum;
    // A part-number entry reads "part number - description": the edit takes the part number.
    // Taking the description, as the keyword edit does, would search the description as a part
    // number whenever the focus leaves the edit with an entry chosen (Search moves it to Stop).
    m_partEdit->m_secondPart = false;

    m_results->SetBundle(GetLanguageBundle());
    m_results->CreateHeader();
    const int width = m_results->width();
    // Two fifths go to the first two columns and the rest to the usage column. For a width of 500:
    // 100, 100 and 300.
    const int fifth = static_cast<int>(width * 0.2);
    m_results->AddColumn(0, toQt(LoadString(ids::kPartNumberHeading)), fifth);
    m_results->AddColumn(1, toQt(LoadString(ids::kDescriptionHeading)), fifth);
    m_results->AddColumn(2, toQt(LoadString(ids::kUsageHeading)), width - 2 * fifth);
    // The default level for hit lines; OnSearch sets it to base + 2 for each search.
    m_results->SetLineLevel(2);
    // Stop stays disabled until a search runs.
    if (QWidget* stop = GetDlgItem(kStopId))
        stop->setEnabled(false);

    const CPartsDoc* doc = GetDocument();
    if (models) {
        // The second edition fixes the model box on the entry carrying that text and disables it;
        // otherwise the first entry is chosen.
        if (doc && doc->IsSecondEdition()) {
            ComboSetCurSel(models, ComboFindString(models, -1, QStringLiteral("ACCE.")));
            models->setEnabled(false);
        } else {
            ComboSetCurSel(models, 0);
        }
    }
    // Fills the year and group boxes for the model now chosen.
    onModelChanged();
}

// --- Page state and commands ---

bool CPartsPageSearch::onSetActive()
{
    // Each time the page is shown, the model and year boxes are matched again to the document, and
    // the focus goes to the results when there are any.
    const bool result = CKVOPage::onSetActive();
    syncCombosWithDocument();
    if (m_results && m_results->Model().rowCount() > 0)
        m_results->setFocus();
    return result;
}

void CPartsPageSearch::readControls()
{
    // Writing the members to the controls raises the edits' change handlers, which read the
    // controls: they must not read back what is only half written.
    if (m_dx && !m_showing)
        m_dx->readControls();
}

void CPartsPageSearch::showMembers()
{
    if (!m_dx)
        return;
    m_showing = true;
    m_dx->showMembers();
    m_showing = false;
}

// One entry per row the results model reports, in row order. The answer is true even when the list
// is empty.
bool CPartsPageSearch::GetItems(std::vector<const CObject*>& items)
{
    items.clear();
    if (m_results)
        for (int i = 0; i < m_results->Model().rowCount(); ++i)
            items.push_back(m_results->ItemData(i));
    return true;
}

bool CPartsPageSearch::CanPrint() const
{
    return m_results && m_results->Model().rowCount() > 0;
}

// The line at the tree's current index; null only when there is no tree.
CKVOTextline* CPartsPageSearch::selectedLine() const
{
    return m_results ? m_results->Line(m_results->GetCurrentIndex()) : nullptr;
}

// The _UI messages answer whether a command is enabled: details for any selected line,
// go-to-section only for a hit (not a heading).
long CPartsPageSearch::OnPageMessage(int message, long wParam)
{
    switch (message) {
    case WM_APP_DETAILS: ShowDetails(); return 1;
    case WM_APP_DETAILS_UI: return selectedLine() != nullptr;
    case WM_APP_GOTO_SECTION: GoToHit(); return 1;
    case WM_APP_GOTO_SECTION_UI: {
        const CKVOTextline* line = selectedLine();
        return line && !line->IsHeading;
    }
    default: return CKVOPage::OnPageMessage(message, wParam);
    }
}

// Index 0 or below means no model: the result is null and OnSearch passes model number -1.
const CModelRecord* CPartsPageSearch::chosenModel() const
{
    const auto* models = controls().itemAs<QComboBox>(kModelComboId);
    return models && m_modelIndex > 0 ? ModelOfEntry(models, m_modelIndex, m_models) : nullptr;
}

// The group entry's item data is an index into m_groups. Data outside that vector gives null; with
// two groups stored, data 3 gives null.
const CGroupRecord* CPartsPageSearch::chosenGroup() const
{
    const auto* groups = controls().itemAs<QComboBox>(kGroupComboId);
    if (!groups || m_groupIndex <= 0)
        return nullptr;
    const qint64 at = ComboGetItemData(groups, m_groupIndex);
    return at >= 0 && at < static_cast<qint64>(m_groups.size()) ? m_groups[static_cast<std::size_t>(at)].get()
                                                                : nullptr;
}

// --- Search kinds and inputs ---

void CPartsPageSearch::showSearchKind(int shown)
{
    // shown 0 shows the keyword edit and its mode buttons, 1 the part-number edit. 2 hides both
    // edits and disables the year and group boxes; ChooseKind uses 2 past the part-number kind.
    const ControlMap& c = controls();
    auto show = [&](int id, bool visible) {
        if (QWidget* w = c.item(id))
            w->setVisible(visible);
    };
    auto enable = [&](int id, bool enabled) {
        if (QWidget* w = c.item(id))
            w->setEnabled(enabled);
    };
    show(kKeywordEditId, shown == 0);
    show(kPartEditId, shown == 1);
    show(kListModeId, shown == 0);
    show(kFreeModeId, shown == 0);
    enable(kYearComboId, shown != 2);
    enable(kGroupComboId, shown != 2);
    // The focus moves only while the page is visible, so setting the page up does not take the
    // focus.
    if (shown == 0 && m_keywordEdit && isVisible())
        m_keywordEdit->setFocus();
    if (shown == 1 && m_partEdit && isVisible())
        m_partEdit->setFocus();
    readControls();
    UpdateSearchButton();
}

void CPartsPageSearch::ChooseKind(int kind)
{
    if (!m_keywordEdit || !m_partEdit)
        return;
    // The button is ticked here so that calls from OnClear and SearchFor leave the radio group
    // matching the kind. setChecked does not emit idClicked, so this does not call ChooseKind
    // again.
    if (QButtonGroup* kinds = controls().radioGroup(1090))
        if (QAbstractButton* button = kinds->button(kind); button && !button->isChecked())
            button->setChecked(true);
    readControls();
    // Both keyword kinds end here. The list is refilled because the look-up depends on whether the
    // in-use kind is chosen, and the keyword list works only in list mode (m_keywordMode 0).
    if (kind <= kSearchKeyword) {
        m_partEdit->Reset();
        onKeywordChanged(false);
        m_keywordEdit->m_enabled = m_keywordMode == 0;
        m_partEdit->m_enabled = false;
        showSearchKind(0);
    } else if (kind == kSearchPartNumber) {
        m_keywordEdit->Reset();
        m_partEdit->m_enabled = true;
        m_keywordEdit->m_enabled = false;
        showSearchKind(1);
    } else {
        m_keywordEdit->m_enabled = false;
        m_partEdit->m_enabled = false;
        showSearchKind(2);
    }
}

void CPartsPageSearch::onModeButton(bool listMode)
{
    // Switching to list mode empties the typed text. The controls are read afterwards, so
    // m_keywordMode picks up the button just clicked before the list is enabled or disabled.
    if (listMode && m_keywordEdit)
        m_keywordEdit->clear();
    readControls();
    UpdateSearchButton();
    if (m_keywordEdit) {
        m_keywordEdit->Reset();
        m_keywordEdit->m_enabled = m_keywordMode == 0;
    }
}

void CPartsPageSearch::onKeywordChanged(bool fromList)
{
    readControls();
    const QString keyword = toQt(m_keyword);
    // The list is refilled only in list mode, with at least the minimum length, no space in the
    // keyword, and not when the change came from choosing an entry.
    if (m_keywordMode == 0 && keyword.size() >= kKeywordListMinimum && !keyword.contains(QLatin1Char(' ')) &&
        !fromList) {
        vantor::qtui::BusyCursor wait;
        fillKeywordList();
    }
    UpdateSearchButton();
}

// Rebuilds the keyword list as "keyword - description" entries, each carrying its description
// number as data, which OnSearch reads back from the chosen entry. Returns whether any keyword
// matched.
bool CPartsPageSearch::fillKeywordList()
{
    CCatalogueDatabase* db = GetCatalogueDatabase();
    if (!db || !m_keywordEdit)
        return false;
    CAutoCompleteList* list = m_keywordEdit->GetList();
    m_keywordEdit->Reset();
    CKeywordRecord record;
    record.m_keyword = KeywordLookupText(m_keyword);
    bool found = db->FindFirstKeyword(&record, m_kind == kSearchKeywordInUse);
    const bool any = found;
    for (; found; found = db->FindNextKeyword(&record))
        list->AddEntry(toQt(record.m_keyword + " - " + record.m_description), record.m_descriptionNo);
    return any;
}

void CPartsPageSearch::onPartNumberChanged()
{
    if (!m_partEdit)
        return;
    const QString text = m_partEdit->text();
    if (text.size() >= kPartNumberListMinimum && m_partEdit->m_enabled) {
        const int count = fillPartNumberList();
        // With 14 matches for "12345", the minimum becomes 6 and the list stays hidden until the
        // sixth character. With 1 to 10 matches, the minimum is the current length and the list
        // opens if the edit has the focus. With none, the minimum is left as it is.
        if (count >= 11) {
            // Too many to choose from: the list stays closed until one more character is typed.
            m_partEdit->m_minLength = static_cast<int>(text.size()) + 1;
            m_partEdit->HideList();
        } else if (count > 0) {
            m_partEdit->m_minLength = static_cast<int>(text.size());
            if (m_partEdit->hasFocus())
                m_partEdit->ShowList();
        }
    }
    readControls();
    UpdateSearchButton();
}

int CPartsPageSearch::fillPartNumberList()
{
    CCatalogueDatabase* db = GetCatalogueDatabase();
    if (!db)
        return 0;
    // The edit's text is used rather than m_partNumber, which is read from the controls only
    // afterwards. Entries read "part number - description", the first one is preselected, and the
    // count is returned.
    CAutoCompleteList* list = m_partEdit->GetList();
    m_partEdit->Reset();
    CPartNumberRecord record;
    record.m_partNo = m_partEdit->text().toStdString();
    for (bool found = db->FindPartNumber(&record); found; found = db->FindNextPartNumber(&record))
        list->AddEntry(toQt(record.m_partNo + " - " + record.m_description));
    list->SetCurSel(list->count() > 0 ? 0 : -1);
    return list->count();
}

// --- Vehicle boxes ---

bool CPartsPageSearch::UpdateSearchButton()
{
    // Search is enabled only when the app is not busy, no search is running and all three boxes
    // have a selection; after that the rule depends on the kind. The result is returned as well,
    // and OnSearch and SearchFor rely on it.
    auto* search = controls().itemAs<QAbstractButton>(kSearchId);
    const CPartsDoc* doc = GetDocument();
    bool enabled = !IsAppBusy() && !m_searching;
    for (int id : {kModelComboId, kYearComboId, kGroupComboId})
        if (const auto* combo = controls().itemAs<QComboBox>(id); !combo || ComboGetCurSel(combo) < 0)
            enabled = false;
    if (enabled) {
        const auto keywordLength = m_keywordEdit ? m_keywordEdit->text().size() : 0;
        const auto partLength = m_partEdit ? m_partEdit->text().size() : 0;
        auto entries = [](const CAutoCompleteEdit* edit) {
            return edit && edit->ExistingList() ? edit->ExistingList()->count() : 0;
        };
        const CCatalogueDatabase* db = GetCatalogueDatabase();
        switch (m_kind) {
        case kSearchKeywordInUse:
        case kSearchKeyword:
            // The keyword needs the minimum length and, in list mode, at least one list entry.
            enabled = keywordLength >= kKeywordListMinimum && (m_keywordMode != 0 || entries(m_keywordEdit) > 0);
            break;
        case kSearchPartNumber:
            // In equivalents mode, seven characters enable Search even with no list entry, because
            // OnSearch then tries an equivalent part number.
            enabled = (partLength >= kPartNumberListMinimum && entries(m_partEdit) > 0) ||
                      (db && db->GetEquivalentsMode() != 0 && partLength >= 7);
            break;
        // New items need the second edition or a chosen model, matching the catalogue OnSearch
        // gives that search.
        case kSearchNewItems: enabled = (doc && doc->IsSecondEdition()) || m_modelIndex > 0; break;
        default: enabled = false;
        }
    }
    if (search)
        search->setEnabled(enabled);
    return enabled;
}

void CPartsPageSearch::onModelChanged()
{
    auto* years = controls().itemAs<QComboBox>(kYearComboId);
    auto* groups = controls().itemAs<QComboBox>(kGroupComboId);
    if (!years || !groups)
        return;
    // Both boxes go back to ResetToAll's content and m_groups is dropped before the model's years
    // are added. The document's current year is passed to AddModelYears.
    readControls();
    ResetToAll(years);
    ResetToAll(groups);
    m_groups.clear();
    const CPartsDoc* doc = GetDocument();
    AddModelYears(years, m_modelIndex, chosenModel(), m_models, doc ? doc->GetCurrentYear() : 0);
    ComboSetCurSel(years, 0);
    onYearChanged();
    ComboSetCurSel(years, 0);
    readControls();
    UpdateSearchButton();
}

void CPartsPageSearch::onYearChanged()
{
    auto* groups = controls().itemAs<QComboBox>(kGroupComboId);
    if (!groups)
        return;
    readControls();
    // Groups are rebuilt on every year change, although fillGroupCombo chooses them by catalogue
    // only.
    ResetToAll(groups);
    m_groups.clear();
    fillGroupCombo();
    ComboSetCurSel(groups, 0);
    readControls();
    UpdateSearchButton();
}

void CPartsPageSearch::fillGroupCombo()
{
    auto* groups = controls().itemAs<QComboBox>(kGroupComboId);
    CCatalogueDatabase* db = GetCatalogueDatabase();
    const CPartsDoc* doc = GetDocument();
    if (!groups || !db)
        return;
    // The chosen model's own groups, as the administration page lists them.
    std::int16_t catalogue = 0;
    // The second edition always uses catalogue 5, as OnSearch does for new items. With no model
    // chosen, the catalogue stays 0.
    if (doc && doc->IsSecondEdition())
        catalogue = 5;
    else if (const CModelRecord* model = chosenModel())
        catalogue = model->m_modelNo;
    FillGroupCombo(groups, *db, catalogue, m_groups);
}

void CPartsPageSearch::syncCombosWithDocument()
{
    auto* models = controls().itemAs<QComboBox>(kModelComboId);
    auto* years = controls().itemAs<QComboBox>(kYearComboId);
    const CPartsDoc* doc = GetDocument();
    if (!models || !years || !doc)
        return;
    // In the first edition the document's model name is selected, and if it is not found the boxes
    // stay as they are. Without a name, the model goes back to the first entry. The year is
    // matched after the model, since onModelChanged refills the years. In the second edition the
    // year is only reset to the first entry.
    const bool first = !doc->IsSecondEdition();
    if (first && !doc->GetModelName().empty()) {
        if (ComboSelectString(models, -1, toQt(doc->GetModelName())) >= 0)
            onModelChanged();
    } else if (first && ComboGetCurSel(models) != 0) {
        ComboSetCurSel(models, 0);
        onModelChanged();
    }
    if (first && !doc->GetModelYearText().empty()) {
        if (SelectModelYear(years, doc->GetModelYear()) >= 0)
            onYearChanged();
    } else if (ComboGetCurSel(years) != 0) {
        ComboSetCurSel(years, 0);
        onYearChanged();
    }
    readControls();
    UpdateSearchButton();
}

// --- Results ---

void CPartsPageSearch::clearResults()
{
    if (!m_results)
        return;
    // Repaints are held off during the reset. The tree is emptied before m_lines, because it
    // points into those lines.
    m_results->setUpdatesEnabled(false);
    m_results->ResetTree();
    m_lines.clear();
    m_catalogues.clear();
    m_groupsShown.clear();
    m_sectionsShown.clear();
    m_hits = 0;
    m_results->setUpdatesEnabled(true);
    readControls();
    UpdateSearchButton();
}

void CPartsPageSearch::appendEntry(std::unique_ptr<CKVOTextline> line, int level, bool newPlace)
{
    // Records the hit's place in all three shown-place sets, so no later hit in that place gets a
    // heading again. The tree receives the raw pointer and m_lines takes ownership.
    if (newPlace) {
        m_catalogues.insert({line->m_catalogue, -1, -1});
        m_groupsShown.insert({line->m_catalogue, line->m_group, -1});
        m_sectionsShown.insert({line->m_catalogue, line->m_group, line->m_section});
    }
    const int index = m_results->AddLine(line.get());
    m_results->SetItemLevel(index, level);
    m_lines.push_back(std::move(line));
}

bool CPartsPageSearch::addModelHeader(const CKVOTextline& hit, int level)
{
    // At most one model heading per catalogue, keyed as {catalogue, -1, -1}. Returns true only
    // when a heading was added; OnSearch uses that to repaint.
    if (m_catalogues.count({hit.m_catalogue, -1, -1}))
        return false;
    auto header = std::make_unique<CKVOTextline>();
    header->IsHeading = 1;
    header->m_catalogue = hit.m_catalogue;
    header->m_group = 0;
    header->m_section = 0;
    header->m_lineNo = 0;
    if (CCatalogueDatabase* db = GetCatalogueDatabase())
        header->m_description = db->GetModelNameWithYears(hit.m_catalogue);
    // Only the catalogue is known at this level: the group and section values stay open.
    m_catalogues.insert({hit.m_catalogue, -1, -1});
    const int index = m_results->AddLine(header.get());
    m_results->SetItemLevel(index, level);
    m_lines.push_back(std::move(header));
    return true;
}

std::string CPartsPageSearch::groupText(const CKVOTextline& hit)
{
    std::string name, description;
    CCatalogueDatabase* db = GetCatalogueDatabase();
    // The database's group name, formatted through GroupDesignation, followed by its description;
    // without it, the name the hit carries.
    if (db && db->GetGroupName(hit.m_catalogue, hit.m_group, &name, &description))
        return GroupDesignation(name) + " " + description;
    return hit.m_groupName;
}

bool CPartsPageSearch::addGroupHeader(const CKVOTextline& hit, int level)
{
    // At most one heading per catalogue and group; the catalogue is marked as seen too.
    if (m_groupsShown.count({hit.m_catalogue, hit.m_group, -1}))
        return false;
    auto header = std::make_unique<CKVOTextline>();
    header->IsHeading = 1;
    header->m_catalogue = hit.m_catalogue;
    header->m_group = hit.m_group;
    header->m_groupName = hit.m_groupName;
    header->m_section = 0;
    header->m_lineNo = 0;
    header->m_description = groupText(hit);
    m_catalogues.insert({hit.m_catalogue, -1, -1});
    m_groupsShown.insert({hit.m_catalogue, hit.m_group, -1});
    const int index = m_results->AddLine(header.get());
    m_results->SetItemLevel(index, level);
    m_lines.push_back(std::move(header));
    return true;
}

std::string CPartsPageSearch::sectionText(const CKVOTextline& hit, int year)
{
    char number[16];
    // The section number is padded to four digits (section 7 gives "0007"). When there is no
    // database or the section is not found, the heading is just that number.
    std::snprintf(number, sizeof number, "%04d", static_cast<int>(hit.m_section));
    CCatalogueDatabase* db = GetCatalogueDatabase();
    if (!db)
        return number;
    // The hits come in section order, so the sections are read in one forward walk beside them.
    CSectionRecord section;
    section.m_catalogue = hit.m_catalogue;
    section.m_group = hit.m_group;
    section.m_section = hit.m_section;
    if (!db->FindHitSection(&section, static_cast<short>(year)))
        return number;
    return std::string(number) + " " + section.m_heading1 + "  " + section.m_heading2 + "     " + section.m_usage;
}

bool CPartsPageSearch::addSectionHeader(const CKVOTextline& hit, int level, int year)
{
    // At most one heading per catalogue, group and section; the year is passed on for the section
    // look-up.
    if (m_sectionsShown.count({hit.m_catalogue, hit.m_group, hit.m_section}))
        return false;
    auto header = std::make_unique<CKVOTextline>();
    header->IsHeading = 1;
    header->m_catalogue = hit.m_catalogue;
    header->m_group = hit.m_group;
    header->m_groupName = hit.m_groupName;
    header->m_section = hit.m_section;
    header->m_lineNo = 0;
    header->m_description = sectionText(hit, year);
    m_catalogues.insert({hit.m_catalogue, -1, -1});
    m_groupsShown.insert({hit.m_catalogue, hit.m_group, -1});
    m_sectionsShown.insert({hit.m_catalogue, hit.m_group, hit.m_section});
    const int index = m_results->AddLine(header.get());
    m_results->SetItemLevel(index, level);
    m_lines.push_back(std::move(header));
    return true;
}

// --- Searching ---

void CPartsPageSearch::OnSearch()
{
    if (m_keywordEdit)
        m_keywordEdit->HideList();
    if (m_partEdit)
        m_partEdit->HideList();
    CCatalogueDatabase* db = GetCatalogueDatabase();
    // Nothing happens while the results tree has the focus, when the Search rule says no, or
    // without a database. Otherwise Search is disabled and Stop enabled and focused, and m_stop is
    // cleared, since it is checked after each pump below.
    if (!m_results || m_results->hasFocus() || !UpdateSearchButton() || !db)
        return;
    readControls();
    clearResults();
    auto* search = controls().itemAs<QAbstractButton>(kSearchId);
    auto* stop = controls().itemAs<QAbstractButton>(kStopId);
    if (search)
        search->setEnabled(false);
    if (stop) {
        stop->setEnabled(true);
        stop->setFocus();
    }
    m_stop = false;
    m_searching = true;
    update();

    const CPartsDoc* doc = GetDocument();
    const bool second = doc && doc->IsSecondEdition();
    const CModelRecord* model = chosenModel();
    const CGroupRecord* group = chosenGroup();
    const auto* years = controls().itemAs<QComboBox>(kYearComboId);
    const short modelNo = model ? model->m_modelNo : -1;
    // The year is the chosen entry's item data and the group its record's number. Either is -1
    // when nothing is chosen or the kind is new items.
    const short year = m_kind != kSearchNewItems && m_yearIndex > 0 && years
                           ? static_cast<short>(ComboGetItemData(years, m_yearIndex))
                           : -1;
    const short groupNo = m_kind != kSearchNewItems && group ? group->m_group : -1;

    m_status = LoadString(ids::kSearching);
    showMembers();
    auto hit = std::make_unique<CKVOTextline>();
    bool found = false;
    switch (m_kind) {
    case kSearchKeywordInUse:
    case kSearchKeyword: {
        const CAutoCompleteList* list = m_keywordEdit ? m_keywordEdit->ExistingList() : nullptr;
        const int chosen = list ? list->GetCurSel() : -1;
        const qint64 descriptionNo = chosen >= 0 ? list->EntryData(chosen) : 0;
        // In list mode with a chosen entry, the search goes by that entry's description number. In
        // free mode, or with no entry chosen (data 0), it goes by the keyword text.
        if (m_keywordMode == 0 && descriptionNo > 0)
            found = db->SearchByDescriptionNo(hit.get(), modelNo, year, groupNo, static_cast<long>(descriptionNo));
        else
            found =
                db->SearchByDescription(hit.get(), modelNo, year, groupNo, m_keyword, m_kind == kSearchKeywordInUse);
        break;
    }
    case kSearchPartNumber:
        found = db->SearchByPartNumber(hit.get(), modelNo, year, groupNo, m_partNumber, false);
        // When the direct search finds nothing and equivalents mode is on, it is retried once with
        // the equivalent part number, if one exists.
        if (!found && db->GetEquivalentsMode() != 0) {
            const std::string equivalent = db->FindEquivalent(m_partNumber);
            if (!equivalent.empty())
                found = db->SearchByPartNumber(hit.get(), modelNo, year, groupNo, equivalent, false);
        }
        break;
    case kSearchNewItems:
        hit->m_catalogue = second ? 5 : modelNo;
        found = db->GetFirstNewItemLine(hit.get());
        break;
    default: break;
    }

    // Nothing found: the searching flag, status, Search button and Stop button return to idle.
    if (!found) {
        m_searching = false;
        m_status = LoadString(ids::kNothingFound);
        showMembers();
        UpdateSearchButton();
        if (stop)
            stop->setEnabled(false);
        return;
    }

    m_status = LoadString(ids::kListing);
    showMembers();
    bool stopped = false;
    {
        AppBusyScope busy;
        m_results->SetBusy(true);
        m_results->setUpdatesEnabled(false);
        // With a model and a year chosen (first edition), base is 0: groups sit at level 0,
        // sections at 1 and hits at 2, with no model headings. Otherwise base is 1 and model
        // headings take level 0, except in the second edition, where none are added.
        const bool modelAndYear = !second && modelNo >= 0 && year >= 0;
        const int base = modelAndYear ? 0 : 1;
        m_results->SetLineLevel(base + 2);
        const CKVOTextline* previous = nullptr;
        auto lastPump = std::chrono::steady_clock::now();
        // After appendEntry takes the hit, hit is null. It gets a new line only when the database
        // reports another, so the loop ends after the last one. previous stays valid because
        // m_lines owns the line it points to.
        while (hit) {
            // A hit in the section of the hit before it needs no heading.
            const bool samePlace = previous && previous->m_catalogue == hit->m_catalogue &&
                                   previous->m_group == hit->m_group && previous->m_section == hit->m_section;
            bool headerAdded = false;
            if (!samePlace) {
                if (!second && !modelAndYear)
                    headerAdded |= addModelHeader(*hit, 0);
                headerAdded |= addGroupHeader(*hit, base);
                headerAdded |= addSectionHeader(*hit, base + 1, year);
            }
            previous = hit.get();
            appendEntry(std::move(hit), base + 2, !samePlace);
            ++m_hits;
            auto next = std::make_unique<CKVOTextline>();
            const bool more =
                m_kind == kSearchNewItems ? db->GetNextNewItemLine(next.get()) : db->GetNextSearchResult(next.get());
            if (more)
                hit = std::move(next);
            // Every kSearchRedrawEvery hits, the status shows the count found so far and the tree
            // is repainted, including its viewport when a heading was added.
            if (m_hits % kSearchRedrawEvery == 0) {
                m_status = formatCount(ids::kFoundSoFar, m_hits);
                showMembers();
                m_results->setUpdatesEnabled(true);
                if (headerAdded)
                    m_results->viewport()->update();
                update();
            }
            // The messages are pumped at the end of every batch, and within a batch once the pump
            // interval has passed, so that Stop ends the search within one batch and a slow
            // stretch of hits still keeps the windows alive.
            const auto now = std::chrono::steady_clock::now();
            if (m_hits % kSearchRedrawEvery == 0 || now - lastPump >= kSearchPumpInterval) {
                lastPump = now;
                // A false return from the pump is treated like Stop.
                if (!vantor::qtui::PumpMessages())
                    m_stop = true;
            }
            // A stop counts only while another hit is pending; a stop that arrives after the last
            // hit still reports a complete search.
            if (m_stop && hit) {
                stopped = true;
                hit.reset();
            }
        }
        m_results->SetBusy(false);
        m_results->setUpdatesEnabled(true);
    }
    m_searching = false;
    update();
    m_status = formatCount(stopped ? ids::kSearchStopped : ids::kSearchComplete, m_hits);
    showMembers();
    // The focus goes to the results when there are rows, or else back to the keyword edit.
    if (m_results->Model().rowCount() > 0)
        m_results->setFocus();
    else if (m_keywordEdit)
        m_keywordEdit->setFocus();
    UpdateSearchButton();
    if (stop)
        stop->setEnabled(false);
}

void CPartsPageSearch::OnClear()
{
    // Resets the members and writes them to the controls, then picks the first kind and refills
    // the year and group boxes. The results list is left as it is.
    m_kind = 0;
    m_keyword.clear();
    m_partNumber.clear();
    m_keywordMode = 0;
    if (m_keywordEdit)
        m_keywordEdit->Reset();
    if (m_partEdit)
        m_partEdit->Reset();
    m_modelIndex = m_yearIndex = m_groupIndex = 0;
    m_status.clear();
    showMembers();
    ChooseKind(0);
    onModelChanged();
}

bool CPartsPageSearch::SearchFor(int kind, const std::string& text)
{
    // Runs a search for a kind and text given by other code. Kinds outside the range are refused.
    // Returns false when the Search rule refuses, and true once OnSearch has run, even when it
    // found nothing.
    if (!m_keywordEdit || !m_partEdit || kind < kSearchKeywordInUse || kind > kSearchNewItems)
        return false;
    OnClear();
    ChooseKind(kind);
    if (kind <= kSearchKeyword) {
        // Clicking emits clicked, so onModeButton(false) switches the keyword to free mode before
        // the text is set.
        if (auto* freeMode = controls().itemAs<QAbstractButton>(kFreeModeId))
            freeMode->click();
        m_keywordEdit->setText(toQt(text));
    } else if (kind == kSearchPartNumber) {
        m_partEdit->setText(toQt(text));
    }
    if (!UpdateSearchButton())
        return false;
    // The focus leaves the results tree first, because OnSearch does nothing while the tree has
    // the focus.
    if (QWidget* search = GetDlgItem(kSearchId))
        search->setFocus();
    OnSearch();
    return true;
}

// --- Hits, keys and layout ---

void CPartsPageSearch::GoToHit()
{
    const CKVOTextline* line = selectedLine();
    if (!line || line->IsHeading)
        return;
    vantor::qtui::BusyCursor wait;
    // A copy of the hit is passed to the sibling pages, not the pointer into m_lines.
    const CKVOTextline target = *line;
    querySiblings(QS_GOTO_OBJECT, &target);
}

void CPartsPageSearch::ShowDetails()
{
    if (const CKVOTextline* line = selectedLine())
        RunDetailsDialog(this, line->GetDetailsText());
}

void CPartsPageSearch::OnVKeyToItem(QWidget* list, long key)
{
    // Return on a heading expands or collapses it, unless the tree is busy; on a hit it opens the
    // hit's place.
    if (list != m_results || key != kVkReturn)
        return;
    const CKVOTextline* line = selectedLine();
    if (!line)
        return;
    if (line->IsHeading) {
        if (!m_results->IsBusy())
            m_results->ToggleCurrent();
    } else {
        GoToHit();
    }
}

void CPartsPageSearch::OnSysKeyUpReturn(QWidget* control)
{
    // Details open from the key only for hits, although the details command message also accepts a
    // heading.
    if (control == m_results) {
        const CKVOTextline* line = selectedLine();
        if (line && !line->IsHeading)
            ShowDetails();
    }
}

bool CPartsPageSearch::eventFilter(QObject* watched, QEvent* event)
{
    // On a heading, + only expands and - only collapses. A key that would not change the state is
    // still taken, so + on an expanded heading does nothing. Nothing is intercepted while the tree
    // is busy.
    if (watched == m_results && event->type() == QEvent::KeyPress && !m_results->IsBusy()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const int current = m_results->GetCurrentIndex();
        const CKVOTextline* line = selectedLine();
        if (line && line->IsHeading && (key == Qt::Key_Plus || key == Qt::Key_Minus)) {
            const bool expanded = m_results->IsExpanded(current) == 1;
            if ((key == Qt::Key_Plus) != expanded)
                m_results->ToggleItem(current);
            return true;
        }
    }
    return CKVOPage::eventFilter(watched, event);
}

void CPartsPageSearch::resizeEvent(QResizeEvent* event)
{
    CKVOPage::resizeEvent(event);
    // The base class handles the resize first; then m_layout places the Search, Stop, Clear and
    // Help buttons given to it in the constructor, and the results tree, for the new size.
    m_layout.resize(*this, m_results, event->size());
}

} // namespace kvo::ui
