// An installation ("/I") after its command line has passed the checks: folders, ending the suite's
// programs, where the media's tree begins, the system's block (settings, choices, the tree copy with
// its progress window, registrations), the database library and the toolbar's start.
#pragma once

#include "installer_state.h"
#include "installer_ui.h"

#include <string>
#include <string_view>

namespace rendex {

// MediaRoot (and MediaRootPath) from the source folder: for every system but QEL the source up to
// the backslash that begins its first "\SYSTEM\WINDOWS64"; for QEL the shortest leading path of the
// source that holds "SETUP.EXE", else the whole source.
void FindMediaRoot(InstallerState& state);

// Runs the installation. Returns 0, or 1 when it stopped with a message before copying anything.
int RunInstall(InstallerState& state, InstallerUi& ui);

} // namespace rendex
