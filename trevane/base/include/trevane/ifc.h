/* IFC: big-endian 16- and 32-bit fields, the byte order of compiled-module files. */
#ifndef TREVANE_IFC_H
#define TREVANE_IFC_H

#include "trevane/types.h"

TRV_BEGIN_DECLS

/* Stores value's low 16 bits most significant byte first; returns value. */
TRV_API uint32_t IFC_Put16(void* p, uint32_t value) TRV_NOEXCEPT;
/* p[0] * 256 + p[1] (unsigned; sign-extend for a signed field). */
TRV_API uint32_t IFC_Get16(const void* p) TRV_NOEXCEPT;
/* Stores value most significant byte first; returns p + 4. */
TRV_API unsigned char* IFC_Put32(void* p, uint32_t value) TRV_NOEXCEPT;
TRV_API uint32_t IFC_Get32(const void* p) TRV_NOEXCEPT;
/* The value whose big-endian form is value's in-memory form. */
TRV_API uint32_t IFC_GetHost16(uint32_t value) TRV_NOEXCEPT;
TRV_API uint32_t IFC_GetHost32(uint32_t value) TRV_NOEXCEPT;
/* The value whose in-memory form is value written big-endian. */
TRV_API uint32_t IFC_GetStd16(uint32_t value) TRV_NOEXCEPT;
TRV_API uint32_t IFC_GetStd32(uint32_t value) TRV_NOEXCEPT;
TRV_API void IFC_Initialise(void) TRV_NOEXCEPT;

TRV_END_DECLS

#endif
