/*
 * Opens one edition's catalogue and notes databases for the document and keeps its regional
 * settings in the registry. BeginCatalogueOpen may start the catalogue open ahead of time, and
 * OnNewDocument takes that open or makes its own. Settings are read from the edition's key, or
 * from the first edition's key, which holds market, drive and password. The catalogue is opened,
 * switched to the default language when needed and filtered, then the notes database is opened.
 */
#include "core/parts_doc.h"

#include "core/app_settings.h"
#include "core/database_file.h"
#include "core/date_format.h"
#include "core/language_library.h"
#include "core/language_table.h"
#include "core/language_texts.h"
#include "core/release_check.h"
#include "core/settings.h"
#include "base/error.h"
#include "path/path.h"
#include "resources/string_ids.h"

#include <ctime>
#include <system_error>
#include <sys/stat.h>

namespace kvo {

namespace {

// Reads from the edition's own settings key. sharedSetting below reads the first edition's key.
std::string editionSetting(Edition edition, std::string_view name)
{
    return GetRegistryString(vantor::HKEY_LOCAL_MACHINE, Traits(edition).settingsKey, name);
}

std::string sharedSetting(std::string_view name)
{
    return GetRegistryString(vantor::HKEY_LOCAL_MACHINE, kFirstEditionSettingsKey, name);
}

// The language the edition's settings name, "ENG" when they name none.
std::string storedLanguageCode(Edition edition)
{
    std::string code = editionSetting(edition, "Language");
    return code.empty() ? "ENG" : code;
}

} // namespace

// The file's modification time as a local date. Nullopt when stat or the local-time conversion
// fails.
std::optional<std::string> DatabaseFileDate(const std::filesystem::path& file)
{
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0)
        return std::nullopt;
    std::tm local{};
    if (!::localtime_r(&st.st_mtime, &local))
        return std::nullopt;
    // The date alone, as the language writes it (the language is loaded before the catalogue opens).
    return FormatShortDate({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday});
}

namespace {

int localYear()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    return local.tm_year + 1900;
}

} // namespace

// The current year is taken once, when the document is built.
CPartsDoc::CPartsDoc(Edition edition, std::filesystem::path programFolder)
    : m_edition(edition), m_programFolder(std::move(programFolder)), m_currentYear(localYear()),
      m_databasePrefix(Traits(edition).name)
{}

CPartsDoc::~CPartsDoc()
{
    // The clipboard is cleared before the databases close.
    ClearClipboard();
    if (m_catalogue)
        m_catalogue->CloseAll();
    if (m_notes)
        m_notes->Close();
}

void CPartsDoc::ReadRegionalSettings()
{
    m_languageCode = storedLanguageCode(m_edition);
    m_languageIndex = LanguageIndexFromCode(m_languageCode);
    m_market = sharedSetting("Market Code");
    if (m_market.empty())
        m_market = LoadString(vantor::resources::ids::kAllDrivesAndMarkets);
    // Reset first, so a value from an earlier read does not survive a missing or unreadable entry.
    m_marketId = 0;
    try {
        if (auto id =
                vantor::registry::readDword(vantor::HKEY_LOCAL_MACHINE, kFirstEditionSettingsKey, "Market Code ID"))
            m_marketId = static_cast<std::int32_t>(*id);
    } catch (const vantor::Error&) {
    }
    m_drive = StoredDrive();
}

bool WriteRegionalSettings(Edition edition, const std::string& languageCode, const std::string& market,
                           std::int32_t marketId, const std::string& drive)
{
    // Each write is attempted while the array is built, in order, before any result is checked. A
    // failure stops none of the others.
    const std::pair<bool, const char*> writes[] = {
        {SetRegistryString(vantor::HKEY_LOCAL_MACHINE, Traits(edition).settingsKey, "Language", languageCode),
         "Language"},
        {SetRegistryString(vantor::HKEY_LOCAL_MACHINE, kFirstEditionSettingsKey, "Market Code", market), "Market Code"},
        {SetRegistryDword(vantor::HKEY_LOCAL_MACHINE, kFirstEditionSettingsKey, "Market Code ID", marketId),
         "Market Code ID"},
        {SetRegistryString(vantor::HKEY_LOCAL_MACHINE, kFirstEditionSettingsKey, "Drive", drive), "Drive"},
    };
    for (const auto& [ok, name] : writes) {
        // Only the first failed name is reported.
        if (!ok) {
            ReportSettingNotSaved(name);
            return false;
        }
    }
    return true;
}

bool CPartsDoc::SaveRegionalSettings() const
{
    return WriteRegionalSettings(m_edition, m_languageCode, m_market, m_marketId, m_drive);
}

bool CPartsDoc::SetPassword(const std::string& password)
{
    if (!StorePassword(password)) {
        ReportSettingNotSaved("Password");
        return false;
    }
    // m_password is read back from the registry, not copied from the argument, so it holds what
    // was stored.
    m_password = GetRegistryString(vantor::HKEY_LOCAL_MACHINE, kFirstEditionSettingsKey, "Password");
    return true;
}

DatabaseLocations CPartsDoc::databaseLocations() const
{
    return DatabaseLocations{m_dataPath, m_notesPath, m_databasePrefix};
}

