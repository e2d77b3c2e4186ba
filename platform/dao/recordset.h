// DAO record sets over a CDaoDatabase. A derived class binds its members in DoFieldExchange, output
// columns first, then parameters, by name:
//
//   void CModelSet::DoFieldExchange(CDaoFieldExchange* pFX)
//   {
//       pFX->SetFieldType(CDaoFieldExchange::outputColumn);
//       DFX_Short(pFX, "[MODEL_NO]", m_MODEL_NO);
//       DFX_Text(pFX, "[TYPE_OF_CAR]", m_TYPE_OF_CAR);
//       pFX->SetFieldType(CDaoFieldExchange::param);
//       DFX_Short(pFX, "MODELNO", m_MODELNO);
//   }
//
// The set's SQL is "[stored query]" or a Jet statement. Its PARAMETERS must be exactly the set's
// bound parameters: a bound parameter the SQL does not declare fails with 3265, a declared one the
// set does not bind with 3061, a different type with 3421. Values the caller supplies never go
// into SQL text: m_strFilter and m_strSort are SQL fragments written in code, and each "?" in them
// (or in the statement itself) takes the next value of m_filterValues (m_sqlValues).
//
// Open and Requery build  statement + " WHERE " + filter + " ORDER BY " + sort  (for a stored query
// with a filter or sort:  SELECT * FROM (query) WHERE ... ORDER BY ...), bind the parameter
// members' current values, and leave the set on the first row or at EOF. Rows are read lazily
// and kept, so moving back and Find walk the rows already read without running the query again.
//
// A set over one table (SELECT columns FROM table [WHERE] [ORDER BY], no join, DISTINCT or group)
// on a database opened for writing is updatable: Edit/AddNew, then assign the members, then
// Update (or CancelUpdate); Delete removes the current row. Writes run in BEGIN IMMEDIATE
// transactions; another connection's lock held past the database's busy timeout gives 3046.
// Locking is optimistic whatever SetLockingMode asks: Edit takes no lock. A row added with AddNew
// shows up after Requery. A NULL field whose member is left at its empty value (0, "", a null
// date) stays NULL at Update; SetFieldNull(&member, false) stores the empty value instead.
//
// Opened with the option dbForwardOnly, a set only moves forward: MoveNext, FindNext and Requery
// work, and the rows behind the current one are let go as it moves, so walking a large result
// on a database opened read-only or exclusive (where rows are read as the set moves) holds only
// the rows near the current one. (On a shared database opened for writing every set reads all
// its rows when it runs, so as to hold no read lock that writers would wait for.) MoveFirst, MovePrev, MoveLast, FindFirst, FindLast
// and FindPrev fail with 3251 instead of showing rows it no longer holds, and the set is not
// updatable.
#pragma once

#include "dao/database.h"
#include "dao/date_time.h"
#include "dao/jet_sql.h"
#include "dao/row_cache.h"
#include "dao/value.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3_stmt;

namespace vantor::dao {

enum : int { AFX_DAO_USE_DEFAULT_TYPE = -1, dbOpenTable = 1, dbOpenDynaset = 2, dbOpenSnapshot = 4 };
enum : short { dbEditNone = 0, dbEditInProgress = 1, dbEditAdd = 2 };
enum : int { AFX_DAO_DISABLE_FIELD_CACHE = 0, AFX_DAO_ENABLE_FIELD_CACHE = 1 };
enum : int { dbForwardOnly = 256 }; // an option of CDaoRecordset::Open

class CDaoRecordset;

class CDaoFieldExchange {
public:
    enum FieldType { none = 0, outputColumn = 1, param = 2 };
    void SetFieldType(int fieldType) { m_nFieldType = fieldType; }
    int m_nFieldType = none;

