// Opening a database file with the Jet functions, the locks of DAO's open modes, and the mapping
// of SQLite errors to DAO error numbers.
#include "dao/database.h"

#include "dao/dao_exception.h"
#include "dao/jet_functions.h"
#include "dao/jet_sql.h"
#include "dao/recordset.h"
#include "dao/recordset_internal.h"
#include "base/text.h"
#include "path/path.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>

namespace vantor::dao {

namespace {

// Returns the text after the first occurrence of `prefix`, or an empty string when it does not
// occur. The callers have already checked the message with starts_with, so find returns 0: "no
// such table: Items" with prefix "no such table: " gives "Items".
std::string afterPrefix(const std::string& message, std::string_view prefix)
{
    const auto at = message.find(prefix);
    return at == std::string::npos ? std::string() : message.substr(at + prefix.size());
}

// Deleter for StatementPtr, so every return or throw after a successful prepare finalizes the
// statement.
struct StatementCloser {
    void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using StatementPtr = std::unique_ptr<sqlite3_stmt, StatementCloser>;

// One use of a statement the database keeps: prepared into `slot` when it is empty, and reset
// with its bindings cleared when the use ends, so that it holds no read transaction between
// uses. `rc` is SQLITE_OK or the preparation's error, which leaves the slot empty.
class KeptStatement {
public:
    // Prepares only while the slot is empty, so later uses reuse the statement. When the slot is
    // already filled, rc stays SQLITE_OK. On a failed prepare SQLite leaves the slot null, so
    // m_stmt is null and the destructor does nothing.
    KeptStatement(sqlite3* db, sqlite3_stmt*& slot, const char* sql)
    {
        if (!slot)
            rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &slot, nullptr);
        m_stmt = slot;
    }
    // Reset ends the statement's run. Without it, a use that returns at its first SQLITE_ROW, as
    // HasTable does, would leave the statement mid-run and keep its read transaction open.
    // Clearing the bindings keeps a value from one use out of the next.
    ~KeptStatement()
    {
        if (m_stmt) {
            sqlite3_reset(m_stmt);
            sqlite3_clear_bindings(m_stmt);
        }
    }
    // Copying is forbidden so that only one destructor resets the shared slot's statement.
    KeptStatement(const KeptStatement&) = delete;
    KeptStatement& operator=(const KeptStatement&) = delete;
    sqlite3_stmt* get() const { return m_stmt; }

