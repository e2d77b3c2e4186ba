// Version records of executables and shared libraries: the stand-in for a Windows version resource
// (GetFileVersionInfo/VerQueryValue). The record is an ELF note that cmake/VantorVersion.cmake
// writes into a target; see there for its layout.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantor::version {

// The fixed part, as VS_FIXEDFILEINFO holds it: high word major<<16|minor, low word
// build<<16|revision.
struct FixedFileInfo {
    std::uint32_t fileVersionMS = 0;
    std::uint32_t fileVersionLS = 0;
    std::uint32_t productVersionMS = 0;
    std::uint32_t productVersionLS = 0;

    friend bool operator==(const FixedFileInfo&, const FixedFileInfo&) = default;
};

struct VersionRecord {
    FixedFileInfo fixed;
    // Named strings ("FileDescription", "FileVersion", "OLESelfRegister", ...) in the order written.
    std::vector<std::pair<std::string, std::string>> strings;

    // The value of a named string (names compare without regard to ASCII case, as VerQueryValue
    // does), or null when the record has none.
    const std::string* findString(std::string_view name) const;
};

// "a.b.c.d" from a high and low word.
std::string formatVersion(std::uint32_t ms, std::uint32_t ls);

// Reads the record of the file. std::nullopt ("no version information") for a file that cannot be
// read, is not an ELF file (32- or 64-bit, either byte order), is damaged, or has no valid record.
// No offset in the file is trusted: every read is checked against the file's size.
std::optional<VersionRecord> readVersionRecord(const std::filesystem::path& file);

// The program icon embedded beside the record (the ICON option of vantor_version_record): the
// bytes of the ".ico" file, or nothing when the file has none or cannot be read. Checked as
// readVersionRecord checks.
std::optional<std::string> readIcon(const std::filesystem::path& file);

// The record of the running program.
std::optional<VersionRecord> readOwnVersionRecord();

// The record of the loaded executable or shared library whose mapped segments contain `address`
// (a library reads its own record with the address of one of its functions).
std::optional<VersionRecord> readVersionRecordOfModule(const void* address);

} // namespace vantor::version
