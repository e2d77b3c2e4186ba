// A loadable module for the sqlite3 command-line shell (".load jet_functions_ext") that gives it
// the Jet functions and the NOCASE collation the catalogue registers on its connections, so the
// shell can run the catalogue's statements as they stand. The shell and this module share the
// system's libsqlite3, so the module calls it directly rather than through an API table.
#include "dao/jet_functions.h"

#include <sqlite3.h>

#include <exception>

extern "C" __attribute__((visibility("default"))) int sqlite3_jetfunctionsext_init(sqlite3* db, char** error,
                                                                                   const void* /*api*/)
{
    try {
        vantor::dao::registerJetFunctions(db);
        return SQLITE_OK;
    } catch (const std::exception& e) {
        *error = sqlite3_mprintf("%s", e.what());
        return SQLITE_ERROR;
    }
}
