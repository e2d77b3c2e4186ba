// The catalogue's document: the installation settings, the regional settings and the two database
// managers, opened once per process by OnNewDocument while the splash window reports the steps.
// The windows reach the splash window through OpeningProgress, so the document stays free of Qt.
#pragma once

#include "core/catalogue_database.h"
#include "core/edition.h"
#include "core/notes_database.h"

#include <filesystem>
#include <memory>
#include <string>

namespace kvo {

// What the opening reports: the splash window's text (by string id) and bar. A position of -1
// keeps the bar where it is.
class OpeningProgress {
public:
    virtual ~OpeningProgress() = default;
    virtual void setText(std::uint32_t stringId, int position) = 0;
    virtual void setPosition(int position) = 0;
    virtual void end() = 0;
};

enum class OpeningResult {
    Opened,
    Failed,        // a manager could not be made or a database did not open
    ClosingForUpdate, // a newer release is on the medium: the catalogue closes
    NoDatabaseFile,   // the user gave up looking for a database file: exit code 1
};

class CPartsDoc {
public:
    explicit CPartsDoc(Edition edition, std::filesystem::path programFolder);
    ~CPartsDoc();
    CPartsDoc(const CPartsDoc&) = delete;
    CPartsDoc& operator=(const CPartsDoc&) = delete;

    // Reads the settings, runs the release check and opens the catalogue and notes databases.
    OpeningResult OnNewDocument(OpeningProgress& progress);

    // Language (edition key, "ENG" when empty), market and its id, drive (first edition's key;
    // string 1366 for an empty market or drive).
    void ReadRegionalSettings();
    // Writes them back; false (after telling the user) when a write fails.
    bool SaveRegionalSettings() const;
    // Stores the administrator password as its hash; false (after telling the user) when the write fails.
    bool SetPassword(const std::string& password);

    Edition GetEdition() const { return m_edition; }
    const std::string& GetLanguageCode() const { return m_languageCode; }
    int GetLanguageIndex() const { return m_languageIndex; }
    const std::string& GetMarket() const { return m_market; }
    std::int32_t GetMarketId() const { return m_marketId; }
    const std::string& GetDrive() const { return m_drive; }
    CCatalogueDatabase* GetCatalogueDatabase() const { return m_catalogue.get(); }
    CNotesDatabase* GetNotesDatabase() const { return m_notes.get(); }

private:
    Edition m_edition;
    std::filesystem::path m_programFolder;
    std::string m_dataPath, m_notesPath, m_password;
    std::string m_languageCode = "ENG";
    int m_languageIndex = 0;
    std::string m_market, m_drive;
    std::int32_t m_marketId = 0;
    std::string m_engineDescription;
    short m_gearboxCode = 0;
    std::int32_t m_bodyStyles = 0;
    std::unique_ptr<CCatalogueDatabase> m_catalogue;
    std::unique_ptr<CNotesDatabase> m_notes;
};

// "MDB Date": the file's last-modification date in the user's date format, or nothing when the
// file's status cannot be read.
std::optional<std::string> DatabaseFileDate(const std::filesystem::path& file);

} // namespace kvo
