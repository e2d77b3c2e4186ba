// GWV_CViewerWidget: the widget that shows one picture. It maps the picture into its window by zoom
// level (isotropic: one logical unit is one picture unit), keeps a snapshot of the window content
// rendered once per change, centres, fits and clamps the view, pans when the user drags, reports
// touched and moved hotspots and right clicks, selects hotspots by state and scrolls a selected one
// into view, marks the next zoom centre with the position marker, and prints the fitted picture into
// a rectangle in logical units or in millimetres.
//
// The scroll origin is the logical position at which the picture's point (0, 0) is drawn. Device
// units are the client's pixels. Nothing is drawn outside a paint event: hotspot repaints, the
// marker and the hotspot drag rectangle become state and an update of the client.
#pragma once

#include "viewer/cgm_viewer.h"
#include "viewer/widgets/position_marker.h"
#include "viewer/widgets/widget.h"

#include <QImage>

#include <memory>
#include <string>

namespace vantor::viewer {

class CHotspot;
class CPCD;
class CPicture;

namespace gwv {
inline constexpr int kCentreX = 0x4B0;
inline constexpr int kCentreY = 0x4B1;
inline constexpr int kImageWidth = 0x4B2;
inline constexpr int kImageHeight = 0x4B3;
inline constexpr int kZoomLevel = 0x4B4;
inline constexpr int kStoredA = 0x4B5;
inline constexpr int kZoomPercentage = 0x4B6;
inline constexpr int kMaxZoomLevel = 0x4B7;
inline constexpr int kUnused = 0x4B8;
inline constexpr int kRefitOnResize = 0x4B9;
inline constexpr int kOffsetX = 0x4BA;
inline constexpr int kOffsetY = 0x4BB;
inline constexpr int kMovableHotspots = 0x4BC;
inline constexpr int kFailMessage = 0x4BD;
inline constexpr int kHideNavigation = 0x4BE;
inline constexpr int kLockPanX = 0x4BF;
inline constexpr int kLockPanY = 0x4C0;
inline constexpr int kOverviewCell = 0x4C1;
inline constexpr int kStoredB = 0x4C2;

// Hotspot attributes (the current hotspot).
inline constexpr int kHotspotCreate = 0x13B;
inline constexpr int kHotspotDelete = 0x13C;
inline constexpr int kHotspotCurrent = 0x13D;
inline constexpr int kHotspotSelectId = 0x13E;
inline constexpr int kHotspotSelectSubId = 0x13F;
inline constexpr int kHotspotType = 0x140;
inline constexpr int kHotspotStates = 0x141;
inline constexpr int kHotspotId = 0x142;
inline constexpr int kHotspotNoEffect = 0x143;
inline constexpr int kHotspotLeft = 0x144;
inline constexpr int kHotspotTop = 0x145;
inline constexpr int kHotspotWidth = 0x146;
inline constexpr int kHotspotHeight = 0x147;
inline constexpr int kHotspotShape = 0x148;
inline constexpr int kSelectedBackground = 0x149;
inline constexpr int kSelectedBorderColour = 0x14B;
inline constexpr int kSelectedBorderWidth = 0x14C;
inline constexpr int kSelectedFont = 0x14D;
inline constexpr int kSelectedTextStyle = 0x14E;
inline constexpr int kSelectedTextColour = 0x14F;
inline constexpr int kSelectedTextSize = 0x150;
inline constexpr int kDeselectedBackground = 0x151;
inline constexpr int kDeselectedBorderColour = 0x153;
inline constexpr int kDeselectedBorderWidth = 0x154;
inline constexpr int kDeselectedFont = 0x155;
inline constexpr int kDeselectedTextStyle = 0x156;
inline constexpr int kDeselectedTextColour = 0x157;
inline constexpr int kDeselectedTextSize = 0x158;
inline constexpr int kHotspotState = 0x159;

// The overview buttons' styles (the zoom buttons use -4 and -3).
inline constexpr int kStyleOverview = -9;
inline constexpr int kStyleOverviewReturn = -10;
// The marker's size.
inline constexpr int kMarkerSize = 12;
} // namespace gwv

// The text style a hotspot look takes from a flag word (0x200 gives 2, then 0x100 gives 1, then 0x400
// gives 4; 0 gives 0); `current` when the word is nonzero with none of those bits.
int hotspotTextStyle(AttrValue value, int current);

class GWV_CViewerWidget : public GW_CWidget, public MarkerOwner, public CgmViewerOwner {
public:
    GWV_CViewerWidget(GW_CWidget* parent, int type = wtype::kViewer);
    ~GWV_CViewerWidget() override;

