/*
 * Relays this window's minimise, restore and close to the ToolbarWindow it references, which must
 * outlive it. followBar raises m_guard around setGeometry, so state changes that move causes are
 * not reported.
 */
#include "toolbar/window/menu_window.h"

#include "toolbar/window/toolbar_window.h"

#include <QCloseEvent>
#include <QEvent>

namespace wexo {

MenuWindow::MenuWindow(ToolbarWindow& bar) : QWidget(nullptr, Qt::Window), m_bar(bar)
{
    setObjectName("WexoMenu");
    setWindowTitle("Wexo");
}

void MenuWindow::followBar(const QRect& rect)
{
    m_guard = true;
    setGeometry(rect);
    m_guard = false;
}

void MenuWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Only state changes this window did not cause itself reach the bar.
    if (event->type() != QEvent::WindowStateChange || m_guard)
        return;
    m_bar.menuWindowStateChanged(isMinimized());
}

void MenuWindow::closeEvent(QCloseEvent* event)
{
    // The close is never refused.
    event->accept();
    m_bar.menuWindowClosed();
}

} // namespace wexo
