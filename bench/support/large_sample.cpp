/*
 * Finds the large sample catalogue through the sample generator, given the build folder. It then
 * runs one read-only SQLite query to find the section with the most text lines.
 */
#include "large_sample.h"

#include "sample_generator.h"

#include <sqlite3.h>

namespace bench {

std::filesystem::path largeCatalogue()
{
    return sampledata::largeSampleCatalogue(VANTOR_DEFAULT_BUILD_DIR);
}

LargestSection findLargestSection(const std::filesystem::path& catalogue)
{
    LargestSection found;
    sqlite3* db = nullptr;
    // A failed open can still allocate a handle, so it is closed before the zeroed result is
    // returned.
    if (sqlite3_open_v2(catalogue.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return found;
    }
    // Sections with equal counts have no set order, so ties may pick either. A NULL year or a
    // missing SECTION row reads as 0 or as an empty image.
    const char* sql = "SELECT T.CATALOGUE_NO, T.GROUP_NO, T.SECTION_NO, COUNT(*) AS N, "
                      "(SELECT MIN(FROM_YEAR) FROM SECTION_YEAR Y WHERE Y.CATALOGUE_NO = T.CATALOGUE_NO AND "
                      "Y.GROUP_NO = T.GROUP_NO AND Y.SECTION_NO = T.SECTION_NO), "
                      "(SELECT IMAGE_NO FROM SECTION S WHERE S.CATALOGUE_NO = T.CATALOGUE_NO AND "
                      "S.GROUP_NO = T.GROUP_NO AND S.SECTION_NO = T.SECTION_NO) "
                      "FROM TEXTLINE T GROUP BY T.CATALOGUE_NO, T.GROUP_NO, T.SECTION_NO ORDER BY N DESC LIMIT 1";
    sqlite3_stmt* statement = nullptr;
    // An empty TEXTLINE table yields no row and leaves every field zero.
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW) {
        found.catalogue = sqlite3_column_int(statement, 0);
        found.group = sqlite3_column_int(statement, 1);
        found.section = sqlite3_column_int(statement, 2);
        found.lines = sqlite3_column_int(statement, 3);
        found.year = sqlite3_column_int(statement, 4);
        if (const unsigned char* image = sqlite3_column_text(statement, 5))
            found.image = reinterpret_cast<const char*>(image);
    }
    // Both calls are harmless when the preparation failed and statement stayed null.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return found;
}

} // namespace bench