    enum class Kind { Short, Long, Int64, Text, DateTime, Bool, Double };
    // Called by the DFX_ functions.
    void bind(const char* name, Kind kind, void* address);

private:
    friend class CDaoRecordset;
    struct Binding {
        int fieldType;
        std::string name; // without brackets
        Kind kind;
        void* address;
    };
    std::vector<Binding> m_bindings;
};

void DFX_Short(CDaoFieldExchange* pFX, const char* name, short& value, int options = AFX_DAO_ENABLE_FIELD_CACHE);
void DFX_Long(CDaoFieldExchange* pFX, const char* name, std::int32_t& value, int options = AFX_DAO_ENABLE_FIELD_CACHE);
void DFX_Long(CDaoFieldExchange* pFX, const char* name, long& value, int options = AFX_DAO_ENABLE_FIELD_CACHE);
void DFX_Text(CDaoFieldExchange* pFX, const char* name, std::string& value, int preallocate = 255,
              int options = AFX_DAO_ENABLE_FIELD_CACHE);
void DFX_DateTime(CDaoFieldExchange* pFX, const char* name, COleDateTime& value,
                  int options = AFX_DAO_ENABLE_FIELD_CACHE);
void DFX_Bool(CDaoFieldExchange* pFX, const char* name, bool& value, int options = AFX_DAO_ENABLE_FIELD_CACHE);
void DFX_Double(CDaoFieldExchange* pFX, const char* name, double& value, int options = AFX_DAO_ENABLE_FIELD_CACHE);

class CDaoRecordset {
public:
    explicit CDaoRecordset(CDaoDatabase* pDatabase = nullptr);
    virtual ~CDaoRecordset();
    CDaoRecordset(const CDaoRecordset&) = delete;
    CDaoRecordset& operator=(const CDaoRecordset&) = delete;

    virtual std::string GetDefaultSQL() { return {}; }
    virtual std::string GetDefaultDBName() { return {}; }
    virtual void DoFieldExchange(CDaoFieldExchange* /*pFX*/) {}

    // Opens with `sql`, or GetDefaultSQL() when it is empty. An open set is closed first.
    // `options` may hold dbForwardOnly; other options are accepted and have no effect.
    virtual void Open(int openType = AFX_DAO_USE_DEFAULT_TYPE, const std::string& sql = {}, int options = 0);
    virtual void Close();
    bool IsOpen() const { return m_stmt != nullptr; }
    bool IsForwardOnly() const { return m_forwardOnly; }
    // Chunks of rows the set holds now (see RowCache), so that a caller can check that a walk
    // keeps its memory bounded.
    std::size_t GetHeldRowChunks() const { return m_cells.heldChunks(); }

    // Runs the query again with the current filter, sort, parameter members and values.
    void Requery();

    bool IsEOF() const { return m_eof; }
    bool IsBOF() const { return m_bof; }
    // 3021 when there is no row to move to (MoveNext at EOF, MovePrev at BOF, MoveFirst or
    // MoveLast on an empty set). Moving cancels a pending Edit or AddNew.
    void MoveFirst();
    void MoveNext();
    void MovePrev();
    void MoveLast();

    // First (next, last, previous) row from the current one, in set order, for which the criterion
    // is true. The criterion is a Jet expression over the set's column names, with "?" for the
    // values. Not found: FALSE, and the set stays where it was.
    bool FindFirst(std::string_view criteria, const std::vector<Value>& values = {});
    bool FindNext(std::string_view criteria, const std::vector<Value>& values = {});
    bool FindLast(std::string_view criteria, const std::vector<Value>& values = {});
    bool FindPrev(std::string_view criteria, const std::vector<Value>& values = {});

    // The rows read so far, less those deleted; after MoveLast, all of them (as DAO counts).
    long GetRecordCount() const;

    bool CanUpdate() const;
    bool CanAppend() const { return CanUpdate(); }
    void Edit();
    void AddNew();
    void Update();
    void CancelUpdate();
    void Delete();
    short GetEditMode() const { return m_editMode; }
    void SetLockingMode(bool pessimistic) { m_pessimistic = pessimistic; }
    bool GetLockingMode() const { return m_pessimistic; }

