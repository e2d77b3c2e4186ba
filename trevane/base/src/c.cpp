// Character classes and the character-type locale.
#include "trevane/c.h"

#include <clocale>

extern "C" {

int C_NotWhite(int character) noexcept
{
    switch (character) {
    case ' ': case '\n': case '\r': case '\t': case '\f':
        return 0;
    default:
        return 1;
    }
}

void C_Initialise(void) noexcept
{
    static bool initialised = false;
    if (initialised)
        return;
    initialised = true;
}

} // extern "C"
