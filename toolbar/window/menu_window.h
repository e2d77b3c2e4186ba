// The "Wexo" window: the toolbar's entry in the taskbar while it is minimised. It is hidden while the
// bar shows; minimising the bar shows it minimised, restoring it brings the bar back, and closing it
// closes the toolbar.
#pragma once

#include <QWidget>

namespace wexo {

class ToolbarWindow;

class MenuWindow final : public QWidget {
public:
    explicit MenuWindow(ToolbarWindow& bar);

    // Gives it the bar's rectangle without running its own resize rules.
    void followBar(const QRect& rect);

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    ToolbarWindow& m_bar;
    // Set while it moves itself, so that its own move is not taken for a restore.
    bool m_guard = false;
};

} // namespace wexo
