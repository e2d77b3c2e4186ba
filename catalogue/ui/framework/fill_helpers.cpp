/*
 * Fills list and combo boxes from the catalogue database and maps their entries back to records.
 * Model and group entries carry, as item data, their position in a caller-owned record vector;
 * model positions are offset by kModelDataBase. The vehicle boxes work together:
 * SetUpVehicleCombos puts "All" at model entry 0, AddModelYears reads entry 0 as every model, and
 * ResetToAll returns year and group boxes to that single entry.
 */
#include "framework/fill_helpers.h"

#include "framework/control_helpers.h"
#include "framework/qt_string.h"

#include "core/catalogue_database.h"
#include "core/language_table.h"
#include "core/language_texts.h"
#include "core/model_map.h"
#include "core/settings.h"
#include "resources/string_ids.h"

#include <QComboBox>
#include <QListWidget>
#include <QSignalBlocker>

#include <algorithm>

namespace kvo::ui {

namespace {

// Item data of a model entry: its position in the records, offset so that 0 (no data) is never one.
constexpr qint64 kModelDataBase = 1;

// Only the records this call appends get entries, each tagged with its position in the whole
// vector, so entries from earlier fills into the same vector keep valid data.
template <typename Add>
bool fillModels(CCatalogueDatabase& database, bool exchange, std::vector<CModelRecord>& records, Add add)
{
    const std::size_t first = records.size();
    const bool any = database.FillModelList(exchange, records);
    for (std::size_t i = first; i < records.size(); ++i)
        add(toQt(records[i].m_name), static_cast<qint64>(i) + kModelDataBase);
    return any;
}

// Reverses the offset: data 0, which an entry without data gives, becomes -1 and answers null, as
// does a position past the records.
const CModelRecord* modelOfData(qint64 data, const std::vector<CModelRecord>& records)
{
    const qint64 index = data - kModelDataBase;
    return index >= 0 && index < static_cast<qint64>(records.size()) ? &records[static_cast<std::size_t>(index)]
                                                                     : nullptr;
}

} // namespace

void FillDriveCombo(QComboBox* combo)
{
    std::vector<std::string> choices;
    FillDriveChoices(choices);
    // choices: the "all" entry, then the two sides.
    ComboInsertString(combo, 0, toQt(choices[0]));
    for (std::size_t i = 1; i < choices.size(); ++i)
        ComboAddString(combo, toQt(choices[i]));
}

int SelectDriveEntry(QComboBox* combo, const std::string& drive)
{
    if (!combo)
        return -1;
    const std::string code = DriveCodeOfChoice(drive);
    // Entries compare by drive code, so a side's own word and its code select the same entry.
    for (int i = 0; i < combo->count(); ++i)
        if (DriveCodeOfChoice(combo->itemText(i).toStdString()) == code) {
            ComboSetCurSel(combo, i);
            return i;
        }
    // No entry matched by code, so the selection falls back to the text itself.
    return ComboSelectString(combo, -1, toQt(drive));
}

std::string SelectedDrive(const QComboBox* combo)
{
    const int sel = combo ? ComboGetCurSel(combo) : -1;
    return sel >= 0 ? DriveCodeOfChoice(combo->itemText(sel).toStdString()) : std::string();
}

bool FillMarketCombo(QComboBox* combo, CCatalogueDatabase& database)
{
    std::vector<std::pair<std::string, std::int32_t>> choices;
    const bool any = database.FillMarketChoices(choices);
    for (const auto& [text, code] : choices)
        ComboAddString(combo, toQt(text), code);
    return any;
}

bool FillModelList(QListWidget* list, CCatalogueDatabase& database, bool exchange, std::vector<CModelRecord>& records)
{
    // Signals stay blocked while the items are added, so the list's handlers see no in-between
    // states.
    const QSignalBlocker silence(list);
    return fillModels(database, exchange, records, [list](const QString& name, qint64 data) {
        auto* item = new QListWidgetItem(name, list);
        item->setData(Qt::UserRole, data);
    });
}

bool FillModelList(QComboBox* combo, CCatalogueDatabase& database, bool exchange, std::vector<CModelRecord>& records)
{
    return fillModels(database, exchange, records,
                      [combo](const QString& name, qint64 data) { ComboAddString(combo, name, data); });
}

const CModelRecord* ModelOfEntry(const QListWidget* list, int row, const std::vector<CModelRecord>& records)
{
    const QListWidgetItem* item = list->item(row);
    return item ? modelOfData(item->data(Qt::UserRole).toLongLong(), records) : nullptr;
}

const CModelRecord* ModelOfEntry(const QComboBox* combo, int row, const std::vector<CModelRecord>& records)
{
    return row >= 0 && row < combo->count() ? modelOfData(ComboGetItemData(combo, row), records) : nullptr;
}

void AddModelYears(QComboBox* years, int entry, const CModelRecord* model, const std::vector<CModelRecord>& models,
                   int currentYear)
{
    const auto lastYear = [currentYear](const CModelRecord& record) {
        return record.m_toYear < record.m_fromYear ? currentYear : record.m_toYear;
    };
    // Entry 0 spans all models: with records 1995–2001 and one from 2003 still built, and
    // currentYear 2010, first = 1995 and last = 2010. With no records, first stays currentYear and
    // last stays 0, so nothing is added; a later entry without a record keeps 0..-1 and also adds
    // nothing.
    int first = 0, last = -1;
    if (entry == 0) {
        first = currentYear;
        last = 0;
        for (const CModelRecord& record : models) {
            first = std::min<int>(first, record.m_fromYear);
            last = std::max<int>(last, lastYear(record));
        }
    } else if (model) {
        first = model->m_fromYear;
        last = lastYear(*model);
    }
    for (int year = first; year <= last; ++year)
        ComboAddString(years, toQt(FormatVinYear(year)), year);
}

int SelectModelYear(QComboBox* years, int year)
{
    // Entry 0 ("All") carries no year.
    for (int entry = 1; entry < years->count(); ++entry)
        if (ComboGetItemData(years, entry) == year) {
            ComboSetCurSel(years, entry);
            return entry;
        }
    return -1;
}

std::string GroupDesignation(std::string name)
{
    // Only one zero is removed: "012" shows as "12", "007" as "07".
    if (!name.empty() && name.front() == '0')
        name.erase(0, 1);
    return name;
}

bool FillGroupCombo(QComboBox* combo, CCatalogueDatabase& database, std::int16_t catalogue,
                    std::vector<std::unique_ptr<CGroupRecord>>& records)
{
    auto group = std::make_unique<CGroupRecord>();
    group->m_catalogue = catalogue;
    bool any = false;
    for (bool found = database.GetFirstGroup(group.get()); found; found = database.GetNextGroup(group.get())) {
        any = true;
        ComboAddString(combo, toQt(GroupDesignation(group->m_groupName) + " " + group->m_description),
                       static_cast<qint64>(records.size()));
        // The next lookup gets a fresh copy that carries m_catalogue and the last found fields, so
        // the stored record is not overwritten; the copy left after the failed lookup is dropped.
        auto next = std::make_unique<CGroupRecord>(*group);
        records.push_back(std::move(group));
        group = std::move(next);
    }
    return any;
}

void FillLanguageCombo(QComboBox* combo)
{
    const QSignalBlocker silence(combo);
    combo->clear();
    for (int index = 0; index < kLanguageCount; ++index)
        ComboAddString(
            combo, toQt(LanguageDisplayName(index, [](int id) { return LoadString(static_cast<std::uint32_t>(id)); })));
}

void SetUpVehicleCombos(QComboBox* models, QComboBox* years, QComboBox* groups, CCatalogueDatabase* database,
                        std::vector<CModelRecord>& records, const VehicleComboHandlers& handlers)
{
    if (models) {
        // "All" goes in before the models, so models occupy entries from 1 and entry 0 is the one
        // AddModelYears treats as every model; it carries no data, so ModelOfEntry answers null
        // for it.
        ComboAddString(models, toQt(LoadString(vantor::resources::ids::kAllDrivesAndMarkets)));
        if (database)
            FillModelList(models, *database, false, records);
        OnComboSelChange(models, handlers.modelChanged);
    }
    if (years)
        OnComboSelChange(years, handlers.yearChanged);
    if (groups)
        OnComboSelChange(groups, handlers.groupChanged);
}

void ResetToAll(QComboBox* combo)
{
    combo->clear();
    ComboAddString(combo, toQt(LoadString(vantor::resources::ids::kAllDrivesAndMarkets)));
}

} // namespace kvo::ui
