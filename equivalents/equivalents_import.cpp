/*
 * Imports equivalent part numbers from a number file into a product's catalogue database.
 * OpenDatabase locates the database through the product's registry settings, or refuses through
 * the status sink with a reason. ImportEquivalents then walks the input pairs and the open record
 * set in step, relying on both being ascending by part number, and writes each match's equivalent.
 * All updates run in one ImportTransaction, and the two log files are replaced only after it
 * commits, so a failed run leaves both the table and the logs unchanged. RunConversion calls open,
 * import and close in that order and maps the result to an outcome.
 */
#include "equivalents_import.h"

#include "base/atomic_file.h"
#include "base/error.h"
#include "base/prefix.h"
#include "base/text.h"
#include "messages/messages.h"
#include "path/path.h"
#include "registry/registry.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>

namespace equivalents {

using vantor::dao::CDaoException;

namespace {

// Caption of the message box shown for a database error during the import.
constexpr const char* kMessageCaption = "KVO equivalents import";
// Both numbers on an input line need at least this many digits, as NextNumber counts them.
// Otherwise the line is counted but neither matched nor logged.
constexpr std::size_t kMinimumDigits = 6;
// Column where pairText starts the equivalent.
constexpr std::size_t kPairColumn = 13;
// Progress is shown on every 16th line as well as on the last one.
constexpr int kProgressEvery = 16;

// Any registry error is treated the same as a missing "Data Path" value.
std::optional<std::string> readDataPath(std::string_view product)
{
    try {
        return vantor::registry::readString(vantor::HKEY_LOCAL_MACHINE, settingsKeyPath(product), "Data Path");
    } catch (const vantor::Error&) {
        return std::nullopt;
    }
}

// Why the product's settings key cannot be read; nothing when it can.
std::optional<std::string> settingsKeyMissing(std::string_view product)
{
    // Every reason names the prefix directory, so a refusal shows which installation was examined.
    const std::string where = "prefix " + vantor::prefixDir().string();
    try {
        if (vantor::registry::keyExists(vantor::HKEY_LOCAL_MACHINE, settingsKeyPath(product)))
            return std::nullopt;
        return where + ": the registry has no key HKEY_LOCAL_MACHINE\\" + settingsKeyPath(product);
    } catch (const vantor::Error& e) {
        return where + ": the registry cannot be read: " + e.what();
    }
}

// Converts a catalogue path to a native one and returns it only when something exists there. An
// empty path, a conversion error or a failed existence check all give nothing.
std::optional<std::filesystem::path> existingNative(std::string_view path)
{
    if (path.empty())
        return std::nullopt;
    try {
        auto native = vantor::nativePath(path);
        std::error_code ec;
        if (std::filesystem::exists(native, ec))
            return native;
    } catch (const vantor::Error&) {
    }
    return std::nullopt;
}

// The catalogue database in `folder` (ending in "\"): of the files matching "<P>-*-*.mdb", the one
// whose name sorts last in lower case, under its name on disk; else the folder, P and "mdb".
std::string findDatabasePath(const std::string& folder, std::string_view product)
{
    // A glob that fails is treated as having no matches.
    std::vector<std::filesystem::path> matches;
    try {
        matches = vantor::globPath(folder + std::string(product) + "-*-*.mdb");
    } catch (const vantor::Error&) {
    }
    std::string best;
    std::string bestLower;
    for (const auto& match : matches) {
        const std::string name = match.filename().string();
        const std::string lower = vantor::toLowerAscii(name);
        // Names compare case-insensitively first, and the on-disk name breaks ties. For example,
        // KVO-1-2.mdb and kvo-1-3.mdb compare as "kvo-1-2.mdb" < "kvo-1-3.mdb", so kvo-1-3.mdb is
        // chosen.
        if (best.empty() || lower > bestLower || (lower == bestLower && name > best)) {
            best = name;
            bestLower = lower;
        }
    }
    if (!best.empty())
        return folder + best;
    // With no match, this still returns a non-empty path. The caller's existence check then
    // refuses it, and because databasePath is non-empty the "no database" reason is chosen.
    return folder + std::string(product) + "mdb";
}

// "<part>", blanks up to column 13, "<equivalent>".
std::string pairText(std::string_view part, std::string_view equivalent)
{
    std::string text(part);
    // A 7-character part gets 6 blanks, so the equivalent starts at index 13. A part of 13 or more
    // characters gets no padding and runs straight into the equivalent.
    if (part.size() < kPairColumn)
        text.append(kPairColumn - part.size(), ' ');
    text += equivalent;
    return text;
}

// One of the two log files of the data folder. Its text is kept until the import's updates are
// saved and only then replaces the file (through a temporary renamed over it): an import that
// fails, is refused a lock or is killed leaves the previous run's log as it was.
class LogFile {
public:
    // A path that cannot be converted throws CFileException here, before any database work starts.
    explicit LogFile(std::string name) : m_name(std::move(name))
    {
        try {
            m_native = vantor::nativePath(m_name);
        } catch (const vantor::Error& e) {
            throw CFileException(CFileException::badPath, m_name, e.message());
        }
    }

