// Record sets on the fixture database: opening by stored query and by statement, the parameter
// checks, filters and sorts, moving, Find, writing, NULLs, dates and the open modes.
#include "dao/dao.h"

#include "dao_test_util.h"
#include "fixture_db.h"
#include "testing/test_prefix.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <fstream>

namespace vantor::dao {
namespace {

using testing::createFixtureDatabase;
using testing::daoErrorOf;
using testing::rawColumn;
using testing::runRawSql;

// Binds four output columns and one parameter, MODELNO. GetDefaultSQL hands back whatever m_query
// holds, so tests replace it with other stored query names or with a full statement.
class CModelSet : public CDaoRecordset {
public:
    using CDaoRecordset::CDaoRecordset;
    std::string GetDefaultSQL() override { return m_query; }
    // Calls made after SetFieldType(param) declare parameters, not columns, which is why an opened
    // set reports 4 fields and 1 parameter.
    void DoFieldExchange(CDaoFieldExchange* pFX) override
    {
        pFX->SetFieldType(CDaoFieldExchange::outputColumn);
        DFX_Short(pFX, "[MODEL_NO]", m_MODEL_NO);
        DFX_Text(pFX, "[TYPE_OF_CAR]", m_TYPE_OF_CAR);
        DFX_Short(pFX, "[FROM_MODEL_YEAR]", m_FROM_MODEL_YEAR);
        DFX_Short(pFX, "[TO_MODEL_YEAR]", m_TO_MODEL_YEAR);
        pFX->SetFieldType(CDaoFieldExchange::param);
        // The parameter is matched by name against the query's declarations.
        // StoredQueryParametersMustEqualTheBoundOnes shows the error for each kind of mismatch.
        DFX_Short(pFX, "MODELNO", m_MODELNO);
    }
    std::string m_query = "[MODEL]";
    short m_MODEL_NO = 0, m_FROM_MODEL_YEAR = 0, m_TO_MODEL_YEAR = 0, m_MODELNO = 0;
    std::string m_TYPE_OF_CAR;
};

// Opens [PARTNOQUERY] with a Like pattern and a language number as parameters. Later tests show
// the query joins tables, so this set cannot be updated.
class CPartnoSet : public CDaoRecordset {
public:
    using CDaoRecordset::CDaoRecordset;
    std::string GetDefaultSQL() override { return "[PARTNOQUERY]"; }
    void DoFieldExchange(CDaoFieldExchange* pFX) override
    {
        pFX->SetFieldType(CDaoFieldExchange::outputColumn);
        DFX_Text(pFX, "[PART_NO]", m_PART_NO);
        DFX_Text(pFX, "[Descr]", m_Descr);
        pFX->SetFieldType(CDaoFieldExchange::param);
        DFX_Text(pFX, "PARTNUMBER", m_PARTNUMBER);
        DFX_Short(pFX, "LANGNO", m_LANGNO);
    }
    std::string m_PART_NO, m_Descr, m_PARTNUMBER;
    // Starts at 2, the value under which the fixture yields "Brake disc".
    // RequeryBindsTheParametersCurrentValues switches it to 1.
    short m_LANGNO = 2;
};

// PART_NO is compared with Like, so a pattern of "*" selects every part. CHDAT is declared but
// never used.
const char* const kUserNoteStatement =
    "PARAMETERS CATNO Short, GRPNO Short, SECTNO Short, PARTNO Text, CHDAT DateTime; SELECT CATALOGUE_NO, "
    "GROUP_NO, SECTION_NO, PART_NO, DATE_LAST_CHANGED, NOTES FROM USER_NOTES WHERE (((CATALOGUE_NO)=[CATNO]) AND "
    "((GROUP_NO)=[GRPNO]) AND ((SECTION_NO)=[SECTNO]) AND ((PART_NO) Like [PARTNO])); ";

// The parameter members are assigned before Open or Requery, and those calls bind their values at
// that moment.
class CUserNotesSet : public CDaoRecordset {
public:
    using CDaoRecordset::CDaoRecordset;
    std::string GetDefaultSQL() override { return m_query; }
    void DoFieldExchange(CDaoFieldExchange* pFX) override
    {
        pFX->SetFieldType(CDaoFieldExchange::outputColumn);
        DFX_Short(pFX, "[CATALOGUE_NO]", m_CATALOGUE_NO);
        DFX_Short(pFX, "[GROUP_NO]", m_GROUP_NO);
        DFX_Short(pFX, "[SECTION_NO]", m_SECTION_NO);
        DFX_Text(pFX, "[PART_NO]", m_PART_NO);
        DFX_DateTime(pFX, "[DATE_LAST_CHANGED]", m_DATE_LAST_CHANGED);
        DFX_Text(pFX, "[NOTES]", m_NOTES);
        pFX->SetFieldType(CDaoFieldExchange::param);
        DFX_Short(pFX, "CATNO", m_CATNO);
        DFX_Short(pFX, "GRPNO", m_GRPNO);
        DFX_Short(pFX, "SECTNO", m_SECTNO);
        DFX_Text(pFX, "PARTNO", m_PARTNO);
        DFX_DateTime(pFX, "CHDAT", m_CHDAT);
    }
    // Can be replaced by a stored query name, as NullColumnsAndDateTimes does with
    // [USERNOTESDATEQUERY].
    std::string m_query = kUserNoteStatement;
    short m_CATALOGUE_NO = 0, m_GROUP_NO = 0, m_SECTION_NO = 0;
    std::string m_PART_NO, m_NOTES;
    COleDateTime m_DATE_LAST_CHANGED;
    short m_CATNO = 0, m_GRPNO = 0, m_SECTNO = 0;
    std::string m_PARTNO;
    COleDateTime m_CHDAT;
};

// Before each body runs, the fixture database is built with createFixtureDatabase and opened in
// m_db.
class RecordsetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_path = createFixtureDatabase();
        m_db.Open(m_path.string());
    }

