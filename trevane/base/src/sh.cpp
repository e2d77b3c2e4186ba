// Zero-filled heap blocks with one spare zero word, the allocator of every record and text of the library.
#include "trevane/sh.h"

#include <cstdlib>

#include "trevane/sm.h"

namespace {

void* allocateBlock(size_t size)
{
    // Rounded up to whole words plus one word, computed so that a huge size cannot wrap.
    const size_t words = size / 4 + (size % 4 != 0 ? 1 : 0) + 1;
    void* block = words <= SIZE_MAX / 4 ? std::calloc(words, 4) : nullptr;
    if (block == nullptr)
        SM_FatalError("SH: Out of memory");
    return block;
}

} // namespace

extern "C" {

void* SH_Allocate(size_t size) noexcept
{
    return allocateBlock(size);
}
void* SH_NameAllocate(size_t size, const char*) noexcept
{
    return allocateBlock(size);
}
void* SH_WildAllocate(size_t size, const char*) noexcept
{
    return allocateBlock(size);
}
void SH_Free(void* block) noexcept
{
    std::free(block);
}
void SH_Initialise(void) noexcept {}

} // extern "C"
