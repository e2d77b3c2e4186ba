// Importing equivalent part numbers: finding and checking an edition's catalogue database, and
// merging a sorted file of part-number pairs into PARTNO.EQUIVALENT in one pass, with the status
// texts the user reads, the two log files in the data folder and the "Equivalents" setting.
//
// No windows here: the dialog and the command-line program both drive this through a StatusSink.
#pragma once

#include "number_file.h"
#include "partno_set.h"

#include <atomic>
#include <string>
#include <string_view>

namespace equivalents {

// The settings key of an edition ("KVO" or "YRN") under HKEY_LOCAL_MACHINE.
std::string settingsKeyPath(std::string_view product);

// Where the import's texts and progress go.
class StatusSink {
public:
    virtual ~StatusSink() = default;
    // Text appended to the status, byte for byte (lines end in CR LF).
    virtual void appendStatus(std::string_view text) = 0;
    // A database that is refused: the status text, and the reason it does not give (the prefix,
    // key or file concerned and what is wrong with it). The dialog shows the text alone.
    virtual void refused(std::string_view text, std::string_view /*reason*/) { appendStatus(text); }
    // The line count and the pair last read: every 16th line and when the import completes.
    virtual void showProgress(int /*lineCount*/, std::string_view /*partNumber*/, std::string_view /*equivalent*/) {}
    // After each line is counted: a window dispatches its pending events here, so that a cancel
    // can be asked for.
    virtual void lineProcessed(int /*lineCount*/) {}
    // Around the merge of one import (after "Importing Equivalents from"; at its end, whatever the
    // outcome): a window offers "Cancel" in between and "Close" after.
    virtual void importStarted() {}
    virtual void importEnded() {}
};

enum class ImportResult {
    Completed,            // the input or the table was worked through; "Equivalents" written
    CompletedWithoutLogs, // as Completed, but a log file could not be written (the status says so)
    Cancelled,            // stopped on request; the rows updated so far are kept
    Failed,               // a database error: nothing of this import was saved
};

// One edition's database, checked and opened for an import.
class EquivalentsImport {
public:
    explicit EquivalentsImport(StatusSink& sink) : m_sink(sink) {}

    // Finds the edition's database through its "Data Path", refuses it when it is read-only or
    // cannot be opened for update (the catalogue holds it open), and opens the PARTNO set.
    // Every refusal appends its message to the status; false then, and nothing is open.
    bool OpenDatabase(std::string_view product);

    // Merges `input` (whose first line is read) into the open set. `inputName` is the file name
    // as the user gave it. The updates are one transaction, committed when the import completes
    // or is cancelled and rolled back on any failure. A read error of the input rolls back and
    // throws the CFileException on.
    ImportResult ImportEquivalents(std::string_view product, CNumberFile& input, std::string_view inputName, bool log,
                                   const std::atomic<bool>& cancel);

    // Closes the set and its database (harmless when closed).
    void Close() { m_set.CloseWithDatabase(); }

    bool isOpen() const { return m_set.IsOpen(); }
    // The database path OpenDatabase found, as the messages show it.
    const std::string& databasePath() const { return m_set.m_strDBName; }

private:
    StatusSink& m_sink;
    CPartnoSet m_set;
};

// LogsNotWritten: the import completed and was saved, but its log files could not be written.
enum class ConversionOutcome { Completed, LogsNotWritten, Cancelled, Refused, Failed };

// One conversion as "Convert" runs it for an edition: opens the input file (throwing
// CFileException when it cannot be opened, before anything is appended), appends
// "\r\n<P> Conversion \r\n", checks and opens the database and imports. A refused database
// stops there with its message.
ConversionOutcome RunConversion(std::string_view product, const std::string& inputFile, bool log,
                                const std::atomic<bool>& cancel, StatusSink& sink);

} // namespace equivalents
