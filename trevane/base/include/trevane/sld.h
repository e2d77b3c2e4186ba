/* SLD: plain environment variables. */
#ifndef TREVANE_SLD_H
#define TREVANE_SLD_H

#include "trevane/types.h"

TRV_BEGIN_DECLS

typedef void (*SLD_ItemCallback)(void* context, const char* item);

/* 0 and the variable's value copied into buffer (bounded), or -2 (buffer untouched) when unset. */
TRV_API int SLD_GetSymbol(const char* variable, char* buffer, int size) TRV_NOEXCEPT;
/* -1 when unset; otherwise calls callback for every item between ";" and "," and returns 0. */
TRV_API int SLD_AllSymbols(const char* variable, SLD_ItemCallback callback, void* context) TRV_NOEXCEPT;
TRV_API void SLD_Initialise(void) TRV_NOEXCEPT;

TRV_END_DECLS

#endif
