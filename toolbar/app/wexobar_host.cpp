#include "wexobar_host.h"

#include "base/prefix.h"
#include "process/process.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <cstdlib>

namespace wexo {

bool WexobarHost::startProgram(const std::string& nativePath)
{
    return vantor::process::startDetached(vantor::process::Command(nativePath)).has_value();
}

void WexobarHost::startNewInstance(int restartCount)
{
    ::setenv(kRestartCountVariable, std::to_string(restartCount).c_str(), 1);
    vantor::process::startDetached(vantor::process::Command(vantor::executablePath()));
    ::unsetenv(kRestartCountVariable);
}

void WexobarHost::endProgram(int status)
{
    // From the event loop, once the handler that asked has returned.
    QTimer::singleShot(0, qApp, [status] { QCoreApplication::exit(status); });
}

void WexobarHost::showNotice(const std::string& text)
{
    if (!m_notice) {
        m_notice = new QLabel;
        m_notice->setWindowFlags(Qt::ToolTip | Qt::WindowStaysOnTopHint);
        m_notice->setBackgroundRole(QPalette::ToolTipBase);
        m_notice->setAutoFillBackground(true);
        m_notice->setMargin(4);
    }
    m_notice->setText(QString::fromStdString(text));
    m_notice->adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        m_notice->move((screen->geometry().width() - m_notice->width()) / 2, 0);
    m_notice->show();
    QCoreApplication::processEvents();
}

void WexobarHost::hideNotice()
{
    if (m_notice)
        m_notice->hide();
}

void WexobarHost::beep()
{
    QApplication::beep();
}

void WexobarHost::barChanged()
{
    // The strip itself is drawn by the toolbar window; until it exists the window shows only when
    // there is a bar to show.
    if (!m_toolbar)
        return;
    const bool visible = m_toolbar->started() && m_toolbar->buttons().size() > 4 && m_toolbar->formMin == 0;
    m_window.setVisible(visible);
}

void WexobarHost::busyChanged(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::BusyCursor);
    else
        QApplication::restoreOverrideCursor();
}

} // namespace wexo
