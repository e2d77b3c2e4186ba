// The catalogue program's access to the release's catalogue database: it opens the database and
// every record set, keeps the vehicle filter, and answers the pages through get-first/get-next
// pairs that fill the caller's records. Part lines and sections are assembled from a main set and
// sub-sets read forward in step with it, so each walk must visit its main set in ascending order.
//
// Records passed in belong to the caller. A get-next call continues where the last call of its
// pair left the set; two interleaved walks over the same set disturb each other.
#pragma once

#include "core/catalogue_sets.h"
#include "core/records.h"
#include "core/search_records.h"
#include "core/textline.h"
#include "core/textline_reloader.h"
#include "core/vehicle_filter.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kvo {

class CYearVariantRecord : public CObject {
public:
    int m_kind = 0; // 1: first variant of the model year, 2: second
    std::string m_text;
};

class CCatalogueDatabase : public ITextlineReloader {
public:
    using ProgressCallback = std::function<void(int percentage)>;

    CCatalogueDatabase();
    ~CCatalogueDatabase() override;
    CCatalogueDatabase(const CCatalogueDatabase&) = delete;
    CCatalogueDatabase& operator=(const CCatalogueDatabase&) = delete;

    // Opens the database (exclusive, read-only) and every record set, reporting progress. On a
    // database error everything is closed, the error is shown, and the result is false.
    bool OpenCatalogue(const std::string& path, int languageNumber, ProgressCallback progress = {});
    // The same open for a caller that reports a failure itself, or not at all: the database error
    // is thrown, after everything is closed. Shows nothing, so it may run on any thread.
    void OpenCatalogueOrThrow(const std::string& path, int languageNumber, ProgressCallback progress = {});
    void CloseAll();
    bool IsOpen() const;
    // Whether the catalogue file holds the texts of a database language (its keyword table). The
    // file is opened when it is not, and stays open for OpenCatalogue of the same path; another
    // path closes the one open. A file that cannot be opened counts as holding every language,
    // so that its open reports the real fault.
    bool HoldsLanguage(const std::string& path, int languageNumber);
    const std::string& GetPath() const { return m_path; }
    int GetLanguageNumber() const { return m_languageNumber; }
    void ReportProgress(int percentage);

    // Models.
    bool FillModelList(bool exchange, std::vector<CModelRecord>& models);
    bool GetFirstModel(CModelRecord* model);
    bool GetNextModel(CModelRecord* model);
    std::string GetModelName(short modelNumber);
    std::string GetModelNameWithYears(short modelNumber);
    bool HasExchangeCatalogue() const { return m_exchangeCatalogue; }

    // Model year and its variants.
    void SetYear(short year);
    short GetYear() const { return m_modelYear; }
    bool GetFirstYearVariant(const std::string& yearText, CYearVariantRecord* variant);
    bool GetNextYearVariant(CYearVariantRecord* variant);

    // Groups.
    bool GetFirstGroup(CGroupRecord* group);
    bool GetNextGroup(CGroupRecord* group);
    bool GetGroupName(short catalogue, short group, std::string* designation, std::string* description);
    bool GetGroupNames(CGroupRecord* group);

    // Sections.
    bool GetFirstSection(CSectionRecord* section);
    bool GetNextSection(CSectionRecord* section);
    bool FindSection(CSectionRecord* section);
    bool GetSectionYears(CSectionRecord* section);
    // The section of a search hit, for hits that come in ascending (catalogue, group, section)
    // order: the record FindSection gives for the year (or, with a year below 1, for the
    // section's first model year, as GetSectionYears reads it), read forward in one walk per
    // group. The walk has sets of its own, so the other walks stay where they are. Its notes
    // hold the footnote texts only, without the serial numbers. A section asked out of order
    // starts the walk of its group again.
    bool FindHitSection(CSectionRecord* section, short year);
    bool GetFirstMafSection(CSectionRecord* section, const std::string& serviceCategory);
    bool GetNextMafSection(CSectionRecord* section);
    // Serial numbers of the current section of the section set: type-1 numbers joined by ",", or
    // every number as "<type name> <number>". Part of the database's interface; no caller here yet.
    void GetSectionSerialNumbers(std::string& out, bool typeOneOnly);

    // Section index, for printing a whole catalogue.
    bool BuildSectionIndex(short catalogue, short onlyGroup, short onlySection);
    bool GetIndexEntry(int index, std::string* image, std::string* text) const;
    int GetIndexSize() const { return static_cast<int>(std::min(m_indexImages.size(), m_indexTexts.size())); }
    const std::string& GetIndexModelName() const { return m_indexModelName; }
    const std::vector<std::string>& GetIndexKeys() const { return m_indexKeys; }
    bool GetFirstIndexedLine(int index, CKVOTextline* line);
    bool GetNextIndexedLine(int index, CKVOTextline* line);

