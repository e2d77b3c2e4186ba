// The error message box: a host's own box when the program provides one, else standard error.
#include "trevane/errmsg.h"

#include <cstdio>

// Defined, when at all, by the host program (exported from it); resolved when the library loads.
extern "C" int trevane_error_box_hook(const char* caption, const char* text) __attribute__((weak));

extern "C" {

int ERRMSG_DisplayError(const char* text) noexcept
{
    if (trevane_error_box_hook != nullptr)
        return trevane_error_box_hook("Error", text);
    std::fprintf(stderr, "Error: %s\n", text);
    std::fflush(stderr);
    return 1; // OK
}

void ERRMSG_Initialise(void) noexcept {}

} // extern "C"
