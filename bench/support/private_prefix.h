// A private VANTOR_PREFIX for a benchmark that starts its own KAPLO, so that it never meets, or
// disturbs, a user's own server; a VANTOR_PREFIX already set is used as it is (and kept). When
// the object goes it waits for the server (which ends two seconds after its last client), reaps
// every process the benchmark started, and removes the folder it made. A program that links it ends
// before its main, with one line on standard error and status 1, when VANTOR_PREFIX names a folder
// that cannot be made.
#pragma once

#include <filesystem>

namespace bench {

class PrivatePrefix {
public:
    PrivatePrefix();
    ~PrivatePrefix();
    PrivatePrefix(const PrivatePrefix&) = delete;
    PrivatePrefix& operator=(const PrivatePrefix&) = delete;

    // False when the folder could not be made; VANTOR_PREFIX is then left as it was.
    bool made() const { return !m_path.empty(); }
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
    bool m_owned = true;
};

} // namespace bench
