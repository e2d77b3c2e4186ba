// The section and part-line walks of the catalogue database manager: the sub-sets read in step
// with a main set, the vehicle filter applied to sections and lines, and the assembly of section
// records and part lines from the rows.
#include "core/catalogue_database.h"

#include "core/catalogue_text.h"
#include "common/field_list_string.h"
#include "core/language_texts.h"
#include "messages/messages.h"

#include "dao/dao_exception.h"

#include <algorithm>
#include <cstdio>
#include <type_traits>
#include <utility>
#include <vector>

namespace kvo {

namespace {

// Moves a sub-set forward to the first row whose key is not below `key`. Sub-sets never move back,
// so the main set must be walked in ascending key order after each requery.
template <typename Set, typename KeyOf>
void stepTo(Set& set, int key, KeyOf keyOf)
{
    while (!set.IsEOF() && keyOf(set) < key)
        set.MoveNext();
}

// Calls `visit` with each following row whose key equals `key`, consuming them.
template <typename Set, typename KeyOf, typename Visit>
void consumeRows(Set& set, int key, KeyOf keyOf, Visit visit)
{
    // Stepping first discards any rows with a smaller key that are left behind by main-set rows
    // the caller skipped, so visit only sees rows of this key.
    stepTo(set, key, keyOf);
    while (!set.IsEOF() && keyOf(set) == key) {
        visit(set);
        set.MoveNext();
    }
}

// These widen the sets' short numbers to int so they compare directly with the int key of stepTo
// and consumeRows.
const auto bySection = [](const auto& set) { return static_cast<int>(set.m_SECTION_NO); };
const auto byLine = [](const auto& set) { return static_cast<int>(set.m_LINE_NO); };

std::string yearText(int year)
{
    // A year of 0 means no year and shows as empty, so a section from 1995 with no end year reads
    // "(1995 - )".
    return year == 0 ? std::string() : std::to_string(year);
}

// Restores the filter switch when a walk that turned it off ends, also by an exception.
class FilterSwitchGuard {
public:
    // Saves the current switch value and turns the filter off for the guard's lifetime.
    explicit FilterSwitchGuard(int& filterOn) : m_filterOn(filterOn), m_saved(filterOn) { m_filterOn = 0; }
    ~FilterSwitchGuard() { m_filterOn = m_saved; }
    FilterSwitchGuard(const FilterSwitchGuard&) = delete;
    FilterSwitchGuard& operator=(const FilterSwitchGuard&) = delete;

private:
    int& m_filterOn;
    int m_saved;
};

// The known model names a line's model text may list, in the order they are shown.
constexpr const char* kKnownModelNames[] = {"Brisa (Q10)", "Brisa (Q14)", "Corvo (Q20)"};

} // namespace

// --- Sub-sets ---

void CCatalogueDatabase::PrepareSectionSubsets(short catalogue, short group, bool force)
{
    // Requeries only when the bound catalogue or group differs, unless forced. Forcing is needed
    // after the main set is requeried, because a sub-set that was already read forward cannot go
    // back to rows it has passed.
    auto prepare = [&](auto& set) {
        if (force || set.m_CATNOParam != catalogue || set.m_GRPNOParam != group) {
            set.m_CATNOParam = catalogue;
            set.m_GRPNOParam = group;
            set.Requery();
        }
    };
    prepare(*m_sectionFootnoteSet);
    prepare(*m_sectionSerialSet);
    // The year set is read for every section of the group (section number 0); a look-up of one
    // section's years leaves another number bound, which needs a requery too.
    auto& years = *m_sectionYearSet;
    if (force || years.m_CATNOParam != catalogue || years.m_GRPNOParam != group || years.m_SECTNOParam != 0) {
        years.m_CATNOParam = catalogue;
        years.m_GRPNOParam = group;
        years.m_SECTNOParam = 0;
        years.Requery();
    }
}

void CCatalogueDatabase::PrepareLineSubsets(short catalogue, short group, short section, bool force)
{
    // Same rule as PrepareSectionSubsets, keyed by section as well. All four line sub-sets are
    // walked by line number in step with the part-line set.
    auto prepare = [&](auto& set) {
        if (force || set.m_CATNOParam != catalogue || set.m_GRPNOParam != group || set.m_SECTNOParam != section) {
            set.m_CATNOParam = catalogue;
            set.m_GRPNOParam = group;
            set.m_SECTNOParam = section;
            set.Requery();
        }
    };
    prepare(*m_lineDescriptionSet);
    prepare(*m_lineFootnoteSet);
    prepare(*m_lineYearSet);
    prepare(*m_lineSerialSet);
}

// --- Year tests ---

bool CCatalogueDatabase::PassesSectionYears(CSectionSet& set)
{
    m_sectionYearText.clear();
    auto& years = *m_sectionYearSet;
    const int section = set.m_SECTION_NO;
    // Rows numbered above 10000 belong to no section.
    while (!years.IsEOF() && (years.m_SECTION_NO < section || years.m_SECTION_NO > 10000))
        years.MoveNext();
    // Taken before the loop below consumes the rows, so a section with no year rows can be let
    // through.
    const bool noRows = years.IsEOF() || years.m_SECTION_NO != section;
    // Sentinels: when there are no rows, the text becomes "0, 9999". Example: rows 1992-1994 and
    // 1995-1997 give lowest 1992 and highest 1997, so the text is "1997, 1992" (highest first); a
    // single row 1995-1995 gives "1995".
    int lowest = 9999;
    int highest = 0;
    while (!years.IsEOF() && years.m_SECTION_NO == section) {
        lowest = std::min<int>(lowest, years.m_FROM_YEAR);
        highest = std::max<int>(highest, years.m_TO_YEAR);
        years.MoveNext();
    }
    char buffer[32];
    if (lowest == highest)
        std::snprintf(buffer, sizeof buffer, "%d", lowest);
    else
        std::snprintf(buffer, sizeof buffer, "%d, %d", highest, lowest);
    m_sectionYearText = buffer;
    // Only the outer range is tested. With rows 1990-1991 and 1995-1996, model year 1993 still
    // passes.
    return m_modelYear == 0 || (lowest <= m_modelYear && m_modelYear <= highest) || noRows;
}

bool CCatalogueDatabase::PassesLineYears(CTextlineSet& set)
{
    m_lineYearText.clear();
    bool matched = false;
    bool anyRow = false;
    // Each row adds a "from-to" range when either bound is set, and adds its model-year text when
    // that is set. Example: rows ("1990","1993","") and ("","","1995") with model-year text "1995"
    // give "1990-1993, 1995", and the second row matches.
    consumeRows(*m_lineYearSet, set.m_LINE_NO, byLine, [&](const CTextlineYearSet& row) {
        anyRow = true;
        const std::string& from = row.m_FROM_YEAR;
        const std::string& to = row.m_TO_YEAR;
        const std::string& modelYear = row.m_MODEL_YEAR;
        if (!from.empty() || !to.empty()) {
            if (!matched && YearTextWithin(m_modelYearText, from, to))
                matched = true;
            if (!m_lineYearText.empty())
                m_lineYearText += ", ";
            m_lineYearText += from + "-" + to;
        }
        if (!modelYear.empty()) {
            if (!matched && m_modelYearText == modelYear)
                matched = true;
            if (!m_lineYearText.empty())
                m_lineYearText += ", ";
            m_lineYearText += modelYear;
        }
    });
    // A line passes when it has no year rows, when a row matched, or when no model-year text is
    // set.
    return !anyRow || matched || m_modelYearText.empty();
}

// --- Filtering ---

void CCatalogueDatabase::SkipFilteredSections(CSectionSet& set)
{
    // With the filter off, the year test still runs on the current section so m_sectionYearText is
    // filled and the year sub-set keeps pace with the main set.
    if (!m_filterOn) {
        if (!set.IsEOF())
            PassesSectionYears(set);
        return;
    }
    while (!set.IsEOF()) {
        bool passes = PassesSectionYears(set);
        if (passes) {
            std::string chassis;
            // The chassis numbers fed to the vehicle filter are the bare type-1 serial numbers.
            // serialNumbersOf requeries the section sub-sets, so later forward scans start again
            // from their first rows.
            serialNumbersOf(set, chassis, true);
            passes = PassesVehicleFilter(m_filter, set.m_GEARBOX, set.m_BODY_STYLE, set.m_LHD_RHD, set.m_MARKET_CODE,
                                         set.m_ENGINE_TYPE, chassis) &&
                     PassesSectionVariant(m_variant, set.m_MODEL);
        }
        if (passes)
            return;
        // A rejected section is simply passed over; the loop ends on the first passing section or
        // at EOF.
        set.MoveNext();
    }
}

void CCatalogueDatabase::SkipFilteredLines(CTextlineSet& set)
{
    // With the filter off, the year test still runs so m_lineYearText is set for FillTextline and
    // the line-year sub-set stays in step.
    if (!m_filterOn) {
        if (!set.IsEOF())
            PassesLineYears(set);
        return;
    }
    while (!set.IsEOF()) {
        const bool passes = PassesLineYears(set) && PassesLineVariant(m_variant, set.m_POSITION, set.m_MODEL) &&
                            PassesVehicleFilter(m_filter, set.m_GEARBOX, set.m_BODY_STYLE, set.m_LHD_RHD,
                                                set.m_MARKET_CODE, set.m_ENGINE_TYPE, set.m_CHASSIS_NUMBER);
        if (passes) {
            // A line without a position leaves the remembered position unchanged, so sub-lines do
            // not overwrite their call-out.
            if (!set.m_POSITION.empty())
                m_lastPassedPosition = set.m_POSITION;
            return;
        }
        // A rejected part takes its indented sub-lines with it, unless another line of the same
        // call-out passed before it or follows it.
        m_linesSkipped = true;
        const std::string rejectedPosition = set.m_POSITION;
        const short rejectedDots = set.m_DOTS;
        set.MoveNext();
        // Example: a rejected line at position "12" with 0 dots, followed by lines at position
        // "13" with 1 dot, drops every following line with more than 0 dots. If the next line is
        // also at "12", or "12" already passed, nothing more is dropped.
        if (!set.IsEOF() && rejectedPosition != m_lastPassedPosition && set.m_POSITION != rejectedPosition) {
            while (!set.IsEOF() && set.m_DOTS > rejectedDots)
                set.MoveNext();
        }
    }
}

// --- Sections ---

bool CCatalogueDatabase::GetFirstSection(CSectionRecord* section)
{
    if (!section || !m_sectionSet || !m_sectionSet->IsOpen())
        return false;
    auto& set = *m_sectionSet;
    set.m_CATNOParam = section->m_catalogue;
    set.m_GRPNOParam = section->m_group;
    set.m_SECTNOParam = 0;
    set.m_YEARParam = section->m_modelYear;
    // A model year below 1 selects the all-years query. Changing the query text needs Close and
    // Open because the SQL is taken at open; otherwise a Requery rebinds the parameters.
    const char* query = section->m_modelYear < 1 ? "[SECTIONALLYEARS]" : "[SECTIONQUERY]";
    if (set.m_strSQL != query) {
        set.Close();
        set.m_strSQL = query;
        set.Open(vantor::dao::dbOpenDynaset);
    } else {
        set.Requery();
    }
    if (set.IsEOF())
        return false;
    // Forced because the main set was just requeried, and the sub-sets must restart from their
    // first rows to walk in step with it.
    PrepareSectionSubsets(section->m_catalogue, section->m_group, true);
    SkipFilteredSections(set);
    if (set.IsEOF())
        return false;
    FillSectionRecord(section, set);
    return true;
}

bool CCatalogueDatabase::GetNextSection(CSectionRecord* section)
{
    if (!section || !m_sectionSet || !m_sectionSet->IsOpen() || m_sectionSet->IsEOF())
        return false;
    // The sub-sets keep their positions from the previous section, so no preparation is needed
    // when moving forward.
    m_sectionSet->MoveNext();
    SkipFilteredSections(*m_sectionSet);
    if (m_sectionSet->IsEOF())
        return false;
    FillSectionRecord(section, *m_sectionSet);
    return true;
}

bool CCatalogueDatabase::FindSection(CSectionRecord* section)
{
    if (!section || !m_sectionSet || !m_sectionSet->IsOpen())
        return false;
    m_linesSkipped = false;
    auto& set = *m_sectionSet;
    set.m_CATNOParam = section->m_catalogue;
    set.m_GRPNOParam = section->m_group;
    set.m_SECTNOParam = section->m_section;
    // A record without a model year falls back to the manager's model year.
    set.m_YEARParam = section->m_modelYear >= 1 ? section->m_modelYear : m_modelYear;
    set.Requery();
    // The query is asked for one section; if the first row is a different section, it is treated
    // as not found.
    if (set.IsEOF() || set.m_SECTION_NO != section->m_section)
        return false;
    PrepareSectionSubsets(section->m_catalogue, section->m_group, true);
    FillSectionRecord(section, set);
    return true;
}

bool CCatalogueDatabase::GetSectionYears(CSectionRecord* section)
{
    if (!section || !m_sectionYearSet || !m_sectionYearSet->IsOpen())
        return false;
    auto& years = *m_sectionYearSet;
    years.m_CATNOParam = section->m_catalogue;
    years.m_GRPNOParam = section->m_group;
    years.m_SECTNOParam = section->m_section;
    years.Requery();
    // The query may list the whole group: take the first row of the section asked for.
    stepTo(years, section->m_section, bySection);
    if (years.IsEOF() || years.m_SECTION_NO != section->m_section)
        return false;
    section->m_fromYear = years.m_FROM_YEAR;
    section->m_toYear = years.m_TO_YEAR;
    return true;
}

void CCatalogueDatabase::restartHitSections(short catalogue, short group)
{
    // The hit sets are created on first use with the manager's database and are separate from the
    // walk sets, so FindHitSection leaves m_sectionSet and its sub-sets where they are.
    CDaoDatabase* db = m_database.get();
    auto requery = [&](auto& pointer) -> auto&
    {
        if (!pointer)
            pointer = std::make_unique<std::remove_reference_t<decltype(*pointer)>>(db);
        auto& set = *pointer;
        set.m_CATNOParam = catalogue;
        set.m_GRPNOParam = group;
        return set;
    };
    auto reopen = [](auto& set) {
        // A set that is already open only needs a requery to take the new parameters.
        if (set.IsOpen())
            set.Requery();
        else
            set.Open(vantor::dao::dbOpenDynaset);
    };
    // Every section of the group that has years, as FindSection finds them whatever its year.
    auto& sections = requery(m_hitSectionSet);
    sections.m_strSQL = "[SECTIONALLYEARS]";
    sections.m_SECTNOParam = 0;
    sections.m_YEARParam = 0;
    sections.m_LANGNOParam = static_cast<short>(m_languageNumber);
    auto& years = requery(m_hitSectionYearSet);
    years.m_SECTNOParam = 0;
    auto& footnotes = requery(m_hitSectionFootnoteSet);
    reopen(sections);
    reopen(years);
    reopen(footnotes);
    // Remembers the bound keys so that later FindHitSection calls on the same group read forward
    // without requerying.
    m_hitCatalogue = catalogue;
    m_hitGroup = group;
    m_hitLanguage = m_languageNumber;
}

bool CCatalogueDatabase::FindHitSection(CSectionRecord* section, short year)
{
    if (!section || !IsOpen())
        return false;
    // The hit sets only move forward, so asking for a section at or below the last one, or for
    // another catalogue, group or language, rebinds and restarts them. Sections asked for in
    // ascending order within a group cost one set of queries.
    if (section->m_catalogue != m_hitCatalogue || section->m_group != m_hitGroup ||
        section->m_section <= m_hitSection || m_hitLanguage != m_languageNumber || !m_hitSectionSet ||
        !m_hitSectionSet->IsOpen())
        restartHitSections(section->m_catalogue, section->m_group);
    m_hitSection = section->m_section;

    // The section's year rows (in order of their first years) decide whether FindSection would
    // find it: one of them must hold the year asked, or the first year of the first row.
    auto& years = *m_hitSectionYearSet;
    std::vector<std::pair<short, short>> spans;
    consumeRows(years, section->m_section, bySection,
                [&](const CSectionYearSet& row) { spans.emplace_back(row.m_FROM_YEAR, row.m_TO_YEAR); });
    // Example: spans (1990,1993) and (1995,1997) with year 0 give wanted 1990, which is held; year
    // 1994 is held by neither span, so the section is not found.
    short wanted = year;
    if (year < 1)
        wanted = !spans.empty() && spans.front().first >= 1 ? spans.front().first : m_modelYear;
    const bool held = std::any_of(spans.begin(), spans.end(),
                                  [&](const auto& span) { return span.first <= wanted && span.second >= wanted; });

    auto& sections = *m_hitSectionSet;
    stepTo(sections, section->m_section, bySection);
    if (!held || sections.IsEOF() || sections.m_SECTION_NO != section->m_section)
        return false;
    // Unlike FillSectionRecord, this adds no serial numbers to the notes.
    fillSectionTexts(section, sections, *m_hitSectionFootnoteSet);
    return true;
}

bool CCatalogueDatabase::GetFirstMafSection(CSectionRecord* section, const std::string& serviceCategory)
{
    if (!section || !m_mafSectionSet || !m_mafSectionSet->IsOpen())
        return false;
    m_linesSkipped = false;
    auto& set = *m_mafSectionSet;
    set.m_CATNOParam = section->m_catalogue;
    set.m_YEARParam = section->m_modelYear;
    set.m_MAFCODEParam = serviceCategory;
    set.Requery();
    if (set.IsEOF())
        return false;
    // Maintenance sections may span groups, so the sub-sets are bound to the group of the current
    // row.
    PrepareSectionSubsets(set.m_CATALOGUE_NO, set.m_GROUP_NO, true);
    FillSectionRecord(section, set);
    return true;
}

bool CCatalogueDatabase::GetNextMafSection(CSectionRecord* section)
{
    if (!section || !m_mafSectionSet || !m_mafSectionSet->IsOpen() || m_mafSectionSet->IsEOF())
        return false;
    auto& set = *m_mafSectionSet;
    set.MoveNext();
    if (set.IsEOF())
        return false;
    // Not forced: the sub-sets are requeried only when the row's catalogue or group changes, so
    // rows of the same group keep consuming forward.
    PrepareSectionSubsets(set.m_CATALOGUE_NO, set.m_GROUP_NO, false);
    FillSectionRecord(section, set);
    return true;
}

void CCatalogueDatabase::GetSectionSerialNumbers(std::string& out, bool typeOneOnly)
{
    out.clear();
    if (m_sectionSet && m_sectionSet->IsOpen() && !m_sectionSet->IsEOF())
        serialNumbersOf(*m_sectionSet, out, typeOneOnly);
}

void CCatalogueDatabase::serialNumbersOf(const CSectionSet& current, std::string& out, bool typeOneOnly)
{
    out.clear();
    // Forced so the serial sub-set is read from its first row whatever earlier walks consumed.
    // This also resets the footnote and year sub-sets.
    PrepareSectionSubsets(current.m_CATALOGUE_NO, current.m_GROUP_NO, true);
    consumeRows(*m_sectionSerialSet, current.m_SECTION_NO, bySection, [&](const CSectionSerialNumberSet& row) {
        // Example: rows (1,"A123") and (5,"V9") give "A123" when typeOneOnly is set, and "Ch.
        // A123,VIN V9" otherwise.
        if (typeOneOnly) {
            if (row.m_SERIAL_NUMBER_TYPE != 1)
                return;
            if (!out.empty())
                out += ',';
            out += row.m_SERIAL_NUMBER;
            return;
        }
        if (!out.empty())
            out += ',';
        out += SerialNumberTypeName(row.m_SERIAL_NUMBER_TYPE) + " " + row.m_SERIAL_NUMBER;
    });
}

void CCatalogueDatabase::FillSectionRecord(CSectionRecord* record, CSectionSet& set)
{
    // Serial numbers follow the footnote texts, separated by two blanks.
    fillSectionTexts(record, set, *m_sectionFootnoteSet);
    std::string serials;
    serialNumbersOf(set, serials, false);
    if (!serials.empty()) {
        if (!record->m_notes.empty())
            record->m_notes += "  ";
        record->m_notes += serials;
    }
}

void CCatalogueDatabase::fillSectionTexts(CSectionRecord* record, CSectionSet& set, CSectionFootnoteSet& footnoteSet)
{
    record->m_catalogue = set.m_CATALOGUE_NO;
    record->m_group = set.m_GROUP_NO;
    record->m_section = set.m_SECTION_NO;
    record->m_imageNo = set.m_IMAGE_NO;

    std::string heading1 = set.m_Desc1;
    std::string heading2;
    // With heading type "M", Desc2 extends heading 1 and Desc3 becomes heading 2. Otherwise
    // heading 2 is Desc2, followed by " - Desc3" when Desc3 is not blank.
    if (set.m_HEAD_TYPE_2 == "M") {
        heading1 += " " + set.m_Desc2;
        heading2 = set.m_Desc3;
    } else {
        heading2 = set.m_Desc2;
        if (!TrimRight(set.m_Desc3).empty())
            heading2 += " - " + set.m_Desc3;
    }
    record->m_heading1 = TrimRight(heading1);
    record->m_heading2 = TrimRight(heading2);

    record->m_gearbox = set.m_GEARBOX;
    record->m_bodyStyle = set.m_BODY_STYLE;
    record->m_drive = set.m_LHD_RHD;
    record->m_market = set.m_MARKET_CODE;
    record->m_engine = set.m_ENGINE_TYPE;
    record->m_fromYear = set.m_FROM_YEAR;
    record->m_toYear = set.m_TO_YEAR;

    std::string usage;
    // Both years 0 gives no year part, equal years give "(1995)", and a range gives "(1990 -
    // 1995)".
    if (set.m_FROM_YEAR == 0 && set.m_TO_YEAR == 0)
        usage.clear();
    else if (set.m_FROM_YEAR == set.m_TO_YEAR)
        usage = "(" + std::to_string(set.m_FROM_YEAR) + ")";
    else
        usage = "(" + yearText(set.m_FROM_YEAR) + " - " + yearText(set.m_TO_YEAR) + ")";
    // Option types follow COptionSet: 1 gearbox, 2 body style, 3 engine, 4 market. They are
    // appended in the order body style, engine, gearbox, drive, model, market.
    AppendCodeNames(usage, set.m_BODY_STYLE, GetOptionNames(2));
    AppendCodeNames(usage, set.m_ENGINE_TYPE, GetOptionNames(3));
    AppendCodeNames(usage, set.m_GEARBOX, GetOptionNames(1));
    for (const std::string* text : {&set.m_LHD_RHD, &set.m_MODEL}) {
        if (text->empty())
            continue;
        if (!usage.empty())
            usage += ", ";
        usage += *text;
    }
    AppendCodeNames(usage, set.m_MARKET_CODE, GetOptionNames(4));
    record->m_usage = usage;

    std::string notes;
    const short catalogue = set.m_CATALOGUE_NO;
    std::vector<short> footnotes;
    // Footnote numbers are gathered first, and their texts are looked up only after the sub-set
    // walk ends.
    consumeRows(footnoteSet, set.m_SECTION_NO, bySection,
                [&](const CSectionFootnoteSet& row) { footnotes.push_back(row.m_FOOTNOTE_NO); });
    for (short number : footnotes) {
        if (!notes.empty())
            notes += "  ";
        notes += GetFootnoteText(catalogue, number);
    }
    // A footnote marker such as "1)" at the end of heading 2 stands for the footnote texts.
    const std::size_t close = record->m_heading2.find(')');
    if (close != std::string::npos) {
        // Example: "Rear axle 1)" has its blank and marker replaced by the notes, giving "Rear
        // axle" followed directly by the notes. Only the first ")" is considered; without a blank
        // before it, everything from the start up to it is replaced.
        const std::size_t blank = record->m_heading2.rfind(' ', close);
        const std::size_t start = blank == std::string::npos ? 0 : blank;
        record->m_heading2.replace(start, close + 1 - start, notes);
    }
    record->m_notes = notes;
}

// --- Part lines ---

const std::string& CCatalogueDatabase::lineGroupDesignation(short catalogue, short group)
{
    // Caches one designation per catalogue and group, so consecutive lines of a section look it up
    // once; a failed look-up caches an empty text.
    if (!m_designationKnown || catalogue != m_designationCatalogue || group != m_designationGroup) {
        std::string designation;
        m_designation = GetGroupName(catalogue, group, &designation, nullptr) ? designation : std::string();
        m_designationKnown = true;
        m_designationCatalogue = catalogue;
        m_designationGroup = group;
    }
    return m_designation;
}

bool CCatalogueDatabase::walkLines(CKVOTextline* line, CTextlineSet& set, bool first)
{
    // The first call binds and requeries the part-line set, forces the line sub-sets back to their
    // first rows, and forgets the last passed position.
    if (first) {
        m_linesSkipped = false;
        set.m_CATNOParam = line->m_catalogue;
        set.m_GRPNOParam = line->m_group;
        set.m_SECTNOParam = line->m_section;
        set.Requery();
        PrepareLineSubsets(line->m_catalogue, line->m_group, line->m_section, true);
        m_lastPassedPosition.clear();
    } else {
        // Once the walk has reached EOF, further calls keep returning false.
        if (set.IsEOF())
            return false;
        set.MoveNext();
    }
    SkipFilteredLines(set);
    if (set.IsEOF())
        return false;
    FillTextline(line, set);
    return true;
}

bool CCatalogueDatabase::GetFirstLine(CKVOTextline* line)
{
    return line && m_textlineSet && m_textlineSet->IsOpen() && walkLines(line, *m_textlineSet, true);
}

bool CCatalogueDatabase::GetNextLine(CKVOTextline* line)
{
    return line && m_textlineSet && m_textlineSet->IsOpen() && walkLines(line, *m_textlineSet, false);
}

bool CCatalogueDatabase::ReloadTextline(CKVOTextline* line)
{
    if (!line || !m_textlineSet || !m_textlineSet->IsOpen())
        return false;
    auto& set = *m_textlineSet;
    set.m_CATNOParam = line->m_catalogue;
    set.m_GRPNOParam = line->m_group;
    set.m_SECTNOParam = line->m_section;
    set.Requery();
    // Finds the line by number and accepts it only if its part number still matches, then fills it
    // without the vehicle filter.
    stepTo(set, line->m_lineNo, byLine);
    if (set.IsEOF() || set.m_LINE_NO != line->m_lineNo || set.m_PART_NO != line->m_partNo)
        return false;
    return FillUnfilteredLine(line, set, true);
}

bool CCatalogueDatabase::GetFirstNewItemLine(CKVOTextline* line)
{
    if (!line || !m_textlineNewItemSet || !m_textlineNewItemSet->IsOpen())
        return false;
    auto& set = *m_textlineNewItemSet;
    set.m_CATNOParam = line->m_catalogue;
    set.Requery();
    // New-item lines are taken unfiltered, in the order the query returns them.
    return FillUnfilteredLine(line, set, true);
}

bool CCatalogueDatabase::GetNextNewItemLine(CKVOTextline* line)
{
    if (!line || !m_textlineNewItemSet || !m_textlineNewItemSet->IsOpen() || m_textlineNewItemSet->IsEOF())
        return false;
    auto& set = *m_textlineNewItemSet;
    set.MoveNext();
    return FillUnfilteredLine(line, set, false);
}

void CCatalogueDatabase::FillTextline(CKVOTextline* line, CTextlineSet& set)
{
    line->m_catalogue = set.m_CATALOGUE_NO;
    line->m_group = set.m_GROUP_NO;
    line->m_section = set.m_SECTION_NO;
    line->m_lineNo = set.m_LINE_NO;
    line->m_position = TrimLeft(set.m_POSITION);
    line->m_partNo = set.m_PART_NO;
    line->m_makerPartNo.clear();
    line->m_quantity = TrimLeft(set.m_QUANTITY);
    line->m_uniqueLineId = set.m_UNIQUE_LINE_ID;
    line->m_gearboxFilter = set.m_GEARBOX;
    line->m_bodyStyleFilter = set.m_BODY_STYLE;
    line->m_driveFilter = set.m_LHD_RHD;
    line->m_marketFilter = set.m_MARKET_CODE;
    line->m_engineFilter = set.m_ENGINE_TYPE;
    line->m_functionCode = set.m_FUNCTION_CODE;
    line->m_exchPart = TrimRight(set.m_EXCHPART);
    line->m_model = set.m_MODEL;

    // Only the catalogue column is tested for null; when it is null, all three exchange numbers
    // become 0.
    if (set.IsFieldNull(&set.m_EXCH_CATALOGUE_NO)) {
        line->m_exchCatalogue = line->m_exchGroup = line->m_exchSection = 0;
    } else {
        line->m_exchCatalogue = set.m_EXCH_CATALOGUE_NO;
        line->m_exchGroup = set.m_EXCH_GROUP_NO;
        line->m_exchSection = set.m_EXCH_SECTION_NO;
    }

    // Example: m_DOTS 2 gives "..", and zero or a negative count gives an empty string.
    line->m_dots.assign(set.m_DOTS > 0 ? static_cast<std::size_t>(set.m_DOTS) : 0, '.');

    std::string knownModels;
    // The model text is replaced by the known names it contains, in list order and joined with no
    // separator. "Corvo (Q20), Brisa (Q10)" becomes "Brisa (Q10)Corvo (Q20)"; text naming none of
    // them is kept as it is.
    for (const char* name : kKnownModelNames)
        if (line->m_model.find(name) != std::string::npos)
            knownModels += name;
    if (!knownModels.empty())
        line->m_model = knownModels;

    // A group name already set on the line is kept; otherwise the cached designation of the
    // catalogue and group is used.
    if (line->m_groupName.empty())
        line->m_groupName = lineGroupDesignation(line->m_catalogue, line->m_group);

    line->m_description = set.m_PartDesc.empty() ? set.m_SuppDesc : set.m_PartDesc;

    // The sub-sets are stepped before any look-up that requeries another set.
    const int lineNo = set.m_LINE_NO;
    std::vector<short> footnotes;
    consumeRows(*m_lineFootnoteSet, lineNo, byLine,
                [&](const CTextlineFootnoteSet& row) { footnotes.push_back(row.m_FOOTNOTE_NO); });
    std::vector<std::string> fromList;
    std::vector<std::string> upToList;
    // Serial numbers starting with "-" are up-to limits and are listed after the from numbers.
    consumeRows(*m_lineSerialSet, lineNo, byLine, [&](const CTextlineSerialNumberSet& row) {
        std::string text = SerialNumberTypeName(row.m_SERIAL_NUMBER_TYPE) + " " + row.m_SERIAL_NUMBER;
        (!row.m_SERIAL_NUMBER.empty() && row.m_SERIAL_NUMBER[0] == '-' ? upToList : fromList)
            .push_back(std::move(text));
    });
    std::string supplementary;
    consumeRows(*m_lineDescriptionSet, lineNo, byLine, [&](const CTextlineDescriptionSet& row) {
        if (row.m_Desc1.empty())
            return;
        if (!supplementary.empty())
            supplementary += "  ";
        supplementary += row.m_Desc1;
    });

    std::string allNotes;
    for (short number : footnotes) {
        if (!allNotes.empty())
            allNotes += "\n";
        allNotes += GetFootnoteText(line->m_catalogue, number);
        // Footnote 7, or an exchange reference with a non-zero catalogue and group, sets the
        // exchange flag, but only when m_exchangeCatalogue is non-zero.
        if (number == 7 && m_exchangeCatalogue)
            line->m_exchange = 1;
    }
    if (line->m_exchCatalogue != 0 && line->m_exchGroup != 0 && m_exchangeCatalogue)
        line->m_exchange = 1;

    auto join = [](const std::vector<std::string>& parts) {
        std::string text;
        for (const auto& part : parts) {
            if (!text.empty())
                text += "\n";
            text += part;
        }
        return text;
    };
    std::string from = join(fromList);
    const std::string upTo = join(upToList);
    if (!from.empty() && !upTo.empty())
        from += "\n";
    // The notes read as the footnote texts, one per line, then the from serials, then the up-to
    // serials, each on its own line.
    if (!from.empty() || !upTo.empty()) {
        if (!allNotes.empty())
            allNotes += "\n";
        allNotes += from + upTo;
    }
    line->m_allNotes = allNotes;

    // A null reference column becomes -1, so a reference of 0 can be told apart from no reference.
    line->m_groupRef = set.IsFieldNull(&set.m_REFERENCE_GROUP) ? -1 : set.m_REFERENCE_GROUP;
    line->m_sectionRef = set.IsFieldNull(&set.m_REFERENCE_SECTION) ? -1 : set.m_REFERENCE_SECTION;
    line->m_supplDesc = supplementary;

    // Starts from the year text that PassesLineYears set for this line, so the year test must run
    // before FillTextline.
    std::string usage = m_lineYearText;
    AppendCodeNames(usage, set.m_BODY_STYLE, GetOptionNames(2));
    AppendCodeNames(usage, set.m_ENGINE_TYPE, GetOptionNames(3));
    AppendCodeNames(usage, set.m_GEARBOX, GetOptionNames(1));
    if (!set.m_LHD_RHD.empty())
        usage += ", " + set.m_LHD_RHD;
    AppendCodeNames(usage, set.m_MARKET_CODE, GetOptionNames(4));
    const std::string notesColumn = TrimRight(set.m_NOTES);
    if (!notesColumn.empty())
        usage += ", " + notesColumn;
    line->m_replacementParts = 0;
    const short replacement = set.m_CODE_FOR_REPLACEMENT;
    // Codes 1, 3 and 5 add "NLS-USE" and build a replacement list; code 7 adds only "NLS"; any
    // other code adds nothing.
    if (replacement == 1 || replacement == 3 || replacement == 5 || replacement == 7) {
        line->m_replacementParts = replacement == 7 ? 0 : 1;
        usage += usage.empty() ? "NLS" : ", NLS";
        if (line->m_replacementParts)
            usage += "-USE";
    }
    CFieldListString::CleanString(&usage, CFieldListString::TrimLeading | CFieldListString::TrimTrailing);
    line->m_usage = usage;

    if (line->m_replacementParts) {
        // One walk of the replacement set gives both the list and the usage text's tail.
        line->m_replacementList.clear();
        BuildReplacementList(line->m_partNo, line->m_replacementList);
        appendReplacementUsage(line, line->m_replacementList);
    }

    // Example: maker number "1234567" adds " (12 34 567)" to the description and is kept in
    // m_makerPartNo, while m_partNo becomes its equivalent.
    if (m_equivalentsMode != 0 && !line->m_partNo.empty()) {
        std::string formatted = line->m_partNo;
        FormatPartNumber(formatted);
        line->m_description += " (" + formatted + ")";
        line->m_makerPartNo = line->m_partNo;
        line->m_partNo = FindEquivalent(line->m_partNo);
    }

    // The mark's first character goes before the part number that is shown, which is the
    // equivalent when equivalents mode is on.
    if (!set.m_MARK_NEW_ARTICLE.empty())
        line->m_partNo.insert(line->m_partNo.begin(), set.m_MARK_NEW_ARTICLE[0]);

    // A format that does not start with a digit leaves m_formatDigit as it was.
    if (!set.m_FORMAT.empty() && set.m_FORMAT[0] >= '0' && set.m_FORMAT[0] <= '9')
        line->m_formatDigit = set.m_FORMAT[0];
}

// --- Section index ---

bool CCatalogueDatabase::BuildSectionIndex(short catalogue, short onlyGroup, short onlySection)
{
    // The five index arrays are parallel, and entry i of each describes the same section.
    m_indexKeys.clear();
    m_indexGroups.clear();
    m_indexSections.clear();
    m_indexImages.clear();
    m_indexTexts.clear();
    m_indexCatalogue = catalogue;
    if (catalogue < 0)
        return false;
    // Indexing lists every section regardless of the vehicle filter; the switch is restored on
    // every return and on an exception.
    FilterSwitchGuard filterOff(m_filterOn);

    m_indexModelName.clear();
    // Catalogues 10 and 5 get no model name in front of their texts.
    if (catalogue != 10 && catalogue != 5) {
        try {
            if (m_modelSet && m_modelSet->IsOpen() && m_modelSet->FindFirst("MODEL_NO=?", {catalogue}))
                m_indexModelName = m_modelSet->m_TYPE_OF_CAR;
        } catch (const vantor::dao::CDaoException&) {
            m_indexModelName.clear();
            vantor::messages::messageBox("DB: Error - Can't find Model Name.");
        }
    }

    CGroupRecord group;
    group.m_catalogue = catalogue;
    // The group walk and the section walk use different sets, so they nest.
    for (bool moreGroups = GetFirstGroup(&group); moreGroups; moreGroups = GetNextGroup(&group)) {
        if (onlyGroup > 0 && group.m_group != onlyGroup)
            continue;
        CSectionRecord section;
        section.m_catalogue = catalogue;
        section.m_group = group.m_group;
        // A model year of 0 makes GetFirstSection use the all-years query.
        section.m_modelYear = 0;
        for (bool more = GetFirstSection(&section); more; more = GetNextSection(&section)) {
            if (onlySection > 0 && section.m_section != onlySection)
                continue;
            char key[64];
            // Example: section 45 gives the key "<group name>/0045", so keys of the same group
            // sort by section number.
            std::snprintf(key, sizeof key, "%04d", section.m_section);
            m_indexKeys.push_back(group.m_groupName + "/" + key);
            m_indexGroups.push_back(group.m_group);
            m_indexSections.push_back(section.m_section);
            m_indexImages.push_back(section.m_imageNo);
            std::string g = group.m_groupName + " " + group.m_description + " \r\n";
            if (!m_indexModelName.empty())
                g = m_indexModelName + " / " + g;
            std::string h = section.m_heading1;
            if (!section.m_heading2.empty())
                h += " - " + section.m_heading2;
            // Each text holds the group line, a CR-LF, then the section key and headings, its
            // usage and its notes, separated by four blanks.
            m_indexTexts.push_back(g + key + " " + h + "    " + section.m_usage + "    " + section.m_notes);
            // Only one section can match a given section number, so the walk stops after it.
            if (onlySection > 0)
                break;
        }
    }
    return true;
}

bool CCatalogueDatabase::GetIndexEntry(int index, std::string* image, std::string* text) const
{
    if (index < 0 || index >= GetIndexSize())
        return false;
    // Either output may be null, and the other is still filled.
    if (image)
        *image = m_indexImages[static_cast<std::size_t>(index)];
    if (text)
        *text = m_indexTexts[static_cast<std::size_t>(index)];
    return true;
}

bool CCatalogueDatabase::FillUnfilteredLine(CKVOTextline* line, CTextlineSet& set, bool forceSubsets)
{
    if (set.IsEOF())
        return false;
    // The year test's result is ignored; it runs only to set m_lineYearText and step the line-year
    // sub-set.
    PrepareLineSubsets(set.m_CATALOGUE_NO, set.m_GROUP_NO, set.m_SECTION_NO, forceSubsets);
    PassesLineYears(set);
    FillTextline(line, set);
    return true;
}

bool CCatalogueDatabase::GetFirstIndexedLine(int index, CKVOTextline* line)
{
    if (!line || index < 0 || index >= static_cast<int>(m_indexSections.size()) || !m_textlineSet ||
        !m_textlineSet->IsOpen())
        return false;
    const auto i = static_cast<std::size_t>(index);
    auto& set = *m_textlineSet;
    // Uses the catalogue of the last BuildSectionIndex call, so the index must be built before its
    // lines are read.
    set.m_CATNOParam = m_indexCatalogue;
    set.m_GRPNOParam = m_indexGroups[i];
    set.m_SECTNOParam = m_indexSections[i];
    set.Requery();
    return FillUnfilteredLine(line, set, true);
}

bool CCatalogueDatabase::GetNextIndexedLine(int index, CKVOTextline* line)
{
    if (!line || index < 0 || index >= static_cast<int>(m_indexSections.size()) || !m_textlineSet ||
        !m_textlineSet->IsOpen() || m_textlineSet->IsEOF())
        return false;
    // Moves on from the row that GetFirstIndexedLine or the previous call left current; the
    // sub-sets are requeried only if catalogue, group or section change.
    m_textlineSet->MoveNext();
    return FillUnfilteredLine(line, *m_textlineSet, false);
}

} // namespace kvo
