/*
 * Writes the decoder's SQLite database. writeVinDatabase opens a temporary file from
 * vantor::FileReplacement. fillVinDatabase then creates both tables and inserts the vehicle rows
 * and the two built-in label lists in one transaction. The temporary is committed over the target
 * only after the connection is closed. Any SQLite failure throws std::runtime_error through
 * checkVinSqlite, which skips the commit; the decoder also seeds its labels from the English list
 * here.
 */
#include "controls/vin_database.h"

#include "base/checked_file.h"

#include <sqlite3.h>
#include <stdexcept>

namespace vin {

const std::vector<std::pair<int, std::string>>& englishItemLabels()
{
    // This is a function-local static, built once on first call and returned by reference, so
    // callers may keep the reference. Item numbers must stay unique, because ITEM_LABEL keys on
    // (LANGUAGE, ITEM) and a duplicate would fail the insert.
    static const std::vector<std::pair<int, std::string>> labels = {
        {4, "Model"},  {5, "Trim"},        {6, "Body style"}, {7, "Gearbox"},        {8, "Engine"},
        {9, "Market"}, {10, "Model year"}, {11, "Model"},     {12, "Serial number"},
    };
    return labels;
}

const std::vector<std::pair<int, std::string>>& germanItemLabels()
{
    static const std::vector<std::pair<int, std::string>> labels = {
        {4, "Modell"}, {5, "Ausstattung"}, {6, "Karosserieform"}, {7, "Getriebe"},      {8, "Motor"},
        {9, "Markt"},  {10, "Modelljahr"}, {11, "Modell"},        {12, "Seriennummer"},
    };
    return labels;
}

namespace {

void checkVinSqlite(int status, sqlite3* db, const char* what)
{
    // SQLITE_DONE also counts as success, so one check serves sqlite3_exec, sqlite3_prepare_v2 and
    // the sqlite3_step of an INSERT. The message comes from the connection when there is one, else
    // from the status code alone.
    if (status != SQLITE_OK && status != SQLITE_DONE)
        throw std::runtime_error(std::string(what) + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(status)));
}

// Creates the tables in the empty database db and fills them.
void fillVinDatabase(sqlite3* db, const std::vector<VehicleRow>& rows)
{
    // The schema, all inserts and the COMMIT below run inside the BEGIN opened here. VIN's NOCASE
    // primary key makes two rows that differ only in letter case fail their insert step and throw.
    checkVinSqlite(
        sqlite3_exec(db,
                     "BEGIN;"
                     "CREATE TABLE VIN_DECODE(VIN TEXT PRIMARY KEY COLLATE NOCASE, RESULT INTEGER NOT NULL, "
                     "MODEL TEXT NOT NULL, MODEL_CODE TEXT NOT NULL, MODEL_YEAR INTEGER NOT NULL, TRIM TEXT NOT NULL, "
                     "BODY_STYLE TEXT NOT NULL, GEARBOX TEXT NOT NULL, ENGINE TEXT NOT NULL, MARKET TEXT NOT NULL, "
                     "PLANT TEXT NOT NULL);"
                     "CREATE TABLE ITEM_LABEL(LANGUAGE TEXT NOT NULL, ITEM INTEGER NOT NULL, LABEL TEXT NOT NULL, "
                     "PRIMARY KEY(LANGUAGE, ITEM));",
                     nullptr, nullptr, nullptr),
        db, "schema");
    sqlite3_stmt* insert = nullptr;
    checkVinSqlite(sqlite3_prepare_v2(db, "INSERT INTO VIN_DECODE VALUES(?,?,?,?,?,?,?,?,?,?,?)", -1, &insert, nullptr),
                   db, "prepare");
    for (const VehicleRow& r : rows) {
        const std::string* texts[] = {&r.model, &r.modelCode};
        sqlite3_bind_text(insert, 1, r.vin.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, 2, r.result);
        sqlite3_bind_text(insert, 3, texts[0]->c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 4, texts[1]->c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, 5, r.modelYear);
        // Columns 6 to 11 follow the schema order, so trim gets 6 and plant gets 11.
        int column = 6;
        for (const std::string* text : {&r.trim, &r.bodyStyle, &r.gearbox, &r.engine, &r.market, &r.plant})
            sqlite3_bind_text(insert, column++, text->c_str(), -1, SQLITE_TRANSIENT);
        checkVinSqlite(sqlite3_step(insert), db, "insert");
        // Resetting keeps the bindings, but every column is bound again for the next row anyway.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    checkVinSqlite(sqlite3_prepare_v2(db, "INSERT INTO ITEM_LABEL VALUES(?,?,?)", -1, &insert, nullptr), db, "prepare");
    for (const auto& [language, labels] :
         {std::pair{"ENG", &englishItemLabels()}, std::pair{"DEU", &germanItemLabels()}})
        for (const auto& [item, label] : *labels) {
            // SQLITE_STATIC is enough here because the language code is a string literal that
            // outlives the statement.
            sqlite3_bind_text(insert, 1, language, -1, SQLITE_STATIC);
            sqlite3_bind_int(insert, 2, item);
            sqlite3_bind_text(insert, 3, label.c_str(), -1, SQLITE_TRANSIENT);
            checkVinSqlite(sqlite3_step(insert), db, "insert");
            sqlite3_reset(insert);
        }
    sqlite3_finalize(insert);
    checkVinSqlite(sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr), db, "commit");
}

} // namespace

void writeVinDatabase(const std::filesystem::path& file, const std::vector<VehicleRow>& rows)
{
    // Built in a temporary beside the file and put in its place whole; a file that is not a
    // regular one this process may replace is refused before anything is written.
    vantor::FileReplacement replacement(file);
    {
        sqlite3* db = nullptr;
        // Without SQLITE_OPEN_CREATE, this open fails unless the temporary file already exists.
        const int opened = sqlite3_open_v2(replacement.temporary().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
        // Created right after the open, even a failed one, because SQLite may hand out a handle
        // that must still be closed. The inner block closes the connection before commit moves the
        // file.
        struct Closer {
            sqlite3* db;
            ~Closer() { sqlite3_close(db); }
        } closer{db};
        checkVinSqlite(opened, db, "open");
        fillVinDatabase(db, rows);
    }
    replacement.commit();
}

} // namespace vin
