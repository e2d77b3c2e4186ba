/*
 * Carries out the toolbar core's requests to the process: detached starts, a restart that passes
 * the restart count through the environment, a deferred exit, the beep and the busy cursor.
 */
#include "toolbar/app/wexobar_host.h"

#include "base/prefix.h"
#include "process/process.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTimer>

#include <cstdlib>

namespace wexo {

bool WexobarHost::startProgram(const std::string& nativePath)
{
    return vantor::process::startDetached(vantor::process::Command(nativePath)).has_value();
}

void WexobarHost::startNewInstance(int restartCount)
{
    ::setenv(kRestartCountVariable, std::to_string(restartCount).c_str(), 1);
    vantor::process::startDetached(vantor::process::Command(vantor::executablePath()));
    ::unsetenv(kRestartCountVariable);
}

void WexobarHost::endProgram(int status)
{
    // From the event loop, once the handler that asked has returned.
    QTimer::singleShot(0, qApp, [status] { QCoreApplication::exit(status); });
}

void WexobarHost::beep()
{
    QApplication::beep();
}

void WexobarHost::busyChanged(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::BusyCursor);
    else
        QApplication::restoreOverrideCursor();
}

} // namespace wexo
