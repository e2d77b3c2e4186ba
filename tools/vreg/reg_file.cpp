#include "reg_file.h"

#include "base/checked_file.h"
#include "base/error.h"
#include "base/text.h"
#include "reg_text.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <unistd.h>

using namespace vantor;

namespace vreg {

namespace {

constexpr std::string_view kHeader = "Windows Registry Editor Version 5.00";
constexpr std::string_view kHeader4 = "REGEDIT4";

std::string_view trimLeft(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    return s;
}

std::string_view trim(std::string_view s)
{
    s = trimLeft(s);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// A text of the file for a one-line message, its NULs shown as "\0": a message is read up to its
// first NUL, which would cut it there.
std::string shownWithNul(std::string_view name)
{
    std::string shown;
    for (char c : name)
        shown += c == '\0' ? std::string("\\0") : std::string(1, c);
    return shown;
}

// A .reg file's lines, one at a time, as UTF-8 without their line ends: the memory it takes is
// bounded by the longest line read, never by the file. The byte-order mark chooses UTF-16LE (its
// line end is the code unit 0x000A) or UTF-8 (a mark is skipped); anything else is read as UTF-8.
class LineReader {
public:
    // Gives up to `room` bytes of the file; 0 at its end.
    using Source = std::function<std::size_t(char* into, std::size_t room)>;

    explicit LineReader(Source source) : m_source(std::move(source)) {}

    // The next line into `line`; false at the end of the file. A line longer than `limit` bytes
    // (in the file's encoding) is cut there, and `overlong` says so.
    bool next(std::string& line, bool& overlong, std::size_t limit = std::string::npos)
    {
        if (!m_started)
            start();
        overlong = false;
        std::string raw;
        bool found = false;
        bool any = false;
        while (!found) {
            if (m_buffer.size() - m_pos < m_unit && !fill())
                break;
            std::size_t end = m_pos;
            while (end + m_unit <= m_buffer.size() &&
                   !(m_buffer[end] == '\n' && (m_unit == 1 || m_buffer[end + 1] == 0)))
                end += m_unit;
            found = end + m_unit <= m_buffer.size();
            raw.append(m_buffer, m_pos, end - m_pos);
            any = any || found || end > m_pos;
            m_pos = found ? end + m_unit : end;
            if (raw.size() > limit) {
                raw.resize(limit);
                overlong = true;
                break;
            }
        }
        if (!found && !overlong && m_pos < m_buffer.size()) { // an odd byte at the end of UTF-16 text
            raw.append(m_buffer, m_pos);
            m_pos = m_buffer.size();
            any = true;
        }
        if (!any)
            return false;
        m_unpaired = false;
        line = m_unit == 2 ? utf16leToUtf8(raw, m_unpaired) : std::move(raw);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        return true;
    }

    // Whether the file is UTF-16LE.
    bool utf16() const { return m_unit == 2; }
    // Whether the line last read held a UTF-16 surrogate without its pair, given as U+FFFD.
    bool unpaired() const { return m_unpaired; }

private:
    static constexpr std::size_t kStep = 64 * 1024;

    // Reads on; false at the end of the file.
    bool fill()
    {
        if (m_end)
            return false;
        m_buffer.erase(0, m_pos);
        m_pos = 0;
        const std::size_t had = m_buffer.size();
        m_buffer.resize(had + kStep);
        const std::size_t got = m_source(m_buffer.data() + had, kStep);
        m_buffer.resize(had + got);
        m_end = got == 0;
        return got > 0;
    }

    void start()
    {
        m_started = true;
        while (m_buffer.size() < 3 && fill()) {
        }
        const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(m_buffer[i]); };
        if (m_buffer.size() >= 2 && byte(0) == 0xFF && byte(1) == 0xFE) {
            m_unit = 2;
            m_pos = 2;
        } else if (m_buffer.size() >= 3 && byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF) {
            m_pos = 3;
        }
    }

    Source m_source;
    std::string m_buffer;
    std::size_t m_pos = 0;
    std::size_t m_unit = 1;
    bool m_started = false;
    bool m_end = false;
    bool m_unpaired = false;
};

// The header is a short line: what is not one by this length is no registry file, however long it
// goes on (a file of zeros has no line end at all).
constexpr std::size_t kHeaderLimit = 1024;

class Parser {
public:
    Parser(LineReader::Source source, const std::string& fileName) : m_reader(std::move(source)), m_file(fileName) {}

