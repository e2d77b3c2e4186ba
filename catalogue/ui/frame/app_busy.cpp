#include "frame/app_busy.h"

#include <QApplication>
#include <QCursor>

#include <vector>

namespace kvo::ui {

namespace {

int g_busyDepth = 0;
std::vector<std::function<void()>>& waiting()
{
    static std::vector<std::function<void()>> work;
    return work;
}

} // namespace

bool IsAppBusy()
{
    return g_busyDepth > 0;
}

AppBusyScope::AppBusyScope()
{
    if (g_busyDepth++ == 0 && qApp)
        QApplication::setOverrideCursor(Qt::BusyCursor); // the arrow with the hourglass
}

AppBusyScope::~AppBusyScope()
{
    if (--g_busyDepth > 0)
        return;
    if (qApp)
        QApplication::restoreOverrideCursor();
    // What waited runs from the event loop, after the busy work's caller has returned.
    std::vector<std::function<void()>> due;
    due.swap(waiting());
    for (auto& work : due) {
        if (qApp)
            QMetaObject::invokeMethod(qApp, std::move(work), Qt::QueuedConnection);
    }
}

void RunWhenNotBusy(std::function<void()> work)
{
    if (IsAppBusy())
        waiting().push_back(std::move(work));
    else
        work();
}

} // namespace kvo::ui
