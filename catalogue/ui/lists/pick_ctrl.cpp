/*
 * Draws each pick-list item on one line, 25 pixels high, across the columns: the part number
 * behind its marker, the dots and the description, the order quantity, the supplement text and the
 * price. It also adds a text-editing entry to the context menu, lets quantity keys act on the
 * current item and turns any double click into a go-to-section command. These reach the main
 * window through commandToMainWindow.
 */
#include "lists/pick_ctrl.h"

#include "core/textline.h"
#include "framework/resource_ids.h"
#include "lists/list_text.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

namespace kvo::ui {

namespace {

const QColor kGrey(128, 128, 128);
const QColor kRed(255, 0, 0);

} // namespace

// Every item gets the same fixed height, matching what MeasureItemHeight reports, whatever the
// line holds.
void CKVOPickCtrl::SetItemHeight(int index)
{
    Model().setHeight(index, kFirstLineHeight);
}

int CKVOPickCtrl::BeginSingleLine(QPainter& painter, const QRect& rect, const QColor& text, const QColor& back) const
{
    painter.fillRect(rect, back);
    painter.setPen(text);
    return rect.top() + 3;
}

void CKVOPickCtrl::DisplayItem(QPainter& painter, int index, const QRect& rect, const QColor& text, const QColor& back)
{
    const int top = BeginSingleLine(painter, rect, text, back);
    const CKVOTextline* line = Line(index);
    if (!line)
        return;
    // An item counts as selected when its background is the highlight colour, and then the price
    // keeps the normal text colour instead of red.
    const bool notSelected = back != HighlightColour();
    const TextBox box{&painter, viewport()};
    auto left = [&](int c) { return rect.left() + GetColumnLeft(c); };

    // The part number starts 12 pixels into column 0; DrawXMarker returns both the marked text and
    // the x where that text begins.
    const int partLeft = left(0) + 12;
    const MarkedPartNumber partNo = DrawXMarker(&painter, FormattedPartNumber(line->m_partNo), partLeft, top, 7);
    box.line(NormalFont(), partNo.left, top, left(1), partNo.text);

    const QString dots = ListText(line->m_dots);
    const int dotsWidth = box.width(DotsFont(), dots);
    // The dots are drawn 7 pixels higher than the text line. The description starts after them,
    // after twice their width in the second edition: dots 30 pixels wide put it 30 or 60 pixels
    // past column 1's edge.
    box.line(DotsFont(), left(1), top - 7, left(2), dots);
    box.line(NormalFont(), left(1) + (SecondEdition() ? 2 * dotsWidth : dotsWidth), top, left(2),
             ListText(line->m_description));

    box.line(NormalFont(), left(2), top, left(3), QString::number(line->m_orderQuantity));

    // An empty supplement text shows the grey placeholder text, and the pen goes back to the
    // item's text colour afterwards.
    if (line->m_supplDesc.empty()) {
        painter.setPen(kGrey);
        box.line(NormalFont(), left(3), top, left(4), LoadString(ids::kNoText));
        painter.setPen(text);
    } else {
        box.line(NormalFont(), left(3), top, left(4), ListText(line->m_supplDesc));
    }

    // There is no price lookup for an empty part number, and a price text of "0" is treated like
    // no price, leaving the column blank.
    const std::string price = line->m_partNo.empty() ? std::string() : FindPriceText(PartKey(line->m_partNo));
    if (!price.empty() && price != "0") {
        if (notSelected)
            painter.setPen(kRed);
        box.line(NormalFont(), left(4), top, left(5), ListText(price));
        painter.setPen(text);
    }
}

void CKVOPickCtrl::AddContextMenuItems(QMenu& menu, int)
{
    menu.addSeparator();
    QAction* edit = menu.addAction(LoadString(ids::kTextMenuItem) + QStringLiteral(" ..."));
    edit->setData(kIdPickEditText);
    connect(edit, &QAction::triggered, this, [this] { emit commandToMainWindow(kIdPickEditText); });
}

QString CKVOPickCtrl::GetToolTipText(int index) const
{
    const CKVOTextline* line = Line(index);
    return line ? ListText(line->GetTipText()) : QString();
}

int CKVOPickCtrl::CharToItem(char key)
{
    const int current = GetCurrentIndex();
    // Only '+', '-' and '1' to '9' count, so '0' and every other key return -1, as does a list
    // with no current item; otherwise the current index is returned after the quantity changes.
    const bool quantityKey = key == '+' || key == '-' || (key >= '1' && key <= '9');
    if (!quantityKey || current < 0)
        return -1;
    ChangeQuantity(current, key);
    return current;
}

void CKVOPickCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The command goes out wherever the click lands, and the event is accepted so the base list
    // does not handle the double click as well.
    emit commandToMainWindow(kIdGotoSection);
    event->accept();
}

} // namespace kvo::ui
