// libFuzzer target over the module reader: any bytes are a module file; an accepted module's code
// area, symbols and frames are walked, so that a read outside the mapping shows under
// AddressSanitizer (the mapping is exactly the file's size).
#include "viewer/module_file.h"

#include <string>
#include <vector>
#include <sys/mman.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace vantor;
    using namespace vantor::viewer;
    static const int fd = memfd_create("qzm", 0);
    static const std::string path = "/proc/self/fd/" + std::to_string(fd);
    // The header check on an exactly sized private copy.
    std::vector<BYTE> copy(data, data + size);
    CModuleFile::CheckHeader(copy);
    if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != ssize_t(size))
        return 0;
    CModuleFile module;
    if (module.Open(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr, nullptr, 0, 0,
                    nullptr, 0, 0, 0) != 0)
        return 0;
    volatile unsigned sink = 0;
    for (const BYTE b : module.CodeArea())
        sink = sink + b;
    module.EnumSymbols(
        nullptr,
        [](void*, void*, const BYTE* entry, const char* name) {
            static volatile std::size_t n;
            n = n + CModuleFile::EntryValue(entry) + CModuleFile::EntryShortValue(entry) + std::string(name).size();
        },
        nullptr);
    module.FindSymbol("Start");
    std::int16_t a, b, c, d;
    module.FindFrame("Main", &a, &b, &c, &d);
    (void)sink;
    return 0;
}
