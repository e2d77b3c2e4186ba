// The size at which lumenview -o paints a bitmap, TIFF or metafile.
#pragma once

#include "gdi/gdi_types.h"

namespace lumenview {

// A header may claim a picture of a thousand million pixels in a file of a hundred bytes: a picture
// of more than 4096 x 4096 pixels is painted reduced in proportion to at most that many, so that
// painting it takes bounded time and memory (64 MB at 32 bits a pixel), and a longer side than 65536
// (a page of 1 x 2^31 pixels) is reduced to that, which a PNG can hold. A side reduced below one
// pixel stays one, and the other is then cut so that the bound on pixels still holds. `own` is at
// least 1 x 1.
vantor::gdi::Size drawnSize(vantor::gdi::Size own);

} // namespace lumenview
