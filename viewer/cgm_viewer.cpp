/*
 * Keeps one process-wide CGM viewer and drives its embedded control only through text commands
 * sent by send, reading numeric replies with scanFloats. ForLoad reuses the shared viewer while
 * its control window and owner live; otherwise it destroys the viewer and builds a new one with
 * CreateBrowser. CreateBrowser creates the control, wires the group-press and mouse callbacks,
 * opens the drawing and records the starting display values. OpenDrawing reads the first sheet's
 * groups and colours them. Resize and OnBrowserMouse turn query replies into new centres and
 * widths and send them back as setdisplay commands.
 */
#include "viewer/cgm_viewer.h"

#include "viewer/cgm/cgm_session.h"

#include <QWidget>

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace vantor::viewer {

namespace {

// A function-local static, so the slot exists on first use; Shared and SetShared reach the viewer
// only through here, and replacing it destroys the previous viewer.
std::unique_ptr<CGMViewer>& sharedViewer()
{
    static std::unique_ptr<CGMViewer> viewer;
    return viewer;
}

// Up to `count` numbers scanned from the start of the text as the C scanner does with "%f %f ...":
// leading white space skipped before each, stopping at the first that does not read. How many read.
int scanFloats(const std::string& text, float* out, int count)
{
    const char* p = text.data();
    const char* end = p + text.size();
    // Example: "1.5 -2\n" with count 2 reads 1.5, skips the space, reads -2 and returns 2; "abc"
    // returns 0 and leaves out untouched.
    for (int i = 0; i < count; ++i) {
        while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v'))
            ++p;
        // std::from_chars does not accept a leading plus sign, so one '+' is stepped over here to
        // match the C scanner.
        if (p < end && *p == '+')
            ++p;
        float value = 0;
        const auto [next, error] = std::from_chars(p, end, value);
        // Only the count read so far is returned and the remaining out slots keep the caller's
        // values, which is why every caller zeroes its array first.
        if (error != std::errc())
            return i;
        out[i] = value;
        p = next;
    }
    return count;
}

std::string fixed(float value)
{
    return cgm::formatFixed(double(value));
}

} // namespace

CGMViewer::CGMViewer(CgmViewerOwner* owner) : m_owner(owner) {}

CGMViewer::~CGMViewer() = default; // the window object destroys the control and its window

CGMViewer* CGMViewer::Shared()
{
    return sharedViewer().get();
}

void CGMViewer::SetShared(std::unique_ptr<CGMViewer> viewer)
{
    sharedViewer() = std::move(viewer);
}

void CGMViewer::ForgetOwner(const CgmViewerOwner* owner)
{
    // The control window is a child of the owner's window and goes with it: so does the viewer.
    if (CGMViewer* viewer = Shared(); viewer && viewer->m_owner == owner)
        SetShared(nullptr);
}

CGMViewer* CGMViewer::ForLoad(CgmViewerOwner* owner, QWidget* parent, const gdi::Rect& rect, const std::string& path)
{
    // Reuse needs both a live control window and a non-null owner; otherwise the old viewer is
    // dropped below and a new one is built for this owner.
    CGMViewer* viewer = Shared();
    if (viewer && viewer->ControlWindowAlive() && viewer->m_owner) {
        viewer->ShowBrowser(true);
        viewer->OpenDrawing(path);
        return viewer;
    }
    // Clearing the slot first destroys the previous viewer before the new control is created, so
    // the two never exist together.
    SetShared(nullptr);
    auto made = std::make_unique<CGMViewer>(owner);
    made->CreateBrowser(rect, parent, path);
    made->ShowBrowser(true);
    SetShared(std::move(made));
    return Shared();
}

bool CGMViewer::ControlWindowAlive() const
{
    return controlWindow() != nullptr;
}

QWidget* CGMViewer::controlWindow() const
{
    return m_window ? m_window->window() : nullptr;
}

std::string CGMViewer::send(const std::string& text)
{
    // Without a control object every command answers an empty string, which scanFloats reads as no
    // values, leaving the callers' zero defaults.
    return m_window ? m_window->Command(text) : std::string();
}

void CGMViewer::CreateBrowser(const gdi::Rect& rect, QWidget* parent, const std::string& path)
{
    std::error_code error;
    // The current folder is saved before the control is created and restored at the end, but only
    // when it could be read, so a change made while creating the control or opening the drawing is
    // undone.
    const std::filesystem::path folder = std::filesystem::current_path(error);
    m_window = std::make_unique<CActiveCGM>();
    // The creation size becomes the old size that Resize scales against and the pixel count that
    // OnBrowserMouse divides the display width by.
    m_width = rect.width();
    m_height = rect.height();
    m_window->Create("VTCGMBrowser", "CGM", rect.toQRect(), parent, kControlId);
    m_window->SetGroupPressHandler([this](const std::string& group) {
        if (m_owner)
            m_owner->CgmGroupPressed(group);
    });
    if (!path.empty())
        OpenDrawing(path);
    // The mouse callback is set after the drawing opens, so presses reach OnBrowserMouse only once
    // a drawing is loaded.
    m_window->SetCallback([this](int down, gdi::Point point) { OnBrowserMouse(down, point); });
    QueryDisplayCentre(m_centreX, m_centreY);
    m_zoomFactor = QueryZoomFactor();
    // One fortieth of the display width, e.g. a width of 400 units gives 10.
    m_widthFortieth = QueryDisplayWidth() * 0.025f;
    if (!error)
        std::filesystem::current_path(folder, error);
}

void CGMViewer::ShowBrowser(bool show)
{
    if (QWidget* window = controlWindow())
        window->setVisible(show);
}

void CGMViewer::OpenDrawing(const std::string& path)
{
    if (QWidget* window = controlWindow()) {
        window->show();
        window->move(0, 0);
    }
    if (m_window)
        m_window->OpenFile(path);
    const std::string sheets = send("querysheets");
    // The sheet is the first line of the reply: "A1\nA2\n" gives "A1"; a reply with no newline is
    // taken whole.
    m_sheet = sheets.substr(0, sheets.find('\n'));
    m_groups.read([this](const std::string& text) { return send(text); }, m_sheet);
    // Every group gets its deselected colour: table-2 groups start white.
    m_groups.setAllGroupStates([this](const std::string& text) { return send(text); }, false, true);
}

void CGMViewer::Resize(gdi::Size size)
{
    // Width and centre are read before the window is resized, so they describe the view as it was.
    const float dw = QueryDisplayWidth();
    float cx = 0;
    float cy = 0;
    QueryDisplayCentre(cx, cy);
    if (QWidget* window = controlWindow())
        window->resize(size.cx, size.cy);
    const bool refit = m_owner && m_owner->CgmRefitOnResize();
    if (!refit) {
        // The display keeps its left edge and its scale; nothing to keep without a former width.
        if (m_width != 0) {
            // Example: old width 400 px, new 600, dw 100, cx 50: ratio 1.5, new centre 50 − 50 +
            // 75 = 75, width 150; the left edge stays at 0.
            const float ratio = float(size.cx) / float(m_width);
            SetDisplay(cx - dw * 0.5f + dw * ratio * 0.5f, cy, dw * ratio);
        }
    } else {
        ZoomFit();
    }
    if (m_owner)
        m_owner->CgmShowChildren(true);
    // Stored last, so the next resize scales against this size.
    m_width = size.cx;
    m_height = size.cy;
}

void CGMViewer::ZoomFit()
{
    send("zoom -f");
}

void CGMViewer::StepIn()
{
    send("zoom -i");
}

void CGMViewer::StepOut()
{
    send("zoom -o");
}

void CGMViewer::SetDisplayCentre(float x, float y)
{
    send("setdisplay -x " + fixed(x) + " -y " + fixed(y));
}

void CGMViewer::SetDisplay(float x, float y, float width)
{
    send("setdisplay -x " + fixed(x) + " -y " + fixed(y) + " -z " + fixed(width));
}

void CGMViewer::QueryDisplayCentre(float& x, float& y)
{
    if (!m_window) {
        x = y = 1.0f;
        return;
    }
    float values[2] = {0, 0};
    scanFloats(send("querydisplaycenter"), values, 2);
    x = values[0];
    y = values[1];
}

float CGMViewer::QueryDisplayWidth()
{
    float value = 0;
    if (m_window)
        scanFloats(send("querydisplaywidth"), &value, 1);
    return value;
}

float CGMViewer::QueryPixelWidth()
{
    float value = 0;
    if (m_window)
        scanFloats(send("querypixelwidth"), &value, 1);
    return value;
}

float CGMViewer::QueryPixelHeight()
{
    float value = 0;
    if (m_window)
        scanFloats(send("querypixelheight"), &value, 1);
    return value;
}

float CGMViewer::QueryZoomFactor()
{
    float value = 0;
    if (m_window)
        scanFloats(send("queryzoomfactor"), &value, 1);
    return value;
}

void CGMViewer::QueryZoomBox(float& x1, float& x2, float& y2, float& y1)
{
    if (!m_window) {
        x1 = 0;
        x2 = 0;
        y2 = 1;
        y1 = 1;
        return;
    }
    float values[4] = {0, 0, 0, 0};
    // The reply lists x1 y1 x2 y2; each value is assigned to the parameter of the same name
    // despite the parameters' x1, x2, y2, y1 order.
    scanFloats(send("queryzoombox"), values, 4);
    x1 = values[0];
    y1 = values[1];
    x2 = values[2];
    y2 = values[3];
}

void CGMViewer::ChangeGroupColour(const std::string& id, bool selected)
{
    m_groups.changeGroupColour([this](const std::string& text) { return send(text); }, id, selected);
}

void CGMViewer::SetAllGroupStates(bool selected)
{
    m_groups.setAllGroupStates([this](const std::string& text) { return send(text); }, selected);
}

bool CGMViewer::GetGroupBox(const std::string& id, gdi::Rect& rect) const
{
    const auto box = m_groups.groupBox(id);
    if (!box)
        return false;
    rect = gdi::Rect{box->left, box->top, box->right, box->bottom};
    return true;
}

std::string CGMViewer::GetGroupID(const std::string& text)
{
    return m_groups.groupId([this](const std::string& command) { return send(command); }, text);
}

int CGMViewer::GetGroupState(const std::string& text) const
{
    return m_groups.groupState(text);
}

void CGMViewer::OnBrowserMouse(int down, gdi::Point point)
{
    // A press arriving while no press is recorded starts a possible drag: children are hidden and
    // the press point and display centre are remembered.
    if (down != 0 && !m_mouseDown) {
        if (m_owner)
            m_owner->CgmShowChildren(false);
        m_mouseDown = true;
        m_panning = false;
        m_pressX = point.x;
        m_pressY = point.y;
        QueryDisplayCentre(m_panCentreX, m_panCentreY);
        // Without a window width there is no scale to pan by.
        m_unitsPerPixel = m_width != 0 ? QueryDisplayWidth() / float(m_width) : 0.0f;
    } else if (down != 0) {
        if (m_panning) {
            if (m_unitsPerPixel != 0.0f)
                SetDisplayCentre(m_panCentreX - float(point.x - m_pressX) * m_unitsPerPixel,
                                 m_panCentreY + float(point.y - m_pressY) * m_unitsPerPixel);
        } else if (std::abs(point.x - m_pressX) >= 3 || std::abs(point.y - m_pressY) >= 3) {
            m_panning = true; // the display moves from the next move on
        }
    } else {
        // Release ends any pan and shows the owner's children again.
        m_mouseDown = false;
        m_panning = false;
        if (m_owner)
            m_owner->CgmShowChildren(true);
    }
}

QSize CGMViewer::ControlExtent() const
{
    // An empty size when there is no control object or its site has no control.
    if (!m_window || !m_window->site().control())
        return {};
    return m_window->site().control()->extent();
}

void CGMViewer::SetControlExtent(const QSize& extent)
{
    if (m_window && m_window->site().control())
        m_window->site().control()->setExtent(extent);
}

void CGMViewer::DrawControl(QPainter& painter, const QRect& bounds)
{
    if (m_window && m_window->site().control())
        m_window->site().control()->draw(painter, bounds);
}

} // namespace vantor::viewer
