// Mouse and keyboard input of every widget: the busy cursor, presses outside the modal widget,
// dragging a movable widget (with its drag rectangle on the parent), passing events on to the parent
// and to the manager, and keyboard shortcuts.
#include "viewer/widgets/widget.h"

#include "viewer/widgets/widget_window.h"

#include <QPainter>
#include <QWidget>

#include <algorithm>

namespace vantor::viewer {

namespace {

// Process-wide: the next key code with a nonzero low byte is swallowed (after a shortcut whose low
// byte was zero, as a key's down and character codes come in pairs).
bool g_swallowNextKey = false;

} // namespace

// The drag rectangle: a frame of the drag-rectangle border size drawn over the parent's client in a
// halftone pattern, by a transparent overlay (nothing draws outside a paint event).
class DragOverlay : public QWidget {
public:
    // Covers the whole parent rect, so a frame anywhere on the parent can show, and is raised
    // above the parent's other children. Mouse events pass through it, so moves and the release
    // keep reaching the dragged widget. The size is taken once here, when the overlay is built.
    explicit DragOverlay(QWidget* parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        if (parent)
            setGeometry(parent->rect());
        raise();
        show();
    }
    void setFrame(const QRect& frame)
    {
        m_frame = frame;
        update();
    }

protected:
    // The four bars do not overlap. Top and bottom span the full width; the sides fill the height
    // between them. Example: frame (10,20) 100x50 with border 3 gives a top bar at y 20–22 and a
    // bottom bar at y 67–69, because r.bottom() is 69. The sides are at x 10–12 and 107–109, from
    // y 23 and 44 high.
    void paintEvent(QPaintEvent*) override
    {
        if (m_frame.isEmpty())
            return;
        QPainter p(this);
        const QBrush halftone(Qt::black, Qt::Dense4Pattern);
        const gdi::Size border = dragBorderSize();
        const QRect r = m_frame;
        p.fillRect(QRect(r.left(), r.top(), r.width(), border.cy), halftone);
        p.fillRect(QRect(r.left(), r.bottom() - border.cy + 1, r.width(), border.cy), halftone);
        p.fillRect(QRect(r.left(), r.top() + border.cy, border.cx, r.height() - 2 * border.cy), halftone);
        p.fillRect(QRect(r.right() - border.cx + 1, r.top() + border.cy, border.cx, r.height() - 2 * border.cy),
                   halftone);
    }

private:
    QRect m_frame;
};

gdi::Size dragBorderSize()
{
    return gdi::Size{3, 3};
}

// Client coordinates start inside the frame, so the frame width is added as well as the window's
// position in the parent. Example: window at (40,30), frame width 2, point (5,5) gives (47,37).
QPoint GW_CWidget::toParentClient(QPoint p) const
{
    if (!m_window)
        return p;
    const int fw = word32(m_words[attr::kFrameWidth]);
    return p + m_window->pos() + QPoint(fw, fw);
}

// The cursor is refreshed before the check, so the busy cursor shows even while the input is
// dropped. Only effective busy mode 3 blocks mouse input.
bool GW_CWidget::inputBlocked()
{
    UpdateCursor();
    return effectiveBusyMode() == 3;
}

// The point goes through screen coordinates because the modal widget need not be an ancestor of
// this one. There is no blocking when there is no live modal widget or either window is missing.
bool GW_CWidget::outsideModal(QPoint p)
{
    GW_CWidget* root = GetRoot();
    GW_CWidget* modal = (root && isLive(root->m_modal)) ? root->m_modal : nullptr;
    if (!modal || !modal->m_window || !m_window)
        return false;
    const QPoint global = client()->mapToGlobal(p);
    const QPoint inModal = modal->client()->mapFromGlobal(global);
    // The modal widget's client or any of its children (hidden and disabled ones too).
    if (modal->client()->rect().contains(inModal))
        return false;
    for (GW_CWidget* child : modal->m_children) {
        if (isLive(child) && child->m_window && child->m_window->geometry().contains(inModal))
            return false;
    }
    return true;
}

// A press outside the modal widget only sounds tone 2. A press on a movable widget only starts a
// drag; its click handlers run at release time. Every branch that gets to the end still passes the
// press to the parent.
void GW_CWidget::mousePress(int x, int y)
{
    if (inputBlocked())
        return;
    const QPoint p(x, y);
    if (outsideModal(p)) {
        PlayTone(2);
    } else if (flags() & flag::kMovable) {
        m_drag = DragState{};
        m_drag.dragging = true;
        m_drag.start = p;
        // The drag shift is measured in screen coordinates, from this point.
        m_drag.startScreen = m_window ? client()->mapToGlobal(p) : p;
        int w = 0;
        int h = 0;
        // The resolved width and height are written back in pixel units.
        if (Resolve(geo::kWidth, &w, geo::kPixels))
            SetGeometry(geo::kWidth, w, geo::kPixels);
        if (Resolve(geo::kHeight, &h, geo::kPixels))
            SetGeometry(geo::kHeight, h, geo::kPixels);
        m_drag.captured = true;
    } else {
        // HitTest may end with this widget destroyed. The check then returns without calling
        // OnButtonDown or passing the press on.
        m_textRuns.HitTest(x, y);
        if (!isLive(this))
            return;
        OnButtonDown(x, y);
    }
    passToParent(p, &GW_CWidget::mousePress);
}

void GW_CWidget::mouseMove(int x, int y)
{
    if (inputBlocked())
        return;
    const QPoint p(x, y);
    // Any move away from the press point marks the drag as moved, even if the pointer comes back.
    // The overlay is made on the first move. Example: press at screen (200,100), pointer now at
    // (215,90), window geometry (40,30) 60x20 gives frame (55,20) 60x20.
    if (m_drag.dragging) {
        if (p != m_drag.start)
            m_drag.moved = true;
        const QPoint global = client()->mapToGlobal(p);
        const QPoint shift = global - m_drag.startScreen;
        m_drag.rect = m_window->geometry().translated(shift);
        if (m_parent && m_parent->m_window) {
            if (!m_dragOverlay)
                m_dragOverlay = new DragOverlay(m_parent->client());
            if (auto* overlay = static_cast<DragOverlay*>(m_dragOverlay.data()))
                overlay->setFrame(m_drag.rect);
        }
        m_drag.drawn = true;
    } else {
        OnPointerMove(x, y);
    }
    passToParent(p, &GW_CWidget::mouseMove);
}

void GW_CWidget::mouseRelease(int x, int y)
{
    // This also returns when the widget's own busy mode is 3, whatever the effective mode is.
    if (inputBlocked() || m_busyMode == 3)
        return;
    const QPoint p(x, y);
    if (m_drag.dragging) {
        // The drag state is copied and reset before any handler runs, so the handlers below see no
        // drag in progress.
        DragState drag = m_drag;
        m_drag = DragState{};
        delete m_dragOverlay.data(); // erases the drag rectangle
        // An unmoved drag is a click. OnButtonDown runs here because the press on a movable widget
        // skipped it.
        if (drag.moved) {
            gdi::Point shift{0, 0};
            const QPoint global = client()->mapToGlobal(p);
            shift.x = global.x() - drag.startScreen.x();
            shift.y = global.y() - drag.startScreen.y();
            GW_CWidget* manager = valuePtr<GW_CWidget>(m_words[attr::kManager]);
            if (manager && manager != this && isLive(manager))
                manager->DeviceToPicture(shift);
            int left = 0;
            int top = 0;
            Resolve(geo::kLeft, &left, geo::kPixels);
            Resolve(geo::kTop, &top, geo::kPixels);
            // The new position is clamped to the parent's drag bounds. Example: left 50, shift 30
            // and max.x 70 give x 70.
            gdi::Point position{left + shift.x, top + shift.y};
            if (m_parent && isLive(m_parent)) {
                gdi::Point min{0, 0};
                gdi::Point max{0, 0};
                m_parent->GetDragBounds(&min, &max);
                position.x = std::min(std::max(position.x, min.x), max.x);
                position.y = std::min(std::max(position.y, min.y), max.y);
            }
            SetGeometry(geo::kLeft, position.x, geo::kPixels);
            SetGeometry(geo::kTop, position.y, geo::kPixels);
            Relayout(1);
            FireCallbacks(reason::kMoved, &position);
        } else {
            OnButtonDown(x, y);
            if (isLive(this))
                OnButtonUp(x, y);
        }
    } else {
        OnButtonUp(x, y);
    }
    if (isLive(this))
        passToParent(p, &GW_CWidget::mouseRelease);
}

void GW_CWidget::mouseDoubleClick(int x, int y)
{
    // The widget windows' class asks for no double clicks: the second press of a double click
    // arrives as a plain press (OnDoubleClick stays for callers that report reason 12 themselves).
    mousePress(x, y);
}

// This runs only when the pass-to-parent attribute is nonzero. The parent handles the point in its
// own client coordinates, and it may pass the event on upward in turn.
void GW_CWidget::passToParent(QPoint p, void (GW_CWidget::*handler)(int, int))
{
    if (!isLive(this) || word32(m_words[attr::kPassToParent]) == 0 || !m_parent || !isLive(m_parent))
        return;
    const QPoint q = toParentClient(p);
    (m_parent->*handler)(q.x(), q.y());
}

// The walk goes up from this widget to the first viewer or manager, stopping at a type-0 widget.
// The result is cached in kManager for OnPointerMove and mouseRelease. The press point is offset
// by the widget's top-left in device units. This returns false when the widget is itself that
// viewer or manager.
bool GW_CWidget::overlayManagerPoint(int& x, int& y, GW_CWidget*& manager)
{
    manager = nullptr;
    if (m_words[attr::kOverlay] == 0)
        return false;
    GW_CWidget* found = nullptr;
    for (GW_CWidget* w = this; w; w = w->m_parent) {
        if (w->m_type == wtype::kViewer || w->m_type == wtype::kManager) {
            found = w;
            break;
        }
        if (w->m_type == 0)
            break;
    }
    m_words[attr::kManager] = ptrValue(found);
    if (!found || found == this)
        return false;
    int left = 0;
    int top = 0;
    Resolve(geo::kLeft, &left, geo::kPixels);
    Resolve(geo::kTop, &top, geo::kPixels);
    gdi::Rect r{left, top, left, top};
    found->PictureToDevice(r);
    x += r.left;
    y += r.top;
    manager = found;
    return true;
}

void GW_CWidget::OnButtonDown(int x, int y)
{
    GW_CWidget* manager = nullptr;
    if (overlayManagerPoint(x, y, manager))
        manager->OnButtonDown(x, y);
}

void GW_CWidget::OnButtonUp(int x, int y)
{
    GW_CWidget* manager = nullptr;
    if (overlayManagerPoint(x, y, manager))
        manager->OnButtonUp(x, y);
}

void GW_CWidget::OnPointerMove(int x, int y)
{
    // Uses the manager cached by an earlier overlayManagerPoint call and does not walk the tree
    // again.
    GW_CWidget* manager = valuePtr<GW_CWidget>(m_words[attr::kManager]);
    if (m_words[attr::kOverlay] != 0 && manager && manager != this && isLive(manager))
        manager->OnPointerMove(x, y);
}

void GW_CWidget::OnRightButtonUp(int, int) {}

// An invisible widget skips its whole subtree. Children are searched depth-first over a copy of
// the list, and the first one that returns 1 wins. After a matching shortcut whose code has a zero
// low byte, the next code with a nonzero low byte is swallowed. Example: shortcut 0x4100 matches,
// then 0x4141 returns 1 without being dispatched.
int GW_CWidget::HandleKey(int code)
{
    const bool lowByte = (code & 0xFF) != 0;
    if (lowByte && g_swallowNextKey) {
        g_swallowNextKey = false;
        return 1;
    }
    if (!visible())
        return 0;
    if (code == word32(m_words[attr::kShortcut])) {
        OnButtonDown(0, 0);
        if (isLive(this))
            OnButtonUp(0, 0);
        g_swallowNextKey = !lowByte;
        return 1;
    }
    const std::vector<GW_CWidget*> children = m_children;
    for (GW_CWidget* child : children) {
        if (isLive(child) && child->HandleKey(code) == 1)
            return 1;
    }
    // An unhandled code with a zero low byte cancels any pending swallow.
    if (!lowByte)
        g_swallowNextKey = false;
    return 0;
}

} // namespace vantor::viewer