    // Kept so tests can read and write the file directly through rawColumn and runRawSql, or open
    // other connections on it.
    std::filesystem::path m_path;
    CDaoDatabase m_db;
};

TEST_F(RecordsetTest, StoredQueryOpensOnFirstRowAndWalksInItsOrder)
{
    CModelSet set(&m_db);
    set.Open();
    EXPECT_EQ(set.m_nFields, 4);
    EXPECT_EQ(set.m_nParams, 1);
    EXPECT_FALSE(set.IsBOF());
    // The count covers only rows reached so far. It is 1 right after Open and 4 once the walk has
    // reached EOF.
    EXPECT_EQ(set.GetRecordCount(), 1);
    std::vector<short> numbers;
    std::vector<std::string> names;
    for (; !set.IsEOF(); set.MoveNext()) {
        numbers.push_back(set.m_MODEL_NO);
        names.push_back(set.m_TYPE_OF_CAR);
    }
    EXPECT_EQ(numbers, (std::vector<short>{1, 2, 3, 10}));
    EXPECT_EQ(names, (std::vector<std::string>{"240", "940", "740", "Exchange"}));
    EXPECT_EQ(set.GetRecordCount(), 4);
    // At EOF there is no current row: moving on, reading or editing fails with 3021.
    EXPECT_EQ(daoErrorOf([&] { set.MoveNext(); }), 3021);
    EXPECT_EQ(daoErrorOf([&] { set.GetFieldValue("MODEL_NO"); }), 3021);
    // At EOF the bound member holds 0, not the last row's 10.
    EXPECT_EQ(set.m_MODEL_NO, 0);
    // MoveFirst goes back without running the query again; MovePrev walks back to BOF.
    set.MoveFirst();
    EXPECT_EQ(set.m_MODEL_NO, 1);
    // This value comes from the same row as MODEL_NO 1, showing that MoveFirst refills every bound
    // member.
    EXPECT_EQ(set.m_FROM_MODEL_YEAR, 1975);
    set.MoveLast();
    EXPECT_EQ(set.m_MODEL_NO, 10);
    set.MovePrev();
    EXPECT_EQ(set.m_MODEL_NO, 3);
    set.MovePrev();
    set.MovePrev();
    set.MovePrev();
    // Starting from MODEL_NO 3, three MovePrev calls pass 2 and 1 and then step before the first
    // row, which is BOF.
    EXPECT_TRUE(set.IsBOF());
    EXPECT_EQ(daoErrorOf([&] { set.MovePrev(); }), 3021);
    EXPECT_EQ(daoErrorOf([&] { set.GetFieldValue("[TYPE_OF_CAR]"); }), 3021);
}

