#include "pages/vehicle_page.h"

#include "framework/control_helpers.h"
#include "framework/fill_helpers.h"
#include "framework/formatted_message.h"
#include "frame/parts_view.h"
#include "framework/resource_ids.h"
#include "lists/pick_ctrl.h"
#include "framework/rtf_reader.h"

#include "dialogs/chassis_refusal.h"

#include "core/chassis_vehicle.h"
#include "core/language_table.h"
#include "core/language_texts.h"
#include "core/model_map.h"
#include "core/notes.h"
#include "core/parts_doc.h"
#include "core/settings.h"
#include "core/suite_context.h"
#include "core/textline.h"
#include "gdi/dc.h"
#include "gdi/metafile/emf_player.h"
#include "gdi/metafile/load_metafile.h"
#include "gdi/metrics.h"
#include "base/checked_file.h"
#include "base/error.h"
#include "base/prefix.h"
#include "base/text.h"
#include "messages/messages.h"
#include "qtui/busy_cursor.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QResizeEvent>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <limits>
#include <unistd.h>

namespace kvo::ui {

namespace {

using vantor::messages::Answer;
using vantor::messages::Buttons;
using vantor::messages::Icon;

constexpr int kModelList = 1051, kYearList = 1052, kVariantList = 1053, kVariantLabel = 1063, kApply = 1065;
constexpr int kVehicleRadio = 427, kExchangeRadio = 428, kRadioFrame = 429, kChassisEdit = 435, kModelInfo = 492;
constexpr int kHiddenOnResize = 1392;
constexpr short kExchangeCatalogue = 10;

std::string lastCharacters(const std::string& text, std::size_t count)
{
    return text.size() <= count ? text : text.substr(text.size() - count);
}

// A field of a part location as a number: digits with an optional sign, nothing else, within
// the range of a model year or a catalogue number.
std::optional<int> numberField(const std::string& field)
{
    std::size_t i = 0;
    const bool negative = !field.empty() && (field[0] == '-' || field[0] == '+');
    if (negative)
        i = 1;
    if (i >= field.size() || field.size() - i > 6)
        return std::nullopt;
    int value = 0;
    for (; i < field.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(field[i])))
            return std::nullopt;
        value = value * 10 + (field[i] - '0');
    }
    return field[0] == '-' ? -value : value;
}

} // namespace

// --- Page set-up and controls ---

CPartsPageVehicle::CPartsPageVehicle() : CKVOPage(kVehiclePageTemplate), m_settingsKey(kFirstEditionSettingsKey) {}

CPartsPageVehicle::~CPartsPageVehicle() = default;

QListWidget* CPartsPageVehicle::ModelList() const
{
    return controls().itemAs<QListWidget>(kModelList);
}
QListWidget* CPartsPageVehicle::YearList() const
{
    return controls().itemAs<QListWidget>(kYearList);
}
QListWidget* CPartsPageVehicle::VariantList() const
{
    return controls().itemAs<QListWidget>(kVariantList);
}
QTextEdit* CPartsPageVehicle::ModelInformation() const
{
    ShowPendingModelInformation();
    return controls().itemAs<QTextEdit>(kModelInfo);
}
QAbstractButton* CPartsPageVehicle::Button(int id) const
{
    return controls().itemAs<QAbstractButton>(id);
}

void CPartsPageVehicle::SetContext(CPartsDoc* document, CCatalogueDatabase* catalogue, CNotesDatabase* notes)
{
    CKVOPage::SetContext(document, catalogue, notes);
    if (hasWindow())
        RefillModelList();
}

void CPartsPageVehicle::SetChassisNumberText(const std::string& text)
{
    // The number comes with the vehicle another way chose, not with rows a number typed here chose
    // before: another model or year chosen on the page then takes it out of the field.
    m_decodedModel = m_decodedYear = -1;
    if (m_dx)
        SetChassisEdit(text);
    else
        m_chassis = text;
}

void CPartsPageVehicle::ShowDocumentChassisNumber()
{
    if (const CPartsDoc* doc = GetDocument(); doc && ShowsDocumentVehicle())
        SetChassisNumberText(ChassisNumberOfVin(doc->GetVin()));
}

bool CPartsPageVehicle::ShowsDocumentVehicle() const
{
    const CPartsDoc* doc = GetDocument();
    const CModelRecord* model = SelectedModel();
    QListWidget* years = YearList();
    const int year = years ? ListGetCurSel(years) : -1;
    return doc && model && year >= 0 && m_exchange == doc->IsExchangeCatalogue() &&
           model->m_modelNo == doc->GetModel() && years->item(year)->data(Qt::UserRole).toInt() == doc->GetModelYear();
}

