// Recording the statements a connection runs, and replaying them as a careful hand-written SQLite
// program would: each distinct text prepared once, then reset, rebound and stepped for each
// execution. The benchmarks compare the record sets against such a replay, and the tests use it to
// check what a sequence of work asks of SQLite.
#pragma once

#include "dao/value.h"

#include <cstddef>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace vantor::dao {

struct RecordedExecution {
    std::size_t text = 0;      // index into StatementRecording::texts
    std::vector<Value> values; // bound values, by parameter number from 1
    long rows = 0;             // rows the program stepped
};

struct StatementRecording {
    std::vector<std::string> texts; // distinct unexpanded texts (sqlite3_sql), in first-run order
    std::vector<RecordedExecution> executions;
};

// Records every execution on `db` from construction until destruction (or take()): its text, its
// bound values and how many rows were stepped. Replaces any trace callback on the connection.
class StatementRecorder {
public:
    explicit StatementRecorder(sqlite3* db);
    ~StatementRecorder();
    StatementRecorder(const StatementRecorder&) = delete;
    StatementRecorder& operator=(const StatementRecorder&) = delete;

    // What was recorded so far; recording goes on.
    StatementRecording take();

private:
    static int onTrace(unsigned type, void* self, void* p, void* x);
    void started(sqlite3_stmt* stmt);

    sqlite3* m_db;
    StatementRecording m_recording;
    std::vector<std::pair<sqlite3_stmt*, std::size_t>> m_current; // statement -> its running execution
};

// The bound values of a statement about to run, read back from its expanded text. Throws
// std::runtime_error when the expanded text does not fit the statement's text.
std::vector<Value> boundValues(sqlite3_stmt* stmt);

struct ReplayCounts {
    long prepares = 0;
    long executions = 0;
    long rows = 0;
    long long bytes = 0; // a sum over every column of every row read, so no read is skipped
};

// Replays a recording on `db`: one prepared statement per distinct text, reset and rebound for
// each execution, stepped for the recorded number of rows (once when none was recorded), every
// column read. Throws std::runtime_error when a text does not prepare.
ReplayCounts replayRecording(sqlite3* db, const StatementRecording& recording);

} // namespace vantor::dao
