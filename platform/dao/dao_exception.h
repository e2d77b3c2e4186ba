// The error a database or record-set operation raises: a DAO error number with its source and
// description, as callers written against DAO test and show them (e.m_pErrorInfo->m_lErrorCode).
#pragma once

#include "base/error.h"

#include <memory>
#include <string>

namespace vantor::dao {

// DAO error numbers raised by this library. Keep the texts in dao_exception.cpp in step.
enum DaoErrorNumber : long {
    kDaoNoCurrentRecord = 3021,   // no row at the position (EOF, BOF, empty set)
    kDaoUpdateWithoutEdit = 3020, // Update or CancelUpdate without AddNew or Edit
    kDaoDuplicateKey = 3022,      // a unique index rejects the change
    kDaoFileNotFound = 3024,      // the database file does not exist
    kDaoDiskFull = 3026,
    kDaoReadOnly = 3027, // write to a read-only database or set
    kDaoDiskError = 3043,
    kDaoInvalidPath = 3044,          // empty or unusable path
    kDaoFileInUse = 3045,            // exclusive open while another holds the file open
    kDaoLocked = 3046,               // could not save: another user holds the lock
    kDaoCannotOpen = 3051,           // open while another holds the file exclusively
    kDaoTooFewParameters = 3061,     // a parameter the statement declares has no value
    kDaoSyntaxError = 3075,          // the statement or expression cannot be parsed
    kDaoTableOrQueryNotFound = 3078, // unknown table or stored query
    kDaoUndefinedFunction = 3085,
    kDaoTrailingCharacters = 3142, // text after the end of the statement
    kDaoRecordDeleted = 3167,      // the current row was deleted
    kDaoOperationNotSupported = 3251,
    kDaoLockedByUser = 3260,
    kDaoItemNotFound = 3265,   // a field or parameter name not in the collection
    kDaoNotADatabase = 3343,   // the file is not a database
    kDaoObjectInvalid = 3420,  // the set or database is not open
    kDaoTypeConversion = 3421, // a bound parameter's type differs from the declared one
    kDaoReservedError = 3000,  // any other engine failure
};

// The DAO error object: number, source ("DAO.Database", "DAO.Recordset", ...) and description.
struct CDaoErrorInfo {
    long m_lErrorCode = 0;
    std::string m_strSource;
    std::string m_strDescription;
    std::string m_strHelpFile;
    long m_lHelpContext = 0;
};

// The exception of every database and record-set operation. `m_pErrorInfo` is always set by this
// library; it is a pointer so that code written as `if (e.m_pErrorInfo != nullptr)` reads as
// expected. `context()` (from vantor::Error) holds the statement and the engine's own text.
class CDaoException : public vantor::Error {
public:
    CDaoException(long errorCode, std::string source, std::string description, std::string context = {});

    std::shared_ptr<CDaoErrorInfo> m_pErrorInfo;
    long m_scode = 0;
    int m_nAfxDaoError = 0;

    long errorCode() const noexcept { return m_pErrorInfo->m_lErrorCode; }
};

// The standard description of a DAO error number ("No current record.").
std::string daoErrorText(long errorCode);

// Throws CDaoException with the standard description of `errorCode`.
[[noreturn]] void throwDaoError(long errorCode, const std::string& source, const std::string& context = {});

// Throws CDaoException with a description of the caller's.
[[noreturn]] void throwDaoError(long errorCode, const std::string& source, const std::string& description,
                                const std::string& context);

} // namespace vantor::dao
