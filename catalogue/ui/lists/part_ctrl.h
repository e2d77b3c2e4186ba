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
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

} // namespace kvo::ui
