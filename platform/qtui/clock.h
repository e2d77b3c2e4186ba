// The wall clock, behind a seam that tests replace (the catalogue's "current year", dates shown
// and stored).
//
// Usage: vantor::qtui::clock()->now(); QDate today = vantor::qtui::clock()->today(). Tests install
// a FakeClock set to a fixed time.
#pragma once

#include <QDate>
#include <QDateTime>

#include <memory>

namespace vantor::qtui {

class Clock {
public:
    virtual ~Clock() = default;
    // The current local date and time.
    virtual QDateTime now() const = 0;
    QDate today() const { return now().date(); }
};

class SystemClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

std::shared_ptr<Clock> setClock(std::shared_ptr<Clock> clock);
std::shared_ptr<Clock> clock();

} // namespace vantor::qtui
