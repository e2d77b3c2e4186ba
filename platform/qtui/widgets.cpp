#include "qtui/widgets.h"

#include <QApplication>
#include <QGuiApplication>
#include <QWidget>

namespace vantor::qtui {

QWidget* modalParent()
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

bool headlessPlatform()
{
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

} // namespace vantor::qtui
