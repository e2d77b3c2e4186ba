// Windows metafiles (WMF), placeable or plain, translated into the enhanced form so that one player
// serves both.
//
// Size of the result (its frame, hundredths of a millimetre, never the screen's size):
//   - placeable: the header's bounding box in its units per inch;
//   - plain: the origin and extent of the first SETWINDOWORG/SETWINDOWEXT at 1440 units per inch, or
//     without them the bounds of the drawing records (text with its reference point and measured
//     extent); when SETMAPMODE names a metric or English mode, that mode's units.
// Hundredths are rounded to the nearest. Objects take the lowest free slot of the object table, as
// GDI's do; an index outside the table or to a free slot is ignored.
#pragma once

#include "gdi/gdi_types.h"
#include "gdi/metafile/metafile.h"

#include <cstdint>
#include <map>
#include <optional>
#include <span>

namespace vantor::gdi {

constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7;

struct PlaceableHeader {
    Rect box; // bounding box in metafile units
    int unitsPerInch = 0;
};

// The placeable header at the start of `file` (key 0x9AC6CDD7), when it is one; 22 bytes.
std::optional<PlaceableHeader> readPlaceableHeader(std::span<const std::uint8_t> file);

// The Windows metafile inside a placeable file: from byte 22, 2 x the word at byte 28 bytes long,
// clamped to the bytes the file holds.
std::span<const std::uint8_t> placeableBits(std::span<const std::uint8_t> file);

// True when `bits` start with a Windows metafile header (type 1 or 2, header of 9 words).
bool isWmfHeader(std::span<const std::uint8_t> bits);

struct WmfConversion {
    Metafile metafile;                    // none when the bits are no metafile or have no size
    std::map<std::uint16_t, int> skipped; // WMF functions left out, with their counts
};

// Converts Windows metafile bits (starting with the 18-byte header) to an enhanced metafile.
WmfConversion convertWmf(std::span<const std::uint8_t> bits, const std::optional<PlaceableHeader>& placeable);

} // namespace vantor::gdi
