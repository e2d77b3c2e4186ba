/*
 * Hosts a CGM control in a Qt object. Create makes the control through the site and passes its
 * group-press event to a callback. It also puts a mouse-transparent overlay and an event filter on
 * the control's window. The filter looks at mouse, paint and resize events but never consumes
 * them. While a drag box is set, left-button drags move the box; otherwise presses, moves and
 * releases go to the mouse callback. Box redraws are posted as a custom event, so they happen
 * after the control has painted.
 */
#include "viewer/active_cgm.h"

#include "path/path.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

#include <cstdio>

namespace vantor::viewer {

using com::Variant;

// The drag box over the control's window: a 3-pixel halftone frame, drawn while the box is set and
// not empty. It lets every mouse event through to the control's window below it.
class CActiveCGM::BoxLayer final : public QWidget {
public:
    // The layer is a child of the control's window and covers its whole rect, so the box draws
    // over the control while clicks pass through to it.
    BoxLayer(CActiveCGM& owner, QWidget* parent) : QWidget(parent), m_owner(owner)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Without a system background, the layer leaves the control's picture beneath it showing.
        setAttribute(Qt::WA_NoSystemBackground);
        setGeometry(parent->rect());
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const gdi::Rect* box = m_owner.m_dragBox;
        if (!box || box->isEmpty())
            return;
        constexpr int border = 3;
        // Normalizing first gives a box dragged up or left a positive width and height.
        const QRect r = box->normalized().toQRect();
        const QBrush halftone(Qt::black, Qt::Dense4Pattern);
        QPainter p(this);
        // Four 3-pixel strips lie inside the edges; for a box spanning x 10 to 109, the right
        // strip covers x 107 to 109.
        p.fillRect(QRect(r.left(), r.top(), r.width(), border), halftone);
        p.fillRect(QRect(r.left(), r.bottom() - border + 1, r.width(), border), halftone);
        p.fillRect(QRect(r.left(), r.top(), border, r.height()), halftone);
        p.fillRect(QRect(r.right() - border + 1, r.top(), border, r.height()), halftone);
    }

private:
    CActiveCGM& m_owner;
};

CActiveCGM::CActiveCGM() = default;

CActiveCGM::~CActiveCGM()
{
    // The filter is removed only while m_window still gives a window.
    if (QWidget* window = m_window.data())
        window->removeEventFilter(this);
    delete m_boxLayer.data();
    m_site.destroy();
}

bool CActiveCGM::Create(const std::string& className, const std::string& windowName, const QRect& rect, QWidget* parent,
                        int id)
{
    m_className = className;
    if (parent)
        parent->repaint();
    std::string error;
    if (com::failed(m_site.create(kClassId, parent, rect, id, &error))) {
        std::fprintf(stderr, "CGM control not made: %s\n", error.c_str());
        return false;
    }
    QWidget* window = m_site.widget();
    m_window = window;
    // The second argument is taken as the group name; events with fewer than two arguments are
    // ignored.
    m_site.onEvent(kButton1PressGroup, [this](std::span<const Variant> args) {
        if (m_groupPress && args.size() >= 2)
            m_groupPress(args[1].bstr());
    });
    // Without a window, the control still counts as made, but no overlay or filter exists, so drag
    // boxes and mouse callbacks see nothing.
    if (!window)
        return true;
    window->setObjectName(QString::fromStdString(windowName));
    // A child window made later lies below its older siblings (the viewer's buttons stay on top).
    window->lower();
    auto* layer = new BoxLayer(*this, window);
    m_boxLayer = layer;
    layer->show();
    window->installEventFilter(this);
    return true;
}

void CActiveCGM::OpenFile(const std::string& path)
{
    // Every open first closes all sheets, so an empty or missing path leaves the control with
    // nothing open.
    Command("closesheet -a");
    if (!path.empty() && pathExists(path))
        Command("openfile -f " + path);
}

// Gives the control's answer, or an empty string when there is no control or the call fails. After
// each call it posts a box redraw, since the control may have painted over the box.
std::string CActiveCGM::Command(const std::string& text)
{
    if (!m_site.control())
        return {};
    std::vector<Variant> args{Variant::fromBstr(text)};
    Variant result;
    std::string answer;
    if (com::succeeded(m_site.invoke(kMLCommand, ocx::InvokeKind::Method, args, &result)))
        answer = result.bstr();
    postRedraw();
    return answer;
}

void CActiveCGM::SetDragBox(gdi::Rect* box)
{
    m_dragBox = box;
    // A new box starts uncaptured, so moving it needs a fresh left press.
    m_boxCaptured = false;
    ToggleDragBox();
}

void CActiveCGM::ResetWindowPosition()
{
    if (QWidget* window = m_window.data()) {
        window->move(0, 0);
        window->repaint();
    }
}

void CActiveCGM::postRedraw()
{
    QCoreApplication::postEvent(this, new QEvent(kRedrawBox));
}

bool CActiveCGM::event(QEvent* event)
{
    if (event->type() == kRedrawBox) {
        ToggleDragBox();
        return true;
    }
    return QObject::event(event);
}

void CActiveCGM::ToggleDragBox()
{
    if (QWidget* layer = m_boxLayer.data())
        layer->update();
}

bool CActiveCGM::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window.data())
        FilterMessage(event);
    return false; // the control gets every message after the filter
}

void CActiveCGM::FilterMessage(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Resize:
        // The layer follows the window's size, so the box can be drawn anywhere over it.
        if (QWidget* layer = m_boxLayer.data())
            layer->setGeometry(layer->parentWidget() ? layer->parentWidget()->rect() : QRect());
        return;
    // The box is drawn later through the posted event, so it lands on top of the control's new
    // picture.
    case QEvent::Paint: postRedraw(); return;
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease: break;
    default: return;
    }
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const int x = int(mouse->position().x());
    const int y = int(mouse->position().y());
    const bool leftPress = event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton;
    const bool leftRelease = event->type() == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton;

    // While a non-empty box is set, mouse events only move the box and never reach the callback.
    if (m_dragBox && !m_dragBox->isEmpty()) {
        if (leftPress) {
            m_boxCaptured = true;
            m_boxPress = gdi::Point{x, y};
            m_boxAtPress = *m_dragBox;
        } else if (event->type() == QEvent::MouseMove && m_boxCaptured) {
            // Same size, no limits: the box follows the pointer from where it was at the press.
            *m_dragBox = m_boxAtPress.offset(x - m_boxPress.x, y - m_boxPress.y);
            ToggleDragBox();
        } else if (leftRelease) {
            m_boxCaptured = false;
        }
        return;
    }

    if (leftPress) {
        // A press while the callback runs is ignored, so the callback is never entered twice.
        if (m_inCallback)
            return;
        m_pressX = x;
        m_pressY = y;
        m_buttonDown = 1;
        if (m_callback) {
            m_inCallback = true;
            m_callback(1, gdi::Point{x, y});
            m_inCallback = false;
        }
    } else if (event->type() == QEvent::MouseMove && m_buttonDown != 0) {
        // If the left button is found up during a move, the drag ends here and the callback gets 0
        // instead of 1.
        if (!(mouse->buttons() & Qt::LeftButton))
            m_buttonDown = 0;
        if (m_callback)
            m_callback(m_buttonDown, gdi::Point{x, y});
        postRedraw();
    } else if (leftRelease && m_pressX != -1) {
        m_buttonDown = 0;
        const gdi::Point moved{x - m_pressX, y - m_pressY};
        m_pressX = m_pressY = -1;
        if (m_callback)
            m_callback(0, moved);
    }
}

} // namespace vantor::viewer