void CPartsPageVehicle::OnInitPage()
{
    m_dx = std::make_unique<DataExchange>(controls());
    m_dx->selectedText(kModelList, m_modelText)
        .index(kModelList, m_modelIndex)
        .selectedText(kYearList, m_yearText)
        .index(kYearList, m_yearIndex)
        .selectedText(kVariantList, m_variantText)
        .index(kVariantList, m_variantIndex)
        .radio(kVehicleRadio, m_kind)
        .text(kChassisEdit, m_chassis);

    if (QListWidget* list = ModelList()) {
        OnListSelChange(list, [this] { OnSelchangeModel(); });
        connect(list, &QListWidget::itemDoubleClicked, this, [this] { OnDblclkModel(); });
        list->installEventFilter(this);
    }
    if (QListWidget* list = YearList()) {
        OnListSelChange(list, [this] { OnSelchangeYear(); });
        connect(list, &QListWidget::itemDoubleClicked, this, [this] { OnDblclkYear(); });
        list->installEventFilter(this);
    }
    if (QListWidget* list = VariantList()) {
        OnListSelChange(list, [this] { OnSelchangeVariant(); });
        connect(list, &QListWidget::itemDoubleClicked, this, [this] { OnDblclkVariant(); });
        list->installEventFilter(this);
    }
    for (int id : {kVehicleRadio, kExchangeRadio})
        if (QAbstractButton* radio = Button(id))
            connect(radio, &QAbstractButton::clicked, this, [this] { OnVehicleKind(); });
    // The user's typing only: the page's own writes to the edit are no change of the number.
    if (auto* edit = controls().itemAs<QLineEdit>(kChassisEdit))
        connect(edit, &QLineEdit::textEdited, this, [this] { OnChassisNumberChanged(); });
    if (QAbstractButton* apply = Button(kApply))
        connect(apply, &QAbstractButton::clicked, this, [this] { OnApply(); });

    m_dx->showMembers();
    SetExchangeMode(false);
    EnableApply(false);
    ShowVariants(); // the variant list and its label stay hidden until a year has variants
    if (QWidget* frame = GetDlgItem(kRadioFrame)) {
        const QString title = QString::fromStdString(LoadString(ids::kCatalogueLabel));
        if (auto* box = qobject_cast<QGroupBox*>(frame))
            box->setTitle(title);
        else if (auto* button = qobject_cast<QAbstractButton*>(frame))
            button->setText(title);
    }
    RefillModelList();
    if (m_modelInfoPending) {
        m_modelInfoPending = false;
        if (GetDocument())
            LoadModelInformation();
        else
            LoadModelInformation(GetRegistryString(vantor::HKEY_LOCAL_MACHINE, m_settingsKey, "Language"));
    }
}

bool CPartsPageVehicle::CanPrint() const
{
    return m_dx && ModelList() && ListGetCurSel(ModelList()) >= 0;
}

short CPartsPageVehicle::GetSelectedModelNumber() const
{
    const CModelRecord* record = SelectedModel();
    return record ? record->m_modelNo : short(-1);
}

const CModelRecord* CPartsPageVehicle::SelectedModel() const
{
    QListWidget* list = ModelList();
    return list ? ModelOfEntry(list, ListGetCurSel(list), m_models) : nullptr;
}

void CPartsPageVehicle::EnableApply(bool enable)
{
    if (QAbstractButton* apply = Button(kApply))
        apply->setEnabled(enable);
}

void CPartsPageVehicle::SetChassisEdit(const std::string& text)
{
    m_chassis = text;
    if (auto* edit = controls().itemAs<QLineEdit>(kChassisEdit))
        edit->setText(QString::fromStdString(text));
}

void CPartsPageVehicle::ShowRadioGroup(bool show)
{
    for (int id : {kVehicleRadio, kExchangeRadio, kRadioFrame})
        if (QWidget* w = GetDlgItem(id))
            w->setVisible(show);
}

void CPartsPageVehicle::SetContextItem(const std::string& item, const std::string& value)
{
    if (CPartsDoc* doc = GetDocument())
        doc->SetContextItem(item, value);
}

void CPartsPageVehicle::RemoveContextItems(std::initializer_list<const char*> items)
{
    if (CPartsDoc* doc = GetDocument())
        for (const char* item : items)
            doc->RemoveContextItem(item);
}

// --- The lists ---

void CPartsPageVehicle::RefillModelList()
{
    CCatalogueDatabase* db = GetCatalogueDatabase();
    QListWidget* list = ModelList();
    if (!db || !list)
        return;
    const bool exchange = (GetDocument() && GetDocument()->IsSecondEdition()) || m_exchange;
    FillModelList(list, *db, exchange, m_models);
    if (m_exchange)
        return;
    bool found = false;
    for (int row = list->count() - 1; row >= 0; --row) {
        const CModelRecord* record = ModelOfEntry(list, row, m_models);
        if (record && record->m_modelNo == kExchangeCatalogue) {
            delete list->takeItem(row);
            found = true;
        }
    }
    if (!found)
        ShowRadioGroup(false);
}

void CPartsPageVehicle::ClearModelList()
{
    if (QListWidget* list = ModelList()) {
        ListSetCurSel(list, -1);
        const QSignalBlocker block(list);
        list->clear();
    }
    m_models.clear();
    m_modelText.clear();
    m_modelIndex = -1;
    m_listedModel = -1;
}

void CPartsPageVehicle::ClearYearList()
{
    if (QListWidget* list = YearList()) {
        ListSetCurSel(list, -1);
        const QSignalBlocker block(list);
        list->clear();
    }
}

void CPartsPageVehicle::ClearVariantList()
{
    if (QListWidget* list = VariantList()) {
        ListSetCurSel(list, -1);
        const QSignalBlocker block(list);
        list->clear();
    }
    m_variants.clear();
}

