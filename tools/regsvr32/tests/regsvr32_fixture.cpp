// A component library for the regsvr32 test: registering writes "registered" into
// $VANTOR_PREFIX/fixture-state, unregistering writes "unregistered"; with REGSVR32_FIXTURE_FAIL set
// both return E_FAIL and write nothing.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

std::int32_t record(const char* state)
{
    if (std::getenv("REGSVR32_FIXTURE_FAIL"))
        return static_cast<std::int32_t>(0x80004005u);
    const char* prefix = std::getenv("VANTOR_PREFIX");
    if (!prefix)
        return static_cast<std::int32_t>(0x80004005u);
    std::ofstream(std::string(prefix) + "/fixture-state") << state;
    return 0;
}

} // namespace

extern "C" __attribute__((visibility("default"))) std::int32_t DllRegisterServer()
{
    return record("registered");
}

extern "C" __attribute__((visibility("default"))) std::int32_t DllUnregisterServer()
{
    return record("unregistered");
}
