#include "core/qt/kaplo_qt_event_pump.h"

#include "com/qt/qt_event_pump.h"

namespace kvo {

KaploQtEventPump::KaploQtEventPump(std::shared_ptr<KaploValueStore> store, QObject* parent)
    : QObject(parent), m_store(std::move(store))
{
    if (!m_store || !m_store->serverAlive())
        return;
    m_pump = new vantor::com::QtEventPump(m_store->session(), this);
    connect(m_pump, &vantor::com::QtEventPump::disconnected, this, &KaploQtEventPump::serverGone);
    // Events read together with Connected wait in the session's buffer, where the socket notifier
    // cannot see them: hand them over from the event loop once.
    QMetaObject::invokeMethod(
        this, [store = m_store] { store->pumpEvents(std::chrono::milliseconds(0)); }, Qt::QueuedConnection);
}

KaploQtEventPump::~KaploQtEventPump() = default;

} // namespace kvo