void CPartsPageVehicle::SetExchangeMode(bool exchange)
{
    m_exchange = exchange;
    m_kind = exchange ? 1 : 0;
    if (QAbstractButton* radio = Button(exchange ? kExchangeRadio : kVehicleRadio))
        radio->setChecked(true);
    if (!m_previousModeSet) {
        m_previousModeSet = true;
        m_previousMode = exchange;
    }
    if (exchange == m_previousMode)
        return;
    m_previousMode = exchange;
    // The rows a chassis number chose are rows of the list cleared here: a model chosen in the
    // other list does not come with that number.
    m_decodedModel = m_decodedYear = -1;
    ClearModelList();
    RefillModelList();
    ClearYearList();
    EnableApply(m_exchange);
    ShowVariants();
}

void CPartsPageVehicle::OnVehicleKind()
{
    const QAbstractButton* exchange = Button(kExchangeRadio);
    SetExchangeMode(exchange && exchange->isChecked());
}

std::vector<int> CPartsPageVehicle::YearsOf(const CModelRecord& record) const
{
    return ModelYears(record, CurrentYear());
}

int CPartsPageVehicle::CurrentYear() const
{
    return GetDocument() ? GetDocument()->GetCurrentYear() : 0;
}

int CPartsPageVehicle::RowOfModel(const CModelRecord& model) const
{
    QListWidget* list = ModelList();
    for (int row = 0; list && row < list->count(); ++row)
        if (const CModelRecord* shown = ModelOfEntry(list, row, m_models);
            shown && shown->m_modelNo == model.m_modelNo && shown->m_name == model.m_name)
            return row;
    return -1;
}

bool CPartsPageVehicle::ListYearsOfSelectedModel()
{
    QListWidget* years = YearList();
    const CModelRecord* record = SelectedModel();
    if (!years || !record)
        return false;
    m_listedModel = record->m_modelNo;
    for (int year : YearsOf(*record)) {
        auto* item = new QListWidgetItem(QString::fromStdString(FormatVinYear(year)));
        item->setData(Qt::UserRole, year);
        years->addItem(item);
    }
    return true;
}

void CPartsPageVehicle::FillYearList()
{
    if (!m_dx)
        return;
    m_dx->readControls();
    if (m_modelIndex < 0)
        return;
    ClearYearList();
    OnSelchangeYear();
    const CModelRecord* record = SelectedModel();
    if (!record || !ListYearsOfSelectedModel())
        return;
    EnableApply(m_exchange);
    SetContextItem("Vehicle/Model", record->m_name);
    RemoveContextItems({"Nav/KVOPage", "Nav/KVOSection", "Nav/PartNum", "Nav/Object", "Vehicle/VIN", "Vehicle/Year"});
}

void CPartsPageVehicle::OnYearChosen()
{
    ClearVariantList();
    if (m_yearText.empty())
        RemoveContextItems({"Vehicle/Year"});
    else
        SetContextItem("Vehicle/Year", lastCharacters(m_yearText, 4));
    RemoveContextItems({"Nav/KVOPage", "Nav/KVOSection", "Nav/PartNum", "Nav/Object"});
    m_dx->readControls();
    ShowVariants();
    // The variant ShowVariants selected is part of the choice: a later showing of the members
    // must not take it away again.
    m_dx->readControls();
    EnableApply(true);
}

void CPartsPageVehicle::ShowVariants()
{
    const bool any = FillVariantList();
    if (any)
        ListSetCurSel(VariantList(), 0);
    for (int id : {kVariantList, kVariantLabel})
        if (QWidget* w = GetDlgItem(id))
            w->setVisible(any);
}

bool CPartsPageVehicle::FillVariantList()
{
    CCatalogueDatabase* db = GetCatalogueDatabase();
    QListWidget* list = VariantList();
    if (!db || !list)
        return false;
    auto record = std::make_unique<CYearVariantRecord>();
    bool found = db->GetFirstYearVariant(m_modelText + m_yearText, record.get());
    const bool any = found;
    while (found) {
        auto* item = new QListWidgetItem(QString::fromStdString(record->m_text));
        item->setData(Qt::UserRole, static_cast<int>(m_variants.size()));
        list->addItem(item);
        m_variants.push_back(std::move(record));
        record = std::make_unique<CYearVariantRecord>();
        found = db->GetNextYearVariant(record.get());
    }
    return any;
}

// --- Questions ---

bool CPartsPageVehicle::AskSavePickList(bool closing)
{
    CPartsDoc* doc = GetDocument();
    const auto* pick = doc ? static_cast<const CKVOPickCtrl*>(doc->GetPickListControl()) : nullptr;
    if (!pick || pick->Model().rowCount() < 1)
        return true;
    if (vantor::messages::messageBoxId(closing ? ids::kSavePickListBeforeClosing : ids::kSavePickListFirst,
                                       Buttons::YesNo, Icon::Question) != Answer::Yes)
        return true;
    // The pick-list page answers 1 once the list was saved; a cancelled or failed save keeps
    // the program open when it was closing.
    return querySiblings(QS_SAVE_PICKLIST, 0L) != 0;
}

bool CPartsPageVehicle::AskResetVehicle()
{
    CPartsDoc* doc = GetDocument();
    if (!doc || !doc->GetPickListControl())
        return false;
    if (!doc->GetVin().empty() &&
        vantor::messages::messageBoxId(ids::kClearChassisNumber, Buttons::YesNo, Icon::Question) != Answer::Yes) {
        m_changeConfirmed = false;
        return false;
    }
    // The pick list is offered for saving before the reset can clear it: asked afterwards, a Yes
    // to the pick-list page's "clear?" would have emptied an unsaved list with no way back.
    const PickListChoice choice = OfferToSavePickList();
    if (choice == PickListChoice::Keep) {
        m_changeConfirmed = false;
        return false;
    }
    m_changeConfirmed = true;
    doc->ResetVehicle();
    // The pick-list page then asks whether to clear the list, as a dealer may collect the parts of
    // several vehicles in one; after a saving it has asked already.
    querySiblings(QS_VEHICLE_RESET, choice == PickListChoice::Saved ? 0L : 1L);
    return true;
}

