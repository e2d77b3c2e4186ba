// Writing module-picture record streams: the bytes a drawing tool puts into a compiled module's
// code area (main-stream records big-endian, records inside an extended block little-endian), for
// test fixtures, sample illustrations and the qzmpic tool. Nothing in the viewer writes pictures;
// the viewer only reads them (qzm_picture.h).
#pragma once

#include "base/byte_order.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vantor::viewer::records {

using Bytes = std::vector<std::uint8_t>;

// Main-stream opcodes.
inline constexpr std::uint8_t kNop = 0x00;
inline constexpr std::uint8_t kCall = 0x05;
inline constexpr std::uint8_t kParameter = 0x08;
inline constexpr std::uint8_t kEnd = 0x0B;
inline constexpr std::uint8_t kShortParameter = 0x11;
inline constexpr std::uint8_t kEmf = 0x13;
inline constexpr std::uint8_t kTiff = 0x14;
inline constexpr std::uint8_t kExtended = 0x15;
// Extended-block opcodes.
inline constexpr std::uint8_t kBlockEnd = 0x64;
inline constexpr std::uint8_t kBlockEmf = 0x65;
inline constexpr std::uint8_t kBlockTiff = 0x66;
inline constexpr std::uint8_t kExternalImage = 0x67;
inline constexpr std::uint8_t kHotspot = 0x68;

// The size of a main-stream record with a fixed size (the table of the stream format), 0 for the
// end record, the invalid opcodes and the records that carry a length.
std::size_t fixedMainSize(std::uint8_t opcode);

// One look of a hotspot as its record stores it (sizes in tenths of a millimetre).
struct HotspotLook {
    std::int16_t textStyle = 0;
    std::uint32_t brushStyle = 0;
    std::uint32_t brushColour = 0;
    std::int32_t brushHatch = 0;
    std::int16_t textSize = 0;
    std::uint32_t penStyle = 0;
    std::int32_t penWidth = 0;
    std::int32_t penSecondWidth = 0;
    std::uint32_t penColour = 0;
    std::uint32_t textColour = 0;
};

// A hotspot record's fields (coordinates in tenths of a millimetre).
struct HotspotRecord {
    std::uint8_t subId = 0;
    std::uint32_t type = 0;
    std::uint32_t shape = 0;
    std::int32_t top = 0, left = 0, height = 0, width = 0;
    HotspotLook selected, deselected;
    std::string selectedFont, deselectedFont, displayText, id;
};

// Appends records to a stream. Offsets are byte offsets from the stream's start, which is where the
// code area starts when the stream is the whole code.
class StreamWriter {
public:
    std::size_t size() const { return m_bytes.size(); }
    const Bytes& bytes() const { return m_bytes; }

    // Main stream.
    void nop();
    // A record of a fixed size whose body (after the opcode) is zeros, or `body` cut or padded to
    // the size.
    void fixed(std::uint8_t opcode, std::span<const std::uint8_t> body = {});
    // A call whose 32-bit field holds `target` as stored (relative to the field; 0 = none).
    void call(std::int16_t dx, std::int16_t dy, std::uint32_t target);
    // A call to the record at `offset` of the same stream.
    void callTo(std::int16_t dx, std::int16_t dy, std::size_t offset);
    void parameter(std::int16_t type, std::int16_t data, std::int16_t left, std::int16_t top, std::int16_t width,
                   std::int16_t height, std::int16_t extra1 = 0, std::int16_t extra2 = 0);
    void embedded(std::uint8_t opcode, std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height,
                  std::span<const std::uint8_t> data);
    void end();

    // An extended block: the header (version, four unused values, body length) and then the body
    // records written until endBlock(), which writes the block end (0x64 and seven zero bytes) and
    // stores the body length. `length` other than -1 is stored as given instead.
    void beginBlock(std::uint16_t version = 2, std::int64_t length = -1,
                    const std::uint32_t (&unused)[4] = {0, 0, 0, 0});
    void endBlock();
    // Inside a block.
    void blockImage(std::uint8_t opcode, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                    std::span<const std::uint8_t> data);
    void externalImage(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                       const std::string& fileName, const std::string& subFolder);
    void hotspot(const HotspotRecord& record);
    // A nested extended header (24 bytes) inside a block.
    void nestedHeader(std::uint16_t version, std::uint32_t length = 0);

    // Bytes as they are (damaged streams).
    void raw(std::span<const std::uint8_t> bytes);

private:
    Bytes m_bytes;
    std::vector<std::pair<std::size_t, bool>> m_blocks; // header offset, length given
};

// Big- and little-endian stores and loads.
void putBE16(Bytes& to, std::uint16_t value);
void putBE32(Bytes& to, std::uint32_t value);
void putLE16(Bytes& to, std::uint16_t value);
void putLE32(Bytes& to, std::uint32_t value);
using vantor::be16;
using vantor::be32;
using vantor::le16;
using vantor::le32;
inline std::int16_t sbe16(const std::uint8_t* p)
{
    return std::int16_t(be16(p));
}
inline std::int32_t sle32(const std::uint8_t* p)
{
    return std::int32_t(le32(p));
}

// An embedded picture record (EMF, TIFF or external image) as the readers see it: its box as
// stored, its data and the size of its head. The main-stream form holds big-endian shorts at 1..7,
// the data's length at 9 and the data from 13; the extended form (inside a block) little-endian
// longs at 4..16, the length at 20 and the data from 24. The caller has checked that the head fits.
struct EmbeddedPicture {
    double x, y, width, height;
    std::size_t head;
    std::uint64_t length;
    const std::uint8_t* data;
};
inline constexpr std::size_t kEmbeddedHead = 13, kBlockEmbeddedHead = 24;
inline EmbeddedPicture readEmbeddedPicture(const std::uint8_t* r, bool extended)
{
    if (extended)
        return {double(sle32(r + 4)), double(sle32(r + 8)), double(sle32(r + 12)), double(sle32(r + 16)),
                kBlockEmbeddedHead,   le32(r + 20),         r + kBlockEmbeddedHead};
    return {double(sbe16(r + 1)), double(sbe16(r + 3)), double(sbe16(r + 5)), double(sbe16(r + 7)),
            kEmbeddedHead,        be32(r + 9),          r + kEmbeddedHead};
}

// Writes a compiled module named `fileName` whose code area is `code`, through the run-time
// library's module writer. 0, or the writer's status.
int writePictureModule(const std::string& fileName, std::span<const std::uint8_t> code);

} // namespace vantor::viewer::records
