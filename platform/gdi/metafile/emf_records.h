// Enhanced-metafile record types and the little-endian byte access the reader, player and writer
// share. Every read is bounds-checked: a read past the span gives false, never a byte outside it.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace vantor::gdi::emf {

// Record types (EMR_*), in type order.
enum RecordType : std::uint32_t {
    // Values follow the EMF record numbering, so 69 and 102 to 114 have no name here; a type read
    // from a file is compared with these numbers, so no enumerator may be renumbered.
    EMR_HEADER = 1,
    EMR_POLYBEZIER = 2,
    EMR_POLYGON = 3,
    EMR_POLYLINE = 4,
    EMR_POLYBEZIERTO = 5,
    EMR_POLYLINETO = 6,
    EMR_POLYPOLYLINE = 7,
    EMR_POLYPOLYGON = 8,
    EMR_SETWINDOWEXTEX = 9,
    EMR_SETWINDOWORGEX = 10,
    EMR_SETVIEWPORTEXTEX = 11,
    EMR_SETVIEWPORTORGEX = 12,
    EMR_SETBRUSHORGEX = 13,
    EMR_EOF = 14,
    EMR_SETPIXELV = 15,
    EMR_SETMAPPERFLAGS = 16,
    EMR_SETMAPMODE = 17,
    EMR_SETBKMODE = 18,
    EMR_SETPOLYFILLMODE = 19,
    EMR_SETROP2 = 20,
    EMR_SETSTRETCHBLTMODE = 21,
    EMR_SETTEXTALIGN = 22,
    EMR_SETCOLORADJUSTMENT = 23,
    EMR_SETTEXTCOLOR = 24,
    EMR_SETBKCOLOR = 25,
    EMR_OFFSETCLIPRGN = 26,
    EMR_MOVETOEX = 27,
    EMR_SETMETARGN = 28,
    EMR_EXCLUDECLIPRECT = 29,
    EMR_INTERSECTCLIPRECT = 30,
    EMR_SCALEVIEWPORTEXTEX = 31,
    EMR_SCALEWINDOWEXTEX = 32,
    EMR_SAVEDC = 33,
    EMR_RESTOREDC = 34,
    EMR_SETWORLDTRANSFORM = 35,
    EMR_MODIFYWORLDTRANSFORM = 36,
    EMR_SELECTOBJECT = 37,
    EMR_CREATEPEN = 38,
    EMR_CREATEBRUSHINDIRECT = 39,
    EMR_DELETEOBJECT = 40,
    EMR_ANGLEARC = 41,
    EMR_ELLIPSE = 42,
    EMR_RECTANGLE = 43,
    EMR_ROUNDRECT = 44,
    EMR_ARC = 45,
    EMR_CHORD = 46,
    EMR_PIE = 47,
    EMR_SELECTPALETTE = 48,
    EMR_CREATEPALETTE = 49,
    EMR_SETPALETTEENTRIES = 50,
    EMR_RESIZEPALETTE = 51,
    EMR_REALIZEPALETTE = 52,
    EMR_EXTFLOODFILL = 53,
    EMR_LINETO = 54,
    EMR_ARCTO = 55,
    EMR_POLYDRAW = 56,
    EMR_SETARCDIRECTION = 57,
    EMR_SETMITERLIMIT = 58,
    EMR_BEGINPATH = 59,
    EMR_ENDPATH = 60,
    EMR_CLOSEFIGURE = 61,
    EMR_FILLPATH = 62,
    EMR_STROKEANDFILLPATH = 63,
    EMR_STROKEPATH = 64,
    EMR_FLATTENPATH = 65,
    EMR_WIDENPATH = 66,
    EMR_SELECTCLIPPATH = 67,
    EMR_ABORTPATH = 68,
    EMR_GDICOMMENT = 70,
    EMR_FILLRGN = 71,
    EMR_FRAMERGN = 72,
    EMR_INVERTRGN = 73,
    EMR_PAINTRGN = 74,
    EMR_EXTSELECTCLIPRGN = 75,
    EMR_BITBLT = 76,
    EMR_STRETCHBLT = 77,
    EMR_MASKBLT = 78,
    EMR_PLGBLT = 79,
    EMR_SETDIBITSTODEVICE = 80,
    EMR_STRETCHDIBITS = 81,
    EMR_EXTCREATEFONTINDIRECTW = 82,
    EMR_EXTTEXTOUTA = 83,
    EMR_EXTTEXTOUTW = 84,
    EMR_POLYBEZIER16 = 85,
    EMR_POLYGON16 = 86,
    EMR_POLYLINE16 = 87,
    EMR_POLYBEZIERTO16 = 88,
    EMR_POLYLINETO16 = 89,
    EMR_POLYPOLYLINE16 = 90,
    EMR_POLYPOLYGON16 = 91,
    EMR_POLYDRAW16 = 92,
    EMR_CREATEMONOBRUSH = 93,
    EMR_CREATEDIBPATTERNBRUSHPT = 94,
    EMR_EXTCREATEPEN = 95,
    EMR_POLYTEXTOUTA = 96,
    EMR_POLYTEXTOUTW = 97,
    EMR_SETICMMODE = 98,
    EMR_CREATECOLORSPACE = 99,
    EMR_SETCOLORSPACE = 100,
    EMR_DELETECOLORSPACE = 101,
    EMR_SETLAYOUT = 115,
};

