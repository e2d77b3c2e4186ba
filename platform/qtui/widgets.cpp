/*
 * Picks the parent for a new modal dialog, preferring the active modal widget over the active
 * window.
 */
#include "qtui/widgets.h"

#include "qtui/raise_window.h"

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
    return invisiblePlatform();
}

} // namespace vantor::qtui
