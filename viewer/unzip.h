// The unzip library the viewer binds for zipped images, on libzip (loaded when the first archive is
// opened, and tried again at the next one when it cannot be loaded): set the archive, the member
// and the destination folder, then run the extraction. Settings are process-wide, as the library's
// were; the viewer calls it from its user-interface thread only.
//
// Extraction is confined: a member is named by its own file name (no "/", "\", "..", NUL or empty
// name) and looked up by exact name first, then without regard to case (archives made on
// Windows); it is written under that name into the destination folder, never under the archive's
// stored path, created exclusively (an existing file or link there fails the extraction) with mode
// 0600. Links stored in the archive and members larger than kMaxMemberSize are refused; libzip
// checks the CRC when the member has been read whole. A failed extraction leaves no file behind.
#pragma once

#include <cstdint>
#include <string>

namespace vantor::viewer {

// Error codes beyond libzip's own ZIP_ER_ values (which addUNZIP_GetLastError passes on).
inline constexpr std::uint16_t kUnzipBadMemberName = 100;
inline constexpr std::uint16_t kUnzipMemberTooLarge = 101;
inline constexpr std::uint16_t kUnzipMemberIsLink = 102;
inline constexpr std::uint16_t kUnzipWriteFailed = 103;
inline constexpr std::uint16_t kUnzipNotSet = 104;
inline constexpr std::uint16_t kUnzipNoLibrary = 105; // libzip could not be loaded

inline constexpr std::uint64_t kMaxMemberSize = std::uint64_t(256) << 20;

// Loads libzip unless it is loaded already: false when it cannot be loaded or lacks one of its
// functions. A failed load is not kept, so each call tries again.
bool loadUnzipLibrary();
// The file name libzip is loaded from: its soname, or for an empty name the soname again. A
// library loaded under another name is let go, so that the next load goes by the new one.
void setUnzipLibraryName(const std::string& fileName);

// Resets the settings for a new extraction.
void addUNZIP_Initialise();
void addUNZIP_ArchiveName(const char* archive);
// Sets the one member to extract (replacing earlier ones).
void addUNZIP_Include(const char* member);
void addUNZIP_ExtractTo(const char* folder);
// Adds the member names listed in a text file, one a line.
void addUNZIP_IncludeListFile(const char* listFile);
// Runs the extraction: the number of files extracted (1 for one), 0 on failure, with the reason in
// addUNZIP_GetLastError. Every member must extract for a count to be returned.
int addUNZIP();
std::uint16_t addUNZIP_GetLastError();

} // namespace vantor::viewer
