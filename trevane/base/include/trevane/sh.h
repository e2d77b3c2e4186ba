/* SH: zero-filled heap blocks. A block of n bytes occupies 4 * ((n + 3) / 4 + 1) bytes and is
 * wholly zero, so a text copied into a block of its own length stays terminated. Running out of
 * memory ends the process through SM_FatalError; callers never see a null block. */
#ifndef TREVANE_SH_H
#define TREVANE_SH_H

#include "trevane/types.h"

TRV_BEGIN_DECLS

TRV_API void* SH_Allocate(size_t size) TRV_NOEXCEPT;
/* The same as SH_Allocate; tag names the allocation's owner and is not used. */
TRV_API void* SH_NameAllocate(size_t size, const char* tag) TRV_NOEXCEPT;
TRV_API void* SH_WildAllocate(size_t size, const char* tag) TRV_NOEXCEPT;
/* Releases a block of any of the allocators above (null is ignored). */
TRV_API void SH_Free(void* block) TRV_NOEXCEPT;
TRV_API void SH_Initialise(void) TRV_NOEXCEPT;

TRV_END_DECLS

#endif
