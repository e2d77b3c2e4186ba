/*
 * Measures and draws the note list's items on screen, and measures or draws a note for the
 * printout. On screen the columns come from the list's header and the text uses the normal font;
 * in print the columns are fixed percentages of the rectangle and the text uses the painter's
 * font. Both paths draw the location, the part number for user notes only (after DrawXMarker), the
 * date and the word-wrapped text through TextBox, which is given no painter when only measuring.
 * MeasureItemHeight bounds column 3 exactly as DisplayItem does, so that the height it measures
 * matches the text that is drawn.
 */
#include "lists/note_ctrl.h"

#include "core/catalogue_text.h"
#include "core/notes.h"
#include "dao/date_time.h"
#include "lists/list_ctrl.h"

#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>

namespace kvo::ui {

namespace {

// The date of last change as the list shows it: the locale's date, without the time.
std::string ShownNoteDate(const vantor::dao::COleDateTime& date)
{
    // A null or invalid date leaves the date column blank.
    if (date.GetStatus() != vantor::dao::COleDateTime::valid)
        return {};
    // The date is rebuilt with a zero time, so that only the day is formatted.
    return FormatNoteDate(vantor::dao::COleDateTime(date.GetYear(), date.GetMonth(), date.GetDay(), 0, 0, 0));
}

// The kinds' run-time class information does not chain to CKVONote, so the C++ type decides.
const std::string* UserNotePartNumber(const CKVONote& note)
{
    // Section notes fail the cast and get no part number.
    const auto* user = dynamic_cast<const CKVOUserNote*>(&note);
    return user ? &user->m_partNo : nullptr;
}

} // namespace

std::array<int, 4> NotePrintColumns(int width)
{
    // Integer percentages truncate as the printout's offsets do.
    const long long w = width;
    // Width 500 gives 0, 150, 205 and 280.
    return {0, static_cast<int>(w * 30 / 100), static_cast<int>(w * 41 / 100), static_cast<int>(w * 56 / 100)};
}

std::string NotePartNumber(const std::string& partNo)
{
    std::string shown = partNo;
    const auto slash = shown.find('/');
    // "123/4" becomes "123", while "/12" keeps its leading slash and its whole text.
    if (slash != std::string::npos && slash > 0)
        shown.erase(slash);
    FormatPartNumber(shown);
    return shown;
}

std::string PrintedNoteDate(const vantor::dao::COleDateTime& date)
{
    return date.Format("%d/%m/%Y");
}

CKVONote* CKVONoteCtrl::Note(int index) const
{
    // An item whose data is not a note yields null, which the callers treat as an empty item.
    return dynamic_cast<CKVONote*>(ItemData(index));
}

int CKVONoteCtrl::MeasureItemHeight(int index)
{
    const CKVONote* note = Note(index);
    if (!note)
        return kFirstLineHeight;
    const TextBox box{nullptr, viewport()};
    // t is one line's height in the normal font, measured on kAlphabet without a painter.
    const int t = box.height(NormalFont(), QString::fromLatin1(kAlphabet));
    int h = t;
    if (!note->m_text.empty())
        h += box.wrapped(NormalFont(), GetColumnLeft(3) + 1, 0, GetColumnLeft(4) - 2, ListText(note->m_text));
    // A line of 16 with 48 of wrapped text gives max(64, kFirstLineHeight) + 2, capped at
    // kMaxItemHeight.
    return std::min(std::max(h, kFirstLineHeight) + 2, kMaxItemHeight);
}

void CKVONoteCtrl::DisplayItem(QPainter& painter, int index, const QRect& rect, const QColor& text, const QColor& back)
{
    // The background is filled before the null check, so an item without a note is still cleared.
    painter.fillRect(rect, back);
    painter.setPen(text);
    const CKVONote* note = Note(index);
    if (!note)
        return;
    const int top = rect.top() + 3;
    const TextBox box{&painter, viewport()};
    auto left = [&](int c) { return rect.left() + GetColumnLeft(c) + 1; };
    auto right = [&](int c) { return rect.left() + GetColumnLeft(c + 1) - 2; };

    // Each one-line text is bounded by its column's right edge, two pixels short of the next
    // column.
    box.line(NormalFont(), left(0), top, right(0), ListText(note->m_location));
    if (const std::string* partNo = UserNotePartNumber(*note)) {
        // The part number is then drawn from the left edge and with the text that DrawXMarker
        // returns.
        const MarkedPartNumber shown = DrawXMarker(&painter, ListText(NotePartNumber(*partNo)), left(1), top, 7);
        box.line(NormalFont(), shown.left, top, right(1), shown.text);
    }
    box.line(NormalFont(), left(2), top, right(2), ListText(ShownNoteDate(note->m_lastChanged)));
    box.wrapped(NormalFont(), left(3), top, right(3), ListText(note->m_text));
}

void CKVONoteCtrl::SelectAllItems()
{
    // Clears the selection rather than selecting anything; nothing happens without a selection
    // model.
    if (selectionModel())
        selectionModel()->clearSelection();
}

int CKVONoteCtrl::DrawItemContent(QPainter& painter, const CKVONote* note, const QRect& rect, bool measureOnly)
{
    // The painter's device still supplies the font metrics when nothing is drawn.
    const TextBox box{measureOnly ? nullptr : &painter, painter.device()};
    const QFont font = painter.font();
    const int lineHeight = box.height(font, QString::fromLatin1(kAlphabet));
    // A missing note still takes one line in the printout.
    if (!note)
        return lineHeight;
    const std::array<int, 4> columns = NotePrintColumns(rect.width());
    auto left = [&](int c) { return rect.left() + columns[static_cast<std::size_t>(c)]; };
    const int top = rect.top();

    box.line(font, left(0), top, left(1), ListText(note->m_location));
    if (const std::string* partNo = UserNotePartNumber(*note)) {
        const MarkedPartNumber shown = DrawXMarker(box.painter, ListText(NotePartNumber(*partNo)), left(1), top, 7);
        box.line(font, shown.left, top, left(2), shown.text);
    }
    box.line(font, left(2), top, left(3), ListText(PrintedNoteDate(note->m_lastChanged)));
    // QRect::right is left + width - 1, so the text may use the rectangle's full width.
    const int textHeight = box.wrapped(font, left(3), top, rect.right() + 1, ListText(note->m_text));
    // Empty text still returns one line's height.
    return std::max(textHeight, lineHeight);
}

void CKVONoteCtrl::OnCheckChange(int index, bool checked)
{
    SetCheck(index, checked);
    // The owner gets the current index, not the index that was toggled.
    emit checkChanged(GetCurrentIndex());
}

void CKVONoteCtrl::keyPressEvent(QKeyEvent* event)
{
    const int current = GetCurrentIndex();
    // Without a current item, space falls through to the base class like any other key.
    if (event->key() == Qt::Key_Space && current >= 0) {
        OnCheckChange(current, !GetCheck(current));
        event->accept();
        return;
    }
    CKVOListCtrlBase::keyPressEvent(event);
}

} // namespace kvo::ui
