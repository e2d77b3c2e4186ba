// Record sets: building and running the statement, the lazy row cache, moving, Find and field
// access. Writing is in recordset_write.cpp.
#include "dao/recordset.h"

#include "base/text.h"
#include "dao/dao_exception.h"
#include "dao/recordset_internal.h"

#include <sqlite3.h>

#include <algorithm>

namespace vantor::dao {

namespace {

using detail::quoteIdentifier;

// Shrinks the view without copying. std::isspace is given unsigned char values, so bytes above
// 0x7F do not reach it as negative numbers.
std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

// Only one outer pair is removed, after trimming blanks: "[Order Date]" becomes "Order Date".
std::string stripBrackets(std::string_view name)
{
    name = trimmed(name);
    if (name.size() >= 2 && name.front() == '[' && name.back() == ']')
        name = name.substr(1, name.size() - 2);
    return std::string(name);
}

// A DAO field name matches a result column by its name, or by the part after "TABLE.".
bool nameMatches(std::string_view column, std::string_view wanted)
{
    if (iequalsAscii(column, wanted))
        return true;
    // Only the part after the last '.' is compared, with its brackets removed. So "Orders.Id"
    // matches the result column "Id".
    const auto dot = wanted.rfind('.');
    return dot != std::string_view::npos && iequalsAscii(column, stripBrackets(wanted.substr(dot + 1)));
}

bool kindFitsType(CDaoFieldExchange::Kind kind, JetType type)
{
    using Kind = CDaoFieldExchange::Kind;
    // Says which kind of bound member may carry a parameter of each declared type. Both
    // whole-number kinds accept only Long, and Double also accepts Single and Currency.
    switch (kind) {
    case Kind::Short: return type == JetType::Short || type == JetType::Byte;
    case Kind::Long:
    case Kind::Int64: return type == JetType::Long;
    case Kind::Text: return type == JetType::Text || type == JetType::Memo;
    case Kind::DateTime: return type == JetType::DateTime;
    case Kind::Bool: return type == JetType::Boolean;
    case Kind::Double: return type == JetType::Double || type == JetType::Single || type == JetType::Currency;
    }
    return false;
}

// One call for the column's value, then the plain value accessors: each sqlite3_column_* call
// looks the column up and checks the connection's error state again, per cell. Reading the
// column's value directly is safe here because a connection is only used by one thread (it is
// opened without SQLite's mutex) and text is read as stored, without a conversion.
void storeColumn(RowCache& cells, sqlite3_stmt* stmt, int column)
{
    sqlite3_value* value = sqlite3_column_value(stmt, column);
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER: cells.pushInteger(static_cast<std::int64_t>(sqlite3_value_int64(value))); break;
    case SQLITE_FLOAT: cells.pushReal(sqlite3_value_double(value)); break;
    case SQLITE_NULL: cells.pushNull(); break;
    // Text and blob values are both kept as bytes. SQLite returns a null pointer for a zero-length
    // blob, which is replaced by an empty string. The byte count is read after the pointer, so it
    // describes the same form of the value.
    default: {
        const auto* p = static_cast<const char*>(sqlite3_value_blob(value));
        const auto n = static_cast<std::size_t>(sqlite3_value_bytes(value));
        cells.pushText(std::string_view(p ? p : "", n));
    }
    }
}

// A stored cell bound as a statement's parameter, as bindValue binds the value it holds.
void bindCell(sqlite3_stmt* stmt, int index, const RowCache::CellView& cell)
{
    switch (cell.kind()) {
    case RowCache::Kind::Null: sqlite3_bind_null(stmt, index); break;
    case RowCache::Kind::Integer: sqlite3_bind_int64(stmt, index, cell.integer()); break;
    case RowCache::Kind::Real: sqlite3_bind_double(stmt, index, cell.real()); break;
    case RowCache::Kind::Text:
        // SQLITE_TRANSIENT makes SQLite copy the text before the call returns, so the cache may
        // change or release the row afterwards.
        sqlite3_bind_text64(stmt, index, cell.text().data(), cell.text().size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        break;
    case RowCache::Kind::Stored: bindValue(stmt, index, cell.value()); break;
    }
}

} // namespace

// --- Field exchange ---

void CDaoFieldExchange::bind(const char* name, Kind kind, void* address)
{
    // Calls made in other phases of the exchange are ignored. Names are stored without outer
    // brackets, so "[Id]" and "Id" bind the same column.
    if (m_nFieldType == outputColumn || m_nFieldType == param)
        m_bindings.push_back({m_nFieldType, stripBrackets(name), kind, address});
}

void DFX_Short(CDaoFieldExchange* pFX, const char* name, short& value, int)
{
    pFX->bind(name, CDaoFieldExchange::Kind::Short, &value);
}

// The overload picked by the member's own type decides the kind: a std::int32_t member records
// Long, a long member records Int64. memberValue and setMember cast the address back by that kind.
void DFX_Long(CDaoFieldExchange* pFX, const char* name, std::int32_t& value, int)
{
    pFX->bind(name, CDaoFieldExchange::Kind::Long, &value);
}

void DFX_Long(CDaoFieldExchange* pFX, const char* name, long& value, int)
{
    pFX->bind(name, CDaoFieldExchange::Kind::Int64, &value);
}

void DFX_Text(CDaoFieldExchange* pFX, const char* name, std::string& value, int, int)
{
    pFX->bind(name, CDaoFieldExchange::Kind::Text, &value);
}

void DFX_DateTime(CDaoFieldExchange* pFX, const char* name, COleDateTime& value, int)
{
    pFX->bind(name, CDaoFieldExchange::Kind::DateTime, &value);
}

void DFX_Bool(CDaoFieldExchange* pFX, const char* name, bool& value, int)
{
    pFX->bind(name, CDaoFieldExchange::Kind::Bool, &value);
}

void DFX_Double(CDaoFieldExchange* pFX, const char* name, double& value, int)
{
    pFX->bind(name, CDaoFieldExchange::Kind::Double, &value);
}

// The database pointer may be null here; Open rejects a null or closed database before doing
// anything.
CDaoRecordset::CDaoRecordset(CDaoDatabase* pDatabase) : m_pDatabase(pDatabase) {}

// --- Opening, preparing and closing ---

CDaoRecordset::~CDaoRecordset()
{
    Close();
}

void CDaoRecordset::Open(int openType, const std::string& sql, int options)
{
    if (!m_pDatabase || !m_pDatabase->IsOpen())
        throwDaoError(kDaoObjectInvalid, detail::kRecordsetSource,
                      "Object invalid or no longer set (the database is not open).", sql);
    Close();
    // AFX_DAO_USE_DEFAULT_TYPE takes the set's default type. An empty sql uses GetDefaultSQL() as
    // the source.
    m_openType = openType == AFX_DAO_USE_DEFAULT_TYPE ? m_nDefaultType : openType;
    m_forwardOnly = (options & dbForwardOnly) != 0;
    m_sourceSql = sql.empty() ? GetDefaultSQL() : sql;
    try {
        // The order matters. The bindings must exist before parameters are checked. The
        // translation, made by resolveSource, supplies the declared parameters and the "?" count
        // used by the final SQL. Registration comes before execute so that Close can undo it if
        // execute throws.
        collectBindings();
        resolveSource();
        checkParameters();
        prepareStatement(buildFinalSql());
        m_pDatabase->m_openSets.insert(this);
        m_registered = true;
        execute();
    } catch (...) {
        Close();
        throw;
    }
}

void CDaoRecordset::Close()
{
    // Calling Close twice does nothing more: the statements are then null and m_registered is
    // false.
    finalizeStatements();
    // A database that closes first closes its sets; after that the set never touches it again,
    // so a set may outlive its database object.
    if (m_registered && m_pDatabase)
        m_pDatabase->m_openSets.erase(this);
    m_registered = false;
    // The cache is reset with the old column count, before the names are cleared.
    m_cells.reset(m_columnNames.size());
    m_deleted.clear();
    m_rowCount = m_deletedCount = m_accessed = 0;
    m_columnNames.clear();
    m_originColumns.clear();
    m_position = -1;
    m_eof = m_bof = true;
    m_editMode = dbEditNone;
    m_updatable = false;
    m_rowidColumn = -1;
    m_finalSql.clear();
}

void CDaoRecordset::finalizeStatements()
{
    if (m_stmt) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
    }
    if (m_findStmt) {
        sqlite3_finalize(m_findStmt);
        m_findStmt = nullptr;
    }
    // Clearing the remembered criteria makes the next Find prepare its statement again.
    m_findCriteria.clear();
}

