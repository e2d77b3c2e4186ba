/*
 * Paints the toolbar's strip from the buttons and pictures that setCells hands it, and turns its
 * mouse events into StripListener calls. setCells fixes the widget to the barSize strip, and
 * cellRect walks cell widths the same way cellAt does, so a painted cell and a hit test match. The
 * current key shows as a sunken face, but only for a group button. A left press on a drop-down
 * arrow opens the drop-down; every other press, and every move and release, goes to the listener
 * in screen coordinates.
 */
#include "toolbar/window/strip_widget.h"

#include "toolbar/window/bar_geometry.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QStyle>
#include <QStyleOption>

namespace wexo {

// Mouse tracking delivers moves with no button held. The opaque-paint attribute holds because
// paintEvent fills the whole rectangle first.
ToolbarStrip::ToolbarStrip(StripListener& listener, QWidget* parent) : QWidget(parent), m_listener(listener)
{
    setObjectName("WexoStrip");
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Pictures are looked up by button key; a button without one gets only its face drawn.
void ToolbarStrip::setCells(std::vector<BarButton> buttons, std::map<std::string, QPixmap> pictures, int iconSize)
{
    m_buttons = std::move(buttons);
    m_pictures = std::move(pictures);
    m_iconSize = iconSize;
    const BarSize size = barSize(m_buttons, m_iconSize);
    setFixedSize(size.stripWidth, size.stripHeight);
    update();
}

// Repaints only when the key actually changes.
void ToolbarStrip::setCurrent(const std::string& key)
{
    if (key == m_current)
        return;
    m_current = key;
    update();
}

// Adds up the widths of earlier cells, e.g. at iconSize 32, cell 2 after a program and a spacer
// starts at 1+40+8 = 49. An index out of range gives a null QRect.
QRect ToolbarStrip::cellRect(int index) const
{
    int left = kCellInset;
    for (int i = 0; i < index && i < static_cast<int>(m_buttons.size()); ++i)
        left += cellWidth(m_buttons[static_cast<std::size_t>(i)].style, m_iconSize);
    if (index < 0 || index >= static_cast<int>(m_buttons.size()))
        return {};
    return QRect(left, kCellInset, cellWidth(m_buttons[static_cast<std::size_t>(index)].style, m_iconSize),
                 cellHeight(m_iconSize));
}

void ToolbarStrip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().button());
    // The single border.
    painter.setPen(palette().color(QPalette::Dark));
    // Shrinking by one keeps the 1-pixel pen's right and bottom lines inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    for (int i = 0; i < static_cast<int>(m_buttons.size()); ++i) {
        const BarButton& button = m_buttons[static_cast<std::size_t>(i)];
        if (button.style == kSpacerButton)
            continue;
        const QRect cell = cellRect(i);
        const bool pressed = button.key == m_current && button.style == kGroupButton;
        // The face is always square; a drop-down's arrow is drawn separately to its right.
        const QRect face(cell.left(), cell.top(), cellHeight(m_iconSize), cell.height());
        QStyleOptionButton option;
        option.initFrom(this);
        option.rect = face.adjusted(0, 0, -1, -1);
        option.state = QStyle::State_Enabled | (pressed ? QStyle::State_Sunken : QStyle::State_Raised);
        style()->drawPrimitive(pressed ? QStyle::PE_PanelButtonBevel : QStyle::PE_PanelButtonTool, &option, &painter,
                               this);
        if (pressed)
            painter.fillRect(face.adjusted(2, 2, -2, -2), palette().midlight());
        const auto picture = m_pictures.find(button.key);
        if (picture != m_pictures.end() && !picture->second.isNull()) {
            // A sunken face shifts its picture one pixel down and right.
            const int offset = pressed ? 1 : 0;
            painter.drawPixmap(face.left() + (face.width() - m_iconSize) / 2 + offset,
                               face.top() + (face.height() - m_iconSize) / 2 + offset, picture->second);
        }
        if (button.style == kDropDownButton) {
            // QRect::right() is left+width-1, so the arrow begins just after the face.
            const QRect arrow(face.right() + 1, cell.top(), kArrowWidth, cell.height());
            option.rect = arrow.adjusted(0, 0, -1, -1);
            option.state = QStyle::State_Enabled | QStyle::State_Raised;
            style()->drawPrimitive(QStyle::PE_PanelButtonTool, &option, &painter, this);
            const QPoint centre = arrow.center();
            painter.setPen(Qt::NoPen);
            painter.setBrush(palette().buttonText());
            // A small triangle pointing down, 6 pixels wide, centred on the arrow.
            painter.drawPolygon(QPolygon({QPoint(centre.x() - 3, centre.y() - 1),
                                          QPoint(centre.x() + 3, centre.y() - 1), QPoint(centre.x(), centre.y() + 2)}));
        }
    }
}

void ToolbarStrip::mousePressEvent(QMouseEvent* event)
{
    const QPoint local = event->position().toPoint();
    bool onArrow = false;
    const int cell = cellAt(m_buttons, m_iconSize, local.x(), &onArrow);
    // The drop-down opens under its cell, in strip coordinates. A left press on the drop-down's
    // face, and any other press, is forwarded with a point mapped into the top-level window.
    if (event->button() == Qt::LeftButton && cell >= 0 && onArrow) {
        const QRect rect = cellRect(cell);
        m_listener.dropDownOpened(rect.left(), rect.bottom() + 1);
        return;
    }
    m_listener.stripPressed(event->button(), event->globalPosition().toPoint(), mapTo(window(), local));
}

void ToolbarStrip::mouseMoveEvent(QMouseEvent* event)
{
    // Moves pass the set of held buttons, while a release passes only the button released.
    m_listener.stripMoved(event->buttons(), event->globalPosition().toPoint());
}

void ToolbarStrip::mouseReleaseEvent(QMouseEvent* event)
{
    m_listener.stripReleased(event->button(), event->globalPosition().toPoint());
}

} // namespace wexo
