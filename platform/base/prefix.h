// Where a user's installation state lives: the prefix (settings, drives), the runtime folder
// (sockets, locks) and the program folder (language bundles, side files of the release).
#pragma once

#include <filesystem>

namespace vantor {

// $VANTOR_PREFIX, else ~/.local/share/vantor. Not created here.
std::filesystem::path prefixDir();

// Makes the prefix folder when it is missing and gives its path; throws Error naming the folder when
// it cannot be made or is not a folder, for programs that must say so before they start work.
std::filesystem::path ensurePrefixDir();

// $VANTOR_PREFIX/run when VANTOR_PREFIX is set, else $XDG_RUNTIME_DIR/vantor, else /tmp/vantor-<uid>.
// Created with mode 0700 when missing; throws Error when it exists but is a symbolic link, is not
// a folder, is not owned by this user or is open to others.
std::filesystem::path runtimeDir();

// $VANTOR_APPDIR when set, else the folder of the running executable.
std::filesystem::path appDir();

// The running executable's own path (from /proc/self/exe).
std::filesystem::path executablePath();

} // namespace vantor
