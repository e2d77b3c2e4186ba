// The record sets on the small sample: every set opens with every query its owner gives it, the
// statements the catalogue holds run verbatim with a filter and sort appended, a stored query
// whose parameters differ from its set's fails with the DAO error, and every set's rows come in
// the order in which the catalogue merges them.
#include "core/catalogue_sets.h"
#include "core/language_table.h"
#include "core/notes_sets.h"
#include "core/statements.h"

#include "dao/dao.h"
#include "testing/sample_data.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <vector>

using namespace kvo;
using vantor::dao::CDaoDatabase;
using vantor::dao::CDaoException;
using vantor::dao::Value;

namespace {

// Reads the sample with plain SQLite, for expectations the record sets must meet.
class RawSample {
public:
    // The file is opened read-write so that exec can rewrite stored queries in MSysQueries before
    // the DAO database opens the same file.
    explicit RawSample(const std::filesystem::path& file)
    {
        sqlite3_open_v2(file.c_str(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
    }
    // The connection lives only as long as this object, which is why the stored-query test builds
    // it in an inner block that closes before openCatalogue.
    ~RawSample() { sqlite3_close(m_db); }
    // Returns the first column of the first row, or -1 when there is no row or the statement fails
    // to prepare. A prepare failure is recorded as a non-fatal expectation, so the test goes on
    // and compares against -1.
    long count(const std::string& sql)
    {
        sqlite3_stmt* stmt = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(m_db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(m_db);
        long n = -1;
        if (stmt && sqlite3_step(stmt) == SQLITE_ROW)
            n = long(sqlite3_column_int64(stmt, 0));
        sqlite3_finalize(stmt);
        return n;
    }
    // An ASSERT inside a void helper only returns from the helper, not from the test. A failed
    // rewrite therefore shows up as a failure here, and the test still goes on to open the
    // catalogue.
    void exec(const std::string& sql)
    {
        ASSERT_EQ(sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    }
    // Lists every (catalogue, group) pair sorted by catalogue, then group. The section and line
    // tests use it to drive their per-group Requery loops independently of the record sets under
    // test.
    std::vector<std::pair<int, int>> groups()
    {
        std::vector<std::pair<int, int>> out;
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(m_db, "SELECT CATALOGUE_NO, GROUP_NO FROM CATALOGUE_GROUP ORDER BY 1, 2", -1, &stmt,
                           nullptr);
        while (sqlite3_step(stmt) == SQLITE_ROW)
            out.emplace_back(sqlite3_column_int(stmt, 0), sqlite3_column_int(stmt, 1));
        sqlite3_finalize(stmt);
        return out;
    }

private:
    sqlite3* m_db = nullptr;
};

// Gives the DAO error code a call throws, or 0 when it returns normally. Exceptions of other types
// are not caught and pass through to the test.
long daoError(const std::function<void()>& f)
{
    try {
        f();
    } catch (const CDaoException& e) {
        return e.errorCode();
    }
    return 0;
}

class SampleSets : public ::testing::Test {
protected:
    // Runs before each test, so each test installs the sample before doing anything else. The
    // catalogue is opened only when a test calls openCatalogue, which lets a test first change the
    // file through RawSample.
    void SetUp() override { m_paths = vantor::testing::installSmallSample(); }
    void openCatalogue() { m_db.Open(m_paths.catalogueFile.string(), true, true); }
    vantor::testing::SamplePaths m_paths;
    CDaoDatabase m_db;
};

// Steps a set from its first row and returns one key per row.
template <typename Set, typename Key>
std::vector<Key> walk(Set& set, Key (*key)(const Set&))
{
    std::vector<Key> keys;
    // An empty set yields an empty vector.
    for (; !set.IsEOF(); set.MoveNext())
        keys.push_back(key(set));
    return keys;
}

} // namespace

TEST_F(SampleSets, EverySetOpensWithEachOfItsQueries)
{
    openCatalogue();
    const short english = short(LanguageDbNumber(0));
    // Each lambda opens one set with one query. A name in brackets in m_strSQL picks a stored
    // query by that name. Without one, the set's own query is used, and with "[]" the statement
    // passed to Open is used. Some lambdas only require that Open does not throw, while others
    // also require rows or known values.
    std::vector<std::function<void()>> opens = {
        [&] {
            CModelSet s(&m_db);
            s.Open();
            EXPECT_FALSE(s.IsEOF());
        },
        [&] {
            CModelSet s(&m_db);
            // The same model set must also open on the stored exchange-models query, which shows
            // that query yields the columns the set binds.
            s.m_strSQL = "[EXCH_MODELS]";
            s.Open();
            EXPECT_FALSE(s.IsEOF());
        },
        [&] {
            CGroupSet s(&m_db);
            s.m_CATNOParam = 1;
            s.m_LANGNOParam = english;
            s.Open();
            EXPECT_FALSE(s.IsEOF());
        },
        [&] {
            CGroupSet s(&m_db);
            s.m_strSQL = "[GROUPNAMEQUERY]";
            s.m_CATNOParam = 1;
            s.m_GRPNOParam = 5;
            s.m_LANGNOParam = english;
            s.Open();
            ASSERT_FALSE(s.IsEOF());
            EXPECT_EQ(s.m_Desc1, "Brakes");
        },
        [&] {
            CSectionSet s(&m_db);
            s.m_CATNOParam = 1;
            s.m_GRPNOParam = 5;
            s.m_YEARParam = 1988;
            s.m_LANGNOParam = english;
            s.Open();
            EXPECT_FALSE(s.IsEOF());
        },
        [&] {
            CSectionSet s(&m_db);
            s.m_strSQL = "[SECTIONALLYEARS]";
            s.m_CATNOParam = 1;
            s.m_GRPNOParam = 5;
            s.m_LANGNOParam = english;
            s.Open();
            EXPECT_FALSE(s.IsEOF());
        },
        [&] {
            CSectionSet s(&m_db);
            s.m_strSQL = "[MAFQUERY]";
            s.m_CATNOParam = 1;
            s.m_MAFCODEParam = "500";
            s.m_LANGNOParam = english;
            s.Open();
            EXPECT_FALSE(s.IsEOF());
        },
        [&] {
            CSectionYearSet s(&m_db);
            s.Open();
        },
        [&] {
            CSectionFootnoteSet s(&m_db);
            s.Open();
        },
        [&] {
            CSectionSerialNumberSet s(&m_db);
            s.Open();
        },
        [&] {
            CTextlineSet s(&m_db);
            s.m_LANGNOParam = english;
            s.Open();
        },
        [&] {
            CTextlineSet s(&m_db);
            s.m_strSQL = "[TEXTLINENLSQUERY]";
            s.m_LANGNOParam = english;
            s.Open();
        },
        [&] {
            CTextlineSet s(&m_db);
            s.m_strSQL = "[TEXTLINENEWITEMQUERY]";
            s.m_CATNOParam = 1;
            s.m_LANGNOParam = english;
            s.Open();
            EXPECT_FALSE(s.IsEOF());
        },
        [&] {
            CTextlineSet s(&m_db);
            // The statement is passed to Open, and the filter and sort given here are appended to
            // it.
            s.m_strSQL = "[]";
            s.m_strFilter = "PARTNO.PART_NO = '9746686'";
            s.m_strSort = "TEXTLINE.CATALOGUE_NO, TEXTLINE.GROUP_NO, TEXTLINE.SECTION_NO, TEXTLINE.LINE_NO";
            s.Open(vantor::dao::AFX_DAO_USE_DEFAULT_TYPE, kPartAndDescriptionSearchStatement);
            EXPECT_FALSE(s.IsEOF());
        },
        [&] {
            CTextlineSet s(&m_db);
            s.m_strSQL = "[]";
            s.m_strFilter = "ENGLISH_KEYWORDS.KEYWORD Like 'a'";
            // The filter names ENGLISH_KEYWORDS, so it resolves only if the statement built from
            // language 2's prefix joins that table.
            s.Open(vantor::dao::AFX_DAO_USE_DEFAULT_TYPE, KeywordJoinStatement(LanguageKeywordPrefix(2)));
        },
        [&] {
            CTextlineDescriptionSet s(&m_db);
            s.m_LANGNOParam = english;
            s.Open();
        },
        [&] {
            CTextlineFootnoteSet s(&m_db);
            s.Open();
        },
        [&] {
            CTextlineYearSet s(&m_db);
            s.Open();
        },
        [&] {
            CTextlineSerialNumberSet s(&m_db);
            s.Open();
        },
        [&] {
            CFootnoteSet s(&m_db);
            s.m_CATNOParam = 1;
            s.m_FOOTNOParam = 1;
            s.m_LANGNOParam = english;
            s.Open();
            ASSERT_FALSE(s.IsEOF());
            EXPECT_EQ(s.m_FOOTNOTE_TEXT, "Only for cars with towbar");
        },
        [&] {
            CPartnoSet s(&m_db);
            s.m_PARTNUMBERParam = "9746686*";
            s.m_LANGNOParam = english;
            s.Open();
            ASSERT_FALSE(s.IsEOF());
            EXPECT_EQ(s.m_PART_NO, "9746686");
            EXPECT_EQ(s.m_Descr, "Brake disc");
        },
        [&] {
            CReplacementPartSet s(&m_db);
            s.Open();
        },
        [&] {
            COptionSet s(&m_db);
            s.m_OPTIONTYPECODEParam = 4;
            s.Open();
            EXPECT_FALSE(s.IsEOF());
        },
        [&] {
            CKeywordSet s(&m_db);
            s.Open();
            EXPECT_FALSE(s.IsEOF());
        },
        [&] {
            CEquivalentSet s(&m_db);
            s.Open();
            EXPECT_FALSE(s.IsEOF());
        },
        [&] {
            CFunctionCodeSet s(&m_db);
            s.m_CATNOParam = 1;
            s.Open();
            EXPECT_FALSE(s.IsEOF());
        },
    };
    // The index in the message is the lambda's position in the list above; for example, #0 is the
    // model set on its default query.
    for (std::size_t i = 0; i < opens.size(); ++i)
        EXPECT_EQ(daoError(opens[i]), 0) << "open #" << i;

    // The notes sets live in a separate database file with its own connection, opened without the
    // extra arguments the catalogue takes.
    CDaoDatabase notes;
    notes.Open(m_paths.notesFile.string());
    CUserNotesSet single(&notes);
    EXPECT_EQ(daoError([&] { single.Open(); }), 0);
    CUserNotesSet dated(&notes);
    dated.m_strSQL = "[USERNOTESDATEQUERY]";
    EXPECT_EQ(daoError([&] { dated.Open(); }), 0);
    CSectionNotesSet section(&notes);
    EXPECT_EQ(daoError([&] { section.Open(); }), 0);
    CSectionNotesSet sectionDated(&notes);
    sectionDated.m_strSQL = "[SECTIONNOTESDATEQUERY]";
    EXPECT_EQ(daoError([&] { sectionDated.Open(); }), 0);
}

TEST_F(SampleSets, StoredQueryWithOtherParametersThanItsSetFailsToOpen)
{
    {
        // The inner block closes this connection before the DAO opens the file, so the rewritten
        // queries are what the sets meet.
        RawSample raw(m_paths.catalogueFile);
        // Lacks the MODELNO that the model set binds.
        raw.exec("UPDATE MSysQueries SET SQL = 'SELECT MODEL_NO, TYPE_OF_CAR, FROM_MODEL_YEAR, TO_MODEL_YEAR "
                 "FROM CATALOGUE_MODEL ORDER BY DISPLAY_ORDER;' WHERE Name = 'MODEL'");
        // Declares a parameter that the option set does not bind.
        raw.exec("UPDATE MSysQueries SET SQL = 'PARAMETERS OPTIONTYPECODE Short, MARKET Short; SELECT * FROM "
                 "VEHICLE_OPTION WHERE OPTION_TYPE_CODE = [OPTIONTYPECODE] ORDER BY OPTION_CODE;' WHERE Name = "
                 "'OPTIONQUERY'");
    }
    // The DAO error codes expected here are each tied to one case: 3265 for the model query that
    // lacks a bound column, 3061 for the option query that declares an extra parameter, and 3078
    // for a query name that does not exist.
    openCatalogue();
    CModelSet models(&m_db);
    EXPECT_EQ(daoError([&] { models.Open(); }), 3265);
    // A failed Open leaves the set closed, not half open.
    EXPECT_FALSE(models.IsOpen());
    COptionSet options(&m_db);
    EXPECT_EQ(daoError([&] { options.Open(); }), 3061);
    CGroupSet groups(&m_db);
    groups.m_strSQL = "[NOSUCHQUERY]";
    EXPECT_EQ(daoError([&] { groups.Open(); }), 3078);
}

TEST_F(SampleSets, SearchStatementsRunVerbatimWithFilterAndSort)
{
    RawSample raw(m_paths.catalogueFile);
    openCatalogue();
    const std::string sort = "TEXTLINE.CATALOGUE_NO, TEXTLINE.GROUP_NO, TEXTLINE.SECTION_NO, TEXTLINE.LINE_NO";

    // A part-number search: catalogue, year and language restricted, as the search page builds it.
    CTextlineSet parts(&m_db);
    parts.m_strSQL = "[]";
    // Each ? is bound in order from m_filterValues: catalogue 1, the year 1990 for both the from
    // and to bounds, language 2, and then the part number.
    parts.m_strFilter =
        " TEXTLINE.CATALOGUE_NO=? AND  ((SECTION_YEAR.FROM_YEAR)<=?) AND ((SECTION_YEAR.TO_YEAR)>=?) AND "
        " DESCR.LANGUAGE_CODE=? AND  PARTNO.PART_NO = ? ";
    parts.m_filterValues = {1, 1990, 1990, 2, "9746686"};
    parts.m_strSort = sort;
    parts.Open(vantor::dao::AFX_DAO_USE_DEFAULT_TYPE, kPartAndDescriptionSearchStatement);
    long hits = 0;
    std::tuple<int, int, int> last{0, 0, 0};
    // The catalogue is fixed at 1, so the sort makes (group, section, line) strictly increase.
    // EXPECT_LT therefore also fails on any row that is repeated.
    for (; !parts.IsEOF(); parts.MoveNext(), ++hits) {
        EXPECT_EQ(parts.m_PART_NO, "9746686");
        EXPECT_EQ(parts.m_PartDesc, "Brake disc");
        const std::tuple<int, int, int> key{parts.m_GROUP_NO, parts.m_SECTION_NO, parts.m_LINE_NO};
        EXPECT_LT(last, key);
        last = key;
    }
    EXPECT_GT(hits, 0);
    // The plain SQLite count is the independent reference. It uses the same catalogue, part and
    // year limits written as ordinary SQL.
    EXPECT_EQ(
        hits,
        raw.count("SELECT count(*) FROM TEXTLINE t JOIN SECTION_YEAR y USING (CATALOGUE_NO, GROUP_NO, SECTION_NO) "
                  "WHERE t.CATALOGUE_NO = 1 AND t.PART_NO = '9746686' AND y.FROM_YEAR <= 1990 AND y.TO_YEAR >= 1990"));

    // A description search with the IN_USE test for searchable descriptions (bit 4 clear, bit 1 set).
    parts.m_strFilter = " DESCR.LANGUAGE_CODE=? AND  DESCR.DESCRIPTION_TEXT like ? AND ((2 * int(IN_USE / 8)) = "
                        "int (IN_USE / 4)) AND (2 * int(IN_USE / 2) <> IN_USE)";
    // Jet's * wildcard here plays the part of SQLite's % in the reference count.
    parts.m_filterValues = {4, "*scheibe*"};
    // Requery picks up the changed filter and values and keeps the sort.
    parts.Requery();
    hits = 0;
    for (; !parts.IsEOF(); parts.MoveNext(), ++hits)
        EXPECT_NE(parts.m_PartDesc.find("scheibe"), std::string::npos) << parts.m_PartDesc;
    EXPECT_EQ(hits, raw.count("SELECT count(*) FROM TEXTLINE t JOIN DESCR d USING (DESCRIPTION_NO) JOIN SECTION_YEAR y "
                              "USING (CATALOGUE_NO, GROUP_NO, SECTION_NO) WHERE d.LANGUAGE_CODE = 4 AND "
                              "d.DESCRIPTION_TEXT LIKE '%scheibe%' AND (d.IN_USE & 4) = 0 AND (d.IN_USE & 1) = 1"));
    EXPECT_GT(hits, 0);

    // The keyword join in German: keywords that begin with "Brems".
    CTextlineSet keywords(&m_db);
    keywords.m_strSQL = "[]";
    keywords.m_strFilter = "GERMAN_KEYWORDS.KEYWORD Like ? AND DESCR.LANGUAGE_CODE=?";
    keywords.m_filterValues = {"Brems*", 4};
    keywords.m_strSort = sort;
    // The filter names GERMAN_KEYWORDS, so the set opens only if language 4's prefix makes the
    // statement join that table.
    keywords.Open(vantor::dao::AFX_DAO_USE_DEFAULT_TYPE, KeywordJoinStatement(LanguageKeywordPrefix(4)));
    hits = 0;
    for (; !keywords.IsEOF(); keywords.MoveNext(), ++hits)
        EXPECT_NE(keywords.m_PartDesc.find("Brems"), std::string::npos) << keywords.m_PartDesc;
    EXPECT_GT(hits, 0);
}

TEST_F(SampleSets, FunctionCodesAndEquivalentsAreFoundInSetOrder)
{
    RawSample raw(m_paths.catalogueFile);
    openCatalogue();
    CFunctionCodeSet codes(&m_db);
    // Passing -1 as the group puts no limit on the group, and the exact code 500 is found in group
    // 5.
    ASSERT_TRUE(codes.FindFunctionCode(1, 500, -1));
    EXPECT_EQ(codes.m_FUNCTION_CODE, 500);
    EXPECT_EQ(codes.m_GROUP_NO, 5);
    // 599 is not a code: the first code above 500 in group 5 is found.
    ASSERT_EQ(raw.count("SELECT count(*) FROM PARTNO WHERE FUNCTION_CODE = 599"), 0);
    ASSERT_TRUE(codes.FindFunctionCode(1, 599, 5));
    // The reference is the smallest code above 500 among catalogue 1, group 5 lines, which is the
    // code the search falls forward to.
    EXPECT_EQ(codes.m_FUNCTION_CODE,
              raw.count("SELECT min(p.FUNCTION_CODE) FROM TEXTLINE t JOIN PARTNO p USING (PART_NO) WHERE "
                        "t.CATALOGUE_NO = 1 AND t.GROUP_NO = 5 AND p.FUNCTION_CODE > 500"));
    EXPECT_EQ(codes.m_GROUP_NO, 5);
    // Catalogue 10 always looks above the code itself.
    ASSERT_TRUE(codes.FindFunctionCode(10, 500, -1));
    EXPECT_GT(codes.m_FUNCTION_CODE, 500);
    // A code above every stored code finds nothing, and the call returns false instead of
    // throwing.
    EXPECT_FALSE(codes.FindFunctionCode(1, 99999, -1));

    CEquivalentSet equivalents(&m_db);
    equivalents.Open();
    // This finds the first row with a non-empty equivalent. No earlier row can carry the same
    // equivalent, so the search by equivalent below must land on this same row.
    ASSERT_TRUE(equivalents.FindFirst("EQUIVALENT <> ''"));
    const std::string part = equivalents.m_PART_NO, equivalent = equivalents.m_EQUIVALENT;
    equivalents.MoveFirst();
    // Values are bound through ? rather than spliced into the criteria text.
    ASSERT_TRUE(equivalents.FindFirst("EQUIVALENT=?", {equivalent}));
    EXPECT_EQ(equivalents.m_PART_NO, part);
    ASSERT_TRUE(equivalents.FindFirst("PART_NO=?", {part}));
    EXPECT_EQ(equivalents.m_EQUIVALENT, equivalent);
}

TEST_F(SampleSets, SectionSetsComeInSectionOrderForEveryGroup)
{
    RawSample raw(m_paths.catalogueFile);
    openCatalogue();
    CSectionSet sections(&m_db);
    sections.m_strSQL = "[SECTIONALLYEARS]";
    sections.m_LANGNOParam = 2;
    CSectionYearSet years(&m_db);
    CSectionFootnoteSet footnotes(&m_db);
    CSectionSerialNumberSet serials(&m_db);
    sections.Open();
    years.Open();
    footnotes.Open();
    serials.Open();
    for (const auto& [cat, grp] : raw.groups()) {
        // The same catalogue and group are given to all four sets. They were opened once before
        // the loop and take the new parameters at each Requery.
        sections.m_CATNOParam = years.m_CATNOParam = footnotes.m_CATNOParam = serials.m_CATNOParam = short(cat);
        sections.m_GRPNOParam = years.m_GRPNOParam = footnotes.m_GRPNOParam = serials.m_GRPNOParam = short(grp);
        sections.Requery();
        years.Requery();
        footnotes.Requery();
        serials.Requery();
        // The main section list must be ascending and free of duplicates. The checks on the
        // sub-sets compare against its members.
        const auto main = walk<CSectionSet, int>(sections, [](const CSectionSet& s) { return int(s.m_SECTION_NO); });
        // Group 9 of the small catalogue 6 is the sample's one group without sections.
        EXPECT_EQ(main.empty(), cat == 6 && grp == 9) << cat << "/" << grp;
        EXPECT_TRUE(std::is_sorted(main.begin(), main.end())) << cat << "/" << grp;
        EXPECT_EQ(std::set<int>(main.begin(), main.end()).size(), main.size());
        const std::set<int> known(main.begin(), main.end());
        // Each sub-set ascends by section, so one forward pass in step with the sections meets
        // every row; and every row belongs to a listed section.
        const auto check = [&](const std::vector<int>& keys, const char* what) {
            EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end())) << what << " " << cat << "/" << grp;
            for (int k : keys)
                EXPECT_TRUE(known.count(k)) << what << " section " << k;
        };
        const auto yearKeys =
            walk<CSectionYearSet, int>(years, [](const CSectionYearSet& s) { return int(s.m_SECTION_NO); });
        check(yearKeys, "years");
        // Every listed section has year rows, some two; each section is listed once all the same.
        EXPECT_EQ(std::set<int>(yearKeys.begin(), yearKeys.end()).size(), main.size()) << "year rows of every section";
        // Footnotes and serial numbers may be missing for some sections, so only their order and
        // membership are checked, not their coverage.
        check(
            walk<CSectionFootnoteSet, int>(footnotes, [](const CSectionFootnoteSet& s) { return int(s.m_SECTION_NO); }),
            "footnotes");
        check(walk<CSectionSerialNumberSet, int>(serials,
                                                 [](const CSectionSerialNumberSet& s) { return int(s.m_SECTION_NO); }),
              "serial numbers");
    }

    // With a section number the year query gives that section's one row.
    years.m_CATNOParam = 1;
    years.m_GRPNOParam = 5;
    years.m_SECTNOParam = 2;
    years.Requery();
    ASSERT_FALSE(years.IsEOF());
    EXPECT_EQ(years.m_SECTION_NO, 2);
    years.MoveNext();
    EXPECT_TRUE(years.IsEOF());
}

TEST_F(SampleSets, LineSetsComeInLineOrderForEverySection)
{
    RawSample raw(m_paths.catalogueFile);
    openCatalogue();
    CSectionSet sections(&m_db);
    sections.m_strSQL = "[SECTIONALLYEARS]";
    sections.m_LANGNOParam = 2;
    CTextlineSet lines(&m_db);
    // All six sets open once and are then re-aimed at each section by setting parameters and
    // calling Requery.
    lines.m_LANGNOParam = 2;
    CTextlineDescriptionSet descriptions(&m_db);
    descriptions.m_LANGNOParam = 2;
    CTextlineFootnoteSet footnotes(&m_db);
    CTextlineYearSet years(&m_db);
    CTextlineSerialNumberSet serials(&m_db);
    sections.Open();
    lines.Open();
    descriptions.Open();
    footnotes.Open();
    years.Open();
    serials.Open();
    long lineCount = 0;
    for (const auto& [cat, grp] : raw.groups()) {
        sections.m_CATNOParam = short(cat);
        sections.m_GRPNOParam = short(grp);
        sections.Requery();
        for (; !sections.IsEOF(); sections.MoveNext()) {
            const short sect = sections.m_SECTION_NO;
            // Every sub-set gets the same catalogue, group and section as the line set, so each of
            // their rows must name a line in that section.
            lines.m_CATNOParam = descriptions.m_CATNOParam = footnotes.m_CATNOParam = years.m_CATNOParam =
                serials.m_CATNOParam = short(cat);
            lines.m_GRPNOParam = descriptions.m_GRPNOParam = footnotes.m_GRPNOParam = years.m_GRPNOParam =
                serials.m_GRPNOParam = short(grp);
            lines.m_SECTNOParam = descriptions.m_SECTNOParam = footnotes.m_SECTNOParam = years.m_SECTNOParam =
                serials.m_SECTNOParam = sect;
            lines.Requery();
            descriptions.Requery();
            footnotes.Requery();
            years.Requery();
            serials.Requery();
            const auto main = walk<CTextlineSet, int>(lines, [](const CTextlineSet& s) { return int(s.m_LINE_NO); });
            lineCount += long(main.size());
            // ASSERT ends the whole test at the first section out of order, which keeps one fault
            // from flooding the output.
            ASSERT_TRUE(std::is_sorted(main.begin(), main.end())) << cat << "/" << grp << "/" << sect;
            const std::set<int> known(main.begin(), main.end());
            ASSERT_EQ(known.size(), main.size());
            const auto check = [&](const std::vector<int>& keys, const char* what) {
                EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()))
                    << what << " " << cat << "/" << grp << "/" << sect;
                for (int k : keys)
                    EXPECT_TRUE(known.count(k)) << what << " line " << k;
            };
            check(walk<CTextlineDescriptionSet, int>(descriptions,
                                                     [](const CTextlineDescriptionSet& s) { return int(s.m_LINE_NO); }),
                  "descriptions");
            check(walk<CTextlineFootnoteSet, int>(footnotes,
                                                  [](const CTextlineFootnoteSet& s) { return int(s.m_LINE_NO); }),
                  "footnotes");
            check(walk<CTextlineYearSet, int>(years, [](const CTextlineYearSet& s) { return int(s.m_LINE_NO); }),
                  "years");
            check(walk<CTextlineSerialNumberSet, int>(
                      serials, [](const CTextlineSerialNumberSet& s) { return int(s.m_LINE_NO); }),
                  "serial numbers");
        }
    }
    // Summing the lines of every listed section over every group must give the table's full row
    // count. This proves no line falls outside a section the section query lists, and that none is
    // counted twice.
    EXPECT_EQ(lineCount, raw.count("SELECT count(*) FROM TEXTLINE"));
}

