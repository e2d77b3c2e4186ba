/*
 * Opens the catalogue database and answers its simpler walks and look-ups. An open first records
 * the path, language, progress callback and equivalents setting, then creates each record set once
 * and opens the ones that are closed. Each step names itself in a label, which the error messages
 * show when that step fails. Each get-first/get-next pair works on one shared set: the first call
 * binds parameters and requeries or rewinds, and the next call moves one row and refills the
 * caller's record, returning false at the end. CloseAll closes the sets and the database but keeps
 * the set objects, so a later open reuses them.
 */
#include "core/catalogue_database.h"

#include "core/catalogue_text.h"
#include "core/dealer_text.h"
#include "core/language_table.h"
#include "core/language_texts.h"
#include "core/statements.h"

#include "base/format.h"
#include "dao/dao_exception.h"
#include "messages/messages.h"
#include "registry/registry.h"
#include "resources/string_ids.h"

#include <cstdio>

namespace kvo {

using vantor::dao::CDaoException;
using vantor::dao::dbForwardOnly;
using vantor::dao::dbOpenDynaset;

namespace {

// Shared by every CCatalogueDatabase because it sits at namespace scope, which is why
// GetNorthAmericanCodes can be static; each open rebuilds it.
std::string g_northAmericanCodes;

std::string format(const char* pattern, int value)
{
    // Output longer than the buffer is cut off by snprintf rather than overrunning it; the
    // patterns here only format one small integer.
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, pattern, value);
    return buffer;
}

// The fixed year variants of the model range: the variant words of the model texts that the
// first and second variant of these model years stand for.
struct YearVariants {
    const char* yearText;
    const char* first;
    const char* second;
};
// Looked up by exact text match; any other year text has no variants.
constexpr YearVariants kYearVariants[] = {
    {"DalenR - 1994", "GLT", "Turbo"},
    {"ArvoJ - 1988", "GL", "GL Estate"},
    {"DalenJ - 1988", "GL", "GL Estate"},
};

// Returns the entry whose year text equals the argument exactly, or nullptr, which both
// year-variant calls turn into false.
const YearVariants* findYearVariants(const std::string& yearText)
{
    for (const auto& v : kYearVariants)
        if (yearText == v.yearText)
            return &v;
    return nullptr;
}

// Tolerates a set that was never created, so CloseAll can run before any open or after a failed
// one.
template <typename Set>
void closeIfOpen(const std::unique_ptr<Set>& set)
{
    if (set && set->IsOpen())
        set->Close();
}

// Creates the set bound to the database only on first use; an existing set object is returned as
// it is, with its parameters and query.
template <typename Set>
Set& create(std::unique_ptr<Set>& set, CDaoDatabase* database)
{
    if (!set)
        set = std::make_unique<Set>(database);
    return *set;
}

template <typename Set>
void openIfClosed(Set& set)
{
    if (!set.IsOpen())
        set.Open(dbOpenDynaset);
}

} // namespace

CCatalogueDatabase::CCatalogueDatabase() = default;

CCatalogueDatabase::~CCatalogueDatabase()
{
    // Closes every set before the database, while the set objects still exist.
    CloseAll();
}

bool CCatalogueDatabase::IsOpen() const
{
    return m_database && m_database->IsOpen();
}

const std::string& CCatalogueDatabase::GetNorthAmericanCodes()
{
    return g_northAmericanCodes;
}

void CCatalogueDatabase::ReportProgress(int percentage)
{
    // Without a callback, progress is simply dropped.
    if (m_progress)
        m_progress(percentage);
}

