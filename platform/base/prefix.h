// Where a user's installation state lives: the prefix (settings, drives), the runtime folder
// (sockets, locks) and the program folder (language bundles, side files of the release).
#pragma once

#include <filesystem>
#include <sys/types.h>

namespace vantor {

// $VANTOR_PREFIX, else ~/.local/share/vantor. Not created here.
std::filesystem::path prefixDir();

// Makes the prefix folder when it is missing and gives its path; throws Error naming the folder when
// it cannot be made or is not a folder, for programs that must say so before they start work.
std::filesystem::path ensurePrefixDir();

// The prefix holds the user's registry (passwords among its values), notes and pick lists: it is
// the user's alone. Only a shared server installation, marked by a set-group-ID prefix folder
// whose group its users share, gives that group access; the world never gets any.
// Creates the prefix (mode 0700) when missing and takes from an existing prefix folder of this
// user the access it must not give (group and world, or world alone when shared). Throws Error
// when the prefix cannot be made.
void makePrefixPrivate();
// Whether the prefix is a shared server installation (a set-group-ID folder).
bool prefixIsShared();
// The access bits nobody outside the prefix's audience may have: 077, or 007 when shared. New
// folders of the prefix get 0777 & ~mask, new files 0666 & ~mask (0700 and 0600 by default).
mode_t prefixAccessMask();

// $VANTOR_PREFIX/run when VANTOR_PREFIX is set, else $XDG_RUNTIME_DIR/vantor, else /tmp/vantor-<uid>.
// Created with mode 0700 when missing; throws Error when it exists but is a symbolic link, is not
// a folder, is not owned by this user or is open to others.
std::filesystem::path runtimeDir();

// $VANTOR_APPDIR when set, else the folder of the running executable.
std::filesystem::path appDir();

// The running executable's own path (from /proc/self/exe).
std::filesystem::path executablePath();

} // namespace vantor
