// Boxes the catalogue's core fills as vectors, shown in list and combo boxes. Each adds to the box
// as the Windows code did, without emptying it first unless that code emptied it, and leaves the
// selection alone.
#pragma once

#include "core/records.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QComboBox;
class QListWidget;

namespace kvo {
class CCatalogueDatabase;
} // namespace kvo

namespace kvo::ui {

// String 1366 inserted at the top, strings 1370 and 1371 appended.
void FillDriveCombo(QComboBox* combo);
// Selects the entry of a drive box filled by FillDriveCombo that stands for `drive`: a side's entry
// for "LHD" or "RHD" (or for the side's own word), else the first entry that begins with the
// text. Returns the entry, or -1 with the selection unchanged.
int SelectDriveEntry(QComboBox* combo, const std::string& drive);
// The drive the selected entry stands for, as the document and the filter keep it: "LHD" or
// "RHD" for a side, the entry's text otherwise (string 1366 for any side); empty without a
// selection.
std::string SelectedDrive(const QComboBox* combo);
// The market choices with their codes as item data, appended; false when the catalogue has no
// market option.
bool FillMarketCombo(QComboBox* combo, CCatalogueDatabase& database);
// The models' names appended, each with its position in `records` as item data; the records are
// appended to `records`, which the page owns for as long as the box shows them. False when the
// model set has no row.
bool FillModelList(QListWidget* list, CCatalogueDatabase& database, bool exchange, std::vector<CModelRecord>& records);
bool FillModelList(QComboBox* combo, CCatalogueDatabase& database, bool exchange, std::vector<CModelRecord>& records);
// The record an entry of a model box stands for, or null (an entry added by other code).
const CModelRecord* ModelOfEntry(const QListWidget* list, int row, const std::vector<CModelRecord>& records);
const CModelRecord* ModelOfEntry(const QComboBox* combo, int row, const std::vector<CModelRecord>& records);
// The model years a model box's entry offers, appended as text with the year as item data: entry 0
// stands for every model of `models` (from the earliest first year, or `currentYear` when that is
// earlier), a later entry for its own record `model`, when it has one. A model still built (its
// last year before its first) runs to `currentYear`.
void AddModelYears(QComboBox* years, int entry, const CModelRecord* model, const std::vector<CModelRecord>& models,
                   int currentYear);
// Selects the entry of a box filled by AddModelYears that stands for `year`, by its number: the
// texts cannot tell the years apart ("A" stands for 1980 and 2010, "-" for every year after 2010).
// Returns the entry, or -1 with the selection unchanged.
int SelectModelYear(QComboBox* years, int year);
// A group's designation as the boxes show it: without one leading "0".
std::string GroupDesignation(std::string name);
// The groups of catalogue `catalogue` appended as "designation description", each with its
// position in `records` as item data; the records are appended to `records`. False when the
// catalogue has no group.
bool FillGroupCombo(QComboBox* combo, CCatalogueDatabase& database, std::int16_t catalogue,
                    std::vector<std::unique_ptr<CGroupRecord>>& records);
// The model, year and group boxes of a page that narrows its work to a vehicle, set up alike on
// every such page: the model box gets "All" (string 1366) and the catalogue's models (with no
// database, "All" alone), and each box calls its handler when the user changes its selection. A
// box the template lacks (null) is left out.
struct VehicleComboHandlers {
    std::function<void()> modelChanged, yearChanged, groupChanged;
};
void SetUpVehicleCombos(QComboBox* models, QComboBox* years, QComboBox* groups, CCatalogueDatabase* database,
                        std::vector<CModelRecord>& records, const VehicleComboHandlers& handlers);
// Empties a year or group box down to its first entry, "All" (string 1366).
void ResetToAll(QComboBox* combo);
// Empties the box, then the fifteen language names in table order in the running language.
void FillLanguageCombo(QComboBox* combo);

} // namespace kvo::ui
