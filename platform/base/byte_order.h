// Multi-byte fields of the files the suite reads (modules, pictures, their records), read byte by
// byte: the formats put them at odd offsets, so they are never loaded through a wider pointer.
#pragma once

#include <cstdint>

namespace vantor {

inline std::uint16_t be16(const std::uint8_t* p)
{
    return std::uint16_t(p[0] << 8 | p[1]);
}
inline std::uint32_t be32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}
inline std::uint16_t le16(const std::uint8_t* p)
{
    return std::uint16_t(p[1] << 8 | p[0]);
}
inline std::uint32_t le32(const std::uint8_t* p)
{
    return std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
}

} // namespace vantor
