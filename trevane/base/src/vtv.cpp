// Version records: the running program's version strings copied into its version key, and the
// program's stored file version compared with the library's own.
#include "trevane/vtv.h"

#include <cstring>
#include <string>

#include "base/prefix.h"
#include "registry_access.h"
#include "trevane/st.h"
#include "version/version.h"

namespace {

// "Software\Vantor\Ostrel\<program>\Version", the program named without folder and extension.
std::string versionKey()
{
    std::string program;
    try {
        program = vantor::executablePath().stem().string();
    } catch (const std::exception&) {
    }
    return "Software\\Vantor\\Ostrel\\" + program + "\\Version";
}

} // namespace

extern "C" {

void VTV_GetVersionInfo(void) noexcept
{
    std::optional<vantor::version::VersionRecord> record;
    try {
        record = vantor::version::readOwnVersionRecord();
    } catch (const std::exception&) {
    }
    if (!record)
        return;
    static const char* const kPairs[][2] = {
        {"InternalName", "Internal"},
        {"FileVersion", "File"},
        {"ProductVersion", "Product"},
        {"LegalCopyright", "Copyright"},
    };
    const std::string key = versionKey();
    for (const auto& pair : kPairs) {
        const std::string* text = record->findString(pair[0]);
        if (text != nullptr && !trevane::writeRegistryString(trevane::RegistryUser::Current, key, pair[1], *text))
            return; // the key cannot be created: nothing is written
    }
}

// A missing stored version starts from the empty text: keeping the previous call's result there
// would append the library's version once more on every call.
const char* VTV_GetFileVersion(void) noexcept
{
    static char buffer[20];
    const auto stored = trevane::readRegistryValue(trevane::RegistryUser::Current, versionKey(), "File");
    ST_Copy(buffer, sizeof buffer, stored ? stored->c_str() : "");

    std::string library;
    try {
        const auto record =
            vantor::version::readVersionRecordOfModule(reinterpret_cast<const void*>(&VTV_GetFileVersion));
        if (record && record->findString("FileVersion") != nullptr)
            library = *record->findString("FileVersion");
    } catch (const std::exception&) {
    }
    if (!library.empty() && library != buffer) {
        ST_Append(buffer, sizeof buffer, "/");
        ST_Append(buffer, sizeof buffer, library.c_str());
    }
    return buffer;
}

} // extern "C"
