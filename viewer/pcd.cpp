/*
 * Turns a picture-source attribute and its data into a picture object held by CPCD, and paints
 * either that picture or an error icon with messages in its place. pictureDataFromValue converts a
 * raw attribute value into the PictureData variant. LoadPicture dispatches on the source type,
 * drops the held picture and builds the matching CPicture class; file names go through LoadFile
 * for archive extraction and extension tests. The options set beforehand (module walker, metafile
 * dump, TIFF message, CGM owner) decide which class or message a later load uses. The getters
 * report the held picture's position, image, type and source attribute, with fixed fallbacks when
 * none is held.
 */
#include "viewer/pcd.h"

#include "viewer/archive_extract.h"
#include "viewer/cgm_viewer.h"
#include "viewer/emf_dump_picture.h"
#include "viewer/message_box.h"
#include "viewer/qzm_picture.h"
#include "viewer/qzm_walk_picture.h"

#include "gdi/dc.h"

#include <QWidget>

#include <optional>

namespace vantor::viewer {

namespace {

// Null when the variant holds another alternative, so each load case tests the type and the
// content together.
template <typename T>
const T* dataAs(const PictureData& data)
{
    return std::get_if<T>(&data);
}

} // namespace

PictureData pictureDataFromValue(int source, std::intptr_t value)
{
    // The handle is the value itself, so 0 stays a handle; this case comes before the null test
    // below.
    if (source == kSourceKitImage)
        return HIGEAR(value);
    // The other sources treat the value as a pointer; a null one gives no data.
    if (value == 0)
        return std::monostate{};
    switch (source) {
    case kSourceModule:
    case kSourceTiffBytes: return *reinterpret_cast<const std::span<const std::uint8_t>*>(value);
    case kSourceMetafile:
    case kSourceMetafileAlt: return *reinterpret_cast<const gdi::Metafile*>(value);
    case kSourceBitmap:
    case kSourceIcon: return *reinterpret_cast<const QImage*>(value);
    case kSourceDib: return *reinterpret_cast<const HDIB*>(value);
    case kSourceCgmFile:
    case kSourceArchivedFile: return std::string(reinterpret_cast<const char*>(value));
    default: return std::monostate{};
    }
}

CPCD::CPCD(QWidget* owner) : m_owner(owner) {}

CPCD::CPCD(QWidget* owner, int type, const PictureData& data) : m_owner(owner)
{
    LoadPicture(type, data);
}

CPCD::~CPCD() = default;

int CPCD::LoadPicture(int type, const PictureData& data)
{
    // Set once any non-empty data arrives; nothing here resets it for later empty loads.
    if (!std::holds_alternative<std::monostate>(data))
        m_sourceGiven = 1;
    switch (type) {
    case kSourceModule:
        Drop();
        // A span with a null address builds no picture, yet the vector flag is still set below.
        if (const auto* code = dataAs<std::span<const std::uint8_t>>(data); code && code->data())
            m_picture = m_walkModules ? std::unique_ptr<CPicture>(std::make_unique<CQZMWalkPicture>(*code))
                                      : std::make_unique<CQZM_picture>(*code);
        m_vector = 1;
        break;
    case kSourceMetafile:
    case kSourceMetafileAlt:
        Drop();
        if (const auto* metafile = dataAs<gdi::Metafile>(data); metafile && *metafile)
            m_picture = m_dumpMetafiles ? std::unique_ptr<CPicture>(std::make_unique<CEMFDumpPicture>(*metafile))
                                        : std::make_unique<CEMF_picture>(*metafile);
        m_vector = 1;
        break;
    case kSourceBitmap:
        Drop();
        if (const auto* bitmap = dataAs<QImage>(data); bitmap && !bitmap->isNull())
            m_picture = std::make_unique<CRESBMP_picture>(*bitmap);
        m_vector = 0;
        break;
    case kSourceDib:
        Drop();
        if (const auto* dib = dataAs<HDIB>(data); dib && CDIB::IsBitmap(*dib))
            m_picture = std::make_unique<CFILEBMP_picture>(*dib);
        m_vector = 0;
        break;
    case kSourceIcon:
        Drop();
        if (const auto* icon = dataAs<QImage>(data); icon && !icon->isNull())
            m_picture = std::make_unique<CICON_picture>(*icon);
        m_vector = 0;
        break;
    case kSourceKitImage:
        Drop();
        // A negative handle is refused; 0 is accepted.
        if (const auto* image = dataAs<HIGEAR>(data); image && *image >= 0)
            m_picture = std::make_unique<CTIFF_picture>(*image);
        m_vector = 0;
        break;
    case kSourceTiffBytes: {
        Drop();
        const auto* bytes = dataAs<std::span<const std::uint8_t>>(data);
        const std::span<const std::uint8_t> tiff = bytes ? *bytes : std::span<const std::uint8_t>{};
        // The TIFF picture is built even from an empty span and dropped again when its image is
        // -1.
        m_picture = std::make_unique<CTIFF_picture>(tiff, gdi::Rect{});
        if (m_picture->GetImage() == -1) {
            Drop();
            // The box needs the option and a byte-order mark: failing bytes starting "MM" show it,
            // bytes starting "GIF89a" do not.
            const bool marked =
                tiff.size() >= 2 && ((tiff[0] == 'I' && tiff[1] == 'I') || (tiff[0] == 'M' && tiff[1] == 'M'));
            if (m_tiffBytesMessage && marked)
                WidErrorBox("WID-PCD-1");
        }
        m_vector = 0;
        break;
    }
    case kSourceCgmFile:
    case kSourceArchivedFile:
        // File names do not drop the held picture first: a name with neither extension leaves the
        // previous picture in place, and 0 is returned.
        if (const auto* name = dataAs<std::string>(data))
            LoadFile(*name);
        break;
    default: break;
    }
    return m_picture ? 0 : 1;
}

void CPCD::LoadFile(const std::string& name)
{
    // An extraction result is used and owned by `copy`; an empty result falls back to the given
    // name.
    std::string path = name.empty() ? std::string() : ExtractFromArchive(name);
    std::optional<ExtractedCopy> copy;
    if (!path.empty())
        copy.emplace(path);
    else
        path = name;
    if (path.empty())
        return;
    // The extension tests respect case and look past the first character.
    const auto has = [&path](const char* extension) {
        // Searching from index 1 ignores a match at the start; the match may lie anywhere, so
        // "a.TIFF" and "x.TIF.bak" count, "a.tif" does not, and "a.TIF.CGM" becomes a TIFF because
        // ".TIF" is tested first.
        const std::size_t at = path.find(extension, 1);
        return at != std::string::npos;
    };
    if (has(".TIF")) {
        Drop();
        m_vector = 0;
        m_picture = std::make_unique<CTIFF_picture>(path, gdi::Rect{});
    } else if (has(".CGM")) {
        // The host rectangle is taken before the drop, (0, 0, 10, 10) without an owner.
        const gdi::Rect host = m_owner ? gdi::Rect::fromQRect(m_owner->rect()) : gdi::Rect{0, 0, 10, 10};
        Drop();
        auto cgm = std::make_unique<CFILECGM_picture>(path, host);
        // The control reads the whole file while opening it, before an extracted copy goes. The
        // located name serves both a new and a reused viewer, so that a drawing found through the
        // image paths shows either way.
        const std::string open = cgm->fileName().empty() ? path : cgm->fileName();
        m_picture = std::move(cgm);
        if (m_cgmOwner)
            CGMViewer::ForLoad(m_cgmOwner, m_owner, host, open);
        m_vector = 1;
    }
    // The extracted copy goes when `copy` does.
}

void CPCD::Paint(gdi::Dc& dc, const gdi::Rect& destination, const gdi::Rect& source)
{
    // Only error code 0 paints; any other code, negative ones included, shows the icon and code
    // instead.
    if (m_picture && m_picture->ImageHasErrors() == 0) {
        m_picture->Paint(dc, destination, source);
        return;
    }
    if (!m_picture && m_failDrawMessage.empty())
        return;
    const gdi::Rect client = m_owner ? gdi::Rect::fromQRect(m_owner->rect()) : gdi::Rect{0, 0, 100, 100};
    // For a client of (0, 0, 100, 100): centre (50, 50), icon at (34, 8), first text line at y 60,
    // second at 85.
    const int cx = client.left + client.width() / 2, cy = client.top + client.height() / 2;
    dc.drawErrorIcon(cx - 16, cy - 42);
    const unsigned oldAlign = dc.setTextAlign(gdi::TA_CENTER | gdi::TA_TOP);
    if (!m_picture) {
        dc.textOut(cx, cy + 10, QString::fromStdString(m_failDrawMessage));
    } else {
        dc.textOut(cx, cy + 10, QStringLiteral("WID-PICTURE-%1").arg(m_picture->ImageHasErrors()));
        if (!m_failDrawMessage.empty())
            dc.textOut(cx, cy + 35, QString::fromStdString(m_failDrawMessage));
    }
    // The caller's text alignment is restored.
    dc.setTextAlign(oldAlign);
}

void CPCD::SetFailDrawMessage(const std::string& text)
{
    m_failDrawMessage = text;
}

void CPCD::GetAnnotationObjs(std::vector<CAnnotation>& list) const
{
    // The walked picture is tested first; any other picture class adds nothing to the list.
    if (auto* walked = dynamic_cast<CQZMWalkPicture*>(m_picture.get()))
        walked->GetAnnotationObjs(list);
    else if (auto* decoded = dynamic_cast<const CQZM_picture*>(m_picture.get()))
        decoded->GetAnnotationObjs(list);
}

gdi::Rect CPCD::GetPrintPosition() const
{
    if (const auto* cgm = dynamic_cast<const CFILECGM_picture*>(m_picture.get()))
        return cgm->PrintPosition();
    return GetPosition();
}

gdi::Rect CPCD::GetPosition() const
{
    return m_picture ? m_picture->GetPosition() : gdi::Rect{0, 0, 10, 10};
}

std::intptr_t CPCD::GetImage() const
{
    return m_picture ? m_picture->GetImage() : -1;
}

CPicture* CPCD::GetPictureObj() const
{
    // Negative error codes still count as usable here, though Paint does not draw such a picture.
    return m_picture && m_picture->ImageHasErrors() <= 0 ? m_picture.get() : nullptr;
}

int CPCD::GetPicType() const
{
    return m_picture ? m_picture->GetPicType() : PIC_NONE;
}

int CPCD::GetSourceId() const
{
    // Maps the class back to one source: a 0x161 load reports 0x162, 0x132 reports 0x131, and TIFF
    // bytes (0x137) report 0x136.
    switch (GetPicType()) {
    case PIC_QZM: return kSourceModule;
    case PIC_EMF: return kSourceMetafile;
    case PIC_RESBMP: return kSourceBitmap;
    case PIC_FILEBMP: return kSourceDib;
    case PIC_ICON: return kSourceIcon;
    case PIC_TIFF: return kSourceKitImage;
    case PIC_CGM: return kSourceArchivedFile;
    default: return -1;
    }
}

} // namespace vantor::viewer
