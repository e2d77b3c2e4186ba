// The control: its member table, the widget tree's life, the properties, printing, the buttons and
// the viewer's callbacks. Hotspot members are in lumen_hotspots.cpp, loading in lumen_load.cpp.
#include "viewer/lumen/lumen_ctrl.h"

#include "viewer/hotspot.h"
#include "viewer/pcd.h"
#include "viewer/widgets/root_widget.h"
#include "viewer/widgets/viewer_widget.h"
#include "viewer/widgets/widget_set.h"

#include "gdi/dc.h"
#include "gdi/handles.h"

#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vantor::viewer {

using com::Variant;
using ocx::DispatchArgs;
using ocx::VType;

// --- The window ---

LumenWindow::LumenWindow(QWidget* parent, CLumenCtrl* control) : QWidget(parent), m_control(control)
{
    // paintEvent fills the whole rect itself, so Qt need not clear the background before each
    // paint.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

LumenWindow::~LumenWindow()
{
    // Tells a still-attached control that its window is going, so it drops the widget tree and its
    // window pointer.
    if (m_control)
        m_control->OnWindowDestroyed();
}

void LumenWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Only white: the viewer's own window, a child placed 2 pixels inside this one, paints the
    // picture over it.
    painter.fillRect(rect(), Qt::white);
}

void LumenWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Passes the new client size on so the viewer keeps its border.
    if (m_control)
        m_control->OnSize(event->size().width(), event->size().height());
}

// --- Construction and the member table ---

CLumenCtrl::CLumenCtrl(const ViewerProfile& profile, std::string_view pageClassId)
    : m_profile(profile), m_propertyPage(com::guidOf(pageClassId))
{
    // The members and events are registered at construction, before a host can call any of them.
    addMembers();
}

CLumenCtrl::~CLumenCtrl()
{
    freeLoad();
    DeleteViewer();
    // The window outlives the tree here; LumenWindow checks m_control before each call back.
    if (m_window)
        m_window->detach();
}

void CLumenCtrl::OnWindowDestroyed()
{
    // The widget tree's windows are children of this one and go with it.
    DeleteViewer();
    // Cleared so CreateViewer builds nothing until a new window exists and the destructor does not
    // detach a destroyed window.
    m_window = nullptr;
}

