/*
 * A push button that starts disabled and, once enabled, runs its callback on a left press and
 * keeps the press for itself, so QPushButton's own click handling never sees it.
 */
#include "pages/show_all_lines_button.h"

#include "pages/illustration_page.h"

#include "framework/program_icons.h"

#include <QMouseEvent>

namespace kvo::ui {

CShowAllLinesButton::CShowAllLinesButton(QWidget* parent, std::function<void()> onPress)
    : QPushButton(parent), m_onPress(std::move(onPress))
{
    setProperty("controlId", kIllShowAllLinesId);
    setGeometry(0, 0, 30, 30);
    const QIcon icon = programIcon(1201);
    // Without an icon for that id the button shows "*" instead.
    if (icon.isNull())
        setText("*");
    else
        setIcon(icon);
    setEnabled(false);
    show();
}

void CShowAllLinesButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && isEnabled()) {
        event->accept();
        if (m_onPress)
            m_onPress();
        return;
    }
    // Other buttons, and presses on a disabled button, go to QPushButton's handling.
    QPushButton::mousePressEvent(event);
}

} // namespace kvo::ui
