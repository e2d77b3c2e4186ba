// Painting an uncompressed packed DIB a band of rows at a time: only the rows and columns the
// drawing takes are decoded, a band at a time, so that painting a large picture never holds a
// second copy of it (a 1-bit page of 256 MB, the kit's 24-bit pages of 192 MB).
#pragma once

#include "viewer/dib.h"

#include <span>

namespace vantor::viewer {

// True for a block these functions paint: an uncompressed block of 1, 4, 8 or 24 bits with a 40-
// or 12-byte header that decodeDib would decode, holding all its rows (the rest go through
// decodeDib).
bool dibPaintsByBands(std::span<const BYTE> dib);

// CDIB::PaintDIB's two drawings of such a block, with the results of its decoded ones: S copied
// unscaled to D's top-left (the picture's height), or S stretched into D without smoothing, each
// logical row of D from the source row under its centre (the source's height); 0 when drawing fails.
// What S takes outside the picture is zero: colour index 0, or black.
int copyDibBands(gdi::Dc& dc, const HDIB& block, const gdi::Rect& destination, const gdi::Rect& source);
int stretchDibBands(gdi::Dc& dc, const HDIB& block, const gdi::Rect& destination, const gdi::Rect& source);

} // namespace vantor::viewer
