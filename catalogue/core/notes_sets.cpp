/*
 * Binds the user-note and section-note rows and query parameters for the two record set kinds.
 * Each set moves six or five columns, then the parameters its statements use. The user set also
 * starts with the single-note statement, while the section set takes its default statement from
 * its member initialiser.
 */
#include "core/notes_sets.h"

#include "core/statements.h"

namespace kvo {

using vantor::dao::DFX_DateTime;
using vantor::dao::DFX_Short;
using vantor::dao::DFX_Text;

CUserNotesSet::CUserNotesSet(CDaoDatabase* pDatabase)
    : CKVORecordset(pDatabase, 6, 5), m_strSQL(kSingleUserNoteStatement)
{}

void CUserNotesSet::DoFieldExchange(CDaoFieldExchange* pFX)
{
    // Columns are bound by their bracketed names. Parameters use their plain names as the stored
    // queries declare them.
    pFX->SetFieldType(CDaoFieldExchange::outputColumn);
    DFX_Short(pFX, "[CATALOGUE_NO]", m_CATALOGUE_NO);
    DFX_Short(pFX, "[GROUP_NO]", m_GROUP_NO);
    DFX_Short(pFX, "[SECTION_NO]", m_SECTION_NO);
    DFX_Text(pFX, "[PART_NO]", m_PART_NO);
    DFX_DateTime(pFX, "[DATE_LAST_CHANGED]", m_DATE_LAST_CHANGED);
    DFX_Text(pFX, "[NOTES]", m_NOTES);
    pFX->SetFieldType(CDaoFieldExchange::param);
    DFX_Short(pFX, "CATNO", m_CATNOParam);
    DFX_Short(pFX, "GRPNO", m_GRPNOParam);
    DFX_Short(pFX, "SECTNO", m_SECTNOParam);
    DFX_Text(pFX, "PARTNO", m_PARTNOParam);
    DFX_DateTime(pFX, "CHDAT", m_CHDATParam);
}

// The counts are 5 and 4: without PART_NO there is one column and one parameter fewer than in the
// user set.
CSectionNotesSet::CSectionNotesSet(CDaoDatabase* pDatabase) : CKVORecordset(pDatabase, 5, 4) {}

void CSectionNotesSet::DoFieldExchange(CDaoFieldExchange* pFX)
{
    pFX->SetFieldType(CDaoFieldExchange::outputColumn);
    DFX_Short(pFX, "[CATALOGUE_NO]", m_CATALOGUE_NO);
    DFX_Short(pFX, "[GROUP_NO]", m_GROUP_NO);
    DFX_Short(pFX, "[SECTION_NO]", m_SECTION_NO);
    DFX_DateTime(pFX, "[DATE_LAST_CHANGED]", m_DATE_LAST_CHANGED);
    DFX_Text(pFX, "[NOTES]", m_NOTES);
    pFX->SetFieldType(CDaoFieldExchange::param);
    DFX_Short(pFX, "CATNO", m_CATNOParam);
    DFX_Short(pFX, "GRPNO", m_GRPNOParam);
    DFX_Short(pFX, "SECTNO", m_SECTNOParam);
    DFX_DateTime(pFX, "CHDAT", m_CHDATParam);
}

} // namespace kvo