void CCatalogueDatabase::CloseAll()
{
    // Each set is closed before the database at the end, since they run on it.
    closeIfOpen(m_modelSet);
    closeIfOpen(m_modelNameSet);
    closeIfOpen(m_groupSet);
    closeIfOpen(m_groupNameSet);
    closeIfOpen(m_sectionSet);
    closeIfOpen(m_mafSectionSet);
    closeIfOpen(m_textlineSet);
    closeIfOpen(m_textlineNlsSet);
    closeIfOpen(m_textlineNewItemSet);
    closeIfOpen(m_footnoteSet);
    closeIfOpen(m_keywordSet);
    closeIfOpen(m_partnoSet);
    closeIfOpen(m_searchSet);
    closeIfOpen(m_keywordSearchSet);
    closeIfOpen(m_optionSet);
    closeIfOpen(m_lineDescriptionSet);
    closeIfOpen(m_replacementSet);
    closeIfOpen(m_sectionFootnoteSet);
    closeIfOpen(m_sectionYearSet);
    closeIfOpen(m_lineFootnoteSet);
    closeIfOpen(m_lineYearSet);
    closeIfOpen(m_sectionSerialSet);
    closeIfOpen(m_lineSerialSet);
    closeIfOpen(m_equivalentSet);
    closeIfOpen(m_hitSectionSet);
    closeIfOpen(m_hitSectionYearSet);
    closeIfOpen(m_hitSectionFootnoteSet);
    // Forgets the hit-section walk and the cached group designation, so the next FindHitSection
    // and line walk start afresh on whatever database opens next.
    m_hitCatalogue = m_hitGroup = m_hitSection = -1;
    m_designationKnown = false;
    if (m_database && m_database->IsOpen())
        m_database->Close();
}

bool CCatalogueDatabase::HoldsLanguage(const std::string& path, int languageNumber)
{
    // Another file closes everything first; the same file keeps its open database for the
    // OpenCatalogue that usually follows.
    if (path != m_path) {
        CloseAll();
        m_path = path;
    }
    if (!m_database)
        m_database = std::make_unique<CDaoDatabase>();
    if (!m_database->IsOpen()) {
        try {
            m_database->Open(m_path, true, true, "");
        } catch (const std::exception&) {
            return true;
        }
    }
    // The keyword table name is the language's prefix followed by "_KEYWORDS", the same table the
    // keyword search joins on.
    return m_database->HasTable(std::string(LanguageKeywordPrefix(languageNumber)) + "_KEYWORDS");
}

void CCatalogueDatabase::beginOpen(const std::string& path, int languageNumber, ProgressCallback progress)
{
    // Only a change of path closes the sets; a change of language keeps open sets open and only
    // rebinds their language parameters in openAllSets.
    if (path != m_path) {
        CloseAll();
        m_path = path;
    }
    m_languageNumber = languageNumber;
    m_designationKnown = false;
    m_progress = std::move(progress);
    m_keywordPrefix = std::string(LanguageKeywordPrefix(languageNumber));

    // A missing value is no equivalents mode, also when an earlier open found one.
    m_equivalentsMode = 0;
    // The registry value is read as a 32-bit little-endian integer; for example, bytes 01 00 00 00
    // give 1. A value shorter than 4 bytes leaves the mode at 0.
    if (auto value = vantor::registry::readValue(vantor::HKEY_LOCAL_MACHINE, m_settingsKey, "Equivalents");
        value && value->data.size() >= 4) {
        const auto* b = reinterpret_cast<const unsigned char*>(value->data.data());
        // The top byte is widened to unsigned before the shift, so a byte of 0x80 or more does not
        // shift into the sign bit of an int.
        m_equivalentsMode =
            static_cast<std::int32_t>(b[0] | b[1] << 8 | b[2] << 16 | static_cast<unsigned>(b[3]) << 24);
    }
}

bool CCatalogueDatabase::OpenCatalogue(const std::string& path, int languageNumber, ProgressCallback progress)
{
    beginOpen(path, languageNumber, std::move(progress));
    std::string label;
    try {
        // `label` holds the last step begun, so the message names the set whose opening failed.
        // openAllSetsOrClose has already closed everything by the time either catch runs.
        openAllSetsOrClose(label);
    } catch (const CDaoException& e) {
        const auto& info = *e.m_pErrorInfo;
        vantor::messages::messageBox(LoadString(vantor::resources::ids::kDaoErrorHeading) + " " + label + " " +
                                         info.m_strSource + "\n" + DealerDaoDescription(info),
                                     {}, vantor::messages::Buttons::Ok, vantor::messages::Icon::Warning);
        return false;
    } catch (const vantor::Error& e) {
        vantor::messages::messageBox(
            "The following error occurred opening the database or a record set :\n\n" + label + " " +
                vantor::formatText(LoadString(vantor::resources::ids::kDaoErrorCode), {e.code()}),
            {}, vantor::messages::Buttons::Ok, vantor::messages::Icon::Warning);
        return false;
    }
    return true;
}

