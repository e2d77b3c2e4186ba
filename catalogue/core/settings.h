// Registry access, the administrator password and other small functions the whole catalogue uses.
#pragma once

#include "messages/messages.h"
#include "registry/registry.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kvo {

// The settings key of the first edition, where the shared settings live in both editions.
inline constexpr std::string_view kFirstEditionSettingsKey = "Software\\Vantor\\KVO\\Settings";

// The text a value holds, up to its first zero byte, whatever its type; empty when the key or value
// cannot be read or does not fit in 200 bytes.
std::string GetRegistryString(vantor::HKEY root, std::string_view keyPath, std::string_view valueName);
// Four bytes of a value; -1 (all bits set) when the key or value cannot be read.
std::int32_t GetRegistryDword(vantor::HKEY root, std::string_view keyPath, std::string_view valueName);
// Create or open the key and write; true on success.
bool SetRegistryString(vantor::HKEY root, std::string_view keyPath, std::string_view valueName, std::string_view text);
bool SetRegistryDword(vantor::HKEY root, std::string_view keyPath, std::string_view valueName, std::int32_t value);

// The administrator password is kept as a salted Argon2id hash; an empty stored value means no
// password. A stored value that is not a hash is the clear password of an older installation.
bool IsPasswordHash(std::string_view stored);
// Hashes with the cost that "Password Hash Cost" under the first edition's settings names
// (0 the library's minimum, for tests; 1, the default, interactive; 2 moderate).
std::string HashPassword(std::string_view password);
bool PasswordMatches(std::string_view stored, std::string_view entered);
// Stores the password ("" for none) as its hash under "Password"; false when the write fails.
bool StorePassword(std::string_view password);

// Asks for the administrator password when one is set: false on Cancel or a wrong entry (after
// message 1428). A clear password of an older installation is accepted once and replaced by its
// hash, in `stored` and in the settings.
bool CheckAdminPassword(std::string& stored);
// The password prompt with the caption and label of the running bundle's password template.
inline constexpr std::uint32_t kPasswordTemplate = 1415;
vantor::messages::PromptRequest PasswordPromptRequest();

// Registers a control file with the regsvr32 tool beside the running executable ("/s"); true when
// it ended with exit code 0 (not started and failed are both false). A bare file name
// ("VIN.OCX") names the control beside the executable, whatever the current folder is; a path is
// handed on as it is. The second form takes the programs' folder from the caller (tests).
bool RegisterControlFile(const std::filesystem::path& file);
bool RegisterControlFile(const std::filesystem::path& file, const std::filesystem::path& programFolder);

// The drive-side choices: text 1366 ("all"), then 1370 and 1371, appended to `choices`.
void FillDriveChoices(std::vector<std::string>& choices);
// The drive sides as the catalogue's sections and lines name them ([LHD_RHD]), and as the
// document, the registry value "Drive" and the drive filter keep a chosen side.
inline constexpr const char* kLeftHandDriveCode = "LHD";
inline constexpr const char* kRightHandDriveCode = "RHD";
// A drive as the filter takes it: the left-hand and right-hand choices (texts 1370 and 1371) of
// the running language or of any installed one become "LHD" and "RHD"; the "all" choice (text
// 1366) of any language becomes the running language's; any other text is returned as it is.
// The choices' words ("Left-hand drive", "Linkslenker") never match the data themselves.
std::string DriveCodeOfChoice(const std::string& drive);
// The registry's "Drive" (first edition's settings) as the document keeps it: a side stored in a
// language's words, as earlier builds' dialogs stored it, as its code; text 1366 when empty.
std::string StoredDrive();

} // namespace kvo
