// The search, footnote and notes commands of kvoquery.
#pragma once

#include "query_options.h"

#include "core/catalogue_database.h"

namespace kvoquery {

// search partno|description|keyword|function|equivalent|replacement TEXT
void RunSearchCommand(kvo::CCatalogueDatabase& db, const Options& options);
// footnotes --catalogue C NUMBER...
void RunFootnotesCommand(kvo::CCatalogueDatabase& db, const Options& options);
// notes list|get|set|delete on the notes database at `path`; returns the exit status.
int RunNotesCommand(const std::string& path, const Options& options);

// Tab-separated output with line breaks, tabs and backslashes escaped.
void PrintFields(const std::vector<std::string>& fields);

} // namespace kvoquery
