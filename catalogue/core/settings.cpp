/*
 * Reads and writes registry values as raw bytes and keeps and checks the administrator password as
 * a libsodium Argon2id string. It also builds the password prompt from the language bundle,
 * registers control files through regsvr32 and maps drive-side choices to their codes. Writes go
 * through setValue, which skips values that already hold the same type and bytes. The password
 * functions read the hash cost and store the hash under the first edition's settings key;
 * CheckAdminPassword combines the prompt, the comparison and the upgrade of a clear password.
 * DriveCodeOfChoice and StoredDrive compare stored texts against the strings of every installed
 * language.
 */
#include "core/settings.h"

#include "core/language_library.h"
#include "core/language_texts.h"

#include "base/error.h"
#include "base/prefix.h"
#include "messages/messages.h"
#include "process/process.h"
#include "resources/string_ids.h"

#include <sodium.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace kvo {

using namespace vantor;

std::string GetRegistryString(HKEY root, std::string_view keyPath, std::string_view valueName)
{
    registry::Key key;
    if (RegOpenKeyEx(root, std::string(keyPath).c_str(), 0, KEY_READ, key.out()) != ERROR_SUCCESS)
        return {};
    BYTE buffer[200] = {};
    DWORD size = sizeof buffer;
    if (RegQueryValueEx(key.get(), std::string(valueName).c_str(), nullptr, nullptr, buffer, &size) != ERROR_SUCCESS)
        return {};
    const auto* text = reinterpret_cast<const char*>(buffer);
    // strnlen bounds the text at the buffer, so a value of exactly 200 bytes without a zero byte
    // is taken whole; a longer value has already failed the query.
    return std::string(text, strnlen(text, sizeof buffer));
}

std::int32_t GetRegistryDword(HKEY root, std::string_view keyPath, std::string_view valueName)
{
    registry::Key key;
    if (RegOpenKeyEx(root, std::string(keyPath).c_str(), 0, KEY_READ, key.out()) != ERROR_SUCCESS)
        return -1;
    BYTE buffer[4] = {};
    DWORD size = sizeof buffer;
    if (RegQueryValueEx(key.get(), std::string(valueName).c_str(), nullptr, nullptr, buffer, &size) != ERROR_SUCCESS)
        return -1;
    // The bytes are assembled little-endian. A shorter value leaves the upper bytes zero, so the
    // two bytes 01 02 give 513. The top byte is shifted as a DWORD because an int holding 0x80
    // shifted by 24 would overflow.
    return static_cast<std::int32_t>(buffer[0] | buffer[1] << 8 | buffer[2] << 16 |
                                     static_cast<DWORD>(buffer[3]) << 24);
}

namespace {

// Whether the value holds exactly these bytes of this type already. The start-up writes the same
// version, database date and program classes at every start: without this check each write was a
// transaction of its own, and the first of a session also synchronised the registry's log.
bool holdsAlready(HKEY root, std::string_view keyPath, std::string_view valueName, DWORD type, const BYTE* data,
                  DWORD size)
{
    try {
        const auto stored = registry::readValue(root, keyPath, valueName);
        return stored && stored->type == type &&
               stored->data == std::string_view(reinterpret_cast<const char*>(data), size);
    } catch (const vantor::Error&) {
        return false; // the write finds out and reports what is wrong
    }
}

bool setValue(HKEY root, std::string_view keyPath, std::string_view valueName, DWORD type, const BYTE* data, DWORD size)
{
    // A read that matches skips both the create and the write, so an unchanged value never opens
    // the key for writing.
    if (holdsAlready(root, keyPath, valueName, type, data, size))
        return true;
    registry::Key key;
    if (RegCreateKeyEx(root, std::string(keyPath).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.out(),
                       nullptr) != ERROR_SUCCESS)
        return false;
    return RegSetValueEx(key.get(), std::string(valueName).c_str(), 0, type, data, size) == ERROR_SUCCESS;
}

constexpr std::string_view kHashPrefix = "$argon2id$";

} // namespace

