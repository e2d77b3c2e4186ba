// Helpers shared by the database and record-set sources (not part of the library's interface).
#pragma once

#include <string>
#include <string_view>

namespace vantor::dao::detail {

// The sources named in the errors that the database and its record sets raise.
inline constexpr const char* kDatabaseSource = "DAO.Database";
inline constexpr const char* kRecordsetSource = "DAO.Recordset";
// Name of the rowid column put in front of the columns of an updatable set.
inline constexpr const char* kRowidName = "__dao_rowid__";

inline std::string quoteIdentifier(std::string_view name)
{
    std::string out = "\"";
    for (char c : name) {
        if (c == '"')
            out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
    return out;
}

} // namespace vantor::dao::detail
