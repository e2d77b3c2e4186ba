// A read-only buffer opened as a TIFF through libtiff's client interface (no file, no Qt): the
// imaging kit's load from memory and the CGM tile decoder's fax tiles both read TIFFs this way.
#pragma once

#include <tiffio.h>

namespace vantor::viewer {

// The buffer and the read position; it must outlive the TIFF opened on it. With a head, the file is
// the head's bytes followed by the buffer's (a directory of the caller's own in front of another
// file's bytes).
struct MemoryTiffSource {
    const unsigned char* data = nullptr;
    toff_t size = 0;
    toff_t position = 0;
    const unsigned char* head = nullptr;
    toff_t headSize = 0;
};

// Opens `source` read-only, as a mapped file (the buffer is the mapping) unless it has a head, with
// libtiff's `options` (which may be null). A read into the very bytes it reads copies nothing: a
// strip's raw buffer may be set at the strip's own bytes (TIFFReadBufferSetup).
// Returns null when libtiff refuses the data; the caller closes what it gets with TIFFClose.
TIFF* openMemoryTiff(const char* name, MemoryTiffSource& source, TIFFOpenOptions* options);

} // namespace vantor::viewer
