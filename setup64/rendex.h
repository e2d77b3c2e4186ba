// One run of the installer: the command line, its checks and their messages, removal, and the
// installation (install_flow.h).
#pragma once

#include "installer_state.h"
#include "installer_ui.h"

#include <optional>
#include <string>
#include <string_view>

namespace rendex {

// Writes one command the run started, or stood in for, to standard error as
// "rendex: <command text>\t<result>".
void LogCommand(std::string_view commandText, std::string_view result);

// "taskkill /F /IM <name>" run in-process: ends this user's programs of that file name run from the
// target or the toolbar folder, waiting at most 3000 ms, and logs the taskkill command text with
// "ended" or "none".
void EndProgram(const InstallerState& state, std::string_view imageName);

// The prefix (the settings) and the target's drive folder: nothing when both are, or can be made,
// folders this user may write in, else the message that names the first that cannot.
std::optional<std::string> UnusableInstallationFolder(const InstallerState& state);

// Removal: ends the system's programs and deletes its program file from the target folder (a
// regular file or a link, the link itself; nothing else).
void RemoveSystem(const InstallerState& state);

// The whole run for a command line (argv after the program joined with single blanks), asking and
// showing through `ui`. Returns 0, or 1 when a check refused the command line or the folders, the
// installation stopped before copying, or a folder's copy failed (each with its message shown).
int RunRendex(std::string_view commandLine, InstallerUi& ui);

} // namespace rendex
