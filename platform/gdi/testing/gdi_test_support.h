// Support for tests that draw: a QApplication on the offscreen platform for the whole test program,
// the screen pinned to 320 x 240 mm at 1024 x 768 (31.25 hundredths of a millimetre per pixel), and
// small pixel helpers.
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

namespace vantor::gdi::testing {

// A white ARGB image of the given size.
QImage whiteImage(int width, int height);
// The bounding box of the pixels that are not `background` (null when there are none).
QRect inkedBox(const QImage& image, QColor background = Qt::white);
// The pixel's colour without alpha.
QColor pixel(const QImage& image, int x, int y);

} // namespace vantor::gdi::testing
