/* IST: growable strings, collected character by character and handed out as a heap copy. */
#ifndef TREVANE_IST_H
#define TREVANE_IST_H

#include "trevane/types.h"

TRV_BEGIN_DECLS

typedef struct IST_String IST_String;

TRV_API IST_String* IST_NewString(void) TRV_NOEXCEPT;
TRV_API void IST_Append(IST_String* string, const char* text) TRV_NOEXCEPT;
TRV_API void IST_AppendChar(IST_String* string, int character) TRV_NOEXCEPT;
TRV_API int IST_Length(const IST_String* string) TRV_NOEXCEPT;
/* The text as a new heap block (free with SH_Free); string itself is freed and must not be used. */
TRV_API char* IST_GetString(IST_String* string) TRV_NOEXCEPT;

TRV_END_DECLS

#endif
