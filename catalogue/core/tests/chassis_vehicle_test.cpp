// The vehicle a chassis number names among the model lists of the two editions as the sample
// catalogue has them, the years a year letter stands for, and the model entry of a decoder's model
// name through the sample's "models.ini".
#include "core/chassis_vehicle.h"

#include "core/model_map.h"

#include <gtest/gtest.h>

#include <map>

using namespace kvo;

namespace {

CModelRecord model(std::int16_t number, const char* name, std::int16_t from, std::int16_t to)
{
    CModelRecord record;
    record.m_modelNo = number;
    record.m_name = name;
    record.m_fromYear = from;
    record.m_toYear = to;
    return record;
}

// The vehicle lists of the sample: the first edition's models in their display order (Corvo (Q20)
// still built: its last year 0 is before its first), the second edition's the models with exchange
// parts.
const std::vector<CModelRecord> kFirstEdition = {
    model(1, "Arvo", 1985, 1992),        model(2, "Dalen J", 1986, 1993),  model(3, "Dalen", 1992, 1998),
    model(4, "Brisa (Q10)", 1995, 2001), model(5, "Corvo (Q20)", 1997, 0), model(6, "Brisa (Q14)", 2003, 2005),
};
const std::vector<CModelRecord> kSecondEdition(kFirstEdition.begin(), kFirstEdition.begin() + 3);
constexpr int kThisYear = 2026;

// What a number names, as a text: the entry and year, or "refused" with what the refusal names.
std::string named(const ChassisVehicle& decoded, const std::vector<CModelRecord>& models)
{
    if (decoded.entry >= 0)
        return models[static_cast<std::size_t>(decoded.entry)].m_name + " " + std::to_string(decoded.year);
    return "refused " + decoded.modelName + " " + std::to_string(decoded.year);
}

} // namespace

