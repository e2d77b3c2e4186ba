// CLumenCtrl: the image viewer control the catalogue hosts on its illustration page. It owns one
// widget tree (a root widget and, inside it, the viewer widget with its maximise, restore and flip
// buttons), built by CreateViewer and destroyed by DeleteViewer, and the resources of the last
// LoadImageFile (metafile, packed DIB, kit image). Its 21 dispatch members never raise dispatch
// errors of their own: failures are the short results of each member, and members that need the
// viewer return their no-viewer value before CreateViewer.
//
// Events go to the host's sink: HotspotTouched (1), RightMouseClick (2), SetViewerSize (3),
// FlipImage (4), HotspotMoved (5).
//
// The control lives on the GUI thread. Its window is a white QWidget; the viewer's window covers
// all of it but a border of 2 pixels.
#pragma once

#include "ocx/dispatch.h"
#include "viewer/dib.h"
#include "viewer/lumen/lumen_component.h"
#include "viewer/image_kit.h"
#include "viewer/viewer_profile.h"

#include "gdi/metafile/metafile.h"

#include <QWidget>

#include <cstdint>
#include <string>

namespace vantor::viewer {

class GW_CWidget;
class GWR_CRootWidget;
class GWV_CViewerWidget;
class CHotspot;

namespace lumen {
// Member DISPIDs of _DLumen.
inline constexpr int kImageWidth = 1;
inline constexpr int kImageHeight = 2;
inline constexpr int kZoomPercentage = 3;
inline constexpr int kZoomLevel = 4;
inline constexpr int kMovableHotspots = 5;
inline constexpr int kCreateViewer = 6;
inline constexpr int kDeleteViewer = 7;
inline constexpr int kDeleteHotspot = 8;
inline constexpr int kPrintPictureMM = 9;
inline constexpr int kSetHotspotSelectedAttributes = 10;
inline constexpr int kSetHotspotDeselectedAttributes = 11;
inline constexpr int kSetHotspotPhysicalAttributes = 12;
inline constexpr int kSetAllHotspotStates = 13;
inline constexpr int kSetHotspotState = 14;
inline constexpr int kGetHotspotState = 15;
inline constexpr int kPrintPicture = 16;
inline constexpr int kSetFlipButtonVisibility = 17;
inline constexpr int kSetSizeButtonVisibility = 18;
inline constexpr int kLoadImageFile = 19;
inline constexpr int kSetIndividualHotspotState = 20;
inline constexpr int kAddHotspot = 21;
// Event DISPIDs of _DLumenEvents.
inline constexpr int kHotspotTouched = 1;
inline constexpr int kRightMouseClick = 2;
inline constexpr int kSetViewerSize = 3;
inline constexpr int kFlipImage = 4;
inline constexpr int kHotspotMoved = 5;
} // namespace lumen

// The control's own window: fills itself white and passes its size to the control.
class LumenWindow final : public QWidget {
public:
    LumenWindow(QWidget* parent, class CLumenCtrl* control);
    ~LumenWindow() override;
    void detach() { m_control = nullptr; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class CLumenCtrl* m_control;
};

class CLumenCtrl final : public ocx::DispatchControl {
public:
    // `pageClassId`: the one property page the control names to its host.
    explicit CLumenCtrl(const ViewerProfile& profile = lumenProfile(),
                        std::string_view pageClassId = kLumenPropPageClassId);
    ~CLumenCtrl() override;

    QWidget* createWindow(QWidget* parent, const QRect& rect, int id) override;
    std::vector<com::Guid> propertyPages() const override { return {m_propertyPage}; }

