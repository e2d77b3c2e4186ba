// The strip of buttons: one widget that draws every cell and owns every mouse event on it, so that a
// press anywhere can become a drag, a release a click, and the cell under the mouse is found by the
// sum of the cells' widths.
#pragma once

#include "toolbar/core/toolbar.h"

#include <QPixmap>
#include <QWidget>

#include <map>
#include <string>
#include <vector>

namespace wexo {

// Receives the strip's mouse events with the cursor's place on the screen (and, for a press, in
// the strip's window).
class StripListener {
public:
    virtual ~StripListener() = default;
    virtual void stripPressed(Qt::MouseButton button, QPoint global, QPoint inWindow) = 0;
    virtual void stripMoved(Qt::MouseButtons buttons, QPoint global) = 0;
    virtual void stripReleased(Qt::MouseButton button, QPoint global) = 0;
    // A press on the drop-down cell's arrow.
    virtual void dropDownOpened(int cellLeft, int cellBottom) = 0;
};

class ToolbarStrip final : public QWidget {
public:
    ToolbarStrip(StripListener& listener, QWidget* parent);

    // The cells, their pictures by key and the size of a picture; resizes the strip.
    void setCells(std::vector<BarButton> buttons, std::map<std::string, QPixmap> pictures, int iconSize);
    // The program shown pressed ("" for none).
    void setCurrent(const std::string& key);
    const std::vector<BarButton>& cells() const { return m_buttons; }
    const std::string& current() const { return m_current; }
    // The rectangle of cell `index` in strip pixels.
    QRect cellRect(int index) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    StripListener& m_listener;
    std::vector<BarButton> m_buttons;
    std::map<std::string, QPixmap> m_pictures;
    std::string m_current;
    int m_iconSize = 32;
};

} // namespace wexo