TEST(ChassisModelName, FollowsTheSecondCharacterAndTheModelYear)
{
    struct Case {
        const char* chassis;
        int year;
        const char* model;
    } cases[] = {
        {"E1000001", 1984, "Dalen"},
        {"J1000001", 1988, "Arvo"},
        {"X1000001", 1999, ""},
        {"51000001", 2005, "Brisa (Q14)"},
        {"W2050001", 1998, "Brisa (Q10)"},
        {"W2050000", 1998, "Dalen"},
        // The number from the third character on, not the last five characters ("10000").
        {"W2110000", 1998, "Brisa (Q10)"},
        {"W7150000", 1998, "Brisa (Q10)"},
        {"W7000000", 1998, "Dalen"},
        {"X7000001", 1999, "Brisa (Q10)"},
        {"T3000001", 1996, "Corvo (Q20)"},
        {"Y6000001", 2000, ""},
        {"36000001", 2003, "Brisa (Q14)"},
        {"Z1000001", 1979, "Dalen"},
        {"V2000001", 1997, "Dalen"},
        {"J9000001", 1988, ""},
        {"J0000001", 1988, ""},
        {"V1000001", 1997, "Arvo"},
        {"W1000001", 1998, ""},
        {"11000001", 2002, ""},
        {"21000001", 2003, "Brisa (Q14)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChassisModelName(c.chassis, c.year), c.model) << c.chassis;
}

TEST(VinLetterYears, ALetterStandsForItsYearAndEveryThirtyYearsAfterUpToTheLastYear)
{
    struct Case {
        char letter;
        int lastYear;
        std::vector<int> years;
    } cases[] = {
        {'A', 2026, {1980, 2010}}, {'A', 2009, {1980}}, {'A', 2040, {1980, 2010, 2040}},
        {'T', 2026, {1996, 2026}}, {'T', 2025, {1996}}, {'V', 2026, {1997}},
        {'9', 2039, {2009, 2039}}, {'Y', 1998, {2000}}, {'Z', 2026, {1979}},
        {'I', 2026, {1979}},       {'a', 2026, {1979}}, {'B', 1980, {1981}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VinLetterYears(c.letter, c.lastYear), c.years) << c.letter << " " << c.lastYear;
    // The largest last year a model record can hold.
    const std::vector<int> years = VinLetterYears('B', 32767);
    ASSERT_EQ(years.size(), 1027u);
    EXPECT_EQ(years.back(), 32761);
}

// The numbers worked out by hand from the decoding table and the sample's model lists: a year
// letter's later year is taken when the model lists only that one; a refusal names the letter's
// first year and the model the table names in it.
TEST(ChassisVehicle, EachNumberNamesOneVehicleOfTheListOrOneRefusalInBothEditions)
{
    struct Case {
        const char* chassis;
        const char* firstEdition;
        const char* secondEdition;
    } cases[] = {
        {"W2110000", "Brisa (Q10) 1998", "refused Brisa (Q10) 1998"},
        {"W2060000", "Brisa (Q10) 1998", "refused Brisa (Q10) 1998"},
        {"W2050000", "Dalen 1998", "Dalen 1998"},
        {"W7050001", "Brisa (Q10) 1998", "refused Brisa (Q10) 1998"},
        {"31000001", "Brisa (Q14) 2003", "refused Brisa (Q14) 2003"},
        {"36000001", "Brisa (Q14) 2003", "refused Brisa (Q14) 2003"},
        {"46000001", "Brisa (Q14) 2004", "refused Brisa (Q14) 2004"},
        {"51000001", "Brisa (Q14) 2005", "refused Brisa (Q14) 2005"},
        {"61000001", "refused Brisa (Q14) 2006", "refused Brisa (Q14) 2006"},
        {"X6000001", "refused  1999", "refused  1999"},
        {"11000001", "refused  2001", "refused  2001"},
        {"S5000001", "refused  1995", "refused  1995"},
        {"A3000001", "Corvo (Q20) 2010", "refused Corvo (Q20) 1980"},
        {"B3000001", "Corvo (Q20) 2011", "refused Corvo (Q20) 1981"},
        {"T3000001", "Corvo (Q20) 2026", "refused Corvo (Q20) 1996"},
        {"V3000001", "Corvo (Q20) 1997", "refused Corvo (Q20) 1997"},
        {"X3000001", "Corvo (Q20) 1999", "refused Corvo (Q20) 1999"},
        {"J2000001", "Dalen J 1988", "Dalen J 1988"},
        {"G7000001", "Dalen J 1986", "Dalen J 1986"},
        {"P2000001", "Dalen 1993", "Dalen 1993"},
        {"R2000001", "Dalen 1994", "Dalen 1994"},
        {"E2000001", "refused Dalen 1984", "refused Dalen 1984"},
        {"Y7000001", "Brisa (Q10) 2000", "refused Brisa (Q10) 2000"},
        {"27000001", "refused Brisa (Q10) 2002", "refused Brisa (Q10) 2002"},
        {"J1000001", "Arvo 1988", "Arvo 1988"},
        {"N1000001", "Arvo 1992", "Arvo 1992"},
        {"P1000001", "refused Arvo 1993", "refused Arvo 1993"},
        {"C1000001", "refused Dalen 1982", "refused Dalen 1982"},
        {"Z1000001", "refused Dalen 1979", "refused Dalen 1979"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(named(DecodeChassisVehicle(c.chassis, kFirstEdition, kThisYear), kFirstEdition), c.firstEdition)
            << c.chassis;
        EXPECT_EQ(named(DecodeChassisVehicle(c.chassis, kSecondEdition, kThisYear), kSecondEdition), c.secondEdition)
            << c.chassis;
    }
    // A model still built lists years up to the year the program runs in, and no later one.
    EXPECT_EQ(named(DecodeChassisVehicle("T3000001", kFirstEdition, 2025), kFirstEdition), "refused Corvo (Q20) 1996");
    // Not eight characters: no vehicle and no year.
    for (const char* wrong : {"", "J200000", "J20000011"})
        EXPECT_EQ(named(DecodeChassisVehicle(wrong, kFirstEdition, kThisYear), kFirstEdition), "refused  0") << wrong;
    EXPECT_EQ(named(DecodeChassisVehicle("J2000001", {}, kThisYear), {}), "refused Dalen 1988");
}

TEST(ModelYears, AModelStillBuiltRunsToTheCurrentYear)
{
    EXPECT_EQ(ModelYears(model(1, "Arvo", 1990, 1992), 2026), (std::vector<int>{1990, 1991, 1992}));
    EXPECT_EQ(ModelYears(model(5, "Corvo", 2024, 0), 2026), (std::vector<int>{2024, 2025, 2026}));
    EXPECT_TRUE(ModelYears(model(5, "Corvo", 2027, 0), 2026).empty());
}

// The bare names of the chassis-number table choose by prefix and year; a decoder's name of a full
// VIN that the model map knows chooses only its own model's entry, any other as the table's names
// do.
class ModelEntries : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The sample's "models.ini".
        const std::map<std::pair<std::string, std::string>, std::string> ini = {
            {{"init", "numberOfModels"}, "6"}, {{"init", "numberOfStrings"}, "3"},
            {{"model1", "modelCode"}, "1"},    {{"model1", "string1"}, "Arvo"},
            {{"model1", "string2"}, "ArvoJ"},  {{"model1", "string3"}, "ARVO-J"},
            {{"model2", "modelCode"}, "2"},    {{"model2", "string1"}, "Dalen J"},
            {{"model2", "string2"}, "DalenJ"}, {{"model2", "string3"}, "DALEN-J"},
            {{"model3", "modelCode"}, "3"},    {{"model3", "string1"}, "Dalen"},
            {{"model3", "string2"}, "DalenR"}, {{"model3", "string3"}, "DALEN-R"},
            {{"model4", "modelCode"}, "4"},    {{"model4", "string1"}, "Brisa (Q10)"},
            {{"model4", "string2"}, "Brisa"},  {{"model4", "string3"}, "BRISA-Q10"},
            {{"model5", "modelCode"}, "5"},    {{"model5", "string1"}, "Corvo (Q20)"},
            {{"model5", "string2"}, "Corvo"},  {{"model5", "string3"}, "CORVO"},
            {{"model6", "modelCode"}, "6"},    {{"model6", "string1"}, "Brisa (Q14)"},
            {{"model6", "string2"}, "Q14"},    {{"model6", "string3"}, "BRISA-Q14"},
        };
        SetModelMap(std::make_unique<CModelMap>(
            [ini](std::string_view section, std::string_view key, std::string_view def, std::size_t size) {
                const auto it = ini.find({std::string(section), std::string(key)});
                return (it == ini.end() ? std::string(def) : it->second).substr(0, size - 1);
            }));
    }
    void TearDown() override { SetModelMap(nullptr); }

    static std::string entryName(int entry, const std::vector<CModelRecord>& models = kFirstEdition)
    {
        return entry < 0 ? std::string() : models[static_cast<std::size_t>(entry)].m_name;
    }
};

TEST_F(ModelEntries, ATableNameTakesTheEntryOfThatNameElseTheFirstThatBeginsWithItAndListsTheYear)
{
    struct Case {
        const char* name;
        int year;
        const char* entry;
    } cases[] = {
        {"Dalen", 1988, "Dalen J"},
        {"DALEN", 1993, "Dalen"},
        {"dalen j", 1993, "Dalen J"},
        {"Dalen J", 1994, ""},
        {"Corvo (Q20)", 1996, ""},
        {"Brisa", 2004, "Brisa (Q14)"},
        {"TOVI DALEN", 1988, "Dalen J"},
        {"TOVI Corvo", 2010, "Corvo (Q20)"},
        {"", 1990, ""},
        {"Nothing", 1990, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(entryName(FindModelEntry(kFirstEdition, c.name, c.year, kThisYear)), c.entry)
            << c.name << " " << c.year;
}

TEST_F(ModelEntries, ADecodedNameTheMapKnowsTakesOnlyItsOwnModelAnyOtherGoesByItsBeginning)
{
    struct Case {
        const char* decoded;
        int year;
        const char* entry;
    } cases[] = {
        // Model 3 lists no 1988: not the "Dalen J" that begins with its name.
        {"DalenR", 1988, ""},
        {"Dalen", 1988, ""},
        {"DALEN-R", 1988, ""},
        {"DalenR", 1994, "Dalen"},
        {"DalenJ", 1988, "Dalen J"},
        {"Brisa", 1999, "Brisa (Q10)"},
        {"Brisa", 2004, ""},
        {"Q14", 2004, "Brisa (Q14)"},
        {"TOVI Corvo", 2010, "Corvo (Q20)"},
        // Names the map does not know (it knows "Brisa" and "Dalen", case counting): the entry of
        // that very name when it lists the year, else the first that begins with the name and does.
        {"BRISA", 1999, "Brisa (Q10)"},
        {"BRISA", 2004, "Brisa (Q14)"},
        {"DALEN", 1993, "Dalen"},
        {"DALEN", 1988, "Dalen J"},
        {"DALEN J", 1988, "Dalen J"},
        {"tovi brisa (q14)", 2005, "Brisa (Q14)"},
        {"Dal", 1988, "Dalen J"},
        {"BRISA", 2002, ""},
        {"Zeta", 1999, ""},
        {"", 1999, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(entryName(FindDecodedModelEntry(kFirstEdition, c.decoded, c.year, kThisYear)), c.entry)
            << c.decoded << " " << c.year;
    // The second edition lists no Brisa (Q10).
    EXPECT_EQ(FindDecodedModelEntry(kSecondEdition, "Brisa", 1999, kThisYear), -1);
    EXPECT_EQ(entryName(FindDecodedModelEntry(kSecondEdition, "DalenR", 1996, kThisYear), kSecondEdition), "Dalen");
}

// A full VIN's vehicle as the same number's chassis part gives it: the decoder's year counts as its
// year letter does when it is one of the letter's years; a refusal names the catalogue's model and
// the decoder's year.
TEST_F(ModelEntries, AFullVinNamesTheVehicleItsChassisNumberNames)
{
    struct Case {
        const char* decoded;
        int year;
        char letter;
        const char* firstEdition;
        const char* secondEdition;
    } cases[] = {
        {"Corvo", 1980, 'A', "Corvo (Q20) 2010", "refused Corvo (Q20) 1980"},
        // A refusal names the year decoded, the letter's later one too.
        {"Corvo", 2010, 'A', "Corvo (Q20) 2010", "refused Corvo (Q20) 2010"},
        {"CORVO", 1996, 'T', "Corvo (Q20) 2026", "refused Corvo (Q20) 1996"},
        {"DalenR", 1980, 'A', "refused Dalen 1980", "refused Dalen 1980"},
        {"DALEN-R", 1988, 'J', "refused Dalen 1988", "refused Dalen 1988"},
        {"DalenR", 1996, 'T', "Dalen 1996", "Dalen 1996"},
        {"Brisa", 1998, 'W', "Brisa (Q10) 1998", "refused Brisa (Q10) 1998"},
        // A year the letter does not stand for is the decoder's own.
        {"Corvo", 2003, 'A', "Corvo (Q20) 2003", "refused Corvo (Q20) 2003"},
        {"Brisa", 1999, 'Z', "Brisa (Q10) 1999", "refused Brisa (Q10) 1999"},
        {"TOVI Zeta", 1999, 'X', "refused Zeta 1999", "refused Zeta 1999"},
        {"", 1999, 'X', "refused  1999", "refused  1999"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.decoded) + " " + std::to_string(c.year) + " " + c.letter);
        EXPECT_EQ(named(DecodeFullVinVehicle(kFirstEdition, c.decoded, c.year, c.letter, kThisYear), kFirstEdition),
                  c.firstEdition);
        EXPECT_EQ(named(DecodeFullVinVehicle(kSecondEdition, c.decoded, c.year, c.letter, kThisYear), kSecondEdition),
                  c.secondEdition);
    }
}
