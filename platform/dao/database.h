// A Jet database stand-in: a SQLite file whose stored queries live in the table
//   MSysQueries(Name TEXT PRIMARY KEY COLLATE NOCASE, SQL TEXT NOT NULL)
// (name without brackets, Jet SQL text with its PARAMETERS clause). Text columns are declared
// COLLATE NOCASE by the data producer so that "=" ignores ASCII case as Jet does; date-time values
// are stored as TEXT "YYYY-MM-DD HH:MM:SS".
#pragma once

#include "dao/jet_sql.h"
#include "dao/value.h"

#include <string>
#include <functional>
#include <map>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace vantor::dao {

class CDaoRecordset;

class CDaoDatabase {
public:
    CDaoDatabase() = default;
    virtual ~CDaoDatabase();
    CDaoDatabase(const CDaoDatabase&) = delete;
    CDaoDatabase& operator=(const CDaoDatabase&) = delete;

    // Opens an existing database file (never creates one). The name is a path from data, Windows
    // form ("C:\TOVI\KVO\DATA\KVO-01-00.MDB") or native, mapped by the path layer. Exclusive: no other CDaoDatabase, in
    // this process or another, can open the file until Close (it gets 3051), and SQLite writers
    // outside this library are kept from committing; a non-exclusive open of a file held
    // exclusively fails with 3051, an exclusive open of a file open elsewhere with 3045.
    // Read-only: every write fails with 3027. A missing file gives 3024, an empty or malformed
    // name 3044, a file that is not a database 3343. The connect string is accepted and ignored.
    virtual void Open(const std::string& name, bool exclusive = false, bool readOnly = false,
                      const std::string& connect = {});
    // Closes every record set open on the database, then the database. Harmless when closed.
    virtual void Close();

    bool IsOpen() const { return m_db != nullptr; }
    const std::string& GetName() const { return m_name; }
    bool CanUpdate() const { return IsOpen() && !m_readOnly; }

    // Runs an action statement (Jet dialect) with `values` bound to its "?" placeholders.
    void Execute(std::string_view jetSql, const std::vector<Value>& values = {});
    long GetRecordsAffected() const { return m_recordsAffected; }

    // Whether the open database has a table or view of that name (compared without case, as Jet
    // compares names); false when the database is closed.
    bool HasTable(std::string_view name) const;

    // The Jet SQL of stored query `name` (without brackets); 3078 when there is none.
    std::string storedQuerySql(std::string_view name) const;

    // How long a write waits for another connection's lock before it fails with 3046.
    void setBusyTimeout(int milliseconds);
    int busyTimeout() const { return m_busyTimeoutMs; }

    sqlite3* handle() const { return m_db; }

    // Whether `column` of `table` is declared as text (SQLite's text affinity). A `table` that
    // names no table (an alias, or empty) matches by column name: true when at least one table has
    // such a column and every table that has one declares it text. Reads the schema again after
    // it changed.
    bool isTextColumn(std::string_view table, std::string_view column);

private:
    friend class CDaoRecordset;
    void checkOpen(const char* operation) const;
    // translateJetSql of `jet`, with this database's text columns when `withTextColumns`, kept by
    // the text while the database is open: a record set opened again on the same statement,
    // filter or sort does not translate it again. A translation that asked about text columns is
    // made again after the schema changed.
    JetTranslation translate(std::string_view jet, JetTextKind kind, int firstPlaceholder, bool withTextColumns);
    long long schemaVersion() const;

    sqlite3* m_db = nullptr;
    int m_lockFd = -1;
    std::string m_name;
    bool m_readOnly = false;
    bool m_exclusive = false;
    int m_busyTimeoutMs = 2000;
    long m_recordsAffected = 0;
    std::unordered_set<CDaoRecordset*> m_openSets;
    // Column text-ness by upper-case table, then upper-case column; read at schema version
    // m_columnsVersion (-1: not read).
    std::map<std::string, std::map<std::string, bool>, std::less<>> m_textColumns;
    long long m_columnsVersion = -1;
    struct CachedTranslation {
        JetTranslation translation;
        long long schemaVersion = -1; // the schema it was made at; -1 when it depends on none
    };
    std::unordered_map<std::string, CachedTranslation> m_translations; // by kind, first "?" and text
    // HasTable's and storedQuerySql's statements, prepared at their first use while the database
    // is open: the catalogue asks about a table for each of fifteen languages and looks up a
    // stored query for most record sets it opens.
    mutable sqlite3_stmt* m_tableLookup = nullptr;
    mutable sqlite3_stmt* m_storedQueryLookup = nullptr;
};

// Errors from SQLite as DAO errors: the engine's code and message become the DAO number, and the
// message and statement the exception's context.
[[noreturn]] void throwSqliteError(sqlite3* db, int rc, const std::string& source, std::string_view sql);

// Binds a value to parameter `index` (1-based) of a statement; date-times as their stored text.
int bindValue(sqlite3_stmt* stmt, int index, const Value& value);

} // namespace vantor::dao
