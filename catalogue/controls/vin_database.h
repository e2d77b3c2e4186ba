// The chassis-number decoder's database "VIN.MDB": an SQLite file with one row per known vehicle
// identification number and the item labels per language. Written by the sample generator, read
// by VIN.OCX. The decoder knows only the numbers of its own table.
//
//   VIN_DECODE(VIN TEXT PRIMARY KEY, RESULT INTEGER, MODEL, MODEL_CODE, MODEL_YEAR INTEGER, TRIM,
//              BODY_STYLE, GEARBOX, ENGINE, MARKET, PLANT)
//     RESULT: 1 decodes; -1 and -2 are the refusals the dialog reports (number blocked, number of
//     another market).
//   ITEM_LABEL(LANGUAGE TEXT, ITEM INTEGER, LABEL TEXT)
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vin {

struct VehicleRow {
    std::string vin; // 17 characters
    int result = 1;
    std::string model, modelCode;
    int modelYear = 0;
    std::string trim, bodyStyle, gearbox, engine, market, plant;
};

// Writes a new database at `file` with the rows and the English and German labels: built beside it and put in
// place whole, replacing only an absent path or a regular file (vantor::FileReplacement's rule;
// vantor::Error otherwise, the target left as it was).
void writeVinDatabase(const std::filesystem::path& file, const std::vector<VehicleRow>& rows);

// The labels of items 4 to 12: English ("ENG", also the decoder's own where a language has
// none) and German ("DEU").
const std::vector<std::pair<int, std::string>>& englishItemLabels();
const std::vector<std::pair<int, std::string>>& germanItemLabels();

} // namespace vin
