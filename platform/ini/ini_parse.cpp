/*
 * Turns an INI file's raw bytes into a Document whose lines cover those bytes exactly, each
 * carrying offsets into the raw text for the writer and a decoded name and value for lookups.
 * parse picks one encoding for the whole file, cuts lines at CR LF, LF or a lone CR, and hands
 * each line to classify. The Document's find methods compare case-folded names and return the
 * first match. resolveIniPath and load turn a name from data into a parsed file, and encodeCp1252
 * maps text back to Windows-1252 for files read that way.
 */
#include "ini/ini_parse.h"

#include "base/atomic_file.h"
#include "base/error.h"
#include "base/text.h"
#include "ini/ini.h"
#include "path/case_fold.h"
#include "path/path.h"

#include <array>
#include <cerrno>
#include <system_error>

namespace fs = std::filesystem;

namespace vantor::ini::detail {

namespace {

// CR and LF never reach this test, because parse has already cut lines at them.
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

// Shrinks [begin, begin + length) of `text` to exclude blanks at both ends.
void trimRange(std::string_view text, std::size_t& begin, std::size_t& length)
{
    while (length > 0 && isBlank(text[begin])) {
        ++begin;
        --length;
    }
    // A range that is all blanks ends with length 0.
    while (length > 0 && isBlank(text[begin + length - 1]))
        --length;
}

std::string decode(std::string_view bytes, bool legacy)
{
    return legacy ? cp1252ToUtf8(bytes) : std::string(bytes);
}

void classify(const std::string& raw, bool legacy, Line& line, std::size_t contentBegin)
{
    std::size_t begin = contentBegin;
    // contentBegin passes line.begin only on a first line that starts with a byte order mark, so
    // the skipped bytes are taken off the length.
    std::size_t length = line.length - (contentBegin - line.begin);
    trimRange(raw, begin, length);
    if (length == 0) {
        line.kind = LineKind::Blank;
        return;
    }
    const std::string_view text(raw.data() + begin, length);
    // Only a ';' as the first non-blank character makes a comment; a ';' later in a value stays
    // part of it.
    if (text.front() == ';') {
        line.kind = LineKind::Comment;
        return;
    }
    if (text.front() == '[') {
        line.kind = LineKind::Section;
        std::size_t nameBegin = begin + 1;
        const std::size_t close = text.find(']');
        // The name runs from after '[' to before the first ']', or to the end of the trimmed text
        // when there is none, and text after ']' is ignored. Example: "[ Fonts ]x" has close 8, so
        // nameLength is 7, covering " Fonts ", which trims to "Fonts"; a lone "[" gives an empty
        // name.
        std::size_t nameLength = (close == std::string_view::npos ? length : close) - 1;
        trimRange(raw, nameBegin, nameLength);
        line.nameBegin = nameBegin;
        line.nameLength = nameLength;
        line.name = decode(std::string_view(raw.data() + nameBegin, nameLength), legacy);
        return;
    }
    line.kind = LineKind::Key;
    const std::size_t equals = text.find('=');
    std::size_t nameBegin = begin;
    // With no '=', the whole trimmed text is the key name and the value stays empty; "=x" gives a
    // key with an empty name.
    std::size_t nameLength = equals == std::string_view::npos ? length : equals;
    trimRange(raw, nameBegin, nameLength);
    line.nameBegin = nameBegin;
    line.nameLength = nameLength;
    line.name = decode(std::string_view(raw.data() + nameBegin, nameLength), legacy);
    if (equals == std::string_view::npos)
        return;
    // The value starts after the first '=', so any later '=' belongs to it: "a = b=c" gives name
    // "a" and value "b=c".
    std::size_t valueBegin = begin + equals + 1;
    std::size_t valueLength = length - equals - 1;
    trimRange(raw, valueBegin, valueLength);
    std::string_view value(raw.data() + valueBegin, valueLength);
    // Exactly one pair is removed, and only when the same quote character opens and closes the
    // trimmed value; blanks inside the quotes are kept, and "\"x'" stays as it is.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    line.value = decode(value, legacy);
}

} // namespace

Document parse(std::string raw)
{
    Document doc;
    doc.raw = std::move(raw);
    // Decided once for the whole file: a single invalid byte anywhere makes every name and value
    // decode as Windows-1252.
    doc.legacy = !isValidUtf8(doc.raw);
    const std::string& r = doc.raw;
    std::size_t pos = 0;
    while (pos < r.size()) {
        Line line;
        line.begin = pos;
        std::size_t end = pos;
        while (end < r.size() && r[end] != '\n' && r[end] != '\r')
            ++end;
        line.length = end - pos;
        if (end < r.size())
            line.endLength = (r[end] == '\r' && end + 1 < r.size() && r[end + 1] == '\n') ? 2 : 1;
        // A UTF-8 byte order mark belongs to the first line's bytes but not to its text.
        std::size_t contentBegin = pos;
        // The mark stays in raw, so a rewrite keeps it, and it is skipped only when the file is
        // valid UTF-8.
        if (pos == 0 && !doc.legacy && r.compare(0, 3, "\xEF\xBB\xBF") == 0 && line.length >= 3)
            contentBegin = 3;
        classify(r, doc.legacy, line, contentBegin);
        doc.lines.push_back(std::move(line));
        // Because of this step an empty file has no lines.
        pos = end + doc.lines.back().endLength;
    }
    return doc;
}

// Only the first header of a name is ever found, so keys under later headers of the same name are
// never read.
std::optional<std::size_t> Document::findSection(std::string_view name) const
{
    const std::string folded = foldCase(name);
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].kind == LineKind::Section && foldCase(lines[i].name) == folded)
            return i;
    return std::nullopt;
}

