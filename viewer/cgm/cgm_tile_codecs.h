#pragma once
// The compressed tile formats a CGM tile array may hold, decoded by their libraries: baseline JPEG
// through libjpeg and the CCITT fax codings (T.6 Group 4, T.4 one- and two-dimensional) through
// libtiff's fax decoder. Input is untrusted; every size is bounded by the caller's tile size and a
// damaged stream gives the rows decoded before the damage (the rest stays as it was: white).
#include <cstdint>
#include <span>
#include <vector>

#include "viewer/cgm/cgm_drawing.h"

namespace vantor::viewer::cgm {

struct JpegTile {
    int width = 0; // as the stream gives them, at most the bounds asked for
    int height = 0;
    std::vector<Rgb> cells;            // width x height, rows top first; white where nothing decoded
    std::vector<std::uint8_t> scratch; // one decoded row
};

// Decodes a complete baseline JPEG stream (grey or colour). False with nothing decoded when the
// stream is not one, is progressive, or is larger than maxWidth x maxHeight.
bool decodeJpegTile(std::span<const std::uint8_t> stream, int maxWidth, int maxHeight, JpegTile& out);

enum class FaxCoding { T6, T4OneDimensional, T4TwoDimensional };

// Decodes a fax-coded width x height bilevel tile into rows of (width + 7) / 8 bytes, the first
// cell in the high bit, 1 for black. Rows after damage stay white (0). False when nothing could be
// decoded at all.
bool decodeFaxTile(std::span<const std::uint8_t> stream, int width, int height, FaxCoding coding,
                   std::vector<std::uint8_t>& rows);

} // namespace vantor::viewer::cgm
