/*
 * Binds the catalogue's record sets to the columns and named parameters of their queries. Each
 * set's constructor passes CKVORecordset the number of output columns and parameters it binds. Its
 * DoFieldExchange then binds those columns and parameters in that order. Callers fill the m_…Param
 * members before Open or Requery so the query sees them. CEquivalentSet and CFunctionCodeSet
 * supply their own default statements from statements.h, and CFunctionCodeSet can also look up a
 * function code among its rows.
 */
#include "core/catalogue_sets.h"

#include "core/statements.h"

namespace kvo {

using vantor::dao::DFX_Long;
using vantor::dao::DFX_Short;
using vantor::dao::DFX_Text;

// `fields` and `params` must equal the number of DFX calls made after outputs() and after params()
// in the subclass's DoFieldExchange. For example, CTextlineSet passes 29 and 4 and binds 29
// columns and 4 parameters, and CKeywordSet passes 4 and 0.
CKVORecordset::CKVORecordset(CDaoDatabase* pDatabase, int fields, int params) : CDaoRecordset(pDatabase)
{
    m_nFields = fields;
    m_nParams = params;
    // Makes a plain Open() open a dynaset. FindFunctionCode relies on this when it opens its set
    // without naming a type.
    m_nDefaultType = vantor::dao::dbOpenDynaset;
    m_bCheckCacheForDirtyFields = false;
}

namespace {
// Every DoFieldExchange calls this before its columns and params() before its parameters, so the
// order of calls decides whether each DFX binding counts as a column or a parameter.
void outputs(CDaoFieldExchange* pFX)
{
    pFX->SetFieldType(CDaoFieldExchange::outputColumn);
}
// Parameters bound after this are matched by the name given, such as "CATNO", so the running SQL
// must use the same names. The value of the member is what the query receives.
void params(CDaoFieldExchange* pFX)
{
    pFX->SetFieldType(CDaoFieldExchange::param);
}
} // namespace

CModelSet::CModelSet(CDaoDatabase* pDatabase) : CKVORecordset(pDatabase, 4, 1) {}

void CModelSet::DoFieldExchange(CDaoFieldExchange* pFX)
{
    outputs(pFX);
    DFX_Short(pFX, "[MODEL_NO]", m_MODEL_NO);
    DFX_Text(pFX, "[TYPE_OF_CAR]", m_TYPE_OF_CAR);
    DFX_Short(pFX, "[FROM_MODEL_YEAR]", m_FROM_MODEL_YEAR);
    DFX_Short(pFX, "[TO_MODEL_YEAR]", m_TO_MODEL_YEAR);
    params(pFX);
    // The set's query gets its single parameter under this name, and the constructor's count of 1
    // matches this one binding.
    DFX_Short(pFX, "MODELNO", m_MODELNOParam);
}

CGroupSet::CGroupSet(CDaoDatabase* pDatabase) : CKVORecordset(pDatabase, 3, 3) {}

void CGroupSet::DoFieldExchange(CDaoFieldExchange* pFX)
{
    outputs(pFX);
    DFX_Short(pFX, "[GROUP_NO]", m_GROUP_NO);
    DFX_Text(pFX, "[GROUP_NAME]", m_GROUP_NAME);
    // "[Desc1]" is a column name produced by the set's statement rather than a plain table column,
    // so the statement has to yield a column of exactly that name.
    DFX_Text(pFX, "[Desc1]", m_Desc1);
    params(pFX);
    DFX_Short(pFX, "CATNO", m_CATNOParam);
    DFX_Short(pFX, "GRPNO", m_GRPNOParam);
    DFX_Short(pFX, "LANGNO", m_LANGNOParam);
}

CSectionSet::CSectionSet(CDaoDatabase* pDatabase) : CKVORecordset(pDatabase, 18, 6) {}

void CSectionSet::DoFieldExchange(CDaoFieldExchange* pFX)
{
    outputs(pFX);
    DFX_Short(pFX, "[CATALOGUE_NO]", m_CATALOGUE_NO);
    DFX_Short(pFX, "[GROUP_NO]", m_GROUP_NO);
    DFX_Short(pFX, "[SECTION_NO]", m_SECTION_NO);
    DFX_Text(pFX, "[IMAGE_NO]", m_IMAGE_NO);
    DFX_Text(pFX, "[Desc1]", m_Desc1);
    DFX_Text(pFX, "[HEAD_TYPE_1]", m_HEAD_TYPE_1);
    DFX_Text(pFX, "[Desc2]", m_Desc2);
    DFX_Text(pFX, "[HEAD_TYPE_2]", m_HEAD_TYPE_2);
    DFX_Text(pFX, "[Desc3]", m_Desc3);
    DFX_Text(pFX, "[HEAD_TYPE_3]", m_HEAD_TYPE_3);
    DFX_Text(pFX, "[GEARBOX]", m_GEARBOX);
    DFX_Text(pFX, "[BODY_STYLE]", m_BODY_STYLE);
    DFX_Text(pFX, "[LHD_RHD]", m_LHD_RHD);
    DFX_Text(pFX, "[MARKET_CODE]", m_MARKET_CODE);
    DFX_Text(pFX, "[ENGINE_TYPE]", m_ENGINE_TYPE);
    DFX_Short(pFX, "[FROM_YEAR]", m_FROM_YEAR);
    DFX_Short(pFX, "[TO_YEAR]", m_TO_YEAR);
    DFX_Text(pFX, "[MODEL]", m_MODEL);
    params(pFX);
    DFX_Short(pFX, "CATNO", m_CATNOParam);
    DFX_Short(pFX, "GRPNO", m_GRPNOParam);
    DFX_Short(pFX, "SECTNO", m_SECTNOParam);
    // The only text parameter among this set's six parameters; the other five are bound as shorts.
    DFX_Text(pFX, "MAFCODE", m_MAFCODEParam);
    DFX_Short(pFX, "LANGNO", m_LANGNOParam);
    DFX_Short(pFX, "YEAR", m_YEARParam);
}

CSectionYearSet::CSectionYearSet(CDaoDatabase* pDatabase) : CKVORecordset(pDatabase, 6, 3) {}

void CSectionYearSet::DoFieldExchange(CDaoFieldExchange* pFX)
{
    outputs(pFX);
    DFX_Short(pFX, "[CATALOGUE_NO]", m_CATALOGUE_NO);
    DFX_Short(pFX, "[GROUP_NO]", m_GROUP_NO);
    DFX_Short(pFX, "[SECTION_NO]", m_SECTION_NO);
    DFX_Short(pFX, "[FROM_YEAR]", m_FROM_YEAR);
    DFX_Short(pFX, "[TO_YEAR]", m_TO_YEAR);
    DFX_Short(pFX, "[MODEL_YEAR]", m_MODEL_YEAR);
    params(pFX);
    DFX_Short(pFX, "CATNO", m_CATNOParam);
    DFX_Short(pFX, "GRPNO", m_GRPNOParam);
    DFX_Short(pFX, "SECTNO", m_SECTNOParam);
}

CSectionFootnoteSet::CSectionFootnoteSet(CDaoDatabase* pDatabase) : CKVORecordset(pDatabase, 5, 2) {}

void CSectionFootnoteSet::DoFieldExchange(CDaoFieldExchange* pFX)
{
    outputs(pFX);
    DFX_Short(pFX, "[CATALOGUE_NO]", m_CATALOGUE_NO);
    DFX_Short(pFX, "[GROUP_NO]", m_GROUP_NO);
    DFX_Short(pFX, "[SECTION_NO]", m_SECTION_NO);
    DFX_Short(pFX, "[SEQUENCE_NO]", m_SEQUENCE_NO);
    DFX_Short(pFX, "[FOOTNOTE_NO]", m_FOOTNOTE_NO);
    params(pFX);
    DFX_Short(pFX, "CATNO", m_CATNOParam);
    DFX_Short(pFX, "GRPNO", m_GRPNOParam);
}

CSectionSerialNumberSet::CSectionSerialNumberSet(CDaoDatabase* pDatabase) : CKVORecordset(pDatabase, 5, 2) {}

void CSectionSerialNumberSet::DoFieldExchange(CDaoFieldExchange* pFX)
{
    outputs(pFX);
    DFX_Short(pFX, "[CATALOGUE_NO]", m_CATALOGUE_NO);
    DFX_Short(pFX, "[GROUP_NO]", m_GROUP_NO);
    DFX_Short(pFX, "[SECTION_NO]", m_SECTION_NO);
    DFX_Short(pFX, "[SERIAL_NUMBER_TYPE]", m_SERIAL_NUMBER_TYPE);
    DFX_Text(pFX, "[SERIAL_NUMBER]", m_SERIAL_NUMBER);
    params(pFX);
    DFX_Short(pFX, "CATNO", m_CATNOParam);
    DFX_Short(pFX, "GRPNO", m_GRPNOParam);
}

CTextlineSet::CTextlineSet(CDaoDatabase* pDatabase) : CKVORecordset(pDatabase, 29, 4) {}

void CTextlineSet::DoFieldExchange(CDaoFieldExchange* pFX)
{
    outputs(pFX);
    DFX_Short(pFX, "[CATALOGUE_NO]", m_CATALOGUE_NO);
    DFX_Short(pFX, "[GROUP_NO]", m_GROUP_NO);
    DFX_Short(pFX, "[SECTION_NO]", m_SECTION_NO);
    DFX_Short(pFX, "[LINE_NO]", m_LINE_NO);
    DFX_Text(pFX, "[POSITION]", m_POSITION);
    DFX_Text(pFX, "[PART_NO]", m_PART_NO);
    DFX_Short(pFX, "[CODE_FOR_REPLACEMENT]", m_CODE_FOR_REPLACEMENT);
    DFX_Long(pFX, "[FUNCTION_CODE]", m_FUNCTION_CODE);
    DFX_Text(pFX, "[QUANTITY]", m_QUANTITY);
    DFX_Short(pFX, "[DOTS]", m_DOTS);
    DFX_Text(pFX, "[PartDesc]", m_PartDesc);
    DFX_Text(pFX, "[SuppDesc]", m_SuppDesc);
    DFX_Text(pFX, "[NOTES]", m_NOTES);
    DFX_Short(pFX, "[REFERENCE_GROUP]", m_REFERENCE_GROUP);
    DFX_Short(pFX, "[REFERENCE_SECTION]", m_REFERENCE_SECTION);
    DFX_Text(pFX, "[GEARBOX]", m_GEARBOX);
    DFX_Text(pFX, "[BODY_STYLE]", m_BODY_STYLE);
    DFX_Text(pFX, "[LHD_RHD]", m_LHD_RHD);
    DFX_Text(pFX, "[MARKET_CODE]", m_MARKET_CODE);
    DFX_Text(pFX, "[ENGINE_TYPE]", m_ENGINE_TYPE);
    DFX_Text(pFX, "[FORMAT]", m_FORMAT);
    DFX_Text(pFX, "[CHASSIS_NUMBER]", m_CHASSIS_NUMBER);
    DFX_Text(pFX, "[MARK_NEW_ARTICLE]", m_MARK_NEW_ARTICLE);
    DFX_Long(pFX, "[UNIQUE_LINE_ID]", m_UNIQUE_LINE_ID);
    DFX_Text(pFX, "[EXCHPART]", m_EXCHPART);
    DFX_Short(pFX, "[EXCH_CATALOGUE_NO]", m_EXCH_CATALOGUE_NO);
    DFX_Short(pFX, "[EXCH_GROUP_NO]", m_EXCH_GROUP_NO);
    DFX_Short(pFX, "[EXCH_SECTION_NO]", m_EXCH_SECTION_NO);
    DFX_Text(pFX, "[MODEL]", m_MODEL);
    params(pFX);
    DFX_Short(pFX, "CATNO", m_CATNOParam);
    DFX_Short(pFX, "GRPNO", m_GRPNOParam);
    DFX_Short(pFX, "SECTNO", m_SECTNOParam);
    DFX_Short(pFX, "LANGNO", m_LANGNOParam);
}

CTextlineDescriptionSet::CTextlineDescriptionSet(CDaoDatabase* pDatabase) : CKVORecordset(pDatabase, 6, 4) {}

void CTextlineDescriptionSet::DoFieldExchange(CDaoFieldExchange* pFX)
{
    outputs(pFX);
    DFX_Short(pFX, "[CATALOGUE_NO]", m_CATALOGUE_NO);
    DFX_Short(pFX, "[GROUP_NO]", m_GROUP_NO);
    DFX_Short(pFX, "[SECTION_NO]", m_SECTION_NO);
    DFX_Short(pFX, "[LINE_NO]", m_LINE_NO);
    DFX_Short(pFX, "[SUPP_LINE_NO]", m_SUPP_LINE_NO);
    DFX_Text(pFX, "[Desc1]", m_Desc1);
    params(pFX);
    DFX_Short(pFX, "CATNO", m_CATNOParam);
    DFX_Short(pFX, "GRPNO", m_GRPNOParam);
    DFX_Short(pFX, "SECTNO", m_SECTNOParam);
    DFX_Short(pFX, "LANGNO", m_LANGNOParam);
}

CTextlineFootnoteSet::CTextlineFootnoteSet(CDaoDatabase* pDatabase) : CKVORecordset(pDatabase, 6, 3) {}

void CTextlineFootnoteSet::DoFieldExchange(CDaoFieldExchange* pFX)
{
    outputs(pFX);
    DFX_Short(pFX, "[CATALOGUE_NO]", m_CATALOGUE_NO);
    DFX_Short(pFX, "[GROUP_NO]", m_GROUP_NO);
    DFX_Short(pFX, "[SECTION_NO]", m_SECTION_NO);
    DFX_Short(pFX, "[LINE_NO]", m_LINE_NO);
    DFX_Short(pFX, "[SEQUENCE_NO]", m_SEQUENCE_NO);
    DFX_Short(pFX, "[FOOTNOTE_NO]", m_FOOTNOTE_NO);
    params(pFX);
    DFX_Short(pFX, "CATNO", m_CATNOParam);
    DFX_Short(pFX, "GRPNO", m_GRPNOParam);
    DFX_Short(pFX, "SECTNO", m_SECTNOParam);
}

CTextlineYearSet::CTextlineYearSet(CDaoDatabase* pDatabase) : CKVORecordset(pDatabase, 7, 3) {}

void CTextlineYearSet::DoFieldExchange(CDaoFieldExchange* pFX)
{
    outputs(pFX);
    DFX_Short(pFX, "[CATALOGUE_NO]", m_CATALOGUE_NO);
    DFX_Short(pFX, "[GROUP_NO]", m_GROUP_NO);
    DFX_Short(pFX, "[SECTION_NO]", m_SECTION_NO);
    DFX_Short(pFX, "[LINE_NO]", m_LINE_NO);
    // The year columns are bound as text here, while CSectionYearSet binds columns of the same
    // names as shorts. The members must have the matching types in each class.
    DFX_Text(pFX, "[FROM_YEAR]", m_FROM_YEAR);
    DFX_Text(pFX, "[TO_YEAR]", m_TO_YEAR);
    DFX_Text(pFX, "[MODEL_YEAR]", m_MODEL_YEAR);
    params(pFX);
    DFX_Short(pFX, "CATNO", m_CATNOParam);
    DFX_Short(pFX, "GRPNO", m_GRPNOParam);
    DFX_Short(pFX, "SECTNO", m_SECTNOParam);
}

CTextlineSerialNumberSet::CTextlineSerialNumberSet(CDaoDatabase* pDatabase) : CKVORecordset(pDatabase, 6, 3) {}

void CTextlineSerialNumberSet::DoFieldExchange(CDaoFieldExchange* pFX)
{
    outputs(pFX);
    DFX_Short(pFX, "[CATALOGUE_NO]", m_CATALOGUE_NO);
    DFX_Short(pFX, "[GROUP_NO]", m_GROUP_NO);
    DFX_Short(pFX, "[SECTION_NO]", m_SECTION_NO);
    DFX_Short(pFX, "[LINE_NO]", m_LINE_NO);
    DFX_Short(pFX, "[SERIAL_NUMBER_TYPE]", m_SERIAL_NUMBER_TYPE);
    DFX_Text(pFX, "[SERIAL_NUMBER]", m_SERIAL_NUMBER);
    params(pFX);
    DFX_Short(pFX, "CATNO", m_CATNOParam);
    DFX_Short(pFX, "GRPNO", m_GRPNOParam);
    DFX_Short(pFX, "SECTNO", m_SECTNOParam);
}

CFootnoteSet::CFootnoteSet(CDaoDatabase* pDatabase) : CKVORecordset(pDatabase, 1, 3) {}

void CFootnoteSet::DoFieldExchange(CDaoFieldExchange* pFX)
{
    outputs(pFX);
    DFX_Text(pFX, "[FOOTNOTE_TEXT]", m_FOOTNOTE_TEXT);
    params(pFX);
    DFX_Short(pFX, "CATNO", m_CATNOParam);
    DFX_Short(pFX, "FOOTNO", m_FOOTNOParam);
    DFX_Short(pFX, "LANGNO", m_LANGNOParam);
}

CPartnoSet::CPartnoSet(CDaoDatabase* pDatabase) : CKVORecordset(pDatabase, 2, 2) {}

void CPartnoSet::DoFieldExchange(CDaoFieldExchange* pFX)
{
    outputs(pFX);
    DFX_Text(pFX, "[PART_NO]", m_PART_NO);
    DFX_Text(pFX, "[Descr]", m_Descr);
    params(pFX);
    // FindPartNumber fills this with the typed text escaped for Jet plus a trailing "*", and then
    // narrows the rows further through m_strFilter before it calls Requery.
    DFX_Text(pFX, "PARTNUMBER", m_PARTNUMBERParam);
    DFX_Short(pFX, "LANGNO", m_LANGNOParam);
}

CReplacementPartSet::CReplacementPartSet(CDaoDatabase* pDatabase) : CKVORecordset(pDatabase, 2, 1) {}

void CReplacementPartSet::DoFieldExchange(CDaoFieldExchange* pFX)
{
    outputs(pFX);
    DFX_Text(pFX, "[PART_NO]", m_PART_NO);
    DFX_Text(pFX, "[REPLACE_PART]", m_REPLACE_PART);
    params(pFX);
    DFX_Text(pFX, "PARTNUMBER", m_PARTNUMBERParam);
}

COptionSet::COptionSet(CDaoDatabase* pDatabase) : CKVORecordset(pDatabase, 4, 1) {}

void COptionSet::DoFieldExchange(CDaoFieldExchange* pFX)
{
    outputs(pFX);
    DFX_Short(pFX, "[OPTION_TYPE_CODE]", m_OPTION_TYPE_CODE);
    DFX_Short(pFX, "[OPTION_CODE]", m_OPTION_CODE);
    DFX_Text(pFX, "[OPTION_NAME]", m_OPTION_NAME);
    DFX_Text(pFX, "[OPTION_DESCRIPTION]", m_OPTION_DESCRIPTION);
    params(pFX);
    DFX_Short(pFX, "OPTIONTYPECODE", m_OPTIONTYPECODEParam);
}

// Has no parameters because FindFirstKeyword builds this set's statement for each language and
// usage switch and binds its pattern through m_sqlValues.
CKeywordSet::CKeywordSet(CDaoDatabase* pDatabase) : CKVORecordset(pDatabase, 4, 0) {}

void CKeywordSet::DoFieldExchange(CDaoFieldExchange* pFX)
{
    outputs(pFX);
    DFX_Long(pFX, "[DESCRIPTION_NO]", m_DESCRIPTION_NO);
    DFX_Text(pFX, "[KEYWORD]", m_KEYWORD);
    // "Descr" and "USAGE" are aliases that keywordStatement gives to DESCR.DESCRIPTION_TEXT and
    // DESCR.IN_USE, so renaming either alias there breaks these bindings.
    DFX_Text(pFX, "[Descr]", m_Descr);
    DFX_Long(pFX, "[USAGE]", m_USAGE);
}

CEquivalentSet::CEquivalentSet(CDaoDatabase* pDatabase) : CKVORecordset(pDatabase, 2, 0) {}

std::string CEquivalentSet::GetDefaultSQL()
{
    // Open() with no statement runs this, so the set reads every row of that statement. There are
    // no parameters, matching the count of 0.
    return kEquivalentStatement;
}

void CEquivalentSet::DoFieldExchange(CDaoFieldExchange* pFX)
{
    outputs(pFX);
    DFX_Text(pFX, "[EQUIVALENT]", m_EQUIVALENT);
    DFX_Text(pFX, "[PART_NO]", m_PART_NO);
}

CFunctionCodeSet::CFunctionCodeSet(CDaoDatabase* pDatabase) : CKVORecordset(pDatabase, 3, 1) {}

std::string CFunctionCodeSet::GetDefaultSQL()
{
    return kFunctionCodeStatement;
}

void CFunctionCodeSet::DoFieldExchange(CDaoFieldExchange* pFX)
{
    outputs(pFX);
    DFX_Short(pFX, "[GROUP_NO]", m_GROUP_NO);
    DFX_Short(pFX, "[SECTION_NO]", m_SECTION_NO);
    DFX_Long(pFX, "[FUNCTION_CODE]", m_FUNCTION_CODE);
    params(pFX);
    DFX_Short(pFX, "CATNO", m_CATNOParam);
}

// Returns whether a row was found, and the set is left on the row FindFirst matched. The set is
// first reopened for `catalogue`, and one or two searches follow, depending on the catalogue.
bool CFunctionCodeSet::FindFunctionCode(short catalogue, int functionCode, int group)
{
    m_CATNOParam = catalogue;
    // Requery when the set is already open so that the new m_CATNOParam takes effect. Otherwise
    // Open runs kFunctionCodeStatement as a dynaset.
    if (IsOpen())
        Requery();
    else
        Open();
    int base = functionCode;
    // For catalogues other than 10, an exact match of the code is tried first. For catalogue 10,
    // `base` stays the code itself, so only codes strictly above it are searched.
    if (catalogue != 10) {
        if (FindFirst("FUNCTION_CODE=?", {functionCode}))
            return true;
        // Integer division rounds down to the hundred. For example, 1234 gives 1200, and the later
        // search then takes the first row with FUNCTION_CODE above 1200, which may be 1201. A
        // negative code rounds toward zero.
        base = functionCode / 100 * 100;
    }
    // A group of -1 means any group. Any other value also requires GROUP_NO to equal `group`, so
    // with 1234 and group 3 the search is FUNCTION_CODE>1200 AND GROUP_NO=3.
    if (group == -1)
        return FindFirst("FUNCTION_CODE>?", {base});
    return FindFirst("FUNCTION_CODE>? AND GROUP_NO=?", {base, group});
}

} // namespace kvo
