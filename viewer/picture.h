// Pictures: every picture the viewer shows is a CPicture of one kind (icon, bitmap resource, bitmap
// file, module picture, TIFF, enhanced metafile, CGM file). A picture knows its position in screen
// pixels at zoom 1, paints itself from a source rectangle into a destination rectangle, and owns its
// hotspots, annotations and sub-pictures. The module picture is in qzm_picture.h, the holder that
// builds pictures from picture sources in pcd.h.
#pragma once

#include "viewer/dib.h"
#include "viewer/hotspot.h"
#include "viewer/image_kit.h"

#include "gdi/gdi_types.h"
#include "gdi/metafile/metafile.h"

#include <QImage>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace vantor::gdi {
class Dc;
} // namespace vantor::gdi

namespace vantor::viewer {

// Picture kinds (GetPicType).
enum PIC_TYPE : int {
    PIC_NONE = 0,
    PIC_ICON = 1,
    PIC_RESBMP = 2,
    PIC_FILEBMP = 3,
    PIC_QZM = 4,
    PIC_TIFF = 5,
    PIC_EMF = 6,
    PIC_CGM = 7,
};

// The colour annotations are drawn in.
inline constexpr gdi::ColorRef kAnnotationColour = 0x37C770;

// A parameter of a module picture, in picture pixels: a point (width and height 0) or a box.
struct CAnnotation {
    std::int32_t reserved1 = 0;
    gdi::ColorRef colour1 = kAnnotationColour;
    gdi::ColorRef colour2 = kAnnotationColour;
    std::int32_t reserved2 = 0;
    int left = 0, top = 0, width = 0, height = 0;
    int centreX = 0, centreY = 0;
    std::int32_t reserved3 = 0;
    std::vector<std::vector<std::uint8_t>> blocks; // owned memory blocks, freed with the annotation

    bool isPoint() const { return width == 0 && height == 0; }
    // A point grown by 3 pixels on every side as an ellipse, a box as a rectangle, with the context's
    // current pen and brush, moved by the offset.
    void Paint(gdi::Dc& dc, gdi::Point offset) const;
};

// Tenths of a millimetre per screen pixel (HORZSIZE / HORZRES x 10, VERTSIZE / VERTRES x 10).
struct PictureScale {
    float horizontal = 3.125f;
    float vertical = 3.125f;
};
PictureScale screenTenthsPerPixel();
// Hundredths of a millimetre per screen pixel, the enhanced-metafile picture's scale.
PictureScale screenHundredthsPerPixel();

class CPicture {
public:
    CPicture();
    CPicture(const CPicture&) = delete;
    CPicture& operator=(const CPicture&) = delete;
    virtual ~CPicture();

    // Paints from the source rectangle S (picture pixels) into the destination D (logical units).
    // The base paints the sub-pictures, then (moved by D's corner less S's) the annotations when
    // the annotation test is on, then the hotspots.
    virtual void Paint(gdi::Dc& dc, const gdi::Rect& destination, const gdi::Rect& source);
    virtual gdi::Rect GetPosition() const { return m_position; }
    // The kind's own handle: the kit image handle of a TIFF picture, the code address of a module
    // picture, a token naming the held metafile, bitmap or icon; 0 for none.
    virtual std::intptr_t GetImage() const { return m_image; }
    virtual std::shared_ptr<CPalette> GetPalette() const { return m_palette; }
    virtual int SetHotspotState(const std::string& id, int state);
    virtual int SetAllHotspotStates(int state);
    // 0 with the state of the first hotspot with the ID, -1 when there is none.
    virtual int GetHotspotState(const std::string& id, int* state) const;

    // Draws the whole picture (its position as the source) at (x, y) in its own size, into
    // (x, y, x + w, y + h), or into the rectangle.
    void Draw(gdi::Dc& dc, int x, int y);
    void Draw(gdi::Dc& dc, int x, int y, int w, int h);
    void Draw(gdi::Dc& dc, const gdi::Rect& rect);

