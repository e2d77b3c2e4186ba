// The layout of a page whose buttons stand in a column at its right and whose list fills the rest
// (the administration and search pages): as the page is resized, the column keeps its distance from
// the right edge and the list takes the room left, below its place in the template.
#pragma once

#include <QRect>
#include <QSize>

#include <initializer_list>
#include <utility>
#include <vector>

class QWidget;

namespace kvo::ui {

class CKVOPage;

class ButtonColumnLayout {
public:
    // The column's buttons by control id; the first one's width sets the column's place.
    ButtonColumnLayout(std::initializer_list<int> buttonIds) : m_buttonIds(buttonIds) {}

    // Lays the page's buttons and list out for the page's new size. The template's places are
    // taken at the first call that finds the list, so they must not have moved before it.
    void resize(const CKVOPage& page, QWidget* list, QSize size);

private:
    std::vector<int> m_buttonIds;
    std::vector<std::pair<QWidget*, QRect>> m_buttonRects; // the template's places
    QRect m_listRect;
};

} // namespace kvo::ui
