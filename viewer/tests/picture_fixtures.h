// Fixtures for the picture tests: a small enhanced metafile, a TIFF, a stream writer with the
// common records, and module files written through the run-time library.
#pragma once

#include "viewer/picture_records.h"

#include <filesystem>
#include <string>
#include <vector>

namespace vantor::viewer::testing {

// An enhanced metafile that fills a red square.
std::vector<std::uint8_t> redSquareEmf();
// A 20 x 10 24-bit TIFF, blue on the left half, green on the right.
std::vector<std::uint8_t> twoColourTiff();
// Writes `code` as a picture module at `path` (native) and returns the path.
std::filesystem::path writeModule(const std::filesystem::path& path, const records::Bytes& code);
// A hotspot record with an ID and a box (tenths of a millimetre); visible solid outlines.
records::HotspotRecord hotspotRecord(const std::string& id, std::int32_t x, std::int32_t y, std::int32_t width,
                                     std::int32_t height, std::uint8_t subId = 0);

} // namespace vantor::viewer::testing