// Compared with the header's signature field as read by u32, so the constant is the little-endian
// value of those four bytes.
constexpr std::uint32_t kEmfSignature = 0x464D4520; // " EMF"
// Smallest header record accepted; the writer's own header is 108 bytes plus the description,
// above this floor.
constexpr std::uint32_t kMinHeaderSize = 88;
// An object index with this bit set names a stock object, not a slot created by the metafile's own
// records.
constexpr std::uint32_t kStockObject = 0x80000000;

// Bounds-checked little-endian reads from a byte span.
class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}
    std::size_t size() const { return m_bytes.size(); }
    // Tests offset <= size first, then length <= size - offset, so no sum is formed: offset +
    // length could wrap for huge values, while the subtraction cannot underflow once the first
    // test holds. Example: size 10, offset 8, length 4 gives 4 <= 2, false.
    bool has(std::uint64_t offset, std::uint64_t length) const
    {
        return offset <= m_bytes.size() && length <= m_bytes.size() - offset;
    }
    // A short read gives 0, so a zero result cannot tell a real zero from a read past the end;
    // call has() first where that matters.
    std::uint32_t u32(std::uint64_t offset) const
    {
        if (!has(offset, 4))
            return 0;
        const std::uint8_t* p = m_bytes.data() + offset;
        return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
               (std::uint32_t(p[3]) << 24);
    }
    // Reinterprets the unsigned bits, so bytes FF FF FF FF read as -1.
    std::int32_t i32(std::uint64_t offset) const { return std::int32_t(u32(offset)); }
    std::uint16_t u16(std::uint64_t offset) const
    {
        if (!has(offset, 2))
            return 0;
        const std::uint8_t* p = m_bytes.data() + offset;
        // The shift works on int after promotion, then the cast keeps the low 16 bits.
        return std::uint16_t(p[0] | (p[1] << 8));
    }
    std::int16_t i16(std::uint64_t offset) const { return std::int16_t(u16(offset)); }
    std::uint8_t u8(std::uint64_t offset) const { return has(offset, 1) ? m_bytes[offset] : 0; }
    // memcpy moves the bit pattern into the float without breaking aliasing rules; a short read
    // gives bits 0, which is 0.0f.
    float f32(std::uint64_t offset) const
    {
        const std::uint32_t bits = u32(offset);
        float f = 0;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    // An empty span means either a zero length or a range outside the bytes; callers cannot tell
    // these apart.
    std::span<const std::uint8_t> sub(std::uint64_t offset, std::uint64_t length) const
    {
        if (!has(offset, length))
            return {};
        return m_bytes.subspan(offset, length);
    }
    std::span<const std::uint8_t> bytes() const { return m_bytes; }

private:
    std::span<const std::uint8_t> m_bytes;
};

// Appends little-endian values to a byte vector.
class ByteWriter {
public:
    // Low byte first: 0x01020304 is appended as 04 03 02 01.
    void u32(std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            m_bytes.push_back(std::uint8_t(v >> (8 * i)));
    }
    void i32(std::int32_t v) { u32(std::uint32_t(v)); }
    void u16(std::uint16_t v)
    {
        m_bytes.push_back(std::uint8_t(v));
        m_bytes.push_back(std::uint8_t(v >> 8));
    }
    void u8(std::uint8_t v) { m_bytes.push_back(v); }
    void f32(float f)
    {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &f, sizeof bits);
        u32(bits);
    }
    void bytes(std::span<const std::uint8_t> b) { m_bytes.insert(m_bytes.end(), b.begin(), b.end()); }
    // Pads the whole vector to a multiple of 4, so alignment is measured from the start of this
    // writer's bytes, not from the last value.
    void pad4()
    {
        while (m_bytes.size() % 4)
            m_bytes.push_back(0);
    }
    // Overwrites four bytes already written and grows nothing; at + 4 must not exceed size().
    void patch32(std::size_t at, std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            m_bytes[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
    }
    std::size_t size() const { return m_bytes.size(); }
    // Returned by reference, so a caller can move the bytes out, as finish does.
    std::vector<std::uint8_t>& data() { return m_bytes; }

private:
    std::vector<std::uint8_t> m_bytes;
};

} // namespace vantor::gdi::emf
