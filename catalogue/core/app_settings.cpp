/*
 * Reads and writes the catalogue's registry settings. Version bookkeeping goes under the edition's
 * settings key, contacts under the first edition's key, profile integers under the user's profile
 * key, and COM class registrations under HKEY_CLASSES_ROOT. Command-line parsing and the splash
 * arithmetic need no registry. Failed writes come back as false from SetRegistryString, and
 * WriteContact also tells the user through ReportSettingNotSaved.
 */
#include "core/app_settings.h"

#include "core/settings.h"
#include "base/error.h"
#include "base/text.h"
#include "messages/messages.h"
#include "path/path.h"

#include <array>
#include <cctype>

namespace kvo {

namespace {

// Each field begins with a space, so prefix plus field gives value names such as "Dealer Name".
constexpr std::array<std::string_view, 4> kContactFields{" Name", " Address", " Tel", " Fax"};

std::string_view contactPrefix(ContactKind kind)
{
    switch (kind) {
    case ContactKind::Dealer: return "Dealer";
    case ContactKind::Support: return "Support";
    case ContactKind::Maker: return "Tovi";
    }
    // Reached only for a value outside the enumerators; it falls back to the dealer prefix.
    return "Dealer";
}

// field must be below 4, because kContactFields is indexed without a check.
std::string contactValueName(ContactKind kind, std::size_t field)
{
    return std::string(contactPrefix(kind)) + std::string(kContactFields[field]);
}

} // namespace

std::optional<std::string> RecordProgramVersion(Edition edition,
                                                const std::optional<vantor::version::VersionRecord>& record)
{
    if (!record)
        return std::nullopt;
    const std::string* fileVersion = record->findString("FileVersion");
    if (!fileVersion)
        return std::nullopt;
    const std::string key(Traits(edition).settingsKey);
    SetRegistryString(vantor::HKEY_LOCAL_MACHINE, key, "Version", *fileVersion);
    // Example: a verify value of "1.0" with file version "1.1" empties Customer Version, so
    // DisplayedVersion falls back to Version. The write results here are not checked.
    std::string verify = GetRegistryString(vantor::HKEY_LOCAL_MACHINE, key, "VersionVerify");
    if (verify.empty()) {
        SetRegistryString(vantor::HKEY_LOCAL_MACHINE, key, "VersionVerify", *fileVersion);
        verify = *fileVersion;
    }
    if (verify != *fileVersion)
        SetRegistryString(vantor::HKEY_LOCAL_MACHINE, key, "Customer Version", "");
    return *fileVersion;
}

std::string DisplayedVersion(Edition edition)
{
    const std::string key(Traits(edition).settingsKey);
    std::string customer = GetRegistryString(vantor::HKEY_LOCAL_MACHINE, key, "Customer Version");
    return customer.empty() ? GetRegistryString(vantor::HKEY_LOCAL_MACHINE, key, "Version") : customer;
}

Contact ReadContact(ContactKind kind)
{
    std::array<std::string, 4> values;
    // Always reads the first edition's key, whatever edition is running.
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = GetRegistryString(vantor::HKEY_LOCAL_MACHINE, kFirstEditionSettingsKey, contactValueName(kind, i));
    return {values[0], values[1], values[2], values[3]};
}

bool WriteContact(ContactKind kind, const Contact& contact)
{
    const std::array<const std::string*, 4> values{&contact.name, &contact.address, &contact.telephone, &contact.fax};
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::string name = contactValueName(kind, i);
        // Stops at the first failed write; values written before it stay changed.
        if (!SetRegistryString(vantor::HKEY_LOCAL_MACHINE, kFirstEditionSettingsKey, name, *values[i])) {
            ReportSettingNotSaved(name);
            return false;
        }
    }
    return true;
}

void ReportSettingNotSaved(std::string_view valueName)
{
    vantor::messages::messageBox("The setting \"" + std::string(valueName) +
                                     "\" could not be saved. Check that the settings store is writable.",
                                 {}, vantor::messages::Buttons::Ok, vantor::messages::Icon::Warning);
}

bool StartedForAutomation(const std::vector<std::string>& arguments)
{
    for (const auto& argument : arguments) {
        // Needs a switch character plus at least one more, so a bare "-" or "/" is skipped.
        if (argument.size() < 2 || (argument[0] != '-' && argument[0] != '/'))
            continue;
        const std::string flag = vantor::toLowerAscii(std::string_view(argument).substr(1));
        // The whole lowered flag is compared: "/AUTOMATION" matches, "-embeddings" does not.
        if (flag == "embedding" || flag == "automation")
            return true;
    }
    return false;
}

int ProfileInt(Edition edition, std::string_view valueName, int defaultValue)
{
    try {
        // A missing value, or a vantor::Error from the read, yields defaultValue; other exception
        // types pass through.
        if (auto value = vantor::registry::readDword(vantor::HKEY_CURRENT_USER, Traits(edition).profileKey, valueName))
            return static_cast<int>(*value);
    } catch (const vantor::Error&) {
    }
    return defaultValue;
}

bool WriteProfileInt(Edition edition, std::string_view valueName, int value)
{
    return SetRegistryDword(vantor::HKEY_CURRENT_USER, Traits(edition).profileKey, valueName, value);
}

bool RegisterProgramClasses(const std::filesystem::path& program)
{
    const std::string server = vantor::windowsPath(program);
    const std::string documentKey = "CLSID\\" + std::string(kDocumentClassId);
    const std::string automationKey = "CLSID\\" + std::string(kAutomationClassId);
    // Every write is attempted even after one fails, because `&& ok` stands on the right and
    // cannot short-circuit the call.
    bool ok = SetRegistryString(vantor::HKEY_CLASSES_ROOT, documentKey, "", "KVO Document");
    ok = SetRegistryString(vantor::HKEY_CLASSES_ROOT, documentKey + "\\LocalServer32", "", server) && ok;
    ok = SetRegistryString(vantor::HKEY_CLASSES_ROOT, documentKey + "\\DocObject", "", "0") && ok;
    ok = SetRegistryString(vantor::HKEY_CLASSES_ROOT, automationKey, "", std::string(kAutomationProgId)) && ok;
    ok = SetRegistryString(vantor::HKEY_CLASSES_ROOT, automationKey + "\\LocalServer32", "", server) && ok;
    ok = SetRegistryString(vantor::HKEY_CLASSES_ROOT, automationKey + "\\ProgID", "", std::string(kAutomationProgId)) &&
         ok;
    ok = SetRegistryString(vantor::HKEY_CLASSES_ROOT, std::string(kAutomationProgId) + "\\CLSID", "",
                           std::string(kAutomationClassId)) &&
         ok;
    return ok;
}

int OpenProgressToSplash(int percent)
{
    // Integer division truncates: 30 gives 5 + 210/10 = 26, 100 gives 75, and 0 gives 5.
    return 5 + (7 * percent) / 10;
}

} // namespace kvo
