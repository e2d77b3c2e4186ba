#include "com/qt/qt_com_server.h"

namespace vantor::com {

QtComServer::QtComServer(std::unique_ptr<ComServer> server, QObject* parent)
    : QObject(parent), m_server(std::move(server))
{
    m_notifier = new QSocketNotifier(m_server->readyFd(), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QtComServer::onReady);
}

QtComServer::~QtComServer()
{
    m_notifier->setEnabled(false);
    m_server->shutDown();
}

void QtComServer::onReady()
{
    // A call may run a nested event loop (a message box); the calls that arrive meanwhile wait
    // for this one to end, as calls to a single-threaded COM server do.
    if (m_serving)
        return;
    m_serving = true;
    m_notifier->setEnabled(false);
    m_server->serveReady();
    m_notifier->setEnabled(true);
    m_serving = false;
}

} // namespace vantor::com