void CDaoRecordset::collectBindings()
{
    // One exchange pass records every bound member. m_fieldStates gets one entry per binding, at
    // the same index as m_bindings.
    CDaoFieldExchange fx;
    DoFieldExchange(&fx);
    m_bindings = std::move(fx.m_bindings);
    m_fieldStates.assign(m_bindings.size(), FieldState{});
    m_nFields = m_nParams = 0;
    for (const auto& b : m_bindings)
        ++(b.fieldType == CDaoFieldExchange::param ? m_nParams : m_nFields);
}

void CDaoRecordset::resolveSource()
{
    const std::string_view text = trimmed(m_sourceSql);
    std::string jet;
    // The text is a stored query only when it is one bracketed name, with its first ']' as its
    // last character. "[Customers]" qualifies; "[a] + [b]" does not, since its first ']' comes
    // earlier.
    m_isStoredQuery =
        text.size() >= 2 && text.front() == '[' && text.back() == ']' && text.find(']') == text.size() - 1;
    if (m_isStoredQuery) {
        const std::string name(text.substr(1, text.size() - 2));
        if (trimmed(name).empty())
            throwDaoError(kDaoTableOrQueryNotFound, detail::kRecordsetSource,
                          "Cannot find the input table or query ''.", m_sourceSql);
        jet = m_pDatabase->storedQuerySql(name);
    } else {
        jet = m_sourceSql;
    }
    // The query's own "?" are numbered after its declared parameters, because firstPlaceholder is
    // 0.
    m_translation = m_pDatabase->translate(jet, JetTextKind::Statement, 0, true);
    if (m_isStoredQuery && m_translation.placeholders > 0)
        throwDaoError(kDaoSyntaxError, detail::kRecordsetSource,
                      "Syntax error: a stored query cannot hold '?' placeholders.", m_sourceSql + ": " + jet);
}

