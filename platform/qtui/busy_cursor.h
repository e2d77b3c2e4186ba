// The busy (hourglass) cursor over the whole application while long work runs.
//
// Usage: { vantor::qtui::BusyCursor busy; ...long work... } — nested guards keep the cursor until
// the outermost one ends; busyCursorDepth() tells how many are active (tests, and the main frame,
// which shows the busy cursor while the program's busy flag is set).
#pragma once

namespace vantor::qtui {

class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

int busyCursorDepth();

} // namespace vantor::qtui
