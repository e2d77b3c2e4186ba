/*
 * Tests CCatalogueDatabase on a freshly installed small sample, with a fixture catalogue 7 added
 * to it. Walks follow one pattern: the caller sets the catalogue, group and section keys on a
 * record, and GetFirst…/GetNext… then fill that same record in place until they return false. The
 * filter state set on the manager (m_filterOn, the year, gearbox, market, drive and engine
 * filters, and m_variant) shapes every later walk. The last tests check properties across the
 * whole sample instead of single rows: filtered output is a subset of unfiltered output, and each
 * exchange model's lines carry its name.
 */
#include "catalogue_fixture.h"

#include "core/catalogue_database.h"
#include "core/language_texts.h"

#include "dao/dao_exception.h"
#include "messages/testing/fake_message_service.h"
#include "path/path.h"
#include "registry/registry.h"
#include "resources/resources.h"
#include "testing/sample_data.h"
#include "testing/test_prefix.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <tuple>

namespace {

using kvo::CCatalogueDatabase;
using kvo::CKVOTextline;
using kvo::CSectionRecord;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Language code 2 is the one BuildSearchWhere writes into its DESCR.LANGUAGE_CODE clause; the
// German tests open with 4.
constexpr int kEnglish = 2;

class CatalogueDatabaseTest : public ::testing::Test {
protected:
    // Each test installs a new sample, so SQL changes and registry values from one test do not
    // reach the next.
    void SetUp() override
    {
        m_sample = vantor::testing::installSmallSample();
        kvo::testing::AddFixtureCatalogue(m_sample.catalogueFile);
        ASSERT_TRUE(m_manager.OpenCatalogue(m_sample.catalogueFile.string(), kEnglish));
    }

    // Line numbers of a fixture section as the line walk returns them.
    std::vector<int> lines(short section)
    {
        std::vector<int> numbers;
        CKVOTextline line;
        line.m_catalogue = 7;
        line.m_group = 1;
        line.m_section = section;
        // The same record carries the keys into each call and the filled line out of it, so the
        // walk continues from the last line returned.
        for (bool more = m_manager.GetFirstLine(&line); more; more = m_manager.GetNextLine(&line))
            numbers.push_back(line.m_lineNo);
        return numbers;
    }

    std::vector<int> sections(short year)
    {
        std::vector<int> numbers;
        CSectionRecord section;
        section.m_catalogue = 7;
        section.m_group = 1;
        section.m_modelYear = year;
        // m_modelYear is the year the section walk is asked for; 0 is used elsewhere to walk
        // without a year.
        for (bool more = m_manager.GetFirstSection(&section); more; more = m_manager.GetNextSection(&section))
            numbers.push_back(section.m_section);
        return numbers;
    }

    // The vehicle settings are applied to the manager itself, so each walk after this call is
    // filtered by them.
    void chooseVehicle()
    {
        m_manager.m_filterOn = 1;
        m_manager.SetYear(1990);
        m_manager.SetGearboxFilter(5);
        m_manager.SetMarketFilter(99);
        m_manager.SetEngineFilter("B200F, Catalyst"); // codes 12 and 55
    }