TEST_F(RecordsetTest, EmptySetIsAtBothEnds)
{
    CModelSet set(&m_db);
    // Each "?" in the filter takes its value from m_filterValues in order. 100 is above every
    // MODEL_NO in the fixture, so no row qualifies.
    set.m_strFilter = "MODEL_NO > ?";
    set.m_filterValues = {100};
    set.Open();
    EXPECT_TRUE(set.IsEOF());
    EXPECT_TRUE(set.IsBOF());
    EXPECT_EQ(set.GetRecordCount(), 0);
    // An empty set has no row to move to, so even MoveFirst and MoveLast fail.
    EXPECT_EQ(daoErrorOf([&] { set.MoveFirst(); }), 3021);
    EXPECT_EQ(daoErrorOf([&] { set.MoveLast(); }), 3021);
}

TEST_F(RecordsetTest, StoredQueryParametersMustEqualTheBoundOnes)
{
    struct Case {
        const char* query;
        long error;
    };
    // Each entry names a stored query in the fixture, and 0 means Open succeeds. The set's
    // bindings never change, so each mismatch on the query side picks out its own error.
    const Case cases[] = {
        {"[MODEL]", 0},
        {"[model]", 0},               // stored query names ignore case
        {"[MODEL_LACKS]", 3265},      // the set binds MODELNO, the query does not declare it
        {"[MODEL_ADDS]", 3061},       // the query declares EXTRA, the set does not bind it
        {"[MODEL_TYPE]", 3421},       // MODELNO declared Text, bound Short
        {"[MODEL_COLUMN]", 3265},     // a bound column the query does not return
        {"[MODEL_UNDECLARED]", 3061}, // [MINNO] is neither a column nor a declared parameter
        {"[NO_SUCH_QUERY]", 3078},
        {"[]", 3078},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        CModelSet set(&m_db);
        set.m_query = c.query;
        EXPECT_EQ(daoErrorOf([&] { set.Open(); }), c.error);
        // A failed Open leaves the set closed.
        EXPECT_EQ(set.IsOpen(), c.error == 0);
    }
}

TEST_F(RecordsetTest, FilterAndSortAreAppendedToTheStatement)
{
    CModelSet set(&m_db);
    set.m_query = "PARAMETERS MODELNO Short; SELECT MODEL_NO, TYPE_OF_CAR, FROM_MODEL_YEAR, TO_MODEL_YEAR "
                  "FROM MODELS ";
    set.m_strFilter = "TO_MODEL_YEAR >= ? AND TYPE_OF_CAR <> \"Exchange\"";
    set.m_filterValues = {1993};
    set.m_strSort = "FROM_MODEL_YEAR DESC";
    set.Open();
    // The declared MODELNO takes ?1 even though it is unused, so the filter's "?" becomes ?2. The
    // double-quoted "Exchange" turns into a single-quoted literal, and the sort is appended as
    // ORDER BY.
    EXPECT_EQ(set.GetSQL(), "SELECT MODEL_NO, TYPE_OF_CAR, FROM_MODEL_YEAR, TO_MODEL_YEAR FROM MODELS WHERE "
                            "TO_MODEL_YEAR >= ?2 AND TYPE_OF_CAR <> 'Exchange' ORDER BY FROM_MODEL_YEAR DESC");
    // Rows with TO_MODEL_YEAR of at least 1993, other than Exchange, are MODEL_NO 2 then 1 in
    // descending FROM_MODEL_YEAR.
    EXPECT_EQ(set.m_MODEL_NO, 2);
    set.MoveNext();
    EXPECT_EQ(set.m_MODEL_NO, 1);
    set.MoveNext();
    EXPECT_TRUE(set.IsEOF());

    // A new filter takes effect at Requery; a filter on a stored query filters its rows.
    CModelSet stored(&m_db);
    stored.m_strFilter = "TYPE_OF_CAR = ?";
    stored.m_filterValues = {"exchange"}; // "=" ignores case on text columns, as in Jet
    stored.Open();
    EXPECT_EQ(stored.m_MODEL_NO, 10);
    stored.m_strFilter = "MODEL_NO < 3";
    stored.m_filterValues.clear();
    stored.m_strSort = "MODEL_NO DESC";
    stored.Requery();
    // Requery picks up both the new filter and the new sort: MODEL_NO below 3, in descending
    // order, starts at 2.
    EXPECT_EQ(stored.m_MODEL_NO, 2);
    stored.MoveNext();
    EXPECT_EQ(stored.m_MODEL_NO, 1);

    // Values and placeholders must agree.
    stored.m_strFilter = "MODEL_NO = ?";
    // The filter has a "?" again, but m_filterValues was cleared, so the counts disagree.
    EXPECT_EQ(daoErrorOf([&] { stored.Requery(); }), 3061);
}

