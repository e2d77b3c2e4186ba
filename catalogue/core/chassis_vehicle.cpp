/*
 * Maps a chassis number, or a decoder's model name and year, to the position of a model record in
 * a list of models. A year letter gives candidate years from the letter table, repeating every 30
 * years, and these are tried earliest first. For each year, the model digit (and for some digits
 * the serial) picks a model name, which is then matched against the records that list that year. A
 * record whose first year is later than its last counts as still built, so its last listed year is
 * the current year the caller passes in.
 */
#include "core/chassis_vehicle.h"

#include "core/catalogue_database.h"
#include "core/model_map.h"

#include "base/text.h"

#include <algorithm>

namespace kvo {

namespace {

// Model number whose records VehicleModels removes from the list it returns.
constexpr std::int16_t kExchangeCatalogue = 10;

// The last year a model lists: its last model year, or the current year while it is still built.
int lastListedYear(const CModelRecord& model, int currentYear)
{
    // From 2003 and to 0 with current year 2024 gives 2024; from 1985 and to 1997 gives 1997.
    return model.m_fromYear > model.m_toYear ? currentYear : model.m_toYear;
}

bool listsYear(const CModelRecord& model, int year, int currentYear)
{
    return year >= model.m_fromYear && year <= lastListedYear(model, currentYear);
}

bool beginsWithNoCase(const std::string& text, const std::string& start)
{
    return text.size() >= start.size() && vantor::iequalsAscii(std::string_view(text).substr(0, start.size()), start);
}

std::string withoutTovi(const std::string& name)
{
    // Five is the length of "TOVI ", so "tovi Brisa" becomes "Brisa", since the test ignores case.
    return beginsWithNoCase(name, "TOVI ") ? name.substr(5) : name;
}

// The latest year any of the models lists.
int latestListedYear(const std::vector<CModelRecord>& models, int currentYear)
{
    int latest = 0;
    // A record whose first year is after its last listed year is skipped, such as one still built
    // but first listed after the current year; with none left the result is 0.
    for (const CModelRecord& model : models)
        if (model.m_fromYear <= lastListedYear(model, currentYear))
            latest = std::max(latest, lastListedYear(model, currentYear));
    return latest;
}

} // namespace

std::vector<CModelRecord> VehicleModels(CCatalogueDatabase& database, bool secondEdition)
{
    std::vector<CModelRecord> models;
    database.FillModelList(secondEdition, models);
    // Entries are removed after filling, so every position the Find functions return refers to
    // this filtered list.
    std::erase_if(models, [](const CModelRecord& model) { return model.m_modelNo == kExchangeCatalogue; });
    return models;
}

std::vector<int> ModelYears(const CModelRecord& model, int currentYear)
{
    std::vector<int> years;
    // When the first year is after the last listed year, the loop never runs and the result is
    // empty.
    for (int year = model.m_fromYear; year <= lastListedYear(model, currentYear); ++year)
        years.push_back(year);
    return years;
}

std::vector<int> VinLetterYears(char letter, int lastYear)
{
    const std::size_t position = kVinYearLetters.find(letter);
    // A character absent from the letter table gets the single year VinLetterToYear gives.
    if (position == std::string_view::npos)
        return {VinLetterToYear(letter)};
    std::vector<int> years;
    // The year is a long long so that adding 30 cannot overflow an int when lastYear is near its
    // maximum. The empty() test keeps the first year even when it is after lastYear. Position 1
    // with lastYear 2024 gives 1981 and 2011.
    for (long long year = 1980 + static_cast<long long>(position); years.empty() || year <= lastYear; year += 30)
        years.push_back(static_cast<int>(year));
    return years;
}

std::string ChassisModelName(const std::string& chassis, int modelYear)
{
    if (chassis.size() < 2)
        return {};
    switch (chassis[1]) {
    case '1':
        if (modelYear < 1985)
            return "Dalen";
        if (modelYear <= 1997)
            return "Arvo";
        if (modelYear <= 2002)
            return {};
        return "Brisa (Q14)";
    case '2':
    case '7': {
        if (modelYear < 1998)
            return "Dalen";
        if (modelYear > 1998)
            return "Brisa (Q10)";
        // 1998: the serial part from the third character on tells the two apart.
        long serial = 0;
        // Reading stops at the first non-digit or once the serial passes 50000, which keeps the
        // value small. "X7050001" reads 50001 and names Brisa (Q10); "X7012345" reads 12345 and
        // names Dalen.
        for (std::size_t i = 2; i < chassis.size() && serial <= 50000; ++i) {
            if (chassis[i] < '0' || chassis[i] > '9')
                break;
            serial = serial * 10 + (chassis[i] - '0');
        }
        return serial > 50000 ? "Brisa (Q10)" : "Dalen";
    }
    case '3': return "Corvo (Q20)";
    case '6': return modelYear < 2003 ? std::string() : std::string("Brisa (Q14)");
    default: return {};
    }
}

int FindModelEntry(const std::vector<CModelRecord>& models, const std::string& name, int year, int currentYear)
{
    const auto lookUp = [&](const std::string& wanted) {
        int beginning = -1;
        for (std::size_t entry = 0; entry < models.size(); ++entry) {
            const std::string& text = models[entry].m_name;
            // An entry of exactly the wanted length returns at once; otherwise the first prefix
            // match that lists the year is kept.
            if (!beginsWithNoCase(text, wanted) || !listsYear(models[entry], year, currentYear))
                continue;
            if (text.size() == wanted.size())
                return static_cast<int>(entry); // the entry of that very name
            if (beginning < 0)
                beginning = static_cast<int>(entry);
        }
        return beginning;
    };
    if (name.empty())
        return -1;
    int entry = lookUp(name);
    // The retry drops the first five characters whatever they are, so "TOVI Dalen" is found as
    // "Dalen".
    if (entry < 0 && name.size() > 5)
        entry = lookUp(name.substr(5));
    return entry;
}

std::string CatalogueModelName(const std::string& decodedName)
{
    const std::string name = withoutTovi(decodedName);
    // The model-code map decides the catalogue's name; a name it does not map keeps its own text.
    const std::string mapped = GetModelName(GetModelCode(name));
    return mapped.empty() ? name : mapped;
}

int FindDecodedModelEntry(const std::vector<CModelRecord>& models, const std::string& decodedName, int year,
                          int currentYear)
{
    const std::string name = withoutTovi(decodedName);
    if (name.empty())
        return -1;
    const std::int16_t code = GetModelCode(name);
    // A name of no model of the map is looked up as the vehicle page looks up any name.
    if (code == 0)
        return FindModelEntry(models, name, year, currentYear);
    // A mapped code accepts only an entry with that model number that lists the year, never a
    // prefix match.
    for (std::size_t entry = 0; entry < models.size(); ++entry)
        if (models[entry].m_modelNo == code && listsYear(models[entry], year, currentYear))
            return static_cast<int>(entry);
    return -1;
}

std::string ChassisNumberOfVin(const std::string& vin)
{
    constexpr std::size_t kChassisCharacters = 8;
    std::size_t characters = 0;
    for (std::size_t i = vin.size(); i-- > 0;) {
        // UTF-8 continuation bytes have the top bits 10, so only lead bytes are counted;
        // "ABCDEFGHIJ" gives "CDEFGHIJ".
        const bool continuation = (static_cast<unsigned char>(vin[i]) & 0xc0) == 0x80;
        if (!continuation && ++characters == kChassisCharacters)
            return vin.substr(i);
    }
    return vin;
}

ChassisVehicle DecodeChassisVehicle(const std::string& chassis, const std::vector<CModelRecord>& models,
                                    int currentYear)
{
    // The length is checked in bytes, so a number with multibyte characters is refused.
    if (chassis.size() != 8)
        return {};
    const std::vector<int> years = VinLetterYears(chassis[0], latestListedYear(models, currentYear));
    for (const int year : years) {
        const std::string name = ChassisModelName(chassis, year);
        if (const int entry = FindModelEntry(models, name, year, currentYear); entry >= 0)
            return {entry, year, name};
    }
    // VinLetterYears always returns at least one year, so front() is valid here.
    return {-1, years.front(), ChassisModelName(chassis, years.front())};
}

ChassisVehicle DecodeFullVinVehicle(const std::vector<CModelRecord>& models, const std::string& decodedName,
                                    int decodedYear, char yearLetter, int currentYear)
{
    // Taking the larger value keeps the decoder's year inside the letter's range when it is later
    // than any listed year.
    std::vector<int> years = VinLetterYears(yearLetter, std::max(latestListedYear(models, currentYear), decodedYear));
    if (std::find(years.begin(), years.end(), decodedYear) == years.end())
        years = {decodedYear};
    for (const int year : years)
        if (const int entry = FindDecodedModelEntry(models, decodedName, year, currentYear); entry >= 0)
            return {entry, year, CatalogueModelName(decodedName)};
    // The refusal names the year the decoder gave, which may be the letter's later one.
    return {-1, decodedYear, CatalogueModelName(decodedName)};
}

} // namespace kvo
