// The line model shared by the INI reader and writer: the raw bytes of a file split into lines,
// each classified, with the names and values decoded for comparison.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantor::ini::detail {

enum class LineKind { Blank, Comment, Section, Key };

struct Line {
    std::size_t begin = 0;     // offset of the line's first byte in Document::raw
    std::size_t length = 0;    // bytes before the line end
    std::size_t endLength = 0; // bytes of the line end: 0 (last line without one), 1 or 2
    LineKind kind = LineKind::Blank;
    std::size_t nameBegin = 0; // raw bytes of the section or key name, blanks trimmed
    std::size_t nameLength = 0;
    std::string name;  // decoded name
    std::string value; // decoded value of a key, trimmed and unquoted
};

// Invariant: the lines cover raw exactly, in order, without gaps.
struct Document {
    std::string raw;
    bool legacy = false; // not valid UTF-8: names and values decoded as Windows-1252
    std::vector<Line> lines;

    // Index of the first section header with this name (compared without case).
    std::optional<std::size_t> findSection(std::string_view name) const;
    // Index of the line after the section's last line: the next header, or lines.size().
    std::size_t sectionEnd(std::size_t header) const;
    // Index of the first key of this name in the section that starts at `header`.
    std::optional<std::size_t> findKey(std::size_t header, std::string_view key) const;
};

Document parse(std::string raw);

// The native path of an INI file name from data.
std::filesystem::path resolveIniPath(std::string_view fileName);

// The parsed file, or nothing when it does not exist. Throws Error when it exists but cannot be
// read, is a folder or is larger than kMaxIniFileBytes.
std::optional<Document> load(const std::filesystem::path& file);

// UTF-8 text in Windows-1252; nothing when a character has no Windows-1252 byte.
std::optional<std::string> encodeCp1252(std::string_view utf8);

} // namespace vantor::ini::detail
