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

FontConfigWarmUp::~FontConfigWarmUp()
{
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace vantor::qtui