CPartsPageVehicle::PickListChoice CPartsPageVehicle::OfferToSavePickList()
{
    CPartsDoc* doc = GetDocument();
    const auto* pick = doc ? static_cast<const CKVOPickCtrl*>(doc->GetPickListControl()) : nullptr;
    if (!pick || pick->Model().rowCount() < 1)
        return PickListChoice::NotAsked;
    switch (vantor::messages::messageBoxId(ids::kSavePickListFirst, Buttons::YesNoCancel, Icon::Question)) {
    case Answer::Yes:
        // A cancelled or failed Save As keeps both the list and the vehicle.
        return querySiblings(QS_SAVE_PICKLIST, 0L) != 0 ? PickListChoice::Saved : PickListChoice::Keep;
    case Answer::No: return PickListChoice::NotSaved;
    default: return PickListChoice::Keep;
    }
}

bool CPartsPageVehicle::ConfirmSelectionChange()
{
    if (!m_dx)
        return false;
    CPartsDoc* doc = GetDocument();
    const bool docExchange = doc && doc->IsExchangeCatalogue();
    if (ListGetCurSel(ModelList()) == m_modelIndex && ListGetCurSel(YearList()) == m_yearIndex &&
        ListGetCurSel(VariantList()) == m_variantIndex && m_exchange == docExchange) {
        m_dx->showMembers();
        return false;
    }
    m_dx->readControls();
    if (!doc)
        return true;
    // Each step puts the list back on the applied vehicle's entry when the user keeps it.
    auto askOrRestore = [this](int listId, const std::string& applied) {
        if (AskResetVehicle())
            return true;
        ListSelectString(controls().itemAs<QListWidget>(listId), -1, QString::fromStdString(applied));
        m_dx->readControls();
        return false;
    };
    if (!m_changeConfirmed &&
        (m_exchange != doc->IsExchangeCatalogue() || (doc->GetModel() >= 0 && doc->GetModelName() != m_modelText)))
        return askOrRestore(kModelList, doc->GetModelName());
    if (m_changeConfirmed)
        return true;
    if (doc->GetModelYear() > 0 && doc->GetModelYearText() != m_yearText)
        return askOrRestore(kYearList, doc->GetModelYearText());
    if (m_changeConfirmed || doc->GetVariantText().empty() || doc->GetVariantText() == m_variantText)
        return true;
    return askOrRestore(kVariantList, doc->GetVariantText());
}

// --- The user's choices ---

void CPartsPageVehicle::OnSelchangeModel()
{
    if (!ConfirmSelectionChange())
        return;
    if (ListGetCurSel(ModelList()) < 0) {
        ClearYearList();
        OnSelchangeYear();
        return;
    }
    if (m_modelIndex != m_decodedModel) {
        SetChassisEdit({});
        m_decodedModel = -1;
    }
    if (const CModelRecord* record = SelectedModel();
        !m_exchange && record && record->m_modelNo == kExchangeCatalogue) {
        if (QAbstractButton* radio = Button(kExchangeRadio))
            radio->setChecked(true);
        OnVehicleKind();
    }
    FillYearList();
}

void CPartsPageVehicle::OnSelchangeYear()
{
    if (!ConfirmSelectionChange())
        return;
    // Another year chosen than the one a chassis number chose: the number goes, from the edit as
    // well, or reading the controls would bring it back for Apply to store with this year. The empty
    // year list of a model just chosen is no choice of a year: the model kept or cleared the number.
    if (m_yearIndex != m_decodedYear) {
        if (m_yearIndex >= 0)
            SetChassisEdit({});
        m_decodedYear = -1;
    }
    OnYearChosen();
}

void CPartsPageVehicle::OnSelchangeVariant()
{
    if (ConfirmSelectionChange())
        m_dx->readControls();
}

int CPartsPageVehicle::SelectYearEntry(int year)
{
    QListWidget* years = YearList();
    for (int entry = 0; years && entry < years->count(); ++entry)
        if (years->item(entry)->data(Qt::UserRole).toInt() == year) {
            ListSetCurSel(years, entry);
            return entry;
        }
    return -1;
}

