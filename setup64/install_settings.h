// What an installation leaves configured: the catalogue's registry settings, the sibling programs'
// INI files in the target folder, the setup copy a server keeps for its workstations, the
// toolbar's client keys and the QEL reader flag. The tree copy calls these as it meets the files.
#pragma once

#include "installer_state.h"

#include <string>
#include <string_view>

namespace rendex {

// The catalogue's settings key of a system word ("Software\Vantor\KVO\Settings").
std::string catalogueSettingsKey(std::string_view system);

// KVO and YRN in media mode: reads the release and maker values from the media's
// ENGLISH\INSTALL.INI and the stored paths, keeps customised paths and language, resets "Data Path"
// to the target and writes them. The maker's four values also go under the first edition's key
// with the telephone as "Tovi Tel", where the catalogue reads them.
void WriteCatalogueSettings(InstallerState& state);

// The path and language values of WriteCatalogueSettings alone, under state.SystemType's key,
// with the release and maker values already in `state`: the other catalogue edition that the
// medium's program folder carries gets its settings so that it starts too.
void WriteEditionSettings(InstallerState& state);

// Whether this installation may configure `edition` beside the installed one: its settings hold
// no "Data Path" yet, or the target's. Another folder belongs to that edition's own installation.
bool EditionSettingsFree(const InstallerState& state, std::string_view edition);

// After a copy of fileName into destinationFolder (a path from data): when the file is a catalogue
// database "KVO-*.MDB" or "YRN-*.MDB" and the folder is where that edition reads its database (its
// "Data Path", this run's for the edition installed, the stored one for the other), that edition's
// "Equivalents" becomes 0: the database from the media holds no imported equivalents. An edition
// without settings gets none, and a server-copy installation writes no catalogue setting.
void ResetEquivalentsOfReplacedDatabase(const InstallerState& state, std::string_view fileName,
                                        std::string_view destinationFolder);

// "DAX.INI" and "ZUB.INI" in the target folder. In server-copy mode a missing file is first copied
// from the media root.
void WriteDaxIni(InstallerState& state);
void WriteZubIni(InstallerState& state);

// "QEL.INI" in the target folder, six lines, only when there is none.
void WriteQelIni(const InstallerState& state);

// The keys a media-mode server installation writes into the setup copy of INSTALL.INI at `iniFile`
// (a path from data) right after copying it.
void WriteServerSetupCopy(InstallerState& state, const std::string& iniFile);

// The toolbar's client keys for a program file the tree copy met ("KVO.EXE", ...), with the path it
// was copied to. Other file names write nothing.
void WriteToolbarClientKeys(const InstallerState& state, std::string_view fileName, std::string_view programPath);

// HKLM "Software\QEL" "InstallAcrobat" = 1.
void WriteInstallAcrobat();

} // namespace rendex
