#include "ini/ini.h"

#include "base/atomic_file.h"
#include "base/error.h"
#include "base/text.h"
#include "ini/ini_parse.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace vantor {

namespace ini {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

void refuse(const std::string& message, std::string_view fileName)
{
    throw Error(EINVAL, message, std::string(fileName));
}

// Names and values that would change the file's structure when written raw are refused: they
// would read back as other lines, sections or keys.
void checkArguments(std::string_view fileName, std::string_view section, std::optional<std::string_view> key,
                    std::optional<std::string_view> value)
{
    const auto hasBreak = [](std::string_view text) {
        return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
    };
    if (hasBreak(section) || section.find(']') != std::string_view::npos)
        refuse("section name holds a line break, NUL or \"]\"", fileName);
    if (key) {
        const std::size_t first = key->find_first_not_of(" \t\v\f");
        if (hasBreak(*key) || key->find('=') != std::string_view::npos)
            refuse("key name holds a line break, NUL or \"=\"", fileName);
        if (first != std::string_view::npos && ((*key)[first] == ';' || (*key)[first] == '['))
            refuse("key name starts with \";\" or \"[\"", fileName);
    }
    if (value && hasBreak(*value))
        refuse("value holds a line break or NUL", fileName);
    for (std::string_view text : {section, key.value_or(""), value.value_or("")})
        if (!isValidUtf8(text))
            throw Error(EILSEQ, "text to write is not valid UTF-8", std::string(fileName));
}

// Text as it goes into the file: Windows-1252 in a file read as Windows-1252, else UTF-8.
std::string encodeFor(const detail::Document& doc, std::string_view text, std::string_view fileName)
{
    if (!doc.legacy)
        return std::string(text);
    std::optional<std::string> encoded = detail::encodeCp1252(text);
    if (!encoded)
        throw Error(EILSEQ, "text cannot be stored in the file's Windows-1252 encoding", std::string(fileName));
    return std::move(*encoded);
}

std::string_view lineBytes(const detail::Document& doc, std::size_t from, std::size_t to)
{
    if (from >= to)
        return {};
    const std::size_t begin = doc.lines[from].begin;
    const detail::Line& last = doc.lines[to - 1];
    return std::string_view(doc.raw).substr(begin, last.begin + last.length + last.endLength - begin);
}

// The bytes of line i, with CR LF added when it is the last line and has no line end, so that
// text can follow it.
std::string terminated(const detail::Document& doc, std::size_t i)
{
    std::string out(lineBytes(doc, i, i + 1));
    if (doc.lines[i].endLength == 0)
        out += kLineEnd;
    return out;
}

// The new contents of the file, or nothing when the write changes nothing.
std::optional<std::string> apply(const detail::Document& doc, std::string_view fileName, std::string_view section,
                                 std::optional<std::string_view> key, std::optional<std::string_view> value)
{
    const std::size_t count = doc.lines.size();
    const std::optional<std::size_t> header = doc.findSection(section);

    if (!key) {
        if (!header)
            return std::nullopt;
        return std::string(lineBytes(doc, 0, *header)) + std::string(lineBytes(doc, doc.sectionEnd(*header), count));
    }

    constexpr std::size_t kNone = std::size_t(-1);
    const std::size_t keyLine = header ? doc.findKey(*header, *key).value_or(kNone) : kNone;
    if (!value) {
        if (keyLine == kNone)
            return std::nullopt;
        return std::string(lineBytes(doc, 0, keyLine)) + std::string(lineBytes(doc, keyLine + 1, count));
    }

    const std::string encodedValue = encodeFor(doc, *value, fileName);
    if (keyLine != kNone) {
        const detail::Line& line = doc.lines[keyLine];
        const std::string name = doc.raw.substr(line.nameBegin, line.nameLength);
        return std::string(lineBytes(doc, 0, keyLine)) + name + "=" + encodedValue + std::string(kLineEnd) +
               std::string(lineBytes(doc, keyLine + 1, count));
    }

    const std::string newKey = encodeFor(doc, *key, fileName) + "=" + encodedValue + std::string(kLineEnd);
    if (header) {
        const std::size_t end = doc.sectionEnd(*header);
        std::size_t last = *header;
        for (std::size_t i = *header + 1; i < end; ++i)
            if (doc.lines[i].kind != detail::LineKind::Blank)
                last = i;
        return std::string(lineBytes(doc, 0, last)) + terminated(doc, last) + newKey +
               std::string(lineBytes(doc, last + 1, count));
    }

    std::string out =
        count == 0 ? std::string() : std::string(lineBytes(doc, 0, count - 1)) + terminated(doc, count - 1);
    out += "[" + encodeFor(doc, section, fileName) + "]" + std::string(kLineEnd) + newKey;
    return out;
}

// Serialises writers of INI files in one folder, across processes: a write reads, changes and
// replaces the file, so two at once would lose one change. The lock is on the folder because the
// file itself is replaced by a rename. It ends when the descriptor closes, also when a process dies.
class FolderLock {
public:
    explicit FolderLock(const std::filesystem::path& folder)
        : m_fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (m_fd < 0)
            throwErrno("cannot open the folder of the INI file", folder.string());
        while (::flock(m_fd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                const int saved = errno;
                ::close(m_fd);
                errno = saved;
                throwErrno("cannot lock the folder of the INI file", folder.string());
            }
        }
    }
    ~FolderLock() { ::close(m_fd); }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int m_fd;
};

} // namespace

void write(std::string_view fileName, std::string_view section, std::optional<std::string_view> key,
           std::optional<std::string_view> value, const FileWriter& writer)
{
    checkArguments(fileName, section, key, value);
    const std::filesystem::path file = detail::resolveIniPath(fileName);
    const FolderLock lock(file.parent_path());
    std::optional<detail::Document> doc = detail::load(file);
    if (!doc)
        doc = detail::parse({});
    const std::optional<std::string> contents = apply(*doc, fileName, section, key, value);
    if (!contents)
        return;
    if (writer)
        writer(file, *contents);
    else
        writeFileAtomically(file, *contents);
}

} // namespace ini

bool WritePrivateProfileString(const char* section, const char* key, const char* value, const char* fileName)
{
    if (!section || !fileName)
        return false;
    try {
        const auto optionalText = [](const char* text) {
            return text ? std::optional<std::string_view>(text) : std::nullopt;
        };
        ini::write(fileName, section, optionalText(key), optionalText(value));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace vantor