    // Set only by the constructor's prepare; callers must check it before calling get().
    int rc = SQLITE_OK;

private:
    sqlite3_stmt* m_stmt = nullptr;
};

} // namespace

// The message comes from the connection when there is one, since sqlite3_errmsg describes its
// latest failure, and otherwise from the code alone. `rc & 0xFF` reduces an extended code to its
// primary one: SQLITE_CONSTRAINT_UNIQUE (2067) becomes SQLITE_CONSTRAINT (19). Open turns extended
// codes on.
void throwSqliteError(sqlite3* db, int rc, const std::string& source, std::string_view sql)
{
    const std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    const std::string context = "SQLite: " + message + (sql.empty() ? "" : " in: " + std::string(sql));
    // Any code not matched below keeps the reserved number.
    long number = kDaoReservedError;
    std::string description;
    switch (rc & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: number = kDaoLocked; break;
    case SQLITE_READONLY: number = kDaoReadOnly; break;
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT: number = kDaoNotADatabase; break;
    case SQLITE_FULL: number = kDaoDiskFull; break;
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN: number = kDaoDiskError; break;
    case SQLITE_CONSTRAINT:
        // Compares the full extended code: only unique and primary-key violations become duplicate
        // keys, and NOT NULL, CHECK and foreign-key violations stay reserved errors.
        if (rc == SQLITE_CONSTRAINT_UNIQUE || rc == SQLITE_CONSTRAINT_PRIMARYKEY)
            number = kDaoDuplicateKey;
        break;
    case SQLITE_ERROR:
        // Matches the start of SQLite's own message texts. "no such table: Items" becomes "Cannot
        // find the input table or query 'Items'."
        if (message.starts_with("no such table: ")) {
            number = kDaoTableOrQueryNotFound;
            description = "Cannot find the input table or query '" + afterPrefix(message, "no such table: ") + "'.";
        } else if (message.starts_with("no such column: ")) {
            // Jet reads a name that is no column as a parameter that has no value.
            number = kDaoTooFewParameters;
            description =
                "Too few parameters. Expected 1. (unknown name '" + afterPrefix(message, "no such column: ") + "')";
        } else if (message.starts_with("no such function: ") || message.starts_with("wrong number of arguments")) {
            number = kDaoUndefinedFunction;
            description = "Undefined function in expression. (" + message + ")";
        } else if (message.find("syntax error") != std::string::npos || message.starts_with("unrecognized token")) {
            number = kDaoSyntaxError;
        } else if (message.starts_with("Invalid pattern string")) {
            number = kDaoSyntaxError;
            description = message;
        }
        break;
    default: break;
    }
    // Numbers that got no specific text above use the standard text for the number.
    if (description.empty())
        description = daoErrorText(number);
    throwDaoError(number, source, description, context);
}

// Chooses the SQLite binding from the variant's alternative. Any other alternative, such as an
// empty value, binds NULL. SQLITE_TRANSIENT makes SQLite copy the text, which the date branch
// needs because `text` is destroyed on return. Returns SQLite's code for the bind.
int bindValue(sqlite3_stmt* stmt, int index, const Value& value)
{
    const auto& v = value.variant();
    if (const auto* i = std::get_if<std::int64_t>(&v))
        return sqlite3_bind_int64(stmt, index, *i);
    if (const auto* d = std::get_if<double>(&v))
        return sqlite3_bind_double(stmt, index, *d);
    if (const auto* s = std::get_if<std::string>(&v))
        return sqlite3_bind_text64(stmt, index, s->data(), s->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    if (const auto* t = std::get_if<COleDateTime>(&v)) {
        const std::string text = t->toText();
        return sqlite3_bind_text64(stmt, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    return sqlite3_bind_null(stmt, index);
}

// Close releases the record sets, kept statements, connection and lock descriptor, so a destroyed
// database holds no file lock.
CDaoDatabase::~CDaoDatabase()
{
    Close();
}

// Closing first releases any previously opened file's lock, statements and schema caches before
// another file is opened.
void CDaoDatabase::Open(const std::string& name, bool exclusive, bool readOnly, const std::string& /*connect*/)
{
    Close();
    if (name.empty())
        throwDaoError(kDaoInvalidPath, detail::kDatabaseSource, "Not a valid path: the database name is empty.", name);
    std::filesystem::path path;
    try {
        // nativePath reports a malformed name by throwing vantor::Error, which becomes the
        // invalid-path error.
        path = vantor::nativePath(name);
    } catch (const vantor::Error& e) {
        throwDaoError(kDaoInvalidPath, detail::kDatabaseSource, "Not a valid path: '" + name + "'.", e.message());
    }
    std::error_code ec;
    // An absolute path also keeps a name starting with "file:" from being read as a SQLite URI.
    path = std::filesystem::absolute(path, ec);
    // The error_code overloads report failure instead of throwing. A directory or a missing path
    // fails here. The open flags below lack SQLITE_OPEN_CREATE, so no file is ever made.
    if (ec || !std::filesystem::is_regular_file(path, ec))
        throwDaoError(kDaoFileNotFound, detail::kDatabaseSource, "Could not find file '" + name + "'.", name);

    // Jet's exclusive open: an advisory lock on the file that every CDaoDatabase takes, shared or
    // exclusive. SQLite's own locks use fcntl, which flock does not disturb.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // This descriptor exists only to carry the flock lock; SQLite opens the file separately.
    if (fd < 0)
        throwDaoError(kDaoCannotOpen, detail::kDatabaseSource,
                      "Cannot open the file '" + name + "': " + std::string(std::strerror(errno)) + ".", name);
    // LOCK_NB makes a held lock fail at once instead of waiting. An exclusive request fails when
    // anyone else holds the file; a shared request fails only when another holder has it
    // exclusively, hence the two errors.
    if (::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
        ::close(fd);
        if (exclusive)
            throwDaoError(kDaoFileInUse, detail::kDatabaseSource, "Could not use '" + name + "'; file already in use.",
                          name);
        throwDaoError(kDaoCannotOpen, detail::kDatabaseSource,
                      "Cannot open the file '" + name + "'. It is already opened exclusively by another user.", name);
    }

    sqlite3* db = nullptr;
    // NOMUTEX puts the connection in multi-thread mode, so it must not be used from two threads at
    // once.
    const int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
    int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    // Converts the error while `db` is still open, because throwSqliteError reads its message, and
    // closes the connection only in the catch before rethrowing. The lock descriptor is released
    // first.
    const auto fail = [&](int code, const std::string& sql) {
        ::close(fd);
        try {
            throwSqliteError(db, code, detail::kDatabaseSource, sql);
        } catch (...) {
            sqlite3_close_v2(db);
            throw;
        }
    };
    // A failed sqlite3_open_v2 usually still returns a handle holding the error message, which
    // fail reads and then closes.
    if (rc != SQLITE_OK)
        fail(rc, {});
    // Extended codes let throwSqliteError tell unique and primary-key violations from other
    // constraint failures.
    sqlite3_extended_result_codes(db, 1);
    // Double-quoted text is a string in Jet and an identifier in SQLite; the translator turns Jet
    // literals into single-quoted ones, so SQLite's fallback is never wanted.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    // Applies the timeout set by setBusyTimeout before Open, or the default from the header.
    sqlite3_busy_timeout(db, m_busyTimeoutMs);
    // Registration throws a DAO error on failure; both handles are released before it propagates.
    try {
        registerJetFunctions(db);
    } catch (...) {
        sqlite3_close_v2(db);
        ::close(fd);
        throw;
    }
    const auto run = [&](const char* sql) {
        rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            fail(rc, sql);
    };
    // With query_only, any write fails with SQLITE_READONLY, which throwSqliteError maps to
    // kDaoReadOnly.
    if (readOnly)
        run("PRAGMA query_only=1");
    // In exclusive locking mode SQLite keeps each lock it takes until the connection closes, which
    // keeps other SQLite writers from committing.
    if (exclusive)
        run("PRAGMA locking_mode=EXCLUSIVE");
    // Searches join rows spread over the whole catalogue file and sort thousands of them. With
    // SQLite's default cache of 2 MB most pages are read from the file again on every search, and
    // a sort larger than the cache spills to temporary files. The cache grows only as pages are
    // read, so a small database costs no more.
    run("PRAGMA cache_size=-32768");
    // The first read checks that the file is a database; in exclusive mode it also takes the
    // shared lock that SQLite then keeps until Close.
    run("SELECT count(*) FROM sqlite_master");

    // Members are set only after every step succeeded, so a failed Open leaves the object closed,
    // as the Close at its start left it.
    m_db = db;
    m_lockFd = fd;
    m_name = name;
    m_readOnly = readOnly;
    m_exclusive = exclusive;
}

void CDaoDatabase::Close()
{
    // Takes begin() afresh each time because each record set's Close erases it from m_openSets,
    // which would invalidate an iterator. Record sets go first because their statements belong to
    // m_db.
    while (!m_openSets.empty())
        (*m_openSets.begin())->Close(); // each Close takes its set out of the list
    // Setting the slots to null makes the next KeptStatement prepare again on the next connection;
    // finalizing a null slot is a no-op.
    for (sqlite3_stmt** kept : {&m_tableLookup, &m_storedQueryLookup}) {
        sqlite3_finalize(*kept);
        *kept = nullptr;
    }
    // Close may run any number of times; every step checks its handle, so a second call does
    // nothing.
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
    if (m_lockFd >= 0) {
        ::close(m_lockFd);
        m_lockFd = -1;
    }
    // What was read of this file's schema does not hold for the next file opened.
    m_textColumns.clear();
    // -1 makes the next isTextColumn call read the schema again.
    m_columnsVersion = -1;
    m_translations.clear();
}

long long CDaoDatabase::schemaVersion() const
{
    sqlite3_stmt* raw = nullptr;
    if (!m_db || sqlite3_prepare_v2(m_db, "PRAGMA schema_version", -1, &raw, nullptr) != SQLITE_OK)
        return -1;
    StatementPtr stmt(raw);
    return sqlite3_step(stmt.get()) == SQLITE_ROW ? sqlite3_column_int64(stmt.get(), 0) : -1;
}

// The key puts a kind letter, a text-column flag, the first placeholder number and a newline
// before the Jet text: a filter with text columns starting at placeholder 2 for "A = 1" gives
// "FT2\nA = 1". The newline keeps placeholder 1 with text "2X" apart from placeholder 12 with text
// "X".
JetTranslation CDaoDatabase::translate(std::string_view jet, JetTextKind kind, int firstPlaceholder,
                                       bool withTextColumns)
{
    // Filters may carry literal values, so texts keep coming; past the bound the cache starts over.
    constexpr std::size_t kMaxTranslations = 512;
    std::string key;
    key.reserve(jet.size() + 16);
    key += kind == JetTextKind::Statement ? 'S' : 'F';
    key += withTextColumns ? 'T' : '-';
    key += std::to_string(firstPlaceholder);
    key += '\n';
    key += jet;
    // An entry that never asked about columns (-1) is valid for any schema; any other entry is
    // dropped and redone once the schema has changed.
    if (const auto it = m_translations.find(key); it != m_translations.end()) {
        if (it->second.schemaVersion < 0 || it->second.schemaVersion == schemaVersion())
            return it->second.translation;
        m_translations.erase(it);
    }
    // Set only when the translator actually consults the column test, so a translation that never
    // asked is cached as independent of the schema.
    bool askedColumns = false;
    TextColumnTest columns;
    if (withTextColumns)
        columns = [this, &askedColumns](std::string_view table, std::string_view column) {
            askedColumns = true;
            return isTextColumn(table, column);
        };
    JetTranslation translation = translateJetSql(jet, kind, firstPlaceholder, columns);
    // At the bound the whole cache is emptied rather than one entry evicted.
    if (m_translations.size() >= kMaxTranslations)
        m_translations.clear();
    // Translating may call isTextColumn, which refreshes m_columnsVersion, so the version recorded
    // is the one the answers were read at.
    m_translations.emplace(std::move(key), CachedTranslation{translation, askedColumns ? m_columnsVersion : -1});
    return translation;
}

void CDaoDatabase::checkOpen(const char* operation) const
{
    if (!m_db)
        throwDaoError(kDaoReservedError, detail::kDatabaseSource,
                      std::string("The database is not open (") + operation + ").", m_name);
}

// Stored so a later Open applies it, and applied at once to an open connection.
void CDaoDatabase::setBusyTimeout(int milliseconds)
{
    m_busyTimeoutMs = milliseconds;
    if (m_db)
        sqlite3_busy_timeout(m_db, milliseconds);
}

// Named parameters reported by the translation make Execute fail, because it accepts only
// positional values. The "?" count must then equal values.size(): two placeholders with one value
// gives "Expected 2 values, got 1."
void CDaoDatabase::Execute(std::string_view jetSql, const std::vector<Value>& values)
{
    checkOpen("Execute");
    const JetTranslation t = translate(jetSql, JetTextKind::Statement, 0, true);
    if (!t.parameters.empty())
        throwDaoError(kDaoTooFewParameters, detail::kDatabaseSource,
                      "Too few parameters. Expected " + std::to_string(t.parameters.size()) + ".", std::string(jetSql));
    if (t.placeholders != static_cast<int>(values.size()))
        throwDaoError(kDaoTooFewParameters, detail::kDatabaseSource,
                      "Too few parameters. Expected " + std::to_string(t.placeholders) + " values, got " +
                          std::to_string(values.size()) + ".",
                      std::string(jetSql));
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    // Only the first statement in the text is prepared and run.
    int rc = sqlite3_prepare_v2(m_db, t.sql.c_str(), static_cast<int>(t.sql.size()), &raw, &tail);
    StatementPtr stmt(raw);
    if (rc != SQLITE_OK)
        throwSqliteError(m_db, rc, detail::kDatabaseSource, t.sql);
    // A successful prepare with a null statement means the text held only blanks or comments.
    if (!stmt)
        throwDaoError(kDaoSyntaxError, detail::kDatabaseSource, "Syntax error: empty statement.", std::string(jetSql));
    // SQLite numbers parameters from 1, so values[0] goes to the first "?".
    for (std::size_t i = 0; i < values.size(); ++i)
        bindValue(stmt.get(), static_cast<int>(i) + 1, values[i]);
    // Steps to completion; rows returned by the statement are discarded.
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE)
        throwSqliteError(m_db, rc, detail::kDatabaseSource, t.sql);
    // sqlite3_changes counts the rows changed by the latest INSERT, UPDATE or DELETE on this
    // connection.
    m_recordsAffected = static_cast<long>(sqlite3_changes(m_db));
}

// Uses the kept lookup statement, whose NOCASE comparison matches names without regard to ASCII
// case. A prepare failure gives false. The statement is reset when `stmt` goes out of scope, so
// returning at the first row leaves no read transaction.
bool CDaoDatabase::HasTable(std::string_view name) const
{
    if (!m_db)
        return false;
    static const char sql[] =
        "SELECT 1 FROM sqlite_master WHERE type IN ('table', 'view') AND name = ?1 COLLATE NOCASE";
    const KeptStatement stmt(m_db, m_tableLookup, sql);
    if (stmt.rc != SQLITE_OK)
        return false;
    sqlite3_bind_text64(stmt.get(), 1, name.data(), name.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    return sqlite3_step(stmt.get()) == SQLITE_ROW;
}

// The lookup statement's prepare fails when the file has no MSysQueries table; that case becomes
// "not found" with its own context, and any other prepare failure a mapped SQLite error.
std::string CDaoDatabase::storedQuerySql(std::string_view name) const
{
    checkOpen("stored query");
    static const char sql[] = "SELECT SQL FROM MSysQueries WHERE Name = ?1";
    const KeptStatement stmt(m_db, m_storedQueryLookup, sql);
    int rc = stmt.rc;
    const std::string notFound = "Cannot find the input table or query '" + std::string(name) + "'.";
    if (rc != SQLITE_OK) {
        if (std::string(sqlite3_errmsg(m_db)).starts_with("no such table"))
            throwDaoError(kDaoTableOrQueryNotFound, detail::kDatabaseSource, notFound,
                          "the database holds no stored queries");
        throwSqliteError(m_db, rc, detail::kDatabaseSource, sql);
    }
    sqlite3_bind_text64(stmt.get(), 1, name.data(), name.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    rc = sqlite3_step(stmt.get());
    if (rc == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0));
        // A NULL SQL column gives an empty string. The length is read after sqlite3_column_text,
        // so it is the length of that text.
        return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt.get(), 0))) : std::string();
    }
    if (rc != SQLITE_DONE)
        throwSqliteError(m_db, rc, detail::kDatabaseSource, sql);
    // SQLITE_DONE without a row means no stored query has that name.
    throwDaoError(kDaoTableOrQueryNotFound, detail::kDatabaseSource, notFound, std::string(name));
}

