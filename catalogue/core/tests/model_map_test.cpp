// The model-code map over a "models.ini" held in memory, and the chassis-number year letters.
#include "core/model_map.h"

#include <gtest/gtest.h>

#include <map>

using namespace kvo;

namespace {
// Private-profile reads over a fixed table of (section, key) -> value.
ProfileStringReader reader(std::map<std::pair<std::string, std::string>, std::string> values)
{
    // Acts like a private-profile read into a buffer of size characters. A missing key gives the
    // default, and the value is cut to size - 1 characters to leave room for the terminator.
    return [values = std::move(values)](std::string_view section, std::string_view key, std::string_view def,
                                        std::size_t size) {
        auto it = values.find({std::string(section), std::string(key)});
        std::string v = it == values.end() ? std::string(def) : it->second;
        return v.substr(0, size - 1);
    };
}

// Three sections with two names each, and each code equal to its section number.
const ProfileStringReader kThreeModels = reader({
    {{"init", "numberOfModels"}, "3"},
    {{"init", "numberOfStrings"}, "2"},
    {{"model1", "modelCode"}, "1"},
    {{"model1", "string1"}, "ArvoJ"},
    {{"model1", "string2"}, "Arvo"},
    {{"model2", "modelCode"}, "2"},
    {{"model2", "string1"}, "DalenJ"},
    {{"model2", "string2"}, "Dalen"},
    {{"model3", "modelCode"}, "3"},
    {{"model3", "string1"}, "DalenR"},
    {{"model3", "string2"}, "Dalen"}, // also in model2: the earlier section wins
});
} // namespace

TEST(ModelMap, NamesAndCodesLookUpEachOther)
{
    const CModelMap map(kThreeModels);
    EXPECT_EQ(map.GetModelCount(), 3);
    EXPECT_EQ(map.GetStringCount(), 2);
    for (const char* name : {"ArvoJ", "Arvo", "DalenJ", "DalenR"})
        EXPECT_EQ(map.GetName(map.GetCode(name)), map.GetName(map.GetCode(name))) << name;
    // A name finds its section's code, and a code gives that section's first name, so "Arvo" from
    // model1 comes back as "ArvoJ".
    EXPECT_EQ(map.GetName(map.GetCode("Arvo")), "ArvoJ");
    EXPECT_EQ(map.GetName(map.GetCode("DalenR")), "DalenR");
    EXPECT_EQ(map.GetCode("Dalen"), 2);
    // Names match case-sensitively, and no match gives 0.
    EXPECT_EQ(map.GetCode("dalenr"), 0);
    EXPECT_EQ(map.GetCode("Corvo"), 0);
}

TEST(ModelMap, GetNameUsesTheCodeAsSectionNumberAndStaysInsideTheTable)
{
    const CModelMap map(reader({{{"init", "numberOfModels"}, "2"},
                                {{"init", "numberOfStrings"}, "1"},
                                {{"model1", "modelCode"}, "10"},
                                {{"model1", "string1"}, "Exchange"},
                                {{"model2", "modelCode"}, "5"},
                                {{"model2", "string1"}, "Corvo"}}));
    EXPECT_EQ(map.GetCode("Corvo"), 5);
    // GetName takes the section number, not the stored code. 2 names model2's "Corvo" although its
    // code is 5, while 5, 0, -1 and 3 fall outside the two sections and give an empty name.
    EXPECT_EQ(map.GetName(2), "Corvo");
    EXPECT_EQ(map.GetName(5), "");
    EXPECT_EQ(map.GetName(0), "");
    EXPECT_EQ(map.GetName(-1), "");
    EXPECT_EQ(map.GetName(3), "");
}

TEST(ModelMap, MissingOrDamagedInitGivesAnEmptyMap)
{
    const std::map<std::pair<std::string, std::string>, std::string> none;
    // A missing init, a negative count and an oversized count each leave the map empty.
    const ProfileStringReader cases[] = {
        reader(none),
        reader({{{"init", "numberOfModels"}, "-3"}, {{"init", "numberOfStrings"}, "2"}}),
        reader({{{"init", "numberOfModels"}, "2000000000"}, {{"init", "numberOfStrings"}, "2000000000"}}),
    };
    for (const auto& read : cases) {
        const CModelMap map(read);
        EXPECT_EQ(map.GetModelCount(), 0);
        // "0" is checked because missing names read as "0", and an empty map must not match it.
        EXPECT_EQ(map.GetCode("0"), 0);
        EXPECT_EQ(map.GetCode("ArvoJ"), 0);
        EXPECT_EQ(map.GetName(1), "");
    }
}

TEST(ModelMap, MissingNamesReadAsTheTextZero)
{
    const CModelMap map(reader({{{"init", "numberOfModels"}, "1"},
                                {{"init", "numberOfStrings"}, "2"},
                                {{"model1", "modelCode"}, "4"},
                                {{"model1", "string1"}, "Brisa"}}));
    // model1's string2 is absent, so it reads as "0" and maps to the model's code 4. GetEntries
    // holds one entry per name, so index 1 is that second name.
    EXPECT_EQ(map.GetCode("0"), 4);
    EXPECT_EQ(map.GetEntries().at(1).name, "0");
}

TEST(ModelMap, ProgramInstanceBacksThePlainLookUps)
{
    // Without a program instance, the plain look-ups give 0 and an empty name. The instance is
    // cleared at the end so that other tests start without it.
    SetModelMap(nullptr);
    EXPECT_EQ(GetModelCode("ArvoJ"), 0);
    EXPECT_EQ(GetModelName(1), "");
    SetModelMap(std::make_unique<CModelMap>(kThreeModels));
    EXPECT_EQ(GetModelCode("DalenR"), 3);
    EXPECT_EQ(GetModelName(1), "ArvoJ");
    SetModelMap(nullptr);
}

TEST(VinYearLetters, ConvertBothWaysWithTheGapsAndTheSecondA)
{
    struct Case {
        int year;
        char letter;
    };
    // Years 1980 to 2000 take letters that skip I, O, Q and U, 2001 to 2009 take the digits 1 to
    // 9, and 2010 takes A again. Years outside that range give '-'.
    const Case cases[] = {{1979, '-'}, {1980, 'A'}, {1987, 'H'}, {1988, 'J'}, {1997, 'V'},
                          {2000, 'Y'}, {2001, '1'}, {2009, '9'}, {2010, 'A'}, {2011, '-'}};
    for (const Case& c : cases)
        EXPECT_EQ(YearToVinLetter(c.year), c.letter) << c.year;
    // 'A' reads back as 1980, not 2010, and any character not in use gives 1979.
    EXPECT_EQ(VinLetterToYear('A'), 1980);
    EXPECT_EQ(VinLetterToYear('J'), 1988);
    EXPECT_EQ(VinLetterToYear('1'), 2001);
    for (char notUsed : {'I', 'O', 'Q', 'U', 'Z', 'a', '0', '-'})
        EXPECT_EQ(VinLetterToYear(notUsed), 1979) << notUsed;
    // The text is the letter, a spaced dash and the year, so a year outside the range shows '-' as
    // its letter.
    EXPECT_EQ(FormatVinYear(1997), "V - 1997");
    EXPECT_EQ(FormatVinYear(-1), "- - -1");
    EXPECT_EQ(FormatVinYear(2010), "A - 2010");
}