void CCatalogueDatabase::OpenCatalogueOrThrow(const std::string& path, int languageNumber, ProgressCallback progress)
{
    beginOpen(path, languageNumber, std::move(progress));
    std::string label;
    // Errors propagate to the caller after everything is closed; nothing is shown here.
    openAllSetsOrClose(label);
}

void CCatalogueDatabase::openAllSetsOrClose(std::string& label)
{
    try {
        openAllSets(label);
    } catch (...) {
        CloseAll();
        throw;
    }
    // Only reached on success, so a failed open never reports 100.
    ReportProgress(100);
}

void CCatalogueDatabase::openAllSets(std::string& label)
{
    // A negative progress changes the label without reporting, used for the last step, which has
    // no percentage of its own.
    auto step = [&](int progress, std::string text) {
        label = std::move(text);
        if (progress >= 0)
            ReportProgress(progress);
    };
    auto bindLanguage = [&](auto& set) { set.m_LANGNOParam = static_cast<short>(m_languageNumber); };

    step(0, "Construct Database");
    if (!m_database)
        m_database = std::make_unique<CDaoDatabase>();
    CDaoDatabase* db = m_database.get();

    step(0, "Open Database \"" + DisplayPath(m_path) + "\"");
    if (!db->IsOpen())
        db->Open(m_path, true, true, "");

    step(4, "Open Model Set");
    // The query is set only while the set is closed, because FillModelList may have switched an
    // open set to the exchange models, and that choice is kept.
    auto& models = create(m_modelSet, db);
    if (!models.IsOpen()) {
        models.m_strSQL = "[MODEL]";
        models.Open(dbOpenDynaset);
    }
    openIfClosed(create(m_modelNameSet, db));

    step(16, "Open Group Set");
    auto& groups = create(m_groupSet, db);
    // The language parameter is rebound on every open, including for sets that stay open.
    bindLanguage(groups);
    groups.m_strSQL = "[GROUPQUERY]";
    openIfClosed(groups);

    step(20, "Open Section Year Set");
    openIfClosed(create(m_sectionYearSet, db));

    step(22, "Open Group Name Set");
    auto& groupNames = create(m_groupNameSet, db);
    bindLanguage(groupNames);
    groupNames.m_strSQL = "[GROUPNAMEQUERY]";
    openIfClosed(groupNames);

    // A set that stays open keeps the query it runs; only a set that is (re)opened takes the
    // query of its role.
    auto openSectionSet = [&](std::unique_ptr<CSectionSet>& set, const char* query) {
        auto& s = create(set, db);
        bindLanguage(s);
        if (!s.IsOpen()) {
            s.m_strSQL = query;
            s.Open(dbOpenDynaset);
        }
    };
    step(24, "Open Section Set");
    openSectionSet(m_sectionSet, "[SECTIONQUERY]");
    step(28, "Open Section By MAF Set");
    openSectionSet(m_mafSectionSet, "[MAFQUERY]");

    auto openTextlineSet = [&](std::unique_ptr<CTextlineSet>& set, const char* query) {
        auto& s = create(set, db);
        bindLanguage(s);
        s.m_strSQL = query;
        openIfClosed(s);
    };
    step(32, "Open Textline Set");
    openTextlineSet(m_textlineSet, "[TEXTLINEQUERY]");
    step(36, "Open Textline NLS Set");
    openTextlineSet(m_textlineNlsSet, "[TEXTLINENLSQUERY]");
    step(40, "Open Textline New Set");
    openTextlineSet(m_textlineNewItemSet, "[TEXTLINENEWITEMQUERY]");

    step(44, "Open Footnote Set");
    auto& footnotes = create(m_footnoteSet, db);
    bindLanguage(footnotes);
    openIfClosed(footnotes);

    step(48, "Open Keyword Set");
    // The keyword set is only created here; it is not opened during the open.
    create(m_keywordSet, db);

    step(52, "Open Partno Set");
    auto& partNumbers = create(m_partnoSet, db);
    bindLanguage(partNumbers);
    openIfClosed(partNumbers);

    static const char* const kSearchSort =
        "TEXTLINE.CATALOGUE_NO, TEXTLINE.GROUP_NO, TEXTLINE.SECTION_NO, TEXTLINE.LINE_NO";
    step(56, "Open Part and Descr Search Result Set");
    auto& search = create(m_searchSet, db);
    // The filter and its bound values are reset to fixed starting values; the searches replace
    // them before their own runs.
    search.m_strFilter = "PARTNO.PART_NO = '9746686'";
    search.m_filterValues.clear();
    search.m_strSort = kSearchSort;
    search.m_strSQL = "[]";
    // The searches read each hit once, in order, and keep what they show: the set lets go of the
    // hits behind the current one, so a search with many hits holds only a few of them.
    if (!search.IsOpen())
        search.Open(dbOpenDynaset, kPartAndDescriptionSearchStatement, dbForwardOnly);

    step(60, "Open Keyword search Set");
    auto& keywordSearch = create(m_keywordSearchSet, db);
    keywordSearch.m_strFilter = m_keywordPrefix + "_KEYWORDS.KEYWORD Like 'a'";
    keywordSearch.m_filterValues.clear();
    keywordSearch.m_strSort = kSearchSort;
    keywordSearch.m_strSQL = "[]";
    // Always reopened, unlike the other sets, because its statement is built from the keyword
    // prefix, which changes with the language.
    if (keywordSearch.IsOpen())
        keywordSearch.Close();
    keywordSearch.Open(dbOpenDynaset, KeywordJoinStatement(m_keywordPrefix));

    step(64, "Open Option Set");
    openIfClosed(create(m_optionSet, db));
    step(68, "Open Textline Description Set");
    auto& descriptions = create(m_lineDescriptionSet, db);
    bindLanguage(descriptions);
    openIfClosed(descriptions);
    step(72, "Open replacement part Set");
    openIfClosed(create(m_replacementSet, db));
    step(76, "Open section footnote Set");
    openIfClosed(create(m_sectionFootnoteSet, db));
    step(84, "Open Textline footnote Set");
    openIfClosed(create(m_lineFootnoteSet, db));
    step(88, "Open Textline year Set");
    openIfClosed(create(m_lineYearSet, db));
    step(92, "Open Textline serial number Set");
    openIfClosed(create(m_sectionSerialSet, db));
    step(96, "Open equivalent Set");
    openIfClosed(create(m_equivalentSet, db));
    openIfClosed(create(m_lineSerialSet, db));

    step(-1, "Fill option array");
    // Types 1 to 4 fill m_optionNames[1] to [4], leaving slot 0 unused. A list that is already
    // filled is kept, since FillOptionNames returns at once for it.
    for (short type = 1; type <= 4; ++type)
        FillOptionNames(m_optionNames[type], type);
    // Runs after the option set is open, because it walks the market options.
    buildNorthAmericanCodes();
}

