// The catalogue's document: the state every page shares (the chosen vehicle, section and page, the
// vehicle filters, the interface language, the password, the two database managers and a line
// buffer for copy, cut, paste and undo of part lines). Opened once per process by OnNewDocument
// while the splash window reports the steps. Every change of vehicle or section is published as
// the suite's context items. The windows come in through the small interfaces of
// document_services.h, so the document stays free of Qt.
#pragma once

#include "core/archive.h"
#include "core/catalogue_database.h"
#include "core/catalogue_open_ahead.h"
#include "core/database_file.h"
#include "core/document_services.h"
#include "core/edition.h"
#include "core/notes_database.h"
#include "core/textline.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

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
    Failed,           // a manager could not be made or a database did not open
    ClosingForUpdate, // a newer release is on the medium: the catalogue closes
    NoDatabaseFile,   // the user gave up looking for a database file: exit code 1
};

// "Language" to the edition's settings key; "Market Code", "Market Code ID" and "Drive" to the
// first edition's key. False (after telling the user) when a write fails.
bool WriteRegionalSettings(Edition edition, const std::string& languageCode, const std::string& market,
                           std::int32_t marketId, const std::string& drive);

// The message when the catalogue cannot be shown in a language: which one, why, and the language
// the catalogue keeps or starts in (display names from the running bundle).
std::string LanguageNotHeldMessage(int missingIndex, int keptIndex, bool starting);
std::string LanguageNotOpenedMessage(int failedIndex, int keptIndex);
// Shows such a message (warning icon, OK button).
void WarnLanguage(const std::string& text);

class CPartsDoc {
public:
    explicit CPartsDoc(Edition edition, std::filesystem::path programFolder);
    ~CPartsDoc();
    CPartsDoc(const CPartsDoc&) = delete;
    CPartsDoc& operator=(const CPartsDoc&) = delete;

    // Reads the settings, runs the release check and opens the catalogue and notes databases.
    OpeningResult OnNewDocument(OpeningProgress& progress);
    // Starts the catalogue database's open on a thread of its own, with the file and language the
    // settings give now, while the caller goes on (making the windows). OnNewDocument takes that
    // open when it opens the same file in the same language, and else closes it first. Nothing is
    // started when the file is not there or the catalogue is open already.
    void BeginCatalogueOpen();

    // Language (edition key, "ENG" when empty), market and its id, drive (first edition's key;
    // string 1366 for an empty market or drive).
    void ReadRegionalSettings();
    // Writes them back; false (after telling the user) when a write fails.
    bool SaveRegionalSettings() const;
    // Stores the administrator password as its hash; false (after telling the user) when the write fails.
    bool SetPassword(const std::string& password);

    // The windows and services the document works through; each may be null (nothing is
    // published, copied, shown or decoded through a missing one). The document owns none.
    void SetContextItems(IContextItems* items) { m_context = items; }
    void SetClipboard(IClipboard* clipboard) { m_clipboard = clipboard; }
    void SetFrame(IDocumentFrame* frame) { m_frame = frame; }
    void SetVinDecoderFactory(VinDecoderFactory factory) { m_vinDecoderFactory = std::move(factory); }
    void SetViews(IDocumentViews* views) { m_views = views; }
    // The pages publish their own choices (a model before it is applied, the shown group and
    // section) through the same context items; nothing happens without them.
    void SetContextItem(const std::string& item, const std::string& value) { setContextItem(item, value); }
    void RemoveContextItem(const std::string& item) { removeContextItem(item); }
    // The main frame's status bar shows the new vehicle or section (nothing without a frame).
    void UpdateStatusBar()
    {
        if (m_frame)
            m_frame->UpdateStatusBar();
    }
    // The folder of the program's side files (model information, pictures).
    const std::filesystem::path& GetProgramFolder() const { return m_programFolder; }