void CLumenCtrl::addMembers()
{
    using namespace lumen;
    // Registers a Long get/put pair forwarding to the given member-function pointers, each
    // captured by value in its lambda.
    const auto longProperty = [this](int dispid, const char* name, auto get, auto put) {
        addGet(dispid, name, VType::Long, [this, get](DispatchArgs&) { return Variant::fromI4((this->*get)()); });
        addPut(dispid, name, VType::Long, [this, put](DispatchArgs& a) { (this->*put)(a.longAt(0)); });
    };
    // ImageWidth and ImageHeight live on the control only: setting them marks it modified but does
    // not touch the viewer.
    addGet(kImageWidth, "ImageWidth", VType::Long, [this](DispatchArgs&) { return Variant::fromI4(m_imageWidth); });
    addPut(kImageWidth, "ImageWidth", VType::Long, [this](DispatchArgs& a) {
        m_imageWidth = a.longAt(0);
        m_modified = true;
    });
    addGet(kImageHeight, "ImageHeight", VType::Long, [this](DispatchArgs&) { return Variant::fromI4(m_imageHeight); });
    addPut(kImageHeight, "ImageHeight", VType::Long, [this](DispatchArgs& a) {
        m_imageHeight = a.longAt(0);
        m_modified = true;
    });
    // The zoom properties go through the viewer and read 0 when there is none.
    longProperty(kZoomPercentage, "ZoomPercentage", &CLumenCtrl::GetZoomPercentage, &CLumenCtrl::SetZoomPercentage);
    longProperty(kZoomLevel, "ZoomLevel", &CLumenCtrl::GetZoomLevel, &CLumenCtrl::SetZoomLevel);
    addGet(kMovableHotspots, "MovableHotspots", VType::Short,
           [this](DispatchArgs&) { return Variant::fromI2(GetMovableHotspots()); });
    addPut(kMovableHotspots, "MovableHotspots", VType::Short,
           [this](DispatchArgs& a) { SetMovableHotspots(a.shortAt(0)); });
    addMethod(kCreateViewer, "CreateViewer", {}, VType::Void, [this](DispatchArgs&) {
        CreateViewer();
        return Variant();
    });
    addMethod(kDeleteViewer, "DeleteViewer", {}, VType::Void, [this](DispatchArgs&) {
        DeleteViewer();
        return Variant();
    });
    addMethod(kDeleteHotspot, "DeleteHotspot", {VType::Bstr, VType::Short}, VType::Short,
              [this](DispatchArgs& a) { return Variant::fromI2(DeleteHotspot(a.text(0), a.shortAt(1))); });
    // Both print methods take a device-context token, then x, y, width and height.
    const std::vector<VType> printParams{VType::Long, VType::Long, VType::Long, VType::Long, VType::Long};
    addMethod(kPrintPictureMM, "PrintPictureMM", printParams, VType::Short, [this](DispatchArgs& a) {
        return Variant::fromI2(PrintPictureMM(a.longAt(0), a.longAt(1), a.longAt(2), a.longAt(3), a.longAt(4)));
    });
    // The optional arguments after the ID, as given (missing ones as the parameter-not-found marker).
    const auto optionals = [](DispatchArgs& a, std::size_t count) {
        std::vector<Variant> values;
        // Argument 0 is the hotspot ID, so the optionals start at 1; a count of 8 copies arguments
        // 1 to 8.
        for (std::size_t i = 1; i <= count; ++i)
            values.push_back(a.variant(i));
        return values;
    };
    std::vector<VType> lookParams{VType::Bstr};
    // The hotspot ID, then eight optional variants.
    lookParams.insert(lookParams.end(), 8, VType::OptionalVariant);
    addMethod(kSetHotspotSelectedAttributes, "SetHotspotSelectedAttributes", lookParams, VType::Short,
              [this, optionals](DispatchArgs& a) {
                  return Variant::fromI2(SetHotspotSelectedAttributes(a.text(0), optionals(a, 8)));
              });
    addMethod(kSetHotspotDeselectedAttributes, "SetHotspotDeselectedAttributes", lookParams, VType::Short,
              [this, optionals](DispatchArgs& a) {
                  return Variant::fromI2(SetHotspotDeselectedAttributes(a.text(0), optionals(a, 8)));
              });
    std::vector<VType> physicalParams{VType::Bstr};
    // The hotspot ID, then ten optional variants.
    physicalParams.insert(physicalParams.end(), 10, VType::OptionalVariant);
    addMethod(kSetHotspotPhysicalAttributes, "SetHotspotPhysicalAttributes", physicalParams, VType::Short,
              [this, optionals](DispatchArgs& a) {
                  return Variant::fromI2(SetHotspotPhysicalAttributes(a.text(0), optionals(a, 10)));
              });
    addMethod(kSetAllHotspotStates, "SetAllHotspotStates", {VType::Short}, VType::Short,
              [this](DispatchArgs& a) { return Variant::fromI2(SetAllHotspotStates(a.shortAt(0))); });
    addMethod(kSetHotspotState, "SetHotspotState", {VType::Bstr, VType::Short}, VType::Short,
              [this](DispatchArgs& a) { return Variant::fromI2(SetHotspotState(a.text(0), a.shortAt(1))); });
    addMethod(kGetHotspotState, "GetHotspotState", {VType::Bstr}, VType::Short,
              [this](DispatchArgs& a) { return Variant::fromI2(GetHotspotState(a.text(0))); });
    addMethod(kPrintPicture, "PrintPicture", printParams, VType::Short, [this](DispatchArgs& a) {
        return Variant::fromI2(PrintPicture(a.longAt(0), a.longAt(1), a.longAt(2), a.longAt(3), a.longAt(4)));
    });
    addMethod(kSetFlipButtonVisibility, "SetFlipButtonVisibility", {VType::Short}, VType::Short,
              [this](DispatchArgs& a) { return Variant::fromI2(SetFlipButtonVisibility(a.shortAt(0))); });
    addMethod(kSetSizeButtonVisibility, "SetSizeButtonVisibility", {VType::Bool, VType::Bool}, VType::Short,
              [this](DispatchArgs& a) { return Variant::fromI2(SetSizeButtonVisibility(a.boolAt(0), a.boolAt(1))); });
    addMethod(kLoadImageFile, "LoadImageFile", {VType::Bstr, VType::Bstr}, VType::Short,
              [this](DispatchArgs& a) { return Variant::fromI2(LoadImageFile(a.text(0), a.text(1))); });
    addMethod(kSetIndividualHotspotState, "SetIndividualHotspotState", {VType::Bstr, VType::Short, VType::Short},
              VType::Short, [this](DispatchArgs& a) {
                  return Variant::fromI2(SetIndividualHotspotState(a.text(0), a.shortAt(1), a.shortAt(2)));
              });
    addMethod(kAddHotspot, "AddHotspot",
              {VType::Bstr, VType::Bstr, VType::OptionalVariant, VType::OptionalVariant, VType::OptionalVariant,
               VType::OptionalVariant, VType::OptionalVariant},
              VType::Short, [this](DispatchArgs& a) {
                  // Two strings, then five optional variants passed one by one.
                  return Variant::fromI2(AddHotspot(a.text(0), a.text(1), a.variant(2), a.variant(3), a.variant(4),
                                                    a.variant(5), a.variant(6)));
              });

    // Events are named here; fire gives their arguments at each call.
    addEvent(kHotspotTouched, "HotspotTouched");
    addEvent(kRightMouseClick, "RightMouseClick");
    addEvent(kSetViewerSize, "SetViewerSize");
    addEvent(kFlipImage, "FlipImage");
    addEvent(kHotspotMoved, "HotspotMoved");
}

