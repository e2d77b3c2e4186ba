// Serves a started ComServer from the Qt event loop of a program that has windows: a socket
// notifier watches the server's descriptors and its calls run on the GUI thread between events,
// one at a time. The idle rule of ComServer::run does not apply: the server lives as long as
// this object.
#pragma once

#include "com/server.h"

#include <QObject>
#include <QSocketNotifier>

#include <memory>

namespace vantor::com {

class QtComServer : public QObject {
    Q_OBJECT
public:
    // `server` has been started (ComServer::start returned true).
    explicit QtComServer(std::unique_ptr<ComServer> server, QObject* parent = nullptr);
    ~QtComServer() override;

    ComServer& server() { return *m_server; }

private:
    void onReady();

    std::unique_ptr<ComServer> m_server;
    QSocketNotifier* m_notifier = nullptr;
    bool m_serving = false;
};

} // namespace vantor::com
