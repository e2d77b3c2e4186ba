// DAO error numbers and their standard texts.
#include "dao/dao_exception.h"

namespace vantor::dao {

namespace {

// Builds the exception's what() text, for example "3021: No current record.".
std::string whatText(long errorCode, const std::string& description)
{
    return std::to_string(errorCode) + ": " + description;
}

} // namespace

// The number is kept in three places: the base Error's int code, the error object's m_lErrorCode
// and m_scode, while m_nAfxDaoError stays 0. The error object is always allocated, so errorCode()
// can dereference it.
CDaoException::CDaoException(long errorCode, std::string source, std::string description, std::string context)
    : vantor::Error(static_cast<int>(errorCode), whatText(errorCode, description), std::move(context)),
      m_pErrorInfo(std::make_shared<CDaoErrorInfo>())
{
    m_pErrorInfo->m_lErrorCode = errorCode;
    m_pErrorInfo->m_strSource = std::move(source);
    m_pErrorInfo->m_strDescription = std::move(description);
    m_scode = errorCode;
}

std::string daoErrorText(long errorCode)
{
    // Numbers without a case here, kDaoReservedError among them, get the reserved-error text.
    switch (errorCode) {
    case kDaoUpdateWithoutEdit: return "Update or CancelUpdate without AddNew or Edit.";
    case kDaoNoCurrentRecord: return "No current record.";
    case kDaoDuplicateKey:
        return "The changes you requested to the table were not successful because they would create duplicate "
               "values in the index, primary key, or relationship.";
    case kDaoFileNotFound: return "Could not find file.";
    case kDaoDiskFull: return "Not enough space on disk.";
    case kDaoReadOnly: return "Cannot update. Database or object is read-only.";
    case kDaoDiskError: return "Disk or network error.";
    case kDaoInvalidPath: return "Not a valid path.";
    case kDaoFileInUse: return "Could not use the file; file already in use.";
    case kDaoLocked: return "Could not save; currently locked by another user.";
    case kDaoCannotOpen:
        return "Cannot open the file. It is already opened exclusively by another user, or you need permission "
               "to view its data.";
    case kDaoTooFewParameters: return "Too few parameters.";
    case kDaoSyntaxError: return "Syntax error in query expression.";
    case kDaoTableOrQueryNotFound: return "Cannot find the input table or query.";
    case kDaoUndefinedFunction: return "Undefined function in expression.";
    case kDaoTrailingCharacters: return "Characters found after end of SQL statement.";
    case kDaoRecordDeleted: return "Record is deleted.";
    case kDaoOperationNotSupported: return "Operation is not supported for this type of object.";
    case kDaoLockedByUser: return "Could not update; currently locked by another user.";
    case kDaoItemNotFound: return "Item not found in this collection.";
    case kDaoNotADatabase: return "Unrecognized database format.";
    case kDaoObjectInvalid: return "Object invalid or no longer set.";
    case kDaoTypeConversion: return "Data type conversion error.";
    default: return "Reserved error; there is no message for this error.";
    }
}

void throwDaoError(long errorCode, const std::string& source, const std::string& context)
{
    // The standard text becomes both the error object's description and, through whatText, part of
    // what().
    throw CDaoException(errorCode, source, daoErrorText(errorCode), context);
}

void throwDaoError(long errorCode, const std::string& source, const std::string& description,
                   const std::string& context)
{
    // The caller's description replaces the standard text, and the number is not checked against
    // the known list.
    throw CDaoException(errorCode, source, description, context);
}

} // namespace vantor::dao
