// Plays an enhanced metafile onto a device context with PlayEnhMetaFile's semantics: the picture
// frame is mapped onto the destination rectangle (logical units of the context), the metafile's own
// mapping, objects and clipping act inside that, and the context's state is as before afterwards.
#pragma once

#include "gdi/dc.h"
#include "gdi/metafile/metafile.h"

#include <QImage>

#include <cstdint>
#include <map>
#include <span>
#include <string>

namespace vantor::gdi {

struct PlayReport {
    // Record types that were not drawn, with how often each came.
    std::map<std::uint32_t, int> skipped;
    // Pen mix modes (SetROP2) other than copy, drawn as copy, with how often each was selected.
    std::map<int, int> penModesAsCopy;
    int played = 0;
};

// Plays `metafile` into `dest`. Records outside the supported set are skipped; when `sourceName` is
// not empty, each skipped type and each pen mix mode drawn as copy gets one note in the diagnostic
// log. False for no metafile or an empty
// destination.
bool playEnhMetaFile(Dc& dc, const Metafile& metafile, const Rect& dest, PlayReport* report = nullptr,
                     const std::string& sourceName = {});

// The record types the player draws or applies (the rest are skipped with a note).
bool isPlayedRecordType(std::uint32_t type);

// A packed DIB (BITMAPINFO then bits) as an image, through Qt's BMP reader (JPEG and PNG payloads
// through their readers); a null image for anything malformed or too large.
QImage decodeDib(std::span<const std::uint8_t> info, std::span<const std::uint8_t> bits);

// The size of a packed DIB's BITMAPINFO (header, masks, colour table); 0 when it is malformed.
std::size_t dibInfoSize(std::span<const std::uint8_t> dib);

} // namespace vantor::gdi
