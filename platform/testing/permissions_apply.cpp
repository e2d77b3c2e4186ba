#include "testing/permissions_apply.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vantor::testing {

namespace {

// The raw calls: libcap is not among the build's dependencies. Capabilities are per thread.
bool getCapabilities(__user_cap_data_struct (&data)[2])
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(SYS_capget, &header, data) == 0;
}

bool setCapabilities(__user_cap_data_struct (&data)[2])
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(SYS_capset, &header, data) == 0;
}

constexpr std::uint32_t bit(int capability)
{
    return std::uint32_t{1} << (capability % 32);
}

} // namespace

PermissionsApply::PermissionsApply()
{
    if (::geteuid() != 0)
        return;
    __user_cap_data_struct data[2] = {};
    if (!getCapabilities(data)) {
        m_active = false;
        return;
    }
    m_effective[0] = data[0].effective;
    m_effective[1] = data[1].effective;
    // All three lie in the first word (numbers below 32).
    static_assert(CAP_DAC_OVERRIDE < 32 && CAP_DAC_READ_SEARCH < 32 && CAP_FOWNER < 32);
    data[0].effective &= ~(bit(CAP_DAC_OVERRIDE) | bit(CAP_DAC_READ_SEARCH) | bit(CAP_FOWNER));
    m_lowered = setCapabilities(data);
    m_active = m_lowered;
}

PermissionsApply::~PermissionsApply()
{
    if (!m_lowered)
        return;
    __user_cap_data_struct data[2] = {};
    if (!getCapabilities(data))
        return;
    // Only the effective set was lowered; the permitted set still holds what comes back.
    data[0].effective = m_effective[0];
    data[1].effective = m_effective[1];
    setCapabilities(data);
}

} // namespace vantor::testing
