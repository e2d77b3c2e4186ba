// Finding the catalogue or notes database of an installation: the file in the configured folder
// whose name, compared in lower case, sorts last among those that match the edition's pattern.
#pragma once

#include <optional>
#include <string>

namespace kvo {

enum class DatabaseKind { Catalogue = 0, Notes = 1 };

// The folders from the settings ("Data Path", "Notes Path") and the edition's database prefix
// ("KVO" or "YRN").
struct DatabaseLocations {
    std::string dataPath;
    std::string notesPath;
    std::string prefix = "KVO";
};

// The pattern searched: the folder, "\", the prefix, then "-*.MDB" or "NOTES*.MDB".
std::string DatabaseFilePattern(DatabaseKind kind, const DatabaseLocations& locations);

// The matching file as it is named on disk, or nothing. Names are compared in lower case, but the
// file's own path is returned: a lower-cased copy would not exist on a case-sensitive disk.
std::optional<std::string> FindDatabaseCandidate(DatabaseKind kind, const DatabaseLocations& locations);

// The database file, asking Abort/Retry/Ignore while none is found. Nothing when the user does not
// retry: the program then ends with exit code 1.
std::optional<std::string> FindDatabaseFile(DatabaseKind kind, const DatabaseLocations& locations);

} // namespace kvo