void CCatalogueDatabase::buildNorthAmericanCodes()
{
    g_northAmericanCodes.clear();
    COptionRecord option;
    // Walks the market options (type 4). A market counts when its name occurs anywhere in
    // kNorthAmericanMarkets. Codes are written with two digits and joined by "|"; for example,
    // codes 3 and 12 give "03|12".
    for (bool more = GetFirstOption(&option, 4); more; more = GetNextOption(&option)) {
        if (kNorthAmericanMarkets.find(option.m_name) == std::string_view::npos)
            continue;
        if (!g_northAmericanCodes.empty())
            g_northAmericanCodes += '|';
        g_northAmericanCodes += format("%02u", static_cast<unsigned short>(option.m_code));
    }
    // The filter keeps its own copy of the codes built for this open.
    m_filter.northAmerican = g_northAmericanCodes;
}

// --- Models ---

bool CCatalogueDatabase::FillModelList(bool exchange, std::vector<CModelRecord>& models)
{
    // The set is closed and reopened so that the chosen query takes effect. It is left at its end,
    // on that query, for GetFirstModel to rewind.
    if (!m_modelSet)
        return false;
    if (m_modelSet->IsOpen())
        m_modelSet->Close();
    m_modelSet->m_strSQL = exchange ? "[EXCH_MODELS]" : "[MODEL]";
    m_modelSet->Open(dbOpenDynaset);
    // True when the query gave any row at all, even if every row was skipped for an empty name.
    // Results are appended; the vector is not cleared.
    bool any = false;
    for (; !m_modelSet->IsEOF(); m_modelSet->MoveNext()) {
        any = true;
        if (m_modelSet->m_TYPE_OF_CAR.empty())
            continue;
        CModelRecord model;
        model.m_modelNo = m_modelSet->m_MODEL_NO;
        model.m_name = m_modelSet->m_TYPE_OF_CAR;
        model.m_fromYear = m_modelSet->m_FROM_MODEL_YEAR;
        model.m_toYear = m_modelSet->m_TO_MODEL_YEAR;
        models.push_back(std::move(model));
    }
    return any;
}

