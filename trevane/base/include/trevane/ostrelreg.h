/* OSTRELREG: configuration values of the tools (above all search paths), from a callback that the
 * host installs or from the registry: the user's and the default user's "Software\Vantor\Ostrel",
 * then the user's environment and the default user's "Environment" key. */
#ifndef TREVANE_OSTRELREG_H
#define TREVANE_OSTRELREG_H

#include <stdio.h>

#include "trevane/bf.h"
#include "trevane/f.h"
#include "trevane/types.h"

TRV_BEGIN_DECLS

/* Returns the value's text, or null to let the registry answer. */
typedef const char* (*OSTRELREG_ValueCallback)(void* context, const char* value_name);
/* Called once per item of a list value. */
typedef void (*OSTRELREG_ItemCallback)(void* context, const char* item);

/* Installs the external callback; a null callback removes it. */
TRV_API void OSTRELREG_SetExternalValueCallback(void* context, OSTRELREG_ValueCallback callback) TRV_NOEXCEPT;
/* The value's text, or null when no source has it. A text read from the registry stays valid
 * only until the next look-up: copy it to keep it. */
TRV_API const char* OSTRELREG_GetOstrelKeyValue(const char* value_name) TRV_NOEXCEPT;
TRV_API const char* OSTRELREG_GetSymbol(const char* value_name) TRV_NOEXCEPT;
/* -1 when the value does not exist; otherwise calls callback for every item between ";" and ","
 * (empty items too) and returns 0. */
TRV_API int OSTRELREG_AllSymbols(const char* value_name, OSTRELREG_ItemCallback callback, void* context) TRV_NOEXCEPT;
/* Opens file_name's name and extension in the first directory of the value's search path that
 * has it (else in the last one); without the value, file_name itself. Status of F_OpenFile. */
TRV_API int OSTRELREG_OpenFContextFile(FILE** stream, const char* value_name, const char* file_name,
                                       int mode) TRV_NOEXCEPT;
/* The same with BF_OpenFile. */
TRV_API int OSTRELREG_OpenBFContextFile(BF_Handle* handle, const char* value_name, const char* file_name,
                                        int mode) TRV_NOEXCEPT;
TRV_API void OSTRELREG_CleanUp(void) TRV_NOEXCEPT;

TRV_END_DECLS

#endif
