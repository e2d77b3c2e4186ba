/* The test's run time for the system calls of SYSLIB that the samples make: Print writes its
 * format and arguments to the standard output. It does not include SYSLIB.h, whose declarations
 * leave the arguments open. */
#include <stdarg.h>
#include <stdio.h>
#include "jexa7.h"

VOID SYSLIB_Print(STRING fmt, ...);

VOID SYSLIB_Print(STRING fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    vprintf(fmt, args);
    va_end(args);
}
