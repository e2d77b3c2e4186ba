// The installer's few platform calls: starting a program and waiting for it, creating a folder
// path, INI values of the run's INI file, and registry values.
#pragma once

#include "installer_state.h"
#include "registry/registry.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace rendex {

// The wait results of ShellAndWait.
inline constexpr std::int32_t kWaitEnded = 0;      // WAIT_OBJECT_0
inline constexpr std::int32_t kWaitTimedOut = 258; // WAIT_TIMEOUT
inline constexpr std::int32_t kNotStarted = -2;
inline constexpr std::int32_t kInternalFailure = -3;

// Starts the command line (split as Windows splits it; the program is a path from data, except
// "regsvr32", which is the regsvr32 tool beside this program) in a session of its own with its
// standard streams on /dev/null, and waits at most timeoutMs (negative: without bound). A program
// still running then is left running. The window title and the hidden flag have no meaning here.
std::int32_t ShellAndWait(std::string_view commandLine, std::int32_t timeoutMs, std::string_view title = {},
                          bool hidden = true);

// Creates every missing folder on the path (a path from data, "C:\A\B\"), without changing the
// current folder. Stops at a folder that exists but cannot be entered, or at a component that is a
// file (75, "Path/File access error", kept in LastErrorNumber/LastErrorText); a folder that cannot
// be made keeps its error (76 "Path not found" when its parent is missing). True when the last
// step's error number is 0.
bool CreatePath(InstallerState& state, std::string_view path);

inline constexpr std::string_view kIniNotFound = "Not Found!!!";
// The value of key in section of state.IniFile, at most 99 bytes; "Not Found!!!" when missing.
std::string ReadINI(const InstallerState& state, std::string_view section, std::string_view key);
// Writes the value as given (no padding); a failure is lost silently.
void WriteINI(const InstallerState& state, std::string_view section, std::string_view key, std::string_view value);

// Sets the default value of root\subKey (created when missing) to the text.
vantor::LONG RegSetKeyValue(vantor::HKEY root, std::string_view subKey, std::string_view text);
// The text of a REG_SZ (or REG_EXPAND_SZ) value up to its first NUL, else `defaultText`. Opens the
// key with create, so reading leaves the key behind.
std::string RegReadString(vantor::HKEY root, std::string_view keyPath, std::string_view valueName,
                          std::string_view defaultText = {});
// Writes the text as REG_SZ, or with `asNumber` its leading decimal number as REG_DWORD (0 when it
// has none). Failures are lost silently.
void RegWriteString(vantor::HKEY root, std::string_view keyPath, std::string_view valueName, std::string_view text,
                    bool asNumber = false);

} // namespace rendex
