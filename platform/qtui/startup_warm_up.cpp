#include "qtui/startup_warm_up.h"

#include <QDBusConnection>
#include <QGuiApplication>

#include <fontconfig/fontconfig.h>

namespace vantor::qtui {

FontConfigWarmUp::FontConfigWarmUp() : m_thread([] { FcInit(); }) {}

FontConfigWarmUp::~FontConfigWarmUp()
{
    m_thread.join();
}

SessionBusWarmUp::SessionBusWarmUp()
{
    if (QGuiApplication::instance() && QGuiApplication::platformName() == QLatin1String("xcb"))
        m_thread = std::thread([] { QDBusConnection::sessionBus(); });
}

SessionBusWarmUp::~SessionBusWarmUp()
{
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace vantor::qtui
