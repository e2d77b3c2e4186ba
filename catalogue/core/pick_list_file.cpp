/*
 * Reads and writes pick-list files as a flat run of fields, each a hex-encoded field id and value
 * length followed by the raw value bytes. BuildPickListFile writes a begin-of-file field, the
 * version and the language, then for every list item its fields closed by an end-of-record field,
 * and last an end-of-file field. ParsePickListFile walks the fields from the first byte, gathering
 * record fields until each end-of-record and throwing vantor::Error on any malformed field.
 * OpenPickListFile parses the whole file before MergePickFileContents touches the list; it and
 * SavePickListFile turn a vantor::Error into false with an optional message.
 */
#include "core/pick_list_file.h"
#include "core/dealer_text.h"

#include "core/pick_list.h"

#include "base/atomic_file.h"
#include "base/error.h"
#include "base/text.h"

#include <cerrno>
#include <cstdio>

namespace kvo {

namespace {

// Uppercase hex with no leading zeros; 0 gives "0" and the largest 32-bit value "FFFFFFFF", which
// fits the buffer.
std::string hexText(std::uint32_t value)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%X", static_cast<unsigned>(value));
    return buffer;
}

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

bool allHex(std::string_view text)
{
    for (char c : text)
        if (!isHexDigit(c))
            return false;
    return true;
}

// A digit count: one hex digit of 1 to 8, enough for any 32-bit number.
bool digitCount(char c, std::size_t& count)
{
    // '0' is refused, so every count names at least one digit.
    if (c < '1' || c > '8')
        return false;
    count = static_cast<std::size_t>(c - '0');
    return true;
}

[[noreturn]] void malformed(const std::string& what, std::size_t offset)
{
    // The offset is counted in bytes from the start of the file.
    throw vantor::Error(EINVAL, "not a valid pick-list file: " + what + " at byte " + std::to_string(offset));
}

// A text value. The writer never puts a NUL byte into one (a C string ends there), so a NUL
// means a damaged or forged file: refused, with the NUL's offset, rather than carried into the list.
std::string fileText(std::string_view value, std::size_t valueOffset)
{
    if (const auto nul = value.find('\0'); nul != std::string_view::npos)
        malformed("NUL byte inside a text value", valueOffset + nul);
    return vantor::decodeLegacyText(value);
}

std::int32_t fileInteger(std::string_view value, std::size_t offset)
{
    if (value.empty() || value.size() > 8 || !allHex(value))
        malformed("integer field that is not 1 to 8 hex digits", offset);
    // Values are written as their unsigned 32-bit pattern, so a written -1 comes back as -1 after
    // this cast.
    return static_cast<std::int32_t>(ParsePickHex(value));
}

CKVOTextline emptyRecord()
{
    CKVOTextline line;
    // -1 marks a numeric field the file never set for this record.
    line.m_catalogue = line.m_group = line.m_section = line.m_lineNo = -1;
    line.m_orderQuantity = -1;
    return line;
}

} // namespace

std::string EncodePickField(std::uint32_t id, std::string_view value)
{
    // The id and length are written in hex, each after one hex digit giving its digit count: id
    // 0x1F with value "AB" becomes "2", "1F", "1", "2", then "AB", that is "21F12AB".
    const std::string idText = hexText(id);
    const std::string lengthText = hexText(static_cast<std::uint32_t>(value.size()));
    std::string field = hexText(static_cast<std::uint32_t>(idText.size()));
    field += idText;
    field += hexText(static_cast<std::uint32_t>(lengthText.size()));
    field += lengthText;
    field += value;
    return field;
}

std::string EncodePickIntField(std::uint32_t id, std::int32_t value)
{
    // Negative values go out as their two's-complement bits, so -1 is written as "FFFFFFFF".
    return EncodePickField(id, hexText(static_cast<std::uint32_t>(value)));
}

