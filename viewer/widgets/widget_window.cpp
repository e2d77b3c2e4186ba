// The Qt side of a widget: the outer and client windows, and the GW_CWidget operations that make,
// place, show, close and destroy them.
#include "viewer/widgets/widget_window.h"

#include "viewer/widgets/widget.h"
#include "viewer/widgets/widget_set.h"

#include "gdi/dc.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QCoreApplication>
#include <QEvent>

#include <algorithm>
#include <QPainter>

namespace vantor::viewer {

namespace {
const QEvent::Type kCloseRequestEvent = QEvent::Type(QEvent::registerEventType());
} // namespace

WidgetWindow::WidgetWindow(GW_CWidget* widget, QWidget* parent)
    : QWidget(parent), m_widget(widget), m_client(new WidgetClient(widget, this))
{
    setAttribute(Qt::WA_NoSystemBackground);
    m_client->setGeometry(0, 0, width(), height());
}

WidgetWindow::~WidgetWindow()
{
    // The child windows go first, while this widget (their parent) still exists to hear of it; then
    // the widget learns that its own window is gone.
    GW_CWidget* widget = m_widget;
    m_widget = nullptr;
    const QObjectList kids = m_client->children();
    for (QObject* kid : kids) {
        if (auto* childWindow = qobject_cast<QWidget*>(kid))
            delete childWindow;
    }
    if (widget)
        widget->windowDestroyed();
}

void WidgetWindow::setFrameWidth(int width)
{
    m_frameWidth = width;
    m_client->setGeometry(width, width, std::max(0, this->width() - 2 * width),
                          std::max(0, this->height() - 2 * width));
}

void WidgetWindow::paintEvent(QPaintEvent*)
{
    if (!m_widget || m_frameWidth <= 0)
        return;
    QPainter painter(this);
    gdi::Dc dc(painter, gdi::screenMetrics());
    m_widget->DrawFrame(dc);
}

void WidgetWindow::closeEvent(QCloseEvent* event)
{
    // A close through Qt (a top-level root's window) is the widget's close request.
    event->ignore();
    if (m_widget)
        m_widget->CloseWidget(1);
}

WidgetClient::WidgetClient(GW_CWidget* widget, QWidget* parent) : QWidget(parent), m_widget(widget)
{
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
}

// Left-button events go to the widget; of the others only the right button's release does.
void WidgetClient::mousePressEvent(QMouseEvent* event)
{
    if (m_widget && event->button() == Qt::LeftButton)
        m_widget->mousePress(event->position().toPoint().x(), event->position().toPoint().y());
}

void WidgetClient::mouseMoveEvent(QMouseEvent* event)
{
    if (m_widget)
        m_widget->mouseMove(event->position().toPoint().x(), event->position().toPoint().y());
}

void WidgetClient::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_widget && event->button() == Qt::LeftButton)
        m_widget->mouseRelease(event->position().toPoint().x(), event->position().toPoint().y());
    else if (m_widget && event->button() == Qt::RightButton)
        m_widget->OnRightButtonUp(event->position().toPoint().x(), event->position().toPoint().y());
}

void WidgetClient::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (m_widget && event->button() == Qt::LeftButton)
        m_widget->mouseDoubleClick(event->position().toPoint().x(), event->position().toPoint().y());
}

void WidgetClient::paintEvent(QPaintEvent*)
{
    if (!m_widget)
        return;
    QPainter painter(this);
    gdi::Dc dc(painter, gdi::screenMetrics());
    m_widget->EraseBackground(dc);
    m_widget->PaintContent(dc);
}

// --- The widget's window: creation, placing, showing, the resize rule, closing and destruction ---