    int ImageHasErrors() const { return m_error; }
    int GetPicType() const { return m_type; }
    void SetAnnotationTest(int flag) { m_annotationTest = flag; }
    int GetAnnotationTestStatus() const { return m_annotationTest; }
    int itemCount() const { return m_itemCount; }
    int frameWidth() const { return m_frameWidth; }
    int frameHeight() const { return m_frameHeight; }
    const PictureScale& scale() const { return m_scale; }

    // Hotspots (IDs compare exactly, case counting). AddHotspot gives the hotspot the SubID one
    // above the highest among the picture's hotspots with its ID (0 for the first) and takes it:
    // -1 for none, else 0. DeleteHotspot takes it out of the list and hands it back (null when it
    // was not there).
    int AddHotspot(std::unique_ptr<CHotspot> hotspot);
    std::unique_ptr<CHotspot> DeleteHotspot(const CHotspot* hotspot);
    CHotspot* GetHotSpot(const std::string& id, int subId) const;
    // The rectangle of the first hotspot with the ID, or (-1, -1, -1, -1).
    gdi::Rect GetHotspotPosition(const std::string& id) const;
    // The hotspot under the point, walking from the last to the first, edges included, state 0
    // skipped; null when none.
    CHotspot* HotspotHit(gdi::Point point) const;
    // Paints that hotspot, or all of them in list order when none is named.
    void PaintHotspots(gdi::Dc& dc, gdi::Point offset, const CHotspot* hotspot = nullptr) const;
    const std::vector<std::unique_ptr<CHotspot>>& hotspots() const { return m_hotspots; }

    const std::vector<CAnnotation>& annotations() const { return m_annotations; }
    const std::vector<std::unique_ptr<CPicture>>& subPictures() const { return m_subPictures; }

    // Finds an image file: the name itself; "\" + name (the root of the current drive, the widget
    // set's base folder being empty); each folder of "Image Paths" under
    // "Software\Vantor\WidgetSet" (current user, then local machine), skipping empty entries;
    // "\" + sub + "\" + name. The first whose status can be read, or an empty text.
    static std::string LocateImageFile(const std::string& name, const std::string& sub);
    // The "Image Paths" value (current user, then local machine), or an empty text.
    static std::string ReadImagePaths();

protected:
    // Paints this picture as a sub-picture of another into `destination` (the parent's D corner
    // with this picture's size), from (0, 0, frame width, frame height).
    virtual void PaintAsSubPicture(gdi::Dc& dc, const gdi::Rect& destination);

