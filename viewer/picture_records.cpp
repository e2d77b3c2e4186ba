/*
 * Builds record streams byte by byte and wraps finished code in a module file. StreamWriter
 * appends each record to m_bytes: call, parameter, embedded and block-header records write their
 * numbers big-endian, while block images and hotspots write theirs little-endian. beginBlock and
 * endBlock must be paired, because a stack of open headers lets an unsized block's length be
 * patched when it closes. writePictureModule hands the finished bytes to the module library under
 * a start symbol made from the file name.
 */
#include "viewer/picture_records.h"

#include "trevane/qzm.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <stdexcept>

namespace vantor::viewer::records {

void putBE16(Bytes& to, std::uint16_t value)
{
    to.push_back(std::uint8_t(value >> 8));
    to.push_back(std::uint8_t(value));
}

void putBE32(Bytes& to, std::uint32_t value)
{
    putBE16(to, std::uint16_t(value >> 16));
    putBE16(to, std::uint16_t(value));
}

void putLE16(Bytes& to, std::uint16_t value)
{
    to.push_back(std::uint8_t(value));
    to.push_back(std::uint8_t(value >> 8));
}

void putLE32(Bytes& to, std::uint32_t value)
{
    putLE16(to, std::uint16_t(value));
    putLE16(to, std::uint16_t(value >> 16));
}

// The whole record's size, opcode byte included; 0 marks an opcode with no fixed size.
std::size_t fixedMainSize(std::uint8_t opcode)
{
    switch (opcode) {
    case 0x00: return 2;
    case 0x01:
    case 0x02:
    case 0x03:
    case 0x05:
    case 0x09:
    case 0x11: return 10;
    case 0x04: return 14;
    case 0x06:
    case 0x10: return 8;
    case 0x07: return 16;
    case 0x08: return 18;
    case 0x0A: return 1;
    case 0x0D:
    case 0x0E:
    case 0x0F: return 6;
    default: return 0;
    }
}

void StreamWriter::nop()
{
    fixed(kNop);
}

void StreamWriter::fixed(std::uint8_t opcode, std::span<const std::uint8_t> body)
{
    const std::size_t size = fixedMainSize(opcode);
    if (size == 0)
        throw std::invalid_argument("no fixed-size record has this opcode");
    m_bytes.push_back(opcode);
    // The body fills the bytes after the opcode; a short body is padded with zeros and a long one
    // is cut, so the size never varies.
    for (std::size_t i = 1; i < size; ++i)
        m_bytes.push_back(i - 1 < body.size() ? body[i - 1] : 0);
}

void StreamWriter::call(std::int16_t dx, std::int16_t dy, std::uint32_t target)
{
    m_bytes.push_back(kCall);
    m_bytes.push_back(0);
    putBE16(m_bytes, std::uint16_t(dx));
    putBE16(m_bytes, std::uint16_t(dy));
    putBE32(m_bytes, target);
}

void StreamWriter::callTo(std::int16_t dx, std::int16_t dy, std::size_t offset)
{
    // The target field sits 6 bytes into the record and is stored relative to itself: with 100
    // bytes written and a target at 40, the field is at 106 and -66 is stored.
    const std::int64_t field = std::int64_t(m_bytes.size()) + 6;
    call(dx, dy, std::uint32_t(std::int32_t(std::int64_t(offset) - field)));
}

void StreamWriter::parameter(std::int16_t type, std::int16_t data, std::int16_t left, std::int16_t top,
                             std::int16_t width, std::int16_t height, std::int16_t extra1, std::int16_t extra2)
{
    m_bytes.push_back(kParameter);
    m_bytes.push_back(0);
    for (std::int16_t v : {type, data, left, top, width, height, extra1, extra2})
        putBE16(m_bytes, std::uint16_t(v));
}

void StreamWriter::embedded(std::uint8_t opcode, std::int16_t x, std::int16_t y, std::int16_t width,
                            std::int16_t height, std::span<const std::uint8_t> data)
{
    m_bytes.push_back(opcode);
    for (std::int16_t v : {x, y, width, height})
        putBE16(m_bytes, std::uint16_t(v));
    putBE32(m_bytes, std::uint32_t(data.size()));
    m_bytes.insert(m_bytes.end(), data.begin(), data.end());
}

void StreamWriter::end()
{
    m_bytes.push_back(kEnd);
}

void StreamWriter::beginBlock(std::uint16_t version, std::int64_t length, const std::uint32_t (&unused)[4])
{
    // Records where the header starts and whether a length was given; a negative length is filled
    // in later by endBlock.
    m_blocks.emplace_back(m_bytes.size(), length >= 0);
    m_bytes.push_back(kExtended);
    m_bytes.push_back(0);
    putBE16(m_bytes, version);
    for (std::uint32_t v : unused)
        putBE32(m_bytes, v);
    // The header is 24 bytes, with the length at byte 20.
    putBE32(m_bytes, std::uint32_t(length >= 0 ? length : 0));
}

void StreamWriter::endBlock()
{
    m_bytes.push_back(kBlockEnd);
    m_bytes.insert(m_bytes.end(), 7, 0);
    if (m_blocks.empty())
        return;
    const auto [header, given] = m_blocks.back();
    m_blocks.pop_back();
    if (!given) {
        // The length counts everything after the header, end marker included: a header at 0, 30
        // bytes of content and the 8-byte marker give 38, written big-endian into bytes 20 to 23.
        const std::uint32_t length = std::uint32_t(m_bytes.size() - header - 24);
        for (int i = 0; i < 4; ++i)
            m_bytes[header + 20 + std::size_t(i)] = std::uint8_t(length >> (24 - 8 * i));
    }
}

void StreamWriter::blockImage(std::uint8_t opcode, std::int32_t x, std::int32_t y, std::int32_t width,
                              std::int32_t height, std::span<const std::uint8_t> data)
{
    m_bytes.push_back(opcode);
    // Three pad bytes follow the opcode, then x, y, width, height and the data length as 32-bit
    // values.
    m_bytes.insert(m_bytes.end(), 3, 0);
    for (std::int32_t v : {x, y, width, height})
        putLE32(m_bytes, std::uint32_t(v));
    putLE32(m_bytes, std::uint32_t(data.size()));
    m_bytes.insert(m_bytes.end(), data.begin(), data.end());
}

void StreamWriter::externalImage(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                                 const std::string& fileName, const std::string& subFolder)
{
    Bytes names(fileName.begin(), fileName.end());
    names.push_back(0);
    names.insert(names.end(), subFolder.begin(), subFolder.end());
    names.push_back(0);
    blockImage(kExternalImage, x, y, width, height, names);
}

namespace {

void putLook(Bytes& b, const HotspotLook& look)
{
    putLE16(b, std::uint16_t(look.textStyle));
    putLE32(b, look.brushStyle);
    putLE32(b, look.brushColour);
    putLE32(b, std::uint32_t(look.brushHatch));
    putLE16(b, std::uint16_t(look.textSize));
    putLE32(b, look.penStyle);
    putLE32(b, std::uint32_t(look.penWidth));
    putLE32(b, std::uint32_t(look.penSecondWidth));
    putLE32(b, look.penColour);
    putLE32(b, look.textColour);
}

} // namespace

void StreamWriter::hotspot(const HotspotRecord& r)
{
    Bytes& b = m_bytes;
    b.push_back(kHotspot);
    b.push_back(r.subId);
    // The 8-bit SubID follows the opcode; the rectangle is written in the order top, left, height,
    // width.
    b.insert(b.end(), 2, 0);
    putLE32(b, r.type);
    putLE32(b, r.shape);
    for (std::int32_t v : {r.top, r.left, r.height, r.width})
        putLE32(b, std::uint32_t(v));
    putLook(b, r.selected);
    putLook(b, r.deselected);
    Bytes texts;
    // The four texts are joined into one block, each ending in NUL, and written after the block's
    // total length.
    for (const std::string* s : {&r.selectedFont, &r.deselectedFont, &r.displayText, &r.id}) {
        texts.insert(texts.end(), s->begin(), s->end());
        texts.push_back(0);
    }
    putLE32(b, std::uint32_t(texts.size()));
    b.insert(b.end(), texts.begin(), texts.end());
}

void StreamWriter::nestedHeader(std::uint16_t version, std::uint32_t length)
{
    m_bytes.push_back(kExtended);
    m_bytes.push_back(0);
    putBE16(m_bytes, version);
    // Same 24-byte layout as beginBlock's header, but with zeros for the unused words and a length
    // that is never patched.
    m_bytes.insert(m_bytes.end(), 16, 0);
    putBE32(m_bytes, length);
}

void StreamWriter::raw(std::span<const std::uint8_t> bytes)
{
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
}

int writePictureModule(const std::string& fileName, std::span<const std::uint8_t> code)
{
    // The module's start symbol is named after the file: letters, digits and "_" only, not
    // beginning with a digit, shorter than 32 characters.
    std::string name = std::filesystem::path(fileName).stem().string();
    // Every character that is not a letter or digit becomes '_': "3d-view.qzm" gives "3d_view",
    // then "P3d_view" because it begins with a digit.
    std::replace_if(
        name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0])))
        name = "P" + name;
    name.resize(std::min<std::size_t>(name.size(), 24));
    QzmModule* module = nullptr;
    int status = QZM_NewNameModule(&module, fileName.c_str(), QZM_TOOL_PQZM, "1.0", name.c_str());
    // If the module cannot be created, its status is returned and no code is written.
    if (status != 0)
        return status;
    // Empty code adds no code record; the module is closed either way, and the close status is
    // returned.
    if (!code.empty())
        QZM_Code(module, code.data(), std::uint32_t(code.size()));
    return QZM_CloseModule(module, 0, 1);
}

} // namespace vantor::viewer::records
