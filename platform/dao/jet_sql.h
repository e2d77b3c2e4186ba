// The Jet SQL translator: turns the Jet dialect of stored queries, held statements, filters and
// Find criteria into SQLite SQL for a connection set up by CDaoDatabase.
//
// What it changes:
//  - "PARAMETERS name type, ...;" is removed and recorded; "[name]" of a declared parameter becomes
//    the positional parameter "?<n>" (n = its place in the clause, from 1), so a parameter used
//    twice binds once. Other "[...]" stay bracketed identifiers.
//  - "?" (our placeholder for a value bound by the caller) becomes "?<n>", numbered from
//    `firstPlaceholder`.
//  - "text" literals become 'text'; '#date#' literals become 'YYYY-MM-DD HH:MM:SS'.
//  - "&" becomes "||" (note: SQLite's "||" binds tighter than Jet's "&"; parenthesise mixed
//    arithmetic); "Mod" becomes "%"; True and False become -1 and 0; DISTINCTROW is dropped;
//    "TOP n" is removed and returned as a row limit; Left( and Right( call jet_left/jet_right
//    (LEFT and RIGHT are join keywords in SQLite). Jet functions int, IIf, Nz, Mid, UCase, LCase,
//    Len and Val are registered on the connection under their own names; Like runs our Jet
//    like function.
// What it rejects (CDaoException): text after the first ";" (3142), an unbalanced quote, bracket
// or "#" (3075), "--" and "/*" (SQLite comments, not Jet), ":", "@" and "$" outside literals (SQLite
// parameter markers), a malformed PARAMETERS clause or an unknown parameter type (3075).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantor::dao {

enum class JetType { Boolean, Byte, Short, Long, Currency, Single, Double, DateTime, Text, Memo, Binary, Guid };

struct JetParameter {
    std::string name; // as declared, without brackets
    JetType type;
};

enum class JetTextKind {
    Statement, // a whole statement, may start with PARAMETERS and end with one ";"
    Fragment   // a filter, sort or Find criterion: no PARAMETERS, no ";"
};

struct JetTranslation {
    std::string sql;                      // SQLite text, trailing ";" and blanks removed
    std::vector<JetParameter> parameters; // declared parameters, "?1".."?<size>"
    int placeholders = 0;                 // "?" placeholders, numbered from firstPlaceholder
    std::optional<long> top;              // TOP n
};

// Whether a column reference names a column declared as text: `table` is its qualifier as
// written (a table or an alias), empty when there is none.
using TextColumnTest = std::function<bool(std::string_view table, std::string_view column)>;

// `firstPlaceholder` 0 means "after the declared parameters". With `textColumns`, each Like on a
// text column gets its index range (addLikeIndexRanges). Throws CDaoException.
JetTranslation translateJetSql(std::string_view jet, JetTextKind kind = JetTextKind::Statement,
                               int firstPlaceholder = 0, const TextColumnTest& textColumns = {});

// Adds, beside each "column Like pattern" of translated SQL whose column is text, the NOCASE
// range that holds every text the pattern matches, so that an index on the column serves it:
// from the pattern's literal beginning for a literal, an equality for a literal without
// wildcards, jet_like_low/jet_like_high of a bound parameter. The rows stay the same.
std::string addLikeIndexRanges(std::string_view sql, const TextColumnTest& isTextColumn);

// Parses a PARAMETERS type name ("Short", "Text", "DateTime", "Integer" = Long, ...).
std::optional<JetType> jetTypeFromName(std::string_view name);
const char* jetTypeName(JetType type);

} // namespace vantor::dao