TEST_F(RecordsetTest, RequeryBindsTheParametersCurrentValues)
{
    CPartnoSet set(&m_db);
    // Uses Jet's "*" wildcard; in the fixture it matches only 9746686.
    set.m_PARTNUMBER = "97*";
    set.Open();
    EXPECT_EQ(set.m_PART_NO, "9746686");
    EXPECT_EQ(set.m_Descr, "Brake disc");
    set.MoveNext();
    EXPECT_TRUE(set.IsEOF());

    set.m_PARTNUMBER = "12345*";
    // Requery binds the member's current value without reopening the set.
    set.Requery();
    std::vector<std::string> parts;
    for (; !set.IsEOF(); set.MoveNext())
        parts.push_back(set.m_PART_NO + "/" + set.m_Descr);
    EXPECT_EQ(parts, (std::vector<std::string>{"123456/Screw", "1234567/Oil filter"}));

    set.m_LANGNO = 1;
    set.m_PARTNUMBER = "9*";
    set.Requery();
    // Both parameters change before a single Requery, and the first row now carries the
    // description stored for LANGNO 1.
    EXPECT_EQ(set.m_Descr, "Bromsskiva");
}

TEST_F(RecordsetTest, FindReturnsTheFirstMatchInSetOrder)
{
    // A plain set with no field exchange, so values are read by column name through GetFieldValue.
    CDaoRecordset set(&m_db);
    set.m_strSort = "FUNCTION_CODE, PART_NO";
    // The trailing ";" is accepted, and the sort set before Open orders the rows as listed below.
    set.Open(dbOpenDynaset, "SELECT PART_NO,EQUIVALENT,FUNCTION_CODE FROM PARTNO;");
    // Rows: 9746686/110, 1234567/205, AB-100/205, 123456/310.
    ASSERT_TRUE(set.FindFirst("FUNCTION_CODE > ?", {200}));
    EXPECT_EQ(set.GetFieldValue("PART_NO"), Value("1234567"));
    // FindNext searches forward from the current row, so it skips 1234567 and lands on AB-100.
    ASSERT_TRUE(set.FindNext("FUNCTION_CODE > ?", {200}));
    EXPECT_EQ(set.GetFieldValue("PART_NO"), Value("AB-100"));
    // Several values bind to the "?" marks in order.
    ASSERT_TRUE(set.FindNext("FUNCTION_CODE > ? AND PART_NO <> ?", {200, "x"}));
    EXPECT_EQ(set.GetFieldValue("PART_NO"), Value("123456"));
    // No further match: FALSE, and the set stays on its row.
    EXPECT_FALSE(set.FindNext("FUNCTION_CODE > ?", {200}));
    EXPECT_EQ(set.GetFieldValue("PART_NO"), Value("123456"));
    // FindPrev searches backward from 123456; the nearest earlier row with 205 is AB-100, not
    // 1234567.
    ASSERT_TRUE(set.FindPrev("FUNCTION_CODE = 205"));
    EXPECT_EQ(set.GetFieldValue("PART_NO"), Value("AB-100"));
    // FindLast searches from the end. 123456 has 310, so the last match below 300 is AB-100.
    ASSERT_TRUE(set.FindLast("FUNCTION_CODE < 300"));
    EXPECT_EQ(set.GetFieldValue("PART_NO"), Value("AB-100"));
    // Text compares without case; NULL equals nothing.
    ASSERT_TRUE(set.FindFirst("PART_NO = ?", {"ab-100"}));
    EXPECT_EQ(set.GetFieldValue("FUNCTION_CODE"), Value(205));
    ASSERT_TRUE(set.FindFirst("EQUIVALENT = \"31262345\""));
    EXPECT_EQ(set.GetFieldValue("PART_NO"), Value("9746686"));
    // A NULL bound to "?" never satisfies "=", so no row matches.
    EXPECT_FALSE(set.FindFirst("EQUIVALENT = ?", {Value()}));
    // An unknown column and a "?" with no value both give 3061.
    EXPECT_EQ(daoErrorOf([&] { set.FindFirst("NO_SUCH_FIELD = 1"); }), 3061);
    EXPECT_EQ(daoErrorOf([&] { set.FindFirst("PART_NO = ?"); }), 3061);
}

