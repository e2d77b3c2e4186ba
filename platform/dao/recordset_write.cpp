// Writing through record sets: which sets are updatable, and Edit, AddNew, Update, CancelUpdate
// and Delete on the rows of their one table.
#include "dao/recordset.h"

#include "base/text.h"
#include "dao/dao_exception.h"
#include "dao/recordset_internal.h"

#include <sqlite3.h>

namespace vantor::dao {

using detail::kRecordsetSource;
using detail::kRowidName;
using detail::quoteIdentifier;

namespace {

// Tokens of SQLite text outside literals: upper-cased words, bracketed names as "[]", and single
// punctuation characters.
std::vector<std::string> sqlTokens(std::string_view sql)
{
    std::vector<std::string> tokens;
    std::size_t i = 0;
    while (i < sql.size()) {
        const char c = sql[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (c == '\'' || c == '"' || c == '`' || c == '[') {
            const char close = c == '[' ? ']' : c;
            std::size_t j = i + 1;
            while (j < sql.size() && sql[j] != close)
                ++j;
            tokens.push_back(c == '\'' ? "'" : "[]");
            i = j + 1;
        } else if (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || static_cast<unsigned char>(c) >= 0x80) {
            std::size_t j = i;
            while (j < sql.size() && (std::isalnum(static_cast<unsigned char>(sql[j])) || sql[j] == '_' ||
                                      static_cast<unsigned char>(sql[j]) >= 0x80))
                ++j;
            tokens.push_back(toUpperAscii(sql.substr(i, j - i)));
            i = j;
        } else {
            tokens.emplace_back(1, c);
            ++i;
        }
    }
    return tokens;
}

// SELECT columns FROM one-table [WHERE ...] [ORDER BY ...], with no join, DISTINCT, grouping,
// compound or subquery: the rows map one to one onto rows of that table.
bool isSingleTableSelect(std::string_view sql)
{
    const auto tokens = sqlTokens(sql);
    if (tokens.empty() || tokens[0] != "SELECT")
        return false;
    static const char* const refused[] = {"JOIN",      "DISTINCT", "GROUP",  "HAVING", "UNION",
                                          "INTERSECT", "EXCEPT",   "WINDOW", "OVER",   "WITH"};
    std::size_t selects = 0, froms = 0, fromAt = 0;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        for (const char* r : refused)
            if (tokens[i] == r)
                return false;
        if (tokens[i] == "SELECT")
            ++selects;
        if (tokens[i] == "FROM") {
            ++froms;
            fromAt = i;
        }
    }
    if (selects != 1 || froms != 1)
        return false;
    std::size_t n = 0;
    for (std::size_t i = fromAt + 1; i < tokens.size(); ++i) {
        if (tokens[i] == "WHERE" || tokens[i] == "ORDER" || tokens[i] == "LIMIT")
            break;
        ++n;
    }
    return n == 1;
}

} // namespace

void CDaoRecordset::detectUpdatable()
{
    if (!m_pDatabase->CanUpdate() || m_openType == dbOpenSnapshot || m_forwardOnly || !isSingleTableSelect(m_finalSql))
        return;
    const int n = sqlite3_column_count(m_stmt);
    std::string table;
    for (int i = 0; i < n; ++i) {
        const char* t = sqlite3_column_table_name(m_stmt, i);
        const char* d = sqlite3_column_database_name(m_stmt, i);
        if (!t || !d || std::string_view(d) != "main")
            return;
        if (table.empty())
            table = t;
        else if (!iequalsAscii(table, t))
            return;
    }
    if (table.empty())
        return;
    // The rowid identifies the row to write; it goes in front of the set's own columns.
    const auto select = toUpperAscii(m_finalSql).find("SELECT");
    const std::string withRowid = m_finalSql.substr(0, select + 6) + " _rowid_ AS " + quoteIdentifier(kRowidName) +
                                  "," + m_finalSql.substr(select + 6);
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(m_pDatabase->m_db, withRowid.c_str(), -1, &stmt, nullptr) != SQLITE_OK || !stmt) {
        sqlite3_finalize(stmt);
        return; // a table without rowid stays read-only
    }
    sqlite3_finalize(m_stmt);
    m_stmt = stmt;
    m_rowidColumn = 0;
    m_table = table;
    m_updatable = true;
}

