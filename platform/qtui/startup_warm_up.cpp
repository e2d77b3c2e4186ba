#include "qtui/startup_warm_up.h"

#include <QDBusConnection>
#include <QGuiApplication>

#include <fontconfig/fontconfig.h>

#include <system_error>
#include <utility>

namespace vantor::qtui {

namespace {

// A thread that cannot be started leaves the work to Qt, on the main thread, as before.
template <typename Work>
std::thread startIfPossible(Work work)
{
    try {
        return std::thread(std::move(work));
    } catch (const std::system_error&) {
        return {};
    }
}

} // namespace

FontConfigWarmUp::FontConfigWarmUp() : m_thread(startIfPossible([] { FcInit(); })) {}

FontConfigWarmUp::~FontConfigWarmUp()
{
    if (m_thread.joinable())
        m_thread.join();
}

SessionBusWarmUp::SessionBusWarmUp()
{
    if (QGuiApplication::instance() && QGuiApplication::platformName() == QLatin1String("xcb"))
        m_thread = startIfPossible([] { QDBusConnection::sessionBus(); });
}

SessionBusWarmUp::~SessionBusWarmUp()
{
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace vantor::qtui