void CDaoRecordset::checkParameters()
{
    const auto& declared = m_translation.parameters;
    // Maps each declared parameter to the binding that supplies its value; -1 marks one not yet
    // bound. A binding whose name is not declared, or whose kind cannot carry the declared type,
    // throws at once.
    m_paramBindingOfDeclared.assign(declared.size(), -1);
    for (std::size_t i = 0; i < m_bindings.size(); ++i) {
        const Binding& b = m_bindings[i];
        if (b.fieldType != CDaoFieldExchange::param)
            continue;
        const auto it = std::find_if(declared.begin(), declared.end(),
                                     [&](const JetParameter& p) { return iequalsAscii(p.name, b.name); });
        if (it == declared.end())
            throwDaoError(kDaoItemNotFound, detail::kRecordsetSource,
                          "Item not found in this collection. (parameter '" + b.name + "' is not declared)",
                          m_sourceSql);
        if (!kindFitsType(b.kind, it->type))
            throwDaoError(kDaoTypeConversion, detail::kRecordsetSource,
                          "Data type conversion error. (parameter '" + b.name + "' is declared " +
                              jetTypeName(it->type) + ")",
                          m_sourceSql);
        m_paramBindingOfDeclared[static_cast<std::size_t>(it - declared.begin())] = static_cast<int>(i);
    }
    // Every declared parameter must be bound. The error names the unbound ones in declaration
    // order.
    const auto missing = std::count(m_paramBindingOfDeclared.begin(), m_paramBindingOfDeclared.end(), -1);
    if (missing > 0) {
        std::string names;
        for (std::size_t k = 0; k < declared.size(); ++k)
            if (m_paramBindingOfDeclared[k] < 0)
                names += (names.empty() ? "" : ", ") + declared[k].name;
        throwDaoError(kDaoTooFewParameters, detail::kRecordsetSource,
                      "Too few parameters. Expected " + std::to_string(missing) + ". (" + names + ")", m_sourceSql);
    }
}

std::string CDaoRecordset::buildFinalSql()
{
    // Numbers in the final SQL: ?1..?declared are the declared parameters; the next
    // m_sqlValues.size() are the statement's "?"; the filter's "?" follow. Example: 2 declared, 1
    // "?" and a filter with 2 "?" make the filter use ?4 and ?5, which is the order bindAll binds.
    const int declared = static_cast<int>(m_translation.parameters.size());
    if (m_translation.placeholders != static_cast<int>(m_sqlValues.size()))
        throwDaoError(kDaoTooFewParameters, detail::kRecordsetSource,
                      "Too few parameters. The statement has " + std::to_string(m_translation.placeholders) +
                          " '?' and " + std::to_string(m_sqlValues.size()) + " values were given.",
                      m_sourceSql);
    const bool hasFilter = !trimmed(m_strFilter).empty();
    const bool hasSort = !trimmed(m_strSort).empty();
    std::string sql = m_translation.sql;
    long top = m_translation.top.value_or(-1);
    // A stored query with a filter or sort is wrapped as a subquery so WHERE and ORDER BY apply to
    // its whole result. Its TOP becomes a LIMIT inside the wrapper, and top is cleared so no
    // second LIMIT is added.
    if (m_isStoredQuery && (hasFilter || hasSort)) {
        if (top >= 0)
            sql += " LIMIT " + std::to_string(top);
        sql = "SELECT * FROM (" + sql + ")";
        top = -1;
    }
    if (hasFilter) {
        const JetTranslation filter =
            m_pDatabase->translate(m_strFilter, JetTextKind::Fragment, declared + m_translation.placeholders + 1, true);
        if (filter.placeholders != static_cast<int>(m_filterValues.size()))
            throwDaoError(kDaoTooFewParameters, detail::kRecordsetSource,
                          "Too few parameters. The filter has " + std::to_string(filter.placeholders) + " '?' and " +
                              std::to_string(m_filterValues.size()) + " values were given.",
                          m_strFilter);
        sql += " WHERE " + filter.sql;
    } else if (!m_filterValues.empty()) {
        throwDaoError(kDaoTooFewParameters, detail::kRecordsetSource, "Filter values were given without a filter.",
                      m_sourceSql);
    }
    if (hasSort) {
        // A sort binds nothing, so its numbering start does not matter, but any "?" in it is
        // rejected.
        const JetTranslation sort = m_pDatabase->translate(m_strSort, JetTextKind::Fragment, 1, false);
        if (sort.placeholders != 0)
            throwDaoError(kDaoSyntaxError, detail::kRecordsetSource,
                          "Syntax error: a sort cannot hold '?' placeholders.", m_strSort);
        sql += " ORDER BY " + sort.sql;
    }
    // LIMIT goes last, after WHERE and ORDER BY, so TOP n counts rows after filtering and sorting.
    if (top >= 0)
        sql += " LIMIT " + std::to_string(top);
    return sql;
}

