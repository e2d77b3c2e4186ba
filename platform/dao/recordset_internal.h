// Helpers shared by the record-set sources (not part of the library's interface).
#pragma once

#include <string>
#include <string_view>

namespace vantor::dao::detail {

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