    std::vector<RegEntry> parse()
    {
        // The header is checked before anything after it is read.
        bool overlong = false;
        bool blank = true;
        while (blank && nextLine(overlong, kHeaderLimit))
            blank = !overlong && trim(m_text).empty();
        if (blank)
            fail(1, "empty file, not a registry file");
        const std::string_view header = trim(m_text);
        if (!overlong && header == kHeader4)
            m_unicode = false;
        else if (overlong || header != kHeader)
            fail("not a registry file (the first line must be \"" + std::string(kHeader) + "\")");
        m_headerRead = true;
        while (nextLine(overlong)) {
            const std::string_view line = trimLeft(m_text);
            if (line.empty() || line.front() == ';')
                continue;
            if (line.front() == '[')
                keyLine(trim(line));
            else if (line.front() == '"' || line.front() == '@')
                valueLine();
            else
                fail(m_line, "unrecognised line");
        }
        return std::move(m_entries);
    }

private:
    [[noreturn]] void fail(std::size_t line, const std::string& message) const
    {
        throw RegFileError(m_file + ":" + std::to_string(line) + ": " + message);
    }
    [[noreturn]] void fail(const std::string& message) const { fail(m_line, message); }

    // The next line; a line longer than `limit` is refused once that much of it is read, so that
    // a file without line ends is not read whole. The header asks for less (`overlong` tells).
    bool nextLine(bool& overlong, std::size_t limit = kMaxRegLineBytes)
    {
        if (!m_reader.next(m_text, overlong, limit))
            return false;
        ++m_line;
        if (overlong && limit == kMaxRegLineBytes)
            fail("line longer than " + std::to_string(kMaxRegLineBytes) + " bytes");
        if (m_headerRead)
            checkText();
        return true;
    }

    // The registry holds names and texts as UTF-8: a line of a Unicode file that is not Unicode
    // text would be stored as bytes no program reads back as they were written (an overlong
    // C0 80 is no NUL to them, nor a lone surrogate a character). An 8-bit file ("REGEDIT4") is
    // read as the platform reads legacy text: bytes that are not UTF-8 are Windows-1252. A comment
    // is passed over whole: nothing of it is stored.
    void checkText()
    {
        if (trimLeft(m_text).starts_with(';'))
            return;
        if (m_reader.utf16()) {
            if (m_reader.unpaired())
                fail("not UTF-16 text (a lone surrogate)");
        } else if (m_unicode) {
            if (!isValidUtf8(m_text))
                fail("not UTF-8 text");
        } else {
            m_text = decodeLegacyText(m_text);
        }
    }

    // [KEY] or [-KEY]
    void keyLine(std::string_view line)
    {
        if (line.back() != ']')
            fail("key line without its closing \"]\"");
        line = line.substr(1, line.size() - 2);
        // The registry takes a name up to its first NUL, so the rest would land in another key.
        if (line.find('\0') != std::string_view::npos)
            fail("a key name cannot hold a NUL character");
        const bool remove = !line.empty() && line.front() == '-';
        if (remove)
            line.remove_prefix(1);
        const auto split = registry::splitRootedPath(line);
        if (!split)
            fail("unknown root key in \"" + std::string(line) + "\"");
        checkKeyPath(split->first, split->second);
        if (remove && split->second.empty())
            fail("a root key cannot be deleted");
        m_haveKey = !remove;
        m_root = split->first;
        m_path = split->second;
        m_entries.push_back(
            RegEntry{remove ? RegEntry::Kind::DeleteKey : RegEntry::Kind::CreateKey, m_root, m_path, {}, REG_NONE, {}});
    }

    void checkKeyPath(HKEY root, std::string_view path) const
    {
        if (path.empty())
            return;
        if (storedKeyDepth(root, path) > kMaxKeyDepth)
            fail("key path deeper than " + std::to_string(kMaxKeyDepth) + " levels");
        std::size_t start = 0;
        for (;;) {
            const std::size_t end = path.find('\\', start);
            const std::string_view part = path.substr(start, end == std::string_view::npos ? end : end - start);
            if (part.empty())
                fail("empty key name in the path");
            if (utf16Count(part) > kMaxKeyNameLength)
                fail("key name longer than " + std::to_string(kMaxKeyNameLength) + " characters");
            if (end == std::string_view::npos)
                return;
            start = end + 1;
        }
    }

