// The pick list's control: single-line part lines (part number, description, order quantity,
// text, price) without check boxes, 25 pixels per item. The part list's control builds on it.
#pragma once

#include "lists/list_ctrl.h"

namespace kvo::ui {

inline constexpr int kIdGotoSection = 32786;
inline constexpr int kIdPickEditText = 7021;

class CKVOPickCtrl : public CKVOListCtrl {
    Q_OBJECT
public:
    using CKVOListCtrl::CKVOListCtrl;

    bool DrawsCheckBox() const override { return false; }
    int MeasureItemHeight(int) override { return kFirstLineHeight; }
    void SetItemHeight(int index) override;
    void DisplayItem(QPainter& painter, int index, const QRect& rect, const QColor& text, const QColor& back) override;
    void AddContextMenuItems(QMenu& menu, int index) override;
    bool HasNoButton(int) const override { return false; }
    QString GetToolTipText(int index) const override;
    // Quantity keys on the current item, checked or not.
    int CharToItem(char key) override;

signals:
    // A command to the application's main window (ID_GOTO_SECTION on a double click).
    void commandToMainWindow(int id);

protected:
    void OnCheckChange(int, bool) override {}
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    // Fills the item, sets the text colour and returns the text top (3 pixels down).
    int BeginSingleLine(QPainter& painter, const QRect& rect, const QColor& text, const QColor& back) const;
};

} // namespace kvo::ui
