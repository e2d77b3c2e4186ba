// The release check at the catalogue's opening: when the installation medium (the folder above
// "Image Path") holds a newer build than the installed one, the user is offered the medium's setup
// program and the catalogue closes.
#pragma once

#include "core/edition.h"

#include <filesystem>
#include <optional>
#include <string>

namespace kvo {

struct ReleaseFiles {
    std::string installedBuildFile; // program folder + build file name; empty without a folder
    std::string medium;             // "Image Path" up to its last separator; empty: no medium
    std::string mediumBuildFile;
    std::string setupFolder;
    std::string setupProgram;
};

// The files of the check for a program folder (read-only: the settings are only read).
ReleaseFiles LocateReleaseFiles(Edition edition, const std::filesystem::path& programFolder);

// "CDBuildID" of section "Version"; -1 for an empty name or a missing or unreadable file, section
// or key.
int ReadBuildNumber(const std::string& buildFile);

enum class ReleaseCheck { Current, Closing };

// Compares the builds; when the medium is newer, marks the installed build file
// ("ClientUpdateActivated" = "1" in "STATUS", tolerating a file it cannot write), asks question
// 1437 and on Yes starts the setup program (message 1439 when it cannot be started). Closing
// means the catalogue must close whatever the answer.
ReleaseCheck CheckRelease(Edition edition, const std::filesystem::path& programFolder);

// Starts the medium's setup program by argument vector in its folder, but only when the program
// and its folder are owned by root or by this user and writable by no one else; the reason when it
// is refused or cannot be started.
std::optional<std::string> StartSetupProgram(const std::filesystem::path& program, const std::filesystem::path& folder);

} // namespace kvo