    // Part lines; the caller sets the line's catalogue, group and section first.
    bool GetFirstLine(CKVOTextline* line);
    bool GetNextLine(CKVOTextline* line);
    // Finds the line by its numbers and part number and fills it anew, unfiltered.
    bool ReloadTextline(CKVOTextline* line) override;
    bool GetFirstNewItemLine(CKVOTextline* line);
    bool GetNextNewItemLine(CKVOTextline* line);
    bool LinesSkipped() const { return m_linesSkipped; }

    // Options (types 1 gearbox, 2 body style, 3 engine, 4 market).
    bool GetFirstOption(COptionRecord* option, short type);
    bool GetNextOption(COptionRecord* option);
    void FillOptionNames(std::vector<std::string>& names, short type);
    const std::vector<std::string>& GetOptionNames(short type) const;
    // With a name: finds the market of that name and writes its code; otherwise the name of the code.
    bool FindMarketOption(std::int32_t* code, std::string* name);
    // The market choices: (text, item data) pairs, first "<1366>", then "<1366> - (US,CA)" with 99.
    bool FillMarketChoices(std::vector<std::pair<std::string, std::int32_t>>& choices);

    // Vehicle filter.
    void SetGearboxFilter(short code) { m_filter.SetGearbox(code); }
    void SetMarketFilter(short code) { m_filter.SetMarket(code); }
    void SetBodyStyleFilter(std::int32_t value) { m_filter.SetBodyStyle(static_cast<std::uint32_t>(value)); }
    void SetDriveFilter(const std::string& drive) { m_filter.drive = drive; }
    void SetEngineFilter(const std::string& names);
    void SetChassisNumber(const std::string& chassis) { m_filter.SetChassisNumber(chassis); }
    const VehicleFilter& GetVehicleFilter() const { return m_filter; }
    static const std::string& GetNorthAmericanCodes();
    const std::string& GetSectionYearText() const { return m_sectionYearText; }
    const std::string& GetLineYearText() const { return m_lineYearText; }
    // The common WHERE part of the searches.
    std::string BuildSearchWhere(short catalogue, short year, short group) const;

    // Part-line searches, without the vehicle filter; catalogue, year and group are -1 for any.
    // Typed text is bound as a value; in descriptions "*" and "?" are wildcards, nothing else is.
    bool RunSearch(CKVOTextline* line, const std::string& filter, std::vector<vantor::dao::Value> values);
    bool SearchByDescription(CKVOTextline* line, short catalogue, short year, short group, const std::string& words,
                             bool usageSwitch);
    bool SearchByPartNumber(CKVOTextline* line, short catalogue, short year, short group, const std::string& partNumber,
                            bool equivalent);
    bool SearchByDescriptionNo(CKVOTextline* line, short catalogue, short year, short group, long descriptionNo);
    bool GetNextSearchResult(CKVOTextline* line);
    // Keywords of the current language, and part numbers, that begin with the record's text.
    bool FindFirstKeyword(CKeywordRecord* record, bool usageSwitch);
    bool FindNextKeyword(CKeywordRecord* record);
    bool FindPartNumber(CPartNumberRecord* record);
    bool FindNextPartNumber(CPartNumberRecord* record);

    // Look-ups used by the part-line assembly and the searches.
    std::string GetFootnoteText(short catalogue, short footnoteNumber);
    std::string FindEquivalent(const std::string& partNumber);
    bool GetFirstReplacement(const std::string& partNumber, std::string* replacement);
    bool GetNextReplacement(std::string* replacement);
    int BuildReplacementList(const std::string& partNumber, std::vector<std::string>& list);
    // Part of the database's interface; no caller here yet (the line assembly builds the list once
    // and appends it from there).
    void AppendReplacementParts(CKVOTextline* line);

    std::int32_t GetEquivalentsMode() const { return m_equivalentsMode; }
    // The running edition's settings key, where the open reads "Equivalents" (the import writes
    // it there); the first edition's key unless set.
    void SetSettingsKey(std::string key) { m_settingsKey = std::move(key); }
    void SetEquivalentsMode(std::int32_t mode) { m_equivalentsMode = mode; }

    // Non-zero: sections and lines are filtered by vehicle.
    int m_filterOn = 0;
    // The chosen model variant ("GL", "Turbo" ...).
    std::string m_variant;

    CDaoDatabase* GetDatabase() const { return m_database.get(); }

protected:
    // Shared with the searches: the line sub-sets and the part-line assembly.
    void PrepareSectionSubsets(short catalogue, short group, bool force);
    void PrepareLineSubsets(short catalogue, short group, short section, bool force);
    void FillSectionRecord(CSectionRecord* record, CSectionSet& set);
    void FillTextline(CKVOTextline* line, CTextlineSet& set);
    // The line of the set's current row, without the vehicle filter: the row's own sub-sets
    // (requeried when forced or when its section changes), its year text, then the assembly.
    // False at the end of the set.
    bool FillUnfilteredLine(CKVOTextline* line, CTextlineSet& set, bool forceSubsets);
    bool PassesSectionYears(CSectionSet& set);
    bool PassesLineYears(CTextlineSet& set);
    void SkipFilteredSections(CSectionSet& set);
    void SkipFilteredLines(CTextlineSet& set);