QWidget* CLumenCtrl::createWindow(QWidget* parent, const QRect& rect, int)
{
    // CreateViewer does nothing until this has stored the window.
    auto* window = new LumenWindow(parent, this);
    window->setGeometry(rect);
    m_window = window;
    return window;
}

// --- The widget tree ---

bool CLumenCtrl::viewerAlive() const
{
    // Both checks are needed: a non-null pointer may name a widget that is no longer live, which
    // GW_CWidget::isLive rules out.
    return m_viewer && GW_CWidget::isLive(m_viewer);
}

int CLumenCtrl::setOnViewer(int id, std::intptr_t value, int repaint)
{
    // 0 without a live viewer, otherwise whatever SetValue returns.
    return viewerAlive() ? m_viewer->SetValue(id, value, repaint) : 0;
}

void CLumenCtrl::CreateViewer()
{
    // At most one tree at a time, and only once the window exists.
    if (m_viewer || !m_window)
        return;
    // The viewer sits 2 pixels inside the control on each side: a 200 x 100 window gives a viewer
    // at (2, 2) of 196 x 96.
    const QRect client = m_window->rect().adjusted(2, 2, -2, -2);
    m_root = new GWR_CRootWidget(m_window);
    m_root->SetIconLoading(m_profile.labelIcons);
    // The root is zero-sized at the origin; it only parents the viewer widget.
    const AttrPair rootPairs[] = {{attr::kLeft, 0}, {attr::kTop, 0}, {attr::kWidth, 0}, {attr::kHeight, 0}};
    m_root->SetValues(rootPairs, int(std::size(rootPairs)), 0);
    m_root->Realize(nullptr, 0);

    // The profile's settings are given before the viewer's values are set and its window realised.
    m_viewer = new GWV_CViewerWidget(m_root, wtype::kViewer);
    m_viewer->SetModuleWalker(m_profile.walkModulePictures);
    m_viewer->SetMetafileDump(m_profile.metafileDumpAtPaint);
    m_viewer->SetTiffBytesMessage(m_profile.tiffBytesMessage);
    m_viewer->SetAttributeLimit(m_profile.lastViewerAttribute, m_profile.overview);
    const AttrPair viewerPairs[] = {
        {attr::kStripDirection, attr::kLeft}, {attr::kLeft, client.left()},     {attr::kTop, client.top()},
        {attr::kWidth, client.width()},       {attr::kHeight, client.height()}, {attr::kSetFrameStyle, 6},
    };
    m_viewer->SetValues(viewerPairs, int(std::size(viewerPairs)), 0);
    m_viewer->Realize(nullptr, 0);
    // The root's window has no size: the viewer's window becomes a direct child of the control's,
    // at the same place (the root's client starts at the control's origin).
    if (QWidget* viewerWindow = m_viewer->window()) {
        const QRect placed = viewerWindow->geometry();
        viewerWindow->setParent(m_window);
        viewerWindow->setGeometry(placed);
        // Reparenting hides a Qt widget, so its visibility is set again from the viewer's own
        // state.
        viewerWindow->setVisible(m_viewer->visible());
    }

    // Any of the three buttons may be null; each gets its state-changed callback only when it was
    // made.
    m_maximise = m_viewer->CreateStyledButton(kStyleMaximise);
    m_restore = m_viewer->CreateStyledButton(kStyleRestore);
    m_flip = m_viewer->CreateStyledButton(kStyleFlip);
    if (m_maximise)
        m_maximise->AddCallback(reason::kStateChanged, this, &CLumenCtrl::onMaximise, 0);
    if (m_restore)
        m_restore->AddCallback(reason::kStateChanged, this, &CLumenCtrl::onRestore, 0);
    if (m_flip)
        m_flip->AddCallback(reason::kStateChanged, this, &CLumenCtrl::onFlip, 0);
    // Callbacks are static functions that receive this control as `object`.
    m_viewer->AddCallback(reason::kHotspotTouched, this, &CLumenCtrl::onTouched, 0);
    m_viewer->AddCallback(reason::kHotspotMoved, this, &CLumenCtrl::onMoved, 0);
    m_viewer->AddCallback(reason::kRightClick, this, &CLumenCtrl::onRightClick, 0);
}