    static std::size_t utf16Count(std::string_view text) { return utf8ToUtf16le(text).size() / 2; }

    // Reads a quoted string at text[pos] (on the opening quote); leaves pos after the closing one.
    std::string quoted(std::string_view text, std::size_t& pos) const
    {
        std::string out;
        for (++pos; pos < text.size(); ++pos) {
            const char c = text[pos];
            if (c == '"') {
                ++pos;
                return out;
            }
            if (c == '\\') {
                if (pos + 1 >= text.size() || (text[pos + 1] != '\\' && text[pos + 1] != '"'))
                    fail("a backslash in quotes must be written \\\\ (or \\\" for a quote)");
                out += text[++pos];
                continue;
            }
            out += c;
        }
        fail("string without its closing quote");
    }

    void valueLine()
    {
        std::string_view line = trimLeft(m_text);
        if (!m_haveKey)
            fail("value line outside a key");
        std::size_t pos = 0;
        std::string name;
        if (line.front() == '@') {
            pos = 1;
        } else {
            name = quoted(line, pos);
            // As for a key: a name cut at its NUL would set another value.
            if (name.find('\0') != std::string::npos)
                fail("a value name cannot hold a NUL character");
            if (utf16Count(name) > kMaxValueNameLength)
                fail("value name longer than " + std::to_string(kMaxValueNameLength) + " characters");
        }
        std::string_view rest = trimLeft(line.substr(pos));
        if (rest.empty() || rest.front() != '=')
            fail("\"=\" expected after the value name");
        rest = trim(rest.substr(1));
        RegEntry entry{RegEntry::Kind::SetValue, m_root, m_path, name, REG_SZ, {}};
        if (rest == "-") {
            entry.kind = RegEntry::Kind::DeleteValue;
        } else if (!rest.empty() && rest.front() == '"') {
            std::size_t p = 0;
            entry.data = quoted(rest, p) + '\0';
            if (!trim(rest.substr(p)).empty())
                fail("unexpected text after the closing quote");
        } else if (startsWithNoCase(rest, "dword:")) {
            entry.type = REG_DWORD;
            entry.data = registry::dwordBytes(dword(rest.substr(6)));
        } else if (startsWithNoCase(rest, "hex")) {
            // Continuation lines: a line ending in "\" goes on with the next one.
            std::string joined(rest);
            const std::size_t first = m_line;
            bool overlong = false;
            while (!joined.empty() && joined.back() == '\\') {
                joined.pop_back();
                if (!nextLine(overlong))
                    fail(first, "continued hex data runs past the end of the file");
                joined += trim(m_text);
            }
            hexData(joined, entry);
        } else {
            fail("unrecognised value data (expected \"text\", dword:, hex: or -)");
        }
        m_entries.push_back(std::move(entry));
    }

    static bool startsWithNoCase(std::string_view text, std::string_view prefix)
    {
        return text.size() >= prefix.size() && iequalsAscii(text.substr(0, prefix.size()), prefix);
    }

    // One to eight hex digits as a number; nothing for anything else.
    static std::optional<DWORD> hexNumber(std::string_view digits)
    {
        if (digits.empty() || digits.size() > 8)
            return std::nullopt;
        DWORD value = 0;
        for (char c : digits) {
            if (!std::isxdigit(static_cast<unsigned char>(c)))
                return std::nullopt;
            value = value * 16 + static_cast<DWORD>(std::isdigit(static_cast<unsigned char>(c))
                                                        ? c - '0'
                                                        : (std::tolower(c) - 'a' + 10));
        }
        return value;
    }

    DWORD dword(std::string_view digits) const
    {
        const auto value = hexNumber(trim(digits));
        if (!value)
            fail("dword: needs one to eight hex digits");
        return *value;
    }

