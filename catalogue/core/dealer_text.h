// Texts of failures as a dealer reads them: the catalogue's files in the form the installation
// names them (C:\...), and database failures without the engine's inner names (tables, queries,
// statements), which nobody at the counter can act on.
#pragma once

#include "dao/dao_exception.h"

#include <exception>
#include <string>

namespace kvo {

// A path for a message: a native path under a drive's folder in its drive form
// ("C:\TOVI\KVO\DATA\KVO-1.MDB"); a path already in drive form, or one outside every drive's
// folder, unchanged.
std::string DisplayPath(const std::string& path);

// The description of a database failure for a message: for a failure of the file itself (not
// found, not a valid path, in use, not openable, not a database) the engine's description with
// the file's path in drive form; for any other failure the error number's standard text, which
// names no table, query or statement.
std::string DealerDaoDescription(const vantor::dao::CDaoErrorInfo& info);

// Any failure for a message: a database failure as its source, "\n" and DealerDaoDescription; a
// failure of the platform as its context (a file, shown by DisplayPath) and its message; anything
// else as it describes itself.
std::string DealerErrorText(const std::exception& error);

} // namespace kvo
