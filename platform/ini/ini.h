// INI files ("private profiles") read and written with the semantics of the Windows profile calls,
// on files whose paths come from data (Windows or native form, mapped by path/path.h).
//
// Reading: section and key names compare without case; blanks around names and values are
// trimmed; the first section of a name, and within it the first key of a name, wins; lines whose
// first non-blank character is ";" are comments; a line without "=" is a key with an empty value;
// keys before the first section belong to none. One pair of matching enclosing quotes (" or ') is
// removed from a value. Lines end with CR LF, LF or a lone CR. A file that is not valid UTF-8 is
// read as Windows-1252 (a UTF-8 byte order mark is skipped). Files above kMaxIniFileBytes are
// refused. A file name without any folder ("WIN.INI") means the file in C:\WINDOWS, as on Windows.
//
// Writing: every line the write does not change stays byte for byte (line ends and encoding
// included); the lines it writes end with CR LF. A changed key keeps its line and its spelling in
// the file; a missing key goes after the last non-blank line of its section; a missing section goes
// at the end of the file; a missing file is created (its folder is not). Text written into a file
// read as Windows-1252 is encoded in Windows-1252. The file is replaced atomically, so a failed
// write leaves the old file as it was, and writes in one folder take turns (a lock on the folder),
// so writers in several processes lose no change.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantor {

inline constexpr std::size_t kMaxIniFileBytes = std::size_t(16) << 20;

// Windows-shaped calls, for code that follows the Windows buffer contract. They never throw: a
// file that cannot be read reads as missing, and a failed write returns false.
//
// GetPrivateProfileString: copies the value of key in section (or `defaultValue`, "" when null,
// without its trailing blanks) into buffer and returns the number of bytes copied, not counting
// the terminating NUL. A value that does not fit is cut to size - 1 bytes (never inside a UTF-8
// character) and NUL-terminated. With a null section it lists the file's section names, with a
// null key the names of the section's keys: each name NUL-terminated, the list ended by a second
// NUL; a list that does not fit is cut and the result is size - 2. A buffer of size 0 gets nothing.
std::uint32_t GetPrivateProfileString(const char* section, const char* key, const char* defaultValue, char* buffer,
                                      std::uint32_t size, const char* fileName);

// GetPrivateProfileInt: the leading decimal number of the value (optional sign, then digits; the
// rest is ignored, and a result beyond 32 bits wraps as on Windows); `defaultValue` when the file,
// section or key is missing or the value does not start with a number.
std::uint32_t GetPrivateProfileInt(const char* section, const char* key, int defaultValue, const char* fileName);

// WritePrivateProfileString: sets key in section to value; a null value deletes the key, a null
// key deletes the section with all its lines. Returns false when the names or the value cannot be
// stored (a line break in any of them, "=" in a key, "]" in a section name), the file cannot be
// read or written, or section is null.
bool WritePrivateProfileString(const char* section, const char* key, const char* value, const char* fileName);

namespace ini {

// The C++ forms. A missing file, section or key is an answer (the default, an empty list, nothing
// to delete); a file that exists but cannot be read (a folder, no permission, too large) or a
// malformed path throws Error naming the file.
std::string readString(std::string_view fileName, std::string_view section, std::string_view key,
                       std::string_view defaultValue = {});
std::optional<std::string> findString(std::string_view fileName, std::string_view section, std::string_view key);
int readInt(std::string_view fileName, std::string_view section, std::string_view key, int defaultValue);
std::vector<std::string> sectionNames(std::string_view fileName);
std::vector<std::string> keyNames(std::string_view fileName, std::string_view section);

// Replaces a file's contents; the default is vantor::writeFileAtomically. Tests pass one that fails.
using FileWriter = std::function<void(const std::filesystem::path&, std::string_view)>;

// Writes, deletes a key (no value) or deletes a section (no key). Throws Error when the names or the
// value cannot be stored, or the file cannot be read or written; the file is then unchanged.
void write(std::string_view fileName, std::string_view section, std::optional<std::string_view> key,
           std::optional<std::string_view> value, const FileWriter& writer = {});

// The leading decimal number of a profile value as GetPrivateProfileInt reads it, or nothing.
std::optional<std::int32_t> parseLeadingInt(std::string_view value);

} // namespace ini
} // namespace vantor
