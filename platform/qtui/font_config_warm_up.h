#pragma once
// fontconfig's configuration and font cache, which Qt reads on the main thread when a program first
// lays out text, read early on a thread of its own, for the programs whose start-up the user waits
// for.
#include <thread>

namespace vantor::qtui {

// Made before the QApplication, whose own start (the display connection, the platform plugin)
// then runs beside it; wait() once the QApplication is made, before the first text. fontconfig
// does not wait for a configuration that another thread is building: a thread that asks for it
// meanwhile builds one of its own and throws one away, so Qt must not touch fontconfig before
// wait() has returned. Making the QApplication does not touch it (the font database is made at
// the first text); the first widget's font metrics do. Destroyed after the QApplication: it joins
// its thread and ends fontconfig.
class FontConfigWarmUp {
public:
    FontConfigWarmUp();
    ~FontConfigWarmUp();
    FontConfigWarmUp(const FontConfigWarmUp&) = delete;
    FontConfigWarmUp& operator=(const FontConfigWarmUp&) = delete;

    // Returns once the configuration is built, so that the next fontconfig call finds it. A second
    // call returns at once.
    void wait();

private:
    std::thread m_thread;
};

} // namespace vantor::qtui
