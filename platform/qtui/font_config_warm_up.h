#pragma once
// fontconfig's configuration and font cache, which Qt reads on the main thread when a program first
// lays out text, read early on a thread of its own, for the programs whose start-up the user waits
// for.
#include <thread>

namespace vantor::qtui {

// Made before the QApplication, whose own start (the display connection, the platform plugin)
// then runs beside it. fontconfig makes its configuration once per process, safely from any
// thread: where Qt comes first, it finishes the work or waits for it. Destroyed after the
// QApplication: it joins its thread and ends fontconfig.
class FontConfigWarmUp {
public:
    FontConfigWarmUp();
    ~FontConfigWarmUp();
    FontConfigWarmUp(const FontConfigWarmUp&) = delete;
    FontConfigWarmUp& operator=(const FontConfigWarmUp&) = delete;

private:
    std::thread m_thread;
};

} // namespace vantor::qtui