void CLumenCtrl::DeleteViewer()
{
    // m_root marks a built tree; both the window's destruction and the destructor call this, and a
    // second call returns here.
    if (!m_root)
        return;
    // The viewer's window was moved out of the root's: delete the viewer first, then the root.
    if (viewerAlive())
        delete m_viewer;
    // Each widget is deleted only while still live, so one the widget set already destroyed is not
    // deleted twice.
    if (GW_CWidget::isLive(m_root))
        delete m_root;
    m_root = nullptr;
    m_viewer = nullptr;
    // The buttons belonged to the viewer and went with it.
    m_maximise = m_restore = m_flip = nullptr;
}

void CLumenCtrl::OnSize(int cx, int cy)
{
    if (!viewerAlive())
        return;
    // Width and height leave the 4 pixels of border CreateViewer took: a 300-wide control gives a
    // 296-wide viewer.
    m_viewer->SetValue(attr::kWidth, cx - 4, 1);
    // Checked again in case setting the width ended the viewer.
    if (viewerAlive())
        m_viewer->SetValue(attr::kHeight, cy - 4, 1);
}

// --- Properties ---

std::int32_t CLumenCtrl::GetZoomPercentage()
{
    return viewerAlive() ? word32(m_viewer->GetValueOf(gwv::kZoomPercentage)) : 0;
}

void CLumenCtrl::SetZoomPercentage(std::int32_t value)
{
    setOnViewer(gwv::kZoomPercentage, value, 1);
    // Marked modified even when there is no viewer and nothing was set.
    m_modified = true;
}

std::int32_t CLumenCtrl::GetZoomLevel()
{
    return viewerAlive() ? word32(m_viewer->GetValueOf(gwv::kZoomLevel)) : 0;
}

void CLumenCtrl::SetZoomLevel(std::int32_t value)
{
    setOnViewer(gwv::kZoomLevel, value, 1);
    m_modified = true;
}

std::int16_t CLumenCtrl::GetMovableHotspots()
{
    // -1 means no viewer, told apart from a live viewer's 0.
    return viewerAlive() ? std::int16_t(m_viewer->GetValueOf(gwv::kMovableHotspots)) : std::int16_t(-1);
}

void CLumenCtrl::SetMovableHotspots(std::int16_t value)
{
    // Unlike the zoom setters, this returns without marking the control modified when there is no
    // viewer.
    if (!viewerAlive())
        return;
    m_viewer->SetValue(gwv::kMovableHotspots, value, 1);
    m_modified = true;
}

// --- Printing: the context arrives as a token of the device-context table. ---

std::int16_t CLumenCtrl::PrintPictureMM(std::int32_t dc, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h)
{
    gdi::Dc* context = gdi::dcFromHandle(gdi::DcHandle(dc));
    // An unknown token or no viewer returns 0 quietly, the same result as a print.
    if (!context || !viewerAlive())
        return 0;
    // The rect comes from origin and size: (10, 20, 100, 50) gives left 10, top 20, right 110,
    // bottom 70.
    m_viewer->PrintMM(*context, gdi::Rect{x, y, x + w, y + h});
    return 0;
}

std::int16_t CLumenCtrl::PrintPicture(std::int32_t dc, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h)
{
    gdi::Dc* context = gdi::dcFromHandle(gdi::DcHandle(dc));
    if (!context || !viewerAlive())
        return 0;
    // The same edges as PrintPictureMM, passed to PrintRect one by one.
    m_viewer->PrintRect(*context, x, y, x + w, y + h);
    return 0;
}

// --- Buttons ---

std::int16_t CLumenCtrl::SetFlipButtonVisibility(std::int16_t visibility)
{
    if (m_flip && GW_CWidget::isLive(m_flip))
        m_flip->SetValue(attr::kVisible, visibility, 1);
    return 0;
}

std::int16_t CLumenCtrl::SetSizeButtonVisibility(bool maximized, bool visibility)
{
    // true picks the restore button, the one shown while maximised; false picks maximise.
    GW_CWidget* button = maximized ? m_restore : m_maximise;
    if (button && GW_CWidget::isLive(button))
        button->SetValue(attr::kVisible, visibility ? 1 : 0, 1);
    return 0;
}

