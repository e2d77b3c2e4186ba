#include "viewer/memory_tiff.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace vantor::viewer {

namespace {

toff_t totalSize(const MemoryTiffSource& source)
{
    return source.headSize + source.size;
}

tsize_t memoryTiffRead(thandle_t handle, tdata_t buffer, tsize_t count)
{
    auto* source = static_cast<MemoryTiffSource*>(handle);
    if (count <= 0 || source->position >= totalSize(*source))
        return 0;
    const toff_t n = std::min<toff_t>(totalSize(*source) - source->position, toff_t(count));
    auto* to = static_cast<unsigned char*>(buffer);
    toff_t done = 0;
    if (source->position < source->headSize) {
        done = std::min(n, source->headSize - source->position);
        std::memcpy(to, source->head + source->position, std::size_t(done));
    }
    // A strip libtiff reads into a buffer set at the strip's own bytes (StrileStrip) is there already.
    const unsigned char* from = source->data + (source->position + done - source->headSize);
    if (done < n && to + done != from)
        std::memcpy(to + done, from, std::size_t(n - done));
    source->position += n;
    return tsize_t(n);
}

tsize_t memoryTiffWrite(thandle_t, tdata_t, tsize_t)
{
    return -1;
}

toff_t memoryTiffSeek(thandle_t handle, toff_t offset, int whence)
{
    auto* source = static_cast<MemoryTiffSource*>(handle);
    toff_t base = 0;
    if (whence == SEEK_CUR)
        base = source->position;
    else if (whence == SEEK_END)
        base = totalSize(*source);
    else if (whence != SEEK_SET)
        return toff_t(-1);
    // An offset past what toff_t holds is refused rather than wrapped to a small position.
    if (offset > ~toff_t(0) - base)
        return toff_t(-1);
    source->position = base + offset;
    return source->position;
}

int memoryTiffClose(thandle_t)
{
    return 0;
}
toff_t memoryTiffSize(thandle_t handle)
{
    return totalSize(*static_cast<MemoryTiffSource*>(handle));
}
// The bytes are in memory already: libtiff reads them as a mapped file (uncompressed strips and
// tiles straight from the block, padded byte counts accepted as with any mapped file). A file with
// a head is in two pieces: it is read through memoryTiffRead.
int memoryTiffMap(thandle_t handle, tdata_t* base, toff_t* size)
{
    auto* source = static_cast<MemoryTiffSource*>(handle);
    if (source->headSize != 0)
        return 0;
    *base = const_cast<unsigned char*>(source->data); // read only: the file is opened for reading
    *size = source->size;
    return 1;
}
void memoryTiffUnmap(thandle_t, tdata_t, toff_t) {}

} // namespace

TIFF* openMemoryTiff(const char* name, MemoryTiffSource& source, TIFFOpenOptions* options)
{
    return TIFFClientOpenExt(name, "r", &source, memoryTiffRead, memoryTiffWrite, memoryTiffSeek, memoryTiffClose,
                             memoryTiffSize, memoryTiffMap, memoryTiffUnmap, options);
}

} // namespace vantor::viewer
