// KAPLO's command line and its registration in HKEY_CLASSES_ROOT: the AppID, the three classes
// with their ProgIDs and LocalServer32, and the type library's keys.
#pragma once

#include <filesystem>
#include <string_view>

namespace vantor::valuestore {

enum class RegistrationSwitch { None, RegServer, UnregServer };

// Finds the first "-" or "/" and compares the whole rest of the line, without regard to case,
// with "UnregServer" and then "RegServer"; when neither matches, goes on with the next "-" or "/".
RegistrationSwitch findRegistrationSwitch(std::string_view commandLine);

// Write or remove the registration; `module` is the server program's path. Throw vantor::Error
// when the registry cannot be written.
void registerServer(const std::filesystem::path& module);
void unregisterServer();

} // namespace vantor::valuestore
