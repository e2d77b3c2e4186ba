#include "qtui/pump.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QObject>

namespace vantor::qtui {

namespace {

// GUI thread only.
IdleHandler g_idle;
PumpHook g_hook;
int g_depth = 0;

// Notes a quit request (QCoreApplication::quit() sends QEvent::Quit to the application) without
// taking it: the application's own handling still ends its event loop.
class QuitWatcher final : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit)
            seen = true;
        return false;
    }
    bool seen = false;
};

} // namespace

void setIdleHandler(IdleHandler handler)
{
    g_idle = std::move(handler);
}

void setPumpHook(PumpHook hook)
{
    g_hook = std::move(hook);
}

int pumpDepth()
{
    return g_depth;
}

bool PumpMessages()
{
    struct Depth {
        Depth()
        {
            ++g_depth;
            if (g_hook)
                g_hook(true, g_depth);
        }
        ~Depth()
        {
            if (g_hook)
                g_hook(false, g_depth);
            --g_depth;
        }
    } depth;

    bool quit = false;
    if (QCoreApplication* app = QCoreApplication::instance()) {
        QuitWatcher watcher;
        app->installEventFilter(&watcher);
        QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
        for (int round = 0; round < kMaxPumpRounds && !watcher.seen; ++round) {
            QCoreApplication::sendPostedEvents();
            if (watcher.seen || !dispatcher || !dispatcher->processEvents(QEventLoop::AllEvents))
                break;
        }
        app->removeEventFilter(&watcher);
        quit = watcher.seen;
    }

    // The handler may be replaced while it runs (a window going away); keep this one alive.
    const IdleHandler idle = g_idle;
    if (idle)
        for (int count = 0; count < kMaxIdleCounts && idle(count); ++count) {
        }
    return !quit;
}

} // namespace vantor::qtui
