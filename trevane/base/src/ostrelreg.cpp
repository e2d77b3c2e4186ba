// Configuration values of the tools: the host's callback, then four registry locations (the
// user's and the default user's tool key, the user's environment, the default user's
// "Environment" key), and files opened through the search paths they hold.
#include "trevane/ostrelreg.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "file_path.h"
#include "list_split.h"
#include "registry_access.h"
#include "trevane/f.h"
#include "trevane/sh.h"

namespace {

constexpr const char* kToolKey = "Software\\Vantor\\Ostrel";
constexpr const char* kEnvironmentKey = "Environment";

char* g_value = nullptr; // the text of the last look-up that went past the callback
OSTRELREG_ValueCallback g_callback = nullptr;
void* g_callbackContext = nullptr;

void freeValue()
{
    SH_Free(g_value);
    g_value = nullptr;
}

// Keeps data in a zero-filled block, so a stored text without its NUL still ends.
const char* keepValue(const std::string& data)
{
    g_value = static_cast<char*>(SH_NameAllocate(data.size(), "OSTRELREG:VALUE"));
    std::memcpy(g_value, data.data(), data.size());
    return g_value;
}

const char* lookUp(const char* name)
{
    if (name == nullptr)
        return nullptr;
    if (g_callback != nullptr) {
        if (const char* text = g_callback(g_callbackContext, name))
            return text;
    }
    freeValue();
    if (auto data = trevane::readRegistryValue(trevane::RegistryUser::Current, kToolKey, name))
        return keepValue(*data);
    if (auto data = trevane::readRegistryValue(trevane::RegistryUser::Default, kToolKey, name))
        return keepValue(*data);
    if (const char* text = std::getenv(name))
        return keepValue(std::string(text));
    if (auto data = trevane::readRegistryValue(trevane::RegistryUser::Default, kEnvironmentKey, name))
        return keepValue(*data);
    return nullptr;
}

// Opens file_name's name and extension through the search path in the value, or file_name itself
// when there is no such value; `tooLong` when the file name's parts do not fit.
template <typename Open>
int openThroughValue(const char* valueName, const char* fileName, Open open, int tooLong)
{
    const char* value = lookUp(valueName);
    if (value == nullptr)
        return open(fileName);
    const std::string list(value); // the look-up's buffer may go with the next look-up
    char name[F_NAME_SIZE];
    char extension[F_NAME_SIZE];
    if (F_ParseFilename(fileName, nullptr, name, extension) != F_OK)
        return tooLong;
    char nameAndExtension[F_PATH_SIZE];
    F_MakeFilename(nameAndExtension, nullptr, name, extension);
    return open(trevane::searchPathCandidate(list, nameAndExtension).c_str());
}

} // namespace

extern "C" {

void OSTRELREG_SetExternalValueCallback(void* context, OSTRELREG_ValueCallback callback) noexcept
{
    g_callback = callback;
    g_callbackContext = context;
}

const char* OSTRELREG_GetOstrelKeyValue(const char* value_name) noexcept
{
    return lookUp(value_name);
}
const char* OSTRELREG_GetSymbol(const char* value_name) noexcept
{
    return lookUp(value_name);
}

int OSTRELREG_AllSymbols(const char* value_name, OSTRELREG_ItemCallback callback, void* context) noexcept
{
    const char* value = lookUp(value_name);
    if (value == nullptr)
        return -1;
    trevane::forEachListItem(std::string(value), [&](const char* item) { callback(context, item); });
    return 0;
}

int OSTRELREG_OpenFContextFile(FILE** stream, const char* value_name, const char* file_name, int mode) noexcept
{
    return openThroughValue(
        value_name, file_name, [&](const char* path) { return F_OpenFile(stream, path, mode); }, F_ERR_OPEN);
}

int OSTRELREG_OpenBFContextFile(BF_Handle* handle, const char* value_name, const char* file_name, int mode) noexcept
{
    return openThroughValue(
        value_name, file_name, [&](const char* path) { return BF_OpenFile(handle, path, mode); },
        mode == BF_MODE_MAP ? BF_ERR_ACCESS : BF_ERR_FAILURE);
}

void OSTRELREG_CleanUp(void) noexcept
{
    freeValue();
    g_callback = nullptr;
    g_callbackContext = nullptr;
}

} // extern "C"
