#pragma once
// Reader for the binary encoding of CGM (ISO/IEC 8632-3) as used by the catalogue's drawings:
// pictures, application structures with their "name" and "region" attributes, the drawing
// primitives and attributes the control renders, and tile arrays (their tiles decoded into one
// cell array). Every other element is skipped by its length and noted. Input is untrusted: every
// read is bounded by the data, and the counts below are capped.
#include <cstdint>
#include <span>
#include <string>

#include "viewer/cgm/cgm_drawing.h"

namespace vantor::viewer::cgm {

struct ReadLimits {
    std::size_t maxGroups = 100000;      // per drawing
    std::size_t maxPrimitives = 2000000; // per drawing
    std::size_t maxPoints = 20000000;    // per drawing
    std::size_t maxCells = 32000000;     // cells of all cell arrays, per drawing
    int maxNesting = 64;
};

// Never throws on bad data: a drawing that cannot be read comes back with `refused` set, no
// pictures and a note; a drawing broken part-way keeps what was read before the fault and notes it.
Drawing readCgm(std::span<const std::uint8_t> data, const ReadLimits& limits = {});

// Reads a file (at most 256 MiB); a missing or unreadable file is refused with a note.
Drawing readCgmFile(const std::string& path, const ReadLimits& limits = {});

} // namespace vantor::viewer::cgm