// Serves both GetFirstModel and GetNextModel: it fills from the current row, or returns false once
// the move has passed the last row.
bool CCatalogueDatabase::fillFirstModel(CModelRecord* model)
{
    if (m_modelSet->IsEOF())
        return false;
    model->m_modelNo = m_modelSet->m_MODEL_NO;
    model->m_name = m_modelSet->m_TYPE_OF_CAR;
    model->m_fromYear = m_modelSet->m_FROM_MODEL_YEAR;
    model->m_toYear = m_modelSet->m_TO_MODEL_YEAR;
    // A model number of 10 sets the flag that HasExchangeCatalogue reports; nothing in this file
    // clears it.
    if (model->m_modelNo == 10)
        m_exchangeCatalogue = true;
    return true;
}

bool CCatalogueDatabase::GetFirstModel(CModelRecord* model)
{
    // A set that is both before its first row and past its end is empty; MoveFirst on it is
    // avoided.
    if (!model || !m_modelSet || !m_modelSet->IsOpen() || (m_modelSet->IsBOF() && m_modelSet->IsEOF()))
        return false;
    m_modelSet->MoveFirst();
    return fillFirstModel(model);
}

bool CCatalogueDatabase::GetNextModel(CModelRecord* model)
{
    // The end check comes before the move, so calling again after the end keeps returning false
    // without moving.
    if (!model || !m_modelSet || !m_modelSet->IsOpen() || m_modelSet->IsEOF())
        return false;
    m_modelSet->MoveNext();
    return fillFirstModel(model);
}

std::string CCatalogueDatabase::GetModelName(short modelNumber)
{
    if (!m_modelNameSet || !m_modelNameSet->IsOpen())
        return {};
    // Binds the number as a value. A successful find leaves the set on that row, which
    // GetModelNameWithYears then reads for its years.
    if (!m_modelNameSet->FindFirst("MODEL_NO=?", {modelNumber}))
        return {};
    return m_modelNameSet->m_TYPE_OF_CAR;
}

std::string CCatalogueDatabase::GetModelNameWithYears(short modelNumber)
{
    std::string name = GetModelName(modelNumber);
    if (!name.empty()) {
        char years[32];
        // For example, a model named "X" built from 1990 to 1996 becomes "X 1990-1996". A model
        // that is not found gets no years.
        std::snprintf(years, sizeof years, " %d-%d", m_modelNameSet->m_FROM_MODEL_YEAR,
                      m_modelNameSet->m_TO_MODEL_YEAR);
        name += years;
    }
    return name;
}

// --- Model year and variants ---

void CCatalogueDatabase::SetYear(short year)
{
    // A year of 0 or less (the pages pass -1 when none is chosen) means no year: as a text "-1"
    // would reject every section and line that has years.
    m_modelYear = year > 0 ? year : 0;
    // The filter is given the same normalised year, so both stay in agreement.
    m_modelYearText = year > 0 ? std::to_string(year) : std::string();
    m_filter.modelYear = m_modelYear;
}