    // --- the widget's slots ---
    int Realize(const AttrPair* pairs, int count) override;
    int IsLayoutChild() override { return 1; }
    void GetPreferredSize(int* cx, int* cy) override;
    void PreparePictureDC(gdi::Dc& dc) override;
    int SetValue(int id, AttrValue value, int repaint) override;
    int GetValue(int id, AttrValue* value) override;
    void PaintContent(gdi::Dc& dc) override;
    void OnButtonDown(int x, int y) override;
    void OnButtonUp(int x, int y) override;
    void OnPointerMove(int x, int y) override;
    void GetDragBounds(gdi::Point* min, gdi::Point* max) override;
    void EraseBackground(gdi::Dc& dc) override;
    void OnResized(int cx, int cy) override;
    int PictureToDevice(gdi::Rect& rect) override;
    int DeviceToPicture(gdi::Point& size) override;
    void OnRightButtonUp(int x, int y) override;

    // --- the viewer's own operations ---
    virtual void PrintMM(gdi::Dc& dc, const gdi::Rect& rectMM);
    virtual void Refresh(bool erase);
    virtual void DrawPicture(gdi::Dc& dc, const gdi::Rect& clip);
    virtual void ZoomIn();
    virtual void ZoomOut();
    virtual int ToggleOverview();
    void PrintRect(gdi::Dc& dc, int left, int top, int right, int bottom);
    // Repaints one hotspot, or every hotspot of the picture when `hotspot` is null.
    void PaintHotspot(const CHotspot* hotspot) { paintHotspots(hotspot); }

    void CentreOn(const int* x, const int* y);
    bool IsVisible(const int* x, const int* y);
    void Fit();
    void ResetView();
    void UpdateButtons();
    void ShowChildren(bool show);

    // --- CgmViewerOwner (CGM pictures are shown by the shared CGM viewer) ---
    void CgmShowChildren(bool show) override { ShowChildren(show); }
    bool CgmRefitOnResize() const override { return m_refitOnResize != 0; }
    // A press on a group: the touched callback with the process-wide group hotspot (the group's ID
    // and state) when the group is one of the viewer's hotspot groups (state not 0).
    void CgmGroupPressed(const std::string& group) override;

    // --- MarkerOwner ---
    bool hasPendingZoomCentre() const override { return m_zoomCentrePending; }
    void invalidateMarker(const gdi::Rect& rect) override;

    // Module pictures are walked again at every paint instead of decoded once (the lumendax build).
    void SetModuleWalker(bool walk) { m_walkModules = walk; }
    // Enhanced metafiles are sized with rounding and written to "tmp.emf" at every paint (lumendax).
    void SetMetafileDump(bool dump) { m_dumpMetafiles = dump; }
    // TIFF bytes the kit cannot load show "WID-PCD-1" (lumendax).
    void SetTiffBytesMessage(bool show) { m_tiffBytesMessage = show; }
    // The viewer's own attributes end at `last` (the base refuses those above), and without the
    // overview window creation makes only the zoom buttons and ToggleOverview does nothing
    // (lumendax: 0x4BD, no overview). Set before Realize.
    void SetAttributeLimit(int last, bool overview)
    {
        m_lastAttribute = last;
        m_hasOverview = overview;
    }

    // --- state for hosts and tests ---
    CPCD* holder() const { return m_holder.get(); }
    // The holder's picture when it reports no error.
    CPicture* picture() const;
    gdi::Point scrollOrigin() const { return {m_originX, m_originY}; }
    gdi::Size pictureDeviceSize() const { return {m_deviceWidth, m_deviceHeight}; }
    int zoomLevel() const { return m_level; }
    double zoomFactor() const { return m_factor; }
    bool panning() const { return m_panning; }
    gdi::Point panOffset() const { return {m_panX, m_panY}; }
    bool zoomCentrePending() const { return m_zoomCentrePending; }
    gdi::Point pendingZoomCentre() const { return {m_centreX, m_centreY}; }
    const CPositionMarker& marker() const { return m_marker; }
    CHotspot* currentHotspot() const { return m_current; }
    bool hasSnapshot() const { return !m_snapshot.isNull(); }
    // How many times the snapshot was rendered (for checking that it renders once per change).
    int renderCount() const { return m_renderCount; }
    GW_CWidget* zoomInButton() const { return m_zoomIn; }
    GW_CWidget* zoomOutButton() const { return m_zoomOut; }
    GW_CWidget* overviewButton() const { return m_overview; }
    GW_CWidget* overviewReturnButton() const { return m_overviewReturn; }
    bool overviewActive() const { return m_overviewActive; }
    gdi::Rect overviewBox() const { return m_overviewBox; }
    gdi::Rect printRectangle() const { return m_printRect; }
    // The device rectangle the last PrintMM computed from its millimetres (before the logical round
    // trip into PrintRect, which may move an edge by a pixel).
    gdi::Rect printMMDeviceRectangle() const { return m_printMMDevice; }
    gdi::Point printOffsets() const { return {m_printOffsetX, m_printOffsetY}; }
    // The hotspot drag rectangle (device units), empty while no hotspot is dragged.
    gdi::Rect dragRectangle() const { return m_draggedHotspot ? m_dragRect : gdi::Rect{}; }