// Keys before the first header fall inside no section's range, since ranges start after a header.
std::size_t Document::sectionEnd(std::size_t header) const
{
    std::size_t i = header + 1;
    while (i < lines.size() && lines[i].kind != LineKind::Section)
        ++i;
    return i;
}

std::optional<std::size_t> Document::findKey(std::size_t header, std::string_view key) const
{
    const std::string folded = foldCase(key);
    const std::size_t end = sectionEnd(header);
    for (std::size_t i = header + 1; i < end; ++i)
        if (lines[i].kind == LineKind::Key && foldCase(lines[i].name) == folded)
            return i;
    return std::nullopt;
}

fs::path resolveIniPath(std::string_view fileName)
{
    // A name is bare when it has no slash of either kind and no drive letter: "WIN.INI" becomes
    // C:\WINDOWS\WIN.INI, while "C:WIN.INI" is left to nativePath. An empty name is never
    // prefixed.
    bool bare = fileName.find_first_of("\\/") == std::string_view::npos;
    if (fileName.size() >= 2 && fileName[1] == ':')
        bare = false;
    if (bare && !fileName.empty())
        return nativePath(std::string("C:\\WINDOWS\\") + std::string(fileName));
    return nativePath(fileName);
}

std::optional<Document> load(const fs::path& file)
{
    std::error_code ec;
    // The error_code form does not throw; a missing file sets ec too, so not_found must be tested
    // before ec.
    const fs::file_status status = fs::status(file, ec);
    if (status.type() == fs::file_type::not_found)
        return std::nullopt;
    if (ec)
        throw Error(ec.value(), "cannot inspect INI file: " + ec.message(), file.string());
    if (fs::is_directory(status))
        throw Error(EISDIR, "INI file is a folder", file.string());
    // kMaxIniFileBytes is passed to readWholeFile as the cap.
    return parse(readWholeFile(file, kMaxIniFileBytes));
}

std::optional<std::string> encodeCp1252(std::string_view utf8)
{
    // The reverse of cp1252ToUtf8, built once from it so the two tables cannot drift.
    static const std::array<std::string, 128> kHigh = [] {
        std::array<std::string, 128> table;
        for (int b = 0x80; b <= 0xFF; ++b)
            table[static_cast<std::size_t>(b - 0x80)] = cp1252ToUtf8(std::string(1, static_cast<char>(b)));
        return table;
    }();
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto b0 = static_cast<unsigned char>(utf8[i]);
        if (b0 < 0x80) {
            out += utf8[i++];
            continue;
        }
        // The length comes from the lead byte: 2 for 110xxxxx, 3 for 1110xxxx, otherwise 4. substr
        // clamps at the end, so a cut-off sequence matches no entry and fails.
        const std::size_t len = (b0 & 0xE0) == 0xC0 ? 2 : (b0 & 0xF0) == 0xE0 ? 3 : 4;
        const std::string_view seq = utf8.substr(i, len);
        bool found = false;
        // This is a linear search over the 128 entries for each non-ASCII character, and the first
        // matching byte wins. The excluded sequence is never encoded, so text holding it fails
        // rather than taking whichever byte maps to it.
        for (std::size_t k = 0; k < kHigh.size(); ++k) {
            if (kHigh[k] == seq && seq != "\xEF\xBF\xBD") {
                out += static_cast<char>(0x80 + k);
                found = true;
                break;
            }
        }
        // One character without a byte fails the whole conversion, not just that character.
        if (!found)
            return std::nullopt;
        i += len;
    }
    return out;
}

} // namespace vantor::ini::detail
