#pragma once
// Work that Qt does on the main thread the first time a window shows, begun early on threads of
// their own while the program starts, for the programs whose start-up the user waits for.
#include <thread>

namespace vantor::qtui {

// Reads fontconfig's configuration and font cache, which Qt reads when it lays out the first text.
// Made before the QApplication, whose own start (the display connection, the platform plugin)
// then runs beside it. fontconfig makes its configuration once per process, safely from any
// thread: where Qt comes first, it finishes the work or waits for it. Joins when destroyed.
class FontConfigWarmUp {
public:
    FontConfigWarmUp();
    ~FontConfigWarmUp();
    FontConfigWarmUp(const FontConfigWarmUp&) = delete;
    FontConfigWarmUp& operator=(const FontConfigWarmUp&) = delete;

private:
    std::thread m_thread;
};

// On X, connects to the session bus, which Qt's accessibility bridge asks for, and waits for, when
// the first window is shown; without a session bus, that means trying to launch one. Made after
// the QApplication and destroyed before it (the connection belongs to the application's bus
// manager); elsewhere (offscreen) it does nothing. Joins when destroyed.
class SessionBusWarmUp {
public:
    SessionBusWarmUp();
    ~SessionBusWarmUp();
    SessionBusWarmUp(const SessionBusWarmUp&) = delete;
    SessionBusWarmUp& operator=(const SessionBusWarmUp&) = delete;

private:
    std::thread m_thread;
};

} // namespace vantor::qtui
