// Character classes and the character-type locale.
#include "trevane/c.h"

#include <clocale>
#include <string>

#include "registry_access.h"

extern "C" {

int C_NotWhite(int character) noexcept
{
    switch (character) {
    case ' ':
    case '\n':
    case '\r':
    case '\t':
    case '\f': return 0;
    default: return 1;
    }
}

// Windows language names such as "ENU" are no locale names here: a text that the C library does
// not know leaves the locale as it was. Without the value nothing changes, because the host
// program owns the process locale.
void C_Initialise(void) noexcept
{
    static bool initialised = false;
    if (initialised)
        return;
    initialised = true;
    const auto language =
        trevane::readRegistryValue(trevane::RegistryUser::Current, "Control Panel\\International", "sLanguage");
    if (language) {
        const std::string text = language->substr(0, 10);
        std::setlocale(LC_CTYPE, text.c_str());
    }
}

} // extern "C"