    // The file name rule of loading: the first doubled backslash after the first character becomes one.
    static std::string reduceDoubledBackslash(const std::string& name);

private:
    // Sets the viewer's mapping on a context (the screen form).
    void setMapping(gdi::Dc& dc);
    gdi::Dc& mappingDc();
    bool readViewerSize();
    // Zoom level 0 becomes the viewer's present size.
    void takeViewerSizeAsBase();
    // The viewport extent of the screen mapping: the base size scaled by the zoom factor to the
    // power of the level, in tenths like the window extent.
    void setZoomedViewportExt(gdi::Dc& dc);
    void storeDeviceSize();
    bool clampOrigin();
    bool clampDevice(int& x, int& y) const;
    void discardSnapshot() { m_snapshot = QImage(); }
    void renderSnapshot();
    // The attribute's colour, white where none is set.
    gdi::ColorRef backgroundColour();
    void paintHotspots(const CHotspot* hotspot);
    int loadPicture(int source, AttrValue value);
    int setZoomLevel(int level);
    // Whether the mapping of `level` keeps the picture within the device range a zoom may reach, and
    // every scroll origin the clamp allows within int.
    bool levelFits(int level);
    int setZoomPercentage(AttrValue value);
    void zoomStep(bool in);
    int setHotspotValue(int id, AttrValue value, bool* repaintHotspot);
    void revealHotspot(const CHotspot& hotspot);
    void createButtons();
    bool isCgm() const;
    // The shared CGM viewer while the picture is a CGM picture, else null.
    CGMViewer* cgmViewer() const;
    void overviewOn(CGMViewer& cgm);
    void overviewOff(CGMViewer& cgm);
    void selectCgmGroups(int state);
    void queueUpdateButtons();
    static int buttonActivated(void* object, int reason, AttrValue clientWord, void* callData);

    std::unique_ptr<CPCD> newHolder();

    std::unique_ptr<CPCD> m_holder;
    bool m_walkModules = false;
    bool m_dumpMetafiles = false;
    bool m_tiffBytesMessage = false;
    int m_lastAttribute = gwv::kStoredB;
    bool m_hasOverview = true;
    int m_originX = 0;
    int m_originY = 0;
    int m_panStartX = 0;
    int m_panStartY = 0;
    int m_level = 0;
    int m_panX = 0;
    int m_panY = 0;
    int m_deviceWidth = 0;
    int m_deviceHeight = 0;
    int m_viewerWidth = 0;
    int m_viewerHeight = 0;
    int m_baseWidth = 0;
    int m_baseHeight = 0;
    int m_centreX = 0;
    int m_centreY = 0;
    int m_pressX = 0;
    int m_pressY = 0;
    AttrValue m_storedA = 1;
    float m_factor = 2.0f;
    int m_maxLevel = 6;
    int m_minLevel = -2;
    AttrValue m_refitOnResize = 0;
    AttrValue m_hideNavigation = 0;
    AttrValue m_lockPanX = 0;
    AttrValue m_lockPanY = 0;
    AttrValue m_offsetX = 0;
    AttrValue m_offsetY = 0;
    AttrValue m_storedB = 1;
    CPositionMarker m_marker;
    QImage m_snapshot;
    bool m_panning = false;
    bool m_buttonDown = false;
    bool m_zoomCentrePending = false;
    bool m_childrenShown = true;
    int m_lastX = 0;
    int m_lastY = 0;
    GW_CWidget* m_zoomIn = nullptr;
    GW_CWidget* m_zoomOut = nullptr;
    GW_CWidget* m_overview = nullptr;
    GW_CWidget* m_overviewReturn = nullptr;
    bool m_markerPinned = false;
    bool m_sizeKnown = false;
    gdi::Rect m_printRect;
    gdi::Rect m_printMMDevice;
    int m_printOffsetX = 0;
    int m_printOffsetY = 0;
    CHotspot* m_current = nullptr;
    CHotspot* m_draggedHotspot = nullptr;
    std::string m_currentId;
    AttrValue m_movableHotspots = 0;
    gdi::Rect m_dragRect;
    gdi::Rect m_lastDragRect;
    bool m_hotspotMoved = false;
    bool m_overviewActive = false;
    gdi::Rect m_overviewBox;
    AttrValue m_overviewCell = -1;
    int m_rememberedLevel = 0;
    bool m_captured = false;
    int m_renderCount = 0;
    bool m_snapshotFailureReported = false;
    bool m_updateButtonsQueued = false;
    std::unique_ptr<gdi::Dc> m_mappingDc; // a metrics-only context for conversions
};

} // namespace vantor::viewer
