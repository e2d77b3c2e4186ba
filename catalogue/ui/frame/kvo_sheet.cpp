#include "frame/kvo_sheet.h"

#include <QLayout>

namespace kvo::ui {

CKVOSheet::CKVOSheet(QWidget* parent) : PropertySheet(parent)
{
    setWindowTitle("KVO");
}

void CKVOSheet::ResizePages()
{
    // The tabs and the page stack fill the sheet 4 pixels in from its edges.
    if (QLayout* box = layout()) {
        box->setContentsMargins(4, 4, 4, 4);
        box->activate();
    }
}

void CKVOSheet::resizeEvent(QResizeEvent* event)
{
    PropertySheet::resizeEvent(event);
    ResizePages();
}

} // namespace kvo::ui
