// CActiveCGM: the window object that hosts the CGM control (class id
// {F5D98C43-DB16-11CF-8ECA-0000C0FD59C7}) as a child window, passes command strings to its
// MLCommand, watches the mouse messages that reach the control's window and draws the overview's
// drag box over it.
//
// The control's window is watched through an event filter that sees every event before the
// control does and never swallows one. Every command posts kRedrawBox to this object; the box is
// drawn from state (set and not empty) by a transparent layer over the control's window, so that
// it shows whatever the number of redraws.
#pragma once

#include "gdi/gdi_types.h"
#include "ocx/host_site.h"

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QRect>

#include <functional>
#include <string>

class QWidget;

namespace vantor::viewer {

class CActiveCGM : public QObject {
public:
    static constexpr const char* kClassId = "{F5D98C43-DB16-11CF-8ECA-0000C0FD59C7}";
    static constexpr std::int32_t kMLCommand = 4;
    static constexpr std::int32_t kButton1PressGroup = 0x11;
    static constexpr QEvent::Type kRedrawBox = QEvent::Type(QEvent::User + 0x55F);
    // The mouse callback: (down, point). A press gives (1, the press point), a move with the button
    // down (the button-down flag, the point), a release (0, the movement since the press).
    using MouseCallback = std::function<void(int down, gdi::Point point)>;
    using GroupPressHandler = std::function<void(const std::string& group)>;

    CActiveCGM();
    ~CActiveCGM() override;

    // Redraws the parent at once, then creates the control by its class id as a child window of
    // `parent` at `rect` with the control id. False when the control cannot be made.
    bool Create(const std::string& className, const std::string& windowName, const QRect& rect, QWidget* parent,
                int id);
    // "closesheet -a"; then, when the file's status can be read, "openfile -f " + path.
    void OpenFile(const std::string& path);
    // One MLCommand call; "" when there is no control. Posts kRedrawBox.
    std::string Command(const std::string& text);
    void SetCallback(MouseCallback callback) { m_callback = std::move(callback); }
    // The control's button1pressgroup event (button, group, info, more info): the group text.
    void SetGroupPressHandler(GroupPressHandler handler) { m_groupPress = std::move(handler); }
    // Keeps the pointer (a rectangle owned by the caller, or null) and draws the box at once.
    void SetDragBox(gdi::Rect* box);
    // Moves the window to (0, 0) with its current size.
    void ResetWindowPosition();

    QWidget* window() const { return m_window.data(); }
    ocx::HostSite& site() { return m_site; }
    const std::string& className() const { return m_className; }
    gdi::Point pressPoint() const { return {m_pressX, m_pressY}; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    class BoxLayer;
    void FilterMessage(QEvent* event);
    void ToggleDragBox();
    void postRedraw();

    std::string m_className;
    MouseCallback m_callback;
    GroupPressHandler m_groupPress;
    int m_pressX = -1;
    int m_pressY = -1;
    int m_buttonDown = 0;
    bool m_inCallback = false;
    gdi::Rect* m_dragBox = nullptr;
    // Dragging the box: the press point and the box at the press.
    bool m_boxCaptured = false;
    gdi::Point m_boxPress;
    gdi::Rect m_boxAtPress;

    ocx::HostSite m_site;
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_boxLayer;
};

} // namespace vantor::viewer