void CDaoRecordset::prepareStatement(const std::string& sql)
{
    // Preparing drops both the main statement and any prepared Find statement, whose column list
    // follows this one's result.
    finalizeStatements();
    sqlite3* db = m_pDatabase->m_db;
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &m_stmt, &tail);
    if (rc != SQLITE_OK) {
        m_stmt = nullptr;
        throwSqliteError(db, rc, detail::kRecordsetSource, sql);
    }
    // SQLite succeeds with no statement for text holding only blanks or comments, so that case is
    // caught here.
    if (!m_stmt)
        throwDaoError(kDaoSyntaxError, detail::kRecordsetSource, "Syntax error: empty statement.", m_sourceSql);
    // Text left in the tail would be a second statement, which a record set never runs.
    if (!trimmed(tail ? std::string_view(tail) : std::string_view()).empty())
        throwDaoError(kDaoTrailingCharacters, detail::kRecordsetSource, daoErrorText(kDaoTrailingCharacters), sql);
    // Only a statement that does not write can feed a record set; this is what restricts the
    // source to a query.
    if (sqlite3_stmt_readonly(m_stmt) == 0)
        throwDaoError(kDaoOperationNotSupported, detail::kRecordsetSource,
                      "Operation is not supported for this type of object (a record set needs a SELECT).", sql);
    m_finalSql = sql;
    // Reset before detectUpdatable, which decides both values for the new statement.
    m_rowidColumn = -1;
    m_updatable = false;
    detectUpdatable();

    const int n = sqlite3_column_count(m_stmt);
    m_columnNames.assign(static_cast<std::size_t>(n), {});
    m_originColumns.assign(static_cast<std::size_t>(n), {});
    for (int i = 0; i < n; ++i) {
        const char* name = sqlite3_column_name(m_stmt, i);
        m_columnNames[static_cast<std::size_t>(i)] = name ? name : "";
        const char* origin = sqlite3_column_origin_name(m_stmt, i);
        // Origin column names are kept only for an updatable set, and never for the rowid column.
        if (m_updatable && origin && i != m_rowidColumn)
            m_originColumns[static_cast<std::size_t>(i)] = origin;
    }
    for (std::size_t b = 0; b < m_bindings.size(); ++b) {
        if (m_bindings[b].fieldType != CDaoFieldExchange::outputColumn)
            continue;
        int found = -1;
        // The first result column whose name matches wins. The rowid column is skipped, so a
        // binding never lands on it.
        for (int i = 0; i < n && found < 0; ++i)
            if (i != m_rowidColumn && nameMatches(m_columnNames[static_cast<std::size_t>(i)], m_bindings[b].name))
                found = i;
        if (found < 0)
            throwDaoError(kDaoItemNotFound, detail::kRecordsetSource,
                          "Item not found in this collection. (column '" + m_bindings[b].name + "')", m_sourceSql);
        m_fieldStates[b].column = found;
    }
    // Rows are prefetched only when the database can be written and is not opened exclusively;
    // execute() then reads every row at once.
    m_prefetch = m_pDatabase->CanUpdate() && !m_pDatabase->m_exclusive;
}

void CDaoRecordset::execute()
{
    // Clears every row-related value, so each run starts with an empty cache and no pending edit.
    m_done = false;
    m_cells.reset(m_columnNames.size());
    m_deleted.clear();
    m_rowCount = m_deletedCount = m_accessed = 0;
    m_editMode = dbEditNone;
    // Reset comes before binding so that every run rebinds the members' current values. Changing a
    // parameter member and calling Requery therefore uses the new value.
    sqlite3_reset(m_stmt);
    bindAll();
    if (m_prefetch) {
        fetchAll();
        sqlite3_reset(m_stmt); // releases the read lock that other writers would wait for
    }
    // With no row, the set is at both BOF and EOF and the bound members are cleared.
    if (fetchRow(0)) {
        setCurrent(0);
    } else {
        m_position = -1;
        m_bof = m_eof = true;
        clearFields();
    }
}