bool SetRegistryString(HKEY root, std::string_view keyPath, std::string_view valueName, std::string_view text)
{
    std::string bytes(text);
    // The terminating zero is part of the written data and therefore part of the comparison in
    // holdsAlready.
    bytes.push_back('\0');
    return setValue(root, keyPath, valueName, REG_SZ, reinterpret_cast<const BYTE*>(bytes.data()),
                    static_cast<DWORD>(bytes.size()));
}

bool SetRegistryDword(HKEY root, std::string_view keyPath, std::string_view valueName, std::int32_t value)
{
    const auto v = static_cast<DWORD>(value);
    // Least significant byte first, as REG_DWORD keeps it: -1 becomes FF FF FF FF.
    const BYTE bytes[4] = {static_cast<BYTE>(v), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v >> 16),
                           static_cast<BYTE>(v >> 24)};
    return setValue(root, keyPath, valueName, REG_DWORD, bytes, 4);
}

bool IsPasswordHash(std::string_view stored)
{
    // A stored value shorter than the prefix simply compares unequal, so the empty value is never
    // a hash.
    return stored.substr(0, kHashPrefix.size()) == kHashPrefix;
}

std::string HashPassword(std::string_view password)
{
    if (sodium_init() < 0)
        throw Error(0, "the password library cannot start");
    unsigned long long ops = crypto_pwhash_OPSLIMIT_INTERACTIVE;
    std::size_t mem = crypto_pwhash_MEMLIMIT_INTERACTIVE;
    // A missing value reads as -1 and, like 1 or any other number, keeps the interactive cost.
    switch (GetRegistryDword(HKEY_LOCAL_MACHINE, kFirstEditionSettingsKey, "Password Hash Cost")) {
    case 0:
        ops = crypto_pwhash_OPSLIMIT_MIN;
        mem = crypto_pwhash_MEMLIMIT_MIN;
        break;
    case 2:
        ops = crypto_pwhash_OPSLIMIT_MODERATE;
        mem = crypto_pwhash_MEMLIMIT_MODERATE;
        break;
    default: break;
    }
    char hash[crypto_pwhash_STRBYTES];
    // The output string carries the algorithm, the cost and the random salt, so verification needs
    // no other setting and a later change of cost does not affect hashes already stored.
    if (crypto_pwhash_str_alg(hash, password.data(), password.size(), ops, mem, crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw Error(ENOMEM, "not enough memory to hash the password");
    return hash;
}

bool PasswordMatches(std::string_view stored, std::string_view entered)
{
    if (!IsPasswordHash(stored))
        return stored == entered;
    if (sodium_init() < 0)
        return false;
    // Copied so that the verification receives a zero-terminated string.
    const std::string hash(stored);
    return crypto_pwhash_str_verify(hash.c_str(), entered.data(), entered.size()) == 0;
}

bool StorePassword(std::string_view password)
{
    try {
        // An empty password is stored as the empty string, which CheckAdminPassword takes as no
        // password; a failure to hash is reported as a failed write.
        return SetRegistryString(HKEY_LOCAL_MACHINE, kFirstEditionSettingsKey, "Password",
                                 password.empty() ? std::string() : HashPassword(password));
    } catch (const Error&) {
        return false;
    }
}

messages::PromptRequest PasswordPromptRequest()
{
    messages::PromptRequest request;
    // The prompt stays masked even when no template is found; caption and label then stay empty.
    request.masked = true;
    const auto bundle = GetLanguageBundle();
    const resources::DialogTemplate* dialog = bundle ? bundle->findDialog(kPasswordTemplate) : nullptr;
    if (!dialog)
        return request;
    request.caption = dialog->caption;
    // The template's label, without its mnemonic mark ("&&" stands for one "&").
    for (const resources::DialogControl& control : dialog->controls) {
        if (control.kind != "static" || control.text.empty())
            continue;
        // Example: "Pass&word" gives "Password" and "A&&B" gives "A&B"; a trailing single '&' is
        // kept. Only the first static control with text is used.
        for (std::size_t i = 0; i < control.text.size(); ++i) {
            if (control.text[i] == '&' && i + 1 < control.text.size())
                ++i;
            request.label += control.text[i];
        }
        break;
    }
    return request;
}

bool CheckAdminPassword(std::string& stored)
{
    if (stored.empty())
        return true;
    messages::PromptRequest request = PasswordPromptRequest();
    const std::optional<std::string> entered = messages::prompt(request);
    if (!entered)
        return false;
    if (!PasswordMatches(stored, *entered)) {
        messages::messageBox(LoadString(vantor::resources::ids::kWrongPassword), {}, messages::Buttons::Ok);
        return false;
    }
    // The stored value is replaced only once the hash has been written. If hashing or the write
    // fails, the entry still counts and the clear value stays for the next check.
    if (!IsPasswordHash(stored)) {
        // An older installation kept the password in clear: keep only its hash from now on.
        try {
            std::string hash = HashPassword(*entered);
            if (SetRegistryString(HKEY_LOCAL_MACHINE, kFirstEditionSettingsKey, "Password", hash))
                stored = std::move(hash);
        } catch (const Error&) {
        }
    }
    return true;
}

bool RegisterControlFile(const std::filesystem::path& file)
{
    return RegisterControlFile(file, executablePath().parent_path());
}

bool RegisterControlFile(const std::filesystem::path& file, const std::filesystem::path& programFolder)
{
    const std::string text = file.string();
    // Bare means no slash or backslash and no drive letter: "VIN.OCX" becomes
    // programFolder/VIN.OCX, while "C:VIN.OCX" and "sub\VIN.OCX" are passed unchanged.
    const bool bare = text.find_first_of("/\\") == std::string::npos && !(text.size() >= 2 && text[1] == ':');
    const std::filesystem::path control = bare ? programFolder / file : file;
    process::Command command(programFolder / "regsvr32", {"/s", control.string()});
    // A run that lasts longer than sixty seconds, or never starts, has no Exited outcome and gives
    // false.
    const auto result = process::runAndWait(command, std::chrono::seconds(60));
    return result.outcome == process::Outcome::Exited && result.exitCode == 0;
}

void FillDriveChoices(std::vector<std::string>& choices)
{
    // The "all" text goes in front of whatever the caller already holds: {"X"} becomes {all, X,
    // left, right}.
    choices.insert(choices.begin(), LoadString(vantor::resources::ids::kAllDrivesAndMarkets));
    choices.push_back(LoadString(vantor::resources::ids::kLeftHandDrive));
    choices.push_back(LoadString(vantor::resources::ids::kRightHandDrive));
}

namespace {

// Whether `text` is the string `id` of the running language or of any installed one.
bool isTextInAnyLanguage(const std::string& text, std::uint32_t id)
{
    if (text == LoadString(id))
        return true;
    const std::vector<std::string> texts = InstalledLanguageTexts(id);
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

} // namespace

std::string DriveCodeOfChoice(const std::string& drive)
{
    // Codes and the empty text are already in filter form.
    if (drive.empty() || drive == kLeftHandDriveCode || drive == kRightHandDriveCode)
        return drive;
    // The words of the language a dialog ran in when it stored the side, which need not be the
    // running one: the language was changed since, or an earlier build stored its own words.
    if (isTextInAnyLanguage(drive, vantor::resources::ids::kLeftHandDrive))
        return kLeftHandDriveCode;
    if (isTextInAnyLanguage(drive, vantor::resources::ids::kRightHandDrive))
        return kRightHandDriveCode;
    // An "all" choice in any language's words becomes the running language's text, so it equals
    // what StoredDrive gives for an empty value.
    if (isTextInAnyLanguage(drive, vantor::resources::ids::kAllDrivesAndMarkets))
        return LoadString(vantor::resources::ids::kAllDrivesAndMarkets);
    return drive;
}

std::string StoredDrive()
{
    const std::string drive = GetRegistryString(HKEY_LOCAL_MACHINE, kFirstEditionSettingsKey, "Drive");
    // An empty value means all drives and markets, in the running language.
    return drive.empty() ? LoadString(vantor::resources::ids::kAllDrivesAndMarkets) : DriveCodeOfChoice(drive);
}

} // namespace kvo
