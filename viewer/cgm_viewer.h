// CGMViewer: the one CGM viewer of the process. It hosts the CGM control (CActiveCGM) as child
// 1064 "CGM" of the viewer widget that first needed it, opens drawings, reads the sheet's hotspot
// groups "IsoO<N>" into two tables, colours groups by state, turns the control's group press into
// a touched hotspot for its owner, pans the drawing when the user drags it, and zooms, fits and
// resizes the display, all through the control's command strings.
//
// Without a control no command is sent and the queries answer their defaults: centre (1, 1),
// single values 0, zoom box x1 0, x2 0, y2 1, y1 1.
//
// The owner (the viewer widget) is held as a plain pointer that the owner withdraws when it goes
// (ForgetOwner); a viewer whose owner or control window is gone is replaced at the next load.
#pragma once

#include "gdi/gdi_types.h"
#include "viewer/active_cgm.h"
#include "viewer/cgm/cgm_groups.h"

#include <QSize>

#include <memory>
#include <string>

class QPainter;

namespace vantor::viewer {

// What the CGM viewer needs of the widget that created it.
class CgmViewerOwner {
public:
    // Hides or shows the owner's children that are not overlays.
    virtual void CgmShowChildren(bool show) = 0;
    // The owner's refit-on-resize attribute is set.
    virtual bool CgmRefitOnResize() const = 0;
    // The control's button1pressgroup event with its group text "SHEET\nGROUP\n".
    virtual void CgmGroupPressed(const std::string& group) = 0;

protected:
    ~CgmViewerOwner() = default;
};

class CGMViewer {
public:
    static constexpr int kControlId = 1064;

    explicit CGMViewer(CgmViewerOwner* owner);
    ~CGMViewer();
    CGMViewer(const CGMViewer&) = delete;
    CGMViewer& operator=(const CGMViewer&) = delete;

    // The process-wide viewer (null before the first CGM load) and its replacement.
    static CGMViewer* Shared();
    static void SetShared(std::unique_ptr<CGMViewer> viewer);
    // The viewer for a CGM load by `owner` into a window over `rect` of `parent`: the shared one,
    // shown and opening the path, while its control window and owner live; else a new one made by
    // CreateBrowser and shown, which becomes the shared viewer.
    static CGMViewer* ForLoad(CgmViewerOwner* owner, QWidget* parent, const gdi::Rect& rect, const std::string& path);
    // The owner is going: the viewer stops calling it.
    static void ForgetOwner(const CgmViewerOwner* owner);

    void CreateBrowser(const gdi::Rect& rect, QWidget* parent, const std::string& path);
    void ShowBrowser(bool show);
    void OpenDrawing(const std::string& path);
    void Resize(gdi::Size size);
    void ZoomFit();
    void StepIn();
    void StepOut();
    void SetDisplayCentre(float x, float y);
    void SetDisplay(float x, float y, float width);
    void QueryDisplayCentre(float& x, float& y);
    float QueryDisplayWidth();
    float QueryPixelWidth();
    float QueryPixelHeight();
    float QueryZoomFactor();
    // The region on the screen in drawing units (y upward), answered in the order x1, x2, y2, y1.
    void QueryZoomBox(float& x1, float& x2, float& y2, float& y1);
    void ChangeGroupColour(const std::string& id, bool selected);
    void SetAllGroupStates(bool selected);
    // The box of the first group with the ID (table 1 before table 2); false, and `rect` unchanged,
    // when no group has it.
    bool GetGroupBox(const std::string& id, gdi::Rect& rect) const;
    // For the event's group text: the ID by a name query, and the group's state (0 when no entry).
    std::string GetGroupID(const std::string& text);
    int GetGroupState(const std::string& text) const;
    void OnBrowserMouse(int down, gdi::Point point);

    // The control window lives.
    bool ControlWindowAlive() const;
    CgmViewerOwner* owner() const { return m_owner; }
    CActiveCGM* windowObject() const { return m_window.get(); }
    const std::string& sheetName() const { return m_sheet; }
    const cgm::CgmGroups& groups() const { return m_groups; }
    gdi::Size size() const { return {m_width, m_height}; }
    bool mouseDown() const { return m_mouseDown; }
    bool panning() const { return m_panning; }

    // Printing through the control's extent and view drawing: the sheet's natural extent (its
    // aspect; empty without a sheet), and the whole sheet drawn into `bounds` of the painter.
    QSize ControlExtent() const;
    void SetControlExtent(const QSize& extent);
    void DrawControl(QPainter& painter, const QRect& bounds);

private:
    std::string send(const std::string& text);
    QWidget* controlWindow() const;

    // Display values read after creation.
    float m_widthFortieth = 0;
    float m_centreX = 0;
    float m_centreY = 0;
    float m_zoomFactor = 0;
    std::unique_ptr<CActiveCGM> m_window;
    int m_width = 0;
    int m_height = 0;
    CgmViewerOwner* m_owner = nullptr;
    bool m_mouseDown = false;
    bool m_panning = false;
    int m_pressX = 0;
    int m_pressY = 0;
    // A pan by drag: the display centre at the press and drawing units per pixel.
    float m_panCentreX = 0;
    float m_panCentreY = 0;
    float m_unitsPerPixel = 0;
    std::string m_sheet;
    cgm::CgmGroups m_groups;
};

} // namespace vantor::viewer
