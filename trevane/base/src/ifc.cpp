// Big-endian 16- and 32-bit fields, read and written byte by byte (fields may sit at odd offsets).
#include "trevane/ifc.h"

#include <bit>

namespace {

// Fixed at compile time. On a little-endian host each GetHost and GetStd conversion swaps bytes;
// on a big-endian host it returns the value, masked to 16 bits for the 16-bit forms.
constexpr bool kLittleEndianHost = std::endian::native == std::endian::little;

uint32_t swap16(uint32_t v)
{
    // Only the low 16 bits survive, swapped: 0xAB1234 gives 0x3412.
    return ((v & 0xFF) << 8) | ((v >> 8) & 0xFF);
}
uint32_t swap32(uint32_t v)
{
    // Reverses all four bytes: 0x12345678 gives 0x78563412.
    return ((v & 0xFF) << 24) | ((v & 0xFF00) << 8) | ((v >> 8) & 0xFF00) | (v >> 24);
}

} // namespace

extern "C" {

uint32_t IFC_Put16(void* p, uint32_t value) noexcept
{
    auto* b = static_cast<unsigned char*>(p);
    // Only the low 16 bits are stored, high byte first, so 0x1234 becomes bytes 0x12, 0x34. The
    // value is returned whole, upper bits included.
    b[0] = static_cast<unsigned char>(value >> 8);
    b[1] = static_cast<unsigned char>(value);
    return value;
}

uint32_t IFC_Get16(const void* p) noexcept
{
    const auto* b = static_cast<const unsigned char*>(p);
    return static_cast<uint32_t>(b[0]) * 256 + b[1];
}

unsigned char* IFC_Put32(void* p, uint32_t value) noexcept
{
    auto* b = static_cast<unsigned char*>(p);
    b[0] = static_cast<unsigned char>(value >> 24);
    b[1] = static_cast<unsigned char>(value >> 16);
    b[2] = static_cast<unsigned char>(value >> 8);
    b[3] = static_cast<unsigned char>(value);
    // Returns the byte just past the field, so successive fields can be written by chaining calls.
    return b + 4;
}

uint32_t IFC_Get32(const void* p) noexcept
{
    const auto* b = static_cast<const unsigned char*>(p);
    return (static_cast<uint32_t>(b[0]) << 24) | (static_cast<uint32_t>(b[1]) << 16) |
           (static_cast<uint32_t>(b[2]) << 8) | b[3];
}

uint32_t IFC_GetHost16(uint32_t value) noexcept
{
    // Same body as IFC_GetStd16.
    return kLittleEndianHost ? swap16(value) : (value & 0xFFFF);
}
uint32_t IFC_GetHost32(uint32_t value) noexcept
{
    return kLittleEndianHost ? swap32(value) : value;
}
uint32_t IFC_GetStd16(uint32_t value) noexcept
{
    return kLittleEndianHost ? swap16(value) : (value & 0xFFFF);
}
uint32_t IFC_GetStd32(uint32_t value) noexcept
{
    return kLittleEndianHost ? swap32(value) : value;
}
void IFC_Initialise(void) noexcept {}

} // extern "C"
