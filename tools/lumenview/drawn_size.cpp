/*
 * Shrinks an image size, keeping its aspect ratio, so it has at most 4096×4096 pixels in all and
 * no side longer than 65536. A size that already fits is returned unchanged.
 */
#include "drawn_size.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace lumenview {

namespace {

constexpr std::int64_t kMostPixelsDrawn = std::int64_t(4096) * 4096;
constexpr std::int64_t kLongestSideDrawn = 65536;

} // namespace

vantor::gdi::Size drawnSize(vantor::gdi::Size own)
{
    const std::int64_t pixels = std::int64_t(own.cx) * own.cy;
    const std::int64_t longest = std::max(own.cx, own.cy);
    if (pixels <= kMostPixelsDrawn && longest <= kLongestSideDrawn)
        return own;
    // The smaller of the two scales wins. For 8192×8192 the area gives sqrt(0.25) = 0.5 and the
    // side gives 8, so the result is 4096×4096.
    const double scale =
        std::min(std::sqrt(double(kMostPixelsDrawn) / double(pixels)), double(kLongestSideDrawn) / double(longest));
    // A side that comes out a hair below a whole number (4095.9999999) is that number.
    std::int64_t width = std::max<std::int64_t>(1, std::int64_t(own.cx * scale + 1e-6));
    std::int64_t height = std::max<std::int64_t>(1, std::int64_t(own.cy * scale + 1e-6));
    // Rounding can push the area just over the limit, so each side is cut back once. Each side
    // stays at least 1.
    width = std::min(width, kMostPixelsDrawn / height);
    height = std::min(height, kMostPixelsDrawn / width);
    return {int(width), int(height)};
}

} // namespace lumenview