void CPartsPageVehicle::OnChassisNumberChanged()
{
    if (!m_dx)
        return;
    // The number that goes with the vehicle the lists show, which Apply would store with it.
    const std::string shownChassis = m_chassis;
    const int shownDecodedModel = m_decodedModel;
    m_dx->readControls();
    if (m_chassis.size() != 8) {
        ListSetCurSel(ModelList(), -1);
        OnSelchangeModel();
        EnableApply(false);
        return;
    }
    const std::string chassis = vantor::toUpperAscii(m_chassis);
    SetChassisEdit(chassis);
    // A refusal comes before anything moves (a whole number pasted over the applied vehicle asks no
    // reset first). The lists keep the vehicle they show together with its own number, so that
    // neither Apply nor a double click stores the refused number with it.
    const auto keepShownVehicle = [&] {
        if (ListGetCurSel(ModelList()) >= 0) {
            SetChassisEdit(shownChassis);
        } else {
            m_decodedModel = m_decodedYear = -1;
            EnableApply(false);
        }
    };
    // The number becomes the context item "Vehicle/VIN", which the suite's programs refuse with a
    // "~" (it separates a part location's fields) or a control character: refused here alike.
    if (!IsContextText(chassis)) {
        vantor::messages::messageBoxId(ids::kChassisNotValid, Buttons::Ok, Icon::Warning);
        keepShownVehicle();
        return;
    }
    const std::vector<CModelRecord> vehicles = ModelsOfMode(false);
    const ChassisVehicle decoded = DecodeChassisVehicle(chassis, vehicles, CurrentYear());
    if (decoded.entry < 0) {
        RefuseChassisVehicle(chassis, decoded.modelName, decoded.year);
        keepShownVehicle();
        return;
    }
    // A chassis number names a vehicle: the exchange-part list the page may show gives way to the
    // vehicles, as the chassis-number dialog applies them.
    const bool shownExchange = m_exchange;
    const ShownRows shownRows{ListGetCurSel(ModelList()), ListGetCurSel(YearList()), ListGetCurSel(VariantList())};
    SetExchangeMode(false);
    const int entry = RowOfModel(vehicles[static_cast<std::size_t>(decoded.entry)]);
    if (entry < 0)
        return; // no row shows it: nothing is chosen
    m_modelText.clear();
    m_decodedModel = entry;
    ListSetCurSel(ModelList(), entry);
    OnSelchangeModel();
    // The user kept the applied vehicle when asked: its model and years are shown again, and with
    // them its number, not the one of the vehicle refused. A reset refused leaves the vehicle and
    // the question's answer; the exchange-part list the page showed comes back with its choice.
    const CPartsDoc* doc = GetDocument();
    const bool kept = shownExchange && doc && doc->GetModel() >= 0 && !m_changeConfirmed;
    if (kept || ListGetCurSel(ModelList()) != entry) {
        if (shownExchange)
            ShowExchangeListsAgain(shownRows);
        m_decodedModel = shownDecodedModel;
        SetChassisEdit(shownChassis);
        return;
    }

    m_decodedYear = SelectYearEntry(decoded.year);
    m_dx->readControls();
    OnYearChosen();
    m_dx->showMembers();
    EnableApply(true);
}

void CPartsPageVehicle::ShowExchangeListsAgain(const ShownRows& rows)
{
    SetExchangeMode(true);
    ListSetCurSel(ModelList(), rows.model);
    ListYearsOfSelectedModel();
    ListSetCurSel(YearList(), rows.year);
    m_dx->readControls();
    ClearVariantList();
    ShowVariants();
    ListSetCurSel(VariantList(), rows.variant);
    m_dx->readControls();
}

// --- Applying the vehicle ---

void CPartsPageVehicle::OnApply()
{
    if (!m_dx)
        return;
    m_dx->readControls();
    // The second variant of these years is catalogued as the following model year.
    if (m_variantIndex > 0) {
        for (const auto& [from, to] : {std::pair{"R - 1994", "P - 1993"}, std::pair{"J - 1988", "K - 1989"}}) {
            if (m_yearText != from)
                continue;
            ListSelectString(YearList(), -1, QString::fromLatin1(to));
            m_yearText = to;
            OnYearChosen();
        }
    }
    if (!m_exchange && ListGetCurSel(YearList()) < 0) {
        if (ListGetCurSel(ModelList()) >= 0)
            YearList()->setFocus();
        return;
    }
    CPartsDoc* doc = GetDocument();
    if (!m_changeConfirmed && doc && doc->GetModel() >= 0 && doc->GetModelYear() >= 0 && !AskResetVehicle())
        return;
    const vantor::qtui::BusyCursor wait;
    const std::string chassis = m_chassis.size() == 8 ? m_chassis : std::string();
    if (CCatalogueDatabase* db = GetCatalogueDatabase())
        db->SetChassisNumber(chassis);
    if (doc)
        doc->SetVin(chassis);
    if (!PublishSelection())
        return;
    // A vehicle chosen here brings the content page's group list back.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* view = qobject_cast<CPartsView*>(w)) {
            view->SetGroupListHidden(false);
            break;
        }
    for (int i = 0; sheet() && i < sheet()->pageCount(); ++i)
        if (auto* content = qobject_cast<CPartsPageContent*>(sheet()->page(i)))
            content->LayOut();
    querySiblings(QS_VEHICLE_CHANGED, 1L);
    for (int i = 0; sheet() && i < sheet()->pageCount(); ++i)
        if (auto* illustration = qobject_cast<CPartsPageIllustration*>(sheet()->page(i)))
            illustration->ClearCurrentLine();
    ActivateNextPage();
    m_changeConfirmed = false;
}

void CPartsPageVehicle::OnDblclkModel()
{
    const QListWidget* variants = VariantList();
    if (ListGetCurSel(YearList()) >= 0 && variants && variants->isHidden())
        OnApply();
}

void CPartsPageVehicle::OnDblclkYear()
{
    const QListWidget* variants = VariantList();
    if (variants && variants->isHidden())
        OnApply();
}

void CPartsPageVehicle::OnDblclkVariant()
{
    OnApply();
}

// --- Publishing and going to a vehicle ---

