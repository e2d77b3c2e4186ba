#include "qtui/window_exposure.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace vantor::qtui {

bool waitForExposure(QWidget& window, std::chrono::milliseconds timeout)
{
    const QWindow* handle = window.windowHandle();
    if (!handle || !window.isVisible())
        return false;
    const QDeadlineTimer deadline(timeout);
    // Wakes the last wait at the deadline when the window system sends nothing more.
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(timeout);
    while (!handle->isExposed() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::ExcludeUserInputEvents |
                                        QEventLoop::ExcludeSocketNotifiers);
    return handle->isExposed();
}

} // namespace vantor::qtui
