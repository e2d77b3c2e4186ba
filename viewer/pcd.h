// The picture holder: a widget holds a CPCD, which builds the right picture from a picture-source
// attribute, paints the fail-draw message (or "WID-PICTURE-%d" for a picture that failed) when
// there is no usable picture, and tells whether the held picture is a vector picture.
#pragma once

#include "viewer/picture.h"

#include <QImage>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <variant>

class QWidget;

namespace vantor::viewer {

class CgmViewerOwner;

// Picture-source attributes.
inline constexpr int kSourceModule = 0x130;       // the code area of a module held in memory
inline constexpr int kSourceMetafile = 0x131;     // an enhanced metafile
inline constexpr int kSourceMetafileAlt = 0x132;  // an enhanced metafile
inline constexpr int kSourceBitmap = 0x133;       // a bitmap (resource)
inline constexpr int kSourceDib = 0x134;          // a packed DIB
inline constexpr int kSourceIcon = 0x135;         // an icon
inline constexpr int kSourceKitImage = 0x136;     // an imaging-kit image handle
inline constexpr int kSourceTiffBytes = 0x137;    // a TIFF file's bytes
inline constexpr int kSourceCgmFile = 0x161;      // a file name (CGM drawing or TIFF, maybe zipped)
inline constexpr int kSourceArchivedFile = 0x162; // the same

// What a picture source carries: nothing; a span (0x130 code area, 0x137 TIFF bytes: address and
// length); a metafile (0x131, 0x132); a bitmap or icon (0x133, 0x135); a packed DIB (0x134); a kit
// image handle (0x136); a file name (0x161, 0x162).
using PictureData =
    std::variant<std::monostate, std::span<const std::uint8_t>, gdi::Metafile, QImage, HDIB, HIGEAR, std::string>;

// The picture data an attribute value stands for, by source: 0x130 and 0x137 a pointer to a
// std::span<const std::uint8_t>; 0x131 and 0x132 a pointer to a gdi::Metafile; 0x133 and 0x135 a
// pointer to a QImage; 0x134 a pointer to an HDIB (the packed DIB); 0x136 the kit image handle
// itself; 0x161 and 0x162 a pointer to a NUL-terminated file name. Nothing for a null pointer or
// another source. The pointed-to data must outlive the call only (the holder copies what it keeps).
PictureData pictureDataFromValue(int source, std::intptr_t value);

// Members a control library exports by name, whatever visibility its own sources are built with.
#define VANTOR_HOLDER_EXPORT __attribute__((visibility("default")))

class CPCD {
public:
    explicit CPCD(QWidget* owner = nullptr);
    CPCD(QWidget* owner, int type, const PictureData& data);
    CPCD(const CPCD&) = delete;
    CPCD& operator=(const CPCD&) = delete;
    ~CPCD();

    // Builds the picture of a source (a known type first drops the held picture). 0 when the holder
    // then holds a picture, 1 when not. A file name is first looked for in its archive (the
    // extracted copy is deleted after use); a path with ".TIF" after its first character becomes a
    // TIFF picture, one with ".CGM" a CGM picture (both tests respect case).
    int LoadPicture(int type, const PictureData& data);

    // No picture: the error icon and the fail-draw message around the centre of the owner's client
    // area ((0, 0, 100, 100) without owner), nothing when the message is empty. A picture with an
    // error: the icon, "WID-PICTURE-<code>" and the message. Otherwise the picture paints.
    void Paint(gdi::Dc& dc, const gdi::Rect& destination, const gdi::Rect& source);

    // The picture's position, (0, 0, 10, 10) without one.
    gdi::Rect GetPosition() const;
    // The position printing maps: a CGM picture's print position (its sheet fitted into the host
    // rectangle, cgm_picture.cpp), else GetPosition().
    gdi::Rect GetPrintPosition() const;
    // The widget that CGM loads show their drawing for: the shared CGM viewer is made for it, or
    // reused, at each CGM load. Without one a CGM load makes the picture only.
    void SetCgmOwner(CgmViewerOwner* owner) { m_cgmOwner = owner; }
    // The picture's image, -1 without one.
    std::intptr_t GetImage() const;
    // The picture when its error code is not above 0, else null.
    CPicture* GetPictureObj() const;
    // Exported by name from the control libraries (with GetAnnotationObjs) for programs that hold
    // a picture holder of their own.
    VANTOR_HOLDER_EXPORT void SetFailDrawMessage(const std::string& text);
    // Module pictures made from now on are walked from their stream at every paint
    // (CQZMWalkPicture) instead of decoded once.
    void SetModuleWalker(bool walk) { m_walkModules = walk; }
    // Enhanced metafiles made from now on are CEMFDumpPicture (rounded size, "tmp.emf" at paints).
    void SetMetafileDump(bool dump) { m_dumpMetafiles = dump; }
    // TIFF bytes (0x137) that begin "II" or "MM" but that the kit cannot load show "WID-PCD-1" in an
    // error box (lumendax); other bytes still give no picture without a message.
    void SetTiffBytesMessage(bool show) { m_tiffBytesMessage = show; }
    // A module picture's annotation boxes (the walked picture's parameters with a size); nothing
    // for other pictures.
    VANTOR_HOLDER_EXPORT void GetAnnotationObjs(std::vector<CAnnotation>& list) const;
    const std::string& GetFailDrawMessage() const { return m_failDrawMessage; }
    // Paint draws nothing: no picture, and no message to show in its place.
    bool PaintsNothing() const { return !m_picture && m_failDrawMessage.empty(); }
    // 1 for a module picture, an enhanced metafile or a CGM drawing; 0 for raster pictures.
    int IsVector() const { return m_vector; }
    int SourceGiven() const { return m_sourceGiven; }
    // The held picture's type (PIC_NONE without one) and the source attribute of its class
    // (0x130, 0x131, 0x133, 0x134, 0x135, 0x136, 0x162; -1 without one).
    int GetPicType() const;
    int GetSourceId() const;

private:
    void LoadFile(const std::string& name);
    void Drop() { m_picture.reset(); }

    int m_vector = 0;
    QWidget* m_owner = nullptr;
    CgmViewerOwner* m_cgmOwner = nullptr;
    std::unique_ptr<CPicture> m_picture;
    int m_sourceGiven = 0;
    bool m_walkModules = false;
    bool m_dumpMetafiles = false;
    bool m_tiffBytesMessage = false;
    std::string m_failDrawMessage;
};

} // namespace vantor::viewer
