// The searches of the catalogue: part lines by description, part number or description number,
// keywords of the current language and part numbers that begin with a typed text. Whatever the
// user typed (or another program handed over) is bound as a value, never written into SQL. In
// patterns "*" and "?" keep their meaning for the user, while "#" and "[" match themselves.
#include "core/catalogue_database.h"

#include "dao/dao_exception.h"
#include "dao/jet_like.h"

#include <cstdio>
#include <optional>

namespace kvo {

using vantor::dao::dbOpenDynaset;
using vantor::dao::Value;

namespace {

// Typed text as a Jet pattern in which only "*" and "?" are wildcards.
std::string typedPattern(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c == '#' || c == '[')
            out += vantor::dao::escapeJetLike(std::string_view(&c, 1));
        else
            out += c;
    }
    return out;
}

// The two tests on DESCR.IN_USE: switch on, the bit of value 4 set; off, that bit clear and the
// bit of value 1 set.
const char* usageTest(bool usageSwitch)
{
    return usageSwitch ? " AND ((2 * int(IN_USE / 8)) <> int (IN_USE / 4))"
                       : " AND ((2 * int(IN_USE / 8)) = int (IN_USE / 4)) AND (2 * int(IN_USE / 2) <> IN_USE)";
}

std::string keywordStatement(const std::string& prefix, bool usageSwitch, int languageNumber)
{
    const std::string k = prefix + "_KEYWORDS";
    return "SELECT " + k + ".DESCRIPTION_NO, " + k +
           ".KEYWORD, DESCR.DESCRIPTION_TEXT AS Descr, DESCR.IN_USE AS "
           "USAGE FROM " +
           k + " INNER JOIN DESCR ON " + k + ".DESCRIPTION_NO = DESCR.DESCRIPTION_NO WHERE ((" + k +
           ".KEYWORD Like ?) AND (DESCR.LANGUAGE_CODE=" + std::to_string(languageNumber) + ")" +
           usageTest(usageSwitch) + ");";
}

std::optional<vantor::dao::JetLikePattern::NocaseRange> partNumberRange(const std::string& pattern)
{
    try {
        return vantor::dao::JetLikePattern(pattern).nocaseRange();
    } catch (const vantor::dao::CDaoException&) {
        return std::nullopt; // the query itself reports the pattern's error
    }
}

void fillKeyword(CKeywordRecord* record, const CKeywordSet& set)
{
    record->m_descriptionNo = set.m_DESCRIPTION_NO;
    record->m_keyword = set.m_KEYWORD;
    record->m_description = set.m_Descr;
}

void fillPartNumber(CPartNumberRecord* record, const CPartnoSet& set)
{
    record->m_partNo = set.m_PART_NO;
    record->m_description = set.m_Descr;
}

} // namespace

bool CCatalogueDatabase::RunSearch(CKVOTextline* line, const std::string& filter, std::vector<Value> values)
{
    if (!line || !m_searchSet || !m_searchSet->IsOpen())
        return false;
    m_currentSearchSet = m_searchSet.get();
    CTextlineSet& set = *m_currentSearchSet;
    set.m_strFilter = filter;
    set.m_filterValues = std::move(values);
    set.Requery();
    return FillUnfilteredLine(line, set, true);
}

bool CCatalogueDatabase::SearchByDescription(CKVOTextline* line, short catalogue, short year, short group,
                                             const std::string& words, bool usageSwitch)
{
    return RunSearch(
        line, BuildSearchWhere(catalogue, year, group) + " DESCR.DESCRIPTION_TEXT like ?" + usageTest(usageSwitch),
        {Value("*" + typedPattern(words) + "*")});
}

bool CCatalogueDatabase::SearchByPartNumber(CKVOTextline* line, short catalogue, short year, short group,
                                            const std::string& partNumber, bool equivalent)
{
    return RunSearch(line,
                     BuildSearchWhere(catalogue, year, group) +
                         (equivalent ? " PARTNO.EQUIVALENT = ? " : " PARTNO.PART_NO = ? "),
                     {Value(partNumber)});
}

bool CCatalogueDatabase::SearchByDescriptionNo(CKVOTextline* line, short catalogue, short year, short group,
                                               long descriptionNo)
{
    return RunSearch(line, BuildSearchWhere(catalogue, year, group) + " DESCR.DESCRIPTION_NO = ? ",
                     {Value(static_cast<std::int64_t>(descriptionNo))});
}

bool CCatalogueDatabase::GetNextSearchResult(CKVOTextline* line)
{
    if (!line || !m_currentSearchSet || !m_currentSearchSet->IsOpen() || m_currentSearchSet->IsEOF())
        return false;
    CTextlineSet& set = *m_currentSearchSet;
    set.MoveNext();
    return FillUnfilteredLine(line, set, false);
}

bool CCatalogueDatabase::FindFirstKeyword(CKeywordRecord* record, bool usageSwitch)
{
    if (!record || !m_keywordSet || !IsOpen())
        return false;
    CKeywordSet& set = *m_keywordSet;
    std::string statement = keywordStatement(m_keywordPrefix, usageSwitch, m_languageNumber);
    set.m_sqlValues = {Value(typedPattern(record->m_keyword) + "*")};
    // Completion runs on every typed character, mostly with the statement of the last one: then
    // the prepared statement is run again with the new text, which reads the same rows as opening
    // it afresh without translating and preparing it each time.
    if (set.IsOpen() && set.m_strSQL == statement) {
        try {
            set.Requery();
        } catch (...) {
            set.Close(); // as a failed open leaves it
            throw;
        }
    } else {
        if (set.IsOpen())
            set.Close();
        set.m_strSQL = std::move(statement);
        set.Open(dbOpenDynaset);
    }
    if (set.IsEOF())
        return false;
    fillKeyword(record, set);
    return true;
}

bool CCatalogueDatabase::FindNextKeyword(CKeywordRecord* record)
{
    if (!record || !m_keywordSet || !m_keywordSet->IsOpen() || m_keywordSet->IsEOF())
        return false;
    m_keywordSet->MoveNext();
    if (m_keywordSet->IsEOF())
        return false;
    fillKeyword(record, *m_keywordSet);
    return true;
}

bool CCatalogueDatabase::FindPartNumber(CPartNumberRecord* record)
{
    if (!record || !m_partnoSet || !m_partnoSet->IsOpen())
        return false;
    CPartnoSet& set = *m_partnoSet;
    set.m_PARTNUMBERParam = typedPattern(record->m_partNo) + "*";
    // The like function cannot use an index, so the typed beginning also bounds PART_NO, which
    // lets the query read only the part numbers within it from the (NOCASE) primary key.
    set.m_strFilter.clear();
    set.m_filterValues.clear();
    if (const auto range = partNumberRange(set.m_PARTNUMBERParam)) {
        set.m_strFilter = "PART_NO >= ? COLLATE NOCASE AND PART_NO < ? COLLATE NOCASE";
        set.m_filterValues = {Value(range->low), Value(range->high)};
    }
    set.Requery();
    if (set.IsEOF())
        return false;
    fillPartNumber(record, set);
    return true;
}

bool CCatalogueDatabase::FindNextPartNumber(CPartNumberRecord* record)
{
    if (!record || !m_partnoSet || !m_partnoSet->IsOpen() || m_partnoSet->IsEOF())
        return false;
    m_partnoSet->MoveNext();
    if (m_partnoSet->IsEOF())
        return false;
    fillPartNumber(record, *m_partnoSet);
    return true;
}

} // namespace kvo
