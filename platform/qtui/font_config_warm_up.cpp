#include "qtui/font_config_warm_up.h"

#include <fontconfig/fontconfig.h>

#include <system_error>

namespace vantor::qtui {

FontConfigWarmUp::FontConfigWarmUp()
{
    try {
        m_thread = std::thread([] { FcInit(); });
    } catch (const std::system_error&) {
        // No thread: Qt reads the configuration itself, on the main thread, as without this.
    }
}

void FontConfigWarmUp::wait()
{
    if (m_thread.joinable())
        m_thread.join();
}

FontConfigWarmUp::~FontConfigWarmUp()
{
    wait();
    // The QApplication is gone by now. Qt ends the configuration it used for its font database
    // as it goes; a program that ended before its first text (a second start that hands over to
    // the running one) would leave the configuration read here to the end of the process.
    FcFini();
}

} // namespace vantor::qtui