TEST_F(RecordsetTest, NullColumnsAndDateTimes)
{
    CUserNotesSet set(&m_db);
    // These four values pick one note. CHDAT keeps its default and is not referenced by this
    // statement.
    set.m_CATNO = 1;
    set.m_GRPNO = 2;
    set.m_SECTNO = 1;
    set.m_PARTNO = "1234567";
    set.Open();
    ASSERT_FALSE(set.IsEOF());
    // IsFieldNull takes the address of the bound member. A NULL cell leaves the text member empty,
    // and only the flag tells it apart from "".
    EXPECT_TRUE(set.IsFieldNull(&set.m_NOTES));
    EXPECT_EQ(set.m_NOTES, "");
    EXPECT_FALSE(set.IsFieldNull(&set.m_DATE_LAST_CHANGED));
    // The stored text is parsed into COleDateTime to the second.
    EXPECT_EQ(set.m_DATE_LAST_CHANGED, COleDateTime(2023, 12, 24, 8, 0, 5));

    // A date-time parameter compares with the stored text.
    CUserNotesSet dated(&m_db);
    dated.m_query = "[USERNOTESDATEQUERY]";
    dated.m_CATNO = 1;
    dated.m_GRPNO = 2;
    // One expected row is stored at exactly this date-time, so the bound value and the stored text
    // must agree to the second.
    dated.m_CHDAT = COleDateTime(2024, 3, 1, 12, 30, 0);
    dated.Open();
    std::vector<std::string> seen;
    for (; !dated.IsEOF(); dated.MoveNext())
        seen.push_back(std::to_string(dated.m_SECTION_NO) + ":" + dated.m_DATE_LAST_CHANGED.toText());
    EXPECT_EQ(seen, (std::vector<std::string>{"1:2024-03-01 12:30:00", "2:2024-05-06 07:08:09"}));
}

// A set whose one output column is read into a text member, whatever SQLite stored in it.
class CTextColumnSet : public CDaoRecordset {
public:
    using CDaoRecordset::CDaoRecordset;
    // There is no GetDefaultSQL override, so this set is always opened with an explicit statement.
    void DoFieldExchange(CDaoFieldExchange* pFX) override
    {
        pFX->SetFieldType(CDaoFieldExchange::outputColumn);
        DFX_Text(pFX, "[V]", m_V);
    }
    // Starts non-empty so a NULL cell visibly resets it to "".
    std::string m_V = "before";
};

TEST_F(RecordsetTest, CellsKeepEachStorageClassAndTextFieldsConvertIt)
{
    // V has no declared type, so each value keeps the storage class it was inserted with. The rows
    // hold an integer, a real, NULL, text, text with an embedded NUL, text holding a byte that is
    // not UTF-8, a blob and a long text.
    runRawSql(m_path, "CREATE TABLE CELLS(N INTEGER, V);"
                      "INSERT INTO CELLS VALUES (1, 42), (2, -1.5), (3, NULL), (4, 'Brake disc'),"
                      " (5, 'a' || char(0) || 'b'), (6, CAST(X'FF41' AS TEXT)), (7, X'00FF'),"
                      " (8, 'a text well beyond the short-string buffer of std::string');");
    m_db.Close();
    m_db.Open(m_path.string());
    CTextColumnSet set(&m_db);
    set.Open(dbOpenDynaset, "SELECT V FROM CELLS ORDER BY N");
    struct Row {
        Value cell;
        std::string member;
        bool null;
    };
    // Each row pairs what GetFieldValue returns with what the text member receives. Numbers become
    // their decimal text, and NULL gives "" with the null flag set. Text and blob bytes, NUL and
    // 0xFF included, are copied unchanged.
    const Row expected[] = {
        {Value(42), "42", false},
        {Value(-1.5), "-1.5", false},
        {Value(), "", true},
        {Value("Brake disc"), "Brake disc", false},
        {Value(std::string("a\0b", 3)), std::string("a\0b", 3), false},
        {Value(std::string("\xFF"
                           "A")),
         "\xFF"
         "A",
         false},
        {Value(std::string("\0\xFF", 2)), std::string("\0\xFF", 2), false},
        {Value("a text well beyond the short-string buffer of std::string"),
         "a text well beyond the short-string buffer of std::string", false},
    };
    for (const Row& row : expected) {
        SCOPED_TRACE(row.member);
        ASSERT_FALSE(set.IsEOF());
        EXPECT_EQ(set.GetFieldValue("V"), row.cell);
        EXPECT_EQ(set.m_V, row.member);
        EXPECT_EQ(set.IsFieldNull(&set.m_V), row.null);
        set.MoveNext();
    }
    EXPECT_TRUE(set.IsEOF());
    // Moving back reads the kept cells again, the long text included.
    set.MovePrev();
    EXPECT_EQ(set.m_V, "a text well beyond the short-string buffer of std::string");
    set.MoveFirst();
    EXPECT_EQ(set.m_V, "42");
}