bool CPartsPageVehicle::PublishSelection()
{
    if (!m_dx)
        return false;
    m_dx->readControls();
    CCatalogueDatabase* db = GetCatalogueDatabase();
    CPartsDoc* doc = GetDocument();
    if (!db || !doc)
        return false;
    short model = 0;
    if (const CModelRecord* record = SelectedModel())
        model = record->m_modelNo;
    else if (m_exchange)
        model = kExchangeCatalogue;
    else
        return false;
    short year = 0;
    if (QListWidget* years = YearList(); years && ListGetCurSel(years) >= 0)
        year = static_cast<short>(years->item(ListGetCurSel(years))->data(Qt::UserRole).toInt());
    short kind = 0;
    std::string variantText;
    if (QListWidget* variants = VariantList(); variants && !variants->isHidden()) {
        const int row = ListGetCurSel(variants);
        if (row < 0)
            return false;
        const auto index = static_cast<std::size_t>(variants->item(row)->data(Qt::UserRole).toInt());
        if (index < m_variants.size()) {
            kind = static_cast<short>(m_variants[index]->m_kind);
            variantText = m_variants[index]->m_text;
        }
    }
    doc->SetExchangeCatalogue(m_exchange);
    doc->SetVehicle(model, year, m_modelText, kind, variantText);
    doc->ClearSection();
    doc->UpdateStatusBar();
    doc->ApplyVariantFilter(m_modelText);
    return true;
}

// --- Selecting from elsewhere ---

bool CPartsPageVehicle::SelectVehicle(const std::string& modelName, int modelYear)
{
    if (!m_dx)
        return false;
    const std::vector<CModelRecord> vehicles = ModelsOfMode(false);
    const int vehicle = FindModelEntry(vehicles, modelName, modelYear, CurrentYear());
    if (vehicle < 0)
        return false;
    // A decoded vehicle is one of the vehicles, whatever list the page showed.
    SetExchangeMode(false);
    const int index = RowOfModel(vehicles[static_cast<std::size_t>(vehicle)]);
    if (index < 0)
        return false;
    ListSetCurSel(ModelList(), index);
    m_changeConfirmed = true;
    OnSelchangeModel();
    SelectYearEntry(modelYear);
    m_dx->readControls();
    // The year chosen as a chassis number typed here chooses it: with its first variant, where the
    // year has variants, so that both ways apply one vehicle.
    OnYearChosen();
    if (CPartsDoc* doc = GetDocument())
        SetChassisNumberText(lastCharacters(doc->GetVin(), 8));
    PublishSelection();
    querySiblings(QS_VEHICLE_CHANGED, 0L);
    if (sheet())
        sheet()->setActivePage(1);
    m_changeConfirmed = false;
    return true;
}

std::vector<CModelRecord> CPartsPageVehicle::ModelsOfMode(bool exchange) const
{
    std::vector<CModelRecord> models;
    CCatalogueDatabase* db = GetCatalogueDatabase();
    if (!db)
        return models;
    const bool secondEdition = GetDocument() && GetDocument()->IsSecondEdition();
    if (!exchange)
        return VehicleModels(*db, secondEdition);
    db->FillModelList(true, models);
    return models;
}

namespace {

// The entry a part location's model field names among the names of a model list: the entry of that
// very name, else the first that begins with it, case aside; in vehicle mode, when none does, the
// name without its "TOVI " or with one in front. -1 when none.
int findLocationModel(const QStringList& names, const std::string& model, bool exchange)
{
    int index = FindStringIn(names, -1, QString::fromStdString(model));
    if (index < 0 && !exchange) {
        const std::size_t tovi = model.find("TOVI ");
        const std::string retry =
            tovi != std::string::npos ? model.substr(0, tovi) + model.substr(tovi + 5) : "TOVI " + model;
        index = FindStringIn(names, -1, QString::fromStdString(retry));
    }
    return index;
}

} // namespace

int CPartsPageVehicle::SelectByPartLocation(const std::string& location)
{
    if (!m_dx)
        return 1;
    // Without a model field (no vehicle was chosen where the place was taken) or without a year
    // field there is nothing to select.
    const std::size_t first = location.find('~');
    if (first == std::string::npos || first == 0)
        return 1;
    std::string model = vantor::toUpperAscii(location.substr(0, first));
    const std::size_t exch = model.find("EXCH.");
    const bool exchange = exch != std::string::npos;
    if (exchange)
        model = exch + 6 <= model.size() ? model.substr(exch + 6) : std::string();
    const std::size_t second = location.find('~', first + 1);
    std::optional<int> year;
    if (second != std::string::npos)
        year = numberField(location.substr(first + 1, second - first - 1));

    // The model and year are looked up in the list of the location's mode before anything changes:
    // a place whose model or year the catalogue does not list leaves the page (its mode, model and
    // years), the vehicle and the context as they were.
    const std::vector<CModelRecord> listed = ModelsOfMode(exchange);
    QStringList names;
    for (const CModelRecord& record : listed)
        names << QString::fromStdString(record.m_name);
    const int entry = findLocationModel(names, model, exchange);
    if (entry < 0 && !exchange)
        return 3;
    if (entry >= 0 && second != std::string::npos) {
        const QString wanted = year ? QString::fromStdString(FormatVinYear(*year)) : QString();
        const std::vector<int> years = YearsOf(listed[static_cast<std::size_t>(entry)]);
        if (!year || std::none_of(years.begin(), years.end(), [&wanted](int y) {
                return QString::fromStdString(FormatVinYear(y)).startsWith(wanted, Qt::CaseInsensitive);
            }))
            return 3;
    }

    SetExchangeMode(exchange);
    QListWidget* models = ModelList();
    {
        const RedrawOff redraw(models);
        QStringList shown;
        for (int i = 0; i < models->count(); ++i)
            shown << models->item(i)->text();
        // In exchange mode a model no entry begins with is the exchange-part catalogue itself.
        ListSetCurSel(models, entry >= 0 ? findLocationModel(shown, model, exchange) : -1);
    }
    m_dx->readControls();
    if (m_modelIndex >= 0) {
        // Without a second "~" there is no year field: the model's years are listed and nothing
        // more is done here.
        QListWidget* years = YearList();
        const RedrawOff redraw(years);
        // The year list of the model, with no year and no variant chosen yet; the context follows
        // only once the location is applied.
        ClearYearList();
        ClearVariantList();
        m_dx->readControls();
        ShowVariants();
        EnableApply(true);
        ListYearsOfSelectedModel();
        if (!year)
            return 1;
        ListSelectString(years, -1, QString::fromStdString(FormatVinYear(*year)));
        m_dx->readControls();
    }
    if (PublishSelection()) {
        const vantor::qtui::BusyCursor wait;
        querySiblings(QS_VEHICLE_CHANGED, 1L);
        m_changeConfirmed = false;
    }
    return 0;
}