    // Navigation; each publishes and removes the context items of the vehicle or section.
    void SetVehicle(std::int16_t model, std::int16_t modelYear, const std::string& modelName, std::int16_t variant,
                    const std::string& variantText);
    void SetVin(const std::string& chassisNumber);
    void SetSection(std::int16_t group, const std::string& groupName, const std::string& groupCode,
                    std::int16_t section, const std::string& sectionText1, const std::string& sectionText2,
                    const std::string& pageText);
    void ClearSection();
    // Finds a part number (the second edition searches its catalogue 5): in the group, else in any
    // group, or, when equivalents are shown, as its equivalent; a found line goes to the views
    // with kHintGotoObject. False when it was not found.
    bool GoToPartNumber(std::int16_t catalogue, std::int16_t modelYear, std::int16_t group,
                        const std::string& partNumber);
    // No vehicle or section; the filters back to the settings' market and drive.
    void ResetVehicle();
    // The chassis number and the filters that came with the vehicle go (engine, gearbox and body
    // styles none, market and drive those of the settings); the vehicle itself stays. A vehicle
    // chosen in place of another must not keep the other car's filters.
    void ForgetVehicleFilters();
    // The catalogue database's variant filter for the vehicle just chosen, as every way of choosing
    // one sets it: none for a vehicle of the first edition; for an exchange-part vehicle and in the
    // second edition, whose lines name the models they fit, the catalogue's own name of the model
    // (the model list's entry, not a name the model map knows it by).
    void ApplyVariantFilter(const std::string& catalogueModelName);

    // Reloads the bundle of the language index, rebuilds the view and reopens the catalogue in
    // the database language of the index; false (after telling the user) when a step fails. A
    // language whose texts the catalogue database does not hold is refused before anything
    // changes; a reopen that fails goes back to the language the document had.
    bool SwitchLanguage(int languageIndex, bool refresh);

    // Line buffer and clipboard. The lines stay owned by the buffer.
    bool CopyLine(const CKVOTextline& line, bool partNumberOnly, bool replace);
    bool CutLine(const CKVOTextline& line, bool partNumberOnly);
    // Empties the line buffer, and the system clipboard while it still holds the text this
    // document put there (what other programs copied stays).
    void ClearClipboard();
    const CKVOTextline* GetFirstPasteLine();
    const CKVOTextline* GetNextPasteLine();
    const CKVOTextline* GetFirstUndoLine();
    const CKVOTextline* GetNextUndoLine();
    bool CopyTextToClipboard(const std::string& text, bool replace);
    enum LineBufferMode : std::int32_t { None = 0, Copy = 1, Cut = 2, Paste = 3 };
    std::int32_t GetLineBufferMode() const { return m_lineBufferMode; }
    void SetLineBufferMode(std::int32_t mode) { m_lineBufferMode = mode; }
    std::size_t GetLineBufferSize() const { return m_lineBuffer.size(); }

    // The stored-vehicle line of the current filters, and its reverse. Every text field is quoted
    // with embedded quotes doubled; lines of older versions (only the engine description quoted)
    // read as well. A line of fewer than nine fields is ignored.
    std::string FormatVehicleSettings() const;
    void ApplyVehicleSettings(const std::string& line);

    // Decodes a chassis number into the gearbox, engine and body-style filters.
    void DecodeVin(const std::string& chassisNumber);

    // The document's state in archive order (integers in their widths, texts as archive strings).
    void Serialize(CArchive& ar);

