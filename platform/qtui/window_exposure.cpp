#include "qtui/window_exposure.h"

#include <QCoreApplication>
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
    // The deadline: it also wakes the last wait when the window system sends nothing more.
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.start(timeout);
    while (!handle->isExposed() && deadline.isActive())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::ExcludeUserInputEvents |
                                        QEventLoop::ExcludeSocketNotifiers);
    return handle->isExposed();
}

} // namespace vantor::qtui
