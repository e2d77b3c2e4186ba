// The toolbar's time and timers on Qt: single-shot QTimers on the user-interface thread.
#pragma once

#include "toolbar/core/seams.h"

#include <QElapsedTimer>
#include <QObject>

#include <map>

class QTimer;

namespace wexo {

class QtScheduler final : public Scheduler {
public:
    QtScheduler();
    ~QtScheduler() override;

    std::chrono::milliseconds now() const override;
    double timeOfDay() const override;
    TimerId after(std::chrono::milliseconds delay, std::function<void()> action) override;
    void cancel(TimerId id) override;
    void pause(std::chrono::milliseconds duration) override;

private:
    QElapsedTimer m_clock;
    TimerId m_nextId = 0;
    std::map<TimerId, QTimer*> m_timers;
};

} // namespace wexo
