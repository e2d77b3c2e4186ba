// A small database for the record-set tests: models, part numbers, part lines, descriptions,
// keywords and user notes, with stored queries in MSysQueries, built in the test's prefix.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

struct sqlite3;

namespace vantor::dao::testing {

// Creates the fixture database at `fileName` under the test's prefix and returns its path.
std::filesystem::path createFixtureDatabase(const std::string& fileName = "fixture.mdb");

// Runs SQL on a raw connection to `path` (for set-up and for checks behind the library's back).
void runRawSql(const std::filesystem::path& path, const std::string& sql);

// One-column query on a raw connection: each row's first column as text ("NULL" for NULL).
std::vector<std::string> rawColumn(const std::filesystem::path& path, const std::string& sql);

} // namespace vantor::dao::testing
