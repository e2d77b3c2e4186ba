// Plain environment variables.
#include "trevane/sld.h"

#include <cstdlib>
#include <string>

#include "list_split.h"
#include "trevane/st.h"

extern "C" {

int SLD_GetSymbol(const char* variable, char* buffer, int size) noexcept
{
    // A null name counts as an unset variable.
    const char* value = variable != nullptr ? std::getenv(variable) : nullptr;
    // -2 here, while SLD_AllSymbols returns -1 for the same case.
    if (value == nullptr)
        return -2;
    // Truncated to size-1 characters and terminated. Still 0 when truncated.
    ST_Copy(buffer, size, value);
    return 0;
}

int SLD_AllSymbols(const char* variable, SLD_ItemCallback callback, void* context) noexcept
{
    const char* value = variable != nullptr ? std::getenv(variable) : nullptr;
    if (value == nullptr)
        return -1;
    // The callback runs once per item, empty ones included: "a;;b" gives "a", "", "b".
    trevane::forEachListItem(std::string(value), [&](const char* item) { callback(context, item); });
    return 0;
}

void SLD_Initialise(void) noexcept {}

} // extern "C"
