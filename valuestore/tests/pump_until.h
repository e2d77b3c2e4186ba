// Waiting for events in the value store tests: a client's events arrive only while its session is
// pumped.
#pragma once

#include "com/client.h"

#include <chrono>
#include <functional>

namespace vantor::valuestore::testing {

// Pumps the session's events until `done` holds; false when the bound passes first.
inline bool pumpUntil(com::Session& session, std::chrono::milliseconds bound, const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        session.pumpEvents(std::chrono::milliseconds(10));
    }
    return true;
}

} // namespace vantor::valuestore::testing