void CPartsPageVehicle::GoToSectionOf(short catalogue, short group, short section)
{
    CCatalogueDatabase* db = GetCatalogueDatabase();
    CPartsDoc* doc = GetDocument();
    if (!db || !doc || !m_dx)
        return;
    CSectionRecord record;
    record.m_catalogue = catalogue;
    record.m_group = group;
    record.m_section = section;
    db->GetSectionYears(&record);
    bool changed = false;
    const bool sameVehicle = doc->GetModel() == catalogue && doc->GetModelYear() >= record.m_fromYear &&
                             doc->GetModelYear() <= record.m_toYear;
    if (!sameVehicle &&
        (doc->GetVin().empty() ||
         vantor::messages::messageBox(LoadString(ids::kChangeVehicleQuestion), LoadString(ids::kChangeVehicleCaption),
                                      Buttons::YesNo, Icon::Question) == Answer::Yes)) {
        doc->ResetVehicle();
        const std::string modelName = db->GetModelName(catalogue);
        doc->SetVehicle(catalogue, record.m_fromYear, modelName, doc->GetVariant(), doc->GetVariantText());
        doc->SetExchangeCatalogue(catalogue == kExchangeCatalogue);
        m_changeConfirmed = true;
        SetExchangeMode(catalogue == kExchangeCatalogue);
        // A catalogue the list does not offer (the second edition's accessories, or the exchange
        // parts among the exchange models) selects no entry: the page then shows no vehicle and
        // the document keeps the catalogue, rather than the entry chosen before with its year.
        const int index = ListFindString(ModelList(), -1, QString::fromStdString(modelName));
        const CModelRecord* entry = index >= 0 ? ModelOfEntry(ModelList(), index, m_models) : nullptr;
        ListSetCurSel(ModelList(), entry && entry->m_modelNo == catalogue ? index : -1);
        OnSelchangeModel();
        ListSelectString(YearList(), -1, QString::fromStdString(FormatVinYear(record.m_fromYear)));
        // The same model keeps its row, which clears nothing: the reset number leaves the field
        // here, or Apply would store it with the section's year.
        SetChassisNumberText(lastCharacters(doc->GetVin(), 8));
        changed = true;
    }
    PublishSelection();
    if (changed)
        querySiblings(QS_VEHICLE_CHANGED, 0L);
    m_changeConfirmed = false;
}

long CPartsPageVehicle::onQuerySiblings(int code, const QueryArg& arg)
{
    switch (code) {
    case QS_RELOAD: LoadModelInformation(); return 0;
    case QS_GOTO_OBJECT:
        if (const auto* line = std::get_if<const CKVOTextline*>(&arg); line && *line)
            GoToSectionOf((*line)->m_catalogue, (*line)->m_group, (*line)->m_section);
        return 0;
    case QS_GOTO_NOTE:
        if (const auto* note = std::get_if<const CKVONote*>(&arg); note && *note)
            GoToSectionOf((*note)->m_catalogue, (*note)->m_group, (*note)->m_section);
        return 0;
    case QS_GOTO_PART_LOCATION: {
        const auto* text = std::get_if<std::string>(&arg);
        const int result = SelectByPartLocation(text ? *text : std::string());
        if (result == 3) {
            vantor::messages::messageBoxId(ids::kPlaceNotFound);
            return 1;
        }
        if (result == 1)
            return 1;
        if (isActivePage())
            update();
        return 0;
    }
    default: return 0;
    }
}

// --- Model information ---

void CPartsPageVehicle::LoadModelInformation()
{
    if (CPartsDoc* doc = GetDocument()) {
        const char* code = LanguageCodeFromIndex(doc->GetLanguageIndex());
        LoadModelInformation(code ? code : "ENG");
    }
}