void CDaoRecordset::bindAll()
{
    // Binds in the order buildFinalSql numbered: declared parameters from their members, then the
    // statement's values, then the filter's.
    int index = 1;
    for (int bindingIndex : m_paramBindingOfDeclared) {
        const Value v = memberValue(m_bindings[static_cast<std::size_t>(bindingIndex)]);
        bindValue(m_stmt, index++, v);
    }
    for (const Value& v : m_sqlValues)
        bindValue(m_stmt, index++, v);
    for (const Value& v : m_filterValues)
        bindValue(m_stmt, index++, v);
}

// --- Fetching and moving ---

bool CDaoRecordset::fetchRow(std::size_t index)
{
    // Steps only until row `index` is cached, which is what makes reading lazy. An error marks the
    // statement done, so later calls do not step a failed statement again.
    while (m_rowCount <= index && !m_done) {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW) {
            m_cells.beginRow();
            const int columns = static_cast<int>(m_columnNames.size());
            for (int i = 0; i < columns; ++i)
                storeColumn(m_cells, m_stmt, i);
            // One deleted flag per fetched row keeps m_deleted the same length as the cache.
            m_deleted.push_back(false);
            ++m_rowCount;
        } else if (rc == SQLITE_DONE) {
            m_done = true;
        } else {
            m_done = true;
            throwSqliteError(m_pDatabase->m_db, rc, detail::kRecordsetSource, m_finalSql);
        }
    }
    return index < m_rowCount;
}

void CDaoRecordset::fetchAll()
{
    // Reads every remaining row. Callers that need the last row or the full count use it.
    while (!m_done)
        fetchRow(m_rowCount);
}

void CDaoRecordset::setCurrent(long position)
{
    m_position = position;
    m_bof = m_eof = false;
    // m_accessed holds the furthest row reached plus one; GetRecordCount is based on it.
    m_accessed = std::max(m_accessed, static_cast<std::size_t>(position) + 1);
    // A forward-only set drops the cached rows before the current one, which is why moves and
    // finds that go backward are refused for it.
    if (m_forwardOnly)
        m_cells.releaseBefore(static_cast<std::size_t>(position));
    loadFields();
}

void CDaoRecordset::checkOpen(const char* operation) const
{
    if (!m_stmt)
        throwDaoError(kDaoObjectInvalid, detail::kRecordsetSource,
                      std::string("Object invalid or no longer set (") + operation + " on a closed record set).",
                      m_sourceSql);
}

void CDaoRecordset::checkCurrent(const char* operation) const
{
    checkOpen(operation);
    // There is a current record only when the position points at a fetched row and the set is at
    // neither BOF nor EOF. A deleted row gives its own error.
    if (m_eof || m_bof || m_position < 0 || static_cast<std::size_t>(m_position) >= m_rowCount)
        throwDaoError(kDaoNoCurrentRecord, detail::kRecordsetSource, daoErrorText(kDaoNoCurrentRecord), operation);
    if (m_deleted[static_cast<std::size_t>(m_position)])
        throwDaoError(kDaoRecordDeleted, detail::kRecordsetSource, daoErrorText(kDaoRecordDeleted), operation);
}

void CDaoRecordset::checkCanScroll(const char* operation) const
{
    if (m_forwardOnly)
        throwDaoError(kDaoOperationNotSupported, detail::kRecordsetSource,
                      std::string(daoErrorText(kDaoOperationNotSupported)) + " (" + operation +
                          " on a forward-only record set)",
                      m_sourceSql);
}

void CDaoRecordset::cancelPendingEdit()
{
    // Moving or finding away from a record discards any pending Edit or AddNew.
    if (m_editMode != dbEditNone)
        CancelUpdate();
}

void CDaoRecordset::Requery()
{
    checkOpen("Requery");
    m_editMode = dbEditNone;
    // The SQL is rebuilt so a changed filter, sort or value list takes effect. The statement is
    // prepared again only when the text changed, otherwise it is reused.
    const std::string sql = buildFinalSql();
    if (sql != m_finalSql)
        prepareStatement(sql);
    execute();
}

void CDaoRecordset::MoveFirst()
{
    checkOpen("MoveFirst");
    checkCanScroll("MoveFirst");
    cancelPendingEdit();
    std::size_t p = 0;
    // Deleted rows are skipped, fetching lazily as it goes. The set must hold at least one row
    // that is not deleted, or this throws.
    while (fetchRow(p) && m_deleted[p])
        ++p;
    if (p >= m_rowCount)
        throwDaoError(kDaoNoCurrentRecord, detail::kRecordsetSource, daoErrorText(kDaoNoCurrentRecord), "MoveFirst");
    setCurrent(static_cast<long>(p));
}

