#include "qtui/busy_cursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace vantor::qtui {

namespace {
int g_depth = 0; // GUI thread only
} // namespace

BusyCursor::BusyCursor()
{
    if (g_depth++ == 0 && qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

BusyCursor::~BusyCursor()
{
    if (--g_depth == 0 && qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QGuiApplication::restoreOverrideCursor();
}

int busyCursorDepth()
{
    return g_depth;
}

} // namespace vantor::qtui
