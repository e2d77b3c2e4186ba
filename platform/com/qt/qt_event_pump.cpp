#include "com/qt/qt_event_pump.h"

namespace vantor::com {

QtEventPump::QtEventPump(std::shared_ptr<Session> session, QObject* parent)
    : QObject(parent), m_session(std::move(session))
{
    if (!m_session || !m_session->eventsConnected())
        return;
    m_notifier = new QSocketNotifier(m_session->eventFd(), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QtEventPump::onReadable);
}

void QtEventPump::onReadable()
{
    // Off while handlers run: a handler that spins a nested event loop must not re-enter here.
    m_notifier->setEnabled(false);
    m_session->dispatchPendingEvents();
    if (m_session->eventsConnected()) {
        m_notifier->setEnabled(true);
    } else {
        m_notifier->deleteLater();
        m_notifier = nullptr;
        emit disconnected();
    }
}

} // namespace vantor::com