void CDaoRecordset::MoveNext()
{
    checkOpen("MoveNext");
    if (m_eof)
        throwDaoError(kDaoNoCurrentRecord, detail::kRecordsetSource, daoErrorText(kDaoNoCurrentRecord), "MoveNext");
    cancelPendingEdit();
    // From BOF the position is -1, so the search starts at row 0.
    auto p = static_cast<std::size_t>(m_position + 1);
    while (fetchRow(p) && m_deleted[p])
        ++p;
    if (p < m_rowCount) {
        setCurrent(static_cast<long>(p));
    } else {
        // Past the end, the position is one after the last row. BOF is also set when every fetched
        // row is deleted, including when there are none.
        m_position = static_cast<long>(m_rowCount);
        m_eof = true;
        m_bof = m_rowCount == m_deletedCount;
        clearFields();
    }
}

void CDaoRecordset::MovePrev()
{
    checkOpen("MovePrev");
    checkCanScroll("MovePrev");
    if (m_bof)
        throwDaoError(kDaoNoCurrentRecord, detail::kRecordsetSource, daoErrorText(kDaoNoCurrentRecord), "MovePrev");
    cancelPendingEdit();
    long p = m_position - 1;
    while (p >= 0 && m_deleted[static_cast<std::size_t>(p)])
        --p;
    if (p >= 0) {
        setCurrent(p);
    } else {
        m_position = -1;
        m_bof = true;
        // Before the start, EOF is set too only when every row is deleted and all rows have been
        // read.
        m_eof = m_rowCount == m_deletedCount && m_done;
        clearFields();
    }
}

void CDaoRecordset::MoveLast()
{
    checkOpen("MoveLast");
    checkCanScroll("MoveLast");
    cancelPendingEdit();
    fetchAll();
    long p = static_cast<long>(m_rowCount) - 1;
    while (p >= 0 && m_deleted[static_cast<std::size_t>(p)])
        --p;
    if (p < 0)
        throwDaoError(kDaoNoCurrentRecord, detail::kRecordsetSource, daoErrorText(kDaoNoCurrentRecord), "MoveLast");
    // Reaching the end counts every row as accessed, so GetRecordCount now gives the full number
    // less deleted rows.
    m_accessed = m_rowCount;
    setCurrent(p);
}

long CDaoRecordset::GetRecordCount() const
{
    // Counts rows reached, not rows in the result. Example: after opening a 10-row set and calling
    // MoveNext twice, m_accessed is 3 and the count is 3, whether or not the rows were prefetched.
    return static_cast<long>(m_accessed - m_deletedCount);
}

// --- Finding ---

bool CDaoRecordset::findIn(std::string_view criteria, const std::vector<Value>& values, long from, int step)
{
    checkOpen("Find");
    const int n = static_cast<int>(m_columnNames.size());
    // The prepared statement is reused while the criteria text is the same; different text
    // finalizes it and prepares a new one.
    if (!m_findStmt || m_findCriteria != criteria) {
        if (m_findStmt) {
            sqlite3_finalize(m_findStmt);
            m_findStmt = nullptr;
        }
        // Columns take ?1..?n, so the criteria's own "?" start at n+1. With 3 columns, "Name = ?
        // AND Age > ?" uses ?4 and ?5.
        const JetTranslation t = m_pDatabase->translate(criteria, JetTextKind::Fragment, n + 1, false);
        if (t.placeholders != static_cast<int>(values.size()))
            throwDaoError(kDaoTooFewParameters, detail::kRecordsetSource,
                          "Too few parameters. The criteria have " + std::to_string(t.placeholders) + " '?' and " +
                              std::to_string(values.size()) + " values were given.",
                          std::string(criteria));
        // The criterion is evaluated on each row by binding the row's values as the columns of a
        // one-row subquery; text compares without case, as Jet's Find does.
        std::string sql = "SELECT (" + t.sql + ") FROM (SELECT ";
        for (int i = 0; i < n; ++i)
            sql += (i ? ", ?" : "?") + std::to_string(i + 1) + " COLLATE NOCASE AS " +
                   quoteIdentifier(m_columnNames[static_cast<std::size_t>(i)]);
        sql += ")";
        sqlite3_stmt* stmt = nullptr;
        const int rc = sqlite3_prepare_v2(m_pDatabase->m_db, sql.c_str(), -1, &stmt, nullptr);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(stmt);
            throwSqliteError(m_pDatabase->m_db, rc, detail::kRecordsetSource, criteria);
        }
        m_findStmt = stmt;
        m_findCriteria = std::string(criteria);
    }
    // Values are rebound on every call, even when the statement is reused, so the same criteria
    // can run with new values.
    for (std::size_t k = 0; k < values.size(); ++k)
        bindValue(m_findStmt, n + 1 + static_cast<int>(k), values[k]);
    // Stops when the step goes below row 0, or when moving forward finds no further row.
    for (long p = from; p >= 0; p += step) {
        if (!fetchRow(static_cast<std::size_t>(p)))
            break;
        if (m_deleted[static_cast<std::size_t>(p)])
            continue;
        for (int i = 0; i < n; ++i)
            bindCell(m_findStmt, i + 1, cell(static_cast<std::size_t>(p), static_cast<std::size_t>(i)));
        const int rc = sqlite3_step(m_findStmt);
        bool match = false;
        if (rc == SQLITE_ROW)
            match = sqlite3_column_type(m_findStmt, 0) != SQLITE_NULL && sqlite3_column_double(m_findStmt, 0) != 0.0;
        // The reset comes before any error is thrown, so the statement can still be stepped by the
        // next Find.
        sqlite3_reset(m_findStmt);
        if (rc != SQLITE_ROW)
            throwSqliteError(m_pDatabase->m_db, rc, detail::kRecordsetSource, criteria);
        // Only a match moves the record; when nothing matches, the position and fields are
        // unchanged and false is returned.
        if (match) {
            cancelPendingEdit();
            setCurrent(p);
            return true;
        }
    }
    return false;
}