TEST_F(RecordsetTest, EditAddUpdateDeleteOnTheNoteStatement)
{
    CUserNotesSet set(&m_db);
    set.m_CATNO = 1;
    set.m_GRPNO = 2;
    set.m_SECTNO = 1;
    set.m_PARTNO = "9746686";
    set.Open();
    // A statement over one table on a writable database can be updated.
    ASSERT_TRUE(set.CanUpdate());
    EXPECT_EQ(set.GetEditMode(), dbEditNone);
    // Update with neither Edit nor AddNew pending fails.
    EXPECT_EQ(daoErrorOf([&] { set.Update(); }), 3020);

    // Edit, change, cancel: the members come back and nothing is stored.
    set.Edit();
    EXPECT_EQ(set.GetEditMode(), dbEditInProgress);
    set.m_NOTES = "scratch";
    set.CancelUpdate();
    // CancelUpdate restores the member to the row's stored value.
    EXPECT_EQ(set.m_NOTES, "Check the bolts");

    // Edit and update one row; only that row changes.
    set.Edit();
    set.m_NOTES = "Torque 90 Nm";
    set.m_DATE_LAST_CHANGED = COleDateTime(2025, 1, 2, 3, 4, 5);
    set.Update();
    EXPECT_EQ(set.GetEditMode(), dbEditNone);
    // In rowid order: the edited row, a row whose concatenation is NULL because one of its cells
    // is NULL, and the other section's note, left untouched.
    EXPECT_EQ(
        rawColumn(m_path, "SELECT NOTES || '@' || DATE_LAST_CHANGED FROM USER_NOTES ORDER BY rowid"),
        (std::vector<std::string>{"Torque 90 Nm@2025-01-02 03:04:05", "NULL", "Other section@2024-05-06 07:08:09"}));

    // Add a note for another part; unassigned columns stay NULL.
    set.AddNew();
    EXPECT_EQ(set.GetEditMode(), dbEditAdd);
    set.m_CATALOGUE_NO = 1;
    set.m_GROUP_NO = 2;
    set.m_SECTION_NO = 1;
    set.m_PART_NO = "AB-100";
    set.m_NOTES = "new";
    set.Update();
    EXPECT_EQ(set.m_PART_NO, "9746686") << "after AddNew and Update the set is back on its row";
    EXPECT_EQ(rawColumn(m_path, "SELECT PART_NO || '|' || NOTES || '|' || ifnull(DATE_LAST_CHANGED, 'null') "
                                "FROM USER_NOTES WHERE NOTES = 'new'"),
              (std::vector<std::string>{"AB-100|new|null"}));
    // "ab-100" differs in case from the stored "AB-100", and Like ignores case, so Requery finds
    // the added row.
    set.m_PARTNO = "ab-100";
    set.Requery();
    ASSERT_FALSE(set.IsEOF());
    EXPECT_EQ(set.m_NOTES, "new");

    // Setting a field to NULL stores NULL.
    set.Edit();
    // Takes the member's address, like IsFieldNull.
    set.SetFieldNull(&set.m_NOTES);
    set.Update();
    EXPECT_EQ(rawColumn(m_path, "SELECT ifnull(NOTES, 'null') FROM USER_NOTES WHERE PART_NO = 'AB-100'"),
              (std::vector<std::string>{"null"}));

    // Delete: the row goes, the set has no current row until it moves.
    set.Delete();
    // Reading or editing the deleted current row fails with 3167, a different error from the 3021
    // seen at EOF.
    EXPECT_EQ(daoErrorOf([&] { set.GetFieldValue("NOTES"); }), 3167);
    EXPECT_EQ(daoErrorOf([&] { set.Edit(); }), 3167);
    set.MoveNext();
    EXPECT_TRUE(set.IsEOF());
    // The three rows from before, plus the added one, minus the deleted one.
    EXPECT_EQ(rawColumn(m_path, "SELECT count(*) FROM USER_NOTES"), (std::vector<std::string>{"3"}));
    // Once the set has moved to EOF, Edit fails with the EOF error instead.
    EXPECT_EQ(daoErrorOf([&] { set.Edit(); }), 3021);
}

