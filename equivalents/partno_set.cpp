/*
 * Binds PARTNO's five columns to members and gives the record set its own database. Open opens
 * that database only when it is closed. If the set then fails, it closes the database again, but
 * only when this call opened it. CloseWithDatabase and the destructor close both the set and the
 * database.
 */
#include "partno_set.h"

namespace equivalents {

using namespace vantor::dao;

CPartnoSet::CPartnoSet() : CDaoRecordset(nullptr)
{
    m_nDefaultType = dbOpenDynaset;
    // PART_NO is declared COLLATE NOCASE; the merge needs the rows in byte order.
    m_strSort = "[PART_NO] COLLATE BINARY";
}

CPartnoSet::~CPartnoSet()
{
    CloseWithDatabase();
}

std::string CPartnoSet::GetDefaultSQL()
{
    return "SELECT [PART_NO], [EQUIVALENT], [DESCRIPTION_NO], [FUNCTION_CODE], [CODE_FOR_REPLACEMENT] FROM [PARTNO]";
}

void CPartnoSet::DoFieldExchange(CDaoFieldExchange* pFX)
{
    pFX->SetFieldType(CDaoFieldExchange::outputColumn);
    DFX_Text(pFX, "[PART_NO]", m_PART_NO);
    DFX_Text(pFX, "[EQUIVALENT]", m_EQUIVALENT);
    DFX_Long(pFX, "[DESCRIPTION_NO]", m_DESCRIPTION_NO);
    DFX_Long(pFX, "[FUNCTION_CODE]", m_FUNCTION_CODE);
    DFX_Short(pFX, "[CODE_FOR_REPLACEMENT]", m_CODE_FOR_REPLACEMENT);
}

void CPartnoSet::Open(int openType, const std::string& sql, int options)
{
    // Remembers whether this call opened the database, so a failing set does not close a database
    // the caller had already opened.
    const bool openedHere = !m_database.IsOpen();
    if (openedHere)
        m_database.Open(GetDefaultDBName(), false, false);
    // The base set is pointed at the owned database before it opens, so the set uses that database
    // rather than one of its own.
    m_pDatabase = &m_database;
    try {
        CDaoRecordset::Open(openType, sql, options);
    } catch (...) {
        if (openedHere)
            m_database.Close();
        throw;
    }
}

void CPartnoSet::CloseWithDatabase()
{
    Close();
    m_database.Close();
}

} // namespace equivalents
