/* C: character classes and the character-type locale. */
#ifndef TREVANE_C_H
#define TREVANE_C_H

#include "trevane/types.h"

TRV_BEGIN_DECLS

/* 0 for space, line feed, carriage return, tab and form feed; 1 otherwise. */
TRV_API int C_NotWhite(int character) TRV_NOEXCEPT;
/* Sets the character-type locale from the user's "Control Panel\International" "sLanguage"
 * value when there is one. Idempotent. */
TRV_API void C_Initialise(void) TRV_NOEXCEPT;

TRV_END_DECLS

#endif