bool CDaoRecordset::CanUpdate() const
{
    return IsOpen() && m_updatable;
}

void CDaoRecordset::snapshotFields()
{
    for (std::size_t i = 0; i < m_bindings.size(); ++i) {
        m_fieldStates[i].snapshot = memberValue(m_bindings[i]);
        m_fieldStates[i].snapshotNull = m_fieldStates[i].null;
    }
}

void CDaoRecordset::Edit()
{
    checkOpen("Edit");
    if (!m_updatable)
        throwDaoError(kDaoReadOnly, detail::kRecordsetSource, daoErrorText(kDaoReadOnly), m_sourceSql);
    if (m_editMode == dbEditAdd)
        CancelUpdate();
    checkCurrent("Edit");
    snapshotFields();
    m_editMode = dbEditInProgress;
}

void CDaoRecordset::AddNew()
{
    checkOpen("AddNew");
    if (!m_updatable)
        throwDaoError(kDaoReadOnly, detail::kRecordsetSource, daoErrorText(kDaoReadOnly), m_sourceSql);
    cancelPendingEdit();
    clearFields();
    snapshotFields();
    m_editMode = dbEditAdd;
}

void CDaoRecordset::CancelUpdate()
{
    checkOpen("CancelUpdate");
    if (m_editMode == dbEditNone)
        throwDaoError(kDaoUpdateWithoutEdit, detail::kRecordsetSource, daoErrorText(kDaoUpdateWithoutEdit),
                      m_sourceSql);
    const short mode = m_editMode;
    m_editMode = dbEditNone;
    if (mode == dbEditInProgress) {
        for (std::size_t i = 0; i < m_bindings.size(); ++i)
            if (m_bindings[i].fieldType == CDaoFieldExchange::outputColumn) {
                setMember(m_bindings[i], m_fieldStates[i].snapshot);
                m_fieldStates[i].null = m_fieldStates[i].snapshotNull;
            }
    } else if (!m_eof && !m_bof && !m_deleted[static_cast<std::size_t>(m_position)]) {
        loadFields();
    } else {
        clearFields();
    }
}

void CDaoRecordset::Update()
{
    checkOpen("Update");
    if (m_editMode == dbEditNone)
        throwDaoError(kDaoUpdateWithoutEdit, detail::kRecordsetSource, daoErrorText(kDaoUpdateWithoutEdit),
                      m_sourceSql);
    writeRow(m_editMode == dbEditAdd);
    const short mode = m_editMode;
    m_editMode = dbEditNone;
    if (mode == dbEditAdd) {
        if (!m_eof && !m_bof && !m_deleted[static_cast<std::size_t>(m_position)])
            loadFields();
        else
            clearFields();
    }
}

namespace {

// Runs `body` inside BEGIN IMMEDIATE ... COMMIT unless a transaction is already open; rolls back
// on failure. A lock held by another connection past the busy timeout fails the BEGIN or COMMIT.
template <typename Body>
void inWriteTransaction(sqlite3* db, Body&& body)
{
    if (sqlite3_get_autocommit(db) == 0) {
        body();
        return;
    }
    int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        throwSqliteError(db, rc, detail::kRecordsetSource, "BEGIN IMMEDIATE");
    try {
        body();
        rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            throwSqliteError(db, rc, detail::kRecordsetSource, "COMMIT");
    } catch (...) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

void runWrite(sqlite3* db, const std::string& sql, const std::vector<Value>& values)
{
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        throwSqliteError(db, rc, detail::kRecordsetSource, sql);
    }
    for (std::size_t i = 0; i < values.size(); ++i)
        bindValue(stmt, static_cast<int>(i) + 1, values[i]);
    rc = sqlite3_step(stmt);
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE)
        throwSqliteError(db, rc, detail::kRecordsetSource, sql);
}

} // namespace

