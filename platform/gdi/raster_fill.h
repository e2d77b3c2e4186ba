// The pixels Qt 6's raster engine fills for a path without antialiasing, worked out here for paths
// of many lines.
//
// For a path of more than 32 lines Qt merges each row's crossings into a binary tree in the order
// of the path's lines (QScanConverter::end); lines that come in the order of their crossings, as a
// zigzag across a picture does, make that tree a list, and a fill of 3,000 lines over 4,096 rows
// takes a minute. The pixels follow from Qt's own arithmetic, kept here step for step: curves
// flattened as its outline mapper flattens them, the points in 26.6 fixed point, each line's
// crossing of a row's centre in 16.16 from its slope, the part of a line beyond a side of the clip
// rectangle held upright at that side, and on each row the spans from one crossing to the next
// where the count of the fill rule is inside. Only the order of the work differs
// (scanline_sweep.h).
#pragma once

#include <QPainterPath>
#include <QRect>

#include <functional>
#include <span>

namespace vantor::gdi {

// Whether `path` is one whose fill is worked out here rather than left to Qt: more than 256
// elements (Qt is quick below that), all within 2^26 pixels of the origin.
bool fillsByRows(const QPainterPath& path);

// The pixels of the fill of `path` (device pixels, under its fill rule; curves flattened as Qt
// flattens them) on a device of `deviceRect` (an outline reaching past Qt's coordinate range cut to
// it first, as Qt cuts it) within `clipRect` (the device's pixels within the bounding box of the
// painter's clip, where Qt's rasterizer stops), as rectangles handed to `fill` in batches, top to
// bottom: each row's spans, rows with equal spans merged.
void fillByRows(const QPainterPath& path, const QRect& deviceRect, const QRect& clipRect,
                const std::function<void(std::span<const QRect>)>& fill);

} // namespace vantor::gdi
