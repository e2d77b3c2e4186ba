// The illustration page's tab bar, with a mark per tab.
#pragma once

#include <QTabBar>

#include <array>

namespace kvo::ui {

// Colours of a marked tab.
inline constexpr unsigned kMarkedTabFill = 0x80FF80, kMarkedTabText = 0x004000;

// A tab bar with a mark per tab: a marked tab is filled light green and its text drawn dark green.
class CMarkedTabCtrl : public QTabBar {
    Q_OBJECT
public:
    explicit CMarkedTabCtrl(QWidget* parent = nullptr);
    // Stores the mark; a change redraws the bar.
    void SetTabMark(int index, bool marked);
    bool TabMark(int index) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::array<bool, 16> m_marks{};
};

} // namespace kvo::ui
