/*
 * Shows one picture, held by a CPCD holder, through an isotropic mapping whose viewport extent is
 * a base size scaled by the zoom factor raised to the zoom level, and keeps a scroll origin in
 * logical units. The shared mapping context is set by setMapping before most conversions;
 * storeDeviceSize records the picture's device size after a mapping change, and clampOrigin then
 * keeps the origin within half a viewer of the picture's edges. Painting renders the picture once
 * into a snapshot image, then draws that image at the pan offset with the hotspots, a drag frame
 * and the marker over it. Presses, moves and releases pan the view, drag hotspots or click them,
 * and a click also sets the centre of the next zoom. CGM pictures hand zooming and the overview to
 * the process-wide CGMViewer, and two globals are shared by every viewer in the process.
 */
#include "viewer/widgets/viewer_widget.h"

#include "viewer/widgets/widget_set.h"
#include "viewer/widgets/widget_window.h"

#include "viewer/hotspot.h"
#include "viewer/pcd.h"
#include "viewer/picture.h"
#include "viewer/queued_message.h"
#include "viewer/qzm_picture.h"

#include "gdi/dc.h"
#include "gdi/mapping.h"

#include <QBrush>
#include <QMetaObject>
#include <QPainter>
#include <QPointF>
#include <QPointer>
#include <QTransform>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace vantor::viewer {

