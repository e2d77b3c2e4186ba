// PumpMessages: lets a long loop on the GUI thread keep its windows responsive, as the search
// page and the notes listing do between records.
//
// Usage: the command router installs its update-UI pass with setIdleHandler(); a long loop calls
// PumpMessages() between records and stops early when it returns false (a quit was asked).
// Handlers that would destroy what such a loop is using (a language switch rebuilding the pages)
// ask pumpDepth() > 0 and defer their work, or are told through setPumpHook().
#pragma once

#include <functional>

namespace vantor::qtui {

// Idle processing, run after the pending events with counts 0, 1, 2, ... until it returns false
// (at most kMaxIdleCounts times).
using IdleHandler = std::function<bool(int count)>;
void setIdleHandler(IdleHandler handler);
inline constexpr int kMaxIdleCounts = 1000;

// Called as PumpMessages starts (entering = true) and ends, with the depth it runs at (1 for the
// outermost). A hook that sees depth > 1 knows a pump is running inside an event handled by
// another pump.
using PumpHook = std::function<void(bool entering, int depth)>;
void setPumpHook(PumpHook hook);

// How many PumpMessages calls are on the stack now.
int pumpDepth();

// Dispatches the events waiting now (posted events, input, timers and window events), round
// after round while any were waiting (at most kMaxPumpRounds rounds, so that a zero-interval
// timer cannot hold the loop); a quit request ends this step. Then runs the idle handler.
// Returns false when a quit request was seen, true otherwise. GUI thread only; without a
// QCoreApplication it only runs the idle handler.
bool PumpMessages();
inline constexpr int kMaxPumpRounds = 1000;

} // namespace vantor::qtui
