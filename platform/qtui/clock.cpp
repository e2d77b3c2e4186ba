#include "qtui/clock.h"

#include "qtui/service_slot.h"

namespace vantor::qtui {

namespace {

ServiceSlot<Clock>& clockSlot()
{
    static ServiceSlot<Clock> s([] { return std::make_shared<SystemClock>(); });
    return s;
}

} // namespace

std::shared_ptr<Clock> setClock(std::shared_ptr<Clock> clock)
{
    return clockSlot().install(std::move(clock));
}

std::shared_ptr<Clock> clock()
{
    return clockSlot().get();
}

} // namespace vantor::qtui