    // Null state of a bound member (nullptr: of every bound output member).
    bool IsFieldNull(const void* field) const;
    void SetFieldNull(void* field, bool null = true);
    // A column of the current row by name (brackets allowed); 3265 for an unknown name, 3021
    // without a current row.
    Value GetFieldValue(std::string_view name) const;
    Value GetFieldValue(int index) const;
    short GetFieldCount() const { return static_cast<short>(m_columnNames.size()); }
    const std::string& GetFieldName(int index) const { return m_columnNames.at(static_cast<std::size_t>(index)); }

    // The SQLite text last run, after translation.
    const std::string& GetSQL() const { return m_finalSql; }

    CDaoDatabase* m_pDatabase;
    std::string m_strFilter;
    std::string m_strSort;
    std::vector<Value> m_filterValues; // one per "?" in m_strFilter, in order
    std::vector<Value> m_sqlValues;    // one per "?" in the statement, in order
    int m_nDefaultType = dbOpenDynaset;
    int m_nFields = 0;
    int m_nParams = 0;
    bool m_bCheckCacheForDirtyFields = true;

private:
    friend class CDaoDatabase;
    using Binding = CDaoFieldExchange::Binding;
    struct FieldState {
        bool null = true;
        Value snapshot; // member value at Edit/AddNew
        bool snapshotNull = true;
        int column = -1; // result column of an output member
    };

    void collectBindings();
    void resolveSource();
    void checkParameters();
    std::string buildFinalSql();
    void prepareStatement(const std::string& sql);
    void execute();
    void cancelPendingEdit();
    void setCurrent(long position);
    void bindAll();
    bool fetchRow(std::size_t index); // reads rows up to `index`; false when there are fewer
    void fetchAll();
    void moveTo(long position);
    void loadFields();
    void clearFields();
    // Remembers the members' values, for CancelUpdate and for finding the fields Update writes.
    void snapshotFields();
    void checkOpen(const char* operation) const;
    void checkCurrent(const char* operation) const;
    // 3251 on a forward-only set, for an operation that moves back or starts again from the top.
    void checkCanScroll(const char* operation) const;
    RowCache::CellView cell(std::size_t row, std::size_t column) const { return m_cells.at(row, column); }
    Value memberValue(const Binding& binding) const;
    static Value emptyValue(CDaoFieldExchange::Kind kind); // what a NULL field's member holds
    void setMember(const Binding& binding, const Value& value);
    void setMember(const Binding& binding, const RowCache::CellView& cell);
    bool findIn(std::string_view criteria, const std::vector<Value>& values, long from, int step);
    void writeRow(bool adding);
    void detectUpdatable();
    void finalizeStatements();

    std::vector<Binding> m_bindings;
    std::vector<FieldState> m_fieldStates; // parallel to m_bindings
    std::string m_sourceSql;               // Jet text the set was opened with (statement or stored query)
    bool m_isStoredQuery = false;
    bool m_registered = false; // in m_pDatabase's list of open sets
    int m_openType = dbOpenDynaset;
    bool m_forwardOnly = false;
    std::string m_finalSql;
    JetTranslation m_translation;
    std::vector<int> m_paramBindingOfDeclared; // binding index per declared parameter

    sqlite3_stmt* m_stmt = nullptr;
    bool m_done = false;
    std::vector<std::string> m_columnNames;
    RowCache m_cells; // rows read so far
    std::vector<bool> m_deleted;
    std::size_t m_rowCount = 0;
    std::size_t m_deletedCount = 0;
    std::size_t m_accessed = 0; // rows up to the furthest one visited
    bool m_prefetch = false;    // read every row at once and release the read lock
    long m_position = -1;       // row index; -1 at BOF, m_rowCount at EOF
    bool m_eof = true;
    bool m_bof = true;

    bool m_updatable = false;
    int m_rowidColumn = -1;
    std::string m_table;
    std::vector<std::string> m_originColumns; // per result column; empty when not a table column
    short m_editMode = dbEditNone;
    bool m_pessimistic = false;

    sqlite3_stmt* m_findStmt = nullptr;
    std::string m_findCriteria;
};

} // namespace vantor::dao
