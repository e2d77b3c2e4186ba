/*
 * Paints a mark over chosen tabs of a tab bar, on top of Qt's own drawing. Marks live in a fixed
 * array of 16 flags, so tabs at index 16 or beyond can never be marked. SetTabMark changes one
 * flag and schedules a repaint. paintEvent then overpaints each marked tab with a fill and solid
 * text.
 */
#include "pages/marked_tab_ctrl.h"

#include <QPainter>

namespace kvo::ui {

namespace {

QColor rgb(unsigned value)
{
    // Splits an 0xRRGGBB value into its channels, so 0x80FF80 gives (128, 255, 128).
    return QColor((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
}

} // namespace

CMarkedTabCtrl::CMarkedTabCtrl(QWidget* parent) : QTabBar(parent)
{
    setExpanding(false);
    setDrawBase(true);
}

void CMarkedTabCtrl::SetTabMark(int index, bool marked)
{
    // Out-of-range indices are ignored, and setting the value a tab already has skips the repaint.
    if (index < 0 || index >= static_cast<int>(m_marks.size()) || m_marks[std::size_t(index)] == marked)
        return;
    m_marks[std::size_t(index)] = marked;
    update();
}

bool CMarkedTabCtrl::TabMark(int index) const
{
    return index >= 0 && index < static_cast<int>(m_marks.size()) && m_marks[std::size_t(index)];
}

void CMarkedTabCtrl::paintEvent(QPaintEvent* event)
{
    QTabBar::paintEvent(event);
    QPainter painter(this);
    for (int i = 0; i < count(); ++i) {
        if (!TabMark(i))
            continue;
        const QRect item = tabRect(i);
        // Filled from (left, top) to (right - 1, bottom), as the owner-drawn tab is.
        painter.fillRect(QRect(QPoint(item.left(), item.top()), QPoint(item.right() - 1, item.bottom())),
                         rgb(kMarkedTabFill));
        painter.setPen(rgb(kMarkedTabText));
        // Solid text, as the owner-drawn tab's: every text pixel has the mark's colour.
        QFont solid = font();
        solid.setStyleStrategy(QFont::NoAntialias);
        painter.setFont(solid);
        // The overpainted label is cut to 30 characters and inset 4 px from the left and 2 px from
        // the top.
        const QString text = tabText(i).left(30);
        painter.drawText(QRect(item.left() + 4, item.top() + 2, item.width() - 4, item.height() - 2),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    }
}

} // namespace kvo::ui