int CLumenCtrl::onMaximise(void* object, int, std::intptr_t, void*)
{
    auto* self = static_cast<CLumenCtrl*>(object);
    // The host is told first, then the buttons swap: maximise hidden, restore shown.
    self->fire(lumen::kSetViewerSize, {Variant::fromBool(true)});
    self->SetSizeButtonVisibility(false, false);
    self->SetSizeButtonVisibility(true, true);
    return 0;
}

int CLumenCtrl::onRestore(void* object, int, std::intptr_t, void*)
{
    auto* self = static_cast<CLumenCtrl*>(object);
    // The mirror of onMaximise: maximise shown, restore hidden.
    self->fire(lumen::kSetViewerSize, {Variant::fromBool(false)});
    self->SetSizeButtonVisibility(false, true);
    self->SetSizeButtonVisibility(true, false);
    return 0;
}

int CLumenCtrl::onFlip(void* object, int, std::intptr_t, void*)
{
    // FlipImage carries no arguments; the host does the flipping.
    static_cast<CLumenCtrl*>(object)->fire(lumen::kFlipImage, {});
    return 0;
}

// --- The viewer's callbacks ---

int CLumenCtrl::onTouched(void* object, int, std::intptr_t, void* callData)
{
    const auto* hotspot = static_cast<const CHotspot*>(callData);
    // callData is the touched hotspot; a null one fires nothing.
    if (!hotspot)
        return 0;
    // The hotspot's state is narrowed to 16 bits for the event.
    static_cast<CLumenCtrl*>(object)->fire(lumen::kHotspotTouched,
                                           {Variant::fromBstr(hotspot->id), Variant::fromI2(hotspot->subId),
                                            Variant::fromI2(std::int16_t(hotspot->state))});
    return 0;
}

std::int32_t CLumenCtrl::toHostUnits(int pixels, float factor)
{
    // A factor of exactly 1 skips float arithmetic, so large pixel values are not rounded through
    // float; otherwise 301 at 0.5 gives 150.5, truncated to 150. The clamp keeps an out-of-range
    // product from overflowing the cast.
    const double v = factor == 1.0f ? double(pixels) : double(float(pixels) * factor);
    return std::int32_t(std::clamp(std::trunc(v), double(std::numeric_limits<std::int32_t>::min()),
                                   double(std::numeric_limits<std::int32_t>::max())));
}

int CLumenCtrl::onMoved(void* object, int, std::intptr_t, void* callData)
{
    auto* self = static_cast<CLumenCtrl*>(object);
    auto* hotspot = static_cast<CHotspot*>(callData);
    // The clamp below needs the picture's holder; without it nothing is fired.
    if (!hotspot || !self->viewerAlive() || !self->m_viewer->holder())
        return 0;
    // Keep the moved hotspot inside the picture.
    const gdi::Rect picture = self->m_viewer->holder()->GetPosition();
    const int width = hotspot->rect.width();
    const int height = hotspot->rect.height();
    // Left and top are clamped first, then right and bottom, so a hotspot wider than the picture
    // ends with a negative left.
    if (hotspot->rect.left < 0)
        hotspot->SetLeft(0);
    if (hotspot->rect.top < 0)
        hotspot->SetTop(0);
    // A picture 500 wide with an 80-wide hotspot at left 450 moves it to 420.
    if (hotspot->rect.left + width > picture.width())
        hotspot->SetLeft(picture.width() - width);
    if (hotspot->rect.top + height > picture.height())
        hotspot->SetTop(picture.height() - height);
    // The position is reported in host units through the control's horizontal and vertical
    // factors.
    const std::int32_t x = toHostUnits(hotspot->rect.left, self->m_horizontalFactor);
    const std::int32_t y = toHostUnits(hotspot->rect.top, self->m_verticalFactor);
    self->fire(lumen::kHotspotMoved, {Variant::fromBstr(hotspot->id), Variant::fromI2(hotspot->subId),
                                      Variant::fromI4(x), Variant::fromI4(y)});
    return 0;
}

int CLumenCtrl::onRightClick(void* object, int, std::intptr_t, void* callData)
{
    const auto* point = static_cast<const gdi::Point*>(callData);
    // A null point fires nothing; otherwise its x and y go to the host as Longs.
    if (point)
        static_cast<CLumenCtrl*>(object)->fire(lumen::kRightMouseClick,
                                               {Variant::fromI4(point->x), Variant::fromI4(point->y)});
    return 0;
}

} // namespace vantor::viewer
