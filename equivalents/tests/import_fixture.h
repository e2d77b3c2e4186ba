// Small installations for the import tests: an edition's settings in the test prefix's registry
// and a catalogue database holding only the PARTNO rows a test names.
#pragma once

#include "equivalents_import.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace equivalents::testing {

// The data folder "C:\TOVI\<P>\DATA" of a test installation, in Windows form and on disk.
std::string dataPathOf(std::string_view product);
std::filesystem::path dataFolderOf(std::string_view product);

// Writes the edition's "Data Path" and a database "<P>-01-00.MDB" in its data folder whose PARTNO
// table holds `partNumbers` (EQUIVALENT empty). Returns the database file.
std::filesystem::path installEdition(std::string_view product, const std::vector<std::string>& partNumbers);

// A PARTNO table as the catalogue's sample writes it, with the given part numbers.
void writePartnoDatabase(const std::filesystem::path& file, const std::vector<std::string>& partNumbers);

// PART_NO -> EQUIVALENT ("" for NULL) of a database file.
std::map<std::string, std::string> equivalentsIn(const std::filesystem::path& file);

// Runs one SQL statement on a database file (for fixtures that need a trigger or a lock).
void execSql(const std::filesystem::path& file, const std::string& sql);

std::string readFile(const std::filesystem::path& file);

// The "Equivalents" value of an edition, when there is one.
std::optional<unsigned> equivalentsSetting(std::string_view product);

class RecordingSink : public StatusSink {
public:
    void appendStatus(std::string_view text) override { status += text; }
    void refused(std::string_view text, std::string_view reason) override
    {
        status += text;
        reasons.emplace_back(reason);
    }
    void showProgress(int lineCount, std::string_view part, std::string_view equivalent) override
    {
        progress.push_back(std::to_string(lineCount) + " " + std::string(part) + " " + std::string(equivalent));
    }
    void lineProcessed(int lineCount) override
    {
        if (onLine)
            onLine(lineCount);
    }

    std::string status;
    std::vector<std::string> reasons; // of each refusal
    std::vector<std::string> progress;
    std::function<void(int)> onLine;
};

} // namespace equivalents::testing
