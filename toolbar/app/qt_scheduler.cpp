/*
 * Implements the toolbar's scheduler on Qt: a monotonic clock started at construction, and
 * single-shot timers kept in a map by increasing id until they fire or are cancelled.
 */
#include "toolbar/app/qt_scheduler.h"

#include <QCoreApplication>
#include <QThread>
#include <QTime>
#include <QTimer>

namespace wexo {

QtScheduler::QtScheduler()
{
    m_clock.start();
}

QtScheduler::~QtScheduler()
{
    // Timers still pending at destruction are deleted with the scheduler, so their actions never
    // run.
    for (auto& [id, timer] : m_timers)
        delete timer;
}

std::chrono::milliseconds QtScheduler::now() const
{
    return std::chrono::milliseconds(m_clock.elapsed());
}

double QtScheduler::timeOfDay() const
{
    return QTime::currentTime().msecsSinceStartOfDay() / 1000.0;
}

Scheduler::TimerId QtScheduler::after(std::chrono::milliseconds delay, std::function<void()> action)
{
    const TimerId id = ++m_nextId;
    auto* timer = new QTimer;
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    // The entry is removed before the action runs, so cancelling this id from inside the action
    // does nothing. deleteLater is used because the timer is still emitting its signal.
    QObject::connect(timer, &QTimer::timeout, timer, [this, id, action = std::move(action)] {
        const auto it = m_timers.find(id);
        if (it == m_timers.end())
            return;
        it->second->deleteLater();
        m_timers.erase(it);
        action();
    });
    m_timers.emplace(id, timer);
    timer->start(static_cast<int>(delay.count()));
    return id;
}

void QtScheduler::cancel(TimerId id)
{
    const auto it = m_timers.find(id);
    if (it == m_timers.end())
        return;
    it->second->stop();
    it->second->deleteLater();
    m_timers.erase(it);
}

void QtScheduler::pause(std::chrono::milliseconds duration)
{
    QCoreApplication::processEvents();
    QThread::msleep(static_cast<unsigned long>(duration.count()));
}

} // namespace wexo
