// A small catalogue made by a test: rows added to catalogue 7 of the sample database, so that each
// case of the section and part-line assembly and of the vehicle filter has a line of its own.
#pragma once

#include <filesystem>
#include <string>

namespace kvo::testing {

// Runs SQL statements on a database file (not through the catalogue's own layer).
void ExecuteSql(const std::filesystem::path& database, const std::string& sql);

// Adds the fixture rows of catalogue 7 to a copy of the sample catalogue database.
void AddFixtureCatalogue(const std::filesystem::path& database);

} // namespace kvo::testing
