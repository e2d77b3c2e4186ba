// The toolbar's tool-tip window: a frameless, always-on-top window with one label on the system's
// tool-tip colour, placed by the toolbar next to the button under the mouse. It also shows the error
// handler's short notices.
#pragma once

#include "toolbar/window/bar_geometry.h"

#include <QWidget>

#include <string>

class QLabel;

namespace wexo {

class ToolTipWindow final : public QWidget {
public:
    // The font: the system's general font at 10 points on a double-byte code page, else 8.
    explicit ToolTipWindow(bool doubleByte);

    // Shows `tip` centred on mx below the thing at top my with height mh (twips); the same text
    // as the last one changes nothing. Does not show or hide the window.
    void SizeTip(const std::string& tip, double mx, double my, double mh, const ScreenMetrics& screen);
    // A notice across the top of the screen, shown at once.
    void showNotice(const std::string& text, const ScreenMetrics& screen);
    void hideIfVisible();
    QString labelText() const;

    // The text the window shows now; cleared so that the next tip is sized anew.
    std::string PrevTip;

private:
    QLabel* m_label;
};

} // namespace wexo
