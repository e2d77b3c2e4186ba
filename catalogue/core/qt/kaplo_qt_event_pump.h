// Delivers the value store's events to the catalogue's client from the Qt event loop of the thread
// that made the pump (the user-interface thread), never while a store call waits for its reply.
#pragma once

#include "core/kaplo_value_store.h"

#include <QObject>

#include <memory>

namespace vantor::com {
class QtEventPump;
} // namespace vantor::com

namespace kvo {

class KaploQtEventPump : public QObject {
    Q_OBJECT
public:
    // Keeps the store alive while the pump runs. A store whose server has already gone gives a pump
    // that never dispatches.
    explicit KaploQtEventPump(std::shared_ptr<KaploValueStore> store, QObject* parent = nullptr);
    ~KaploQtEventPump() override;

signals:
    // The server has gone; no further events will come and the next store call fails.
    void serverGone();

private:
    std::shared_ptr<KaploValueStore> m_store;
    vantor::com::QtEventPump* m_pump = nullptr;
};

} // namespace kvo
