// The view's sheet: the tabs of the six pages and the stack below them, filling the view.
#pragma once

#include "framework/property_sheet.h"

namespace kvo::ui {

// The view's sheet: pages laid out below the tabs, and the previous page recorded for the
// administration page's refusal.
class CKVOSheet : public PropertySheet {
    Q_OBJECT
public:
    explicit CKVOSheet(QWidget* parent = nullptr);
    // Fits the tabs and the current page to the sheet (4 pixels in from its edges).
    void ResizePages();

protected:
    void resizeEvent(QResizeEvent* event) override;
};

} // namespace kvo::ui