void GW_CWidget::createWindow()
{
    if (m_window)
        return;
    QWidget* parentWindow = nullptr;
    if (m_parent) {
        parentWindow = m_parent->client();
        if (!parentWindow)
            return; // a child window needs its parent's: the widget stays without one
    } else {
        parentWindow = m_host;
    }
    // Shown at once only when left, top, width and height are all at least first-attachment firm.
    bool placed = true;
    for (int c : {geo::kLeft, geo::kTop, geo::kWidth, geo::kHeight}) {
        int v = 0;
        if (Resolve(c, &v, geo::kPixels) < geo::kFirstAttached)
            placed = false;
    }
    gdi::Rect rect;

    m_window = new WidgetWindow(this, parentWindow);
    if (flags() & flag::kNoBackground)
        m_window->setAttribute(Qt::WA_TranslucentBackground);
    m_window->setWindowTitle(QString::fromStdString(m_text));
    m_window->setFrameWidth(int(m_words[attr::kFrameWidth]));
    UpdateCursor();
    if (word32(m_words[attr::kEnabled]) != 0)
        m_window->setEnabled(true);
    if (GetWindowRectangle(&rect, 1) == 0) {
        placeWindow(rect);
        m_layoutDirty = false;
    }
    if (placed && visible()) {
        m_window->show();
        invalidateWindow(m_type != wtype::kNoSyncPaint);
    } else {
        m_window->hide();
    }
    m_words[attr::kUpdateCount] = 0;
}

void GW_CWidget::placeWindow(const gdi::Rect& rect)
{
    if (!m_window)
        return;
    const int w = std::max(0, rect.right - rect.left);
    const int h = std::max(0, rect.bottom - rect.top);
    m_window->setGeometry(rect.left, rect.top, w, h);
    m_window->setFrameWidth(int(m_words[attr::kFrameWidth]));
    if (w != m_notifiedWidth || h != m_notifiedHeight) {
        m_notifiedWidth = w;
        m_notifiedHeight = h;
        onWindowResized(w, h);
    }
}

void GW_CWidget::applyWindowVisibility()
{
    if (m_window)
        m_window->setVisible(visible());
}

void GW_CWidget::invalidateWindow(bool erase)
{
    (void)erase; // Qt repaints the whole widget, background first, on every update
    if (m_window) {
        m_window->update();
        m_window->clientArea()->update();
    }
}

void GW_CWidget::InvalidateTree()
{
    for (GW_CWidget* child : m_children) {
        if (isLive(child) && child->IsLayoutChild()) {
            child->invalidateWindow(true);
            child->InvalidateTree();
        }
    }
}

void GW_CWidget::onWindowResized(int cx, int cy)
{
    bumpChangeCounter();
    if (m_parent && isLive(m_parent))
        m_parent->RelayoutChildren();
    if (!isLive(this))
        return;
    if (!m_children.empty()) {
        LayoutStrip();
        RelayoutChildren();
    }
    bumpChangeCounter();
    const int fw = int(m_words[attr::kFrameWidth]);
    OnResized(std::max(0, cx - 2 * fw), std::max(0, cy - 2 * fw));
}

void GW_CWidget::CloseWidget(int post)
{
    if (!isLive(this) || !m_window)
        return;
    if (post)
        QCoreApplication::postEvent(this, new QEvent(kCloseRequestEvent));
    else
        handleCloseRequest();
}

bool GW_CWidget::event(QEvent* event)
{
    if (event->type() == kCloseRequestEvent) {
        if (m_window && !m_dying)
            handleCloseRequest();
        return true;
    }
    return QObject::event(event);
}

void GW_CWidget::handleCloseRequest()
{
    if (m_closing || !m_window)
        return;
    m_closing = true;
    FireCallbacks(reason::kClosing, nullptr);
    if (!isLive(this) || !m_window)
        return;
    delete m_window; // calls windowDestroyed
}

void GW_CWidget::windowDestroyed()
{
    m_window = nullptr;
    m_drag = DragState{}; // a drag under way ends with the window (and the capture with it)
    delete m_dragOverlay.data();
    if (m_dying)
        return; // the destructor is running and does the rest
    m_dying = true;
    liveWidgets().erase(this);
    if (m_parent && isLive(m_parent))
        m_parent->removeChild(this);
    if (inCallbackWalk())
        deleteLater();
    else
        delete this;
}

// --- Busy modes and cursors ---

int GW_CWidget::effectiveBusyMode() const
{
    for (const GW_CWidget* w = this; w; w = w->m_parent) {
        if (w->m_busyMode != 0)
            return w->m_busyMode;
    }
    return 0;
}

void GW_CWidget::UpdateCursor()
{
    if (!m_window)
        return;
    QCursor cursor = defaultWidgetCursor();
    switch (effectiveBusyMode()) {
    case 2: cursor = QCursor(Qt::BusyCursor); break;
    case 3: cursor = QCursor(Qt::WaitCursor); break;
    default: break;
    }
    m_window->clientArea()->setCursor(cursor);
}

} // namespace vantor::viewer
