// libFuzzer target over the bitmap-file reader: any bytes are a ".BMP" file; a block it reads is
// measured, given a palette and written out again, so that a read outside the block shows under
// AddressSanitizer.
#include "viewer/dib.h"

#include <cstdio>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace vantor;
    using namespace vantor::viewer;
    static const int fd = memfd_create("bmp", 0);
    static const std::string path = "/proc/self/fd/" + std::to_string(fd);
    if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != ssize_t(size))
        return 0;
    HDIB block = CDIB::ReadDIBFile(path);
    if (!block)
        return 0;
    const std::span<const BYTE> dib(*block);
    volatile std::size_t sink = std::size_t(CDIB::DIBWidth(dib)) + std::size_t(CDIB::DIBHeight(dib)) +
                                CDIB::PaletteSize(dib) + CDIB::DIBNumColors(dib);
    if (const BYTE* bits = CDIB::FindDIBBits(dib); bits && bits < dib.data() + dib.size())
        sink = sink + *bits;
    if (CDIB::IsBitmap(block)) {
        CPalette palette;
        CDIB::CreateDIBPalette(block, palette);
        std::FILE* out = std::fopen("/dev/null", "wb");
        CDIB::WriteDIB(block, out);
        std::fclose(out);
    }
    (void)sink;
    return 0;
}
