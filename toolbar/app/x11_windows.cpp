/*
 * Maps the toolbar's window operations onto X11 calls. A handle is taken as an X11 window id, and
 * zero or negative handles count as no window.
 */
#include "toolbar/app/x11_windows.h"

#include "qtui/raise_window.h"
#include "qtui/x11_windows.h"

#include <QWidget>

#include <cerrno>
#include <csignal>

namespace wexo {

namespace x11 = vantor::qtui::x11;

bool X11WindowOps::windowExists(std::int32_t hwnd)
{
    return hwnd > 0 && x11::windowExists(static_cast<x11::WindowId>(hwnd));
}

bool X11WindowOps::programRunning(std::int32_t hwnd)
{
    if (!windowExists(hwnd))
        return false;
    const auto pid = x11::windowProcess(static_cast<x11::WindowId>(hwnd));
    // Signal 0 only probes the process. EPERM means the process exists but belongs to another
    // user, so it still counts as running.
    return pid && (::kill(*pid, 0) == 0 || errno == EPERM);
}

void X11WindowOps::restoreAndRaise(std::int32_t hwnd)
{
    if (hwnd > 0)
        x11::restoreAndRaise(static_cast<x11::WindowId>(hwnd), static_cast<x11::WindowId>(ownWindow()));
}

void X11WindowOps::raiseOwnWindow()
{
    // A bar with too few buttons stays hidden (the original moved it off the screen).
    if (!m_own.isVisible())
        return;
    // A minimised bar is restored before it is raised, so the activation reaches a shown window.
    if (m_own.isMinimized())
        m_own.showNormal();
    vantor::qtui::raiseWindow(m_own);
    m_own.activateWindow();
}

std::int32_t X11WindowOps::ownWindow()
{
    return static_cast<std::int32_t>(m_own.winId());
}

bool windowManagerRunning()
{
    return x11::windowManagerRunning();
}

} // namespace wexo
