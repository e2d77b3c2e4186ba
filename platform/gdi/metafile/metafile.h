// An enhanced metafile in memory: its bytes and its parsed header, shared by every copy (copies are
// cheap and immutable, as CopyEnhMetaFile's result is a separate but equal metafile). A default
// Metafile is none.
#pragma once

#include "gdi/gdi_types.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace vantor::gdi {

struct EmfHeader {
    Rect bounds; // device pixels of the reference device, inclusive
    Rect frame;  // hundredths of a millimetre, inclusive
    std::uint32_t version = 0;
    std::uint32_t bytes = 0;
    std::uint32_t records = 0;
    std::uint16_t handles = 0;
    Size device;      // reference device in pixels
    Size millimeters; // reference device in millimetres
    std::u16string description;
};

class Metafile {
public:
    Metafile() = default;

    // Parses an enhanced metafile image. None when the first record is not a header of at least 88
    // bytes with " EMF" at byte 40, or when its reference device has a zero size. Records after the
    // first one whose size is below 8, not a multiple of 4 or past the end of the bytes are cut off
    // (`truncated()` tells); the ones before it stay.
    static Metafile fromBytes(std::vector<std::uint8_t> bytes);

    explicit operator bool() const { return m_data != nullptr; }
    const EmfHeader& header() const { return m_data->header; }
    std::span<const std::uint8_t> bytes() const { return m_data->bytes; }
    // The number of records that passed the size checks (header and end record included).
    std::size_t recordCount() const { return m_data->records.size(); }
    bool truncated() const { return m_data->truncated; }

    struct Record {
        std::uint32_t type;
        std::span<const std::uint8_t> bytes; // the whole record, type and size included
    };
    // Calls `visit` for each checked record in order; stops when it returns false.
    void forEachRecord(const std::function<bool(const Record&)>& visit) const;

    // The data shared by copies (for identity checks: two copies of one metafile share it).
    const void* identity() const { return m_data.get(); }

    // Pixel size of the frame at the given hundredths of a millimetre per pixel (rounded to nearest).
    Size pixelSize(float hundredthsPerPixelX, float hundredthsPerPixelY) const;

private:
    struct Data {
        std::vector<std::uint8_t> bytes;
        EmfHeader header;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> records; // offset, size
        bool truncated = false;
    };
    std::shared_ptr<const Data> m_data;
};

} // namespace vantor::gdi