    // hex:.. or hex(N):..
    void hexData(std::string_view text, RegEntry& entry) const
    {
        text.remove_prefix(3);
        entry.type = REG_BINARY;
        if (!text.empty() && text.front() == '(') {
            const std::size_t close = text.find(')');
            const auto type = close == std::string_view::npos ? std::nullopt : hexNumber(text.substr(1, close - 1));
            if (!type)
                fail("bad hex(type)");
            entry.type = *type;
            text.remove_prefix(close + 1);
        }
        if (text.empty() || text.front() != ':')
            fail("\":\" expected after hex");
        text.remove_prefix(1);
        std::string bytes;
        text = trim(text);
        std::size_t pos = 0;
        while (pos < text.size()) {
            const std::size_t comma = text.find(',', pos);
            const std::string_view item = trim(text.substr(pos, comma == std::string_view::npos ? comma : comma - pos));
            if (item.size() != 2 || !std::isxdigit(static_cast<unsigned char>(item[0])) ||
                !std::isxdigit(static_cast<unsigned char>(item[1])))
                fail("bad hex byte \"" + shownWithNul(item) + "\"");
            bytes += static_cast<char>(std::stoi(std::string(item), nullptr, 16));
            if (comma == std::string_view::npos)
                break;
            pos = comma + 1;
            if (pos == text.size())
                fail("hex data ends with a comma");
        }
        if (entry.type == REG_SZ || entry.type == REG_EXPAND_SZ || entry.type == REG_MULTI_SZ) {
            if (!m_unicode) {
                entry.data = decodeLegacyText(bytes);
            } else {
                if (bytes.size() % 2 != 0)
                    fail("UTF-16 text data with an odd number of bytes");
                bool unpaired = false;
                entry.data = utf16leToUtf8(bytes, unpaired);
                if (unpaired)
                    fail("UTF-16 text data with a lone surrogate");
            }
        } else {
            entry.data = std::move(bytes);
        }
    }

