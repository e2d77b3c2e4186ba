// What the toolbar's core needs of the world around it: the value store, time and timers, the
// windows of other programs, and the program it runs in (starting programs, ending, notices). The
// program supplies the real ones (KAPLO, Qt timers, X11); tests supply fakes.
#pragma once

#include "com/hresult.h"
#include "com/variant.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace wexo {

using vantor::com::HRESULT;
using vantor::com::Variant;

// Receives the store's events on the toolbar's thread, never while a store call runs.
class StoreEvents {
public:
    virtual ~StoreEvents() = default;
    virtual void connected(std::int32_t id) = 0;
    virtual void valueChanged(const std::string& name, const Variant& value) = 0;
};

// One ValueStoreAsync object with its events attached. Each call returns the store's HRESULT; a
// transport failure is a failing HRESULT like any other. Destroying it releases the object and
// detaches the events.
class ToolbarStore {
public:
    virtual ~ToolbarStore() = default;
    virtual HRESULT typeOf(const std::string& name, std::int16_t& type) = 0;
    virtual HRESULT value(std::int32_t id, const std::string& name, Variant& out) = 0;
    virtual HRESULT putValue(std::int32_t id, const std::string& name, const Variant& value) = 0;
    virtual HRESULT deleteValue(const std::string& name) = 0;
    virtual HRESULT setupAdvise(std::int32_t id, const std::string& name, std::int32_t flags) = 0;
    virtual HRESULT removeAdvise(std::int32_t id, const std::string& name) = 0;
};

// Creates a store object whose events go to `events`; null when it cannot be created.
using StoreFactory = std::function<std::unique_ptr<ToolbarStore>(StoreEvents& events)>;

// Time and one-shot timers on the toolbar's thread.
class Scheduler {
public:
    using TimerId = std::uint64_t;
    virtual ~Scheduler() = default;
    // A monotonic time; only differences count.
    virtual std::chrono::milliseconds now() const = 0;
    // The local time of day in seconds since midnight (VB's Timer).
    virtual double timeOfDay() const = 0;
    // Runs `action` once after `delay`, from the event loop. Never runs it from inside this call.
    virtual TimerId after(std::chrono::milliseconds delay, std::function<void()> action) = 0;
    // A cancelled or already run timer is ignored.
    virtual void cancel(TimerId id) = 0;
    // Dispatches pending events, then sleeps (the error handler's DoEvents and Sleep).
    virtual void pause(std::chrono::milliseconds duration) = 0;
};

// Top-level windows of the suite's programs, by the handle they publish (0: none).
class WindowOps {
public:
    virtual ~WindowOps() = default;
    // The handle names an existing window.
    virtual bool windowExists(std::int32_t hwnd) = 0;
    // The handle names an existing window of a live process: its program runs.
    virtual bool programRunning(std::int32_t hwnd) = 0;
    // Restores the window if it is minimised and brings it to the top.
    virtual void restoreAndRaise(std::int32_t hwnd) = 0;
    // The same for the toolbar's own window, which is also shown.
    virtual void raiseOwnWindow() = 0;
    // The toolbar's own window handle.
    virtual std::int32_t ownWindow() = 0;
};

// The program around the core: starting programs, ending, and what the window shows.
class ToolbarHost {
public:
    virtual ~ToolbarHost() = default;
    // Starts a checked program file (native path) detached; false when it could not start.
    virtual bool startProgram(const std::string& nativePath) = 0;
    // Starts a new instance of the toolbar that knows it is the restart number `restartCount`.
    virtual void startNewInstance(int restartCount) = 0;
    // Ends the program with this exit status once control returns to the event loop.
    virtual void endProgram(int status) = 0;
    // Shows or hides the short notice of the error handler ("Wexo Toolbar terminating").
    virtual void showNotice(const std::string& /*text*/) {}
    virtual void hideNotice() {}
    virtual void beep() = 0;
    // The bar's buttons, the current button, the captions or the busy pointer changed.
    virtual void barChanged() {}
    virtual void currentButtonChanged() {}
    virtual void captionsChanged() {}
    virtual void busyChanged(bool /*busy*/) {}
    // Start-up is about to build the bar: the menu window shows in the remembered state.
    virtual void showMenuWindow() {}
};

} // namespace wexo
