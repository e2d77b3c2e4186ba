// The view's printing of a list's items: what of them a page holds, and drawing them. An item that
// does not fit the room left on a page starts the next page; one taller than a whole page starts
// where it stands and goes on across the pages that follow, cut between its lines of text.
#include "frame/parts_view.h"

#include "lists/part_tree_ctrl.h"
#include "lists/pick_ctrl.h"
#include "printing/item_recording.h"
#include "printing/view_print_state.h"

#include "core/notes.h"
#include "core/textline.h"
#include "gdi/dc.h"

#include <QPainter>

#include <algorithm>

namespace kvo::ui {

using vantor::gdi::Dc;
using vantor::gdi::LogFont;

namespace {

// The Qt font of a print font at the context's size.
QFont qtFont(Dc& dc, const LogFont& font)
{
    const LogFont previous = dc.selectFont(font);
    QFont result = dc.deviceFont();
    dc.selectFont(previous);
    return result;
}

// Draws `item` (a note or a part line) into `rect`, or only measures it; returns its height.
int DrawItem(QPainter& painter, const ItemDrawers& drawers, const CObject* item, const QRect& rect, bool pickList,
             bool measureOnly)
{
    if (drawers.noteItems)
        return drawers.notes->DrawItemContent(painter, dynamic_cast<const CKVONote*>(item), rect, measureOnly);
    const auto* line = dynamic_cast<const CKVOTextline*>(item);
    if (measureOnly)
        return drawers.lines->MeasurePrintedItem(painter, line, rect, drawers.fixed);
    return drawers.drawing->DrawItemContent(painter, line, rect, drawers.fixed, false, pickList);
}

} // namespace

ItemDrawers CPartsView::PrintDrawers(Dc& dc, int left, int right)
{
    ViewPrintState& s = *m_print;
    ItemDrawers drawers;
    drawers.normal = qtFont(dc, s.fonts->normal);
    drawers.fixed = qtFont(dc, s.fonts->fixed);
    const QFont bold = qtFont(dc, s.fonts->bold);
    // The lists that measure and draw the items: a page's own, or a stand-in before it has one.
    drawers.notes = m_admin->List();
    if (!drawers.notes) {
        if (!s.spareNotes)
            s.spareNotes = std::make_unique<CKVONoteCtrl>();
        drawers.notes = s.spareNotes.get();
    }
    drawers.lines = m_pickList->List();
    if (!drawers.lines) {
        if (!s.spareList)
            s.spareList = std::make_unique<CKVOListCtrl>();
        drawers.lines = s.spareList.get();
    }
    drawers.drawing = drawers.lines;
    if (s.printedPage == m_search && m_search->Results())
        drawers.drawing = m_search->Results();
    for (CKVOListCtrl* list : {drawers.lines, drawers.drawing}) {
        list->SetPrintBoldFont(bold);
        list->SetPrintColumns(right - left, s.columns);
    }
    drawers.noteItems = s.printedPage == m_admin;
    return drawers;
}

const ItemRecording& CPartsView::RecordedItem(QPainter& painter, const ItemDrawers& drawers, std::size_t index,
                                              int left, int right, int height)
{
    ViewPrintState& s = *m_print;
    if (!s.recorded || s.recordedIndex != index) {
        const CObject* item = s.items[index];
        const QRect rect(left, 0, right - left, height);
        s.recorded = std::make_unique<ItemRecording>(
            *painter.device(), drawers.normal, QPen(Qt::black),
            [&](QPainter& recording) { DrawItem(recording, drawers, item, rect, s.pickList, false); }, height);
        s.recordedIndex = index;
    }
    return *s.recorded;
}

void CPartsView::PlanItems(Dc& dc, CPrintInfo& info, int left, int right, int top, int bottom, int freshRoom)
{
    ViewPrintState& s = *m_print;
    auto& plan = s.plan;
    plan = {};
    QPainter* painter = dc.painter();
    if (!painter)
        return;
    const ItemDrawers drawers = PrintDrawers(dc, left, right);
    painter->save();
    painter->setFont(drawers.normal);

    const int available = bottom - top;
    std::size_t index = s.pageStarts[info.curPage - 1];
    int from = s.pageOffsets[info.curPage - 1];
    int used = 0;
    for (; index < s.items.size(); ++index, from = 0) {
        const CObject* item = s.items[index];
        const auto* line = dynamic_cast<const CKVOTextline*>(item);
        if (s.priceTexts && from == 0 && line && !line->m_partNo.empty()) {
            // The sheet's total: the three price texts in place of the first part, and the job ends.
            plan.priceTexts = true;
            break;
        }
        // An item under way is not measured again: its recording knows its height.
        const int height = s.recorded && s.recordedIndex == index
                               ? s.recorded->height()
                               : DrawItem(*painter, drawers, item, QRect(left, top, right - left, 1), s.pickList, true);
        const int room = available - used;
        if (height - from <= room) {
            plan.parts.push_back({index, from, height, height});
            used += height - from;
            continue;
        }
        plan.more = true;
        plan.nextItem = index;
        plan.nextOffset = from;
        // Nothing above the list on this page: the item takes the page whatever happens.
        const bool emptyPage = used == 0 && !s.itemsBelowOther;
        // An item that a page of its own holds whole starts the next page.
        if (from == 0 && height <= freshRoom && !emptyPage)
            break;
        // Taller than a page: as much as the room holds, cut between its lines.
        const ItemRecording& recording = RecordedItem(*painter, drawers, index, left, right, height);
        int cut = recording.CutAbove(from, from + room);
        if (cut <= from) {
            if (!emptyPage)
                break; // not one of its lines fits below what the page holds: the next page begins it
            // One line taller than the page itself is cut across, so that every page moves the job on.
            cut = from + std::max(1, room);
        }
        plan.parts.push_back({index, from, cut, height});
        plan.nextOffset = cut;
        break;
    }
    painter->restore();
}

void CPartsView::PrintItems(Dc& dc, CPrintInfo& info, int left, int right, int y)
{
    ViewPrintState& s = *m_print;
    const auto& plan = s.plan;
    QPainter* painter = dc.painter();
    info.continuePrinting = plan.more;
    if (plan.more)
        s.setPageStart(info.curPage, plan.nextItem, plan.nextOffset);
    if (!painter)
        return;
    const ItemDrawers drawers = PrintDrawers(dc, left, right);
    painter->save();
    painter->setFont(drawers.normal);
    painter->setPen(Qt::black);
    for (const auto& part : plan.parts) {
        const int height = part.to - part.from;
        if (!s.counting) {
            if (part.from == 0 && part.to == part.height) {
                painter->save();
                painter->setClipRect(QRect(left, y, right - left, height));
                DrawItem(*painter, drawers, s.items[part.index], QRect(left, y, right - left, height), s.pickList,
                         false);
                painter->restore();
            } else {
                RecordedItem(*painter, drawers, part.index, left, right, part.height)
                    .Replay(*painter, part.from, part.to, y - part.from, left, right);
            }
        }
        s.log->write(s.counting, info.curPage, "item:" + std::to_string(part.index), left, y, right, y + height);
        y += height;
    }
    painter->restore();
    if (plan.priceTexts)
        PrintPriceTexts(dc, info, left, right, y);
}

} // namespace kvo::ui
