// Which of the catalogue's vehicle models a chassis number names. The vehicle page (a number typed
// there) and the chassis-number dialog (a number the decoder knows) both decode through these
// functions, so that one number gives one vehicle, or one refusal, on both ways.
//
// A chassis number is the last eight characters of a vehicle identification number: its first
// character is the model-year letter, its second the model digit, the rest the serial number.
#pragma once

#include "core/records.h"

#include <string>
#include <vector>

namespace kvo {

class CCatalogueDatabase;

// The models a chassis number can name: the model list of the vehicles of the edition (the second
// edition lists the models with exchange parts), without the exchange-part catalogue; the vehicle
// page lists them in its vehicle mode.
std::vector<CModelRecord> VehicleModels(CCatalogueDatabase& database, bool secondEdition);

// The model years a model lists: its first to its last, or, while the model is still built (a
// last year before the first), up to `currentYear`; none when the first year is later still.
std::vector<int> ModelYears(const CModelRecord& model, int currentYear);

// The years a chassis number's year letter stands for, earliest first: the letter's year in the
// year-letter table (1980 + its first position) and every 30 years after it up to `lastYear`
// ("A" is 1980 and 2010, "B" 1981 and 2011). A character that is no year letter stands for 1979.
// The first year is always given.
std::vector<int> VinLetterYears(char letter, int lastYear);

// The model name the second character of an eight-character chassis number stands for in the
// model year; empty when it stands for none.
std::string ChassisModelName(const std::string& chassis, int modelYear);

// The entry of a bare model name (as the chassis-number table names models) in a model year: the
// entry of that very name when it lists the year, else the first entry that begins with the name
// and lists it ("Dalen" of 1988 is the "Dalen J" entry); the same with the name from its sixth
// character on when no entry of the whole name lists it. Case is ignored. -1 when none does.
int FindModelEntry(const std::vector<CModelRecord>& models, const std::string& name, int year, int currentYear);

// The catalogue's name of a model a decoder names for a full VIN: a leading "TOVI " dropped, the
// model-code map's own name of the model ("DalenR" is "Dalen"), or the name itself when the map does
// not know it.
std::string CatalogueModelName(const std::string& decodedName);

// The entry of a model a decoder named for a full VIN, a leading "TOVI " dropped: a name the
// model-code map knows ("DalenR") stands for the model of its code and for no other entry (-1 when
// that model does not list the year); any other name ("BRISA") is looked up as FindModelEntry looks
// up a name.
int FindDecodedModelEntry(const std::vector<CModelRecord>& models, const std::string& decodedName, int year,
                          int currentYear);

// The chassis number a VIN ends in, as the vehicle page's field holds it: its last eight characters
// (a letter of several bytes counted once), or the whole text when it is no longer.
std::string ChassisNumberOfVin(const std::string& vin);

// What a chassis number names among the models.
struct ChassisVehicle {
    int entry = -1; // the position of the model's entry; -1 when the number names none of them
    int year = 0;   // the entry's model year, or the year a refusal names
    // The model the number stands for in that year, as the table names it; empty when it stands
    // for none.
    std::string modelName;
};

// The vehicle a decoder named for a full VIN by its model name and model year: the entry of the
// model (FindDecodedModelEntry) in that year. When the year is one of those the VIN's year letter
// stands for, the first of the letter's years that the entry lists counts, as for a chassis number.
// A refusal names the decoder's year and the catalogue's name of the model.
ChassisVehicle DecodeFullVinVehicle(const std::vector<CModelRecord>& models, const std::string& decodedName,
                                    int decodedYear, char yearLetter, int currentYear);

// Decodes a chassis number of eight characters: the model digit chooses the model name in each of
// the year letter's years, earliest first, and the first such year that an entry of the name lists
// gives the vehicle. When none does, the refusal names the letter's first year and what the table
// names in it. The serial part does not need to be digits: it is read as far as it is.
ChassisVehicle DecodeChassisVehicle(const std::string& chassis, const std::vector<CModelRecord>& models,
                                    int currentYear);

} // namespace kvo
