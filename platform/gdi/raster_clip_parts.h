// A clip region cut into parts that Qt's raster engine can hold.
//
// Qt 6.4's raster engine turns a clip region into a table of spans, one per rectangle per row, that
// it sizes as the rows of the region's bounding box times its number of rectangles, computed in an
// int (QClipData::initialize). A region of one band a row over a tall device (a clip path of slanted
// strips, a region record of a million small rectangles) overflows that int or asks for tens of
// gigabytes, and the engine then writes past the table it got, or through a null pointer. A region
// beyond the budget below is cut into bands of rows, each part within it; drawing through every part
// in turn paints what the whole region lets through, as the parts share no pixel.
#pragma once

#include <QRegion>

#include <cstdint>
#include <vector>

namespace vantor::gdi {

// Spans Qt may size its table for: 2^20 spans of 16 bytes, 16 MB at most, far within the int Qt
// counts them in even on a painter that scales rows up.
constexpr std::int64_t kRasterClipSpanBudget = std::int64_t(1) << 20;

// What Qt sizes its span table for when clipping to `region`.
std::int64_t rasterClipSpans(const QRegion& region);

// The region whole when it is within `budget`, else its parts: consecutive bands of rows (a tall
// band cut into rows as needed), each part's rows times rectangles within the budget. An empty
// region gives itself.
std::vector<QRegion> rasterClipParts(const QRegion& region, std::int64_t budget = kRasterClipSpanBudget);

} // namespace vantor::gdi
