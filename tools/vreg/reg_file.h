// The ".reg" text format that regedit exports and imports ("Windows Registry Editor Version 5.00"),
// read line by line and checked whole before anything is applied, and written from a key tree.
//
// What is read: the header line (or "REGEDIT4", whose hex(1)/hex(2)/hex(7) data are 8-bit
// Windows-1252 text instead of UTF-16LE); "[KEY]" lines with a long or short root name; "[-KEY]"
// (deletes the key tree); value lines "name"=... or @=... with "text" (backslash escapes \\ and
// \"), dword:XXXXXXXX, hex:.., hex(N):.. (continued over lines ending in "\"), and - (deletes the
// value); blank lines and ";" comments. The file may be UTF-8 (with or without a byte-order mark)
// or UTF-16LE with its byte-order mark, as regedit writes it; a REGEDIT4 file's text is Windows-1252
// where it is not UTF-8. A key or value name holding a NUL is a bad line, the registry would take
// the name only up to it; so is a line of a Unicode file that is not UTF-8 or UTF-16 text (an
// overlong sequence, a lone surrogate), which the registry would hold changed or unreadable.
//
// What is written: UTF-8 without a byte-order mark and CR LF line ends; REG_SZ data as a quoted
// string when it is text ending in one NUL (otherwise hex(1)), REG_DWORD as dword:, REG_BINARY as
// hex:, everything else as hex(N):, with REG_SZ, REG_EXPAND_SZ and REG_MULTI_SZ bytes in UTF-16LE
// as regedit writes them. Names and text data that are not UTF-8 are written as Windows-1252 text.
#pragma once

#include "registry/registry.h"

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vreg {

// The longest line of a .reg file read or written, in the file's bytes (its CR counted, not its
// LF): room for the deepest key path of the longest names and for a value of 1 MB, Windows' limit
// in the standard registry format, in quotes and UTF-16LE. A longer line is refused once this much
// of it is read; an export writes a longer text as hex(1) lines.
inline constexpr std::size_t kMaxRegLineBytes = std::size_t(4) << 20;

// The deepest key path below a root that vreg writes, as Windows' registry allows: a deeper path
// is refused (by import and add) before anything is written.
inline constexpr std::size_t kMaxKeyDepth = 512;
// The number of levels of a key path below its root ("" 0, "A\\B" 2).
std::size_t keyDepth(std::string_view path);
// The levels of the path as stored, which is what an export writes: a key of HKEY_CLASSES_ROOT
// lies two levels deeper, under HKEY_LOCAL_MACHINE\Software\Classes.
std::size_t storedKeyDepth(vantor::HKEY root, std::string_view path);

struct RegEntry {
    enum class Kind { CreateKey, DeleteKey, SetValue, DeleteValue };
    Kind kind = Kind::CreateKey;
    vantor::HKEY root{};
    std::string path; // below the root
    std::string name;
    vantor::DWORD type = vantor::REG_NONE;
    std::string data;
};

// A bad line: what() is "FILE:LINE: problem".
class RegFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Parses a whole file's bytes; throws RegFileError at the first bad line.
std::vector<RegEntry> parseRegFile(std::string_view content, const std::string& fileName);
// Reads and parses the file line by line, its first line before any other: memory is bounded by
// a line, not by the file. Throws RegFileError at the first bad line, vantor::Error when the file
// cannot be read (or is not a regular file, or its name holds a NUL).
std::vector<RegEntry> readRegFile(const std::string& fileName);

// Applies the entries in one registry transaction: all or nothing. Throws vantor::Error.
void applyRegEntries(const std::vector<RegEntry>& entries);

// The .reg text of root\path and everything below it. Throws vantor::Error when the key does not
// exist.
std::string exportRegFile(vantor::HKEY root, const std::string& path);

} // namespace vreg
