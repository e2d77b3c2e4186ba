/*
 * Draws the part list's single-line items: the part number with its X marker, the dots in their
 * own font raised 7 pixels, the description with its supplementary text shifted right past the
 * dots, and the usage. DisplayPartLine takes a separate column origin, so a subclass can hand it
 * an indented rectangle while the columns after the part number stay under the header.
 */
#include "lists/part_ctrl.h"

#include "core/textline.h"
#include "lists/list_text.h"

#include <QMouseEvent>
#include <QPainter>

namespace kvo::ui {

void CKVOPartCtrl::DisplayItem(QPainter& painter, int index, const QRect& rect, const QColor& text, const QColor& back)
{
    DisplayPartLine(painter, index, rect, rect.left(), text, back);
}

void CKVOPartCtrl::DisplayPartLine(QPainter& painter, int index, const QRect& rect, int columnOrigin,
                                   const QColor& text, const QColor& back)
{
    // BeginSingleLine runs before the null check and gives the text's top.
    const int top = BeginSingleLine(painter, rect, text, back);
    const CKVOTextline* line = Line(index);
    if (!line)
        return;
    const TextBox box{&painter, viewport()};
    auto left = [&](int c) { return columnOrigin + GetColumnLeft(c) + 3; };

    // Only the part number starts at the possibly indented rectangle's left edge; the other
    // columns count from columnOrigin.
    const int partLeft = rect.left() + 3;
    const MarkedPartNumber partNo = DrawXMarker(&painter, FormattedPartNumber(line->m_partNo), partLeft, top, 7);
    box.line(NormalFont(), partNo.left, top, left(1), partNo.text);

    const QString dots = ListText(line->m_dots);
    const int dotsWidth = box.width(DotsFont(), dots);
    box.line(DotsFont(), left(1), top - 7, left(2), dots);
    std::string description = line->m_description;
    if (!line->m_supplDesc.empty())
        description += "  " + line->m_supplDesc;
    // The description starts past the dots, by twice their width in the second edition.
    box.line(NormalFont(), left(1) + (SecondEdition() ? 2 * dotsWidth : dotsWidth), top, left(2),
             ListText(description));
    box.line(NormalFont(), left(2), top, left(3), ListText(line->m_usage));
}

void CKVOPartCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The qualified call skips any double-click handling in the classes between this one and
    // QListView.
    QListView::mouseDoubleClickEvent(event);
}

} // namespace kvo::ui
