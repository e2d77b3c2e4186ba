// The print support compiled into the program (the static platform): nothing to load.
#include "qtui/print_support.h"

namespace vantor::qtui {

PrintSupport* printSupport()
{
    return vantor_print_support();
}

} // namespace vantor::qtui
