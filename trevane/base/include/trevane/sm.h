/* SM: fatal errors, exit handlers, signal routines and the ^C flag. Handlers registered here run
 * from a signal routine for fatal signals, so they must be async-signal-safe. */
#ifndef TREVANE_SM_H
#define TREVANE_SM_H

#include "trevane/types.h"

TRV_BEGIN_DECLS

/* Reason codes passed to a handler. */
#define SM_REASON_EXIT 0
#define SM_REASON_SIGNAL 1

typedef void (*SM_Handler)(int reason, void* context);
typedef void (*SM_SignalFunction)(int signal_number);
typedef struct SM_Registration SM_Registration;

/* Prints "\nProgram Exception : text\n" on standard output and aborts. */
TRV_API void SM_Exception(const char* text) TRV_NOEXCEPT __attribute__((noreturn));
/* Prints "\n** FATAL ERROR **\ntext\n" on standard error and exits with code 1. */
TRV_API void SM_FatalError(const char* text) TRV_NOEXCEPT __attribute__((noreturn));
/* Registers handler at the front of the exit-handler list. */
TRV_API SM_Registration* SM_AtExit(SM_Handler handler, void* context) TRV_NOEXCEPT;
/* Removes the first registration of handler with context: 1 when one was removed, else 0. */
TRV_API int SM_DelExit(SM_Handler handler, void* context) TRV_NOEXCEPT;
/* Non-zero installs the ^C handler for SIGINT, zero restores the default; clears the ^C flag
 * and returns the previous disposition. */
TRV_API SM_SignalFunction SM_EnableCtlcHandler(int enable) TRV_NOEXCEPT;
TRV_API int SM_Aborted(void) TRV_NOEXCEPT;
TRV_API void SM_ClearAbort(void) TRV_NOEXCEPT;
TRV_API int SM_EnableInterrupts(int enable) TRV_NOEXCEPT;
/* Registers the exit routine and the signal routine (idempotent). */
TRV_API void SM_Initialise(void) TRV_NOEXCEPT;

TRV_END_DECLS

#endif
