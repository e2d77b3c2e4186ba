#include "pages/button_column_layout.h"

#include "pages/kvo_page.h"

#include <QWidget>

namespace kvo::ui {

namespace {

// The gaps the templates leave: the column 12 pixels from the right edge, the list 8 from the
// right and the bottom edges.
constexpr int kColumnGap = 12;
constexpr int kListGap = 8;

} // namespace

void ButtonColumnLayout::resize(const CKVOPage& page, QWidget* list, QSize size)
{
    if (!list || size.isEmpty() || m_buttonIds.empty())
        return;
    if (m_buttonRects.empty()) {
        for (int id : m_buttonIds)
            if (QWidget* w = page.GetDlgItem(id))
                m_buttonRects.emplace_back(w, w->geometry());
        m_listRect = list->geometry();
    }
    const QWidget* first = page.GetDlgItem(m_buttonIds.front());
    const int x = size.width() - kColumnGap - (first ? first->width() : 0);
    for (const auto& [widget, rect] : m_buttonRects)
        widget->move(x, rect.top());
    list->setGeometry(m_listRect.left(), m_listRect.top(), size.width() - kListGap,
                      size.height() - m_listRect.top() - kListGap);
}

} // namespace kvo::ui
