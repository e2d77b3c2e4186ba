// An environment variable set, or unset, for a test's length; the value it had before comes back
// when the object goes.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace vantor::testing {

class ScopedEnv {
public:
    // Keeps the variable as it is, to give its value back after the test changes it.
    explicit ScopedEnv(const char* name) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
    }
    // Sets the variable to `value`, or unsets it where `value` is empty.
    ScopedEnv(const char* name, const std::optional<std::string>& value) : ScopedEnv(name) { set(value); }
    ~ScopedEnv() { set(m_old); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    void set(const std::optional<std::string>& value)
    {
        if (value)
            ::setenv(m_name, value->c_str(), 1);
        else
            ::unsetenv(m_name);
    }

    const char* m_name;
    std::optional<std::string> m_old;
};

} // namespace vantor::testing