bool CDaoRecordset::FindFirst(std::string_view criteria, const std::vector<Value>& values)
{
    checkOpen("FindFirst");
    checkCanScroll("FindFirst");
    return findIn(criteria, values, 0, 1);
}

bool CDaoRecordset::FindNext(std::string_view criteria, const std::vector<Value>& values)
{
    checkOpen("FindNext");
    if (m_eof)
        return false;
    // FindNext also works on a forward-only set. From BOF it starts at row 0, otherwise at the row
    // after the current one.
    return findIn(criteria, values, m_bof ? 0 : m_position + 1, 1);
}

bool CDaoRecordset::FindLast(std::string_view criteria, const std::vector<Value>& values)
{
    checkOpen("FindLast");
    checkCanScroll("FindLast");
    // All rows are read first, so the backward search starts at the true last row.
    fetchAll();
    return findIn(criteria, values, static_cast<long>(m_rowCount) - 1, -1);
}

bool CDaoRecordset::FindPrev(std::string_view criteria, const std::vector<Value>& values)
{
    checkOpen("FindPrev");
    checkCanScroll("FindPrev");
    if (m_bof)
        return false;
    // From EOF the search starts at the last row, after all rows have been read; otherwise it
    // starts just before the current row.
    if (m_eof)
        fetchAll();
    return findIn(criteria, values, m_eof ? static_cast<long>(m_rowCount) - 1 : m_position - 1, -1);
}

// --- Field values ---

Value CDaoRecordset::emptyValue(CDaoFieldExchange::Kind kind)
{
    using Kind = CDaoFieldExchange::Kind;
    // A DateTime field gets a null Value, since no zero value is given for it here; other
    // whole-number kinds get 0.
    switch (kind) {
    case Kind::Text: return Value(std::string());
    case Kind::DateTime: return Value();
    case Kind::Double: return Value(0.0);
    case Kind::Bool: return Value(false);
    default: return Value(0);
    }
}

Value CDaoRecordset::memberValue(const Binding& b) const
{
    using Kind = CDaoFieldExchange::Kind;
    // The address is cast back by the kind its DFX function recorded, so kind and member type must
    // always agree.
    switch (b.kind) {
    case Kind::Short: return Value(*static_cast<const short*>(b.address));
    case Kind::Long: return Value(*static_cast<const std::int32_t*>(b.address));
    case Kind::Int64: return Value(*static_cast<const long*>(b.address));
    case Kind::Text: return Value(*static_cast<const std::string*>(b.address));
    case Kind::DateTime: return Value(*static_cast<const COleDateTime*>(b.address));
    case Kind::Bool: return Value(*static_cast<const bool*>(b.address));
    case Kind::Double: return Value(*static_cast<const double*>(b.address));
    }
    return Value();
}

void CDaoRecordset::setMember(const Binding& b, const Value& v)
{
    using Kind = CDaoFieldExchange::Kind;
    switch (b.kind) {
    // Whole numbers go through Value::toInteger and a cast to the member's width.
    case Kind::Short: *static_cast<short*>(b.address) = static_cast<short>(v.toInteger()); break;
    case Kind::Long: *static_cast<std::int32_t*>(b.address) = static_cast<std::int32_t>(v.toInteger()); break;
    case Kind::Int64: *static_cast<long*>(b.address) = static_cast<long>(v.toInteger()); break;
    case Kind::Text:
        // Assigning the text in place reuses the member's buffer: this runs for every text field
        // of every row read.
        if (const auto* text = std::get_if<std::string>(&v.variant()))
            *static_cast<std::string*>(b.address) = *text;
        else
            *static_cast<std::string*>(b.address) = v.toText();
        break;
    case Kind::DateTime: *static_cast<COleDateTime*>(b.address) = v.toDateTime(); break;
    // Any non-zero whole value is true, so Jet's -1 reads as true.
    case Kind::Bool: *static_cast<bool*>(b.address) = v.toInteger() != 0; break;
    case Kind::Double: *static_cast<double*>(b.address) = v.toDouble(); break;
    }
}

