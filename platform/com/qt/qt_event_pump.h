// Delivers a session's events on the Qt thread that owns the pump: a socket notifier on the event
// connection dispatches them from the event loop, never while a call waits for its reply.
#pragma once

#include "com/client.h"

#include <QObject>
#include <QSocketNotifier>

#include <memory>

namespace vantor::com {

class QtEventPump : public QObject {
    Q_OBJECT
public:
    explicit QtEventPump(std::shared_ptr<Session> session, QObject* parent = nullptr);

signals:
    // The server has gone; no further events will come.
    void disconnected();

private:
    void onReadable();

    std::shared_ptr<Session> m_session;
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace vantor::com
