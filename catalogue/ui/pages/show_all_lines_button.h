// The illustration page's button that shows every line of the section.
#pragma once

#include <QPushButton>

#include <functional>

namespace kvo::ui {

// The button that switches the vehicle filter off and shows every line of the section. A press is
// handled by the button alone (no click reaches the page).
class CShowAllLinesButton : public QPushButton {
    Q_OBJECT
public:
    CShowAllLinesButton(QWidget* parent, std::function<void()> onPress);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    std::function<void()> m_onPress;
};

} // namespace kvo::ui
