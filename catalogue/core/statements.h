// The statements the catalogue holds itself (the rest of its SQL are the database's stored
// queries). Their text is fixed: the search sets append " WHERE " filter and " ORDER BY " sort,
// the parameters they declare but do not use are still bound by their sets.
#pragma once

#include <string>
#include <string_view>

namespace kvo {

// The part and description search, opened once on a part-line set and then filtered. Ends with
// one blank and holds no WHERE clause.
extern const char* const kPartAndDescriptionSearchStatement;

// The keyword join as the catalogue formats it: "%s" in three places for the keyword-table prefix.
extern const char* const kKeywordJoinTemplate;

// The keyword join, with the language's keyword-table prefix in its three places. Ends with one
// blank and holds no WHERE clause. The prefix comes from the fixed prefix table, never from input.
std::string KeywordJoinStatement(std::string_view keywordPrefix);

// The statement of the function-code set (ends with one blank).
extern const char* const kFunctionCodeStatement;

// The statement of the equivalents set.
extern const char* const kEquivalentStatement;

// One user note of a part number (a Jet "Like" pattern) in a section; CHDAT is declared, unused.
// Ends with one blank.
extern const char* const kSingleUserNoteStatement;

} // namespace kvo
