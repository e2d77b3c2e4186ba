// Counting a window capture's pixels of one colour, for tests of what a control draws.
#pragma once

#include <QImage>
#include <QRect>

namespace kvo::ui::testing {

// The pixels of `area` (clipped to the image) whose RGB equals `colour`'s, alpha ignored.
inline int countColour(const QImage& image, const QRect& area, QRgb colour)
{
    int count = 0;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF))
                ++count;
    return count;
}

} // namespace kvo::ui::testing
