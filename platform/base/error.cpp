#include "base/error.h"

#include <cerrno>
#include <cstring>

namespace vantor {

namespace {
std::string describe(const std::string& message, const std::string& context)
{
    return context.empty() ? message : context + ": " + message;
}
} // namespace

Error::Error(int code, std::string message, std::string context)
    : std::runtime_error(describe(message, context)), m_code(code), m_message(std::move(message)),
      m_context(std::move(context))
{}

void throwErrno(const std::string& what, const std::string& context)
{
    const int err = errno;
    throw Error(err, what + ": " + std::strerror(err), context);
}

} // namespace vantor