void CDaoRecordset::writeRow(bool adding)
{
    if (!adding)
        checkCurrent("Update");
    std::vector<std::size_t> written;
    std::vector<std::string> columns;
    std::vector<Value> values;
    std::vector<bool> nullAfter(m_bindings.size());
    for (std::size_t i = 0; i < m_bindings.size(); ++i) {
        const Binding& b = m_bindings[i];
        FieldState& state = m_fieldStates[i];
        nullAfter[i] = state.null;
        if (b.fieldType != CDaoFieldExchange::outputColumn)
            continue;
        const std::string& origin = m_originColumns[static_cast<std::size_t>(state.column)];
        if (origin.empty())
            continue;
        const Value now = memberValue(b);
        // With the field cache a member counts as changed when it differs from its value at Edit
        // or AddNew. A NULL field whose member still holds the empty value stays NULL.
        const bool nowNull = state.null && now == emptyValue(b.kind);
        if (nowNull == state.snapshotNull && (nowNull || now == state.snapshot))
            continue;
        nullAfter[i] = nowNull;
        written.push_back(i);
        columns.push_back(origin);
        values.push_back(nowNull ? Value() : now);
    }
    if (!adding && written.empty())
        return;
    sqlite3* db = m_pDatabase->m_db;
    std::string sql;
    if (adding) {
        if (columns.empty()) {
            sql = "INSERT INTO " + quoteIdentifier(m_table) + " DEFAULT VALUES";
        } else {
            sql = "INSERT INTO " + quoteIdentifier(m_table) + " (";
            std::string marks;
            for (std::size_t k = 0; k < columns.size(); ++k) {
                sql += (k ? ", " : "") + quoteIdentifier(columns[k]);
                marks += (k ? ", ?" : "?") + std::to_string(k + 1);
            }
            sql += ") VALUES (" + marks + ")";
        }
    } else {
        sql = "UPDATE " + quoteIdentifier(m_table) + " SET ";
        for (std::size_t k = 0; k < columns.size(); ++k)
            sql += (k ? ", " : "") + quoteIdentifier(columns[k]) + " = ?" + std::to_string(k + 1);
        sql += " WHERE _rowid_ = ?" + std::to_string(columns.size() + 1);
        values.push_back(cell(static_cast<std::size_t>(m_position), static_cast<std::size_t>(m_rowidColumn)).value());
    }
    inWriteTransaction(db, [&] { runWrite(db, sql, values); });
    for (std::size_t i = 0; i < m_bindings.size(); ++i)
        m_fieldStates[i].null = nullAfter[i];
    if (!adding) {
        for (std::size_t k = 0; k < written.size(); ++k)
            m_cells.set(static_cast<std::size_t>(m_position),
                        static_cast<std::size_t>(m_fieldStates[written[k]].column), values[k]);
    }
}

void CDaoRecordset::Delete()
{
    checkOpen("Delete");
    if (!m_updatable)
        throwDaoError(kDaoReadOnly, detail::kRecordsetSource, daoErrorText(kDaoReadOnly), m_sourceSql);
    if (m_editMode != dbEditNone)
        CancelUpdate();
    checkCurrent("Delete");
    sqlite3* db = m_pDatabase->m_db;
    const std::string sql = "DELETE FROM " + quoteIdentifier(m_table) + " WHERE _rowid_ = ?1";
    const Value rowid = cell(static_cast<std::size_t>(m_position), static_cast<std::size_t>(m_rowidColumn)).value();
    inWriteTransaction(db, [&] { runWrite(db, sql, {rowid}); });
    m_deleted[static_cast<std::size_t>(m_position)] = true;
    ++m_deletedCount;
    clearFields();
}

} // namespace vantor::dao