std::uint32_t ParsePickHex(std::string_view text)
{
    // Digits are summed from the last one, each worth 16 times the one to its right: "1F" gives 15
    // + 1*16 = 31. The callers here check for hex digits with allHex first; unsigned arithmetic
    // wraps rather than overflowing.
    std::uint32_t value = 0;
    std::uint32_t weight = 1;
    for (auto it = text.rbegin(); it != text.rend(); ++it) {
        const char c = *it;
        std::uint32_t digit;
        if (c >= 'a' && c <= 'f')
            digit = static_cast<std::uint32_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<std::uint32_t>(c - 'A' + 10);
        else
            digit = static_cast<std::uint32_t>(static_cast<unsigned char>(c)) - '0';
        value += digit * weight;
        weight *= 16;
    }
    return value;
}

std::size_t DecodePickFieldHeader(std::string_view text, std::uint32_t& id, std::uint32_t& length,
                                  std::size_t& valuePos)
{
    // Returns the header's length, where the value starts, or 0 when unreadable; a real header has
    // at least 4 bytes, so 0 is never one. Each size test precedes the substr it guards. For
    // "21F12AB", d is 2, the id text "1F", e is 1, the length text "2", and the value starts at 5.
    std::size_t d = 0;
    if (text.empty() || !digitCount(text[0], d) || text.size() < 1 + d)
        return 0;
    const std::string_view idText = text.substr(1, d);
    std::size_t e = 0;
    if (!allHex(idText) || text.size() < 2 + d || !digitCount(text[1 + d], e) || text.size() < 2 + d + e)
        return 0;
    const std::string_view lengthText = text.substr(2 + d, e);
    if (!allHex(lengthText))
        return 0;
    id = ParsePickHex(idText);
    length = ParsePickHex(lengthText);
    valuePos = d + e + 2;
    return valuePos;
}

PickFileContents ParsePickListFile(std::string_view bytes)
{
    PickFileContents contents;
    CKVOTextline record = emptyRecord();
    std::size_t offset = 0;
    bool first = true;
    while (true) {
        // Running out of bytes before the end-of-file field makes the file malformed, an empty
        // file included.
        if (offset >= bytes.size())
            malformed("data ends before the end-of-file field", offset);
        std::uint32_t id = 0;
        std::uint32_t length = 0;
        std::size_t valuePos = 0;
        if (DecodePickFieldHeader(bytes.substr(offset), id, length, valuePos) == 0)
            malformed("unreadable field header", offset);
        if (length > kMaxPickValueBytes)
            malformed("value of " + std::to_string(length) + " bytes", offset);
        // Written as a subtraction of smaller values: offset is below the size and the header lies
        // inside the remaining bytes, so nothing wraps.
        if (length > bytes.size() - offset - valuePos)
            malformed("value running past the end of the file", offset);
        const std::string_view value = bytes.substr(offset + valuePos, length);
        if (first && id != kPickBeginOfFile)
            malformed("file not beginning with the begin-of-file field", offset);
        first = false;
        // Texts are written as UTF-8; files from older installations hold Windows-1252 bytes.
        switch (id) {
        case kPickLanguage: contents.language = fileText(value, offset + valuePos); break;
        // Integer fields report the field's own offset, text fields the NUL's; the 16-bit fields
        // keep only the low 16 bits of the parsed value.
        case kPickCatNo: record.m_catalogue = static_cast<std::int16_t>(fileInteger(value, offset)); break;
        case kPickGroupNo: record.m_group = static_cast<std::int16_t>(fileInteger(value, offset)); break;
        case kPickGroupName: record.m_groupName = fileText(value, offset + valuePos); break;
        case kPickSectionNo: record.m_section = static_cast<std::int16_t>(fileInteger(value, offset)); break;
        case kPickLineNo: record.m_lineNo = static_cast<std::int16_t>(fileInteger(value, offset)); break;
        case kPickPos: record.m_position = fileText(value, offset + valuePos); break;
        case kPickPartNo: record.m_partNo = fileText(value, offset + valuePos); break;
        case kPickQuantity: record.m_quantity = fileText(value, offset + valuePos); break;
        case kPickDots: record.m_dots = fileText(value, offset + valuePos); break;
        case kPickDescription: record.m_description = fileText(value, offset + valuePos); break;
        case kPickUsage: record.m_usage = fileText(value, offset + valuePos); break;
        case kPickSupplDesc: record.m_supplDesc = fileText(value, offset + valuePos); break;
        case kPickAllNotes: record.m_allNotes = fileText(value, offset + valuePos); break;
        case kPickOrderQuantity: record.m_orderQuantity = fileInteger(value, offset); break;
        // A record is complete only at its end-of-record field; a field seen again before it
        // overwrites the earlier value, and fields after the last one are dropped at end of file.
        case kPickEndOfRecord:
            contents.lines.push_back(record);
            record = emptyRecord();
            break;
        // Bytes after the end-of-file field are never read.
        case kPickEndOfFile: return contents;
        default: break; // the version, a repeated begin-of-file and unknown fields are skipped
        }
        offset += valuePos + length;
    }
}

