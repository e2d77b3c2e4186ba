/*
 * Implements the CGM control: CgmControl registers MLCommand (dispatch id 4) and the
 * button1pressgroup event, passes command text to its CgmSession and logs the session's notes to
 * stderr. CgmWindow paints the session's current sheet, keeps the session's pixel size in step
 * with its own and turns mouse presses into press() calls. draw() paints the whole sheet fitted
 * into given bounds. cgmComponent describes the library and its one class, so the control can be
 * created by class id.
 */
#include "viewer/cgm/cgm_control.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "path/path.h"
#include "viewer/cgm/cgm_render.h"

namespace vantor::viewer::cgm {

using com::Variant;
using ocx::DispatchArgs;
using ocx::VType;

CgmWindow::CgmWindow(CgmControl& control, QWidget* parent) : QWidget(parent), control_(control)
{
    // Qt does not clear the background before painting, so filling the whole rect is left to
    // paintSheet.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CgmWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintSheet(painter, control_.session(), displayMapping(control_.session()), QRectF(rect()));
}

void CgmWindow::resizeEvent(QResizeEvent*)
{
    control_.session().setPixelSize(width(), height());
}

void CgmWindow::mousePressEvent(QMouseEvent* event)
{
    // Left maps to 1 and middle to 2. Right and every other button map to 3, and press() acts on 1
    // only.
    const int button = event->button() == Qt::LeftButton ? 1 : event->button() == Qt::MiddleButton ? 2 : 3;
    control_.press(button, event->position().x(), event->position().y());
}

CgmControl::CgmControl()
{
    addMethod(kMLCommand, "MLCommand", {VType::Bstr}, VType::Bstr,
              [this](DispatchArgs& a) { return Variant::fromBstr(command(a.text(0))); });
    addEvent(kButton1PressGroup, "button1pressgroup");
}

CgmControl::~CgmControl()
{
    // The QPointer is null if the parent widget already deleted the window, and the delete is then
    // a no-op.
    delete window_.data();
}

std::string CgmControl::command(const std::string& text)
{
    // Remembered so that commands other than openfile log only the notes they added.
    const std::size_t notesBefore = session_.notes().size();
    const bool opening = text.rfind("openfile -f ", 0) == 0;
    // A hidden window gets its resize event only when shown: read the size itself.
    if (CgmWindow* window = window_.data(); window != nullptr) {
        const QSize size = window->size();
        session_.setPixelSize(size.width(), size.height());
    }
    std::string answer;
    if (opening) {
        // The path is a name of the system's (drive letters, backslashes): open its native file.
        const std::string name = text.substr(std::string_view("openfile -f ").size());
        std::string native = name;
        try {
            native = nativePath(name).string();
        } catch (const std::exception&) {
            // a malformed name: the reader refuses it as it stands
        }
        answer = session_.command("openfile -f " + native);
    } else {
        answer = session_.command(text);
    }
    // openfile logs every note the session holds. Other commands log from notesBefore on, so
    // earlier notes are not repeated.
    if (opening) {
        // The reader's notes (skipped elements, refusals) go to the diagnostic log.
        for (const std::string& note : session_.notes())
            std::fprintf(stderr, "CGMVIEW: %s\n", note.c_str());
    } else {
        for (std::size_t i = notesBefore; i < session_.notes().size(); ++i)
            std::fprintf(stderr, "CGMVIEW: %s\n", session_.notes()[i].c_str());
    }
    // Schedules a repaint after every command.
    if (window_)
        window_->update();
    return answer;
}

void CgmControl::press(int button, double x, double y)
{
    if (button != 1)
        return;
    // No group under the point means no event. Otherwise the event carries button 1, the group
    // text and two empty strings.
    const auto group = session_.groupTextAt(x, y);
    if (!group)
        return;
    fire(kButton1PressGroup,
         {Variant::fromI2(1), Variant::fromBstr(*group), Variant::fromBstr(""), Variant::fromBstr("")});
}

QWidget* CgmControl::createWindow(QWidget* parent, const QRect& rect, int)
{
    window_ = new CgmWindow(*this, parent);
    window_->setGeometry(rect);
    // Also set here because a new window that stays hidden receives no resize event.
    session_.setPixelSize(rect.width(), rect.height());
    return window_;
}

QSize CgmControl::extent() const
{
    // The sheet's natural extent: its drawing extent's aspect, the longer side 10000 (HIMETRIC).
    const Picture* sheet = session_.sheet();
    if (!sheet)
        return {};
    // Example: an extent 200 wide and 100 high gives a scale of 50 and a size of 10000 by 5000. A
    // zero or NaN side gives an empty size.
    const double w = std::abs(sheet->extent.x2 - sheet->extent.x1);
    const double h = std::abs(sheet->extent.y2 - sheet->extent.y1);
    if (!(w > 0) || !(h > 0))
        return {};
    const double scale = 10000.0 / std::max(w, h);
    // Each side is at least 1, so a very thin sheet still has a non-empty extent.
    return QSize(std::max(1, static_cast<int>(std::lround(w * scale))),
                 std::max(1, static_cast<int>(std::lround(h * scale))));
}

void CgmControl::setExtent(const QSize& himetric)
{
    // Only stored: neither extent() nor draw() reads it.
    extent_ = himetric;
}

void CgmControl::draw(QPainter& painter, const QRect& bounds)
{
    const Picture* sheet = session_.sheet();
    if (!sheet)
        return;
    // Unlike paintEvent's display mapping, this mapping fits the whole sheet into the given
    // bounds.
    paintSheet(painter, session_, fittedMapping(*sheet, QRectF(bounds)), QRectF(bounds));
}

const ocx::Component& cgmComponent()
{
    using com::guidOf;
    // Built once, on the first call, and shared by every later caller.
    static const ocx::Component c{
        guidOf("{6A1F3C20-8B4D-4E5A-9C71-2D0E4F6B8A10}"),
        "CGMVIEWLib",
        {ocx::ClassInfo{guidOf("{F5D98C43-DB16-11CF-8ECA-0000C0FD59C7}"),
                        "CGMVIEW.CgmViewCtrl.1",
                        "CGM View Control",
                        {{guidOf("{6A1F3C21-8B4D-4E5A-9C71-2D0E4F6B8A10}"), "_DCgmView"},
                         {guidOf("{6A1F3C22-8B4D-4E5A-9C71-2D0E4F6B8A10}"), "_DCgmViewEvents"}},
                        true,
                        false,
                        0x20191,
                        [] { return std::unique_ptr<ocx::Control>(new CgmControl); }}}};
    return c;
}

} // namespace vantor::viewer::cgm
