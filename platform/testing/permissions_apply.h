// Tests of what a refused permission does, run also as root (CI runs as root): for the life of a
// PermissionsApply the calling thread works without the capabilities that let root pass over
// permission bits (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER), so a folder of mode 0500 or
// 0600 refuses it as it would an ordinary user. They come back at the end of the scope. For a user
// other than root it does nothing: the bits apply already.
#pragma once

#include <cstdint>

namespace vantor::testing {

class PermissionsApply {
public:
    PermissionsApply();
    ~PermissionsApply();
    PermissionsApply(const PermissionsApply&) = delete;
    PermissionsApply& operator=(const PermissionsApply&) = delete;

    // False when root's capabilities could not be lowered (the test cannot show the refusal).
    bool active() const { return m_active; }

private:
    bool m_active = true;
    bool m_lowered = false;
    std::uint32_t m_effective[2] = {0, 0};
};

} // namespace vantor::testing
