// What the catalogue requires of its data, checked on the small sample that every test uses:
// the stored queries and their declared parameters, one year row per section, the file names
// and the coverage of the cases the catalogue's features must be able to show.
#include "settings.h"

#include "core/model_map.h"
#include "registry/registry.h"

#include "testing/sample_data.h"

#include <sqlite3.h>

#include <fnmatch.h>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

class Sample : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_paths = vantor::testing::installSmallSample();
        // installSmallSample supplies the paths every test reads. The catalogue is opened
        // read-only, so no test can change the sample for the ones after it. A fatal failure here
        // makes gtest skip the test body.
        ASSERT_EQ(sqlite3_open_v2(m_paths.catalogueFile.c_str(), &m_db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    }
    // TearDown still runs when SetUp failed, and sqlite3_close on a null handle does nothing.
    void TearDown() override { sqlite3_close(m_db); }

    // The first column of the first row of `sql` on `db` (the first edition's catalogue unless named).
    long scalar(const std::string& sql, sqlite3* db = nullptr)
    {
        // With no handle given, the query runs on the first edition's catalogue opened in SetUp.
        // Other databases must be passed in explicitly.
        if (!db)
            db = m_db;
        sqlite3_stmt* stmt = nullptr;
        // EXPECT rather than ASSERT, because ASSERT can only return from void functions. On a
        // failed prepare the statement stays null, sqlite3_finalize(nullptr) does nothing, and the
        // result is -1. Every lower bound used below is at least 1, so -1 fails them all.
        EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sql << sqlite3_errmsg(db);
        long v = -1;
        // With no row the result stays -1. A NULL column reads as 0, so a max() over no rows gives
        // 0 rather than -1.
        if (stmt && sqlite3_step(stmt) == SQLITE_ROW)
            v = long(sqlite3_column_int64(stmt, 0));
        sqlite3_finalize(stmt);
        return v;
    }

    // Maps each stored query's name to its SQL text, read from MSysQueries. There is no error
    // check: the loop stops at the first step that does not yield a row. A repeated name keeps the
    // row read last.
    std::map<std::string, std::string> storedQueries(sqlite3* db)
    {
        std::map<std::string, std::string> out;
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, "SELECT Name, SQL FROM MSysQueries", -1, &stmt, nullptr);
        while (sqlite3_step(stmt) == SQLITE_ROW)
            out[reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))] =
                reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
        sqlite3_finalize(stmt);
        return out;
    }

    // The PARAMETERS clause of a stored query ("" when it has none).
    static std::string parameters(const std::string& sql)
    {
        // rfind with position 0 only tests whether the text starts with "PARAMETERS ". The clause
        // must be at the very start.
        if (sql.rfind("PARAMETERS ", 0) != 0)
            return {};
        // 11 is the length of "PARAMETERS ". For "PARAMETERS MODELNO Short; SELECT ..." the result
        // is "MODELNO Short". Without a ';', find gives npos, and substr takes the rest of the
        // text.
        return sql.substr(11, sql.find(';') - 11);
    }

    // Filled by each SetUp; holds the catalogue, second edition, notes and program folder paths
    // used by the tests.
    vantor::testing::SamplePaths m_paths;
    // Handle on the first edition's catalogue, owned by the fixture and closed in TearDown.
    sqlite3* m_db = nullptr;
};

