/*
 * Builds and inspects small test installations: installEdition writes an edition's "Data Path"
 * into the registry and a SQLite file whose PARTNO table, taken from the sample schema, holds only
 * the given part numbers. After a run, equivalentsIn, readFile and equivalentsSetting read back
 * the rows, the log files and the "Equivalents" value. Each database helper opens its file through
 * a scoped Db and closes it before returning.
 */
#include "import_fixture.h"

#include "catalogue_schema.h"
#include "registry/registry.h"
#include "testing/test_prefix.h"

#include <sqlite3.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace equivalents::testing {

namespace {

struct Db {
    explicit Db(const std::filesystem::path& file)
    {
        if (sqlite3_open(file.c_str(), &db) != SQLITE_OK)
            throw std::runtime_error("cannot open " + file.string());
    }
    ~Db() { sqlite3_close(db); }
    void exec(const std::string& sql)
    {
        char* error = nullptr;
        // The error text is copied before sqlite3_free releases it, and "?" is used when SQLite
        // gives none.
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            const std::string message = error ? error : "?";
            sqlite3_free(error);
            throw std::runtime_error(message + " in " + sql);
        }
    }
    sqlite3* db = nullptr;
};

} // namespace

std::string dataPathOf(std::string_view product)
{
    return "C:\\TOVI\\" + std::string(product) + "\\DATA";
}

std::filesystem::path dataFolderOf(std::string_view product)
{
    // Must stay in step with dataPathOf: for "KVO", C:\TOVI\KVO\DATA becomes
    // <prefix>/drive_c/TOVI/KVO/DATA.
    return vantor::testing::prefix() / "drive_c" / "TOVI" / std::string(product) / "DATA";
}

void writePartnoDatabase(const std::filesystem::path& file, const std::vector<std::string>& partNumbers)
{
    std::filesystem::create_directories(file.parent_path());
    // An older file is removed first; otherwise CREATE TABLE would fail on the table already in
    // it.
    std::filesystem::remove(file);
    Db db(file);
    std::string create;
    // The PARTNO statement is picked from the sample schema by its exact prefix, so the fixture's
    // columns follow the catalogue's.
    for (const std::string& table : sampledata::catalogueTables({}))
        if (table.starts_with("CREATE TABLE PARTNO("))
            create = table;
    if (create.empty())
        throw std::runtime_error("the sample schema has no PARTNO table");
    db.exec(create);
    // All inserts share one transaction. If one throws, COMMIT is never run, and closing the
    // connection rolls the inserted rows back.
    db.exec("BEGIN");
    sqlite3_stmt* stmt = nullptr;
    // EQUIVALENT is not named, so each row starts with the schema's default for it, while the
    // other columns take fixed values.
    sqlite3_prepare_v2(db.db,
                       "INSERT INTO PARTNO(PART_NO, DESCRIPTION_NO, FUNCTION_CODE, CODE_FOR_REPLACEMENT) "
                       "VALUES (?1, 7, 100, 0)",
                       -1, &stmt, nullptr);
    for (const std::string& part : partNumbers) {
        sqlite3_bind_text(stmt, 1, part.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(stmt) != SQLITE_DONE)
            throw std::runtime_error("cannot insert " + part);
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    db.exec("COMMIT");
}

std::filesystem::path installEdition(std::string_view product, const std::vector<std::string>& partNumbers)
{
    vantor::registry::writeString(vantor::HKEY_LOCAL_MACHINE, settingsKeyPath(product), "Data Path",
                                  dataPathOf(product));
    const auto file = dataFolderOf(product) / (std::string(product) + "-01-00.MDB");
    writePartnoDatabase(file, partNumbers);
    return file;
}

std::map<std::string, std::string> equivalentsIn(const std::filesystem::path& file)
{
    Db db(file);
    std::map<std::string, std::string> out;
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db.db, "SELECT PART_NO, EQUIVALENT FROM PARTNO", -1, &stmt, nullptr);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        const auto* equivalent = sqlite3_column_text(stmt, 1);
        out[reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))] =
            equivalent ? reinterpret_cast<const char*>(equivalent) : "";
    }
    sqlite3_finalize(stmt);
    return out;
}

void execSql(const std::filesystem::path& file, const std::string& sql)
{
    // The temporary closes the file at the end of the statement, so a trigger or a dropped table
    // is in the file before the run starts.
    Db(file).exec(sql);
}

std::string readFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    // Binary mode keeps CR LF as written. A missing file reads as an empty string, the same as an
    // empty file.
    text << in.rdbuf();
    return text.str();
}

std::optional<unsigned> equivalentsSetting(std::string_view product)
{
    const auto value = vantor::registry::readDword(vantor::HKEY_LOCAL_MACHINE, settingsKeyPath(product), "Equivalents");
    if (!value)
        return std::nullopt;
    return static_cast<unsigned>(*value);
}

} // namespace equivalents::testing
