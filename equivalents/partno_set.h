// The record set over the catalogue database's PARTNO table that the import walks and updates.
// It owns the database it opens: the database name is set before Open, as the import finds it.
#pragma once

#include "dao/dao.h"

#include <cstdint>
#include <string>

namespace equivalents {

class CPartnoSet : public vantor::dao::CDaoRecordset {
public:
    CPartnoSet();
    ~CPartnoSet() override;

    // The five PARTNO columns. Rows come in byte order of PART_NO, the order in which the input
    // file is sorted (the column itself compares without case, so the order is asked for).
    std::string GetDefaultSQL() override;
    std::string GetDefaultDBName() override { return m_strDBName; }
    void DoFieldExchange(vantor::dao::CDaoFieldExchange* pFX) override;

    // Opens the database named by m_strDBName (shared, for writing) unless it is open, then the
    // set. Throws CDaoException; the database is closed again when the set fails to open.
    void Open(int openType = vantor::dao::AFX_DAO_USE_DEFAULT_TYPE, const std::string& sql = {},
              int options = 0) override;
    // Closes the set and its database. (Close alone closes only the set: Open calls it.)
    void CloseWithDatabase();

    vantor::dao::CDaoDatabase& database() { return m_database; }

    std::string m_strDBName;

    std::string m_PART_NO;
    std::string m_EQUIVALENT;
    std::int32_t m_DESCRIPTION_NO = 0;
    std::int32_t m_FUNCTION_CODE = 0;
    short m_CODE_FOR_REPLACEMENT = 0;

private:
    vantor::dao::CDaoDatabase m_database;
};

} // namespace equivalents
