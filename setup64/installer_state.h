// The values one run of the installer works on, from the command line to the settings it writes.
// Those taken from the command line are upper case (the command line is upper-cased before it is
// parsed); the *Path members beside them keep the case the user typed, for creating folders.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace rendex {

struct InstallerState {
    std::string CommandText;     // upper-cased, cut from the right while it is parsed
    std::string CommandOriginal; // the same text in its own case, cut at the same offsets
    std::string TargetFolder;    // "TAR=", ending in "\"
    std::string TargetFolderPath;
    std::string SourceFolder; // "SRC=", ending in "\"
    std::string SourceFolderPath;
    std::string SystemType; // "SYS=": QEL, DAX, XNP, KVO or YRN
    std::string MediaRoot;
    std::string MediaRootPath; // MediaRoot in the source folder's own case, for reading the media
    std::string ToolbarFolder; // drive, colon, backslash of the target, then "WEXOBAR\"
    std::string IniFile;       // the file ReadINI and WriteINI work on

    bool ServerInstall = false;
    bool ServerCopyMode = false;
    bool AcrobatQueued = false;
    std::int32_t FilesTotal = 0;
    std::int32_t FilesDone = 0;

    std::string DataPath, ImagePath, NewsPath, NotesPath, ForewordPath, LocalDatabasePath;
    std::string LanguageCode, CustomerVersion;
    std::string DealerName, DealerAddress, DealerPhone, DealerFax;

    // QEL: the upper-cased "EXTENS" value of each chosen language (entries 1 to 50), else empty.
    std::array<std::string, 51> LanguageExtension;
    // Controls ("*.OCX") the tree copy put into the target folder, for registering afterwards.
    std::vector<std::string> CopiedControls;

    long LastErrorNumber = 0;
    std::string LastErrorText;
    // Folders of the tree copies that failed with their message: the run then ends with status 1.
    int CopyFailures = 0;
};

} // namespace rendex