void CDaoRecordset::setMember(const Binding& b, const RowCache::CellView& v)
{
    using Kind = CDaoFieldExchange::Kind;
    // The common cases straight from the stored cell: text into a text member (reusing the
    // member's buffer), a whole number into a whole-number member.
    if (b.kind == Kind::Text && v.kind() == RowCache::Kind::Text) {
        static_cast<std::string*>(b.address)->assign(v.text());
        return;
    }
    // A whole-number cell goes straight into a whole-number member without building a Value. Every
    // other pairing falls back to the Value conversion below.
    if (v.kind() == RowCache::Kind::Integer) {
        switch (b.kind) {
        case Kind::Short: *static_cast<short*>(b.address) = static_cast<short>(v.integer()); return;
        case Kind::Long: *static_cast<std::int32_t*>(b.address) = static_cast<std::int32_t>(v.integer()); return;
        case Kind::Int64: *static_cast<long*>(b.address) = static_cast<long>(v.integer()); return;
        default: break;
        }
    }
    setMember(b, v.value());
}

void CDaoRecordset::loadFields()
{
    // Copies each bound column of the current row into its member and records whether the cell was
    // NULL. It relies on the position pointing at a cached row.
    const auto row = static_cast<std::size_t>(m_position);
    for (std::size_t i = 0; i < m_bindings.size(); ++i) {
        if (m_bindings[i].fieldType != CDaoFieldExchange::outputColumn)
            continue;
        const RowCache::CellView v = cell(row, static_cast<std::size_t>(m_fieldStates[i].column));
        m_fieldStates[i].null = v.kind() == RowCache::Kind::Null;
        setMember(m_bindings[i], v);
    }
}

void CDaoRecordset::clearFields()
{
    // Marks every bound output field NULL and stores the member's conversion of a null Value.
    for (std::size_t i = 0; i < m_bindings.size(); ++i) {
        if (m_bindings[i].fieldType != CDaoFieldExchange::outputColumn)
            continue;
        m_fieldStates[i].null = true;
        setMember(m_bindings[i], Value());
    }
}

bool CDaoRecordset::IsFieldNull(const void* field) const
{
    // Finds a field by the address of its member, not by name. A null pointer asks whether every
    // output field is NULL. Parameter members never match, and any address that is not bound
    // throws.
    bool all = true;
    for (std::size_t i = 0; i < m_bindings.size(); ++i) {
        if (m_bindings[i].fieldType != CDaoFieldExchange::outputColumn)
            continue;
        if (field == m_bindings[i].address)
            return m_fieldStates[i].null;
        all = all && m_fieldStates[i].null;
    }
    if (field == nullptr)
        return all;
    throwDaoError(kDaoItemNotFound, detail::kRecordsetSource,
                  "Item not found in this collection. (IsFieldNull of an unbound member)", m_sourceSql);
}

void CDaoRecordset::SetFieldNull(void* field, bool null)
{
    // A null pointer applies to every output field. Setting NULL also resets the member, while
    // clearing the NULL flag leaves the member's value as it is.
    bool found = false;
    for (std::size_t i = 0; i < m_bindings.size(); ++i) {
        if (m_bindings[i].fieldType != CDaoFieldExchange::outputColumn)
            continue;
        if (field != nullptr && field != m_bindings[i].address)
            continue;
        found = true;
        m_fieldStates[i].null = null;
        if (null)
            setMember(m_bindings[i], Value());
    }
    if (!found)
        throwDaoError(kDaoItemNotFound, detail::kRecordsetSource,
                      "Item not found in this collection. (SetFieldNull of an unbound member)", m_sourceSql);
}

Value CDaoRecordset::GetFieldValue(std::string_view name) const
{
    checkOpen("GetFieldValue");
    const std::string wanted = stripBrackets(name);
    for (std::size_t i = 0; i < m_columnNames.size(); ++i)
        if (static_cast<int>(i) != m_rowidColumn && nameMatches(m_columnNames[i], wanted)) {
            // The current-record check comes only after the name is found, so an unknown name
            // reports item-not-found even with no current record.
            checkCurrent("GetFieldValue");
            return cell(static_cast<std::size_t>(m_position), i).value();
        }
    throwDaoError(kDaoItemNotFound, detail::kRecordsetSource,
                  "Item not found in this collection. (field '" + wanted + "')", m_sourceSql);
}

Value CDaoRecordset::GetFieldValue(int index) const
{
    checkOpen("GetFieldValue");
    // When the rowid column comes first, index 0 means the next column, so callers count only the
    // columns they selected. The bounds test uses the shifted column.
    const int column = index + (m_rowidColumn == 0 ? 1 : 0);
    if (index < 0 || column >= static_cast<int>(m_columnNames.size()))
        throwDaoError(kDaoItemNotFound, detail::kRecordsetSource,
                      "Item not found in this collection. (field " + std::to_string(index) + ")", m_sourceSql);
    checkCurrent("GetFieldValue");
    return cell(static_cast<std::size_t>(m_position), static_cast<std::size_t>(column)).value();
}

} // namespace vantor::dao
