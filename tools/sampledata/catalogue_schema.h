// The structure of the sample databases: the tables behind the catalogue's record sets and the
// stored queries (name and Jet SQL with its PARAMETERS clause) that the record sets open. Every
// stored query that the catalogue steps through in step with another set carries an ORDER BY
// that gives the order the merging relies on.
#pragma once

#include <span>
#include <string>
#include <vector>

namespace sampledata {

struct StoredQuery {
    const char* name; // without brackets
    std::string sql;  // Jet dialect
};

// CREATE TABLE statements of the catalogue database; the keyword tables of the given database
// language numbers are added.
std::vector<std::string> catalogueTables(std::span<const int> languageNumbers);
// CREATE INDEX statements and the keyword tables' ANALYZE, run after the rows are in.
std::vector<std::string> catalogueIndexes(std::span<const int> languageNumbers);
std::vector<StoredQuery> catalogueQueries();

std::vector<std::string> notesTables();
std::vector<StoredQuery> notesQueries();

// The table of stored queries that the database layer reads.
inline constexpr const char* kStoredQueryTable =
    "CREATE TABLE MSysQueries(Name TEXT PRIMARY KEY COLLATE NOCASE, SQL TEXT NOT NULL)";

} // namespace sampledata
