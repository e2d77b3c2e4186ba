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

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantor::dao {

enum class JetType { Boolean, Byte, Short, Long, Currency, Single, Double, DateTime, Text, Memo, Binary, Guid };

struct JetParameter {
    std::string name;  // as declared, without brackets
    JetType type;
};

enum class JetTextKind {
    Statement,  // a whole statement, may start with PARAMETERS and end with one ";"
    Fragment    // a filter, sort or Find criterion: no PARAMETERS, no ";"
};

struct JetTranslation {
    std::string sql;                       // SQLite text, trailing ";" and blanks removed
    std::vector<JetParameter> parameters;  // declared parameters, "?1".."?<size>"
    int placeholders = 0;                  // "?" placeholders, numbered from firstPlaceholder
    std::optional<long> top;               // TOP n
};

// `firstPlaceholder` 0 means "after the declared parameters". Throws CDaoException.
JetTranslation translateJetSql(std::string_view jet, JetTextKind kind = JetTextKind::Statement,
                               int firstPlaceholder = 0);

// Parses a PARAMETERS type name ("Short", "Text", "DateTime", "Integer" = Long, ...).
std::optional<JetType> jetTypeFromName(std::string_view name);
const char* jetTypeName(JetType type);

} // namespace vantor::dao