    vantor::testing::SamplePaths m_sample;
    CCatalogueDatabase m_manager;
};

TEST_F(CatalogueDatabaseTest, FilterOffReturnsEveryLineWithItsYearTexts)
{
    m_manager.SetYear(1990);
    EXPECT_THAT(lines(1), ElementsAre(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16));
    EXPECT_FALSE(m_manager.LinesSkipped());

    CKVOTextline line;
    line.m_catalogue = 7;
    line.m_group = 1;
    line.m_section = 1;
    ASSERT_TRUE(m_manager.GetFirstLine(&line));
    while (line.m_lineNo < 12)
        ASSERT_TRUE(m_manager.GetNextLine(&line));
    EXPECT_EQ(line.m_usage, "1991-1995");
    ASSERT_TRUE(m_manager.GetNextLine(&line));
    EXPECT_EQ(line.m_usage, "1990");
}

TEST_F(CatalogueDatabaseTest, FilterOnAppliesEachRuleAndTakesSubLinesAlong)
{
    chooseVehicle();
    // Only code 12 ends up in the engine filter text, and engine class A is set to 1.
    EXPECT_EQ(m_manager.GetVehicleFilter().engine, "12 ");
    EXPECT_EQ(m_manager.GetVehicleFilter().engineClassA, 1);
    // The North American market codes come back as one pipe-separated text. Code 11 is also the
    // one FindMarketOption gives for "CA" further down.
    EXPECT_EQ(CCatalogueDatabase::GetNorthAmericanCodes(), "10|11");
    // 2 gearbox (3, 4 go with it), 5 market, 7 engine class, 8 chassis, 12 line years,
    // 14 gearbox (15 shares its call-out and stays), 16 gearbox as the last line.
    EXPECT_THAT(lines(1), ElementsAre(1, 6, 9, 10, 11, 13, 15));
    EXPECT_TRUE(m_manager.LinesSkipped());
    // A rejected line at the call-out of the last passed line keeps its sub-lines.
    EXPECT_THAT(lines(2), ElementsAre(1, 3));
}

TEST_F(CatalogueDatabaseTest, VariantRejectsLinesAndSections)
{
    m_manager.m_filterOn = 1;
    m_manager.m_variant = "GL";
    EXPECT_THAT(lines(3), ElementsAre(2, 3, 4));
    m_manager.SetYear(1990);
    m_manager.SetGearboxFilter(5);
    // The variant also drops whole sections, but only while the filter is on: turning it off
    // brings back sections 4 to 6.
    EXPECT_THAT(sections(1990), ElementsAre(1, 2, 3));
    m_manager.m_filterOn = 0;
    EXPECT_THAT(sections(1990), ElementsAre(1, 2, 3, 4, 5, 6));
}

// A year of 0 walks the sections with no year restriction.
TEST_F(CatalogueDatabaseTest, SectionRecordIsAssembledFromItsRows)
{
    CSectionRecord section;
    section.m_catalogue = 7;
    section.m_group = 1;
    section.m_modelYear = 0;
    ASSERT_TRUE(m_manager.GetFirstSection(&section));
    EXPECT_EQ(section.m_section, 1);
    EXPECT_EQ(section.m_imageNo, "F710001");
    EXPECT_EQ(section.m_heading1, "Brakes");
    // The footnote marker "1)" and the blank before it give way to the footnote text.
    EXPECT_EQ(section.m_heading2, "Front axleOnly with ABS");
    EXPECT_EQ(section.m_notes, "Only with ABS  Gear box 123456");
    EXPECT_EQ(section.m_usage, "(1985 - 1995)");
    // The year text gives the highest TO_YEAR first and then the lowest FROM_YEAR.
    EXPECT_EQ(m_manager.GetSectionYearText(), "1995, 1985");

    // A look-up of one section's years must not disturb the section walk that follows.
    EXPECT_TRUE(m_manager.GetSectionYears(&section));
    // A look-up of one section's years must not hide the other sections' years from the next walk.
    m_manager.m_filterOn = 1;
    m_manager.SetYear(1990);
    EXPECT_THAT(sections(1990), ElementsAre(1, 2, 3, 4, 5));
}

// The sections of search hits read in one walk beside the hits: the texts of the section record,
// found by the year rules of FindSection (the year asked, or without one the section's first
// year), out-of-order and repeated sections, a change of language, and the section walk of the
// pages left where it was.
TEST_F(CatalogueDatabaseTest, HitSectionsAreFoundByTheYearRulesInOneWalkBesideTheHits)
{
    // Section 7 has two year ranges with a gap; section 8's first range ends before it begins.
    m_manager.CloseAll();
    // The catalogue is closed first because it is opened exclusively: the SQL could not reach the
    // file while the manager holds it. It is reopened afterwards.
    kvo::testing::ExecuteSql(m_sample.catalogueFile, R"SQL(
BEGIN;
INSERT INTO SECTION (CATALOGUE_NO, GROUP_NO, SECTION_NO, IMAGE_NO, HEADING_1_NO, HEAD_TYPE_1, HEADING_2_NO,
    HEAD_TYPE_2, HEADING_3_NO, HEAD_TYPE_3, GEARBOX, BODY_STYLE, LHD_RHD, MARKET_CODE, ENGINE_TYPE, MODEL, MAF_CODE)
VALUES (7, 1, 7, 'F710007', 900001, 'A', NULL, '', NULL, '', '', '', '', '', '', '', ''),
       (7, 1, 8, 'F710008', 900001, 'A', NULL, '', NULL, '', '', '', '', '', '', '', '');
INSERT INTO SECTION_YEAR VALUES (7, 1, 7, 1986, 1987, 1986), (7, 1, 7, 1990, 1992, 1990),
    (7, 1, 8, 1990, 1989, 1990), (7, 1, 8, 1992, 1995, 1992);
COMMIT;
)SQL");
    // Reopening loads the two added sections into the record sets, so they are seen as sections 7
    // and 8.
    ASSERT_TRUE(m_manager.OpenCatalogue(m_sample.catalogueFile.string(), kEnglish));

    // A year of -1 means no year. The record is copied out only when the caller asks for it, and
    // the return value tells whether the section was found.
    auto find = [&](short number, short year, CSectionRecord* out = nullptr) {
        CSectionRecord section;
        section.m_catalogue = 7;
        section.m_group = 1;
        section.m_section = number;
        const bool found = m_manager.FindHitSection(&section, year);
        if (out)
            *out = section;
        return found;
    };
    CSectionRecord first;
    ASSERT_TRUE(find(1, -1, &first));
    EXPECT_EQ(first.m_heading1, "Brakes");
    EXPECT_EQ(first.m_heading2, "Front axleOnly with ABS");
    EXPECT_EQ(first.m_usage, "(1985 - 1995)");
    EXPECT_EQ(first.m_notes, "Only with ABS") << "the serial numbers are left out";
    EXPECT_EQ(first.m_imageNo, "F710001");

    struct Ask {
        short section;
        short year;
        bool found;
        const char* usage;
    };
    const char* const wide = "(1985 - 1995)";
    // Section 7 spans 1986–1987 and 1990–1992, and its usage shows the outer bounds, gap included.
    // Section 8's first row runs from 1990 to 1989 and holds no year, so it is missed without a
    // year and in 1991. In 1993 its second row, 1992–1995, holds the year, and the usage shows the
    // lowest start and the highest end.
    const std::vector<std::pair<const char*, std::vector<Ask>>> walks = {
        {"without a year: the first year of the first range",
         {{2, -1, true, wide}, {7, -1, true, "(1986 - 1992)"}, {8, -1, false, ""}}},
        {"1991, inside section 7's second range",
         {{1, 1991, true, wide}, {7, 1991, true, "(1986 - 1992)"}, {8, 1991, false, ""}}},
        {"1988, in section 7's gap", {{7, 1988, false, ""}, {8, 1988, false, ""}}},
        {"1993", {{3, 1993, true, wide}, {7, 1993, false, ""}, {8, 1993, true, "(1990 - 1995)"}}},
        {"out of order and asked twice", {{6, -1, true, wide}, {2, -1, true, wide}, {2, -1, true, wide}}},
    };
    // All asks run one after another against the same manager, so each one starts wherever the hit
    // look-up was left by the ask before it.
    for (const auto& [name, asks] : walks)
        for (const Ask& ask : asks) {
            CSectionRecord section;
            EXPECT_EQ(find(ask.section, ask.year, &section), ask.found) << name << ", section " << ask.section;
            if (ask.found) {
                EXPECT_EQ(section.m_usage, ask.usage) << name << ", section " << ask.section;
                EXPECT_EQ(section.m_heading1, "Brakes") << name << ", section " << ask.section;
            }
        }
    // Section 9 does not exist in catalogue 7.
    EXPECT_FALSE(find(9, -1)) << "no such section";

    // The pages' section walk keeps its place while hit sections are read.
    std::vector<int> walked;
    CSectionRecord section;
    section.m_catalogue = 7;
    section.m_group = 1;
    section.m_modelYear = 0;
    for (bool more = m_manager.GetFirstSection(&section); more; more = m_manager.GetNextSection(&section)) {
        walked.push_back(section.m_section);
        // Asks for a different section (10 minus the current one) between the steps of the walk.
        // The walk must still return 1 to 8 in order.
        find(static_cast<short>(10 - section.m_section), -1);
    }
    EXPECT_THAT(walked, ElementsAre(1, 2, 3, 4, 5, 6, 7, 8));

    // The fixture's headings exist in English only: in German the next section has none.
    ASSERT_TRUE(find(2, -1));
    // The reopen in German comes after a hit look-up was made in English. The next look-up must
    // take the new language's headings, and since the fixture has English headings only, they are
    // empty.
    ASSERT_TRUE(m_manager.OpenCatalogue(m_sample.catalogueFile.string(), 4));
    CSectionRecord german;
    ASSERT_TRUE(find(3, -1, &german));
    EXPECT_EQ(german.m_heading1, "");
}

TEST_F(CatalogueDatabaseTest, PartLineIsAssembledFromItsRowsAndSubsets)
{
    m_manager.SetYear(1990);
    CKVOTextline line;
    line.m_catalogue = 7;
    line.m_group = 1;
    line.m_section = 1;
    ASSERT_TRUE(m_manager.GetFirstLine(&line));
    EXPECT_EQ(line.m_lineNo, 1);
    EXPECT_EQ(line.m_position, "1");
    EXPECT_EQ(line.m_partNo, "N7770001");
    EXPECT_EQ(line.m_quantity, "2");
    EXPECT_EQ(line.m_dots, "..");
    EXPECT_EQ(line.m_description, "Brake disc");
    EXPECT_EQ(line.m_supplDesc, "Vented");
    EXPECT_EQ(line.m_model, "Brisa (Q10)Brisa (Q14)");
    EXPECT_EQ(line.m_groupName, "F1");
    EXPECT_EQ(line.m_allNotes, "Left side\nCh. K100\nEngine -B123");
    EXPECT_EQ(line.m_usage, "M90, AW71, Pair, NLS-USE 7770002,7770003");
    // The replacement list holds the part's own number as well as the parts that replace it.
    EXPECT_EQ(line.m_replacementParts, 1);
    EXPECT_THAT(line.m_replacementList, ElementsAre("7770001", "7770002", "7770003"));
    EXPECT_EQ(line.m_exchPart, "X7770001");
    EXPECT_EQ(line.m_exchCatalogue, 7);
    EXPECT_EQ(line.m_exchGroup, 2);
    EXPECT_EQ(line.m_exchSection, 3);
    EXPECT_EQ(line.m_exchange, 0); // no exchange catalogue seen yet
    EXPECT_EQ(line.m_groupRef, -1);
    EXPECT_EQ(line.m_sectionRef, -1);
    EXPECT_EQ(line.m_functionCode, 512);
    EXPECT_EQ(line.m_formatDigit, '3');
    EXPECT_EQ(line.m_uniqueLineId, 700001);

    ASSERT_TRUE(m_manager.GetNextLine(&line));
    EXPECT_EQ(line.m_groupRef, 5);
    EXPECT_EQ(line.m_sectionRef, 2);
}

TEST_F(CatalogueDatabaseTest, ReplacementPartsAreAppendedToTheUsage)
{
    CKVOTextline line;
    line.m_partNo = "7770001";
    line.m_usage = "Pair";
    // The part's own number is left out of what is appended, and the list is joined to the
    // existing usage with a blank.
    m_manager.AppendReplacementParts(&line);
    EXPECT_EQ(line.m_usage, "Pair 7770002,7770003");
    // A part without replacements, and no line, add nothing.
    line.m_partNo = "7770002";
    m_manager.AppendReplacementParts(&line);
    EXPECT_EQ(line.m_usage, "Pair 7770002,7770003");
    // A null line is accepted and nothing happens.
    m_manager.AppendReplacementParts(nullptr);
}

TEST_F(CatalogueDatabaseTest, SectionSerialNumbersAreThoseOfTheCurrentSection)
{
    CSectionRecord section;
    section.m_catalogue = 7;
    section.m_group = 1;
    section.m_modelYear = 0;
    ASSERT_TRUE(m_manager.GetFirstSection(&section));
    ASSERT_EQ(section.m_section, 1);
    std::string out = "stale";
    // The output is replaced, not appended to. With false the text is the gearbox serial number.
    m_manager.GetSectionSerialNumbers(out, false);
    EXPECT_EQ(out, "Gear box 123456");
    // With true only serial numbers of type 1 are read, and section 1 has none, so the text is
    // emptied.
    m_manager.GetSectionSerialNumbers(out, true);
    EXPECT_EQ(out, "") << "section 1 has no serial number of type 1";
    while (section.m_section != 6)
        ASSERT_TRUE(m_manager.GetNextSection(&section));
    m_manager.GetSectionSerialNumbers(out, true);
    EXPECT_EQ(out, "--H1000000");

    // Without a current section the text is emptied.
    out = "stale";
    // A manager with nothing open empties the text as well.
    CCatalogueDatabase().GetSectionSerialNumbers(out, false);
    EXPECT_EQ(out, "");
}

TEST_F(CatalogueDatabaseTest, EquivalentsModeShowsTheEquivalent)
{
    // The equivalent is found in both directions. A number one digit short matches nothing, so
    // there is no prefix match.
    EXPECT_EQ(m_manager.FindEquivalent("7770001"), "7770101");
    EXPECT_EQ(m_manager.FindEquivalent("7770101"), "7770001");
    EXPECT_EQ(m_manager.FindEquivalent("777000"), "");

    m_manager.SetEquivalentsMode(1);
    CKVOTextline line;
    line.m_catalogue = 7;
    line.m_group = 1;
    line.m_section = 1;
    ASSERT_TRUE(m_manager.GetFirstLine(&line));
    // In equivalents mode the description gets the line's own number appended in brackets, in
    // groups of 2, 2 and 3 digits.
    EXPECT_EQ(line.m_description, "Brake disc (77 70 001)");
    // The format letter in front of the number is kept on the equivalent.
    EXPECT_EQ(line.m_partNo, "N7770101");
    // A part without an equivalent shows an empty number and its own in the description.
    ASSERT_TRUE(m_manager.GetNextLine(&line));
    EXPECT_EQ(line.m_partNo, "");
    EXPECT_EQ(line.m_description, "Brake disc (77 70 010)");
    // The shown number is no longer the line's: it cannot be reloaded.
    EXPECT_FALSE(m_manager.ReloadTextline(&line));
}

TEST_F(CatalogueDatabaseTest, ReloadFindsTheLineByNumberAndPartNumber)
{
    CKVOTextline line;
    line.m_catalogue = 7;
    line.m_group = 1;
    line.m_section = 1;
    line.m_lineNo = 6;
    line.m_partNo = "7770014";
    // The line is found by its number together with its part number, given without the format
    // letter.
    ASSERT_TRUE(m_manager.ReloadTextline(&line));
    EXPECT_EQ(line.m_position, "6");
    line.m_partNo = "7770099";
    // A wrong part number fails even when the line number exists, and a line number that does not
    // exist fails too.
    EXPECT_FALSE(m_manager.ReloadTextline(&line));
    line.m_lineNo = 99;
    EXPECT_FALSE(m_manager.ReloadTextline(&line));
}

TEST_F(CatalogueDatabaseTest, SectionIndexListsEntriesAndTheirLines)
{
    // The index covers catalogue 7 with no group or section limit. Its six entries are numbered 0
    // to 5, so 6 and -1 are out of range.
    ASSERT_TRUE(m_manager.BuildSectionIndex(7, 0, 0));
    ASSERT_EQ(m_manager.GetIndexSize(), 6);
    // Keys combine the group name and the four-digit section number.
    EXPECT_EQ(m_manager.GetIndexKeys()[0], "F1/0001");
    std::string image;
    std::string text;
    ASSERT_TRUE(m_manager.GetIndexEntry(1, &image, &text));
    EXPECT_EQ(image, "F710002");
    EXPECT_EQ(text, "F1 Fixture group \r\n0002 Brakes    (1985 - 1995)    ");
    EXPECT_FALSE(m_manager.GetIndexEntry(6, &image, &text));
    EXPECT_FALSE(m_manager.GetIndexEntry(-1, &image, &text));

    CKVOTextline line;
    ASSERT_TRUE(m_manager.GetFirstIndexedLine(1, &line));
    EXPECT_EQ(line.m_lineNo, 1);
    ASSERT_TRUE(m_manager.GetNextIndexedLine(1, &line));
    ASSERT_TRUE(m_manager.GetNextIndexedLine(1, &line));
    EXPECT_EQ(line.m_lineNo, 3);
    // Entry 1 lists three lines and then reports the end.
    EXPECT_FALSE(m_manager.GetNextIndexedLine(1, &line));

    m_manager.m_filterOn = 1;
    // A filtered index with a group and section limit keeps one entry. Building it leaves
    // m_filterOn as it was.
    ASSERT_TRUE(m_manager.BuildSectionIndex(7, 1, 2));
    EXPECT_EQ(m_manager.GetIndexSize(), 1);
    EXPECT_EQ(m_manager.m_filterOn, 1);
    // A negative catalogue number fails.
    EXPECT_FALSE(m_manager.BuildSectionIndex(-1, 0, 0));
}

TEST_F(CatalogueDatabaseTest, ModelsAndYearVariants)
{
    std::vector<kvo::CModelRecord> models;
    ASSERT_TRUE(m_manager.FillModelList(false, models));
    ASSERT_EQ(models.size(), 7u);
    EXPECT_EQ(models[0].m_name, "Arvo");
    kvo::CModelRecord model;
    // The full model walk must run first, because this is what finds the exchange catalogue that
    // HasExchangeCatalogue then reports.
    ASSERT_TRUE(m_manager.GetFirstModel(&model));
    while (m_manager.GetNextModel(&model)) {
    }
    EXPECT_TRUE(m_manager.HasExchangeCatalogue());
    EXPECT_EQ(m_manager.GetModelNameWithYears(3), "Dalen 1992-1998");
    // An unknown model number gives an empty name.
    EXPECT_EQ(m_manager.GetModelName(42), "");

    kvo::CYearVariantRecord variant;
    // The model text with its year has two variants, kind 1 and then kind 2, after which the walk
    // ends. The other model and year has none.
    ASSERT_TRUE(m_manager.GetFirstYearVariant("DalenR - 1994", &variant));
    EXPECT_EQ(variant.m_kind, 1);
    ASSERT_TRUE(m_manager.GetNextYearVariant(&variant));
    EXPECT_EQ(variant.m_kind, 2);
    EXPECT_FALSE(m_manager.GetNextYearVariant(&variant));
    EXPECT_FALSE(m_manager.GetFirstYearVariant("Brisa - 1996", &variant));
}

TEST_F(CatalogueDatabaseTest, MarketOptionsAndSearchRestriction)
{
    std::int32_t code = 0;
    std::string name = "CA";
    // When a name is given, the code is looked up from it; with the name empty, the name is looked
    // up from the code.
    ASSERT_TRUE(m_manager.FindMarketOption(&code, &name));
    EXPECT_EQ(code, 11);
    name.clear();
    code = 4;
    ASSERT_TRUE(m_manager.FindMarketOption(&code, &name));
    EXPECT_EQ(name, "Japan");

    std::vector<std::pair<std::string, std::int32_t>> choices;
    ASSERT_TRUE(m_manager.FillMarketChoices(choices));
    ASSERT_GE(choices.size(), 3u);
    // Each choice pairs a shown text with its market code; the second choice is code 99.
    EXPECT_EQ(choices[1].second, 99);
    EXPECT_THAT(choices[1].first, HasSubstr(" - (US,CA)"));
    // "Export" has no description and is not offered.
    for (const auto& [text, data] : choices)
        EXPECT_NE(text, "Export");

    // Each argument adds its clause. The year gives the bound pair FROM_YEAR ≤ 1990 ≤ TO_YEAR, and
    // the text ends in "AND " so more conditions can follow.
    EXPECT_EQ(m_manager.BuildSearchWhere(1, 1990, 5),
              " TEXTLINE.CATALOGUE_NO=1 AND  ((SECTION_YEAR.FROM_YEAR)<=1990) AND ((SECTION_YEAR.TO_YEAR)>=1990) AND "
              " TEXTLINE.GROUP_NO=5 AND  DESCR.LANGUAGE_CODE=2 AND ");
    // -1 leaves a clause out. The language clause is always there.
    EXPECT_EQ(m_manager.BuildSearchWhere(-1, -1, -1), " DESCR.LANGUAGE_CODE=2 AND ");
}

TEST(CatalogueDatabaseOpenTest, ReportsProgressInItsSteps)
{
    const auto sample = vantor::testing::installSmallSample();
    CCatalogueDatabase manager;
    std::vector<int> progress;
    // The callback gets every step of the open in order, from 0 to 100.
    ASSERT_TRUE(manager.OpenCatalogue(sample.catalogueFile.string(), kEnglish, [&](int p) { progress.push_back(p); }));
    EXPECT_THAT(progress, ElementsAre(0, 0, 4, 16, 20, 22, 24, 28, 32, 36, 40, 44, 48, 52, 56, 60, 64, 68, 72, 76, 84,
                                      88, 92, 96, 100));
    // Opened exclusively: nobody else may open the file.
    vantor::dao::CDaoDatabase other;
    // While the manager holds the file, a second open throws, which shows the open is exclusive.
    EXPECT_THROW(other.Open(sample.catalogueFile.string()), vantor::dao::CDaoException);

    // Another path closes the first database before opening.
    ASSERT_TRUE(manager.OpenCatalogue(sample.secondEditionCatalogueFile.string(), kEnglish));
    // Opening another path closed the first file, so it can be opened again.
    EXPECT_NO_THROW(other.Open(sample.catalogueFile.string()));
}

TEST(CatalogueDatabaseOpenTest, TheLanguagesHeldAreThoseWithKeywordTablesAndTheFileStaysOpenForTheOpen)
{
    const auto sample = vantor::testing::installSmallSample();
    const std::string file = sample.catalogueFile.string();
    CCatalogueDatabase manager;
    // The sample carries English and German keywords only.
    const struct {
        int number;
        bool held;
    } cases[] = {{2, true}, {4, true}, {3, false}, {1, false}, {5, false}, {16, false}};
    // Only languages with keyword tables count as held: English (2) and German (4) in this sample.
    for (const auto& c : cases)
        EXPECT_EQ(manager.HoldsLanguage(file, c.number), c.held) << c.number;
    ASSERT_TRUE(manager.OpenCatalogue(file, 4));
    EXPECT_TRUE(manager.HoldsLanguage(file, 2)) << "asked while the record sets are open";
    EXPECT_FALSE(manager.HoldsLanguage(file, 3));
    EXPECT_TRUE(manager.IsOpen());
    // A file that cannot be opened leaves the verdict to the open, which names the fault.
    CCatalogueDatabase other;
    // A file that cannot be opened gives true, so the open itself reports the fault.
    EXPECT_TRUE(other.HoldsLanguage((sample.catalogueFile.parent_path() / "missing.mdb").string(), 3));
}

TEST(CatalogueDatabaseOpenTest, MissingStoredQueryFailsWithTheStepAndClosesEverything)
{
    const auto sample = vantor::testing::installSmallSample();
    // Removing a stored query makes the open fail at the footnote step.
    kvo::testing::ExecuteSql(sample.catalogueFile, "DELETE FROM MSysQueries WHERE Name = 'FOOTQUERY'");
    auto bundle = vantor::resources::loadLanguageBundle("KVO", "ENG",
                                                        vantor::testing::sourceDir() / "platform/resources/bundles");
    ASSERT_EQ(bundle.status, vantor::resources::LoadStatus::Loaded);
    // The language bundle supplies the message texts. It is reset after the test so that later
    // tests do not pick it up.
    kvo::SetLanguageBundle(bundle.bundle);
    auto fake = std::make_shared<vantor::messages::FakeMessageService>();
    vantor::messages::ScopedMessageService scoped(fake);
    // One Ok is queued for the single warning box the failed open shows.
    fake->answer(vantor::messages::Answer::Ok);

    CCatalogueDatabase manager;
    EXPECT_FALSE(manager.OpenCatalogue(sample.catalogueFile.string(), kEnglish));
    EXPECT_FALSE(manager.IsOpen());
    ASSERT_EQ(fake->boxTexts().size(), 1u);
    EXPECT_THAT(fake->boxTexts()[0], StartsWith("Database error: Open Footnote Set "));
    EXPECT_EQ(fake->records()[0].icon, vantor::messages::Icon::Warning);
    // The bundle is reset before the exclusive reopen below.
    kvo::SetLanguageBundle(nullptr);

    // Everything is closed: the file can be opened exclusively again.
    vantor::dao::CDaoDatabase other;
    // A second, exclusive open succeeding shows that the failed open left nothing open.
    EXPECT_NO_THROW(other.Open(sample.catalogueFile.string(), true));
}

// A failed open speaks of the catalogue as the installation names it: the file in its drive form,
// and neither the engine's table and query names nor a statement.
TEST(CatalogueDatabaseOpenTest, AFailedOpenNamesTheDriveFormAndNoInnerNames)
{
    const auto sample = vantor::testing::installSmallSample();
    auto bundle = vantor::resources::loadLanguageBundle("KVO", "ENG",
                                                        vantor::testing::sourceDir() / "platform/resources/bundles");
    ASSERT_EQ(bundle.status, vantor::resources::LoadStatus::Loaded);
    kvo::SetLanguageBundle(bundle.bundle);
    const std::string native = sample.catalogueFile.string();
    // The sample must lie under drive C in its Windows form, so the message can be checked for
    // that form and not the native path.
    ASSERT_EQ(vantor::windowsPath(sample.catalogueFile).rfind("C:\\", 0), 0u);
    const std::string missing = (sample.catalogueFile.parent_path() / "KVO-9.MDB").string();
    struct Case {
        std::string sql;  // run on the sample first
        std::string path; // opened
        std::vector<std::string> shows;
        std::vector<std::string> hides;
    };
    // The three cases are a deleted stored query, a dropped keyword table and a file that does not
    // exist. In each, the box must name the step and the fault, but not the query, table,
    // statement or native path.
    const std::vector<Case> cases{
        {"DELETE FROM MSysQueries WHERE Name = 'FOOTQUERY'",
         native,
         {"Database error: Open Footnote Set DAO.", "\nCannot find the input table or query."},
         {"FOOTQUERY", "SELECT", "FOOTNOTE", native}},
        {"DROP TABLE ENGLISH_KEYWORDS",
         native,
         {"Database error: Open Keyword search Set DAO."},
         {"ENGLISH_KEYWORDS", "SELECT", native}},
        {"",
         missing,
         {"Database error: Open Database \"" + vantor::windowsPath(sample.catalogueFile.parent_path()) +
              "\\KVO-9.MDB\" DAO.",
          "\nCould not find file '" + vantor::windowsPath(sample.catalogueFile.parent_path()) + "\\KVO-9.MDB'."},
         {sample.catalogueFile.parent_path().string()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows.front());
        // A fresh sample for each case, so the damage done by one case does not carry into the
        // next.
        const auto fresh = vantor::testing::installSmallSample();
        if (!c.sql.empty())
            kvo::testing::ExecuteSql(fresh.catalogueFile, c.sql);
        auto fake = std::make_shared<vantor::messages::FakeMessageService>();
        vantor::messages::ScopedMessageService scoped(fake);
        fake->answer(vantor::messages::Answer::Ok);
        CCatalogueDatabase manager;
        // Each failed open shows exactly one box.
        EXPECT_FALSE(manager.OpenCatalogue(c.path, kEnglish));
        ASSERT_EQ(fake->boxTexts().size(), 1u);
        const std::string text = fake->boxTexts()[0];
        for (const std::string& shown : c.shows)
            EXPECT_THAT(text, HasSubstr(shown));
        for (const std::string& hidden : c.hides)
            EXPECT_THAT(text, ::testing::Not(HasSubstr(hidden)));
    }
    kvo::SetLanguageBundle(nullptr);
}

TEST(CatalogueDatabaseOpenTest, EquivalentsSettingIsReadAtOpen)
{
    const auto sample = vantor::testing::installSmallSample();
    // The setting is read only when the catalogue opens, so it has to be written before
    // OpenCatalogue.
    vantor::registry::writeDword(vantor::HKEY_LOCAL_MACHINE, "Software\\Vantor\\KVO\\Settings", "Equivalents", 1);
    CCatalogueDatabase manager;
    ASSERT_TRUE(manager.OpenCatalogue(sample.catalogueFile.string(), kEnglish));
    EXPECT_EQ(manager.GetEquivalentsMode(), 1);
}

} // namespace

namespace {

// Properties of the filter on the whole small sample, for a few vehicles: with the filter on, no
// section or line appears that the filter off does not list, and every line shown passes the
// filter tests on its own filter texts.
TEST(CatalogueFilterPropertyTest, FilterOnIsASubsetAndEveryShownLinePasses)
{
    // Each vehicle is walked twice over groups 1 to 10, once with the filter off and once with it
    // on. Both passes fill sets of the same kind of key so they can be compared.
    const auto sample = vantor::testing::installSmallSample();
    CCatalogueDatabase manager;
    ASSERT_TRUE(manager.OpenCatalogue(sample.catalogueFile.string(), kEnglish));

    struct Vehicle {
        short model, year, gearbox, market;
        const char* drive;
        const char* engines;
        const char* variant;
    };
    const Vehicle vehicles[] = {
        {1, 1988, 2, 99, "LHD", "B230F, Catalyst", ""},
        {3, 1994, 4, 3, "RHD", "B230FT, Turbo", "Turbo"},
        {4, 1996, 0, 10, "", "", ""},
    };
    using Key = std::tuple<int, int, int, int>;
    for (const Vehicle& v : vehicles) {
        // One set per pass: index 0 for filter off, 1 for filter on.
        std::set<Key> shown[2];
        for (int filterOn = 0; filterOn < 2; ++filterOn) {
            manager.m_filterOn = filterOn;
            manager.SetYear(v.year);
            manager.SetGearboxFilter(v.gearbox);
            manager.SetMarketFilter(v.market);
            manager.SetDriveFilter(v.drive);
            manager.SetEngineFilter(v.engines);
            manager.m_variant = v.variant;
            for (short group = 1; group <= 10; ++group) {
                std::vector<short> sections;
                CSectionRecord section;
                section.m_catalogue = v.model;
                section.m_group = group;
                section.m_modelYear = v.year;
                for (bool more = manager.GetFirstSection(&section); more; more = manager.GetNextSection(&section)) {
                    sections.push_back(section.m_section);
                    // A line number of -1 stands for the section itself, so sections and lines
                    // share one set.
                    shown[filterOn].insert({group, section.m_section, -1, 0});
                }
                for (short s : sections) {
                    CKVOTextline line;
                    line.m_catalogue = v.model;
                    line.m_group = group;
                    line.m_section = s;
                    for (bool more = manager.GetFirstLine(&line); more; more = manager.GetNextLine(&line)) {
                        shown[filterOn].insert({group, s, line.m_lineNo, 0});
                        if (!filterOn)
                            continue;
                        // Each line kept by the filter must pass the vehicle filter on its own
                        // filter texts. The variant is tested separately below.
                        EXPECT_TRUE(kvo::PassesVehicleFilter(manager.GetVehicleFilter(), line.m_gearboxFilter,
                                                             line.m_bodyStyleFilter, line.m_driveFilter,
                                                             line.m_marketFilter, line.m_engineFilter, ""))
                            << "model " << v.model << " group " << group << " section " << s << " line "
                            << line.m_lineNo;
                        EXPECT_TRUE(kvo::PassesLineVariant(v.variant, line.m_position, line.m_model));
                    }
                }
            }
        }
        // Strictly fewer keys with the filter on, so the filter drops something for every vehicle.
        EXPECT_LT(shown[1].size(), shown[0].size()) << "model " << v.model;
        // Each key listed with the filter on must also be listed with it off.
        for (const Key& key : shown[1])
            EXPECT_TRUE(shown[0].count(key)) << "model " << v.model;
    }
}

// In the first edition's exchange mode (and in the second edition) a model's sections and lines are
// filtered by the model's name. Every exchange-part model of the small sample, every year it is
// catalogued for: each section lists lines, and the same sections and lines as with no variant (the
// first edition's vehicle mode), since each of the model's lines names the model.
TEST(CatalogueFilterPropertyTest, EachExchangeModelsSectionsListTheirLinesUnderTheModelsName)
{
    const auto sample = vantor::testing::installSmallSample();
    CCatalogueDatabase manager;
    ASSERT_TRUE(manager.OpenCatalogue(sample.catalogueFile.string(), kEnglish));
    std::vector<kvo::CModelRecord> models;
    // true asks for the exchange-part models only: three in the sample, in this order.
    ASSERT_TRUE(manager.FillModelList(true, models));
    std::vector<std::string> names;
    for (const kvo::CModelRecord& model : models)
        names.push_back(model.m_name);
    EXPECT_EQ(names, (std::vector<std::string>{"Arvo", "Dalen J", "Dalen"}));

    manager.m_filterOn = 1;
    using Listed = std::vector<std::pair<int, std::vector<int>>>; // sections with their lines
    // Collects the whole section list before walking any lines, so the section walk is finished
    // before the line walks begin.
    const auto listGroup = [&manager](const kvo::CModelRecord& model, short year, short group) {
        Listed listed;
        CSectionRecord section;
        section.m_catalogue = model.m_modelNo;
        section.m_group = group;
        section.m_modelYear = year;
        std::vector<short> sections;
        for (bool more = manager.GetFirstSection(&section); more; more = manager.GetNextSection(&section))
            sections.push_back(section.m_section);
        // Each section gets an entry even when it has no lines, so an empty section is visible in
        // the comparison.
        for (short s : sections) {
            listed.emplace_back(s, std::vector<int>());
            CKVOTextline line;
            line.m_catalogue = model.m_modelNo;
            line.m_group = group;
            line.m_section = s;
            for (bool more = manager.GetFirstLine(&line); more; more = manager.GetNextLine(&line))
                listed.back().second.push_back(line.m_lineNo);
        }
        return listed;
    };
    for (const kvo::CModelRecord& model : models) {
        for (short year = model.m_fromYear; year <= model.m_toYear; ++year) {
            manager.SetYear(year);
            int sections = 0;
            for (short group = 1; group <= 10; ++group) {
                SCOPED_TRACE(model.m_name + " " + std::to_string(year) + " group " + std::to_string(group));
                // The same group is listed with the model's name as variant and then with no
                // variant, and both listings must match.
                manager.m_variant = model.m_name;
                const Listed exchange = listGroup(model, year, group);
                manager.m_variant.clear();
                EXPECT_EQ(exchange, listGroup(model, year, group));
                // (The section numbered above 10000 of each catalogue has no lines.)
                for (const auto& [section, lines] : exchange)
                    EXPECT_TRUE(section > 10000 || !lines.empty()) << "section " << section;
                sections += int(exchange.size());
            }
            // Each catalogued year must list at least one section somewhere in groups 1 to 10.
            EXPECT_GT(sections, 0) << model.m_name << " " << year;
        }
    }
}

// Group 1 of catalogue 1 in the small sample: section 3 has two year ranges, 1985-1987 and
// 1990-1992; section 10001 has one year row (1985-1992) which the section-year set passes over,
// so for the year test it has no rows at all.
TEST_F(CatalogueDatabaseTest, SectionsWithTwoYearRangesOrNumberedAbove10000)
{
    struct Case {
        int filterOn;
        short year;
        bool sectionThree; // listed, once
    };
    // 1988 falls between section 3's two ranges, so section 3 is missing in that year even with
    // the filter off. The other years, and no year at all, list it exactly once.
    const Case cases[] = {
        {0, 0, true},    {1, 0, true},     {1, 1986, true},  {1, 1991, true},
        {0, 1991, true}, {1, 1988, false}, {0, 1988, false}, // no row holds 1988
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.filterOn) + " " + std::to_string(c.year));
        m_manager.m_filterOn = c.filterOn;
        m_manager.SetYear(c.year);
        std::vector<std::pair<int, std::string>> listed;
        CSectionRecord section;
        section.m_catalogue = 1;
        section.m_group = 1;
        section.m_modelYear = c.year;
        // The year text is read right after each step, while that section is the walk's current
        // one.
        for (bool more = m_manager.GetFirstSection(&section); more; more = m_manager.GetNextSection(&section))
            listed.emplace_back(section.m_section, m_manager.GetSectionYearText());
        const auto count = [&](int number) {
            return std::count_if(listed.begin(), listed.end(), [&](const auto& p) { return p.first == number; });
        };
        const auto text = [&](int number) {
            for (const auto& [n, t] : listed)
                if (n == number)
                    return t;
            return std::string("(not listed)");
        };
        EXPECT_EQ(count(3), c.sectionThree ? 1 : 0);
        if (c.sectionThree) {
            EXPECT_EQ(text(3), "1992, 1985"); // "%d, %d" of the highest TO_YEAR and the lowest FROM_YEAR
        }
        // Section 10001: its query lists it in every year of its row, and it passes with no years.
        EXPECT_EQ(count(10001), 1);
        // Section 10001 has no year rows for this test, so its year text shows 0 as the highest
        // end year and 9999 as the lowest start year.
        EXPECT_EQ(text(10001), "0, 9999");
        ASSERT_FALSE(listed.empty());
        // Section 10001 is always listed last, after all the other sections.
        EXPECT_EQ(listed.back().first, 10001);
    }
}

} // namespace