    Edition GetEdition() const { return m_edition; }
    bool IsSecondEdition() const { return m_edition == Edition::Second; }
    std::int16_t GetModel() const { return m_model; }
    const std::string& GetModelName() const { return m_modelName; }
    std::int16_t GetModelYear() const { return m_modelYear; }
    const std::string& GetModelYearText() const { return m_modelYearText; }
    const std::string& GetVehicleText() const { return m_vehicleText; }
    std::int16_t GetVariant() const { return m_variant; }
    const std::string& GetVariantText() const { return m_variantText; }
    std::int16_t GetGroup() const { return m_group; }
    const std::string& GetGroupName() const { return m_groupName; }
    const std::string& GetGroupCode() const { return m_groupCode; }
    std::int16_t GetSection() const { return m_section; }
    // The content page gives the section's image number as text 1 and its title as text 2.
    const std::string& GetSectionText1() const { return m_sectionText1; }
    const std::string& GetSectionText2() const { return m_sectionText2; }
    const std::string& GetPageText() const { return m_pageText; }
    std::int32_t GetFilterSwitch() const { return m_filterSwitch; }
    void SetFilterSwitch(std::int32_t on) { m_filterSwitch = on; }
    bool IsExchangeCatalogue() const { return m_exchangeCatalogue; }
    void SetExchangeCatalogue(bool exchange) { m_exchangeCatalogue = exchange; }
    const std::string& GetVin() const { return m_vin; }
    const std::string& GetLanguageCode() const { return m_languageCode; }
    int GetLanguageIndex() const { return m_languageIndex; }
    const std::string& GetDrive() const { return m_drive; }
    void SetDrive(const std::string& drive) { m_drive = drive; }
    const std::string& GetMarket() const { return m_market; }
    void SetMarket(const std::string& market) { m_market = market; }
    std::int32_t GetMarketId() const { return m_marketId; }
    void SetMarketId(std::int32_t id) { m_marketId = id; }
    const std::string& GetEngineCode() const { return m_engineCode; }
    void SetEngineCode(const std::string& code) { m_engineCode = code; }
    const std::string& GetEngineDescription() const { return m_engineDescription; }
    void SetEngineDescription(const std::string& text) { m_engineDescription = text; }
    const std::string& GetGearboxName() const { return m_gearboxName; }
    void SetGearboxName(const std::string& name) { m_gearboxName = name; }
    std::int16_t GetGearboxCode() const { return m_gearboxCode; }
    void SetGearboxCode(std::int16_t code) { m_gearboxCode = code; }
    std::int32_t GetBodyStyles() const { return m_bodyStyles; }
    void SetBodyStyles(std::int32_t styles) { m_bodyStyles = styles; }
    int GetCurrentYear() const { return m_currentYear; }
    const std::string& GetPassword() const { return m_password; }
    // The stored form after the password check replaced an older clear password by its hash.
    void SetStoredPassword(const std::string& stored) { m_password = stored; }
    const std::string& GetDatabasePrefix() const { return m_databasePrefix; }
    const std::string& GetDataPath() const { return m_dataPath; }
    const std::string& GetNotesPath() const { return m_notesPath; }
    CCatalogueDatabase* GetCatalogueDatabase() const { return m_catalogue.get(); }
    CNotesDatabase* GetNotesDatabase() const { return m_notes.get(); }
    // The pick-list page's list, registered by that page (not owned).
    void* GetPickListControl() const { return m_pickListControl; }
    void SetPickListControl(void* control) { m_pickListControl = control; }

private:
    void rebuildVehicleText();
    void setContextItem(const std::string& item, const std::string& value);
    void removeContextItem(const std::string& item);
    DatabaseLocations databaseLocations() const;

    Edition m_edition;
    std::filesystem::path m_programFolder;

    std::int16_t m_model = -1;
    std::string m_modelName;
    std::int16_t m_modelYear = -1;
    std::string m_modelYearText;
    std::string m_vehicleText;
    std::int16_t m_variant = -1;
    std::string m_variantText;
    std::int16_t m_group = -1;
    std::string m_groupName;
    std::string m_groupCode;
    std::int16_t m_section = -1;
    std::string m_sectionText1, m_sectionText2, m_pageText;
    std::int32_t m_filterSwitch = 0;
    bool m_exchangeCatalogue = false;
    std::string m_vin;
    std::string m_languageCode;
    std::int32_t m_languageIndex = -1;
    bool m_revertingLanguage = false; // a failed switch goes back once, never in a loop
    std::string m_drive;
    std::string m_market;
    std::int32_t m_marketId = -1;
    std::string m_engineCode;
    std::string m_engineDescription;
    std::string m_gearboxName;
    std::int16_t m_gearboxCode = 0;
    std::int32_t m_bodyStyles = 0;
    int m_currentYear;
    std::string m_password;
    void* m_pickListControl = nullptr;
    std::string m_databasePrefix;
    std::unique_ptr<CCatalogueDatabase> m_catalogue;
    std::unique_ptr<CatalogueOpenAhead> m_catalogueAhead;
    std::unique_ptr<CNotesDatabase> m_notes;
    std::string m_dataPath, m_notesPath;

    std::vector<std::unique_ptr<CKVOTextline>> m_lineBuffer;
    std::int32_t m_lineBufferMode = None;
    std::size_t m_pasteCursor = 0;
    std::size_t m_undoCursor = 0;
    // The text this document last put on the system clipboard.
    std::optional<std::string> m_clipboardText;

    IContextItems* m_context = nullptr;
    IClipboard* m_clipboard = nullptr;
    IDocumentFrame* m_frame = nullptr;
    IDocumentViews* m_views = nullptr;
    VinDecoderFactory m_vinDecoderFactory;
};

// "MDB Date": the file's last-modification date in the language's short date, or nothing when the
// file's status cannot be read.
std::optional<std::string> DatabaseFileDate(const std::filesystem::path& file);

} // namespace kvo
