// The administration page's note list: one item per dealer note (a section note or a user note on
// a part number) with its location, part number, date and word-wrapped text, measured to the
// text's height, without check boxes or tool tips, and the notes' printout.
#pragma once

#include "lists/list_ctrl_base.h"

#include <array>
#include <string>

namespace vantor::dao {
class COleDateTime;
} // namespace vantor::dao

namespace kvo {
class CKVONote;
} // namespace kvo

namespace kvo::ui {

// The left offsets of the printed note's four columns in a rectangle `width` units wide: 0, 30, 41
// and 56 % of it, each truncated to whole units.
std::array<int, 4> NotePrintColumns(int width);

// The user note's part number as the note list shows it: cut before the first "/" unless that is
// its first character, then formatted for display (the "X" is left for the marker).
std::string NotePartNumber(const std::string& partNo);

// The printed date of last change, "%d/%m/%Y"; empty for a null or invalid date.
std::string PrintedNoteDate(const vantor::dao::COleDateTime& date);

class CKVONoteCtrl : public CKVOListCtrlBase {
    Q_OBJECT
public:
    using CKVOListCtrlBase::CKVOListCtrlBase;

    CKVONote* Note(int index) const;

    // 25 without a note; else max(t + the wrapped text's height in column 3, 25) + 2, t being the
    // height of one line of the normal font.
    int MeasureItemHeight(int index) override;
    void DisplayItem(QPainter& painter, int index, const QRect& rect, const QColor& text, const QColor& back) override;
    void AddContextMenuItems(QMenu&, int) override {}
    // Deselects every item (before the context menu).
    void SelectAllItems() override;

    // The printed note: location, part number, date "%d/%m/%Y" and wrapped text at 0, 30, 41 and
    // 56 % of the rectangle's width in the painter's font. Draws nothing when `measureOnly`.
    // Returns the larger of the text's height and one line's.
    int DrawItemContent(QPainter& painter, const CKVONote* note, const QRect& rect, bool measureOnly);

protected:
    // Notifies the owner with the current selection.
    void OnCheckChange(int index, bool checked) override;
    // The space key toggles the current item's (undrawn) check box, as in every check list.
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace kvo::ui
