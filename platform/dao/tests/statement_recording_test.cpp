// Recording what a connection runs and replaying it with one prepared statement per text.
#include "dao/database.h"
#include "dao/statement_recording.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

namespace vantor::dao {
namespace {

// Each test gets a fresh in-memory database holding table T with four rows: N runs 1 to 4; K is
// 'a', it's, 'c' and NULL; R is 0.5, -1.25, NULL and 2.
class StatementRecordingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(sqlite3_open(":memory:", &m_db), SQLITE_OK);
        // The doubled quote in 'it''s' stores the text it's, so the quoted value reaches a bound
        // parameter intact.
        ASSERT_EQ(sqlite3_exec(m_db,
                               "CREATE TABLE T(K TEXT, N INTEGER, R REAL);"
                               "INSERT INTO T VALUES ('a', 1, 0.5), ('it''s', 2, -1.25), ('c', 3, NULL), (NULL, 4, 2);",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
    }
    void TearDown() override { sqlite3_close(m_db); }

    // Prepares `sql` anew, binds `values` and steps `rows` rows (all when negative).
    void run(const char* sql, const std::vector<Value>& values, int rows)
    {
        sqlite3_stmt* stmt = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr), SQLITE_OK);
        for (std::size_t i = 0; i < values.size(); ++i)
            bindValue(stmt, int(i + 1), values[i]);
        // The loop stops after `rows` steps or at the first result that is not a row. With `rows`
        // 0 the statement is finalized without a single step.
        for (int n = 0; (rows < 0 || n < rows) && sqlite3_step(stmt) == SQLITE_ROW; ++n) {
        }
        sqlite3_finalize(stmt);
    }

    sqlite3* m_db = nullptr;
};

TEST_F(StatementRecordingTest, RecordsTextsValuesAndSteppedRows)
{
    const char* byNumber = "SELECT K FROM T WHERE N >= ?1 ORDER BY N";
    const char* byText = "SELECT N FROM T WHERE K = ?1 OR K = ?2 OR R = ?3";
    StatementRecording recording;
    {
        StatementRecorder recorder(m_db);
        run(byNumber, {Value(1)}, 2);                                     // stops after 2 of 4
        run(byText, {Value("it's"), Value(), Value(0.5)}, -1);            // both rows
        run(byNumber, {Value(-3)}, -1);                                   // all 4
        run(byText, {Value("none '' here"), Value("?1"), Value(2.0)}, 0); // never stepped
        // take() is called while the recorder still exists, before it is destroyed at the closing
        // brace.
        recording = recorder.take();
    }
    // Texts are kept once each, in first-use order: byNumber is index 0, byText index 1, and
    // executions refer to them by index.
    ASSERT_EQ(recording.texts, (std::vector<std::string>{byNumber, byText}));
    ASSERT_EQ(recording.executions.size(), 3u); // a statement never stepped never ran
    const struct {
        std::size_t text;
        std::vector<Value> values;
        long rows;
    } expected[] = {
        {0, {Value(1)}, 2},
        {1, {Value("it's"), Value(), Value(0.5)}, 2},
        {0, {Value(-3)}, 4},
    };
    // SCOPED_TRACE tags each failure with the execution's index.
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(recording.executions[i].text, expected[i].text);
        EXPECT_EQ(recording.executions[i].values, expected[i].values);
        EXPECT_EQ(recording.executions[i].rows, expected[i].rows);
    }
}

TEST_F(StatementRecordingTest, ReplayPreparesEachTextOnceAndStepsTheRecordedRows)
{
    StatementRecording recording;
    recording.texts = {"SELECT K, N FROM T WHERE N >= ?1 ORDER BY N", "SELECT N FROM T WHERE K = ?1"};
    // Each entry is {text index, bound values, rows}. The fourth asks for 5 rows but only one row
    // has N >= 4, so the replay must stop when the statement ends. The fifth matches no row.
    recording.executions = {
        {0, {Value(1)}, 2}, {1, {Value("it's")}, 1}, {0, {Value(2)}, 3}, {0, {Value(4)}, 5}, {1, {Value("zz")}, 0},
    };
    StatementRecording replayed;
    ReplayCounts counts;
    {
        // The recorder wraps the replay, so that the replay's own executions can be compared with
        // the recording.
        StatementRecorder recorder(m_db);
        counts = replayRecording(m_db, recording);
        replayed = recorder.take();
    }
    // Two texts are prepared once each, although they run five times.
    EXPECT_EQ(counts.prepares, 2);
    EXPECT_EQ(counts.executions, 5);
    // 2 + 1 + 3 + (only 1 row holds N >= 4) + 0
    EXPECT_EQ(counts.rows, 7);
    // The 'zz' execution is stepped and finds no row, so it is recorded with 0 rows. This differs
    // from the never-stepped run in the first test, which was dropped.
    ASSERT_EQ(replayed.executions.size(), 5u);
    const long rows[] = {2, 1, 3, 1, 0};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(replayed.executions[i].rows, rows[i]) << i;
        EXPECT_EQ(replayed.executions[i].values, recording.executions[i].values) << i;
    }
}

} // namespace
} // namespace vantor::dao
