/*
 * Wraps one SQLite connection and its prepared statements so that any failing call throws
 * vantor::Error with SQLite's code, its message and the database file. Database opens the file and
 * prepares statements. Each Statement keeps a pointer back to its Database for error reporting, so
 * the Database must outlive its statements. run() steps a statement to the end and then resets it,
 * so one prepared statement can be bound and run again for each row.
 */
#include "sqlite_writer.h"

#include "base/error.h"

namespace sampledata {

Database::Database(const std::filesystem::path& file) : m_file(file.string())
{
    // SQLite can hand back a handle even when the open fails, so the message comes from that
    // handle when there is one and from the code otherwise. The handle is closed here because the
    // destructor does not run when a constructor throws.
    const int rc = sqlite3_open_v2(m_file.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        std::string message = m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc);
        sqlite3_close(m_db);
        m_db = nullptr;
        throw vantor::Error(rc, "cannot create the database: " + message, m_file);
    }
}

Database::~Database()
{
    sqlite3_close(m_db);
}

void Database::fail(std::string_view what) const
{
    // The extended code is finer than the primary result code; the message is that of the last
    // failing call on this connection.
    throw vantor::Error(sqlite3_extended_errcode(m_db), std::string(what) + ": " + sqlite3_errmsg(m_db), m_file);
}

void Database::exec(std::string_view sql)
{
    const std::string text(sql);
    // Only the first 80 characters of the SQL go into the error.
    if (sqlite3_exec(m_db, text.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
        fail(text.substr(0, 80));
}

Statement Database::prepare(std::string_view sql)
{
    sqlite3_stmt* stmt = nullptr;
    // Because the length is passed, the view needs no terminating NUL; only the first statement in
    // the text is compiled.
    if (sqlite3_prepare_v2(m_db, sql.data(), int(sql.size()), &stmt, nullptr) != SQLITE_OK)
        fail(std::string(sql.substr(0, 80)));
    return Statement(*this, stmt);
}

Statement::~Statement()
{
    sqlite3_finalize(m_stmt);
}

Statement& Statement::bind(int index, std::int64_t value)
{
    if (sqlite3_bind_int64(m_stmt, index, value) != SQLITE_OK)
        m_db->fail("bind");
    return *this;
}

Statement& Statement::bind(int index, std::string_view text)
{
    // SQLITE_TRANSIENT makes SQLite copy the text, so the caller's view may end as soon as bind
    // returns.
    if (sqlite3_bind_text(m_stmt, index, text.data(), int(text.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        m_db->fail("bind");
    return *this;
}

Statement& Statement::bindNull(int index)
{
    if (sqlite3_bind_null(m_stmt, index) != SQLITE_OK)
        m_db->fail("bind");
    return *this;
}

void Statement::run()
{
    int rc;
    // Any rows produced are discarded; a final code other than SQLITE_DONE throws, naming the
    // statement's SQL.
    while ((rc = sqlite3_step(m_stmt)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE)
        m_db->fail(sqlite3_sql(m_stmt));
    // Resetting and clearing the bindings leaves the statement ready for the next row's binds.
    // When a step fails, the throw happens first, so neither of these runs.
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

} // namespace sampledata
