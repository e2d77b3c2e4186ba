// The program's busy flag: set while a long search or notes listing runs and pumps messages, so
// that the main window can refuse to close, show the busy cursor, and hold back a language switch
// until the work is done.
//
// Usage: { AppBusyScope busy; ...long work that pumps messages... }
#pragma once

#include <functional>

namespace kvo::ui {

bool IsAppBusy();

class AppBusyScope {
public:
    AppBusyScope();
    ~AppBusyScope();
    AppBusyScope(const AppBusyScope&) = delete;
    AppBusyScope& operator=(const AppBusyScope&) = delete;
};

// Runs `work` now when the program is not busy, else as soon as the busy flag clears.
void RunWhenNotBusy(std::function<void()> work);

} // namespace kvo::ui
