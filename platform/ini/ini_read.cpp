/*
 * Reads profile values for the C++ calls and wraps them in the Windows buffer calls. Each call
 * resolves the name, loads and parses the whole file again, and keeps nothing between calls.
 * findString returns nothing for a missing file, section or key, and readString and readInt build
 * on it. The Windows forms add the buffer contract and catch exceptions, falling back to the
 * default or an empty list.
 */
#include "ini/ini.h"

#include "base/error.h"
#include "ini/ini_parse.h"

#include <algorithm>
#include <cstring>

namespace vantor {

namespace ini {

namespace {

std::optional<detail::Document> loadByName(std::string_view fileName)
{
    return detail::load(detail::resolveIniPath(fileName));
}

} // namespace

std::optional<std::string> findString(std::string_view fileName, std::string_view section, std::string_view key)
{
    const std::optional<detail::Document> doc = loadByName(fileName);
    if (!doc)
        return std::nullopt;
    const std::optional<std::size_t> header = doc->findSection(section);
    if (!header)
        return std::nullopt;
    const std::optional<std::size_t> line = doc->findKey(*header, key);
    if (!line)
        return std::nullopt;
    // parse has already trimmed, unquoted and decoded this value.
    return doc->lines[*line].value;
}

std::string readString(std::string_view fileName, std::string_view section, std::string_view key,
                       std::string_view defaultValue)
{
    std::optional<std::string> value = findString(fileName, section, key);
    return value ? std::move(*value) : std::string(defaultValue);
}

std::optional<std::int32_t> parseLeadingInt(std::string_view value)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < value.size() && (value[i] == '+' || value[i] == '-'))
        negative = value[i++] == '-';
    // No blanks are skipped here, so a value of "+" or " 5" has no number. Values read from files
    // are already trimmed.
    if (i >= value.size() || value[i] < '0' || value[i] > '9')
        return std::nullopt;
    // Unsigned arithmetic wraps at 32 bits, as the Windows reader does.
    std::uint32_t result = 0;
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i)
        result = result * 10u + static_cast<std::uint32_t>(value[i] - '0');
    // For example, "-12abc" gives -12, "4294967297" wraps to 1, and "3000000000" comes out as
    // -1294967296.
    if (negative)
        result = 0u - result;
    return static_cast<std::int32_t>(result);
}

int readInt(std::string_view fileName, std::string_view section, std::string_view key, int defaultValue)
{
    const std::optional<std::string> value = findString(fileName, section, key);
    if (!value)
        return defaultValue;
    // A value that does not start with a number gives the default, just as a missing key does.
    return parseLeadingInt(*value).value_or(defaultValue);
}

std::vector<std::string> sectionNames(std::string_view fileName)
{
    std::vector<std::string> names;
    // Every header is listed in file order, duplicates included, although lookups only see the
    // first.
    if (const std::optional<detail::Document> doc = loadByName(fileName))
        for (const detail::Line& line : doc->lines)
            if (line.kind == detail::LineKind::Section)
                names.push_back(line.name);
    return names;
}

std::vector<std::string> keyNames(std::string_view fileName, std::string_view section)
{
    std::vector<std::string> names;
    const std::optional<detail::Document> doc = loadByName(fileName);
    if (!doc)
        return names;
    const std::optional<std::size_t> header = doc->findSection(section);
    if (!header)
        return names;
    const std::size_t end = doc->sectionEnd(*header);
    // Only keys of the first section of the name are listed; duplicate key names within it all
    // appear.
    for (std::size_t i = *header + 1; i < end; ++i)
        if (doc->lines[i].kind == detail::LineKind::Key)
            names.push_back(doc->lines[i].name);
    return names;
}

} // namespace ini

namespace {

// Copies text into a caller's buffer of `size` bytes with the Windows contract: cut to size - 1
// bytes (backed off to a character boundary), always NUL-terminated.
std::uint32_t copyToBuffer(std::string_view text, char* buffer, std::uint32_t size)
{
    // With no buffer or no room, nothing is written and 0 is returned.
    if (!buffer || size == 0)
        return 0;
    std::size_t count = std::min<std::size_t>(text.size(), size - 1);
    if (count < text.size())
        while (count > 0 && (static_cast<unsigned char>(text[count]) & 0xC0) == 0x80)
            --count;
    std::memcpy(buffer, text.data(), count);
    buffer[count] = '\0';
    return static_cast<std::uint32_t>(count);
}

// A list of NUL-terminated names ended by a second NUL; cut lists end in two NULs and give size - 2.
std::uint32_t copyListToBuffer(const std::vector<std::string>& names, char* buffer, std::uint32_t size)
{
    if (!buffer || size == 0)
        return 0;
    std::string all;
    for (const std::string& name : names) {
        all += name;
        all += '\0';
    }
    // It fits when the names plus the closing NUL fit: {"a","bc"} builds "a\0bc\0" (5 bytes) and
    // needs size 6.
    if (all.size() + 1 <= size) {
        std::memcpy(buffer, all.data(), all.size());
        buffer[all.size()] = '\0';
        return static_cast<std::uint32_t>(all.size());
    }
    // A buffer of size 1 only has room for one NUL.
    if (size < 2) {
        buffer[0] = '\0';
        return 0;
    }
    // The cut may split a name. With the list above and size 4, "a\0" is copied, two NULs follow,
    // and 2 is returned.
    std::memcpy(buffer, all.data(), size - 2);
    buffer[size - 2] = '\0';
    buffer[size - 1] = '\0';
    return size - 2;
}

} // namespace

std::uint32_t GetPrivateProfileString(const char* section, const char* key, const char* defaultValue, char* buffer,
                                      std::uint32_t size, const char* fileName)
{
    std::string fallback = defaultValue ? defaultValue : "";
    // Only spaces are trimmed from the default; tabs stay, unlike the blanks trimmed from file
    // values.
    while (!fallback.empty() && fallback.back() == ' ')
        fallback.pop_back();
    // With no file name even a list request gets the default string, not a list.
    if (!fileName)
        return copyToBuffer(fallback, buffer, size);
    try {
        // A null section takes precedence, so section names are listed whatever key is.
        if (!section)
            return copyListToBuffer(ini::sectionNames(fileName), buffer, size);
        if (!key)
            return copyListToBuffer(ini::keyNames(fileName, section), buffer, size);
        const std::optional<std::string> value = ini::findString(fileName, section, key);
        return copyToBuffer(value ? *value : fallback, buffer, size);
    } catch (const std::exception&) {
        // After a failure, list requests get an empty list: a single NUL and a result of 0.
        if (!section || !key)
            return copyListToBuffer({}, buffer, size);
        return copyToBuffer(fallback, buffer, size);
    }
}

std::uint32_t GetPrivateProfileInt(const char* section, const char* key, int defaultValue, const char* fileName)
{
    // Null arguments return the default without reading. A negative default comes back as its
    // 32-bit pattern, so -1 gives 4294967295.
    if (!section || !key || !fileName)
        return static_cast<std::uint32_t>(defaultValue);
    try {
        return static_cast<std::uint32_t>(ini::readInt(fileName, section, key, defaultValue));
    } catch (const std::exception&) {
        return static_cast<std::uint32_t>(defaultValue);
    }
}

} // namespace vantor