void CPartsDoc::BeginCatalogueOpen()
{
    // No-op when the catalogue is already open or an open is already running.
    if (m_catalogue || m_catalogueAhead)
        return;
    // The paths come straight from the settings, because m_dataPath and m_notesPath are only read
    // in OnNewDocument.
    const DatabaseLocations locations{editionSetting(m_edition, "Data Path"), editionSetting(m_edition, "Notes Path"),
                                      m_databasePrefix};
    const auto file = FindDatabaseCandidate(DatabaseKind::Catalogue, locations);
    std::error_code error;
    if (!file || !std::filesystem::is_regular_file(*file, error))
        return;
    const int languageIndex = LanguageIndexFromCode(storedLanguageCode(m_edition));
    try {
        m_catalogueAhead = std::make_unique<CatalogueOpenAhead>(*file, LanguageDbNumber(languageIndex),
                                                                std::string(Traits(m_edition).settingsKey));
    } catch (const std::system_error&) {
        // No thread: OnNewDocument opens the catalogue itself.
    }
}

OpeningResult CPartsDoc::OnNewDocument(OpeningProgress& progress)
{
    // Whatever way this open ends, an open started ahead is taken or closed by then.
    const std::unique_ptr<CatalogueOpenAhead> ahead = std::move(m_catalogueAhead);
    ClearClipboard();
    m_dataPath = editionSetting(m_edition, "Data Path");
    m_notesPath = editionSetting(m_edition, "Notes Path");
    m_password = sharedSetting("Password");
    ReadRegionalSettings();

    // An update in progress ends the open before any database is touched.
    if (CheckRelease(m_edition, m_programFolder) == ReleaseCheck::Closing)
        return OpeningResult::ClosingForUpdate;

    const DatabaseLocations locations = databaseLocations();
    if (!m_catalogue) {
        progress.setText(vantor::resources::ids::kSplashOpeningCatalogue, 5);
        const auto showProgress = [&progress](int percent) { progress.setPosition(OpenProgressToSplash(percent)); };
        const auto newCatalogue = [this] {
            m_catalogue = std::make_unique<CCatalogueDatabase>();
            m_catalogue->SetSettingsKey(std::string(Traits(m_edition).settingsKey));
        };
        newCatalogue();
        auto file = FindDatabaseFile(DatabaseKind::Catalogue, locations);
        if (!file)
            return OpeningResult::NoDatabaseFile;
        // The open started ahead when it is this one; one that is not lets go of the file here.
        bool opened = false;
        // take gives back a database only when the early open matches this file. Otherwise the
        // early open is dropped and its file released.
        if (ahead)
            if (auto database = ahead->take(*file, LanguageDbNumber(m_languageIndex), showProgress)) {
                m_catalogue = std::move(database);
                opened = true;
            }
        // A stored language that the database has no texts for starts the default language
        // instead (and is stored in its place), so that the next start opens normally.
        if (m_languageIndex > 0 && !m_catalogue->HoldsLanguage(*file, LanguageDbNumber(m_languageIndex))) {
            WarnLanguage(LanguageNotHeldMessage(m_languageIndex, 0, true));
            m_languageIndex = 0;
            m_languageCode = LanguageCodeFromIndex(0);
            LoadLanguageByIndex(0);
            SaveRegionalSettings();
        }
        const int languageNumber = LanguageDbNumber(m_languageIndex);
        // An early open in the language that was given up is replaced by a new object, and the old
        // object is freed so the file is free.
        if (opened && m_catalogue->GetLanguageNumber() != languageNumber) {
            // Its sets are of the language given up; the new object's open finds the file free.
            newCatalogue();
            opened = false;
        }
        // Without a usable early open, the catalogue is opened now. A failure clears m_catalogue.
        if (!opened && !m_catalogue->OpenCatalogue(*file, languageNumber, showProgress)) {
            progress.setText(vantor::resources::ids::kSplashCannotOpenDatabase, -1);
            progress.end();
            m_catalogue.reset();
            return OpeningResult::Failed;
        }
        try {
            // The file's date is stored under "MDB Date". Registry errors are ignored, because the
            // catalogue is already open.
            if (auto date = DatabaseFileDate(vantor::nativePath(*file)))
                SetRegistryString(vantor::HKEY_LOCAL_MACHINE, Traits(m_edition).settingsKey, "MDB Date", *date);
        } catch (const vantor::Error&) {
        }
        // The filters come from the regional settings and document fields read above.
        m_catalogue->SetDriveFilter(m_drive);
        m_catalogue->SetMarketFilter(static_cast<short>(m_marketId));
        m_catalogue->SetEngineFilter(m_engineDescription);
        m_catalogue->SetGearboxFilter(m_gearboxCode);
        m_catalogue->SetBodyStyleFilter(m_bodyStyles);
        m_catalogue->m_filterOn = 1;
    }
    if (!m_notes) {
        progress.setText(vantor::resources::ids::kSplashOpeningNotes, -1);
        m_notes = std::make_unique<CNotesDatabase>();
        auto file = FindDatabaseFile(DatabaseKind::Notes, locations);
        if (!file)
            return OpeningResult::NoDatabaseFile;
        // Open shows its own error message. On failure m_notes is cleared, but the catalogue stays
        // open.
        if (!m_notes->Open(*file)) {
            progress.setText(vantor::resources::ids::kSplashCannotOpenDatabase, -1);
            m_notes.reset();
            return OpeningResult::Failed;
        }
        progress.setPosition(80);
    }
    return OpeningResult::Opened;
}

} // namespace kvo