namespace {

// Process-wide: whether any viewer painted since the last picture load (Fit resets the view of a
// picture nobody has seen yet).
bool g_paintedSinceLoad = false;

// The overview's values, held once for the process as the CGM viewer is: the display width before
// the overview (dw1) and of the fitted display (dw2), the heights that belong to them (h1, h2) and
// the fitted zoom box's x1 and y1.
struct OverviewValues {
    float dw1 = 0, h1 = 0, dw2 = 0, h2 = 0, x1 = 0, y1 = 0;
};
OverviewValues g_overview;

// The hotspot record a click on a CGM group is reported with (one for the process).
CHotspot& groupHotspot()
{
    // A function-local static, built on first use: each group press overwrites its id and state,
    // so a pointer kept by a callback sees the values of the latest press.
    static CHotspot record;
    return record;
}

// Our own looks for the overview buttons: a small frame inside a large one, and an arrow back.
const QImage& overviewIcon(bool back)
{
    // Built once by the two lambdas and kept for the process: the style records store the address
    // of an image, so the reference returned must outlive every button. Index 0 is the frame,
    // index 1 the arrow.
    static const QImage icons[2] = {
        [] {
            QImage image(16, 16, QImage::Format_ARGB32);
            image.fill(Qt::transparent);
            QPainter p(&image);
            p.setPen(QColor(0, 0, 0));
            // An outer frame 13 by 11 pixels from (1, 2), and a small one 5 by 4 from (5, 5)
            // inside it.
            p.drawRect(1, 2, 13, 11);
            p.drawRect(5, 5, 5, 4);
            return image;
        }(),
        [] {
            QImage image(16, 16, QImage::Format_ARGB32);
            image.fill(Qt::transparent);
            QPainter p(&image);
            p.setPen(QColor(0, 0, 0));
            // A horizontal stroke from x 3 to x 13 on row 7, and two strokes from its left end up
            // to (7, 3) and down to (7, 11): an arrow pointing left.
            p.drawLine(3, 7, 13, 7);
            p.drawLine(3, 7, 7, 3);
            p.drawLine(3, 7, 7, 11);
            return image;
        }(),
    };
    return icons[back ? 1 : 0];
}

void defineOverviewStyles()
{
    // A style already defined is left as it is, so calling this again for every viewer defines
    // each of the two styles only once.
    for (const int id : {gwv::kStyleOverview, gwv::kStyleOverviewReturn}) {
        if (styleFor(id))
            continue;
        // The icon pointer chosen by the style id, and shortcut, hold and printable switched off.
        const AttrPair pairs[] = {
            {attr::kLabelIcon, ptrValue(&overviewIcon(id == gwv::kStyleOverviewReturn))},
            {attr::kShortcut, 0},
            {attr::kButtonHold, 0},
            {attr::kPrintable, 0},
        };
        const StyleRecord record{id, int(std::size(pairs)), pairs};
        defineStyle(&record);
    }
}

int truncToInt(double v)
{
    // Toward zero: 2.7 gives 2 and -2.7 gives -2.
    return int(std::trunc(v));
}

int clampToInt(std::int64_t v)
{
    // Saturates rather than wraps: 3,000,000,000 gives 2,147,483,647, and -3,000,000,000 gives
    // -2,147,483,648.
    return int(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Rounded as the context rounds a conversion, in 64 bits; bounded far beyond any window a mapping
// allows.
std::int64_t rounded(double v)
{
    // Clamping to plus or minus 2^52 before the cast keeps the result within int64; floor(v + 0.5)
    // rounds halves up, so 2.5 gives 3 and -2.5 gives -2.
    static constexpr double kBound = double(std::int64_t(1) << 52);
    return std::int64_t(std::floor(std::clamp(v, -kBound, kBound) + 0.5));
}

// Device to logical units, unrounded; a mapping without an inverse converts nothing, as the context's
// own conversion does.
QTransform deviceToLogical(const gdi::Dc& dc)
{
    // inverted() reports a singular transform through the flag; the identity returned then leaves
    // device values unchanged.
    bool invertible = false;
    const QTransform inverse = dc.deviceTransform().inverted(&invertible);
    return invertible ? inverse : QTransform();
}

// The viewer's size in logical units, converted as a size and not cut to int: on a page near 2^31
// pixels long, zoomed out, the window spans more units than an int holds.
struct LogicalSize {
    std::int64_t width = 0;
    std::int64_t height = 0;
};

LogicalSize logicalSize(const gdi::Dc& dc, int width, int height)
{
    const QTransform inverse = deviceToLogical(dc);
    // The difference of two mapped points cancels the translation and keeps only the scale: if
    // device = 2 x logical + 100, then 800 maps to 350 and 0 to -50, giving a width of 400.
    const QPointF size = inverse.map(QPointF(width, height)) - inverse.map(QPointF(0, 0));
    return {rounded(size.x()), rounded(size.y())};
}

// A device point in logical units, and a logical point in device pixels, as the context converts
// them but with logical units in 64 bits: where the window spans more units than an int holds, a
// point near its far edge lies beyond int, and a point of the picture plus the origin may too.
struct LogicalPoint {
    std::int64_t x = 0;
    std::int64_t y = 0;
};

LogicalPoint toLogical(const gdi::Dc& dc, int x, int y)
{
    // Unlike logicalSize, the translation is kept, so the result is a position and not an extent.
    const QPointF l = deviceToLogical(dc).map(QPointF(x, y));
    return {rounded(l.x()), rounded(l.y())};
}

gdi::Point toDevice(const gdi::Dc& dc, std::int64_t x, std::int64_t y)
{
    const QPointF d = dc.deviceTransform().map(QPointF(double(x), double(y)));
    return {gdi::gdiRound(d.x()), gdi::gdiRound(d.y())};
}

// A device rectangle in logical units, normalised, in 64 bits.
struct LogicalRect {
    std::int64_t left = 0, top = 0, right = 0, bottom = 0;
};

LogicalRect toLogical(const gdi::Dc& dc, const gdi::Rect& rect)
{
    const LogicalPoint a = toLogical(dc, rect.left, rect.top), b = toLogical(dc, rect.right, rect.bottom);
    // Min and max normalise the rectangle, so a mapping that flips an axis still gives left <=
    // right and top <= bottom.
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// Where the window spans more units than an int holds (a page near 2^31 pixels long), the logical
// units near its far edge have no int. The context then draws in the picture's own units: its window
// origin moves to minus the shift, so that a picture point p is drawn where logical p + shift lies.
// Elsewhere the context stays as it is, and draws unit for unit as it always has.
bool drawInPictureUnits(gdi::Dc& dc, const LogicalRect& window, std::int64_t shiftX, std::int64_t shiftY)
{
    const auto inInt = [](std::int64_t v) {
        return v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max();
    };
    // When all four edges fit int, the context is left untouched and the caller keeps drawing in
    // logical units.
    if (inInt(window.left) && inInt(window.top) && inInt(window.right) && inInt(window.bottom))
        return false;
    // The shift is clamped to int before being negated into the window origin.
    dc.setWindowOrg(clampToInt(-shiftX), clampToInt(-shiftY));
    return true;
}

// The largest picture, in device pixels, a zoom may make: the mapping's viewport extents and the
// device sizes derived from them stay well inside int whatever the percentage and level.
constexpr double kMaxDeviceExtent = double(1 << 26);

// The text a hotspot attribute value carries.
std::string textOf(AttrValue value)
{
    // A zero value gives an empty string; any other value is read as a pointer to a NUL-terminated
    // string.
    return value ? std::string(valuePtr<const char>(value)) : std::string();
}

// Passed as the client word of each button's callback and switched on in buttonActivated; both
// overview buttons carry the overview role, so either one toggles the overview.
enum ButtonRole : int { kRoleZoomOut = 0, kRoleZoomIn = 1, kRoleOverview = 2 };

} // namespace

int hotspotTextStyle(AttrValue value, int current)
{
    // Only the low 32 bits count; a zero value clears the style whatever the current one is.
    const std::uint32_t v = low32(value);
    if (v == 0)
        return 0;
    // Checked in order, a later bit wins: 0x300 gives 1, 0x700 gives 4, and a nonzero value with
    // none of the three bits keeps the current style.
    int style = current;
    if (v & 0x200)
        style = 2;
    if (v & 0x100)
        style = 1;
    if (v & 0x400)
        style = 4;
    return style;
}

std::string GWV_CViewerWidget::reduceDoubledBackslash(const std::string& name)
{
    std::string out = name;
    // Searching from index 1 skips a pair that starts the name, and only the first pair found
    // loses one backslash: a name of two backslashes, "host", two backslashes, "dir" keeps its
    // leading pair and has the inner one reduced to a single backslash.
    const std::size_t at = out.find("\\\\", 1);
    if (at != std::string::npos)
        out.erase(at, 1);
    return out;
}

GWV_CViewerWidget::GWV_CViewerWidget(GW_CWidget* parent, int type)
    : GW_CWidget(parent, type), m_marker(this, gwv::kMarkerSize, gwv::kMarkerSize)
{}

GWV_CViewerWidget::~GWV_CViewerWidget()
{
    // The shared CGMViewer is told to forget this widget as it is destroyed.
    CGMViewer::ForgetOwner(this);
}

CPicture* GWV_CViewerWidget::picture() const
{
    // Null without a holder, and also whenever the holder has no picture object.
    return m_holder ? m_holder->GetPictureObj() : nullptr;
}

bool GWV_CViewerWidget::isCgm() const
{
    // The CGM case is known only by the holder's source id.
    return m_holder && m_holder->GetSourceId() == kSourceArchivedFile;
}

CGMViewer* GWV_CViewerWidget::cgmViewer() const
{
    return isCgm() ? CGMViewer::Shared() : nullptr;
}

void GWV_CViewerWidget::CgmGroupPressed(const std::string& group)
{
    // Uses the shared viewer whether or not this widget's picture is CGM.
    CGMViewer* cgm = CGMViewer::Shared();
    if (!cgm)
        return;
    CHotspot& record = groupHotspot();
    record.id = cgm->GetGroupID(group);
    record.state = cgm->GetGroupState(group);
    // The record is updated in every case, but the callback runs only for a nonzero group state.
    if (record.state != 0)
        FireCallbacks(reason::kHotspotTouched, &record);
}

gdi::Dc& GWV_CViewerWidget::mappingDc()
{
    // Created on first use and kept for the widget's life: every conversion outside painting goes
    // through this one context, so its mapping is whatever setMapping last set on it.
    if (!m_mappingDc)
        m_mappingDc = std::make_unique<gdi::Dc>();
    return *m_mappingDc;
}

// --- Window creation and the slots ---

std::unique_ptr<CPCD> GWV_CViewerWidget::newHolder()
{
    // Each holder is made with the same owner and settings, whether for realizing, for a new load,
    // or to replace one whose load failed.
    auto holder = std::make_unique<CPCD>(client());
    holder->SetCgmOwner(this);
    holder->SetModuleWalker(m_walkModules);
    holder->SetMetafileDump(m_dumpMetafiles);
    holder->SetTiffBytesMessage(m_tiffBytesMessage);
    return holder;
}

int GWV_CViewerWidget::Realize(const AttrPair* pairs, int count)
{
    // The base class realizes first; without a window the base result is returned and no holder is
    // made.
    const int result = GW_CWidget::Realize(pairs, count);
    if (!hasWindow())
        return result;
    if (!m_holder)
        m_holder = newHolder();
    // While printing, no buttons are made and the base result stands.
    if (word32(word(attr::kPrinting)) != 0)
        return result;
    createButtons();
    // The base result is not passed on here: the answer is 1 only if the widget is still live and
    // has its window after the buttons are made.
    return isLive(this) && hasWindow() ? 1 : 0;
}

void GWV_CViewerWidget::createButtons()
{
    defineOverviewStyles();
    // Each entry pairs a button style with the member that receives the button and the role its
    // callback carries.
    const struct {
        int style;
        GW_CWidget** slot;
        int role;
    } buttons[] = {
        {-4, &m_zoomOut, kRoleZoomOut},
        {-3, &m_zoomIn, kRoleZoomIn},
        {gwv::kStyleOverview, &m_overview, kRoleOverview},
        {gwv::kStyleOverviewReturn, &m_overviewReturn, kRoleOverview},
    };
    for (const auto& b : buttons) {
        // The two overview buttons exist only for a viewer with an overview.
        if (b.role == kRoleOverview && !m_hasOverview)
            continue;
        GW_CWidget* button = CreateStyledButton(b.style);
        *b.slot = button;
        if (!button)
            continue;
        // The viewer itself is the callback object and the role is the client word that
        // buttonActivated switches on.
        button->AddCallback(reason::kStateChanged, this, &GWV_CViewerWidget::buttonActivated, b.role);
        if (b.role == kRoleOverview)
            button->SetValue(attr::kButtonStripCell, m_overviewCell, 1);
    }
}

int GWV_CViewerWidget::buttonActivated(void* object, int, AttrValue clientWord, void*)
{
    auto* viewer = static_cast<GWV_CViewerWidget*>(object);
    // The viewer is checked for liveness before any member is called; the handler answers 0 in
    // every case.
    if (!isLive(viewer))
        return 0;
    switch (int(clientWord)) {
    case kRoleZoomOut: viewer->ZoomOut(); break;
    case kRoleZoomIn: viewer->ZoomIn(); break;
    default: viewer->ToggleOverview(); break;
    }
    return 0;
}

void GWV_CViewerWidget::GetPreferredSize(int* cx, int* cy)
{
    // Without a holder both sizes are left as the caller gave them.
    if (!m_holder)
        return;
    const gdi::Rect p = m_holder->GetPosition();
    // The width is filled only when the caller passes 0; the height is always replaced by the
    // picture's.
    if (cx && *cx == 0)
        *cx = p.width();
    if (cy)
        *cy = p.height();
}

void GWV_CViewerWidget::GetDragBounds(gdi::Point* min, gdi::Point* max)
{
    const gdi::Rect p = m_holder ? m_holder->GetPosition() : gdi::Rect{};
    // The drag range runs from the origin to the picture's size.
    if (min)
        *min = gdi::Point{0, 0};
    if (max)
        *max = gdi::Point{p.width(), p.height()};
}

// Empty: PaintContent covers the whole client with the snapshot or with the background colour.
void GWV_CViewerWidget::EraseBackground(gdi::Dc&) {}

void GWV_CViewerWidget::OnResized(int, int)
{
    // Every resize refits the view.
    Fit();
}

// --- Mapping ---

bool GWV_CViewerWidget::readViewerSize()
{
    int w = 0;
    int h = 0;
    // Both sizes are resolved in pixels; if the width fails the height is not asked, and the
    // members change only when both succeed. m_sizeKnown stays true once set.
    const bool known = Resolve(geo::kWidth, &w, geo::kPixels) != 0 && Resolve(geo::kHeight, &h, geo::kPixels) != 0;
    if (known) {
        m_viewerWidth = w;
        m_viewerHeight = h;
        m_sizeKnown = true;
    }
    return known;
}

void GWV_CViewerWidget::takeViewerSizeAsBase()
{
    // When the read fails, the base takes the previous viewer size.
    readViewerSize();
    m_baseWidth = m_viewerWidth;
    m_baseHeight = m_viewerHeight;
}

void GWV_CViewerWidget::setZoomedViewportExt(gdi::Dc& dc)
{
    // The first mapping takes the base; later ones keep it, so that every level scales one size.
    if (m_baseWidth == 0 && m_baseHeight == 0)
        takeViewerSizeAsBase();
    // The level may be negative, so f drops below 1 when zooming out.
    const double f = std::pow(double(m_factor), double(m_level));
    // Printing takes the viewer's size as the base at any level: zoomed, a base larger than the one
    // the level was allowed for could pass the device range a zoom may reach, and int. It stops at
    // the end of that range.
    const auto zoomed = [f](int base) { return truncToInt(std::min(base * f, kMaxDeviceExtent)) / 10; };
    // With a base of 800 x 600, factor 1.5 and level 2, f is 2.25 and the extents are 180 x 135;
    // the window extent is also a tenth of the picture, so the tenths cancel in the scale.
    dc.setViewportExt(zoomed(m_baseWidth), zoomed(m_baseHeight));
}

void GWV_CViewerWidget::setMapping(gdi::Dc& dc)
{
    CPicture* pic = picture();
    if (!pic) {
        // Without a picture the mapping is 1000 to 1000, unit for unit, from a zero viewport
        // origin.
        dc.setMapMode(gdi::MM_ISOTROPIC);
        dc.setWindowExt(1000, 1000);
        dc.setViewportExt(1000, 1000);
        dc.setViewportOrg(0, 0);
        return;
    }
    const bool printing = word32(word(attr::kPrinting)) == 1;
    // While printing at value 1, or while panning, the mapping is left as it is: a pan keeps the
    // mapping it started with until the release.
    if (printing || m_panning)
        return;
    dc.setMapMode(gdi::MM_ISOTROPIC);
    const gdi::Rect p = pic->GetPosition();
    // A picture of zero height keeps the previous extents and only the map mode is set.
    if (p.height() == 0)
        return;
    // A tenth of the picture, at least 1: a picture of 2000 x 1000 gives 200 x 100. With viewport
    // 80 x 60 and one scale for both axes from the tighter one, the scale is 0.4, and the picture
    // spans 800 pixels.
    dc.setWindowExt(std::max(p.width() / 10, 1), std::max(p.height() / 10, 1));
    setZoomedViewportExt(dc);
    // Printing cannot be 1 here; only 0 resets the viewport origin, and any other printing value
    // keeps it.
    if (word32(word(attr::kPrinting)) == 0)
        dc.setViewportOrg(0, 0);
}

void GWV_CViewerWidget::PreparePictureDC(gdi::Dc& dc)
{
    const gdi::Rect p = m_holder ? m_holder->GetPosition() : gdi::Rect{0, 0, 10, 10};
    dc.setMapMode(gdi::MM_ISOTROPIC);
    // For print mode 1 the mapping is the print position onto the device rectangle that PrintRect
    // stored in m_printRect.
    if (word32(word(attr::kPrinting)) == 1) {
        const gdi::Rect printed = m_holder ? m_holder->GetPrintPosition() : p;
        dc.setWindowExt(printed.width(), printed.height());
        takeViewerSizeAsBase();
        dc.setViewportExt(m_printRect.width(), m_printRect.height());
        return;
    }
    // The screen case scales as setMapping does, but without the minimum of 1 and without touching
    // the viewport origin.
    dc.setWindowExt(p.width() / 10, p.height() / 10);
    setZoomedViewportExt(dc);
}

void GWV_CViewerWidget::storeDeviceSize()
{
    if (!m_holder)
        return;
    const gdi::Rect p = m_holder->GetPosition();
    // The picture's far corner converted by the shared context, viewport origin included;
    // clampDevice bounds the origin with it.
    const gdi::Point d = mappingDc().lpToDp(gdi::Point{p.width(), p.height()});
    m_deviceWidth = d.x;
    m_deviceHeight = d.y;
}

bool GWV_CViewerWidget::clampDevice(int& x, int& y) const
{
    const int ox = x;
    const int oy = y;
    // The device origin may lie at most half a viewer past the left edge, and no further left than
    // keeps the picture's far edge at the middle: viewer 800 and device width 2000 allow x from
    // -1600 to 400.
    x = std::min(x, m_viewerWidth / 2);
    x = std::max(x, m_viewerWidth / 2 - m_deviceWidth);
    y = std::min(y, m_viewerHeight / 2);
    y = std::max(y, m_viewerHeight / 2 - m_deviceHeight);
    // Reports whether either coordinate had to move.
    return x != ox || y != oy;
}

bool GWV_CViewerWidget::clampOrigin()
{
    gdi::Dc& dc = mappingDc();
    gdi::Point d = dc.lpToDp(gdi::Point{m_originX, m_originY});
    // An origin already in range is not converted back, so rounding cannot move it.
    if (!clampDevice(d.x, d.y))
        return false;
    const LogicalPoint l = toLogical(dc, d.x, d.y);
    m_originX = clampToInt(l.x);
    m_originY = clampToInt(l.y);
    return true;
}

int GWV_CViewerWidget::PictureToDevice(gdi::Rect& rect)
{
    if (word32(word(attr::kPrinting)) == 0) {
        gdi::Dc& dc = mappingDc();
        // The shared context's state is saved and restored around PreparePictureDC, so the view
        // mapping is left as it was.
        const int saved = dc.saveDC();
        PreparePictureDC(dc);
        const gdi::Point a = dc.lpToDp(gdi::Point{rect.left, rect.top});
        const gdi::Point b = dc.lpToDp(gdi::Point{rect.right, rect.bottom});
        const gdi::Point o = dc.lpToDp(gdi::Point{m_originX, m_originY});
        dc.restoreDC(saved);
        rect = gdi::Rect{a.x + o.x, a.y + o.y, b.x, b.y};
    } else {
        // Printed, the rectangle moves by the centring offsets that PrintRect worked out.
        rect.left += m_printOffsetX;
        rect.right += m_printOffsetX;
        rect.top += m_printOffsetY;
        rect.bottom += m_printOffsetY;
    }
    return 1;
}

int GWV_CViewerWidget::DeviceToPicture(gdi::Point& size)
{
    gdi::Dc& dc = mappingDc();
    // The shared context's state is saved and restored around the picture mapping.
    const int saved = dc.saveDC();
    PreparePictureDC(dc);
    size = dc.dpToLp(size);
    dc.restoreDC(saved);
    return 1;
}

// --- View operations ---

void GWV_CViewerWidget::ResetView()
{
    // The level drops to 0 and the base is taken again from the viewer's current size.
    takeViewerSizeAsBase();
    m_level = 0;
    gdi::Dc& dc = mappingDc();
    setMapping(dc);
    // In 64 bits: a page near 2^31 pixels long in a window of another shape spans more units across
    // the window than an int holds, while the origin that centres it fits.
    const LogicalSize logical = logicalSize(dc, m_viewerWidth, m_viewerHeight);
    const gdi::Rect p = m_holder ? m_holder->GetPosition() : gdi::Rect{0, 0, 10, 10};
    // Centres the picture in the window: with a logical window of 2000 x 1500 and a picture from
    // (0, 0) to (2000, 1000), the origin is (0, 250), leaving 250 units above and below.
    m_originX = clampToInt((std::int64_t(p.left) - p.right + logical.width) / 2);
    m_originY = clampToInt((std::int64_t(p.top) - p.bottom + logical.height) / 2);
}

void GWV_CViewerWidget::Fit()
{
    if (!picture())
        return;
    // The size is read before branching: the CGM window takes it, and the non-CGM branches decide
    // by whether a size is known now or has ever been.
    const bool known = readViewerSize();
    if (isCgm()) {
        // The CGM window takes the viewer's size and its display follows.
        if (CGMViewer* cgm = CGMViewer::Shared())
            cgm->Resize(gdi::Size{m_viewerWidth, m_viewerHeight});
        // Resizing the CGM window may leave this widget destroyed, so it is checked before going
        // on.
        if (!isLive(this))
            return;
    } else if (known || m_sizeKnown) {
        readViewerSize();
        m_marker.Place(m_viewerWidth / 2, m_viewerHeight / 2);
    } else {
        // With no size ever known, the view starts over from level 0.
        ResetView();
    }
    // The snapshot no longer matches the new size; the mapping and device size are refreshed
    // before the clamp needs them.
    discardSnapshot();
    setMapping(mappingDc());
    storeDeviceSize();
    // A viewer set to refit, or a picture no viewer has painted since its load, starts again from
    // a centred view at level 0.
    if (m_refitOnResize != 0 || !g_paintedSinceLoad) {
        ResetView();
        storeDeviceSize();
    }
    clampOrigin();
    // Laying out the children may destroy this widget, so it is checked before refreshing.
    RelayoutChildren();
    if (!isLive(this))
        return;
    Refresh(true);
    UpdateButtons();
}

void GWV_CViewerWidget::Refresh(bool)
{
    if (!hasWindow())
        return;
    // Discarding the snapshot makes the next paint render the picture again.
    discardSnapshot();
    client()->update();
    InvalidateTree();
}

// In 64 bits: on a page near 2^31 pixels long the origin and a point lie near opposite ends of int,
// and the window may span more units than an int holds.
bool GWV_CViewerWidget::IsVisible(const int* x, const int* y)
{
    gdi::Dc& dc = mappingDc();
    setMapping(dc);
    // The viewer's size in logical units under the current level.
    const LogicalSize size = logicalSize(dc, m_viewerWidth, m_viewerHeight);
    const auto inside = [](std::int64_t point, std::int64_t origin, std::int64_t extent) {
        // A coordinate is visible when it lies between -origin and extent - origin: with origin
        // -500 and a window 2000 units wide, x from 500 to 2500. An axis passed as null is not
        // tested, and with both null the answer is true.
        return -origin <= point && point <= extent - origin;
    };
    bool visible = true;
    if (x)
        visible = visible && inside(*x, m_originX, size.width);
    if (y)
        visible = visible && inside(*y, m_originY, size.height);
    return visible;
}

// The origin is worked out in 64 bits and cut to int; the clamp then keeps it within the picture.
void GWV_CViewerWidget::CentreOn(const int* x, const int* y)
{
    gdi::Dc& dc = mappingDc();
    setMapping(dc);
    const LogicalSize size = logicalSize(dc, m_viewerWidth, m_viewerHeight);
    if (x)
        m_originX = clampToInt(size.width / 2 - *x);
    if (y)
        m_originY = clampToInt(size.height / 2 - *y);
    clampOrigin();
    RelayoutChildren();
}

bool GWV_CViewerWidget::levelFits(int level)
{
    const double f = std::pow(double(m_factor), double(level));
    const double largest = double(std::max(m_baseWidth, m_baseHeight)) * f;
    const double smallest = double(std::min(m_baseWidth, m_baseHeight)) * f;
    // A viewport extent below one unit (a tenth of the base) would leave nothing to map.
    if (!(largest <= kMaxDeviceExtent && (smallest >= 10.0 || level >= 0)))
        return false;
    // The clamp lets the scroll origin reach half the window from the picture's edges: a window of
    // more than twice the units of an int (a page near 2^31 pixels long, zoomed out) would need an
    // origin that no int holds.
    gdi::Dc scratch;
    // The level is swapped in only long enough to set the mapping on a scratch context, so the
    // shared context and the widget's level stay as they were.
    const int current = m_level;
    m_level = level;
    setMapping(scratch);
    m_level = current;
    const LogicalSize window = logicalSize(scratch, m_viewerWidth, m_viewerHeight);
    constexpr std::int64_t kMaxWindow = 2 * std::int64_t(std::numeric_limits<int>::max());
    return std::abs(window.width) <= kMaxWindow && std::abs(window.height) <= kMaxWindow;
}

int GWV_CViewerWidget::setZoomLevel(int v)
{
    // Out of the allowed range, or the current level, changes nothing and answers 0.
    if (v > m_maxLevel || v < m_minLevel || v == m_level)
        return 0;
    gdi::Dc& dc = mappingDc();
    readViewerSize();
    setMapping(dc);
    if (!levelFits(v))
        return 0;
    gdi::Point o;
    // A pending click centre is used once and cleared; otherwise the point is the device origin
    // taken relative to the viewer's middle.
    if (m_zoomCentrePending) {
        m_zoomCentrePending = false;
        o = dc.lpToDp(gdi::Point{m_centreX, m_centreY});
    } else {
        o = dc.lpToDp(gdi::Point{m_originX, m_originY});
        o.x -= m_viewerWidth / 2;
        o.y -= m_viewerHeight / 2;
    }
    const int d = v - m_level;
    m_level = v;
    // The point scales by the factor raised to the level difference, so a jump of several levels
    // scales once: two levels at factor 2 multiply by 4.
    const double f = std::pow(double(m_factor), double(d));
    o.x = truncToInt(o.x * f) + m_viewerWidth / 2;
    o.y = truncToInt(o.y * f) + m_viewerHeight / 2;
    // The new mapping must be set before the point is converted back, so the origin is in units of
    // the new level.
    setMapping(dc);
    const LogicalPoint l = toLogical(dc, o.x, o.y);
    m_originX = clampToInt(l.x);
    m_originY = clampToInt(l.y);
    // The device size of the new level is stored before the clamp uses it.
    storeDeviceSize();
    clampOrigin();
    discardSnapshot();
    return 1;
}

int GWV_CViewerWidget::setZoomPercentage(AttrValue value)
{
    // Only percentages above 100 are taken: 150 gives a factor of 1.5. The level goes back to 0,
    // but the mapping is not set again here.
    if (word32(value) <= 100)
        return 0;
    m_factor = float(word32(value)) * 0.01f;
    m_level = 0;
    return 1;
}

void GWV_CViewerWidget::ZoomIn()
{
    zoomStep(true);
}

void GWV_CViewerWidget::ZoomOut()
{
    zoomStep(false);
}

void GWV_CViewerWidget::zoomStep(bool in)
{
    if (!m_holder)
        return;
    readViewerSize();
    if (!isCgm()) {
        gdi::Dc& dc = mappingDc();
        setMapping(dc);
        // The step is refused when the next level does not fit; the level, the origin and the
        // buttons stay as they were.
        if (!levelFits(m_level + (in ? 1 : -1)))
            return;
        discardSnapshot();
        // A pending pan offset is dropped, since the snapshot it belonged to is discarded.
        m_panX = 0;
        m_panY = 0;
        gdi::Point o;
        if (m_zoomCentrePending) {
            m_zoomCentrePending = false;
            // With a pending click, the origin first takes the click's centre values, and the
            // point is then taken from that origin without the half-viewer offset.
            m_originX = m_centreX;
            m_originY = m_centreY;
            o = dc.lpToDp(gdi::Point{m_originX, m_originY});
        } else {
            o = dc.lpToDp(gdi::Point{m_originX, m_originY});
            o.x -= m_viewerWidth / 2;
            o.y -= m_viewerHeight / 2;
        }
        m_level += in ? 1 : -1;
        const double f = double(m_factor);
        // One step multiplies or divides by the factor: at factor 2, a point 100 pixels from the
        // middle moves to 200 zooming in, or to 50 zooming out.
        o.x = truncToInt(in ? o.x * f : o.x / f) + m_viewerWidth / 2;
        o.y = truncToInt(in ? o.y * f : o.y / f) + m_viewerHeight / 2;
        setMapping(dc);
        const LogicalPoint l = toLogical(dc, o.x, o.y);
        m_originX = clampToInt(l.x);
        m_originY = clampToInt(l.y);
        storeDeviceSize();
    } else {
        // The CGM display zooms by its own command; the level only counts.
        if (CGMViewer* cgm = CGMViewer::Shared())
            in ? cgm->StepIn() : cgm->StepOut();
        // The CGM branch does not test the level against its limits; UpdateButtons hides a button
        // at either limit.
        m_level += in ? 1 : -1;
    }
    // The clamp and the button update run for both branches; the marker is hidden while the view
    // refreshes and shown again at the middle.
    clampOrigin();
    UpdateButtons();
    if (!isLive(this))
        return;
    RelayoutChildren();
    m_marker.Hide(0);
    Refresh(true);
    m_marker.MoveCentre(m_viewerWidth / 2, m_viewerHeight / 2);
    m_marker.Show(0);
}

int GWV_CViewerWidget::ToggleOverview()
{
    if (!m_hasOverview)
        return 0;
    CGMViewer* cgm = cgmViewer();
    // Entering stores the level to restore, shows the whole picture at level 0, and lets the CGM
    // display set its drag box.
    if (!m_overviewActive) {
        m_overviewActive = true;
        m_rememberedLevel = m_level;
        m_level = 0;
        readViewerSize();
        ResetView();
        m_overviewBox = gdi::Rect{};
        if (cgm)
            overviewOn(*cgm);
    } else {
        // Leaving moves the CGM display to the dragged box before the box is cleared and the drag
        // box is withdrawn.
        m_overviewActive = false;
        if (cgm)
            overviewOff(*cgm);
        m_overviewBox = gdi::Rect{};
        if (cgm && cgm->windowObject())
            cgm->windowObject()->SetDragBox(nullptr);
        ShowChildren(true);
        m_level = m_rememberedLevel;
    }
    // A click centre made before the toggle no longer applies.
    m_zoomCentrePending = false;
    UpdateButtons();
    Refresh(true);
    return 1;
}

void GWV_CViewerWidget::overviewOn(CGMViewer& cgm)
{
    const float pw = cgm.QueryPixelWidth();
    const float ph = cgm.QueryPixelHeight();
    float zx1 = 0, zx2 = 0, zy2 = 0, zy1 = 0;
    // The zoom box before the fit, read in the order x1, x2, y2, y1.
    cgm.QueryZoomBox(zx1, zx2, zy2, zy1);
    const float dw1 = cgm.QueryDisplayWidth();
    // The display is fitted before the zero checks, so the whole picture shows even when no box
    // can be placed.
    cgm.ZoomFit();
    float nx1 = 0, nx2 = 0, ny2 = 0, ny1 = 0;
    cgm.QueryZoomBox(nx1, nx2, ny2, ny1);
    const float dw2 = cgm.QueryDisplayWidth();
    // Without a window size or a fitted width there is no box to place (the fit still shows).
    if (pw == 0.0f || ph == 0.0f || dw2 == 0.0f)
        return;
    // Stored in the process-wide values, from which overviewOff later works out where to return.
    g_overview.dw1 = dw1;
    g_overview.h1 = dw1 * ph / pw;
    g_overview.dw2 = dw2;
    g_overview.h2 = dw2 * ph / pw;
    g_overview.x1 = nx1;
    g_overview.y1 = ny1;
    const float h2 = g_overview.h2;
    // Maps the old zoom box into pixels of the fitted display, y turned over: with pw 400, ph 300,
    // dw2 100 (so h2 75) and a fitted box at (0, 0), an old box x 25 to 50 and y 15 to 30 gives
    // left 100, right 200, top 180, bottom 240.
    m_overviewBox = gdi::Rect{int((zx1 - nx1) / dw2 * pw), int(ph - (zy2 - ny1) / h2 * ph), int((zx2 - nx1) / dw2 * pw),
                              int(ph - (zy1 - ny1) / h2 * ph)};
    if (cgm.windowObject())
        cgm.windowObject()->SetDragBox(&m_overviewBox);
}

void GWV_CViewerWidget::overviewOff(CGMViewer& cgm)
{
    const float pw = cgm.QueryPixelWidth();
    const float ph = cgm.QueryPixelHeight();
    if (pw == 0.0f || ph == 0.0f || g_overview.dw2 == 0.0f)
        return;
    // The box's left edge in display units plus half the old display width gives the new centre:
    // left 100 over pw 400 with dw2 100 gives 25, and an old width dw1 of 25 gives a centre x of
    // 37.5.
    const float x = g_overview.x1 + float(m_overviewBox.left) / pw * g_overview.dw2 + g_overview.dw1 * 0.5f;
    // Turned over as in overviewOn: the box's bottom edge gives the lower display y, and half the
    // old height is added.
    const float y =
        g_overview.y1 + g_overview.h2 - float(m_overviewBox.bottom) / ph * g_overview.h2 + g_overview.h1 * 0.5f;
    // The display returns to the width it had before the overview.
    cgm.SetDisplay(x, y, g_overview.dw1);
}

void GWV_CViewerWidget::ShowChildren(bool show)
{
    // Hiding twice, or showing twice, changes nothing.
    if (show == m_childrenShown)
        return;
    m_childrenShown = show;
    // A copy of the children, kept while SetValue runs on each of them.
    const std::vector<GW_CWidget*> kids = children();
    for (GW_CWidget* child : kids) {
        if (!isLive(child) || child->word(attr::kOverlay) != 0)
            continue;
        // Visibility is counted: a show adds 1 and a hide takes 1 away, so a child hidden for its
        // own reason stays hidden. Overlay children are never touched.
        child->SetValue(attr::kVisible, child->word(attr::kVisible) + (show ? 1 : -1), 1);
    }
}

void GWV_CViewerWidget::UpdateButtons()
{
    const bool displayable = picture() != nullptr;
    const bool allButtons = isLive(m_zoomIn) && isLive(m_zoomOut) && isLive(m_overview) && isLive(m_overviewReturn);
    // All four buttons are hidden at once only when all four are live; otherwise the loop below
    // sets each one it finds.
    if ((!displayable || m_hideNavigation == 1) && allButtons) {
        for (GW_CWidget* b : {m_zoomIn, m_zoomOut, m_overview, m_overviewReturn})
            b->SetValue(attr::kVisible, 0, 1);
        return;
    }
    const std::vector<GW_CWidget*> kids = children();
    for (GW_CWidget* child : kids) {
        if (!isLive(child))
            continue;
        if (child == m_zoomIn)
            child->SetValue(attr::kVisible, (!m_overviewActive && m_level < m_maxLevel) ? 1 : 0, 1);
        else if (child == m_zoomOut)
            child->SetValue(attr::kVisible, (!m_overviewActive && m_level > m_minLevel) ? 1 : 0, 1);
        else if (child == m_overview)
            child->SetValue(attr::kVisible, (isCgm() && !m_overviewActive && m_level > 0) ? 1 : 0, 1);
        else if (child == m_overviewReturn)
            child->SetValue(attr::kVisible, m_overviewActive ? 1 : 0, 1);
        else if (child->word(attr::kOverlay) == 0)
            child->SetValue(attr::kVisible, child->word(attr::kVisible), 1);
    }
}

// --- Loading ---

int GWV_CViewerWidget::loadPicture(int source, AttrValue value)
{
    // Every per-picture state goes back to its start, and the next paint counts as the first since
    // this load.
    g_paintedSinceLoad = false;
    m_current = nullptr;
    m_draggedHotspot = nullptr;
    m_zoomCentrePending = false;
    m_overviewActive = false;
    m_overviewBox = gdi::Rect{};
    discardSnapshot();
    m_level = 0;
    m_snapshotFailureReported = false;
    if (CGMViewer* cgm = cgmViewer()) {
        if (cgm->windowObject())
            cgm->windowObject()->SetDragBox(nullptr);
        cgm->ShowBrowser(false);
    }
    // Every load starts from a new holder.
    m_holder = newHolder();
    PictureData data = pictureDataFromValue(source, value);
    if (source == kSourceCgmFile) {
        if (auto* name = std::get_if<std::string>(&data))
            *name = reduceDoubledBackslash(*name);
    }
    if (m_holder->LoadPicture(source, data) != 0)
        m_holder = newHolder();
    if (hasWindow()) {
        ResetView();
        RelayoutChildren();
        // Laying out the children may destroy this widget; it then answers 1 without the rest.
        if (!isLive(this))
            return 1;
        client()->update();
    }
    UpdateButtons();
    Refresh(true);
    if (hasWindow()) {
        // The mapping and device size for the new picture are set last, once the view and buttons
        // are up to date.
        setMapping(mappingDc());
        storeDeviceSize();
    }
    return 1;
}

// --- Attributes ---

int GWV_CViewerWidget::SetValue(int id, AttrValue value, int repaint)
{
    // Any picture source id loads a picture, whatever else the id range holds.
    const bool pictureSource = (id >= kSourceModule && id <= kSourceTiffBytes) || id == kSourceCgmFile;
    if (pictureSource)
        return loadPicture(id, value);
    // Two ids inside the hotspot range are left to the viewer's own attributes or the base class.
    const bool hotspotId = id >= gwv::kHotspotCreate && id <= gwv::kHotspotState && id != 0x14A && id != 0x152;
    if (hotspotId) {
        bool repaintHotspot = true;
        const int result = setHotspotValue(id, value, &repaintHotspot);
        // Hotspots repaint only for a successful change the handler did not mark as needing no
        // repaint; the full refresh also needs the caller's repaint flag.
        if (result == 1 && repaintHotspot) {
            paintHotspots(m_current);
            if (repaint)
                Refresh(false);
        }
        return result;
    }
    // Ids outside the viewer's own range go to the base widget.
    if (id < gwv::kCentreX || id > m_lastAttribute)
        return GW_CWidget::SetValue(id, value, repaint);

    int result = 1;
    bool noRepaint = false;
    switch (id) {
    case gwv::kCentreX:
    case gwv::kCentreY: {
        const int v = word32(value);
        if (id == gwv::kCentreX)
            CentreOn(&v, nullptr);
        else
            CentreOn(nullptr, &v);
        break;
    }
    case gwv::kImageWidth:
    case gwv::kImageHeight:
    // The image size is read-only, and kUnused is refused.
    case gwv::kUnused: return 0;
    case gwv::kZoomLevel: result = setZoomLevel(word32(value)); break;
    case gwv::kStoredA: m_storedA = value; break;
    case gwv::kZoomPercentage: result = setZoomPercentage(value); break;
    // Levels beyond 10 are refused as well as levels below 1.
    case gwv::kMaxZoomLevel:
        // Levels beyond 10 would overflow the mapping (the factor raised to the level).
        if (word32(value) < 1 || word32(value) > 10)
            return 0;
        m_maxLevel = word32(value);
        break;
    case gwv::kRefitOnResize: m_refitOnResize = value; break;
    case gwv::kOffsetX: m_offsetX = value; break;
    case gwv::kOffsetY: m_offsetY = value; break;
    case gwv::kMovableHotspots: m_movableHotspots = value; break;
    // The message goes to the current holder only; a later load makes a new holder without it. The
    // answer is 0 even when the message was set, so no refresh follows.
    case gwv::kFailMessage:
        if (m_holder)
            m_holder->SetFailDrawMessage(textOf(value));
        return 0;
    case gwv::kHideNavigation:
        // The marker is disabled while navigation is hidden. As with both pan locks, the value is
        // kept but the answer is 0 and no refresh follows.
        m_hideNavigation = value;
        m_marker.setDisabled(value != 0);
        return 0;
    case gwv::kLockPanX: m_lockPanX = value; return 0;
    case gwv::kLockPanY: m_lockPanY = value; return 0;
    case gwv::kOverviewCell:
        // Cells 0 and 1 are taken as cell 3; the buttons move only when both exist.
        m_overviewCell = (value == 0 || value == 1) ? 3 : value;
        if (!isLive(m_overview) || !isLive(m_overviewReturn))
            return 0;
        m_overview->SetValue(attr::kButtonStripCell, m_overviewCell, 1);
        m_overviewReturn->SetValue(attr::kButtonStripCell, m_overviewCell, 1);
        UpdateButtons();
        break;
    case gwv::kStoredB: m_storedB = value; break;
    default: return 0;
    }
    // A refresh follows only a successful change the caller asked to repaint, if the widget is
    // still live.
    if (result == 1 && repaint && !noRepaint && isLive(this))
        Refresh(false);
    return result;
}

int GWV_CViewerWidget::GetValue(int id, AttrValue* value)
{
    AttrValue scratch = 0;
    // Writes go to a scratch value when the caller passes no value pointer.
    AttrValue& out = value ? *value : scratch;
    const bool pictureSource = (id >= kSourceModule && id <= kSourceTiffBytes) || id == kSourceCgmFile;
    if (pictureSource) {
        if (!m_holder)
            return 0;
        const int kind = m_holder->GetSourceId();
        bool match = false;
        switch (id) {
        case kSourceModule: match = kind == kSourceModule; break;
        case kSourceMetafile:
        case kSourceMetafileAlt: match = kind == kSourceMetafile; break;
        case kSourceBitmap: match = kind == kSourceBitmap; break;
        case kSourceIcon: match = kind == kSourceIcon; break;
        case kSourceKitImage:
        case kSourceTiffBytes: match = kind == kSourceKitImage; break;
        default: match = true; break; // 0x134 and 0x161: whatever the kind
        }
        // A source id that does not match the holder's kind answers -1, still with 1 as the
        // result.
        out = match ? AttrValue(m_holder->GetImage()) : AttrValue(-1);
        return 1;
    }
    switch (id) {
    case gwv::kHotspotCurrent:
        if (!m_current)
            return 0;
        out = ptrValue(m_current);
        return 1;
    case gwv::kHotspotStates:
        if (!m_current)
            return 0;
        out = m_current->state;
        return 1;
    case gwv::kHotspotId:
        if (!m_current)
            return 0;
        // The ID is copied into a member, so the pointer answered stays valid until that member
        // changes.
        m_currentId = m_current->id;
        out = ptrValue(m_currentId.c_str());
        return 1;
    default: break;
    }
    if (id < gwv::kCentreX || id > m_lastAttribute)
        return GW_CWidget::GetValue(id, value);
    switch (id) {
    case gwv::kCentreX:
    case gwv::kCentreY: {
        if (!m_holder) {
            out = 0;
            return 0;
        }
        // The coordinate to test comes in through *value; it is replaced by 1 if visible on that
        // axis, otherwise by 0.
        const int v = word32(out);
        out = (id == gwv::kCentreX ? IsVisible(&v, nullptr) : IsVisible(nullptr, &v)) ? 1 : 0;
        return 1;
    }
    case gwv::kImageWidth:
    case gwv::kImageHeight: {
        if (!m_holder)
            return 0;
        const gdi::Rect p = m_holder->GetPosition();
        out = id == gwv::kImageWidth ? p.width() : p.height();
        return 1;
    }
    case gwv::kZoomLevel: out = m_level; return 1;
    case gwv::kStoredA: out = m_storedA; return 1;
    case gwv::kZoomPercentage:
        // Truncated; the small allowance keeps 1.5 x 100 from reading as 149 through float rounding.
        out = AttrValue(std::trunc(double(m_factor) * 100.0 + 1e-4));
        return 1;
    case gwv::kMaxZoomLevel: out = m_maxLevel; return 1;
    case gwv::kUnused: out = 0; return 0;
    case gwv::kRefitOnResize: out = m_refitOnResize; return 1;
    case gwv::kOffsetX: out = m_offsetX; return 1;
    case gwv::kOffsetY: out = m_offsetY; return 1;
    case gwv::kMovableHotspots: out = m_movableHotspots; return 1;
    // These three answer their value but return 0, as their SetValue cases do.
    case gwv::kHideNavigation: out = m_hideNavigation; return 0;
    case gwv::kLockPanX: out = m_lockPanX; return 0;
    case gwv::kLockPanY: out = m_lockPanY; return 0;
    case gwv::kStoredB: out = m_storedB; return 1;
    default: return 0;
    }
}

int GWV_CViewerWidget::setHotspotValue(int id, AttrValue value, bool* repaintHotspot)
{
    CPicture* pic = picture();
    switch (id) {
    case gwv::kHotspotCreate: {
        // As many hotspots as a module picture may bring, each numbered within 16 bits.
        if (!pic || pic->hotspots().size() >= kMaxHotspots)
            return 0;
        // The ID and the display text both start as the given string.
        auto hotspot = std::make_unique<CHotspot>();
        hotspot->id = textOf(value);
        hotspot->displayText = hotspot->id;
        CHotspot* raw = hotspot.get();
        // The hotspot moves into the picture; a nonzero answer from AddHotspot fails the request
        // before the raw pointer is used.
        if (pic->AddHotspot(std::move(hotspot)) != 0)
            return 0;
        // A hotspot added with a negative sub ID is deleted again, and the current hotspot stays
        // as it was.
        if (raw->subId < 0) { // the SubID did not fit: 32,768 hotspots of that ID already
            pic->DeleteHotspot(raw);
            return 0;
        }
        m_current = raw;
        discardSnapshot();
        return 1;
    }
    case gwv::kHotspotDelete:
        *repaintHotspot = false;
        if (!pic || !m_current)
            return 0;
        // A hotspot being dragged is forgotten before deletion, so the drag frame never points at
        // it.
        if (m_draggedHotspot == m_current)
            m_draggedHotspot = nullptr;
        pic->DeleteHotspot(m_current);
        m_current = nullptr;
        discardSnapshot();
        if (client())
            client()->update();
        return 1;
    case gwv::kHotspotCurrent: {
        *repaintHotspot = false;
        // Only a hotspot of the picture can become current.
        auto* wanted = valuePtr<CHotspot>(value);
        if (!pic || !wanted)
            return 0;
        // A linear search through the picture's hotspots; a pointer not among them leaves the
        // current hotspot as it was.
        for (const auto& h : pic->hotspots()) {
            if (h.get() == wanted) {
                m_current = wanted;
                return 1;
            }
        }
        return 0;
    }
    case gwv::kHotspotSelectId:
        *repaintHotspot = false;
        if (!pic)
            return 0;
        m_currentId = textOf(value);
        // Selects sub ID 0 of the ID; the current hotspot may become null, and the answer is still
        // 1.
        m_current = pic->GetHotSpot(m_currentId, 0);
        return 1;
    case gwv::kHotspotSelectSubId:
        *repaintHotspot = false;
        if (!pic || !m_current)
            return 0;
        // Chooses another sub ID of the current hotspot's ID, which may also leave no current
        // hotspot.
        m_current = pic->GetHotSpot(m_current->id, word32(value));
        return 1;
    case gwv::kHotspotStates:
        // For a CGM picture the state goes to the groups of the selected ID instead of to
        // hotspots.
        if (isCgm()) {
            selectCgmGroups(word32(value));
            return 1;
        }
        *repaintHotspot = false;
        if (!m_current)
            return 0;
        if (!pic)
            return 0;
        // Sets the state of every hotspot of the current ID; a selected one is brought into view.
        pic->SetHotspotState(m_current->id, word32(value));
        if (word32(value) == kHotspotSelected)
            revealHotspot(*m_current);
        paintHotspots(nullptr);
        return 1;
    case gwv::kHotspotState:
        if (!m_current || !pic)
            return 0;
        // Only the current hotspot changes, unlike kHotspotStates.
        m_current->state = word32(value);
        if (word32(value) == kHotspotSelected)
            revealHotspot(*m_current);
        return 1;
    case gwv::kHotspotNoEffect: *repaintHotspot = false; return 0;
    default: break;
    }
    if (!m_current)
        return 0;
    CHotspot& h = *m_current;
    // Colours are the low 32 bits of the value, used by the colour cases below.
    const gdi::ColorRef colour = low32(value);
    switch (id) {
    case gwv::kHotspotType: h.type = low32(value); break;
    case gwv::kHotspotId:
        *repaintHotspot = false;
        h.id = textOf(value);
        break;
    case gwv::kHotspotLeft: h.SetLeft(word32(value)); break;
    case gwv::kHotspotTop: h.SetTop(word32(value)); break;
    case gwv::kHotspotWidth: h.SetWidth(word32(value)); break;
    case gwv::kHotspotHeight: h.SetHeight(word32(value)); break;
    case gwv::kHotspotShape: h.shape = low32(value); break;
    case gwv::kSelectedBackground: h.selected.brush.colour = colour; break;
    case gwv::kSelectedBorderColour: h.selected.pen.colour = colour; break;
    case gwv::kSelectedBorderWidth: h.selected.pen.width = word32(value); break;
    case gwv::kSelectedFont: h.selected.fontName = textOf(value); break;
    case gwv::kSelectedTextStyle: h.selected.textStyle = hotspotTextStyle(value, h.selected.textStyle); break;
    case gwv::kSelectedTextColour: h.selected.textColour = colour; break;
    // Narrowed to 16 bits: a size beyond that range wraps.
    case gwv::kSelectedTextSize: h.selected.textSize = std::int16_t(word32(value)); break;
    case gwv::kDeselectedBackground: h.deselected.brush.colour = colour; break;
    case gwv::kDeselectedBorderColour: h.deselected.pen.colour = colour; break;
    case gwv::kDeselectedBorderWidth: h.deselected.pen.width = word32(value); break;
    case gwv::kDeselectedFont: h.deselected.fontName = textOf(value); break;
    case gwv::kDeselectedTextStyle: h.deselected.textStyle = hotspotTextStyle(value, h.deselected.textStyle); break;
    case gwv::kDeselectedTextColour: h.deselected.textColour = colour; break;
    case gwv::kDeselectedTextSize: h.deselected.textSize = std::int16_t(word32(value)); break;
    default: return 0;
    }
    // Every change to a hotspot's looks or place invalidates the snapshot.
    discardSnapshot();
    return 1;
}

void GWV_CViewerWidget::selectCgmGroups(int state)
{
    CGMViewer* cgm = CGMViewer::Shared();
    if (!cgm)
        return;
    // The colour changes for the selected ID whether or not a group box is found.
    cgm->ChangeGroupColour(m_currentId, state == kHotspotSelected);
    // Only a group with the ID re-centres the display.
    gdi::Rect box;
    if (!cgm->GetGroupBox(m_currentId, box))
        return;
    // Halved as integers and then turned into display units; the display moves only when that
    // centre lies outside the zoom box.
    const float x = float((box.left + box.right) / 2);
    const float y = float((box.top + box.bottom) / 2);
    float x1 = 0, x2 = 0, y2 = 0, y1 = 0;
    cgm->QueryZoomBox(x1, x2, y2, y1);
    if (x < x1 || x > x2 || y < y1 || y > y2)
        cgm->SetDisplayCentre(x, y);
}

void GWV_CViewerWidget::revealHotspot(const CHotspot& hotspot)
{
    // Halves of sums that may pass the end of int; a half of two ints is an int again.
    const int x = int((std::int64_t(hotspot.rect.left) + hotspot.rect.right) / 2);
    const int y = int((std::int64_t(hotspot.rect.top) + hotspot.rect.bottom) / 2);
    // The view moves only when the centre is hidden on either axis, and then centres on both axes.
    if (!IsVisible(&x, nullptr) || !IsVisible(nullptr, &y)) {
        CentreOn(&x, &y);
        Refresh(true);
    }
}

void GWV_CViewerWidget::paintHotspots(const CHotspot*)
{
    // The hotspots are painted over the snapshot by the next paint.
    if (picture() && hasWindow())
        client()->update();
}

// --- Painting ---

void GWV_CViewerWidget::invalidateMarker(const gdi::Rect& rect)
{
    if (hasWindow())
        client()->update(rect.toQRect());
}

gdi::ColorRef GWV_CViewerWidget::backgroundColour()
{
    AttrValue background = 0;
    // White when the background attribute cannot be read.
    return GetValue(attr::kBackground, &background) ? low32(background) : 0xFFFFFFu;
}

void GWV_CViewerWidget::renderSnapshot()
{
    readViewerSize();
    const QSize size = client() ? client()->size() : QSize(m_viewerWidth, m_viewerHeight);
    // Counts every attempt, failed ones included.
    ++m_renderCount;
    // At least 1 x 1, so an empty client still makes an image.
    QImage image(std::max(size.width(), 1), std::max(size.height(), 1), QImage::Format_RGB32);
    if (image.isNull()) {
        // Reported once per picture: loadPicture clears the flag.
        if (!m_snapshotFailureReported)
            queueErrorBox("WID-GWV-1");
        m_snapshotFailureReported = true;
        return;
    }
    image.fill(gdi::qColor(backgroundColour()));
    {
        // The drawing context ends with its block, before the image is kept as the snapshot.
        gdi::Dc mem(image);
        DrawPicture(mem, gdi::Rect{0, 0, image.width(), image.height()});
    }
    m_snapshot = image;
}

void GWV_CViewerWidget::DrawPicture(gdi::Dc& dc, const gdi::Rect& clip)
{
    if (!m_holder)
        return;
    // The mapping is set on the context given; painting into the snapshot uses the image's own
    // context.
    setMapping(dc);
    gdi::Rect destination;
    gdi::Rect source;
    if (word32(word(attr::kPrinting)) != 1) {
        // The clip in logical units; the origin, and while panning the pan converted to logical
        // units, make up the shift from logical to picture units.
        const LogicalRect window = toLogical(dc, clip);
        // In 64 bits: a page near 2^31 pixels long has logical units near the ends of int, and the
        // origin, a pan and the picture's edges added to them would leave it.
        std::int64_t shiftX = m_originX, shiftY = m_originY;
        if (m_panning) {
            m_panning = false;
            const LogicalPoint pan = toLogical(dc, m_panX, m_panY);
            m_panning = true;
            shiftX += pan.x;
            shiftY += pan.y;
        }
        if (drawInPictureUnits(dc, window, shiftX, shiftY)) {
            // The part of the picture under the clip, in the picture's own units.
            const gdi::Rect p = m_holder->GetPosition();
            // In picture units the part under the clip is the clip minus the shift, cut to int.
            source = gdi::Rect{clampToInt(window.left - shiftX), clampToInt(window.top - shiftY),
                               clampToInt(window.right - shiftX), clampToInt(window.bottom - shiftY)};
            if (!m_panning)
                dc.intersectClipRect(source.left, source.top, source.right, source.bottom);
            // A bitmap is cut to its own edges; nothing is drawn when nothing of it lies under the
            // clip.
            if (!m_holder->IsVector() && m_holder->GetPictureObj()) {
                source = gdi::Rect{std::max(source.left, p.left), std::max(source.top, p.top),
                                   std::min(source.right, p.right), std::min(source.bottom, p.bottom)};
                if (source.isEmpty())
                    return;
            }
            destination = source;
        } else {
            const gdi::Rect logical{int(window.left), int(window.top), int(window.right), int(window.bottom)};
            destination = logical;
            source = logical;
            if (!m_panning)
                dc.intersectClipRect(logical.left, logical.top, logical.right, logical.bottom);
            // A vector picture draws the clip region at the shifted place, with the logical clip
            // as the source.
            if (m_holder->IsVector()) {
                destination = gdi::Rect{clampToInt(logical.left + shiftX), clampToInt(logical.top + shiftY),
                                        clampToInt(logical.right + shiftX), clampToInt(logical.bottom + shiftY)};
            } else {
                // Shifted into picture units: with the logical clip 0 to 800, a shift of 100 and a
                // picture 0 to 500, the source is -100 to 700, cut below to 0 to 500, and the
                // destination becomes 100 to 600.
                const std::int64_t left = logical.left - shiftX, top = logical.top - shiftY,
                                   right = logical.right - shiftX, bottom = logical.bottom - shiftY;
                source = gdi::Rect{clampToInt(left), clampToInt(top), clampToInt(right), clampToInt(bottom)};
                // Only the part of the source inside the picture: a bitmap stretched from outside its
                // own pixels would paint what lies beyond them (the background stays around the picture).
                const gdi::Rect p = m_holder->GetPosition();
                const std::int64_t insideLeft = std::max<std::int64_t>(left, p.left),
                                   insideTop = std::max<std::int64_t>(top, p.top),
                                   insideRight = std::min<std::int64_t>(right, p.right),
                                   insideBottom = std::min<std::int64_t>(bottom, p.bottom);
                const bool empty = insideRight <= insideLeft || insideBottom <= insideTop;
                if (empty && m_holder->GetPictureObj())
                    return;
                if (m_holder->GetPictureObj()) {
                    // Each edge moves in by what the picture cuts off: it stays within the logical clip.
                    destination = gdi::Rect{
                        int(logical.left + (insideLeft - left)), int(logical.top + (insideTop - top)),
                        int(logical.right + (insideRight - right)), int(logical.bottom + (insideBottom - bottom))};
                    // Within the picture's own edges.
                    source = gdi::Rect{int(insideLeft), int(insideTop), int(insideRight), int(insideBottom)};
                }
            }
        }
    } else {
        source = m_holder->GetPosition();
        destination = source;
    }
    // A CGM picture on screen is not painted by the holder; only the button update is queued.
    if (!isCgm() || dc.isPrinter() || word32(word(attr::kPrinting)) == 1)
        m_holder->Paint(dc, destination, source);
    else
        queueUpdateButtons(); // never pumps events inside a paint
}

void GWV_CViewerWidget::queueUpdateButtons()
{
    // One update is queued at a time.
    if (m_updateButtonsQueued || !client())
        return;
    m_updateButtonsQueued = true;
    QMetaObject::invokeMethod(
        client(),
        [viewer = this, window = QPointer<QWidget>(client())] {
            if (!window || !isLive(viewer))
                return;
            viewer->m_updateButtonsQueued = false;
            viewer->UpdateButtons();
        },
        Qt::QueuedConnection);
}

void GWV_CViewerWidget::PaintContent(gdi::Dc& dc)
{
    if (!m_holder)
        return;
    // Marks the process-wide flag, so Fit keeps the view after this paint.
    g_paintedSinceLoad = true;
    // Printing and printer contexts print the widget's own rectangle, resolved in pixels.
    if (word32(word(attr::kPrinting)) != 0 || dc.isPrinter()) {
        int l = 0, t = 0, r = 0, b = 0;
        Resolve(geo::kLeft, &l, geo::kPixels);
        Resolve(geo::kTop, &t, geo::kPixels);
        Resolve(geo::kRight, &r, geo::kPixels);
        Resolve(geo::kBottom, &b, geo::kPixels);
        PrintRect(dc, l, t, r, b);
        return;
    }
    const gdi::Rect clip{0, 0, client() ? client()->width() : m_viewerWidth,
                         client() ? client()->height() : m_viewerHeight};
    if (!m_panning && m_snapshot.isNull() && m_holder->PaintsNothing()) {
        // An empty viewer is its background alone: a snapshot of it would only cost a picture of
        // the viewer's size, filled and copied at every paint.
        dc.fillRect(clip, gdi::Brush::solid(backgroundColour()));
        m_marker.Paint(dc);
        return;
    }
    if (!m_panning && m_snapshot.isNull()) {
        // The busy mode is 2 while the snapshot renders and goes back to its old value only if the
        // widget is still live.
        const AttrValue busy = GetValueOf(attr::kBusyMode);
        SetValue(attr::kBusyMode, 2, 0);
        renderSnapshot();
        if (isLive(this))
            SetValue(attr::kBusyMode, busy, 0);
    }
    // With no snapshot, while panning or after a failed render, the picture is drawn straight into
    // the paint context.
    if (m_snapshot.isNull()) {
        const int saved = dc.saveDC();
        DrawPicture(dc, clip);
        dc.restoreDC(saved);
        return;
    }
    dc.drawImage(m_panX, m_panY, m_snapshot);
    // The image moved by the pan uncovers strips, filled white: a pan of 30 to the right leaves a
    // strip from the left edge to x 30.
    if (m_panX != 0 || m_panY != 0) {
        const gdi::Brush white = gdi::Brush::solid(gdi::rgb(255, 255, 255));
        if (m_panX > 0)
            dc.fillRect(gdi::Rect{clip.left, clip.top, clip.left + m_panX, clip.bottom}, white);
        else if (m_panX < 0)
            dc.fillRect(gdi::Rect{clip.right + m_panX, clip.top, clip.right, clip.bottom}, white);
        if (m_panY > 0)
            dc.fillRect(gdi::Rect{clip.left, clip.top, clip.right, clip.top + m_panY}, white);
        else if (m_panY < 0)
            dc.fillRect(gdi::Rect{clip.left, clip.bottom + m_panY, clip.right, clip.bottom}, white);
    }
    // Hotspots are drawn only outside a pan, placed by the origin unless the picture units are in
    // use.
    if (!m_panning) {
        if (CPicture* pic = picture()) {
            const int saved = dc.saveDC();
            setMapping(dc);
            // Moved by the origin, as the picture is drawn.
            const bool inPictureUnits = drawInPictureUnits(dc, toLogical(dc, clip), m_originX, m_originY);
            pic->PaintHotspots(dc, inPictureUnits ? gdi::Point{0, 0} : gdi::Point{m_originX, m_originY});
            dc.restoreDC(saved);
        }
    }
    if (m_draggedHotspot && dc.painter()) {
        const QBrush halftone(Qt::black, Qt::Dense4Pattern);
        const gdi::Size border = dragBorderSize();
        // Only the part near the window: a large hotspot's edges lie far out, and its size in pixels
        // may be more than an int holds. An edge moved in stays outside the window with its border.
        const gdi::Rect d = m_dragRect.normalized();
        const int outside = std::max(border.cx, border.cy) + 1;
        // Each edge is clamped to the clip widened by the border plus one: a frame edge far
        // outside stays outside the window with its border.
        const auto across = [&](int x) { return std::clamp(x, clip.left - outside, clip.right + outside); };
        const auto down = [&](int y) { return std::clamp(y, clip.top - outside, clip.bottom + outside); };
        const QRect r = gdi::Rect{across(d.left), down(d.top), across(d.right), down(d.bottom)}.toQRect();
        QPainter& p = *dc.painter();
        p.save();
        // The frame is drawn in device pixels, with no transform and no clipping.
        p.resetTransform();
        p.setClipping(false);
        p.fillRect(QRect(r.left(), r.top(), r.width(), border.cy), halftone);
        // QRect's bottom() and right() lie one pixel inside the edge, hence the + 1 to start the
        // last strip of border width.
        p.fillRect(QRect(r.left(), r.bottom() - border.cy + 1, r.width(), border.cy), halftone);
        p.fillRect(QRect(r.left(), r.top(), border.cx, r.height()), halftone);
        p.fillRect(QRect(r.right() - border.cx + 1, r.top(), border.cx, r.height()), halftone);
        p.restore();
    }
    m_marker.Paint(dc);
}

// --- Printing ---

void GWV_CViewerWidget::PrintRect(gdi::Dc& dc, int left, int top, int right, int bottom)
{
    // A CGM picture has no position of its own: it prints at its sheet's extent in the host rectangle.
    const gdi::Rect p = m_holder ? m_holder->GetPrintPosition() : gdi::Rect{0, 0, 10, 10};
    // The host rectangle in device pixels, kept for PreparePictureDC.
    m_printRect = dc.lpToDp(gdi::Rect{left, top, right, bottom});
    dc.setMapMode(gdi::MM_ISOTROPIC);
    dc.setWindowExt(p.width(), p.height());
    takeViewerSizeAsBase();
    dc.setViewportExt(m_printRect.width(), m_printRect.height());
    gdi::Rect r = dc.dpToLp(m_printRect);
    // Centring offsets in logical units: a rectangle 3000 units wide and a picture 2000 wide give
    // 500 on each side, so r runs from 500 to 2500.
    const int x = (r.width() - p.width()) / 2;
    const int y = (r.height() - p.height()) / 2;
    m_printOffsetX = x;
    m_printOffsetY = y;
    r.left += x;
    r.right -= x;
    r.top += y;
    r.bottom -= y;
    if (!m_holder)
        return;
    // Without a picture object the fail-draw message is painted in device pixels, a client-sized
    // area centred on the print rectangle.
    if (!m_holder->GetPictureObj() && client()) {
        // The fail-draw message stands around the centre of the window; printed, it goes to the centre
        // of the print rectangle in device pixels (the print mapping would scale it off the page).
        const int saved = dc.saveDC();
        dc.setMapMode(gdi::MM_TEXT);
        dc.setWindowOrg(0, 0);
        dc.setViewportOrg((m_printRect.left + m_printRect.right) / 2 - client()->width() / 2,
                          (m_printRect.top + m_printRect.bottom) / 2 - client()->height() / 2);
        m_holder->Paint(dc, r, p);
        dc.restoreDC(saved);
        return;
    }
    m_holder->Paint(dc, r, p);
}

void GWV_CViewerWidget::PrintMM(gdi::Dc& dc, const gdi::Rect& rectMM)
{
    const int saved = dc.saveDC();
    // The printing flag stays 1 while the picture and the children print, and goes back to 0 only
    // if the widget is still live.
    SetValue(attr::kPrinting, 1, 0);
    dc.setMapMode(gdi::MM_ISOTROPIC);
    dc.setViewportOrg(0, 0);
    const int horzSize = dc.getDeviceCaps(gdi::HORZSIZE);
    const int vertSize = dc.getDeviceCaps(gdi::VERTSIZE);
    // Pixels per millimetre from the device's resolution and size; a size of zero gives 0, so
    // every edge lands at 0.
    const float across = horzSize > 0 ? float(dc.getDeviceCaps(gdi::HORZRES)) / float(horzSize) : 0.0f;
    const float down = vertSize > 0 ? float(dc.getDeviceCaps(gdi::VERTRES)) / float(vertSize) : 0.0f;
    // A millimetre edge times pixels per millimetre: 4960 pixels across 210 mm gives about 23.6,
    // so 10 mm lands at pixel 236.
    const gdi::Rect device{int(float(rectMM.left) * across), int(float(rectMM.top) * down),
                           int(float(rectMM.right) * across), int(float(rectMM.bottom) * down)};
    m_printMMDevice = device;
    const gdi::Rect logical = dc.dpToLp(device);
    PrintRect(dc, logical.left, logical.top, logical.right, logical.bottom);
    PrintChildren(dc);
    if (isLive(this))
        SetValue(attr::kPrinting, 0, 0);
    dc.restoreDC(saved);
}

// --- Mouse input ---

void GWV_CViewerWidget::OnButtonDown(int x, int y)
{
    CPicture* pic = picture();
    if (!pic)
        return;
    gdi::Dc& dc = mappingDc();
    readViewerSize();
    setMapping(dc);
    // The capture lasts until the release; the press point is also where move distances are
    // measured from.
    m_captured = true;
    m_buttonDown = true;
    m_marker.Hide(1);
    m_lastX = m_pressX = x;
    m_lastY = m_pressY = y;
    m_markerPinned = false;
    m_hotspotMoved = false;
    if (m_movableHotspots != 0) {
        const LogicalPoint l = toLogical(dc, x, y);
        // The hit test is in picture units: the logical press point minus the origin.
        m_draggedHotspot = pic->HotspotHit(gdi::Point{clampToInt(l.x - m_originX), clampToInt(l.y - m_originY)});
        if (m_draggedHotspot) {
            const gdi::Rect& r = m_draggedHotspot->rect;
            // The hotspot's rectangle plus the origin, in device pixels, is the frame that follows
            // the pointer.
            const gdi::Point a = toDevice(dc, std::int64_t(r.left) + m_originX, std::int64_t(r.top) + m_originY);
            const gdi::Point b = toDevice(dc, std::int64_t(r.right) + m_originX, std::int64_t(r.bottom) + m_originY);
            m_dragRect = gdi::Rect{a.x, a.y, b.x, b.y};
            m_lastDragRect = m_dragRect;
            client()->update();
        }
    }
    // The device size is stored now for the clamp during a pan.
    storeDeviceSize();
}

void GWV_CViewerWidget::OnPointerMove(int x, int y)
{
    if (!m_captured)
        return;
    gdi::Dc& dc = mappingDc();
    setMapping(dc);
    // Children stay hidden while the pointer moves, until the release shows them again; hiding may
    // destroy the widget.
    ShowChildren(false);
    if (!isLive(this))
        return;
    if (m_movableHotspots != 0 && m_draggedHotspot) {
        // A move of 2 pixels or more on either axis makes the drag a move rather than a click.
        if (std::abs(x - m_pressX) >= 2 || std::abs(y - m_pressY) >= 2)
            m_hotspotMoved = true;
        m_lastDragRect = m_dragRect;
        m_dragRect = movedRect(m_dragRect, gdi::Point{x - m_lastX, y - m_lastY});
        m_lastX = x;
        m_lastY = y;
        client()->update();
        return;
    }
    // A pan starts only after 4 pixels from the press on either axis, and only once per press.
    if (m_buttonDown && !m_panning && (std::abs(x - m_pressX) >= 4 || std::abs(y - m_pressY) >= 4)) {
        const gdi::Point d = dc.lpToDp(gdi::Point{m_originX, m_originY});
        m_panStartX = d.x;
        m_panStartY = d.y;
        m_panX = 0;
        m_panY = 0;
        m_panning = true;
        m_buttonDown = false;
    }
    if (!m_panning)
        return;
    // A locked axis does not pan.
    int dx = m_lockPanX != 0 ? 0 : x - m_lastX;
    int dy = m_lockPanY != 0 ? 0 : y - m_lastY;
    m_lastX = x;
    m_lastY = y;
    int cx = m_panStartX + m_panX + dx;
    int cy = m_panStartY + m_panY + dy;
    // The clamp keeps the total pan within the origin's range; the step is cut to what is left.
    if (clampDevice(cx, cy)) {
        dx = cx - m_panStartX - m_panX;
        dy = cy - m_panStartY - m_panY;
    }
    if (dx != 0 || dy != 0) {
        m_panX += dx;
        m_panY += dy;
        // The client scrolls by the step, and the update paints the snapshot at the new pan
        // offset.
        client()->scroll(dx, dy);
        client()->update();
    }
}

void GWV_CViewerWidget::OnButtonUp(int x, int y)
{
    if (!m_captured)
        return;
    m_captured = false;
    m_zoomCentrePending = false;
    if (CGMViewer* cgm = cgmViewer(); cgm && cgm->windowObject())
        cgm->windowObject()->ResetWindowPosition(); // a pan moved it with the viewer's content
    gdi::Dc& dc = mappingDc();
    setMapping(dc);
    // Showing the children may destroy the widget, so it is checked before going on.
    ShowChildren(true);
    if (!isLive(this))
        return;
    CPicture* pic = picture();
    gdi::Point target{m_viewerWidth / 2, m_viewerHeight / 2};
    bool click = true;
    if (m_movableHotspots != 0 && m_draggedHotspot) {
        client()->update(); // erases the drag rectangle
        if (m_hotspotMoved) {
            const LogicalPoint a = toLogical(dc, m_dragRect.left, m_dragRect.top);
            const LogicalPoint b = toLogical(dc, m_dragRect.right, m_dragRect.bottom);
            CHotspot* moved = m_draggedHotspot;
            // The hotspot keeps its size: dropped so far that its far edge would pass the end of int,
            // it stops where that edge reaches it.
            const auto keepingSize = [](std::int64_t edge, int near, int far) {
                // A dropped edge is clamped so that edge plus size still fits int: with a size of
                // 100, an edge that would be INT_MAX - 50 becomes INT_MAX - 100.
                const std::int64_t size = std::int64_t(far) - near;
                return int(std::clamp(edge,
                                      std::int64_t(std::numeric_limits<int>::min()) - std::min<std::int64_t>(size, 0),
                                      std::int64_t(std::numeric_limits<int>::max()) - std::max<std::int64_t>(size, 0)));
            };
            moved->SetTop(keepingSize(std::min(a.y, b.y) - m_originY, moved->rect.top, moved->rect.bottom));
            moved->SetLeft(keepingSize(std::min(a.x, b.x) - m_originX, moved->rect.left, moved->rect.right));
            m_buttonDown = false;
            m_panning = false;
            m_draggedHotspot = nullptr;
            // The drag ends before the callback runs, and the refresh follows only if the widget
            // is still live.
            FireCallbacks(reason::kHotspotMoved, moved);
            if (isLive(this))
                Refresh(false);
            return;
        }
        m_draggedHotspot = nullptr;
    }
    if (m_panning) {
        m_panning = false;
        setMapping(dc);
        const LogicalPoint offset = toLogical(dc, m_panX, m_panY);
        // The pan's device offset converted to logical units becomes part of the origin; a pan is
        // never a click.
        m_originX = clampToInt(m_originX + offset.x);
        m_originY = clampToInt(m_originY + offset.y);
        m_panX = 0;
        m_panY = 0;
        click = false;
    }
    m_buttonDown = false;
    if (click && pic) {
        // The next zoom centres on the click point.
        m_zoomCentrePending = true;
        const LogicalPoint l = toLogical(dc, x, y);
        m_centreX = clampToInt(m_originX - l.x);
        m_centreY = clampToInt(m_originY - l.y);
        // A click on a hotspot reports it and leaves the marker where it was.
        if (CHotspot* hit = pic->HotspotHit(gdi::Point{clampToInt(l.x - m_originX), clampToInt(l.y - m_originY)})) {
            FireCallbacks(reason::kHotspotTouched, hit);
            return;
        }
        target = gdi::Point{x, y};
    }
    m_marker.MoveCentre(target.x, target.y);
    RelayoutChildren();
    if (!isLive(this))
        return;
    Refresh(false);
    // The marker shows again unless it was pinned during the press.
    if (!m_markerPinned)
        m_marker.Show(1);
}

void GWV_CViewerWidget::OnRightButtonUp(int x, int y)
{
    gdi::Point point{x, y};
    // The point is in the widget's pixels, as received.
    FireCallbacks(reason::kRightClick, &point);
}

} // namespace vantor::viewer
