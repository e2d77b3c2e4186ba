/*
 * Locates the catalogue or notes database file in the configured folders. A wildcard pattern is
 * built from the folder and prefix, and the matches are globbed. The match that sorts last,
 * ignoring case, is chosen. While no regular file is found, the user is asked whether to retry.
 */
#include "core/database_file.h"

#include "base/error.h"
#include "base/text.h"
#include "messages/messages.h"
#include "path/path.h"

namespace kvo {

std::string DatabaseFilePattern(DatabaseKind kind, const DatabaseLocations& locations)
{
    std::string pattern = kind == DatabaseKind::Catalogue ? locations.dataPath : locations.notesPath;
    // A missing trailing backslash is added, so an empty folder yields a pattern that starts with
    // a backslash.
    if (pattern.empty() || pattern.back() != '\\')
        pattern += '\\';
    pattern += locations.prefix;
    pattern += kind == DatabaseKind::Catalogue ? "-*.MDB" : "NOTES*.MDB";
    return pattern;
}

std::optional<std::string> FindDatabaseCandidate(DatabaseKind kind, const DatabaseLocations& locations)
{
    std::vector<std::filesystem::path> matches;
    try {
        matches = vantor::globPath(DatabaseFilePattern(kind, locations));
    } catch (const vantor::Error&) {
        return std::nullopt; // an unusable or unreadable folder holds no database
    }
    std::optional<std::string> best;
    std::string bestLower;
    for (const auto& match : matches) {
        std::string lower = vantor::toLowerAscii(match.string());
        // Paths are compared lower-cased but returned in their own spelling, so "X-2.MDB" beats
        // "x-1.mdb". With no matches the result stays empty.
        if (!best || lower > bestLower) {
            best = match.string();
            bestLower = std::move(lower);
        }
    }
    return best;
}

std::optional<std::string> FindDatabaseFile(DatabaseKind kind, const DatabaseLocations& locations)
{
    for (;;) {
        const std::optional<std::string> found = FindDatabaseCandidate(kind, locations);
        std::error_code ec;
        // The error_code overload reports a failed check as false instead of throwing; a found
        // directory also leads to the message.
        if (found && std::filesystem::is_regular_file(*found, ec))
            return found;
        // With nothing found, the message names the files that were looked for.
        const auto answer = vantor::messages::messageBox(
            "CONFIGURATION ERROR - Database file " + found.value_or(DatabaseFilePattern(kind, locations)) +
                " not found.",
            {}, vantor::messages::Buttons::AbortRetryIgnore, vantor::messages::Icon::Error);
        // Abort and Ignore both end the search with no file; Retry globs the folder again.
        if (answer != vantor::messages::Answer::Retry)
            return std::nullopt;
    }
}

} // namespace kvo
