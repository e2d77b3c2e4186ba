/* ERRMSG: the error message box. Without a window system the box goes to the platform's headless
 * message service (standard error, or the log that VANTOR_MESSAGES=log:FILE names) and answers
 * OK (1). A host program shows a real box by defining, with C linkage and
 * exported from the program, int trevane_error_box_hook(const char* caption, const char* text),
 * whose result becomes the box's result. */
#ifndef TREVANE_ERRMSG_H
#define TREVANE_ERRMSG_H

#include "trevane/types.h"

TRV_BEGIN_DECLS

TRV_API int ERRMSG_DisplayError(const char* text) TRV_NOEXCEPT;
TRV_API void ERRMSG_Initialise(void) TRV_NOEXCEPT;

TRV_END_DECLS

#endif
