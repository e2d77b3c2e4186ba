// Raising a top-level window where the platform can: the offscreen and minimal platforms (tests,
// runs without a display) cannot, and Qt warns "This plugin does not support raise()" at each try.
// Header-only, for window code that does not link the services.
#pragma once

#include <QGuiApplication>
#include <QString>
#include <QWidget>

namespace vantor::qtui {

// True on a platform whose windows cannot be seen: offscreen or minimal.
inline bool invisiblePlatform()
{
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

inline void raiseWindow(QWidget& window)
{
    if (!invisiblePlatform())
        window.raise();
}

} // namespace vantor::qtui
