#include "viewer/lumen/property_page.h"

#include <QLabel>
#include <QWidget>

namespace vantor::viewer {

QWidget* LumenPropertyPage::createWindow(QWidget* parent, const QRect& rect, int)
{
    auto* page = new QWidget(parent);
    page->setWindowTitle("General");
    // Dialog units of the dialog font (a base of 6 x 13 pixels): x / 4 and y / 8 base units.
    page->resize(kWidthUnits * 6 / 4, (kHeightUnits * 13 + 7) / 8);
    if (!rect.isEmpty())
        page->move(rect.topLeft());
    auto* text = new QLabel(QString::fromStdString(m_text), page);
    text->move(12, 12);
    return page;
}

} // namespace vantor::viewer