TEST_F(RecordsetTest, JoinsAndReadOnlyDatabasesAreNotUpdatable)
{
    CPartnoSet join(&m_db);
    join.m_PARTNUMBER = "*";
    join.Open();
    // The stored query joins tables, so the set is read-only and both Edit and AddNew are refused.
    EXPECT_FALSE(join.CanUpdate());
    EXPECT_EQ(daoErrorOf([&] { join.Edit(); }), 3027);
    EXPECT_EQ(daoErrorOf([&] { join.AddNew(); }), 3027);

    CDaoDatabase readOnly;
    // Opened with its third argument true, the database refuses writes both through a record set
    // and through Execute.
    readOnly.Open(m_path.string(), false, true);
    CUserNotesSet notes(&readOnly);
    notes.m_PARTNO = "*";
    notes.Open();
    EXPECT_FALSE(notes.CanUpdate());
    EXPECT_EQ(daoErrorOf([&] { readOnly.Execute("DELETE FROM USER_NOTES"); }), 3027);
}

TEST_F(RecordsetTest, AnotherWritersLockFailsTheUpdateWith3046)
{
    CUserNotesSet set(&m_db);
    set.m_CATNO = 1;
    set.m_GRPNO = 2;
    set.m_SECTNO = 1;
    set.m_PARTNO = "9746686";
    set.Open();
    // A short busy timeout, so the blocked Update below fails quickly instead of waiting.
    m_db.setBusyTimeout(50);

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(m_path.c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes SQLite's reserved lock, so a write from any other connection fails
    // while it is held.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    set.Edit(); // optimistic: Edit takes no lock
    set.m_NOTES = "blocked";
    EXPECT_EQ(daoErrorOf([&] { set.Update(); }), 3046);
    EXPECT_EQ(set.GetEditMode(), dbEditInProgress) << "the change stays pending";
    // Delete runs into the same lock.
    EXPECT_EQ(daoErrorOf([&] { set.Delete(); }), 3046);

    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // Once the other connection has rolled back and closed, a new edit commits.
    set.Edit();
    set.m_NOTES = "free";
    set.Update();
    EXPECT_EQ(rawColumn(m_path, "SELECT count(*) FROM USER_NOTES WHERE NOTES = 'free'"),
              (std::vector<std::string>{"1"}));
}

TEST_F(RecordsetTest, ExclusiveOpenKeepsOthersOut)
{
    m_db.Close();
    CDaoDatabase catalogue;
    // Opened with both flags true, the file admits no second open through this library, in either
    // mode.
    catalogue.Open(m_path.string(), true, true);
    CDaoDatabase second;
    // The refusal differs by mode: 3051 for a shared open, 3045 for an exclusive one.
    EXPECT_EQ(daoErrorOf([&] { second.Open(m_path.string()); }), 3051);
    EXPECT_EQ(daoErrorOf([&] { second.Open(m_path.string(), true, true); }), 3045);
    EXPECT_FALSE(second.IsOpen());
    // SQLite writers that do not go through this library cannot commit either.
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(m_path.c_str(), &writer), SQLITE_OK);
    // Masking with 0xFF reduces an extended result code to its primary code, so any SQLITE_BUSY
    // variant matches.
    EXPECT_EQ(sqlite3_exec(writer, "DELETE FROM MODELS", nullptr, nullptr, nullptr) & 0xFF, SQLITE_BUSY);
    sqlite3_close(writer);
    catalogue.Close();
    // Once the exclusive holder closes, a shared open works again.
    second.Open(m_path.string());
    EXPECT_TRUE(second.IsOpen());

    // An exclusive open of a file that is open elsewhere fails as well.
    CDaoDatabase third;
    // second still holds the file, so an exclusive open by third is refused.
    EXPECT_EQ(daoErrorOf([&] { third.Open(m_path.string(), true); }), 3045);
}

TEST_F(RecordsetTest, DatabaseOpenErrors)
{
    CDaoDatabase db;
    // An empty path gives 3044, a missing file 3024, and an existing file that is not a database
    // 3343. None of them leaves db open.
    EXPECT_EQ(daoErrorOf([&] { db.Open(""); }), 3044);
    EXPECT_EQ(daoErrorOf([&] { db.Open((vantor::testing::prefix() / "missing.mdb").string()); }), 3024);
    const auto text = vantor::testing::prefix() / "text.mdb";
    std::ofstream(text) << "this is not a database file, just some text that is long enough to be read";
    EXPECT_EQ(daoErrorOf([&] { db.Open(text.string()); }), 3343);
    EXPECT_FALSE(db.IsOpen());

    // A record set on a closed database, or closed with its database.
    CModelSet set(&db);
    // A set on a database that never opened fails Open with 3420. A set whose database closes
    // later is closed with it.
    EXPECT_EQ(daoErrorOf([&] { set.Open(); }), 3420);
    CModelSet open(&m_db);
    open.Open();
    m_db.Close();
    EXPECT_FALSE(open.IsOpen());
    EXPECT_EQ(daoErrorOf([&] { open.MoveNext(); }), 3420);
}

