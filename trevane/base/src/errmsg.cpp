// The error message box: a host's own box when the program provides one, else the platform's
// headless message service (standard error, or the message log that VANTOR_MESSAGES names).
#include "trevane/errmsg.h"

#include "messages/messages.h"

// Defined, when at all, by the host program (exported from it); resolved when the library loads.
// The message service linked into this library is private to it, so a host cannot reach it with
// setMessageService.
extern "C" int trevane_error_box_hook(const char* caption, const char* text) __attribute__((weak));

extern "C" {

int ERRMSG_DisplayError(const char* text) noexcept
{
    if (trevane_error_box_hook != nullptr)
        return trevane_error_box_hook("Error", text);
    try {
        return static_cast<int>(vantor::messages::messageBox(text != nullptr ? text : "", "Error"));
    } catch (const std::exception&) {
        return static_cast<int>(vantor::messages::Answer::Ok);
    }
}

void ERRMSG_Initialise(void) noexcept {}

} // extern "C"
