// Window operations on X11 through the connection of Qt's xcb platform. A window handle is the X11
// id of a top-level window. A program runs when its window exists and carries the _NET_WM_PID of a
// live process. Without an X11 connection (another Qt platform) every window counts as gone.
#pragma once

#include "toolbar/core/seams.h"

class QWidget;

namespace wexo {

class X11WindowOps final : public WindowOps {
public:
    explicit X11WindowOps(QWidget& own) : m_own(own) {}

    bool windowExists(std::int32_t hwnd) override;
    bool programRunning(std::int32_t hwnd) override;
    void restoreAndRaise(std::int32_t hwnd) override;
    void raiseOwnWindow() override;
    std::int32_t ownWindow() override;

private:
    QWidget& m_own;
};

// A window manager that can minimise windows runs on the display (false without an X11 display).
bool windowManagerRunning();

} // namespace wexo
