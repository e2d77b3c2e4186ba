// The one exception type for I/O, SQLite and socket failures: a code, a message and the context
// (file, key, peer) in which it happened. Expected outcomes are return values, not exceptions.
#pragma once

#include <stdexcept>
#include <string>

namespace vantor {

class Error : public std::runtime_error {
public:
    Error(int code, std::string message, std::string context = {});

    int code() const noexcept { return m_code; }
    const std::string& message() const noexcept { return m_message; }
    const std::string& context() const noexcept { return m_context; }

private:
    int m_code;
    std::string m_message;
    std::string m_context;
};

// Throws Error with errno's value and text, as "what: strerror" in the context of `context`.
[[noreturn]] void throwErrno(const std::string& what, const std::string& context = {});

} // namespace vantor