    std::unique_ptr<CDaoDatabase> m_database;
    std::unique_ptr<CModelSet> m_modelSet;
    std::unique_ptr<CModelSet> m_modelNameSet;
    std::unique_ptr<CGroupSet> m_groupSet;
    std::unique_ptr<CGroupSet> m_groupNameSet;
    std::unique_ptr<CSectionSet> m_sectionSet;
    std::unique_ptr<CSectionSet> m_mafSectionSet;
    std::unique_ptr<CTextlineSet> m_textlineSet;
    std::unique_ptr<CTextlineSet> m_textlineNlsSet;
    std::unique_ptr<CTextlineSet> m_textlineNewItemSet;
    std::unique_ptr<CTextlineSet> m_searchSet;
    std::unique_ptr<CTextlineSet> m_keywordSearchSet;
    std::unique_ptr<CFootnoteSet> m_footnoteSet;
    std::unique_ptr<CKeywordSet> m_keywordSet;
    std::unique_ptr<CPartnoSet> m_partnoSet;
    std::unique_ptr<COptionSet> m_optionSet;
    std::unique_ptr<CTextlineDescriptionSet> m_lineDescriptionSet;
    std::unique_ptr<CReplacementPartSet> m_replacementSet;
    std::unique_ptr<CSectionFootnoteSet> m_sectionFootnoteSet;
    std::unique_ptr<CSectionYearSet> m_sectionYearSet;
    std::unique_ptr<CTextlineFootnoteSet> m_lineFootnoteSet;
    std::unique_ptr<CTextlineYearSet> m_lineYearSet;
    std::unique_ptr<CSectionSerialNumberSet> m_sectionSerialSet;
    std::unique_ptr<CTextlineSerialNumberSet> m_lineSerialSet;
    std::unique_ptr<CEquivalentSet> m_equivalentSet;
    CTextlineSet* m_currentSearchSet = nullptr; // borrowed: the set of the last search

    int m_languageNumber = 0;
    std::string m_keywordPrefix;

private:
    // What every open does before its record sets: the path, the language and the settings.
    void beginOpen(const std::string& path, int languageNumber, ProgressCallback progress);
    void openAllSets(std::string& label);
    // openAllSets, then the progress at 100; on a failure everything is closed and the error
    // thrown on, `label` naming the record set that failed.
    void openAllSetsOrClose(std::string& label);
    bool fillFirstModel(CModelRecord* model);
    bool walkLines(CKVOTextline* line, CTextlineSet& set, bool first);
    void buildNorthAmericanCodes();
    void serialNumbersOf(const CSectionSet& current, std::string& out, bool typeOneOnly);
    // The section record from the set's current row with its footnotes from `footnotes`
    // (stepped forward to the row's section), without the serial numbers.
    void fillSectionTexts(CSectionRecord* record, CSectionSet& set, CSectionFootnoteSet& footnotes);
    // The walk of FindHitSection: its group restarts when the group, the language or the order
    // changes.
    void restartHitSections(short catalogue, short group);
    // The designation of a line's group; asked once while the lines of one group follow each other.
    const std::string& lineGroupDesignation(short catalogue, short group);
    // Appends " " and the replacements of a replacement list (its elements after the part number),
    // joined by ",", to the line's usage; nothing when there are none.
    static void appendReplacementUsage(CKVOTextline* line, const std::vector<std::string>& list);

    std::string m_path;
    ProgressCallback m_progress;
    std::int32_t m_equivalentsMode = 0;
    std::string m_settingsKey = "Software\\Vantor\\KVO\\Settings";
    bool m_exchangeCatalogue = false;

    short m_modelYear = 0;
    std::string m_modelYearText;
    std::string m_yearVariantText;
    bool m_variantGiven = false;

    VehicleFilter m_filter;
    bool m_linesSkipped = false;
    std::string m_sectionYearText;
    std::string m_lineYearText;
    std::string m_lastPassedPosition;
    std::vector<std::string> m_optionNames[5]; // by type 1 to 4

    short m_indexCatalogue = 0;
    std::string m_indexModelName;
    std::vector<std::string> m_indexKeys;
    std::vector<short> m_indexGroups;
    std::vector<short> m_indexSections;
    std::vector<std::string> m_indexImages;
    std::vector<std::string> m_indexTexts;

    std::unique_ptr<CSectionSet> m_hitSectionSet;
    std::unique_ptr<CSectionYearSet> m_hitSectionYearSet;
    std::unique_ptr<CSectionFootnoteSet> m_hitSectionFootnoteSet;
    short m_hitCatalogue = -1;
    short m_hitGroup = -1;
    short m_hitSection = -1; // the last section asked
    int m_hitLanguage = -1;

    bool m_designationKnown = false; // for the catalogue and group below
    short m_designationCatalogue = 0;
    short m_designationGroup = 0;
    std::string m_designation;
};

} // namespace kvo
