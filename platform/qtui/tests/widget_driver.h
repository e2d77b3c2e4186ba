// Drives the modal window a service shows: when the next top-level window of type W is shown,
// runs `act` on it (from the nested event loop of its exec()).
#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace vantor::qtui {

template <class W>
void whenShown(std::function<void(W*)> act)
{
    auto* timer = new QTimer(qApp);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* target = qobject_cast<W*>(widget); target && target->isVisible()) {
                timer->stop();
                timer->deleteLater();
                act(target);
                return;
            }
        }
    });
    timer->start();
}

} // namespace vantor::qtui
