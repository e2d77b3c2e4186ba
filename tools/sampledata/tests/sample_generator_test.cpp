// The generator is deterministic: the same seed gives the same database content, another seed
// other content.
#include "sample_generator.h"

#include "testing/test_prefix.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Every table's rows in rowid order, with the schema: what `sqlite3 .dump` compares.
std::string dump(const std::filesystem::path& file)
{
    // Opened read-only, so dumping never changes the file under test. EXPECT_EQ is used here and
    // not ASSERT_EQ, since ASSERT_* can only be used in functions that return void.
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    std::string out;
    std::vector<std::string> tables;
    sqlite3_stmt* stmt = nullptr;
    // Ordering by rowid lists the schema objects in the order they were created. sql is null for
    // indexes SQLite makes by itself, hence the empty fallback below.
    sqlite3_prepare_v2(db, "SELECT type, name, sql FROM sqlite_master ORDER BY rowid", -1, &stmt, nullptr);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        const std::string type = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        const char* sql = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2));
        out += sql ? sql : "";
        out += "\n";
        // Only tables are dumped row by row; indexes and other objects appear only through their
        // SQL text.
        if (type == "table")
            tables.push_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)));
    }
    sqlite3_finalize(stmt);
    for (const std::string& table : tables) {
        // The name is put in double quotes so that names with spaces or keywords still parse;
        // ordering by rowid fixes the row order between two dumps.
        sqlite3_prepare_v2(db, ("SELECT * FROM \"" + table + "\" ORDER BY rowid").c_str(), -1, &stmt, nullptr);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            out += table;
            for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                const unsigned char* v = sqlite3_column_text(stmt, i);
                out += '|';
                // A NULL column is written as "<null>" so that it differs from an empty text.
                out += v ? reinterpret_cast<const char*>(v) : "<null>";
            }
            out += '\n';
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return out;
}

} // namespace

TEST(SampleGenerator, SameSeedGivesTheSameDatabaseAndAnotherSeedDoesNot)
{
    const auto dir = vantor::testing::prefix();
    sampledata::SampleOptions options;
    options.seed = 7;
    // The first two writes use the same seed in separate folders; the third uses seed 8.
    const auto first = sampledata::writeCatalogue(dir / "a" / "KVO-01-00.MDB", options);
    sampledata::writeCatalogue(dir / "b" / "KVO-01-00.MDB", options);
    options.seed = 8;
    sampledata::writeCatalogue(dir / "c" / "KVO-01-00.MDB", options);

    const std::string a = dump(dir / "a" / "KVO-01-00.MDB");
    // More than 5000 lines means the equality below compares real content, not two near-empty
    // files.
    EXPECT_GT(first.lines, 5000);
    EXPECT_EQ(a, dump(dir / "b" / "KVO-01-00.MDB"));
    EXPECT_NE(a, dump(dir / "c" / "KVO-01-00.MDB"));
    // No ".new" file is left beside the written catalogue.
    EXPECT_FALSE(std::filesystem::exists(dir / "a" / "KVO-01-00.MDB.new"));
}

TEST(SampleGenerator, RewritingReplacesAnOlderFile)
{
    const auto file = vantor::testing::prefix() / "KVO-01-00.MDB";
    std::filesystem::create_directories(file.parent_path());
    {
        // Non-database bytes sit at the path before the write, so writeCatalogue must replace the
        // file rather than open it as a database.
        std::FILE* f = std::fopen(file.c_str(), "w");
        std::fputs("not a database", f);
        std::fclose(f);
    }
    sampledata::writeCatalogue(file, {});
    sampledata::writeNotes(vantor::testing::prefix() / "NOTES.MDB");
    EXPECT_NE(dump(file).find("CREATE TABLE TEXTLINE"), std::string::npos);
    // The notes database must hold a USER_NOTES row beginning with these values, in the dump's
    // pipe-separated form.
    EXPECT_NE(dump(vantor::testing::prefix() / "NOTES.MDB").find("USER_NOTES|1|5|1|9746686"), std::string::npos);
}