TEST_F(SampleSets, ListsComeInDisplayOrderAndNewItemsBySection)
{
    openCatalogue();
    CModelSet models(&m_db);
    models.Open();
    // The models come in display order, so model 10 follows 6 with no 7 to 9 in between.
    EXPECT_EQ((walk<CModelSet, int>(models, [](const CModelSet& s) { return int(s.m_MODEL_NO); })),
              (std::vector<int>{1, 2, 3, 4, 5, 6, 10}));
    CGroupSet groups(&m_db);
    groups.m_CATNOParam = 3;
    groups.m_LANGNOParam = 4;
    groups.Open();
    EXPECT_EQ((walk<CGroupSet, int>(groups, [](const CGroupSet& s) { return int(s.m_GROUP_NO); })),
              (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    // The new-items query for catalogue 2 must be non-empty and sorted by group, section and line.
    CTextlineSet items(&m_db);
    items.m_strSQL = "[TEXTLINENEWITEMQUERY]";
    items.m_CATNOParam = 2;
    items.m_LANGNOParam = 2;
    items.Open();
    const auto keys = walk<CTextlineSet, std::tuple<int, int, int>>(items, [](const CTextlineSet& s) {
        return std::tuple<int, int, int>{s.m_GROUP_NO, s.m_SECTION_NO, s.m_LINE_NO};
    });
    ASSERT_FALSE(keys.empty());
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
}

TEST_F(SampleSets, NullColumnsReadAsAbsent)
{
    openCatalogue();
    CTextlineSet lines(&m_db);
    lines.m_strSQL = "[]";
    // The values here are literals in the filter, so no m_filterValues are needed.
    lines.m_strFilter = "TEXTLINE.REFERENCE_GROUP IS NOT NULL AND DESCR.LANGUAGE_CODE = 2";
    lines.Open(vantor::dao::AFX_DAO_USE_DEFAULT_TYPE, kPartAndDescriptionSearchStatement);
    ASSERT_FALSE(lines.IsEOF());
    // A nullable column is tested by passing the address of its bound member.
    EXPECT_FALSE(lines.IsFieldNull(&lines.m_REFERENCE_GROUP));
    // A line with a reference group has no part number, and the missing part number reads as an
    // empty string.
    EXPECT_EQ(lines.m_PART_NO, "");
    EXPECT_TRUE(lines.IsFieldNull(&lines.m_EXCH_CATALOGUE_NO)); // no part number, no exchange part
    // The second filter picks a line without a reference, which shows both reference columns read
    // as null while the exchange catalogue holds 10.
    lines.m_strFilter = "TEXTLINE.REFERENCE_GROUP IS NULL AND PARTNO.EXCH_CATALOGUE_NO = 10";
    lines.Requery();
    ASSERT_FALSE(lines.IsEOF());
    EXPECT_TRUE(lines.IsFieldNull(&lines.m_REFERENCE_GROUP));
    EXPECT_TRUE(lines.IsFieldNull(&lines.m_REFERENCE_SECTION));
    EXPECT_EQ(lines.m_EXCH_CATALOGUE_NO, 10);
}

TEST_F(SampleSets, HostileTextInParametersNeverChangesTheStatement)
{
    openCatalogue();
    // Quotes, comment markers, a semicolon, SQL's % and _ wildcards, a lone bracket and a trailing
    // backslash are each bound as a value, so none of them must match any replacement row.
    const char* const hostile[] = {
        "9746686' OR '1'='1", "9746686\"; DROP TABLE PARTNO; --", "%", "_______", "9746686 --", "9746686;", "[",
        "9746686\\"};
    CReplacementPartSet replacements(&m_db);
    replacements.Open();
    for (const char* text : hostile) {
        replacements.m_PARTNUMBERParam = text;
        replacements.Requery();
        EXPECT_TRUE(replacements.IsEOF()) << text;
    }
    // The length 9 keeps the embedded zero and the X in the string. Cutting the value at the zero
    // would search for the bare number instead.
    replacements.m_PARTNUMBERParam = std::string("9746686\0X", 9);
    replacements.Requery();
    EXPECT_TRUE(replacements.IsEOF());

    // The part-number pattern keeps Jet's wildcards and nothing else.
    struct Case {
        const char* pattern;
        bool findsThePart;
    };
    // Jet's *, ?, [..] and # wildcards must still match 9746686, while % and _ are literal
    // characters and the quoted tail is just text.
    const Case cases[] = {{"9746686", true}, {"97466*", true},    {"974668?", true},  {"[9]746686", true},
                          {"974668#", true}, {"9746686%", false}, {"97466_6", false}, {"9746686' OR ''='", false}};
    CPartnoSet parts(&m_db);
    parts.m_LANGNOParam = 2;
    parts.Open();
    for (const Case& c : cases) {
        parts.m_PARTNUMBERParam = c.pattern;
        parts.Requery();
        // FindFirst searches only the rows the pattern left in the set.
        EXPECT_EQ(parts.FindFirst("PART_NO=?", {"9746686"}), c.findsThePart) << c.pattern;
    }
    // The tables are intact.
    CEquivalentSet all(&m_db);
    all.Open();
    EXPECT_TRUE(all.FindFirst("PART_NO=?", {"9746686"}));
}

TEST_F(SampleSets, NotesSetsFindAndChangeNotes)
{
    CDaoDatabase notes;
    notes.Open(m_paths.notesFile.string());
    CUserNotesSet user(&notes);
    user.m_CATNOParam = 1;
    user.m_GRPNOParam = 5;
    user.m_SECTNOParam = 1;
    // The ? wildcard stands for the last digit, and the row found is 9746686.
    user.m_PARTNOParam = "974668?";
    user.Open();
    ASSERT_FALSE(user.IsEOF());
    EXPECT_EQ(user.m_PART_NO, "9746686");
    EXPECT_EQ(user.m_DATE_LAST_CHANGED, vantor::dao::COleDateTime(2003, 4, 5, 14, 30, 0));
    ASSERT_TRUE(user.CanUpdate());
    user.Edit();
    user.m_NOTES = "Changed";
    // Update writes the edit, and Requery reads it back to show the change was stored.
    user.Update();
    user.Requery();
    ASSERT_FALSE(user.IsEOF());
    EXPECT_EQ(user.m_NOTES, "Changed");

    CSectionNotesSet section(&notes);
    // Catalogue, group and section 9 have no note, so the set opens empty and AddNew creates the
    // first one.
    section.m_CATNOParam = 9;
    section.m_GRPNOParam = 9;
    section.m_SECTNOParam = 9;
    section.Open();
    EXPECT_TRUE(section.IsEOF());
    section.AddNew();
    section.m_CATALOGUE_NO = section.m_GROUP_NO = section.m_SECTION_NO = 9;
    section.m_DATE_LAST_CHANGED = vantor::dao::COleDateTime(2005, 1, 2, 3, 4, 5);
    section.m_NOTES = "New";
    section.Update();
    section.Requery();
    ASSERT_FALSE(section.IsEOF());
    EXPECT_EQ(section.m_NOTES, "New");

    // The dated lists give what changed since the date.
    CSectionNotesSet since(&notes);
    since.m_strSQL = "[SECTIONNOTESDATEQUERY]";
    since.m_CATNOParam = 1;
    since.m_GRPNOParam = 5;
    // The two times one second apart bracket the latest change in catalogue 1, group 5. This ties
    // the dated query's boundary to the second.
    since.m_CHDATParam = vantor::dao::COleDateTime(2003, 4, 5, 14, 35, 0);
    since.Open();
    EXPECT_FALSE(since.IsEOF());
    since.m_CHDATParam = vantor::dao::COleDateTime(2003, 4, 5, 14, 35, 1);
    since.Requery();
    EXPECT_TRUE(since.IsEOF());
}

TEST(Statements, HoldTheCatalogueTextsVerbatim)
{
    const std::string search = kPartAndDescriptionSearchStatement;
    // rfind with start position 0 returns 0 only when the text begins with that prefix.
    EXPECT_EQ(search.rfind("PARAMETERS CATNO Short, GRPNO Short, SECTNO Short, LANGNO Short;SELECT ", 0), 0u);
    // The trailing space keeps an appended filter or sort from running into the statement's last
    // word.
    EXPECT_EQ(search.back(), ' ');
    // Having no WHERE of its own means the appended filter is the statement's only condition.
    EXPECT_EQ(search.find("WHERE"), std::string::npos);
    const std::string keyword = KeywordJoinStatement("GERMAN");
    EXPECT_NE(keyword.find("INNER JOIN GERMAN_KEYWORDS ON TEXTLINE.DESCRIPTION_NO = GERMAN_KEYWORDS.DESCRIPTION_NO) "
                           "INNER JOIN DESCR ON (GERMAN_KEYWORDS.DESCRIPTION_NO = DESCR.DESCRIPTION_NO))"),
              std::string::npos);
    // No %s left behind shows the keyword prefix filled every placeholder.
    EXPECT_EQ(keyword.find("%s"), std::string::npos);
    EXPECT_EQ(std::string(kFunctionCodeStatement).back(), ' ');
    EXPECT_EQ(std::string(kSingleUserNoteStatement).back(), ' ');
}