bool CCatalogueDatabase::GetFirstYearVariant(const std::string& yearText, CYearVariantRecord* variant)
{
    // The text is stored and the second variant re-armed even when the text is unknown or no
    // record is passed, so GetNextYearVariant then also returns false.
    m_yearVariantText = yearText;
    m_variantGiven = false;
    const YearVariants* v = findYearVariants(yearText);
    if (!v || !variant)
        return false;
    variant->m_kind = 1;
    variant->m_text = v->first;
    return true;
}

bool CCatalogueDatabase::GetNextYearVariant(CYearVariantRecord* variant)
{
    const YearVariants* v = findYearVariants(m_yearVariantText);
    // m_variantGiven makes the second variant come exactly once per GetFirstYearVariant.
    if (!v || !variant || m_variantGiven)
        return false;
    variant->m_kind = 2;
    variant->m_text = v->second;
    m_variantGiven = true;
    return true;
}

// --- Groups ---

namespace {

// Fills a record from the current row of its set; false at the end of the set.
bool fillGroup(const CGroupSet& set, CGroupRecord* group)
{
    if (set.IsEOF())
        return false;
    group->m_group = set.m_GROUP_NO;
    group->m_groupName = set.m_GROUP_NAME;
    group->m_description = set.m_Desc1;
    return true;
}

// Same pattern as fillGroup, for the option set's current row.
bool fillOption(const COptionSet& set, COptionRecord* option)
{
    if (set.IsEOF())
        return false;
    option->m_code = set.m_OPTION_CODE;
    option->m_name = set.m_OPTION_NAME;
    option->m_description = set.m_OPTION_DESCRIPTION;
    return true;
}

} // namespace

bool CCatalogueDatabase::GetFirstGroup(CGroupRecord* group)
{
    if (!group || !m_groupSet || !m_groupSet->IsOpen())
        return false;
    // The record's catalogue is an input: it chooses the groups that the requery returns.
    m_groupSet->m_CATNOParam = group->m_catalogue;
    m_groupSet->Requery();
    return fillGroup(*m_groupSet, group);
}

bool CCatalogueDatabase::GetNextGroup(CGroupRecord* group)
{
    if (!group || !m_groupSet || !m_groupSet->IsOpen() || m_groupSet->IsEOF())
        return false;
    m_groupSet->MoveNext();
    return fillGroup(*m_groupSet, group);
}

bool CCatalogueDatabase::GetGroupName(short catalogue, short group, std::string* designation, std::string* description)
{
    if (!m_groupNameSet || !m_groupNameSet->IsOpen())
        return false;
    m_groupNameSet->m_CATNOParam = catalogue;
    m_groupNameSet->m_GRPNOParam = group;
    // Only the first matching row is used. Either output pointer may be null to skip that field.
    m_groupNameSet->Requery();
    if (m_groupNameSet->IsEOF())
        return false;
    if (designation)
        *designation = m_groupNameSet->m_GROUP_NAME;
    if (description)
        *description = m_groupNameSet->m_Desc1;
    return true;
}

bool CCatalogueDatabase::GetGroupNames(CGroupRecord* group)
{
    return group && GetGroupName(group->m_catalogue, group->m_group, &group->m_groupName, &group->m_description);
}

// --- Options ---

bool CCatalogueDatabase::GetFirstOption(COptionRecord* option, short type)
{
    if (!option || !m_optionSet || !m_optionSet->IsOpen())
        return false;
    // The option set is shared by every option walk, so a call made from inside another option
    // walk restarts it on the new type.
    m_optionSet->m_OPTIONTYPECODEParam = type;
    m_optionSet->Requery();
    return fillOption(*m_optionSet, option);
}

bool CCatalogueDatabase::GetNextOption(COptionRecord* option)
{
    if (!option || !m_optionSet || !m_optionSet->IsOpen() || m_optionSet->IsEOF())
        return false;
    m_optionSet->MoveNext();
    return fillOption(*m_optionSet, option);
}