std::string BuildPickListFile(const CKVOPickList& list, const std::string& language)
{
    std::string bytes = EncodePickField(kPickBeginOfFile, {});
    // The parser skips the version field, so its value does not change how the file reads back.
    bytes += EncodePickIntField(kPickVersion, 1);
    bytes += EncodePickField(kPickLanguage, language);
    // Every item writes all fourteen of its fields, empty texts included, then end-of-record.
    for (const auto& item : list.Items()) {
        const CKVOTextline& line = *item;
        bytes += EncodePickIntField(kPickCatNo, line.m_catalogue);
        bytes += EncodePickIntField(kPickGroupNo, line.m_group);
        bytes += EncodePickField(kPickGroupName, line.m_groupName);
        bytes += EncodePickIntField(kPickSectionNo, line.m_section);
        bytes += EncodePickIntField(kPickLineNo, line.m_lineNo);
        bytes += EncodePickField(kPickPos, line.m_position);
        bytes += EncodePickField(kPickPartNo, line.m_partNo);
        bytes += EncodePickField(kPickQuantity, line.m_quantity);
        bytes += EncodePickField(kPickDots, line.m_dots);
        bytes += EncodePickField(kPickDescription, line.m_description);
        bytes += EncodePickField(kPickUsage, line.m_usage);
        bytes += EncodePickField(kPickSupplDesc, line.m_supplDesc);
        bytes += EncodePickField(kPickAllNotes, line.m_allNotes);
        bytes += EncodePickIntField(kPickOrderQuantity, line.m_orderQuantity);
        bytes += EncodePickField(kPickEndOfRecord, {});
    }
    bytes += EncodePickField(kPickEndOfFile, {});
    return bytes;
}

bool SavePickListFile(const std::filesystem::path& file, const CKVOPickList& list, const std::string& language,
                      std::string* error)
{
    try {
        // The whole file is built in memory first; only vantor::Error is caught here, other
        // exceptions pass to the caller.
        vantor::writeFileAtomically(file, BuildPickListFile(list, language));
        return true;
    } catch (const vantor::Error& failure) {
        if (error)
            *error = DealerErrorText(failure);
        return false;
    }
}

bool OpenPickListFile(const std::filesystem::path& file, CKVOPickList& list, ITextlineReloader* reloader,
                      std::string* error)
{
    PickFileContents contents;
    try {
        // Parsing finishes before the list is touched, so a malformed file leaves the list
        // unchanged.
        contents = ParsePickListFile(vantor::readWholeFile(file, kMaxPickFileBytes));
    } catch (const vantor::Error& failure) {
        if (error)
            *error = DealerErrorText(failure);
        return false;
    }
    MergePickFileContents(contents, list, reloader);
    return true;
}

void MergePickFileContents(PickFileContents& contents, CKVOPickList& list, ITextlineReloader* reloader)
{
    for (CKVOTextline& line : contents.lines) {
        // A reloader may refresh the line, but the supplementary description read from the file is
        // put back afterwards.
        const std::string supplDesc = line.m_supplDesc;
        if (reloader)
            reloader->ReloadTextline(&line);
        line.m_supplDesc = supplDesc;
        // A line already listed only has its quantity raised, without touching the mirror; a new
        // one goes through PublishItem, which also records it in the mirror with quantity 1.
        if (CKVOPickList::POSITION found = list.FindLine(line))
            const_cast<CKVOTextline*>(found)->m_orderQuantity += line.m_orderQuantity;
        else
            list.PublishItem(line);
    }
}

} // namespace kvo
