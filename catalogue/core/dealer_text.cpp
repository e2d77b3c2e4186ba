#include "core/dealer_text.h"

#include "base/error.h"
#include "path/path.h"

#include <exception>

namespace kvo {

namespace dao = vantor::dao;

std::string DisplayPath(const std::string& path)
{
    if (path.empty() || path.front() != '/')
        return path;
    try {
        return vantor::windowsPath(path);
    } catch (const std::exception&) {
        return path;
    }
}

namespace {

bool isFileFailure(long code)
{
    switch (code) {
    case dao::kDaoFileNotFound:
    case dao::kDaoInvalidPath:
    case dao::kDaoCannotOpen:
    case dao::kDaoFileInUse:
    case dao::kDaoNotADatabase:
    case dao::kDaoDiskFull:
    case dao::kDaoDiskError: return true;
    default: return false;
    }
}

// Every quoted native path ('...') of `text` in drive form.
std::string withDisplayPaths(const std::string& text)
{
    std::string out;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t open = text.find("'/", at);
        const std::size_t close = open == std::string::npos ? open : text.find('\'', open + 1);
        if (close == std::string::npos) {
            out += text.substr(at);
            break;
        }
        out += text.substr(at, open + 1 - at);
        out += DisplayPath(text.substr(open + 1, close - open - 1));
        at = close;
    }
    return out;
}

} // namespace

std::string DealerDaoDescription(const dao::CDaoErrorInfo& info)
{
    if (isFileFailure(info.m_lErrorCode))
        return withDisplayPaths(info.m_strDescription);
    return dao::daoErrorText(info.m_lErrorCode);
}

std::string DealerErrorText(const std::exception& error)
{
    if (const auto* failure = dynamic_cast<const dao::CDaoException*>(&error))
        return failure->m_pErrorInfo->m_strSource + "\n" + DealerDaoDescription(*failure->m_pErrorInfo);
    if (const auto* failure = dynamic_cast<const vantor::Error*>(&error))
        return failure->context().empty()
                   ? withDisplayPaths(failure->message())
                   : DisplayPath(failure->context()) + ": " + withDisplayPaths(failure->message());
    return error.what();
}

} // namespace kvo