void CCatalogueDatabase::FillOptionNames(std::vector<std::string>& names, short type)
{
    // A list that is already filled is taken as final and not read again.
    if (!names.empty())
        return;
    COptionRecord option;
    for (bool more = GetFirstOption(&option, type); more; more = GetNextOption(&option)) {
        if (option.m_code < 0)
            continue;
        const auto index = static_cast<std::size_t>(option.m_code);
        // The list is indexed by option code and grown to fit; gaps stay empty strings. For
        // example, code 5 in an empty list gives six entries, of which 0 to 4 are empty. Negative
        // codes are skipped.
        if (names.size() <= index)
            names.resize(index + 1);
        names[index] = option.m_name;
    }
}

const std::vector<std::string>& CCatalogueDatabase::GetOptionNames(short type) const
{
    static const std::vector<std::string> kNone;
    // Types outside 1 to 4 get one shared empty list rather than an index out of range.
    return type >= 1 && type <= 4 ? m_optionNames[type] : kNone;
}

bool CCatalogueDatabase::FindMarketOption(std::int32_t* code, std::string* name)
{
    if (!code || !name)
        return false;
    COptionRecord option;
    for (bool more = GetFirstOption(&option, 4); more; more = GetNextOption(&option)) {
        // A non-empty name selects the lookup by name; an empty name selects the lookup by code.
        // The first match wins either way.
        if (!name->empty()) {
            if (option.m_name == *name) {
                *code = option.m_code;
                return true;
            }
        } else if (option.m_code == *code) {
            *name = option.m_name;
            return true;
        }
    }
    return false;
}

bool CCatalogueDatabase::FillMarketChoices(std::vector<std::pair<std::string, std::int32_t>>& choices)
{
    const std::string all = LoadString(vantor::resources::ids::kAllDrivesAndMarkets);
    // The two fixed entries (item data 0 and 99) are added even when the database has no market
    // options. Choices are appended to what the vector already holds.
    choices.emplace_back(all, 0);
    choices.emplace_back(all + " - " + std::string(kNorthAmericanMarkets), 99);
    COptionRecord option;
    bool any = false;
    for (bool more = GetFirstOption(&option, 4); more; more = GetNextOption(&option)) {
        any = true;
        // Only markets with a description become choices; the result still reports whether any
        // market option exists.
        if (!option.m_description.empty())
            choices.emplace_back(option.m_name, option.m_code);
    }
    return any;
}

void CCatalogueDatabase::SetEngineFilter(const std::string& names)
{
    std::string copy = names;
    // Commas become spaces, so a list such as "A,B" is searched as "A B".
    for (char& c : copy)
        if (c == ',')
            c = ' ';
    m_filter.engine.clear();
    COptionRecord option;
    bool anyEngine = false;
    for (bool more = GetFirstOption(&option, 3); more; more = GetNextOption(&option)) {
        anyEngine = true;
        // Matches by substring, so an option whose name is contained in a longer listed name also
        // matches. Each match adds a two-digit code and a space; for example, codes 7 and 21 give
        // "07 21 ".
        if (copy.find(option.m_name) != std::string::npos)
            m_filter.engine += format("%02u ", static_cast<unsigned short>(option.m_code));
    }
    // With no engine options at all, the two engine classes keep their earlier values.
    if (anyEngine) {
        m_filter.engineClassA = TakeEngineCodeA(m_filter.engine);
        m_filter.engineClassB = TakeEngineCodeB(m_filter.engine);
    }
}

std::string CCatalogueDatabase::BuildSearchWhere(short catalogue, short year, short group) const
{
    // Every clause ends in " AND " so that the caller appends its own condition. For example,
    // catalogue 3, year -1, group 5 and language 2 give " TEXTLINE.CATALOGUE_NO=3 AND
    // TEXTLINE.GROUP_NO=5 AND  DESCR.LANGUAGE_CODE=2 AND ". The language clause is always present.
    std::string where;
    if (catalogue != -1)
        where += format(" TEXTLINE.CATALOGUE_NO=%d AND ", catalogue);
    if (year != -1) {
        char buffer[96];
        std::snprintf(buffer, sizeof buffer, " ((SECTION_YEAR.FROM_YEAR)<=%d) AND ((SECTION_YEAR.TO_YEAR)>=%d) AND ",
                      year, year);
        where += buffer;
    }
    if (group != -1)
        where += format(" TEXTLINE.GROUP_NO=%d AND ", group);
    where += format(" DESCR.LANGUAGE_CODE=%d AND ", m_languageNumber);
    return where;
}