// Regression: with SQLite's fallback, "PART_NO" in PART_NO = "PART_NO" named the column and the
// comparison matched every row.
TEST_F(RecordsetTest, DoubleQuotedTextIsALiteralNeverAColumn)
{
    CDaoRecordset set(&m_db);
    set.m_strFilter = "PART_NO = \"PART_NO\"";
    set.Open(dbOpenDynaset, "SELECT PART_NO FROM PARTNO");
    EXPECT_TRUE(set.IsEOF());
    set.m_strFilter.clear();
    set.Requery();
    EXPECT_FALSE(set.FindFirst("PART_NO = \"PART_NO\""));
    // Nor does the connection itself fall back for SQL that bypasses the translator.
    sqlite3_stmt* stmt = nullptr;
    // Prepared on the raw handle, a double-quoted name that is not a column fails to compile
    // instead of becoming a string.
    EXPECT_NE(sqlite3_prepare_v2(m_db.handle(), "SELECT \"no such column\"", -1, &stmt, nullptr), SQLITE_OK);
    sqlite3_finalize(stmt);
}

TEST_F(RecordsetTest, WindowsPathsFromDataOpenThroughThePathLayer)
{
    // The fixture is built under a drive_c tree. The Windows path below, in another case and with
    // backslashes, resolves to it.
    createFixtureDatabase("drive_c/TOVI/KVO/DATA/KVO-01-00.MDB");
    CDaoDatabase db;
    db.Open("c:\\tovi\\kvo\\data\\kvo-01-00.mdb", true, true);
    CModelSet set(&db);
    set.Open();
    EXPECT_EQ(set.m_MODEL_NO, 1);
    // A UNC path gives 3044, and a well-formed path to a file that does not exist gives 3024.
    EXPECT_EQ(daoErrorOf([&] {
                  CDaoDatabase other;
                  other.Open("\\\\server\\share\\kvo.mdb");
              }),
              3044);
    EXPECT_EQ(daoErrorOf([&] {
                  CDaoDatabase other;
                  other.Open("C:\\TOVI\\KVO\\DATA\\KVO-02-00.MDB");
              }),
              3024);
}

TEST_F(RecordsetTest, SetOutlivingItsDatabaseIsClosedAndSafe)
{
    auto db = std::make_unique<CDaoDatabase>();
    db->Open(m_path.string());
    CModelSet set(db.get());
    set.Open();
    // Destroying the database closes the set, so later calls report 3420 instead of using the
    // destroyed database.
    db.reset();
    EXPECT_FALSE(set.IsOpen());
    EXPECT_EQ(daoErrorOf([&] { set.MoveNext(); }), 3420);
}

TEST_F(RecordsetTest, ExecuteRunsOneActionStatementWithValues)
{
    // The values bind to the "?" marks in order, and GetRecordsAffected reports the rows changed
    // by this call.
    m_db.Execute("UPDATE MODELS SET TYPE_OF_CAR = ? WHERE MODEL_NO = ?", {"245", 1});
    EXPECT_EQ(m_db.GetRecordsAffected(), 1);
    EXPECT_EQ(rawColumn(m_path, "SELECT TYPE_OF_CAR FROM MODELS WHERE MODEL_NO = 1"),
              (std::vector<std::string>{"245"}));
    // Two statements, an unknown table, and a "?" with no value each fail. The count below shows
    // none of them removed a row.
    EXPECT_EQ(daoErrorOf([&] { m_db.Execute("DELETE FROM MODELS; DELETE FROM PARTNO"); }), 3142);
    EXPECT_EQ(daoErrorOf([&] { m_db.Execute("DELETE FROM NO_SUCH_TABLE"); }), 3078);
    EXPECT_EQ(daoErrorOf([&] { m_db.Execute("DELETE FROM MODELS WHERE MODEL_NO = ?"); }), 3061);
    EXPECT_EQ(rawColumn(m_path, "SELECT count(*) FROM MODELS"), (std::vector<std::string>{"4"}));
}

} // namespace
} // namespace vantor::dao
