// The part list's control: single-line part lines (part number, description with its
// supplementary description, usage), drawn as the pick list draws them, without quantity keys.
#pragma once

#include "lists/pick_ctrl.h"

namespace kvo::ui {

class CKVOPartCtrl : public CKVOPickCtrl {
    Q_OBJECT
public:
    using CKVOPickCtrl::CKVOPickCtrl;

    void DisplayItem(QPainter& painter, int index, const QRect& rect, const QColor& text, const QColor& back) override;
    int CharToItem(char) override { return -1; }

protected:
    // Draws the part line into `rect`: its first column begins at `rect`'s left edge (which a
    // subclass may indent), the others at their header columns counted from `columnOrigin`, the
    // item's own left edge, so that each stays under its heading.
    void DisplayPartLine(QPainter& painter, int index, const QRect& rect, int columnOrigin, const QColor& text,
                         const QColor& back);
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

} // namespace kvo::ui