    // Writing only buffers the text; nothing reaches the disk until save.
    void write(std::string_view text) { m_text += text; }

    // Replaces the file with the text written. False when it could not be written.
    bool save() const
    {
        try {
            vantor::writeFileAtomically(m_native, m_text);
            return true;
        } catch (const vantor::Error&) {
            return false;
        }
    }

    // The folder must take the file: a folder that cannot be written is refused before the
    // import, as creating the file refused it.
    void checkWritable() const
    {
        // The checks run in order: the folder exists, it is a folder, and it can be written and
        // searched. Last, the log name must not hold a non-regular entry. lstat does not follow
        // symbolic links, so a link at the log's name is refused. A log file that does not yet
        // exist passes.
        const std::filesystem::path folder = m_native.parent_path();
        struct stat st {};
        if (::stat(folder.c_str(), &st) != 0)
            throw CFileException(fileExceptionCause(errno), m_name, std::strerror(errno));
        if (!S_ISDIR(st.st_mode))
            throw CFileException(CFileException::badPath, m_name, "not a folder");
        if (::access(folder.c_str(), W_OK | X_OK) != 0)
            throw CFileException(fileExceptionCause(errno), m_name, std::strerror(errno));
        if (::lstat(m_native.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
            throw CFileException(CFileException::accessDenied, m_name, "not a regular file");
    }

private:
    std::string m_name;
    std::filesystem::path m_native;
    std::string m_text;
};

// Another connection holds the database (the catalogue, or an import elsewhere): BUSY or LOCKED.
class DatabaseLocked : public std::runtime_error {
public:
    // Thrown only by ImportTransaction, and caught inside ImportEquivalents, which turns it into
    // the lock message.
    DatabaseLocked() : std::runtime_error("database locked") {}
};

bool isLockFailure(int rc)
{
    // Masking to the low byte takes the primary result code, so extended BUSY or LOCKED codes also
    // count as lock failures.
    return (rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_LOCKED;
}

// All updates of one import as one transaction on the database's connection: a failure, or the
// process ending, before commit() leaves the table as it was. Throws DatabaseLocked when another
// connection keeps it from starting or from committing.
class ImportTransaction {
public:
    explicit ImportTransaction(sqlite3* db) : m_db(db)
    {
        // BEGIN IMMEDIATE takes the write lock at once, so a database held elsewhere fails here,
        // before any record is read or changed, instead of at the first update.
        const int rc = sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        if (isLockFailure(rc))
            throw DatabaseLocked();
        if (rc != SQLITE_OK)
            vantor::dao::throwSqliteError(m_db, rc, "DAO.Database", "BEGIN IMMEDIATE");
        m_open = true;
    }
    ~ImportTransaction()
    {
        // The ROLLBACK result is ignored. The destructor rolls back on every exit without a
        // successful commit, including exceptions.
        if (m_open)
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    ImportTransaction(const ImportTransaction&) = delete;
    ImportTransaction& operator=(const ImportTransaction&) = delete;

    void commit()
    {
        const int rc = sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
        if (isLockFailure(rc))
            throw DatabaseLocked();
        if (rc != SQLITE_OK)
            vantor::dao::throwSqliteError(m_db, rc, "DAO.Database", "COMMIT");
        // m_open is cleared only after COMMIT succeeds, so a commit that throws still leaves the
        // destructor to roll back.
        m_open = false;
    }

private:
    sqlite3* m_db;
    bool m_open = false;
};

std::string lockText(std::string_view product)
{
    const std::string p(product);
    // Shared by OpenDatabase's refusal and ImportEquivalents' lock failures, so both report a held
    // database with the same text.
    return "Unable to Lock database\r\nExit " + p +
           " program before running this utility.\r\n  (This utiltity can only be used with a local database.)";
}

} // namespace

std::string settingsKeyPath(std::string_view product)
{
    // For example, product KVO gives SOFTWARE\Vantor\KVO\Settings, always read under
    // HKEY_LOCAL_MACHINE.
    return "SOFTWARE\\Vantor\\" + std::string(product) + "\\Settings";
}

bool EquivalentsImport::OpenDatabase(std::string_view product)
{
    const std::string p(product);
    // Any set left open by an earlier call is closed first, so a refusal below leaves nothing
    // open.
    m_set.CloseWithDatabase();
    // A missing settings key is checked before the data path, so a machine without the product
    // gets the "no installation" text rather than the "problem with installation" text.
    if (const auto missing = settingsKeyMissing(product)) {
        m_sink.refused("There is no " + p + " installation on this machine.\r\nInstall KVO before using this utility.",
                       *missing);
        return false;
    }
    const std::optional<std::string> dataPath = readDataPath(product);
    std::string folder = dataPath.value_or(std::string());
    std::optional<std::filesystem::path> folderNative = existingNative(folder);
    std::optional<std::filesystem::path> databaseNative;
    std::string databasePath;
    std::error_code ec;
    // The database is searched only when the data path exists and is a folder; otherwise
    // databasePath stays empty. The trailing backslash is added only when it is absent.
    if (folderNative && std::filesystem::is_directory(*folderNative, ec)) {
        if (!folder.ends_with('\\'))
            folder += '\\';
        databasePath = findDatabasePath(folder, product);
        databaseNative = existingNative(databasePath);
    }
    if (!databaseNative) {
        const std::string prefix = "prefix " + vantor::prefixDir().string() + ": ";
        // The reason is chosen in order: no "Data Path" value, then a data path that is not an
        // existing folder (databasePath still empty), otherwise a folder without a matching
        // database.
        const std::string reason =
            !dataPath ? prefix + "HKEY_LOCAL_MACHINE\\" + settingsKeyPath(product) + " has no \"Data Path\""
            : databasePath.empty() ? prefix + "the data path " + *dataPath + " is not a folder"
                                   : prefix + "no database " + databasePath + " (" + p + "-*-*.mdb) in the data path";
        m_sink.refused("There is a problem with " + p + " installation on this machine.\r\nre-install " + p +
                           " before using this utility.",
                       reason);
        return false;
    }
    struct stat st {};
    // Only the owner's write bit is examined. If stat fails, this check is skipped and the open is
    // left to fail.
    if (::stat(databaseNative->c_str(), &st) == 0 && (st.st_mode & S_IWUSR) == 0) {
        m_sink.refused("Unable to proceed\r\n" + p + "Database is marked READ_ONLY.",
                       databaseNative->string() + ": the owner has no write permission");
        return false;
    }
    m_set.m_strDBName = databasePath;
    std::string failed;
    // This default reason covers an open that succeeds but gives no right to update. An exception
    // from Open replaces both texts.
    std::string reason = databaseNative->string() + ": another program holds it";
    try {
        m_set.Open();
    } catch (const vantor::Error& e) {
        failed = "Failed to open database " + databasePath + ".\r\n";
        reason = databaseNative->string() + ": " + e.what();
    }
    // A refused open closes the set and its database again before reporting.
    if (!failed.empty() || !m_set.CanUpdate()) {
        m_set.CloseWithDatabase();
        m_sink.refused(failed + lockText(product), reason);
        return false;
    }
    return true;
}

ImportResult EquivalentsImport::ImportEquivalents(std::string_view product, CNumberFile& input,
                                                  std::string_view inputName, bool log, const std::atomic<bool>& cancel)
{
    // The data path is read again here. When it is missing, the log names become
    // "\NewQRTNumbers.txt" and "\NotQRTNumbers.txt".
    const std::string dataPath = readDataPath(product).value_or(std::string());
    LogFile newNumbers(dataPath + "\\NewQRTNumbers.txt");
    LogFile notMatched(dataPath + "\\NotQRTNumbers.txt");
    // Both log folders are checked before the lock is taken, so an unwritable folder throws
    // CFileException out of this method with no transaction started.
    newNumbers.checkWritable();
    notMatched.checkWritable();
    // The write lock first: a database another program holds is refused as the open refuses it,
    // before anything is started.
    std::optional<ImportTransaction> transaction;
    try {
        // Until this succeeds, nothing has been written to the status.
        transaction.emplace(m_set.database().handle());
    } catch (const DatabaseLocked&) {
        m_sink.appendStatus(lockText(product));
        return ImportResult::Failed;
    }
    if (log)
        newNumbers.write("The following part numbers have been updated:\n");
    m_sink.appendStatus("Importing Equivalents from " + std::string(inputName) + "..\r\n");
    // importStarted is paired with importEnded by EndNotice's destructor, on every return and
    // every exception that follows.
    m_sink.importStarted();
    struct EndNotice {
        StatusSink& sink;
        ~EndNotice() { sink.importEnded(); }
    } endNotice{m_sink};

    int lines = 0;
    int updates = 0;
    bool completed = false;
    try {
        std::string previous, part, equivalent;
        bool inputEnded = false;
        do {
            // Both numbers of the current line are read before either is checked.
            const std::size_t partDigits = input.NextNumber(part);
            const std::size_t equivalentDigits = input.NextNumber(equivalent);
            if (partDigits >= kMinimumDigits && equivalentDigits >= kMinimumDigits) {
                // An out-of-order part is reported but does not advance the set, so it can match
                // only the record the set is on. previous is still set to it below, so the next
                // pair is compared with this lower value.
                if (part < previous) {
                    const std::string text = "\r\nError - equivalent pair out of order - " + part + ".";
                    m_sink.appendStatus(text);
                    if (log)
                        notMatched.write(text + "\r\n");
                } else {
                    // Records passed over without a pair are logged as unmatched.
                    while (!m_set.IsEOF() && m_set.m_PART_NO < part) {
                        if (log)
                            notMatched.write(m_set.m_PART_NO + "\tNo matching equivalents partnumber\r\n");
                        m_set.MoveNext();
                    }
                }
                previous = part;
                // After a match the set moves on. A second pair with the same part number then
                // meets the next record and is logged as not in the database.
                if (!m_set.IsEOF() && m_set.m_PART_NO == part) {
                    if (log)
                        newNumbers.write(pairText(part, equivalent) + "\r\n");
                    m_set.Edit();
                    m_set.m_EQUIVALENT = equivalent;
                    m_set.Update();
                    m_set.MoveNext();
                    ++updates;
                } else if (log) {
                    notMatched.write(pairText(part, equivalent) + "\t is not in the Database\r\n");
                }
            }
            ++lines;
            m_sink.lineProcessed(lines);
            // The import completes when the input has no further line or the set has no records
            // left, whichever comes first. Cancellation is checked only after a line, so at least
            // one line is always processed.
            inputEnded = !input.NextLine();
            if (inputEnded || m_set.IsEOF()) {
                m_sink.showProgress(lines, part, equivalent);
                m_sink.appendStatus("\r\nImport complete - " + std::to_string(updates) + " number pairs on " +
                                    std::to_string(lines) + " lines.\r\n");
                completed = true;
            } else if (lines % kProgressEvery == 0) {
                m_sink.showProgress(lines, part, equivalent);
            }
        } while (!completed && !cancel.load());

        // The set ran out first while logging is on. Because NextLine returned true, the current
        // line has not been read yet, so the do-while logs it before asking for another.
        if (completed && log && !inputEnded) {
            // The table ended first: the line already read and the rest were never matched.
            do {
                input.NextNumber(part);
                input.NextNumber(equivalent);
                notMatched.write(pairText(part, equivalent) + "\t is not in the Database\r\n");
            } while (input.NextLine());
        }
        // A cancelled import also commits, which keeps the rows updated so far.
        transaction->commit();
    } catch (const DatabaseLocked&) {
        // Resetting rolls back at once, before the failure message is written.
        transaction.reset();
        m_sink.appendStatus("\r\n" + lockText(product) + "\r\nImport failed - no changes were saved.\r\n");
        return ImportResult::Failed;
    } catch (const CFileException&) {
        transaction.reset();
        m_sink.appendStatus("\r\nImport failed - no changes were saved.\r\n");
        // The file error is rethrown to the caller after the rollback. The logs are not saved.
        throw;
    } catch (const vantor::Error& e) {
        transaction.reset();
        // A DAO error with one of the two lock codes is reported like a refused lock; any other
        // error shows a message box.
        const auto* dao = dynamic_cast<const CDaoException*>(&e);
        if (dao && (dao->m_pErrorInfo->m_lErrorCode == vantor::dao::kDaoLocked ||
                    dao->m_pErrorInfo->m_lErrorCode == vantor::dao::kDaoLockedByUser)) {
            // An update that found the database held: as a refused lock.
            m_sink.appendStatus("\r\n" + lockText(product) + "\r\nImport failed - no changes were saved.\r\n");
            return ImportResult::Failed;
        }
        std::string text = e.message();
        if (dao)
            text = dao->m_pErrorInfo->m_strDescription;
        if (!e.context().empty())
            text += "\n(" + e.context() + ")";
        // The message box also names the database path, so the dealer sees which file failed.
        vantor::messages::messageBox(text + "\n\n" + databasePath(), kMessageCaption, vantor::messages::Buttons::Ok,
                                     vantor::messages::Icon::Error);
        m_sink.appendStatus("\r\nImport failed - no changes were saved.\r\n");
        return ImportResult::Failed;
    }

    // The updates are saved: the logs tell what this run did.
    const bool newSaved = newNumbers.save();
    // Both saves run even if the first one fails, because their results are combined only
    // afterwards.
    const bool notSaved = notMatched.save();
    const bool logsWritten = newSaved && notSaved;
    if (!logsWritten)
        m_sink.appendStatus("\r\nERROR - Unable to write the log files in " + dataPath + ".");
    // A cancelled run has saved its logs, but it writes no registry value and returns Cancelled
    // whatever the log result was.
    if (!completed) {
        m_sink.appendStatus("\r\nImport cancelled by user after " + std::to_string(updates) + " items.");
        return ImportResult::Cancelled;
    }
    try {
        // The "Equivalents" value 1 marks a completed import. A failure to write it is reported in
        // the status but does not change the result.
        vantor::registry::writeDword(vantor::HKEY_LOCAL_MACHINE, settingsKeyPath(product), "Equivalents", 1);
    } catch (const vantor::Error&) {
        m_sink.appendStatus("\r\nERROR - Unable to create Registry key.");
    }
    return logsWritten ? ImportResult::Completed : ImportResult::CompletedWithoutLogs;
}

ConversionOutcome RunConversion(std::string_view product, const std::string& inputFile, bool log,
                                const std::atomic<bool>& cancel, StatusSink& sink)
{
    // The input file is opened before the status header is shown and before the database is looked
    // up.
    CNumberFile input(inputFile);
    sink.appendStatus("\r\n" + std::string(product) + " Conversion \r\n");
    EquivalentsImport import(sink);
    if (!import.OpenDatabase(product))
        return ConversionOutcome::Refused;
    const ImportResult result = import.ImportEquivalents(product, input, inputFile, log, cancel);
    import.Close();
    // CompletedWithoutLogs maps to LogsNotWritten. Failed, and any value the switch does not name,
    // falls through to Failed.
    switch (result) {
    case ImportResult::Completed: return ConversionOutcome::Completed;
    case ImportResult::CompletedWithoutLogs: return ConversionOutcome::LogsNotWritten;
    case ImportResult::Cancelled: return ConversionOutcome::Cancelled;
    case ImportResult::Failed: break;
    }
    return ConversionOutcome::Failed;
}

} // namespace equivalents