// Checks both the set of stored query names and each query's PARAMETERS text character for
// character: first in the catalogue, then in the notes database.
TEST_F(Sample, StoredQueriesDeclareExactlyTheParametersTheirSetsBind)
{
    // Shared by the four text-line queries; the order of the names matters because the comparison
    // is a plain string compare.
    const std::string text = "CATNO Short, GRPNO Short, SECTNO Short, LANGNO Short";
    // Shared by the three section queries, which bind the same six values in this order.
    const std::string section = "CATNO Short, GRPNO Short, SECTNO Short, MAFCODE Text, LANGNO Short, YEAR Short";
    // An empty string means the query must have no PARAMETERS clause at all, as KEYWORDQUERY
    // shows.
    const std::map<std::string, std::string> expected = {
        {"MODEL", "MODELNO Short"},
        {"EXCH_MODELS", "MODELNO Short"},
        {"GROUPQUERY", "CATNO Short, GRPNO Short, LANGNO Short"},
        {"GROUPNAMEQUERY", "CATNO Short, GRPNO Short, LANGNO Short"},
        {"SECTIONQUERY", section},
        {"SECTIONALLYEARS", section},
        {"MAFQUERY", section},
        {"SECTIONYEARQUERY", "CATNO Short, GRPNO Short, SECTNO Short"},
        {"SECTIONFOOTNOTEQUERY", "CATNO Short, GRPNO Short"},
        {"SECTIONSERIALNUMBERQUERY", "CATNO Short, GRPNO Short"},
        {"TEXTLINEQUERY", text},
        {"TEXTLINENLSQUERY", text},
        {"TEXTLINENEWITEMQUERY", text},
        {"TEXTDESCRQUERY", text},
        {"TEXTLINEFOOTNOTEQUERY", "CATNO Short, GRPNO Short, SECTNO Short"},
        {"TEXTLINEYEARQUERY", "CATNO Short, GRPNO Short, SECTNO Short"},
        {"TEXTLINESERIALNUMBERQUERY", "CATNO Short, GRPNO Short, SECTNO Short"},
        {"FOOTQUERY", "CATNO Short, FOOTNO Short, LANGNO Short"},
        {"PARTNOQUERY", "PARTNUMBER Text, LANGNO Short"},
        {"REPLACEQUERY", "PARTNUMBER Text"},
        {"OPTIONQUERY", "OPTIONTYPECODE Short"},
        {"KEYWORDQUERY", ""},
    };
    const auto queries = storedQueries(m_db);
    // Equal sizes plus every expected name being found means the names match exactly: no extra
    // stored query can pass unnoticed.
    EXPECT_EQ(queries.size(), expected.size());
    for (const auto& [name, params] : expected) {
        auto it = queries.find(name);
        // ASSERT ends the test at the first missing name, so the notes database is not checked
        // after that.
        ASSERT_NE(it, queries.end()) << name;
        EXPECT_EQ(parameters(it->second), params) << name;
    }

    sqlite3* notes = nullptr;
    // The notes file is a separate database with its own MSysQueries table, opened read-only
    // beside the fixture's handle.
    ASSERT_EQ(sqlite3_open_v2(m_paths.notesFile.c_str(), &notes, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    const auto noteQueries = storedQueries(notes);
    // Closed before the comparisons, so a failing ASSERT below cannot leave the handle open.
    sqlite3_close(notes);
    const std::map<std::string, std::string> expectedNotes = {
        {"SECTIONNOTESQUERY", "CATNO Short, GRPNO Short, SECTNO Short, CHDAT DateTime"},
        {"USERNOTESDATEQUERY", "CATNO Short, GRPNO Short, SECTNO Short, PARTNO Text, CHDAT DateTime"},
        {"SECTIONNOTESDATEQUERY", "CATNO Short, GRPNO Short, SECTNO Short, CHDAT DateTime"},
    };
    // Same exact-set rule as for the catalogue: three queries, no more.
    EXPECT_EQ(noteQueries.size(), expectedNotes.size());
    for (const auto& [name, params] : expectedNotes) {
        auto it = noteQueries.find(name);
        ASSERT_NE(it, noteQueries.end()) << name;
        EXPECT_EQ(parameters(it->second), params) << name;
    }
}

// The ORDER BY must be the exact ending of the stored SQL, including the trailing semicolon.
// GROUPNAMEQUERY, TEXTLINENLSQUERY, FOOTQUERY and KEYWORDQUERY are not in the list and are not
// checked.
TEST_F(Sample, QueriesWalkedInStepCarryTheirOrder)
{
    // SQLite promises no row order without ORDER BY; the catalogue merges these in one forward pass.
    const std::map<std::string, std::string> orders = {
        {"MODEL", "ORDER BY CATALOGUE_MODEL.DISPLAY_ORDER;"},
        {"EXCH_MODELS", "ORDER BY CATALOGUE_MODEL.DISPLAY_ORDER;"},
        {"GROUPQUERY", "ORDER BY CATALOGUE_GROUP.GROUP_NO;"},
        {"SECTIONQUERY", "ORDER BY SECTION.SECTION_NO;"},
        {"SECTIONALLYEARS", "ORDER BY SECTION.SECTION_NO;"},
        {"MAFQUERY", "ORDER BY SECTION.GROUP_NO, SECTION.SECTION_NO;"},
        {"SECTIONYEARQUERY", "ORDER BY SECTION_YEAR.SECTION_NO, SECTION_YEAR.FROM_YEAR;"},
        {"SECTIONFOOTNOTEQUERY", "ORDER BY SECTION_FOOTNOTE.SECTION_NO, SECTION_FOOTNOTE.SEQUENCE_NO;"},
        {"SECTIONSERIALNUMBERQUERY", "ORDER BY SECTION_SERIAL_NUMBER.SECTION_NO, SECTION_SERIAL_NUMBER.SEQUENCE_NO;"},
        {"TEXTLINEQUERY", "ORDER BY TEXTLINE.LINE_NO;"},
        {"TEXTLINENEWITEMQUERY", "ORDER BY TEXTLINE.GROUP_NO, TEXTLINE.SECTION_NO, TEXTLINE.LINE_NO;"},
        {"TEXTDESCRQUERY", "ORDER BY TEXTLINE_DESCRIPTION.LINE_NO, TEXTLINE_DESCRIPTION.SEQUENCE_NO;"},
        {"TEXTLINEFOOTNOTEQUERY", "ORDER BY TEXTLINE_FOOTNOTE.LINE_NO, TEXTLINE_FOOTNOTE.SEQUENCE_NO;"},
        {"TEXTLINEYEARQUERY", "ORDER BY TEXTLINE_YEAR.LINE_NO, TEXTLINE_YEAR.SEQUENCE_NO;"},
        {"TEXTLINESERIALNUMBERQUERY", "ORDER BY TEXTLINE_SERIAL_NUMBER.LINE_NO, TEXTLINE_SERIAL_NUMBER.SEQUENCE_NO;"},
        {"PARTNOQUERY", "ORDER BY PARTNO.PART_NO;"},
        {"REPLACEQUERY", "ORDER BY REPLACEMENT.SEQUENCE_NO;"},
        {"OPTIONQUERY", "ORDER BY VEHICLE_OPTION.OPTION_CODE;"},
    };
    const auto queries = storedQueries(m_db);
    for (const auto& [name, order] : orders) {
        // at() throws for a missing name; gtest reports the uncaught exception as a failure of
        // this test.
        const std::string& sql = queries.at(name);
        // Guards the substr below, which would throw if the SQL were shorter than its expected
        // ending.
        ASSERT_GE(sql.size(), order.size()) << name;
        // A suffix compare: any difference in table prefix, spacing or the closing ';' fails.
        EXPECT_EQ(sql.substr(sql.size() - order.size()), order) << name;
    }
}

// Three counts together pin the year rows: every section has one, exactly six sections have two,
// and the total is sections + 6. So no section has three or more; one with three would push the
// total past sections + 6.
TEST_F(Sample, SectionsHaveYearRowsSomeTwoAndSomeAreNumberedAbove10000)
{
    // Every section has a year row; in each of the six catalogues that span at least six years (all
    // but the small catalogue 6) the last regular section of group 1 has two, its first three and
    // last three years, and section 10001 of group 1 has one in each of the seven catalogues.
    EXPECT_EQ(scalar("SELECT count(*) FROM SECTION s WHERE NOT EXISTS (SELECT * FROM SECTION_YEAR y WHERE "
                     "y.CATALOGUE_NO = s.CATALOGUE_NO AND y.GROUP_NO = s.GROUP_NO AND y.SECTION_NO = s.SECTION_NO)"),
              0);
    // Counts the sections grouped by their key that have exactly two year rows; each of the six
    // catalogues contributes one.
    EXPECT_EQ(scalar("SELECT count(*) FROM (SELECT 1 FROM SECTION_YEAR GROUP BY CATALOGUE_NO, GROUP_NO, SECTION_NO "
                     "HAVING count(*) = 2)"),
              6);
    EXPECT_EQ(scalar("SELECT count(*) FROM SECTION_YEAR"), scalar("SELECT count(*) FROM SECTION") + 6);
    // Model 1 runs 1985-1992, so its split section 3 has 1985-1987 and 1990-1992; both rows must
    // exist with exactly these bounds.
    EXPECT_EQ(scalar("SELECT count(*) FROM SECTION_YEAR WHERE CATALOGUE_NO = 1 AND GROUP_NO = 1 AND SECTION_NO = 3 "
                     "AND ((FROM_YEAR = 1985 AND TO_YEAR = 1987) OR (FROM_YEAR = 1990 AND TO_YEAR = 1992))"),
              2);
    // The join yields one row per year row of a group 1 section 10001, seven in total across the
    // seven catalogues.
    EXPECT_EQ(scalar("SELECT count(*) FROM SECTION s JOIN SECTION_YEAR y USING (CATALOGUE_NO, GROUP_NO, SECTION_NO) "
                     "WHERE s.GROUP_NO = 1 AND s.SECTION_NO = 10001"),
              7);
    // No reversed range; an empty or missing range is not caught here.
    EXPECT_EQ(scalar("SELECT count(*) FROM SECTION_YEAR WHERE FROM_YEAR > TO_YEAR"), 0);
}

TEST_F(Sample, FilesSitWhereTheSettingsPointAndMatchBothNamePatterns)
{
    // Both catalogue files are checked with the same rules.
    for (const auto& file : {m_paths.catalogueFile, m_paths.secondEditionCatalogueFile}) {
        const std::string name = file.filename().string();
        EXPECT_TRUE(std::filesystem::exists(file)) << file;
        // The edition prefix is the file name's first three characters. FNM_CASEFOLD lets ".MDB"
        // and ".mdb" both match. The second pattern also needs a second hyphen after the prefix,
        // so a name with only one fails it.
        const std::string edition = name.substr(0, 3);
        EXPECT_EQ(fnmatch((edition + "-*.MDB").c_str(), name.c_str(), FNM_CASEFOLD), 0) << name;
        EXPECT_EQ(fnmatch((edition + "-*-*.mdb").c_str(), name.c_str(), FNM_CASEFOLD), 0) << name;
    }
    // The side files must sit directly in the program folder, not in a subfolder.
    for (const char* side :
         {"models.ini", "BuildID.ini", "YrnBldID.ini", "KVO_ENG.json", "KVO_DEU.json", "KVO_xxx.json", "YRN_ENG.json",
          "YRN_DEU.json", "YRN_xxx.json", "splash_kvo.png", "splash_yrn.png", "logo_yrn.png", "toolbar.png"})
        EXPECT_TRUE(std::filesystem::exists(m_paths.appDir / side)) << side;
    // The notes file name only has to start with KVONOTES and end in .MDB, in any case.
    EXPECT_EQ(fnmatch("KVONOTES*.MDB", m_paths.notesFile.filename().c_str(), FNM_CASEFOLD), 0);
    // The install step must have set VANTOR_APPDIR to the same folder the returned paths use.
    EXPECT_EQ(std::getenv("VANTOR_APPDIR"), m_paths.appDir.string());
}

TEST_F(Sample, CoversTheCasesTheCatalogueMustShow)
{
    // One coverage check: a label for the failure message, a query returning one number, and the
    // smallest number it may return.
    struct Case {
        const char* what;
        const char* sql;
        long atLeast;
    };
    // Every bound is a minimum, so the sample may grow without breaking these. The "groups per
    // catalogue" case takes min() so each catalogue has at least 10 groups. "IN_USE values 0 to 7"
    // needs 8 distinct values, so each of 0 to 7 appears. For "function codes", distinct
    // FUNCTION_CODE / 100 with integer codes counts hundreds: 105 and 199 both give 1.
    const Case cases[] = {
        {"ordinary models", "SELECT count(*) FROM CATALOGUE_MODEL WHERE MODEL_NO NOT IN (5, 10)", 3},
        {"second edition catalogue 5", "SELECT count(*) FROM SECTION WHERE CATALOGUE_NO = 5", 1},
        {"exchange catalogue 10", "SELECT count(*) FROM SECTION WHERE CATALOGUE_NO = 10", 1},
        {"model whose last year is below its first",
         "SELECT count(*) FROM CATALOGUE_MODEL WHERE TO_MODEL_YEAR < FROM_MODEL_YEAR", 1},
        {"groups per catalogue", "SELECT min(n) FROM (SELECT count(*) AS n FROM CATALOGUE_GROUP GROUP BY CATALOGUE_NO)",
         10},
        {"sections", "SELECT count(*) FROM SECTION", 150},
        {"part lines", "SELECT count(*) FROM TEXTLINE", 5000},
        {"languages with keyword tables",
         "SELECT count(*) FROM sqlite_master WHERE name IN ('ENGLISH_KEYWORDS', 'GERMAN_KEYWORDS')", 2},
        {"German keywords with umlauts",
         "SELECT count(*) FROM GERMAN_KEYWORDS WHERE KEYWORD LIKE '%ü%' OR KEYWORD LIKE '%ö%'", 1},
        {"option types", "SELECT count(DISTINCT OPTION_TYPE_CODE) FROM VEHICLE_OPTION", 4},
        {"engine class options",
         "SELECT count(*) FROM VEHICLE_OPTION WHERE OPTION_TYPE_CODE = 3 AND OPTION_CODE IN (38, 41, 55, 56)", 4},
        {"North-American markets",
         "SELECT count(*) FROM VEHICLE_OPTION WHERE OPTION_TYPE_CODE = 4 AND OPTION_NAME IN ('US', 'CA')", 2},
        {"lines with option codes", "SELECT count(*) FROM TEXTLINE WHERE GEARBOX <> '' AND GEARBOX LIKE '__|%'", 1},
        {"lines with engine classes",
         "SELECT count(*) FROM TEXTLINE WHERE ENGINE_TYPE LIKE '%55|%' OR ENGINE_TYPE LIKE '%56|%'", 1},
        {"up-to chassis conditions",
         "SELECT count(*) FROM TEXTLINE WHERE CHASSIS_NUMBER LIKE '--%' OR CHASSIS_NUMBER LIKE '~%'", 1},
        {"from chassis conditions",
         "SELECT count(*) FROM TEXTLINE WHERE CHASSIS_NUMBER LIKE '%--' OR CHASSIS_NUMBER LIKE '%~'", 1},
        {"unreadable chassis conditions",
         "SELECT count(*) FROM TEXTLINE WHERE CHASSIS_NUMBER <> '' AND length(CHASSIS_NUMBER) < 6", 1},
        {"section chassis conditions", "SELECT count(*) FROM SECTION_SERIAL_NUMBER WHERE SERIAL_NUMBER_TYPE = 1", 1},
        {"section footnotes", "SELECT count(*) FROM SECTION_FOOTNOTE", 1},
        {"heading with a footnote marker", "SELECT count(*) FROM DESCR WHERE DESCRIPTION_TEXT LIKE '%)'", 1},
        {"sections with two footnotes",
         "SELECT count(*) FROM (SELECT 1 FROM SECTION_FOOTNOTE GROUP BY CATALOGUE_NO, GROUP_NO, SECTION_NO "
         "HAVING count(*) = 2)",
         1},
        {"head type M", "SELECT count(*) FROM SECTION WHERE HEAD_TYPE_2 = 'M'", 1},
        {"line footnotes", "SELECT count(*) FROM TEXTLINE_FOOTNOTE", 1},
        {"footnote only in English",
         "SELECT count(*) FROM FOOTNOTE f WHERE LANGUAGE_CODE = 2 AND NOT EXISTS (SELECT 1 FROM FOOTNOTE g WHERE "
         "g.CATALOGUE_NO = f.CATALOGUE_NO AND g.FOOTNOTE_NO = f.FOOTNOTE_NO AND g.LANGUAGE_CODE = 4)",
         1},
        {"line years from only", "SELECT count(*) FROM TEXTLINE_YEAR WHERE FROM_YEAR <> '' AND TO_YEAR = ''", 1},
        {"line years to only", "SELECT count(*) FROM TEXTLINE_YEAR WHERE FROM_YEAR = '' AND TO_YEAR <> ''", 1},
        {"line years range", "SELECT count(*) FROM TEXTLINE_YEAR WHERE FROM_YEAR <> '' AND TO_YEAR <> ''", 1},
        {"line model years", "SELECT count(*) FROM TEXTLINE_YEAR WHERE MODEL_YEAR <> ''", 1},
        {"line serial numbers up to", "SELECT count(*) FROM TEXTLINE_SERIAL_NUMBER WHERE SERIAL_NUMBER LIKE '-%'", 1},
        {"line serial numbers from", "SELECT count(*) FROM TEXTLINE_SERIAL_NUMBER WHERE SERIAL_NUMBER NOT LIKE '-%'",
         1},
        {"supplementary descriptions", "SELECT count(*) FROM TEXTLINE_DESCRIPTION", 1},
        {"indented lines", "SELECT count(*) FROM TEXTLINE WHERE DOTS = 2", 1},
        {"repeated call-outs",
         "SELECT count(*) FROM (SELECT 1 FROM TEXTLINE GROUP BY CATALOGUE_NO, GROUP_NO, SECTION_NO, trim(POSITION) "
         "HAVING count(*) > 1)",
         1},
        {"section references", "SELECT count(*) FROM TEXTLINE WHERE REFERENCE_GROUP IS NOT NULL AND PART_NO = ''", 1},
        {"new articles", "SELECT count(*) FROM TEXTLINE WHERE MARK_NEW_ARTICLE = 'X'", 1},
        {"format digits", "SELECT count(*) FROM TEXTLINE WHERE FORMAT BETWEEN '0' AND '9'", 1},
        {"known model names", "SELECT count(*) FROM TEXTLINE WHERE MODEL LIKE '%Brisa (Q1_)%'", 1},
        {"variant words after the model's name",
         "SELECT count(*) FROM TEXTLINE t JOIN CATALOGUE_MODEL m ON m.MODEL_NO = t.CATALOGUE_NO "
         "WHERE t.CATALOGUE_NO IN (1, 2, 3) AND t.MODEL = m.TYPE_OF_CAR || ' GLT'",
         1},
        {"replaced parts 1, 3, 5 with replacements",
         "SELECT count(DISTINCT p.CODE_FOR_REPLACEMENT) FROM PARTNO p JOIN REPLACEMENT r ON r.PART_NO = p.PART_NO "
         "WHERE p.CODE_FOR_REPLACEMENT IN (1, 3, 5)",
         3},
        {"no longer supplied 7", "SELECT count(*) FROM PARTNO WHERE CODE_FOR_REPLACEMENT = 7", 1},
        {"exchange parts in catalogue 10",
         "SELECT count(*) FROM PARTNO p JOIN SECTION s ON s.CATALOGUE_NO = p.EXCH_CATALOGUE_NO AND s.GROUP_NO = "
         "p.EXCH_GROUP_NO AND s.SECTION_NO = p.EXCH_SECTION_NO WHERE p.EXCH_CATALOGUE_NO = 10",
         1},
        {"exchange parts without catalogue",
         "SELECT count(*) FROM PARTNO WHERE EXCHPART IS NOT NULL AND EXCH_CATALOGUE_NO IS NULL", 1},
        {"equivalents", "SELECT count(*) FROM PARTNO WHERE EQUIVALENT IS NOT NULL", 1},
        {"parts without equivalent", "SELECT count(*) FROM PARTNO WHERE EQUIVALENT IS NULL", 1},
        {"six-character part numbers", "SELECT count(*) FROM PARTNO WHERE length(PART_NO) = 6", 1},
        {"seven-character part numbers", "SELECT count(*) FROM PARTNO WHERE length(PART_NO) = 7", 1},
        {"the well-known part 9746686", "SELECT count(*) FROM TEXTLINE WHERE PART_NO = '9746686'", 1},
        {"IN_USE values 0 to 7", "SELECT count(DISTINCT IN_USE) FROM DESCR WHERE IN_USE BETWEEN 0 AND 7", 8},
        {"descriptions in English and German",
         "SELECT count(DISTINCT LANGUAGE_CODE) FROM DESCR WHERE LANGUAGE_CODE IN (2, 4)", 2},
        {"function codes of several groups above a hundred",
         "SELECT count(DISTINCT FUNCTION_CODE / 100) FROM PARTNO WHERE FUNCTION_CODE >= 100", 5},
        {"function code at a whole hundred", "SELECT count(*) FROM PARTNO WHERE FUNCTION_CODE % 100 = 0", 1},
    };
    // The failure message is the case's label, since the SQL alone would not say which feature
    // lacks data.
    for (const Case& c : cases)
        EXPECT_GE(scalar(c.sql), c.atLeast) << c.what;
    // A section or a line names a footnote once (its notes would read the same text twice).
    EXPECT_EQ(scalar("SELECT count(*) FROM (SELECT 1 FROM SECTION_FOOTNOTE GROUP BY CATALOGUE_NO, GROUP_NO, "
                     "SECTION_NO, FOOTNOTE_NO HAVING count(*) > 1)"),
              0);
    // LINE_NO is part of the grouping, so the same footnote on two lines of one section is
    // allowed; only a repeat on one line fails.
    EXPECT_EQ(scalar("SELECT count(*) FROM (SELECT 1 FROM TEXTLINE_FOOTNOTE GROUP BY CATALOGUE_NO, GROUP_NO, "
                     "SECTION_NO, LINE_NO, FOOTNOTE_NO HAVING count(*) > 1)"),
              0);
    // A footnote marker stands after two blanks: the one the catalogue takes away with the marker,
    // and the one left between the qualifier and the footnotes.
    EXPECT_EQ(scalar("SELECT count(*) FROM DESCR WHERE DESCRIPTION_TEXT LIKE '%)' AND DESCRIPTION_TEXT NOT LIKE "
                     "'%_  1)' AND DESCRIPTION_TEXT GLOB '* [0-9])'"),
              0);
    // Every line's part number is listed in PARTNO, so the part-number searches find it.
    EXPECT_EQ(scalar("SELECT count(*) FROM TEXTLINE t WHERE t.PART_NO <> '' AND NOT EXISTS "
                     "(SELECT 1 FROM PARTNO p WHERE p.PART_NO = t.PART_NO)"),
              0);
}

// What the vehicle and content pages are shown on: the models as the chassis-number table names
// them, the small catalogue 6 up to 2005, group designations that are not plain numbers, a section
// without a first heading, a group without sections, and the second edition's own catalogue 5.
TEST_F(Sample, CarriesTheVehicleAndContentPageCases)
{
    // Each model is built in SQL as "number name from-to". A TO_MODEL_YEAR of 0 gives "1997-0",
    // the model whose last year is below its first.
    std::vector<std::string> models;
    sqlite3_stmt* stmt = nullptr;
    // Ordered by DISPLAY_ORDER, so the vector comparison checks the order as well as the contents.
    ASSERT_EQ(
        sqlite3_prepare_v2(m_db,
                           "SELECT MODEL_NO || ' ' || TYPE_OF_CAR || ' ' || FROM_MODEL_YEAR || '-' || TO_MODEL_YEAR "
                           "FROM CATALOGUE_MODEL ORDER BY DISPLAY_ORDER",
                           -1, &stmt, nullptr),
        SQLITE_OK);
    while (sqlite3_step(stmt) == SQLITE_ROW)
        models.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    // Seven models with catalogue 10 last. These texts are the ones the chassis-number table is
    // expected to name.
    EXPECT_EQ(models, (std::vector<std::string>{"1 Arvo 1985-1992", "2 Dalen J 1986-1993", "3 Dalen 1992-1998",
                                                "4 Brisa (Q10) 1995-2001", "5 Corvo (Q20) 1997-0",
                                                "6 Brisa (Q14) 2003-2005", "10 Exchange parts 1985-1998"}));
    // Matches model 6's range 2003-2005: no section of catalogue 6 may run past 2005.
    EXPECT_EQ(scalar("SELECT max(TO_YEAR) FROM SECTION_YEAR WHERE CATALOGUE_NO = 6"), 2005);
    // The year texts of the split model years: "Arvo" + "J - 1988", "Dalen" + "R - 1994", and the
    // variant words they stand for in the model texts of those catalogues, after the model's name.
    for (const char* word : {"GL", "GL Estate", "GLT", "Turbo"})
        EXPECT_GE(scalar(std::string("SELECT count(*) FROM TEXTLINE WHERE (CATALOGUE_NO = 1 AND MODEL = 'Arvo ") +
                         word + "') OR (CATALOGUE_NO = 3 AND MODEL = 'Dalen " + word + "')"),
                  1)
            << word;
    // The exchange-part models (1 to 3) are filtered by the model's name in the first edition's
    // exchange mode and in the second edition: each of their lines names its model, alone or with
    // the variant words after it, and so does each of their sections with a model text. The other
    // catalogues keep their texts.
    const auto namesItsModel = [this](sqlite3* db) {
        // A line passes if its model text equals the model's name or starts with the name and a
        // blank. For "Dalen", "Dalen" and "Dalen GL" pass, but "DalenGL" fails. Only models with
        // HAS_EXCHANGE_PARTS set are checked.
        EXPECT_EQ(scalar("SELECT count(*) FROM TEXTLINE t JOIN CATALOGUE_MODEL m ON m.MODEL_NO = t.CATALOGUE_NO "
                         "WHERE m.HAS_EXCHANGE_PARTS <> 0 AND t.MODEL <> m.TYPE_OF_CAR "
                         "AND substr(t.MODEL, 1, length(m.TYPE_OF_CAR) + 1) <> m.TYPE_OF_CAR || ' '",
                         db),
                  0);
        // Lines with the longest variant words must exist, so filtering cannot be satisfied by
        // bare names alone.
        EXPECT_GE(scalar("SELECT count(*) FROM TEXTLINE WHERE CATALOGUE_NO = 1 AND MODEL = 'Arvo GL Estate'", db), 1);
        // A bare model name on a line is the other accepted form and must appear too.
        EXPECT_GE(scalar("SELECT count(*) FROM TEXTLINE WHERE CATALOGUE_NO = 3 AND MODEL = 'Dalen'", db), 1);
        EXPECT_GE(scalar("SELECT count(*) FROM SECTION WHERE CATALOGUE_NO = 3 AND MODEL = 'Dalen GL'", db), 1);
        // Sections differ from lines: an empty text is allowed, but a non-empty one must start
        // with the name and a blank, so a bare "Dalen" on a section fails.
        EXPECT_EQ(scalar("SELECT count(*) FROM SECTION s JOIN CATALOGUE_MODEL m ON m.MODEL_NO = s.CATALOGUE_NO "
                         "WHERE m.HAS_EXCHANGE_PARTS <> 0 AND s.MODEL <> '' "
                         "AND substr(s.MODEL, 1, length(m.TYPE_OF_CAR) + 1) <> m.TYPE_OF_CAR || ' '",
                         db),
                  0);
        // SQLite's LIKE ignores ASCII case, so no other catalogue may use these names in any case.
        EXPECT_EQ(scalar("SELECT count(*) FROM TEXTLINE WHERE CATALOGUE_NO NOT IN (1, 2, 3) AND "
                         "(MODEL LIKE 'Arvo%' OR MODEL LIKE 'Dalen%')",
                         db),
                  0);
        // Catalogue 10 keeps bare variant words with no model name in front.
        EXPECT_GE(scalar("SELECT count(*) FROM TEXTLINE WHERE CATALOGUE_NO = 10 AND MODEL = 'GL'", db), 1);
    };
    // The first edition's catalogue, through the fixture's default handle.
    namesItsModel(m_db);

    // Group numbers 2 and 10 of catalogue 1 are shown as "02" and "3A", not as their numbers.
    EXPECT_EQ(scalar("SELECT count(*) FROM CATALOGUE_GROUP WHERE CATALOGUE_NO = 1 AND "
                     "((GROUP_NO = 2 AND GROUP_NAME = '02') OR (GROUP_NO = 10 AND GROUP_NAME = '3A'))"),
              2);
    // Exactly two groups anywhere have a name other than their number as text (2 gives "2", not
    // "02"), so the two above are the only ones.
    EXPECT_EQ(scalar("SELECT count(*) FROM CATALOGUE_GROUP WHERE GROUP_NAME <> CAST(GROUP_NO AS TEXT)"), 2);
    // Exactly one section lacks a first heading, and the next check fixes which one it is.
    EXPECT_EQ(scalar("SELECT count(*) FROM SECTION WHERE HEADING_1_NO IS NULL"), 1);
    EXPECT_EQ(scalar("SELECT count(*) FROM SECTION WHERE HEADING_1_NO IS NULL AND CATALOGUE_NO = 1 AND GROUP_NO = 5 "
                     "AND SECTION_NO = 2"),
              1);
    // The one group without sections: group 9 of the small catalogue.
    sqlite3_stmt* empty = nullptr;
    // group_concat joins every group without sections into one text, so "6/9" means exactly one
    // such group. With none, the text is NULL and the STREQ below fails.
    ASSERT_EQ(
        sqlite3_prepare_v2(m_db,
                           "SELECT group_concat(CATALOGUE_NO || '/' || GROUP_NO) FROM CATALOGUE_GROUP g WHERE NOT "
                           "EXISTS (SELECT 1 FROM SECTION s WHERE s.CATALOGUE_NO = g.CATALOGUE_NO AND "
                           "s.GROUP_NO = g.GROUP_NO)",
                           -1, &empty, nullptr),
        SQLITE_OK);
    // An aggregate without GROUP BY always returns one row, so this step fails only on an error.
    ASSERT_EQ(sqlite3_step(empty), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(empty, 0)), "6/9");
    sqlite3_finalize(empty);

    // The second edition's database: the same release with catalogue 5 as its accessories.
    sqlite3* second = nullptr;
    // The second edition is a separate file, opened read-only beside the fixture's handle.
    ASSERT_EQ(sqlite3_open_v2(m_paths.secondEditionCatalogueFile.c_str(), &second, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    sqlite3_stmt* names = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(second, "SELECT MODEL_NO, TYPE_OF_CAR FROM CATALOGUE_MODEL ORDER BY DISPLAY_ORDER", -1,
                                 &names, nullptr),
              SQLITE_OK);
    std::vector<std::string> secondModels;
    // Only the number and the name are read here; unlike the first edition's list, no years are
    // included.
    while (sqlite3_step(names) == SQLITE_ROW)
        secondModels.push_back(std::to_string(sqlite3_column_int(names, 0)) + " " +
                               reinterpret_cast<const char*>(sqlite3_column_text(names, 1)));
    sqlite3_finalize(names);
    // Its vehicle page lists the exchange models and filters their lines and sections by the
    // model's name, as the first edition's exchange mode does: the same model texts.
    namesItsModel(second);
    // Closed before the comparison below, which needs only the copied strings.
    sqlite3_close(second);
    // The same numbering as the first edition; only model 5 differs, becoming the accessories
    // catalogue.
    EXPECT_EQ(secondModels, (std::vector<std::string>{"1 Arvo", "2 Dalen J", "3 Dalen", "4 Brisa (Q10)",
                                                      "5 ACCE. Accessories", "6 Brisa (Q14)", "10 Exchange parts"}));

    // One model information file per language, in the program folder.
    for (const char* file : {"ModelInfo_ENG.rtf", "ModelInfo_DEU.rtf"})
        EXPECT_TRUE(std::filesystem::exists(m_paths.appDir / file)) << file;
}

// Needs no fixture: it reads the generated settings list directly and collects, for each value
// name, every key the value appears under.
TEST(SampleSettings, FirstEditionValuesLiveOnlyUnderTheFirstEditionKey)
{
    const std::set<std::string> firstEditionOnly = {
        "Password",  "Market Code",  "Market Code ID", "Drive",    "Vin Path",    "Admin Date",  "DMS System",
        "Tovi Name", "Tovi Address", "Tovi Tel",       "Tovi Fax", "Dealer Name", "Support Name"};
    const std::set<std::string> perEdition = {"Data Path", "Image Path",       "Notes Path", "News Path",
                                              "Language",  "Customer Version", "Equivalents"};
    std::map<std::string, std::set<std::string>> keysOf;
    // A value written twice under one key collapses to one set entry, so duplicates are not caught
    // here.
    for (const auto& v : sampledata::sampleSettings())
        keysOf[v.name].insert(v.key);
    // operator[] gives an empty set for a name never written, so a missing value fails instead of
    // being skipped.
    for (const std::string& name : firstEditionOnly)
        EXPECT_EQ(keysOf[name], std::set<std::string>{sampledata::kFirstEditionKey}) << name;
    // Both edition keys, and no third key, must hold each of these values.
    for (const std::string& name : perEdition)
        EXPECT_EQ(keysOf[name], (std::set<std::string>{sampledata::kFirstEditionKey, sampledata::kSecondEditionKey}))
            << name;
}

TEST(SampleSettings, RegFileQuotesBackslashesAndWritesNumbersAsDwords)
{
    // Two values for one key: a string and a 32-bit number, which select the two output forms.
    const std::string reg = sampledata::settingsAsRegFile(
        {{"Software\\Vantor\\KVO\\Settings", "Data Path", std::string("C:\\TOVI\\KVO\\DATA")},
         {"Software\\Vantor\\KVO\\Settings", "Market Code ID", std::uint32_t(26)}});
    // A header, a blank line and the key with HKEY_LOCAL_MACHINE in front, with CRLF after every
    // line. Inside quoted strings each backslash is doubled, but not inside the brackets. 26
    // becomes dword:0000001a: eight lowercase hex digits.
    EXPECT_EQ(reg,
              "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Vantor\\KVO\\Settings]\r\n"
              "\"Data Path\"=\"C:\\\\TOVI\\\\KVO\\\\DATA\"\r\n\"Market Code ID\"=dword:0000001a\r\n");
}

} // namespace

namespace {

// Reads back what the install wrote.
TEST_F(Sample, SettingsAreInThePrefixRegistry)
{
    using namespace vantor;
    using namespace vantor::registry;
    // The value name is written as "Data Path" here.
    EXPECT_EQ(readString(HKEY_LOCAL_MACHINE, sampledata::kFirstEditionKey, "Data Path"), "C:\\TOVI\\KVO\\DATA");
    // The value name is given as "notes path" in lower case and must still be found.
    EXPECT_EQ(readString(HKEY_LOCAL_MACHINE, sampledata::kSecondEditionKey, "notes path"), "C:\\TOVI\\KVO\\NOTES");
    // The installed sample holds 1; the 26 above belongs only to the text built in the other test.
    EXPECT_EQ(readDword(HKEY_LOCAL_MACHINE, sampledata::kFirstEditionKey, "Market Code ID"), DWORD(1));
    EXPECT_EQ(readString(HKEY_LOCAL_MACHINE, sampledata::kFirstEditionKey, "Drive"), "LHD");
    // Drive is a first-edition-only value, so the second key's lookup must come back empty; the
    // result converts to false.
    EXPECT_FALSE(readString(HKEY_LOCAL_MACHINE, sampledata::kSecondEditionKey, "Drive"));
}

TEST_F(Sample, ModelMapOfTheProgramFolderNamesEveryCatalogueModel)
{
    // Built from the program folder, not from the catalogue database.
    const auto map = kvo::CModelMap::LoadFromAppDirectory();
    // Six models: the exchange catalogue 10 is not counted.
    ASSERT_EQ(map->GetModelCount(), 6);
    // Every name leads back to its section's first name; the earlier names lead to their models.
    std::set<std::string> seen;
    // insert(...).second is true only the first time a name is seen, so a repeated name is checked
    // once, on its first entry. Looking its code up by name must give the same name as its own
    // code does.
    for (const auto& entry : map->GetEntries())
        if (seen.insert(entry.name).second) {
            EXPECT_EQ(map->GetName(map->GetCode(entry.name)), map->GetName(entry.code)) << entry.name;
        }
    // "Dalen" leads to 3, not 2, even though catalogue 2 is "Dalen J".
    EXPECT_EQ(map->GetCode("Dalen"), 3);
    // The run-together forms "DalenJ" and "DalenR" pick catalogues 2 and 3, matching the split
    // model years checked above.
    EXPECT_EQ(map->GetCode("DalenJ"), 2);
    EXPECT_EQ(map->GetCode("DalenR"), 3);
    // "Brisa" alone leads to 4 (Q10), while the full name "Brisa (Q14)" leads to 6.
    EXPECT_EQ(map->GetCode("Brisa"), 4);
    // Then for codes 1 to 6, the map's name must equal the catalogue's TYPE_OF_CAR, matched by
    // exactly one row.
    EXPECT_EQ(map->GetCode("Brisa (Q14)"), 6);
    // Each "string1" is the catalogue's own model name.
    for (int code = 1; code <= 6; ++code)
        EXPECT_EQ(scalar("SELECT count(*) FROM CATALOGUE_MODEL WHERE MODEL_NO = " + std::to_string(code) +
                         " AND TYPE_OF_CAR = '" + map->GetName(code) + "'"),
                  1)
            << code;
}

} // namespace