// --- Look-ups ---

std::string CCatalogueDatabase::GetFootnoteText(short catalogue, short footnoteNumber)
{
    if (!m_footnoteSet || !m_footnoteSet->IsOpen())
        return {};
    m_footnoteSet->m_CATNOParam = catalogue;
    m_footnoteSet->m_FOOTNOParam = footnoteNumber;
    // The language is set on every call, because a previous fallback may have left the parameter
    // at 2.
    m_footnoteSet->m_LANGNOParam = static_cast<short>(m_languageNumber);
    m_footnoteSet->Requery();
    if (!m_footnoteSet->IsEOF())
        return m_footnoteSet->m_FOOTNOTE_TEXT;
    // Language 2 is the fallback text. When it is already the language asked for, a second query
    // could find nothing new.
    if (m_languageNumber == 2)
        return {};
    m_footnoteSet->m_LANGNOParam = 2;
    m_footnoteSet->Requery();
    return m_footnoteSet->IsEOF() ? std::string() : m_footnoteSet->m_FOOTNOTE_TEXT;
}

std::string CCatalogueDatabase::FindEquivalent(const std::string& partNumber)
{
    // Part numbers shorter than 7 characters are not looked up.
    if (partNumber.size() < 7 || !m_equivalentSet || !m_equivalentSet->IsOpen())
        return {};
    // The table is searched both ways: a part listed as the equivalent of another gives that other
    // part.
    if (m_equivalentSet->FindFirst("PART_NO=?", {partNumber}))
        return m_equivalentSet->m_EQUIVALENT;
    if (m_equivalentSet->FindFirst("EQUIVALENT=?", {partNumber}))
        return m_equivalentSet->m_PART_NO;
    return {};
}

bool CCatalogueDatabase::GetFirstReplacement(const std::string& partNumber, std::string* replacement)
{
    if (partNumber.empty() || !replacement || !m_replacementSet || !m_replacementSet->IsOpen())
        return false;
    m_replacementSet->m_PARTNUMBERParam = partNumber;
    m_replacementSet->Requery();
    if (m_replacementSet->IsEOF())
        return false;
    *replacement = m_replacementSet->m_REPLACE_PART;
    return true;
}

bool CCatalogueDatabase::GetNextReplacement(std::string* replacement)
{
    if (!replacement || !m_replacementSet || !m_replacementSet->IsOpen() || m_replacementSet->IsEOF())
        return false;
    m_replacementSet->MoveNext();
    // The move happens before the end check, so the row read is the one after the previous
    // replacement.
    if (m_replacementSet->IsEOF())
        return false;
    *replacement = m_replacementSet->m_REPLACE_PART;
    return true;
}

int CCatalogueDatabase::BuildReplacementList(const std::string& partNumber, std::vector<std::string>& list)
{
    // The list is appended to, not cleared. The part number itself comes first, so the count
    // returned is at least 1; for example, a part with two replacements adds three entries and
    // returns 3.
    const std::size_t before = list.size();
    list.push_back(partNumber);
    std::string replacement;
    for (bool more = GetFirstReplacement(partNumber, &replacement); more; more = GetNextReplacement(&replacement))
        list.push_back(replacement);
    return static_cast<int>(list.size() - before);
}

void CCatalogueDatabase::appendReplacementUsage(CKVOTextline* line, const std::vector<std::string>& list)
{
    std::string joined;
    // Starts at 1 to skip the part number at the head of the list; for example, [P, A, B] appends
    // " A,B".
    for (std::size_t i = 1; i < list.size(); ++i) {
        if (!joined.empty())
            joined += ',';
        joined += list[i];
    }
    if (!joined.empty())
        line->m_usage += " " + joined;
}

void CCatalogueDatabase::AppendReplacementParts(CKVOTextline* line)
{
    // A null line is ignored.
    if (!line)
        return;
    std::vector<std::string> list;
    BuildReplacementList(line->m_partNo, list);
    appendReplacementUsage(line, list);
}

} // namespace kvo