    LineReader m_reader;
    std::string m_text; // the line last read
    std::string m_file;
    std::size_t m_line = 0;
    bool m_unicode = true;
    bool m_headerRead = false;
    bool m_haveKey = false;
    HKEY m_root{};
    std::string m_path;
    std::vector<RegEntry> m_entries;
};

std::string escaped(std::string_view text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// A REG_SZ whose bytes a quoted string gives back exactly.
bool plainString(std::string_view data)
{
    if (data.empty() || data.back() != '\0')
        return false;
    const std::string_view text = data.substr(0, data.size() - 1);
    return text.find_first_of(std::string_view("\0\r\n", 3)) == std::string_view::npos && isValidUtf8(text);
}

// "prefix" then comma-separated hex bytes, wrapped as regedit does: lines of at most 80
// characters, each but the last ending in ",\" and the next one indented by two blanks.
std::string hexLines(std::string prefix, std::string_view bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out = std::move(prefix);
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (out.size() - lineStart + 3 > 78 && i > 0) {
            out += "\\\r\n  ";
            lineStart = out.size() - 2;
        }
        out += kDigits[b >> 4];
        out += kDigits[b & 0xF];
        if (i + 1 < bytes.size())
            out += ',';
    }
    return out;
}

// The registry takes any bytes as a name, a .reg file holds text: a name that is not UTF-8 is
// written as the Windows-1252 text it stands for, as a text value's bytes are (utf8ToUtf16le), so
// that import, which refuses a line that is not UTF-8, reads back what export wrote. A key path is
// so written name by name.
std::string keyText(std::string_view key)
{
    std::string out;
    for (const std::string& name : split(key, '\\'))
        out += (out.empty() ? "" : "\\") + decodeLegacyText(name);
    return out;
}

std::string valueText(const registry::NamedValue& value)
{
    std::string line = value.name.empty() ? "@=" : escaped(decodeLegacyText(value.name)) + "=";
    // A text too long for one line goes as hex(1), whose lines are short.
    if (value.type == REG_SZ && plainString(value.data)) {
        std::string text = line + escaped(value.data.substr(0, value.data.size() - 1));
        if (text.size() + 1 <= kMaxRegLineBytes) // with its CR
            return text;
    }
    if (value.type == REG_DWORD && value.data.size() == 4) {
        char digits[9];
        unsigned number = 0;
        for (std::size_t i = 4; i-- > 0;)
            number = (number << 8) | static_cast<unsigned char>(value.data[i]);
        std::snprintf(digits, sizeof digits, "%08x", number);
        return line + "dword:" + digits;
    }
    if (value.type == REG_BINARY)
        return hexLines(line + "hex:", value.data);
    char type[16];
    std::snprintf(type, sizeof type, "hex(%x):", static_cast<unsigned>(value.type));
    const bool text = value.type == REG_SZ || value.type == REG_EXPAND_SZ || value.type == REG_MULTI_SZ;
    return hexLines(line + type, text ? utf8ToUtf16le(value.data) : value.data);
}

// A name with a line end would split its line and turn the rest into garbage on import.
void checkName(const std::string& name, const std::string& key)
{
    if (name.find_first_of("\r\n") == std::string::npos)
        return;
    std::string shown; // the error is one line too
    for (char c : key)
        shown += c == '\r' ? "\\r" : c == '\n' ? "\\n" : std::string(1, c);
    throw Error(ERROR_INVALID_PARAMETER, "a name with a line break cannot be written to a .reg file", shown);
}

void exportKey(std::string& out, HKEY root, const std::string& path)
{
    const std::string key = registry::rootName(root) + (path.empty() ? "" : "\\" + path);
    checkName(key, key);
    out += "[" + keyText(key) + "]\r\n";
    for (const auto& value : registry::values(root, path)) {
        checkName(value.name, key);
        out += valueText(value) + "\r\n";
    }
    out += "\r\n";
    for (const std::string& child : registry::subkeys(root, path))
        exportKey(out, root, path.empty() ? child : path + "\\" + child);
}

} // namespace

std::size_t keyDepth(std::string_view path)
{
    return path.empty() ? 0 : std::size_t(std::count(path.begin(), path.end(), '\\')) + 1;
}

std::size_t storedKeyDepth(vantor::HKEY root, std::string_view path)
{
    return keyDepth(path) + (root == vantor::HKEY_CLASSES_ROOT ? 2 : 0);
}

std::vector<RegEntry> parseRegFile(std::string_view content, const std::string& fileName)
{
    const auto source = [content](char* into, std::size_t room) mutable {
        const std::size_t n = std::min(room, content.size());
        std::memcpy(into, content.data(), n);
        content.remove_prefix(n);
        return n;
    };
    try {
        return Parser(source, fileName).parse();
    } catch (const std::invalid_argument& e) {
        throw RegFileError(fileName + ": " + e.what());
    }
}

std::vector<RegEntry> readRegFile(const std::string& fileName)
{
    // The system takes a file name up to its first NUL: the rest would open another file.
    if (fileName.find('\0') != std::string::npos)
        throw Error(EINVAL, "a file name cannot hold a NUL character", shownWithNul(fileName));
    const int fd = openRegularFile(fileName);
    const auto source = [fd, &fileName](char* into, std::size_t room) {
        for (;;) {
            const ssize_t n = ::read(fd, into, room);
            if (n >= 0)
                return static_cast<std::size_t>(n);
            if (errno != EINTR)
                throwErrno("cannot read", fileName);
        }
    };
    try {
        std::vector<RegEntry> entries = Parser(source, fileName).parse();
        ::close(fd);
        return entries;
    } catch (const std::invalid_argument& e) {
        ::close(fd);
        throw RegFileError(fileName + ": " + e.what());
    } catch (...) {
        ::close(fd);
        throw;
    }
}

void applyRegEntries(const std::vector<RegEntry>& entries)
{
    registry::Transaction transaction;
    for (const RegEntry& e : entries) {
        switch (e.kind) {
        case RegEntry::Kind::CreateKey: registry::createKey(e.root, e.path); break;
        case RegEntry::Kind::DeleteKey: registry::deleteTree(e.root, e.path); break;
        case RegEntry::Kind::SetValue: registry::writeValue(e.root, e.path, e.name, e.type, e.data); break;
        case RegEntry::Kind::DeleteValue: registry::deleteValue(e.root, e.path, e.name); break;
        }
    }
    transaction.commit();
}

std::string exportRegFile(HKEY root, const std::string& path)
{
    if (!registry::keyExists(root, path))
        throw Error(ERROR_FILE_NOT_FOUND, "no such registry key",
                    registry::rootName(root) + (path.empty() ? "" : "\\" + path));
    std::string out = std::string(kHeader) + "\r\n\r\n";
    // The file shows the keys as stored, not as the caller happened to spell them.
    exportKey(out, root, registry::storedPath(root, path).value_or(path));
    return out;
}

} // namespace vreg