    // --- the members, callable directly (the dispatch table calls these) ---
    std::int32_t GetImageWidth() const { return m_imageWidth; }
    std::int32_t GetImageHeight() const { return m_imageHeight; }
    std::int32_t GetZoomPercentage();
    void SetZoomPercentage(std::int32_t value);
    std::int32_t GetZoomLevel();
    void SetZoomLevel(std::int32_t value);
    std::int16_t GetMovableHotspots();
    void SetMovableHotspots(std::int16_t value);
    void CreateViewer();
    void DeleteViewer();
    std::int16_t DeleteHotspot(const std::string& id, std::int16_t subId);
    std::int16_t PrintPictureMM(std::int32_t dc, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h);
    std::int16_t SetHotspotSelectedAttributes(const std::string& id, const std::vector<com::Variant>& args);
    std::int16_t SetHotspotDeselectedAttributes(const std::string& id, const std::vector<com::Variant>& args);
    std::int16_t SetHotspotPhysicalAttributes(const std::string& id, const std::vector<com::Variant>& args);
    std::int16_t SetAllHotspotStates(std::int16_t state);
    std::int16_t SetHotspotState(const std::string& id, std::int16_t state);
    std::int16_t GetHotspotState(const std::string& id);
    std::int16_t PrintPicture(std::int32_t dc, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h);
    std::int16_t SetFlipButtonVisibility(std::int16_t visibility);
    std::int16_t SetSizeButtonVisibility(bool maximized, bool visibility);
    std::int16_t LoadImageFile(const std::string& fileName, const std::string& message);
    std::int16_t SetIndividualHotspotState(const std::string& id, std::int16_t subId, std::int16_t state);
    // TextHeight, X, Y, W and H are optional VARIANTs.
    std::int16_t AddHotspot(const std::string& id, const std::string& displayText, const com::Variant& textHeight,
                            const com::Variant& x, const com::Variant& y, const com::Variant& w, const com::Variant& h);

    // The window's new client size (WM_SIZE).
    void OnSize(int cx, int cy);
    // The control's window is being destroyed (by its host).
    void OnWindowDestroyed();

    // --- state for hosts and tests ---
    GWV_CViewerWidget* viewer() const { return m_viewer; }
    GWR_CRootWidget* root() const { return m_root; }
    QWidget* window() const { return m_window; }
    GW_CWidget* maximiseButton() const { return m_maximise; }
    GW_CWidget* restoreButton() const { return m_restore; }
    GW_CWidget* flipButton() const { return m_flip; }
    float horizontalFactor() const { return m_horizontalFactor; }
    float verticalFactor() const { return m_verticalFactor; }
    bool modified() const { return m_modified; }
    const ViewerProfile& profile() const { return m_profile; }
    void setModified(bool modified) { m_modified = modified; }

private:
    void addMembers();
    void freeLoad();
    bool viewerAlive() const;
    int setOnViewer(int id, std::intptr_t value, int repaint);
    void selectHotspot(const std::string& id);
    std::int16_t setHotspotLook(const std::string& id, const std::vector<com::Variant>& args, const int (&ids)[7]);
    int measureTextWidth(const std::string& text, int height) const;
    // Picture pixels in host units: times the factor in float, truncated. A raster picture's factor
    // is 1 and its pixels pass as they are (a float holds them exactly only up to 2^24); beyond 32
    // bits the result stops at the end it passed.
    static std::int32_t toHostUnits(int pixels, float factor);

    static int onMaximise(void* object, int reason, std::intptr_t clientWord, void* callData);
    static int onRestore(void* object, int reason, std::intptr_t clientWord, void* callData);
    static int onFlip(void* object, int reason, std::intptr_t clientWord, void* callData);
    static int onTouched(void* object, int reason, std::intptr_t clientWord, void* callData);
    static int onMoved(void* object, int reason, std::intptr_t clientWord, void* callData);
    static int onRightClick(void* object, int reason, std::intptr_t clientWord, void* callData);

    const ViewerProfile& m_profile; // static, chosen by the component library
    com::Guid m_propertyPage;
    LumenWindow* m_window = nullptr; // the host's site owns it; it tells the control when it goes
    GWR_CRootWidget* m_root = nullptr;
    GWV_CViewerWidget* m_viewer = nullptr;
    GW_CWidget* m_maximise = nullptr;
    GW_CWidget* m_restore = nullptr;
    GW_CWidget* m_flip = nullptr;
    // The last load's resources. The pictures share ownership of their data (the packed DIB and the
    // metafile's bytes), so freeing these never leaves the viewer holding freed memory.
    gdi::Metafile m_metafile;
    HDIB m_dib;
    HIGEAR m_kitImage = 0;
    float m_horizontalFactor = 0.0f;
    float m_verticalFactor = 0.0f;
    std::int32_t m_imageWidth = 0;
    std::int32_t m_imageHeight = 0;
    bool m_modified = false;
};

} // namespace vantor::viewer
