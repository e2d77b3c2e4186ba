// The record sets over the dealer's notes database. Both are updatable single-table sets: the
// notes database adds, edits and deletes rows through them.
#pragma once

#include "core/catalogue_sets.h"

#include "dao/date_time.h"

namespace kvo {

class CUserNotesSet : public CKVORecordset {
public:
    explicit CUserNotesSet(CDaoDatabase* pDatabase);
    std::string GetDefaultSQL() override { return m_strSQL; }
    void DoFieldExchange(CDaoFieldExchange* pFX) override;

    std::string m_strSQL; // the single-note statement, or "[USERNOTESDATEQUERY]"
    short m_CATALOGUE_NO = 0;
    short m_GROUP_NO = 0;
    short m_SECTION_NO = 0;
    std::string m_PART_NO;
    vantor::dao::COleDateTime m_DATE_LAST_CHANGED;
    std::string m_NOTES;
    short m_CATNOParam = 0;
    short m_GRPNOParam = 0;
    short m_SECTNOParam = 0;
    std::string m_PARTNOParam; // a Jet "Like" pattern in the single-note statement
    vantor::dao::COleDateTime m_CHDATParam;
};

class CSectionNotesSet : public CKVORecordset {
public:
    explicit CSectionNotesSet(CDaoDatabase* pDatabase);
    std::string GetDefaultSQL() override { return m_strSQL; }
    void DoFieldExchange(CDaoFieldExchange* pFX) override;

    std::string m_strSQL = "[SECTIONNOTESQUERY]"; // or "[SECTIONNOTESDATEQUERY]"
    short m_CATALOGUE_NO = 0;
    short m_GROUP_NO = 0;
    short m_SECTION_NO = 0;
    vantor::dao::COleDateTime m_DATE_LAST_CHANGED;
    std::string m_NOTES;
    short m_CATNOParam = 0;
    short m_GRPNOParam = 0;
    short m_SECTNOParam = 0;
    vantor::dao::COleDateTime m_CHDATParam;
};

} // namespace kvo
