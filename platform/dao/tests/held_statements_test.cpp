// The statements the catalogue holds in code run as written on the fixture schema, with the
// search filters (values bound, never spliced) and sorts appended.
#include "dao/dao.h"

#include "dao_test_util.h"
#include "fixture_db.h"

#include <gtest/gtest.h>

namespace vantor::dao {
namespace {

using testing::createFixtureDatabase;

// Part-line search: SECTION_YEAR is joined to TEXTLINE on catalogue, group and section, then DESCR
// on the description number, then PARTNO by a LEFT JOIN, so a line whose part number has no PARTNO
// row still comes back, with NULL in the PARTNO columns. DESCR.DESCRIPTION_TEXT is selected twice,
// as PartDesc and SuppDesc. The text stops after the FROM clause and a space, with no WHERE, so
// the filter and sort are appended to it.
const char* const kSearchStatement =
    "PARAMETERS CATNO Short, GRPNO Short, SECTNO Short, LANGNO Short;SELECT TEXTLINE.CATALOGUE_NO, "
    "TEXTLINE.GROUP_NO, TEXTLINE.SECTION_NO, TEXTLINE.LINE_NO, TEXTLINE.POSITION, TEXTLINE.PART_NO, "
    "PARTNO.CODE_FOR_REPLACEMENT, PARTNO.FUNCTION_CODE, TEXTLINE.QUANTITY, TEXTLINE.DOTS, DESCR.DESCRIPTION_TEXT "
    "AS PartDesc, DESCR.DESCRIPTION_TEXT AS SuppDesc, TEXTLINE.NOTES, TEXTLINE.REFERENCE_GROUP, "
    "TEXTLINE.REFERENCE_SECTION, TEXTLINE.GEARBOX, TEXTLINE.BODY_STYLE, TEXTLINE.LHD_RHD, TEXTLINE.MARKET_CODE, "
    "TEXTLINE.ENGINE_TYPE, TEXTLINE.FORMAT, TEXTLINE.CHASSIS_NUMBER, TEXTLINE.MARK_NEW_ARTICLE, "
    "TEXTLINE.UNIQUE_LINE_ID, TEXTLINE.MODEL,PARTNO.EXCHPART, PARTNO.EXCH_CATALOGUE_NO, PARTNO.EXCH_GROUP_NO, "
    "PARTNO.EXCH_SECTION_NO FROM ((SECTION_YEAR INNER JOIN TEXTLINE ON (TEXTLINE.SECTION_NO = "
    "SECTION_YEAR.SECTION_NO) AND (TEXTLINE.GROUP_NO = SECTION_YEAR.GROUP_NO) AND (TEXTLINE.CATALOGUE_NO = "
    "SECTION_YEAR.CATALOGUE_NO)) INNER JOIN DESCR ON (TEXTLINE.DESCRIPTION_NO = DESCR.DESCRIPTION_NO)) LEFT JOIN "
    "PARTNO ON (TEXTLINE.PART_NO = PARTNO.PART_NO) ";

// The same column list, with ENGLISH_KEYWORDS joined between TEXTLINE and DESCR. A part line
// therefore comes back once for each keyword row of its description that passes the filter.
const char* const kKeywordJoinStatement =
    "PARAMETERS CATNO Short, GRPNO Short, SECTNO Short, LANGNO Short;SELECT TEXTLINE.CATALOGUE_NO, "
    "TEXTLINE.GROUP_NO, TEXTLINE.SECTION_NO, TEXTLINE.LINE_NO, TEXTLINE.POSITION, TEXTLINE.PART_NO, "
    "PARTNO.CODE_FOR_REPLACEMENT, PARTNO.FUNCTION_CODE, TEXTLINE.QUANTITY, TEXTLINE.DOTS, DESCR.DESCRIPTION_TEXT "
    "AS PartDesc, DESCR.DESCRIPTION_TEXT AS SuppDesc, TEXTLINE.NOTES, TEXTLINE.REFERENCE_GROUP, "
    "TEXTLINE.REFERENCE_SECTION, TEXTLINE.GEARBOX, TEXTLINE.BODY_STYLE, TEXTLINE.LHD_RHD, TEXTLINE.MARKET_CODE, "
    "TEXTLINE.ENGINE_TYPE, TEXTLINE.FORMAT, TEXTLINE.CHASSIS_NUMBER, TEXTLINE.MARK_NEW_ARTICLE, "
    "TEXTLINE.UNIQUE_LINE_ID, TEXTLINE.MODEL,PARTNO.EXCHPART, PARTNO.EXCH_CATALOGUE_NO, PARTNO.EXCH_GROUP_NO, "
    "PARTNO.EXCH_SECTION_NO FROM (((SECTION_YEAR INNER JOIN TEXTLINE ON (TEXTLINE.SECTION_NO = "
    "SECTION_YEAR.SECTION_NO) AND (TEXTLINE.GROUP_NO = SECTION_YEAR.GROUP_NO) AND (TEXTLINE.CATALOGUE_NO = "
    "SECTION_YEAR.CATALOGUE_NO)) INNER JOIN ENGLISH_KEYWORDS ON TEXTLINE.DESCRIPTION_NO = "
    "ENGLISH_KEYWORDS.DESCRIPTION_NO) INNER JOIN DESCR ON (ENGLISH_KEYWORDS.DESCRIPTION_NO = "
    "DESCR.DESCRIPTION_NO)) LEFT JOIN PARTNO ON (TEXTLINE.PART_NO = PARTNO.PART_NO) ";

// Orders lines by their four keys, so lines() lists them as catalogue/group/section/line
// ascending.
const char* const kLineSort = "TEXTLINE.CATALOGUE_NO, TEXTLINE.GROUP_NO, TEXTLINE.SECTION_NO, TEXTLINE.LINE_NO";

// A part-line set with the four parameters of the search statements and a few of its columns.
class CSearchSet : public CDaoRecordset {
public:
    using CDaoRecordset::CDaoRecordset;
    // Output columns are bound by their result names, including the PartDesc alias. The param
    // section binds the four names declared by PARAMETERS; these tests leave them at 0 and
    // restrict rows through filters instead.
    void DoFieldExchange(CDaoFieldExchange* pFX) override
    {
        pFX->SetFieldType(CDaoFieldExchange::outputColumn);
        DFX_Short(pFX, "[CATALOGUE_NO]", m_CATALOGUE_NO);
        DFX_Short(pFX, "[GROUP_NO]", m_GROUP_NO);
        DFX_Short(pFX, "[SECTION_NO]", m_SECTION_NO);
        DFX_Short(pFX, "[LINE_NO]", m_LINE_NO);
        DFX_Text(pFX, "[PartDesc]", m_PartDesc);
        DFX_Short(pFX, "[REFERENCE_GROUP]", m_REFERENCE_GROUP);
        DFX_Short(pFX, "[EXCH_CATALOGUE_NO]", m_EXCH_CATALOGUE_NO);
        DFX_Long(pFX, "[FUNCTION_CODE]", m_FUNCTION_CODE);
        pFX->SetFieldType(CDaoFieldExchange::param);
        DFX_Short(pFX, "CATNO", m_CATNO);
        DFX_Short(pFX, "GRPNO", m_GRPNO);
        DFX_Short(pFX, "SECTNO", m_SECTNO);
        DFX_Short(pFX, "LANGNO", m_LANGNO);
    }
    // Walks from the current row to EOF and formats each row as catalogue/group/section/line and
    // PartDesc, for example "1/2/1/10 Brake disc". It uses up the set, so any field read on the
    // first row must come before it.
    std::vector<std::string> lines()
    {
        std::vector<std::string> out;
        for (; !IsEOF(); MoveNext())
            out.push_back(std::to_string(m_CATALOGUE_NO) + "/" + std::to_string(m_GROUP_NO) + "/" +
                          std::to_string(m_SECTION_NO) + "/" + std::to_string(m_LINE_NO) + " " + m_PartDesc);
        return out;
    }
    short m_CATALOGUE_NO = 0, m_GROUP_NO = 0, m_SECTION_NO = 0, m_LINE_NO = 0, m_REFERENCE_GROUP = 0,
          m_EXCH_CATALOGUE_NO = 0;
    std::int32_t m_FUNCTION_CODE = 0;
    std::string m_PartDesc;
    short m_CATNO = 0, m_GRPNO = 0, m_SECTNO = 0, m_LANGNO = 0;
};

// Each test opens a fresh copy of the fixture.
class HeldStatementsTest : public ::testing::Test {
protected:
    void SetUp() override { m_db.Open(createFixtureDatabase().string(), true, true); }
    CDaoDatabase m_db;
};

// The first filter is a literal with no placeholder. Without a language restriction, the part
// comes back once per description language in both catalogues 1 and 3, giving four rows.
TEST_F(HeldStatementsTest, PartSearchWithOpenTimeFilterAndBoundSearchFilters)
{
    CSearchSet set(&m_db);
    set.m_strFilter = "PARTNO.PART_NO = '9746686'";
    set.m_strSort = kLineSort;
    set.Open(dbOpenDynaset, kSearchStatement);
    EXPECT_EQ(set.lines(), (std::vector<std::string>{"1/2/1/10 Brake disc", "1/2/1/10 Bromsskiva",
                                                     "3/2/1/10 Brake disc", "3/2/1/10 Bromsskiva"}));

    // Catalogue, year, language and part number, as the part-number search restricts them.
    set.m_strFilter = " TEXTLINE.CATALOGUE_NO=? AND  ((SECTION_YEAR.FROM_YEAR)<=?) AND ((SECTION_YEAR.TO_YEAR)>=?) "
                      "AND  DESCR.LANGUAGE_CODE=? AND  PARTNO.PART_NO = ? ";
    // Bound in the order of the ? marks: catalogue 1, the year 1980 twice (FROM_YEAR <= 1980 <=
    // TO_YEAR), language 2, and the part number as text. Only one line is left.
    set.m_filterValues = {1, 1980, 1980, 2, "9746686"};
    set.Requery();
    // Read before lines() moves past the row. EXCH_CATALOGUE_NO reads as NULL and not as 0.
    ASSERT_FALSE(set.IsEOF());
    EXPECT_EQ(set.m_REFERENCE_GROUP, 3);
    EXPECT_TRUE(set.IsFieldNull(&set.m_EXCH_CATALOGUE_NO));
    EXPECT_EQ(set.lines(), (std::vector<std::string>{"1/2/1/10 Brake disc"}));

    // Description search: a Jet LIKE built from the user's words, and the IN_USE bit tests.
    set.m_strFilter = " TEXTLINE.CATALOGUE_NO=? AND  DESCR.LANGUAGE_CODE=? AND  DESCR.DESCRIPTION_TEXT like ? "
                      "AND ((2 * int(IN_USE / 8)) <> int (IN_USE / 4))";
    // Three values for the three ? marks; the IN_USE test has no placeholder. The pattern becomes
    // *FILTER*, and the match is case-blind, so it reaches "Oil filter". The bit test is true when
    // IN_USE has 4 set: for IN_USE 5, 2 * int(5 / 8) = 0 and int(5 / 4) = 1, so 0 <> 1.
    set.m_filterValues = {1, 2, "*" + escapeJetLike("FILTER") + "*"};
    set.Requery();
    EXPECT_EQ(set.m_FUNCTION_CODE, 205);
    EXPECT_EQ(set.lines(), (std::vector<std::string>{"1/2/1/20 Oil filter"}));
    // The opposite bit test keeps the same three filter values, and Requery binds them again. No
    // line with "filter" has the 4 bit clear, so the set is empty.
    set.m_strFilter = " TEXTLINE.CATALOGUE_NO=? AND  DESCR.LANGUAGE_CODE=? AND  DESCR.DESCRIPTION_TEXT like ? "
                      "AND ((2 * int(IN_USE / 8)) = int (IN_USE / 4))";
    set.Requery();
    EXPECT_TRUE(set.IsEOF());
}

// A Like with no wildcard compares whole keywords, so 'a' finds nothing. With bound values, "bra*"
// in language 2 then reaches the brake disc line of both catalogues.
TEST_F(HeldStatementsTest, KeywordJoinStatement)
{
    CSearchSet set(&m_db);
    set.m_strFilter = "ENGLISH_KEYWORDS.KEYWORD Like 'a'";
    set.m_strSort = kLineSort;
    set.Open(dbOpenDynaset, kKeywordJoinStatement);
    EXPECT_TRUE(set.IsEOF());
    set.m_strFilter = "ENGLISH_KEYWORDS.KEYWORD Like ? AND DESCR.LANGUAGE_CODE = ?";
    set.m_filterValues = {"bra*", 2};
    set.Requery();
    EXPECT_EQ(set.lines(), (std::vector<std::string>{"1/2/1/10 Brake disc", "3/2/1/10 Brake disc"}));
}

// The shared text stops after "AND ", and each tail adds the last condition, the closing
// parentheses and ";". Its two ? marks are bound from m_sqlValues, not from filter values: "*"
// matches every keyword, in language 2.
TEST_F(HeldStatementsTest, KeywordStatementsWithBothInUseTests)
{
    const std::string select =
        "SELECT ENGLISH_KEYWORDS.DESCRIPTION_NO, ENGLISH_KEYWORDS.KEYWORD, DESCR.DESCRIPTION_TEXT AS Descr, "
        "DESCR.IN_USE AS USAGE FROM ENGLISH_KEYWORDS INNER JOIN DESCR ON ENGLISH_KEYWORDS.DESCRIPTION_NO = "
        "DESCR.DESCRIPTION_NO WHERE ((ENGLISH_KEYWORDS.KEYWORD Like ?) AND (DESCR.LANGUAGE_CODE=?) AND ";
    // Each tail gets a fresh set, read into KEYWORD=USAGE pairs, for example "OIL=5".
    const auto keywords = [&](const std::string& tail) {
        CDaoRecordset set(&m_db);
        set.m_sqlValues = {"*", 2};
        set.m_strSort = "KEYWORD";
        set.Open(dbOpenDynaset, select + tail);
        std::vector<std::string> out;
        for (; !set.IsEOF(); set.MoveNext())
            out.push_back(set.GetFieldValue("KEYWORD").toText() + "=" + set.GetFieldValue("USAGE").toText());
        return out;
    };
    // The statements end in their WHERE clause and ";": the sort is appended after the clause.
    EXPECT_EQ(keywords("((2 * int(IN_USE / 8)) <> int (IN_USE / 4)));"),
              (std::vector<std::string>{"FILTER=5", "OIL=5"}));
    // Adds an odd test: 2 * int(IN_USE / 2) <> IN_USE holds for odd values. With IN_USE 1, 0 <> 1,
    // and int(1 / 4) = 0 = 2 * int(1 / 8), so the 4 bit is clear.
    EXPECT_EQ(keywords("((2 * int(IN_USE / 8)) = int (IN_USE / 4)) AND (2 * int(IN_USE / 2) <> IN_USE));"),
              (std::vector<std::string>{"BRAKE=1", "DISC=1"}));
}

// A stored form with its own default statement. [CATNO] in the WHERE clause is bound from m_CATNO,
// which must be set before Open. Rows come in FUNCTION_CODE order.
TEST_F(HeldStatementsTest, FunctionCodeAndEquivalentStatementsWithFind)
{
    class CFunctionCodeSet : public CDaoRecordset {
    public:
        using CDaoRecordset::CDaoRecordset;
        std::string GetDefaultSQL() override
        {
            return "PARAMETERS CATNO Short; SELECT DISTINCT TEXTLINE.GROUP_NO, TEXTLINE.SECTION_NO, "
                   "PARTNO.FUNCTION_CODE FROM TEXTLINE INNER JOIN PARTNO ON TEXTLINE.PART_NO = PARTNO.PART_NO "
                   "WHERE (((TEXTLINE.CATALOGUE_NO)=[CATNO])) ORDER BY PARTNO.FUNCTION_CODE; ";
        }
        void DoFieldExchange(CDaoFieldExchange* pFX) override
        {
            pFX->SetFieldType(CDaoFieldExchange::outputColumn);
            DFX_Short(pFX, "[GROUP_NO]", m_GROUP_NO);
            DFX_Short(pFX, "[SECTION_NO]", m_SECTION_NO);
            DFX_Long(pFX, "[FUNCTION_CODE]", m_FUNCTION_CODE);
            pFX->SetFieldType(CDaoFieldExchange::param);
            DFX_Short(pFX, "CATNO", m_CATNO);
        }
        short m_GROUP_NO = 0, m_SECTION_NO = 0, m_CATNO = 0;
        long m_FUNCTION_CODE = 0;
    };
    CFunctionCodeSet codes(&m_db);
    codes.m_CATNO = 1;
    codes.Open();
    // FindFirst lands on the first row in query order that matches the bound values, and returns
    // false when no row does.
    ASSERT_TRUE(codes.FindFirst("FUNCTION_CODE=?", {205}));
    EXPECT_EQ(codes.m_GROUP_NO, 2);
    EXPECT_FALSE(codes.FindFirst("FUNCTION_CODE=?", {250}));
    // Values bind in order, 200 for FUNCTION_CODE and 3 for GROUP_NO; the first such row has code
    // 310.
    ASSERT_TRUE(codes.FindFirst("FUNCTION_CODE>? AND GROUP_NO=?", {200, 3}));
    EXPECT_EQ(codes.m_FUNCTION_CODE, 310);
    // The set is on the 310 row, yet the result is 110: FindFirst searches from the first row, not
    // from the current one.
    ASSERT_TRUE(codes.FindFirst("FUNCTION_CODE>?", {100}));
    EXPECT_EQ(codes.m_FUNCTION_CODE, 110);

    // A plain CDaoRecordset with no field exchange: columns are read by name through
    // GetFieldValue. The lookup is tried in both directions.
    CDaoRecordset equivalents(&m_db);
    equivalents.Open(dbOpenDynaset, "SELECT PART_NO,EQUIVALENT FROM PARTNO;");
    ASSERT_TRUE(equivalents.FindFirst("PART_NO=?", {"9746686"}));
    EXPECT_EQ(equivalents.GetFieldValue("EQUIVALENT").toText(), "31262345");
    ASSERT_TRUE(equivalents.FindFirst("EQUIVALENT=?", {"31262345"}));
    EXPECT_EQ(equivalents.GetFieldValue("PART_NO").toText(), "9746686");
    EXPECT_FALSE(equivalents.FindFirst("EQUIVALENT=?", {"1234567"}));
}

} // namespace
} // namespace vantor::dao
