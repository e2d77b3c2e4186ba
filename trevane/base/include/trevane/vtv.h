/* VTV: version records of the running program under "Software\Vantor\Ostrel\<program>\Version". */
#ifndef TREVANE_VTV_H
#define TREVANE_VTV_H

#include "trevane/types.h"

TRV_BEGIN_DECLS

/* Stores the running program's version strings as "Internal", "File", "Product", "Copyright". */
TRV_API void VTV_GetVersionInfo(void) TRV_NOEXCEPT;
/* The program's stored file version, with "/" and the library's file version appended when they
 * differ; a static 20-byte buffer. */
TRV_API const char* VTV_GetFileVersion(void) TRV_NOEXCEPT;

TRV_END_DECLS

#endif