void CPartsPageVehicle::LoadModelInformation(const std::string& languageCode)
{
    QTextEdit* edit = controls().itemAs<QTextEdit>(kModelInfo);
    if (!edit)
        return;
    // What was read before and not yet shown is replaced, by the new text or by nothing.
    delete m_hiddenModelInfo.data();
    // The code names a file: only a code of the language table does, any other text (a damaged
    // or hostile "Language" setting) reads the English file the program falls back to.
    if (LanguageIndexFromCode(languageCode) < 0) {
        LoadModelInformation(std::string("ENG"));
        return;
    }
    const CPartsDoc* doc = GetDocument();
    const std::filesystem::path folder = doc ? doc->GetProgramFolder() : vantor::appDir();
    const std::filesystem::path file = folder / ("ModelInfo_" + languageCode + ".rtf");
    // Only a regular file is read: a FIFO or device named by the folder is refused at once. A model
    // description is a few kilobytes; anything past the reader's bound is not read.
    std::string text;
    try {
        const int fd = vantor::openRegularFile(file, std::numeric_limits<std::uintmax_t>::max());
        try {
            text = vantor::readUpTo(fd, kMaxRtfBytes, file.string());
        } catch (...) {
            ::close(fd);
            throw;
        }
        ::close(fd);
    } catch (const vantor::Error& e) {
        edit->clear();
        const std::string reason = e.code() == EINVAL ? e.message() : std::strerror(e.code());
        vantor::messages::messageBox("A file error occurred while accessing " + file.string() + ": " + reason + ".", {},
                                     Buttons::Ok, Icon::Error);
        return;
    }
    // Read into a document of its own that then replaces the edit's: the edit lays out a document
    // it is given step by step in the background, where text inserted into its own document is
    // laid out at once, which for a file at the reader's bound takes seconds.
    auto* document = new QTextDocument(edit);
    document->setDefaultFont(edit->document()->defaultFont());
    ReadRtf(text, *document);
    m_hiddenModelInfo = document;
    if (edit->isVisible())
        ShowPendingModelInformation();
}

void CPartsPageVehicle::ShowPendingModelInformation() const
{
    QTextEdit* edit = controls().itemAs<QTextEdit>(kModelInfo);
    QTextDocument* document = m_hiddenModelInfo.data();
    m_hiddenModelInfo.clear();
    if (!edit || !document)
        return;
    // The edit deletes a document of its own when it is replaced; one this page made before (a
    // child of the edit) is deleted here.
    QTextDocument* previous = edit->document();
    const bool madeHere = previous->parent() == edit;
    edit->setDocument(document);
    if (madeHere)
        delete previous;
}

void CPartsPageVehicle::showEvent(QShowEvent* event)
{
    CKVOPage::showEvent(event);
    ShowPendingModelInformation();
}

// --- Window ---

void CPartsPageVehicle::resizeEvent(QResizeEvent* event)
{
    CKVOPage::resizeEvent(event);
    const QSize size = event->size();
    if (size.isEmpty())
        return;
    if (QWidget* apply = GetDlgItem(kApply)) {
        if (!m_applyRect.isValid())
            m_applyRect = apply->geometry();
        apply->setGeometry(size.width() - 4 - m_applyRect.width(), m_applyRect.top(), m_applyRect.width(),
                           m_applyRect.height());
    }
    m_pictureRect =
        QRect(QPoint(size.width() - 150, size.height() - 150), QPoint(size.width() - 50, size.height() - 50));
    // On a short page (a window of 800 x 600) the picture's place reaches up to Apply: the picture
    // then starts below the button, smaller where the page ends, and is left out without room.
    if (const QWidget* apply = GetDlgItem(kApply); apply && m_pictureRect.intersects(apply->geometry())) {
        const int top = apply->geometry().bottom() + 5;
        const int side = std::min(m_pictureRect.width(), size.height() - 4 - top);
        constexpr int kSmallestPicture = 24;
        m_pictureRect = side >= kSmallestPicture ? QRect(m_pictureRect.left(), top, side, side) : QRect();
    }
    if (QWidget* hidden = GetDlgItem(kHiddenOnResize))
        hidden->hide();
}

void CPartsPageVehicle::paintEvent(QPaintEvent* event)
{
    CKVOPage::paintEvent(event);
    if (!m_colourSampleRead) {
        m_colourSampleRead = true;
        if (CPartsDoc* doc = GetDocument())
            m_colourSample = vantor::gdi::loadMetafileFile((doc->GetProgramFolder() / "colcmyk.emf").string()).metafile;
    }
    if (!m_colourSample || !m_pictureRect.isValid())
        return;
    QPainter painter(this);
    vantor::gdi::Dc dc(painter, vantor::gdi::screenMetrics());
    vantor::gdi::playEnhMetaFile(
        dc, m_colourSample, {m_pictureRect.left(), m_pictureRect.top(), m_pictureRect.right(), m_pictureRect.bottom()});
}

bool CPartsPageVehicle::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Left || key == Qt::Key_Right) {
            QListWidget* models = ModelList();
            QListWidget* years = YearList();
            QListWidget* variants = VariantList();
            if (key == Qt::Key_Right) {
                if (watched == models && ListGetCurSel(models) >= 0)
                    years->setFocus();
                else if (watched == years && ListGetCurSel(years) >= 0 && variants && !variants->isHidden())
                    variants->setFocus();
            } else if (watched == variants) {
                years->setFocus();
            } else if (watched == years) {
                models->setFocus();
            }
            if (watched == models || watched == years || watched == variants)
                return true;
        }
    }
    return CKVOPage::eventFilter(watched, event);
}

} // namespace kvo::ui
