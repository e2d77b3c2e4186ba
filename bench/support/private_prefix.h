// A private VANTOR_PREFIX for a benchmark that starts its own KAPLO, so that it never meets, or
// disturbs, a user's own server. The folder goes when the object does, after the server (which
// ends two seconds after its last client) has left it.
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
};

} // namespace bench
