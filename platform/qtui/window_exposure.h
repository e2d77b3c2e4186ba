// Waiting for the window system to expose a window just shown. Qt draws a top-level window only
// once the window system has exposed it; a repaint asked for before then is dropped. X11 exposes a
// window asynchronously, a round trip after it is mapped, so a window that must be seen at once
// while its program keeps the event loop busy (a splash during the start-up) waits for that first.
#pragma once

#include <chrono>

class QWidget;

namespace vantor::qtui {

// Runs the event loop, without user input and socket notifiers (timers and posted events do run),
// until `window`, shown, is exposed or `timeout` has passed. Its exposure draws it. Returns whether
// it is exposed; a window not shown is not waited for.
bool waitForExposure(QWidget& window, std::chrono::milliseconds timeout);

} // namespace vantor::qtui
