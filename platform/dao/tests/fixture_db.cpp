// The fixture database of the record-set tests.
#include "fixture_db.h"

#include "testing/test_prefix.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

namespace vantor::dao::testing {

namespace {

// Rows are inserted out of key order (MODELS by MODEL_NO 3, 1, 10, 2; TEXTLINE with LINE_NO 20
// first), so only an ORDER BY sorts them. Most text columns compare without case. PARTNO holds
// '123456' and '1234567', one a prefix of the other. MSysQueries maps a name to query text with a
// PARAMETERS clause. MODEL_LACKS, MODEL_ADDS, MODEL_TYPE, MODEL_COLUMN and MODEL_UNDECLARED differ
// from MODEL by, in turn: no clause, an extra parameter, MODELNO declared Text, two columns, and
// an undeclared [MINNO]. None of them has ORDER BY.
const char* const kSchema = R"sql(
CREATE TABLE MODELS(MODEL_NO INTEGER, TYPE_OF_CAR TEXT COLLATE NOCASE, FROM_MODEL_YEAR INTEGER,
                    TO_MODEL_YEAR INTEGER);
INSERT INTO MODELS VALUES (3, '740', 1985, 1992), (1, '240', 1975, 1993), (10, 'Exchange', 0, 0),
                          (2, '940', 1991, 1998);
CREATE TABLE PARTNO(PART_NO TEXT COLLATE NOCASE PRIMARY KEY, EQUIVALENT TEXT COLLATE NOCASE,
                    FUNCTION_CODE INTEGER, CODE_FOR_REPLACEMENT INTEGER, EXCHPART TEXT COLLATE NOCASE,
                    EXCH_CATALOGUE_NO INTEGER, EXCH_GROUP_NO INTEGER, EXCH_SECTION_NO INTEGER);
INSERT INTO PARTNO VALUES ('9746686', '31262345', 110, 0, NULL, NULL, NULL, NULL),
                          ('1234567', NULL, 205, 1, '8602000', 10, 2, 1),
                          ('123456', NULL, 310, 7, NULL, NULL, NULL, NULL),
                          ('AB-100', NULL, 205, 0, NULL, NULL, NULL, NULL);
CREATE TABLE DESCR(DESCRIPTION_NO INTEGER, DESCRIPTION_TEXT TEXT COLLATE NOCASE, LANGUAGE_CODE INTEGER,
                   IN_USE INTEGER);
INSERT INTO DESCR VALUES (1, 'Brake disc', 2, 1), (1, 'Bromsskiva', 1, 1), (2, 'Oil filter', 2, 5),
                         (3, 'Screw', 2, 0), (4, 'Ölfilter', 1, 4);
CREATE TABLE SECTION_YEAR(CATALOGUE_NO INTEGER, GROUP_NO INTEGER, SECTION_NO INTEGER, FROM_YEAR INTEGER,
                          TO_YEAR INTEGER, MODEL_YEAR INTEGER);
INSERT INTO SECTION_YEAR VALUES (1, 2, 1, 1975, 1993, 0), (1, 3, 1, 1980, 1985, 0), (3, 2, 1, 1985, 1992, 0);
CREATE TABLE TEXTLINE(CATALOGUE_NO INTEGER, GROUP_NO INTEGER, SECTION_NO INTEGER, LINE_NO INTEGER,
                      POSITION TEXT, PART_NO TEXT COLLATE NOCASE, QUANTITY TEXT, DOTS INTEGER, NOTES TEXT,
                      REFERENCE_GROUP INTEGER, REFERENCE_SECTION INTEGER, GEARBOX TEXT, BODY_STYLE TEXT,
                      LHD_RHD TEXT, MARKET_CODE TEXT, ENGINE_TYPE TEXT, FORMAT TEXT, CHASSIS_NUMBER TEXT,
                      MARK_NEW_ARTICLE TEXT, UNIQUE_LINE_ID INTEGER, MODEL TEXT, DESCRIPTION_NO INTEGER);
INSERT INTO TEXTLINE VALUES
  (1, 2, 1, 20, '2', '1234567', '1', 1, '', NULL, NULL, '03|05|', '', '', '', '', '1', '', 'X', 102, '', 2),
  (1, 2, 1, 10, '1', '9746686', '2', 0, 'left', 3, 4, '', '', 'LHD', '', '', '0', '', '', 101, '', 1),
  (1, 3, 1, 10, '1', '123456', '4', 0, '', NULL, NULL, '', '', '', '', '', '0', '', '', 103, '', 3),
  (3, 2, 1, 10, '5', '9746686', '1', 0, '', NULL, NULL, '', '', '', '', '', '0', '', '', 104, '', 1);
CREATE TABLE ENGLISH_KEYWORDS(DESCRIPTION_NO INTEGER, KEYWORD TEXT COLLATE NOCASE);
INSERT INTO ENGLISH_KEYWORDS VALUES (1, 'BRAKE'), (1, 'DISC'), (2, 'OIL'), (2, 'FILTER'), (3, 'SCREW');
CREATE TABLE USER_NOTES(CATALOGUE_NO INTEGER, GROUP_NO INTEGER, SECTION_NO INTEGER,
                        PART_NO TEXT COLLATE NOCASE, DATE_LAST_CHANGED TEXT, NOTES TEXT);
INSERT INTO USER_NOTES VALUES (1, 2, 1, '9746686', '2024-03-01 12:30:00', 'Check the bolts'),
                              (1, 2, 1, '1234567', '2023-12-24 08:00:05', NULL),
                              (1, 2, 2, '9746686', '2024-05-06 07:08:09', 'Other section');
CREATE TABLE MSysQueries(Name TEXT PRIMARY KEY COLLATE NOCASE, SQL TEXT NOT NULL);
INSERT INTO MSysQueries VALUES
  ('MODEL', 'PARAMETERS MODELNO Short; SELECT MODEL_NO, TYPE_OF_CAR, FROM_MODEL_YEAR, TO_MODEL_YEAR
             FROM MODELS ORDER BY MODEL_NO;'),
  ('MODEL_LACKS', 'SELECT MODEL_NO, TYPE_OF_CAR, FROM_MODEL_YEAR, TO_MODEL_YEAR FROM MODELS;'),
  ('MODEL_ADDS', 'PARAMETERS MODELNO Short, EXTRA Text; SELECT MODEL_NO, TYPE_OF_CAR, FROM_MODEL_YEAR,
                  TO_MODEL_YEAR FROM MODELS;'),
  ('MODEL_TYPE', 'PARAMETERS MODELNO Text; SELECT MODEL_NO, TYPE_OF_CAR, FROM_MODEL_YEAR, TO_MODEL_YEAR
                  FROM MODELS;'),
  ('MODEL_COLUMN', 'PARAMETERS MODELNO Short; SELECT MODEL_NO, TYPE_OF_CAR FROM MODELS;'),
  ('MODEL_UNDECLARED', 'PARAMETERS MODELNO Short; SELECT MODEL_NO, TYPE_OF_CAR, FROM_MODEL_YEAR,
                  TO_MODEL_YEAR FROM MODELS WHERE MODEL_NO > [MINNO];'),
  ('PARTNOQUERY', 'PARAMETERS PARTNUMBER Text, LANGNO Short; SELECT PARTNO.PART_NO, DESCR.DESCRIPTION_TEXT AS Descr
                   FROM (TEXTLINE INNER JOIN PARTNO ON TEXTLINE.PART_NO = PARTNO.PART_NO) INNER JOIN DESCR
                   ON TEXTLINE.DESCRIPTION_NO = DESCR.DESCRIPTION_NO WHERE PARTNO.PART_NO Like [PARTNUMBER]
                   AND DESCR.LANGUAGE_CODE = [LANGNO] GROUP BY PARTNO.PART_NO, DESCR.DESCRIPTION_TEXT
                   ORDER BY PARTNO.PART_NO;'),
  ('USERNOTESDATEQUERY', 'PARAMETERS CATNO Short, GRPNO Short, SECTNO Short, PARTNO Text, CHDAT DateTime;
                   SELECT CATALOGUE_NO, GROUP_NO, SECTION_NO, PART_NO, DATE_LAST_CHANGED, NOTES FROM USER_NOTES
                   WHERE CATALOGUE_NO = [CATNO] AND GROUP_NO = [GRPNO] AND DATE_LAST_CHANGED >= [CHDAT]
                   ORDER BY SECTION_NO, PART_NO;');
)sql";

} // namespace

void runRawSql(const std::filesystem::path& path, const std::string& sql)
{
    sqlite3* db = nullptr;
    // sqlite3_open creates the file when it is missing. ASSERT returns only from this helper, so
    // the caller carries on after a failure.
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    sqlite3_exec(db, "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
    // sqlite3_exec runs each statement of sql in turn and stops at the first error, whose message
    // it allocates.
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    // The message is copied before sqlite3_free, and the connection is closed before the
    // assertion. A failing ASSERT returns at once and would skip both.
    const std::string message = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << message;
}

// Returns the first column of each row of sql as text, read through a connection of its own.
std::vector<std::string> rawColumn(const std::filesystem::path& path, const std::string& sql)
{
    std::vector<std::string> out;
    sqlite3* db = nullptr;
    // EXPECT keeps going after a failure, so the helper still returns a vector.
    EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    // Reading the column as blob bytes keeps text whole, even with zero bytes, and turns a number
    // into its text, so 1985 reads as "1985". NULL reads as the string NULL.
    while (sqlite3_step(stmt) == SQLITE_ROW)
        out.push_back(sqlite3_column_type(stmt, 0) == SQLITE_NULL
                          ? "NULL"
                          : std::string(reinterpret_cast<const char*>(sqlite3_column_blob(stmt, 0)),
                                        static_cast<std::size_t>(sqlite3_column_bytes(stmt, 0))));
    // The statement is finalized before close, or close would fail with the statement still open.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return out;
}

std::filesystem::path createFixtureDatabase(const std::string& fileName)
{
    // The file lies under the test prefix. Its directory is made first because sqlite3_open does
    // not create directories.
    const auto path = vantor::testing::prefix() / fileName;
    std::filesystem::create_directories(path.parent_path());
    // The schema creates its tables without IF NOT EXISTS, so a file that already holds them fails
    // the assertion in runRawSql.
    runRawSql(path, kSchema);
    return path;
}

} // namespace vantor::dao::testing