bool CDaoDatabase::isTextColumn(std::string_view table, std::string_view column)
{
    if (!m_db)
        return false;
    // Runs sql and passes each row to onRow; a prepare failure returns false and adds nothing.
    const auto query = [&](const std::string& sql, auto&& onRow) {
        sqlite3_stmt* raw = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &raw, nullptr) != SQLITE_OK)
            return false;
        StatementPtr stmt(raw);
        while (sqlite3_step(stmt.get()) == SQLITE_ROW)
            onRow(stmt.get());
        return true;
    };
    // A NULL column reads as empty text.
    const auto textAt = [](sqlite3_stmt* stmt, int i) {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
        return p ? std::string(p) : std::string();
    };
    long long version = -1;
    query("PRAGMA schema_version", [&](sqlite3_stmt* stmt) { version = sqlite3_column_int64(stmt, 0); });
    if (version != m_columnsVersion) {
        m_textColumns.clear();
        std::vector<std::string> tables;
        query("SELECT name FROM sqlite_schema WHERE type = 'table'",
              [&](sqlite3_stmt* stmt) { tables.push_back(textAt(stmt, 0)); });
        for (const auto& name : tables) {
            // operator[] creates the table's entry even when it has no columns, so the name still
            // counts as a table below.
            auto& columns = m_textColumns[toUpperAscii(name)];
            query("PRAGMA table_info(" + detail::quoteIdentifier(name) + ")", [&](sqlite3_stmt* stmt) {
                // SQLite's affinity rules: INT first, then CHAR, CLOB or TEXT make text.
                const std::string type = toUpperAscii(textAt(stmt, 2));
                // "VARCHAR(50)" and "NTEXT" are text. "BIGINT" is not, and "POINTCHAR" is not
                // either, since INT is tested first. "DATETIME" matches none of the three and is
                // not text.
                const bool text = type.find("INT") == std::string::npos &&
                                  (type.find("CHAR") != std::string::npos || type.find("CLOB") != std::string::npos ||
                                   type.find("TEXT") != std::string::npos);
                columns[toUpperAscii(textAt(stmt, 1))] = text;
            });
        }
        m_columnsVersion = version;
    }
    // Lookups use upper-case names because the map keys were stored upper-case.
    const std::string wanted = toUpperAscii(column);
    // An exact table name decides the answer. An empty name or an unknown one, such as an alias,
    // falls through to the search by column name.
    if (const auto t = m_textColumns.find(toUpperAscii(table)); !table.empty() && t != m_textColumns.end()) {
        const auto c = t->second.find(wanted);
        return c != t->second.end() && c->second;
    }
    // Any table declaring the column as non-text gives false at once. With A(Name TEXT) and B(Name
    // INTEGER) the answer is false; with only A it is true; with no table having the column it is
    // false.
    bool found = false;
    for (const auto& [name, columns] : m_textColumns) {
        const auto c = columns.find(wanted);
        if (c == columns.end())
            continue;
        if (!c->second)
            return false;
        found = true;
    }
    return found;
}

} // namespace vantor::dao
