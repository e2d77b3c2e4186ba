// Top-level windows of the X11 display through the connection of Qt's xcb platform: whether a
// window exists, the process that owns it (_NET_WM_PID), the managed windows, and restoring and
// raising one (through the window manager when an EWMH manager runs, else directly). Under another
// Qt platform (offscreen, Wayland) there is no connection: no window exists and nothing is raised.
//
// Usage: if (vantor::qtui::x11::raiseWindowOfProcess(pid, ownWindowId)) ... // brought forward
#pragma once

#include <cstdint>
#include <optional>
#include <sys/types.h>
#include <vector>

namespace vantor::qtui::x11 {

using WindowId = std::uint32_t;

// Qt runs on an X11 display.
bool connected();
bool windowExists(WindowId window);
// The process id the window's owner published, when it did.
std::optional<pid_t> windowProcess(WindowId window);
// The top-level windows, bottom to top: the window manager's client list when an EWMH manager
// runs, else the root window's children.
std::vector<WindowId> topLevelWindows();
// Restores a minimised window and raises it; `requester` is the asking program's own window
// (0 for none), which the window manager is told about.
void restoreAndRaise(WindowId window, WindowId requester);
// Restores and raises the first top-level window of the process; false when it has none (or
// there is no display).
bool raiseWindowOfProcess(pid_t pid, WindowId requester);
// Names `owner` as the window `window` belongs to (WM_TRANSIENT_FOR), also when it names it
// already: the window manager reads it again. A manager that framed `window` while `owner` was not
// mapped yet did not take `window` for `owner`'s, and from now on keeps it in front of `owner`.
void setTransientFor(WindowId window, WindowId owner);
// An EWMH window manager runs on the display.
bool windowManagerRunning();
// The window the window manager holds active (the root's _NET_ACTIVE_WINDOW), whichever program
// owns it; none without an EWMH manager or while no window is active.
std::optional<WindowId> activeWindow();
// The native event Qt hands a widget (QWidget::nativeEvent: its type and message) tells that the
// window manager changed the frame it draws around `window` (its _NET_FRAME_EXTENTS): the window
// was framed, lost its frame or got other borders. Nothing else gives notice of that when the
// window itself neither moves nor changes its size.
bool isFrameExtentsChange(const char* eventType, const void* message, WindowId window);
// Sends what the program has asked of the X server so far. Qt sends it when it next reads an X
// event: a change made from a timer (a window's size hints) would otherwise wait for one.
void flush();

} // namespace vantor::qtui::x11