    std::shared_ptr<CPalette> m_palette;
    PictureScale m_scale;
    int m_error = 0;
    gdi::Rect m_position;
    std::intptr_t m_image = 0;
    std::string m_name;
    int m_type = PIC_NONE;
    std::vector<std::unique_ptr<CHotspot>> m_hotspots;
    std::vector<CAnnotation> m_annotations;
    std::vector<std::unique_ptr<CPicture>> m_subPictures;
    int m_itemCount = 0;
    int m_annotationTest = 0;
    int m_frameWidth = 0;
    int m_frameHeight = 0;
};

// An icon, stretched into the destination.
class CICON_picture : public CPicture {
public:
    explicit CICON_picture(const QImage& icon);
    void Paint(gdi::Dc& dc, const gdi::Rect& destination, const gdi::Rect& source) override;
    const QImage& icon() const { return m_icon; }

private:
    QImage m_icon;
};

// A bitmap resource; error 1 when it cannot be read.
class CRESBMP_picture : public CPicture {
public:
    explicit CRESBMP_picture(const QImage& bitmap);
    void Paint(gdi::Dc& dc, const gdi::Rect& destination, const gdi::Rect& source) override;
    std::uint32_t rasterOperation() const { return m_rop; }

private:
    QImage m_bitmap;
    std::uint32_t m_rop = 0;
};

// A packed DIB (a bitmap file's contents), painted through its palette.
class CFILEBMP_picture : public CPicture {
public:
    explicit CFILEBMP_picture(HDIB dib);
    void Paint(gdi::Dc& dc, const gdi::Rect& destination, const gdi::Rect& source) override;
    const HDIB& dib() const { return m_dib; }

private:
    HDIB m_dib;
};

// A TIFF image held by the imaging kit; the image handle is GetImage() (-1 when none was loaded).
class CTIFF_picture : public CPicture {
public:
    // Adopts a kit image the caller keeps (not deleted with the picture).
    explicit CTIFF_picture(HIGEAR image);
    // Loads the TIFF file's bytes (only data beginning with "II" or "MM"); a rectangle with a
    // non-zero width and height then replaces the position.
    CTIFF_picture(std::span<const std::uint8_t> bytes, const gdi::Rect& rect);
    // Loads a file through the kit (its message boxes included); position = rectangle until loaded.
    CTIFF_picture(const std::string& fileName, const gdi::Rect& rect);
    ~CTIFF_picture() override;
    void Paint(gdi::Dc& dc, const gdi::Rect& destination, const gdi::Rect& source) override;
    const HDIB& bitmap() const { return m_bitmap; }
    bool hasImage() const { return m_image > 0; }

protected:
    void PaintAsSubPicture(gdi::Dc& dc, const gdi::Rect& destination) override;

private:
    void Prepare(HIGEAR image);
    // S (the picture's own pixels) in the pixels of the kit's bitmap.
    gdi::Rect bitmapSource(const gdi::Rect& source) const;
    HDIB m_bitmap;
    bool m_ownsImage = false;
};

// An enhanced metafile, played into its position.
class CEMF_picture : public CPicture {
public:
    // Position = the frame in screen pixels (hundredths of a millimetre per pixel), at (0, 0).
    explicit CEMF_picture(const gdi::Metafile& metafile);
    // Position = the frame at the picture's tenths scale, at (0, 0); frame size = its size; a
    // non-empty rectangle then replaces the position.
    CEMF_picture(const gdi::Metafile& metafile, const gdi::Rect& rect);
    // Loads a metafile file (any kind LoadMetaFileAsEnh reads); position = rectangle.
    CEMF_picture(const std::string& fileName, const gdi::Rect& rect);
    // Loads a metafile file; position = the frame at the tenths scale, normalised.
    explicit CEMF_picture(const std::string& fileName);
    void Paint(gdi::Dc& dc, const gdi::Rect& destination, const gdi::Rect& source) override;
    const gdi::Metafile& metafile() const { return m_metafile; }

    // The text of a placeholder the module decoder recorded in place of a picture it could not
    // show ("WID_PIC_13", a missing file's name, ...); empty for a real metafile.
    bool isPlaceholder() const { return m_placeholder; }
    const std::string& placeholderText() const { return m_placeholderText; }
    void setPlaceholderText(std::string text)
    {
        m_placeholder = true;
        m_placeholderText = std::move(text);
    }

private:
    void SetMetafile(const gdi::Metafile& metafile);
    gdi::Rect frameAtTenths() const;
    gdi::Metafile m_metafile;
    std::string m_placeholderText;
    bool m_placeholder = false;
};

// A CGM drawing named by file; it keeps the located file name and the host rectangle. The shared
// CGM viewer (cgm_viewer.h) shows it in its own window; painting (printing) has the viewer's
// control draw the whole sheet into the destination, and the hotspot states are the viewer's
// group states. Its position stays empty.
class CFILECGM_picture : public CPicture {
public:
    CFILECGM_picture(const std::string& fileName, const gdi::Rect& hostRect);
    void Paint(gdi::Dc& dc, const gdi::Rect& destination, const gdi::Rect& source) override;
    // The file name text.
    std::intptr_t GetImage() const override;
    // All groups selected (state 2) or deselected (any other state); answers 0.
    int SetAllHotspotStates(int state) override;
    const std::string& fileName() const { return m_name; }
    const gdi::Rect& hostRect() const { return m_hostRect; }
    // Where the picture stands for printing: the sheet's extent (the control's natural extent)
    // fitted into the host rectangle with its aspect and centred there; the host rectangle when
    // the control has no sheet.
    gdi::Rect PrintPosition() const;

private:
    gdi::Rect m_hostRect;
};

} // namespace vantor::viewer
