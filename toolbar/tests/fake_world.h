// Fakes of the toolbar's surroundings: a scheduler whose time only moves when the test advances it,
// windows that the test opens and closes, and a host that records what the toolbar asked of it.
#pragma once

#include "toolbar/core/seams.h"

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace wexo::testing {

class FakeScheduler final : public Scheduler {
public:
    std::chrono::milliseconds now() const override { return m_now; }
    double timeOfDay() const override
    {
        const double seconds = m_startOfDay + static_cast<double>(m_now.count()) / 1000.0;
        return seconds >= 86400 ? seconds - 86400 : seconds;
    }
    TimerId after(std::chrono::milliseconds delay, std::function<void()> action) override
    {
        const TimerId id = ++m_nextId;
        m_timers.push_back({m_now + delay, id, std::move(action)});
        return id;
    }
    void cancel(TimerId id) override
    {
        std::erase_if(m_timers, [id](const Timer& timer) { return timer.id == id; });
    }
    // Time passes; timers come due only in advance().
    void pause(std::chrono::milliseconds duration) override
    {
        m_now += duration;
        paused += duration;
    }

    // Runs every timer due within `duration`, in time order (first set first among equals), moving
    // the clock to each one.
    void advance(std::chrono::milliseconds duration)
    {
        const auto end = m_now + duration;
        for (;;) {
            auto next = std::min_element(m_timers.begin(), m_timers.end(), [](const Timer& a, const Timer& b) {
                return a.due != b.due ? a.due < b.due : a.id < b.id;
            });
            if (next == m_timers.end() || next->due > end)
                break;
            m_now = std::max(m_now, next->due);
            auto action = std::move(next->action);
            m_timers.erase(next);
            action();
        }
        m_now = std::max(m_now, end);
    }
    // Runs what is due now (events of the store).
    void settle() { advance(std::chrono::milliseconds(0)); }
    void setTimeOfDay(double seconds) { m_startOfDay = seconds - static_cast<double>(m_now.count()) / 1000.0; }

    std::chrono::milliseconds paused{0};

private:
    struct Timer {
        std::chrono::milliseconds due;
        TimerId id;
        std::function<void()> action;
    };
    std::chrono::milliseconds m_now{0};
    double m_startOfDay = 36000;
    TimerId m_nextId = 0;
    std::vector<Timer> m_timers;
};

class FakeWindows final : public WindowOps {
public:
    bool windowExists(std::int32_t hwnd) override { return open.count(hwnd) > 0 || stale.count(hwnd) > 0; }
    bool programRunning(std::int32_t hwnd) override { return open.count(hwnd) > 0; }
    void restoreAndRaise(std::int32_t hwnd) override { raised.push_back(hwnd); }
    void raiseOwnWindow() override { raised.push_back(ownWindow()); }
    std::int32_t ownWindow() override { return 77; }

    // Windows of running programs, and windows left by programs that have gone.
    std::set<std::int32_t> open;
    std::set<std::int32_t> stale;
    std::vector<std::int32_t> raised;
};

class FakeHost final : public ToolbarHost {
public:
    bool startProgram(const std::string& path) override
    {
        started.push_back(path);
        if (onStart)
            onStart(path);
        return true;
    }
    void startNewInstance(int restartCount) override { restarts.push_back(restartCount); }
    void endProgram(int status) override { endStatus.push_back(status); }
    void showNotice(const std::string& text) override { notices.push_back(text); }
    void hideNotice() override {}
    void beep() override { ++beeps; }

    std::vector<std::string> started;
    std::function<void(const std::string&)> onStart;
    std::vector<int> restarts;
    std::vector<int> endStatus;
    std::vector<std::string> notices;
    int beeps = 0;
};

} // namespace wexo::testing
