/*
 * Implements the viewer's picture kinds: a base CPicture that owns hotspots, annotations and
 * sub-pictures, and kinds for icons, bitmap resources, packed DIBs, TIFF images held by the
 * imaging kit, and enhanced metafiles. Each kind's constructor sets m_type, m_image and
 * m_position, plus the frame size for TIFF and some metafile pictures. Most Paint overrides draw
 * their own pixels and then call CPicture::Paint, so the overlays land on top. The Draw overloads
 * all reduce to Paint with the position as the source. Screen metrics give the scales that turn
 * metafile frames into pixels, and image files are found through folders listed in the registry.
 */
#include "viewer/picture.h"

#include "viewer/queued_message.h"

#include "common/field_list_string.h"
#include "gdi/dc.h"
#include "gdi/metafile/emf_player.h"
#include "gdi/metafile/load_metafile.h"
#include "gdi/metrics.h"
#include "path/path.h"
#include "registry/registry.h"

#include <algorithm>

namespace vantor::viewer {

namespace {

// An empty path is refused before the file system is asked.
bool fileStatusReadable(const std::string& path)
{
    return !path.empty() && pathExists(path);
}

// A metafile frame's extent (a coordinate, or the difference of two, which may pass int's range)
// divided by a picture scale, in whole pixels toward zero, held within 2^26 pixels as the module
// pictures hold theirs: a header's frame may claim anything.
int framePixels(double extent, float scale)
{
    constexpr double kCoordinateLimit = double(1 << 26);
    // The extent is narrowed to float before the division, and the clamp keeps the int conversion
    // in range: 1000 at scale 3.125 gives 320, while 1e12 at the same scale is held at 2^26.
    const double pixels = double(float(extent) / scale);
    return int(std::clamp(pixels, -kCoordinateLimit, kCoordinateLimit));
}

} // namespace

PictureScale screenTenthsPerPixel()
{
    const gdi::DeviceMetrics m = gdi::screenMetrics();
    // All four metrics must be positive, or the division could be by zero or give a negative
    // scale; failing that, PictureScale's defaults are returned.
    if (m.horzRes <= 0 || m.vertRes <= 0 || m.horzSize <= 0 || m.vertSize <= 0)
        return {};
    // Millimetres per pixel times ten: a screen 320 mm wide with 1024 pixels gives 3.125.
    return {float(m.horzSize) / float(m.horzRes) * 10.0f, float(m.vertSize) / float(m.vertRes) * 10.0f};
}

PictureScale screenHundredthsPerPixel()
{
    const gdi::DeviceMetrics m = gdi::screenMetrics();
    // The same check as the tenths scale; the fallback is ten times PictureScale's defaults, which
    // keeps the two scales in step.
    if (m.horzRes <= 0 || m.vertRes <= 0 || m.horzSize <= 0 || m.vertSize <= 0)
        return {31.25f, 31.25f};
    return {m.hundredthsPerPixelX(), m.hundredthsPerPixelY()};
}

// --- CAnnotation ---

void CAnnotation::Paint(gdi::Dc& dc, gdi::Point offset) const
{
    gdi::Rect r{left, top, left + width, top + height};
    r = r.offset(offset.x, offset.y);
    // A point has zero size, so it is widened by 3 pixels each way to stay visible.
    if (isPoint())
        dc.ellipse(r.left - 3, r.top - 3, r.right + 3, r.bottom + 3);
    else
        dc.rectangle(r.left, r.top, r.right, r.bottom);
}

// --- CPicture ---

CPicture::CPicture() : m_scale(screenTenthsPerPixel()) {}

CPicture::~CPicture() = default;

void CPicture::PaintAsSubPicture(gdi::Dc& dc, const gdi::Rect& destination)
{
    Paint(dc, destination, {0, 0, m_frameWidth, m_frameHeight});
}

void CPicture::Paint(gdi::Dc& dc, const gdi::Rect& destination, const gdi::Rect& source)
{
    // Sub-pictures are painted first, each at D's top-left corner at its own size; the base
    // ignores a sub-picture's left and top, which the TIFF override adds back.
    for (const auto& sub : m_subPictures) {
        const gdi::Rect p = sub->GetPosition();
        sub->PaintAsSubPicture(
            dc, {destination.left, destination.top, destination.left + p.width(), destination.top + p.height()});
    }
    // Maps picture pixels into the destination: D at (100, 50) and S at (20, 10) give (80, 40), so
    // an annotation at (20, 10) lands on D's corner.
    const gdi::Point offset{destination.left - source.left, destination.top - source.top};
    if (m_annotationTest)
        for (const CAnnotation& a : m_annotations)
            a.Paint(dc, offset);
    PaintHotspots(dc, offset);
}

void CPicture::Draw(gdi::Dc& dc, int x, int y)
{
    Draw(dc, x, y, m_position.width(), m_position.height());
}

void CPicture::Draw(gdi::Dc& dc, int x, int y, int w, int h)
{
    Draw(dc, gdi::Rect{x, y, x + w, y + h});
}

void CPicture::Draw(gdi::Dc& dc, const gdi::Rect& rect)
{
    // Draw always passes the position as S, so the picture's top-left corner lands on the
    // rectangle's corner.
    Paint(dc, rect, GetPosition());
}

int CPicture::SetHotspotState(const std::string& id, int state)
{
    // Every hotspot with the ID is updated, not only the first; a count of 0 means the ID is
    // unknown.
    int changed = 0;
    for (const auto& h : m_hotspots)
        if (h->id == id) {
            h->state = state;
            ++changed;
        }
    return changed;
}

int CPicture::SetAllHotspotStates(int state)
{
    for (const auto& h : m_hotspots)
        h->state = state;
    return int(m_hotspots.size());
}

int CPicture::GetHotspotState(const std::string& id, int* state) const
{
    for (const auto& h : m_hotspots)
        if (h->id == id) {
            // The state pointer may be null, so a caller can test only whether the ID exists.
            if (state)
                *state = h->state;
            return 0;
        }
    return -1;
}

int CPicture::AddHotspot(std::unique_ptr<CHotspot> hotspot)
{
    if (!hotspot)
        return -1;
    // The new SubID goes above the highest in use for the ID: with 0 and 2 taken it is 3, and the
    // gap at 1 is not filled.
    int next = 0;
    for (const auto& h : m_hotspots)
        if (h->id == hotspot->id)
            next = std::max(next, h->subId + 1);
    hotspot->subId = std::int16_t(next);
    m_hotspots.push_back(std::move(hotspot));
    return 0;
}

std::unique_ptr<CHotspot> CPicture::DeleteHotspot(const CHotspot* hotspot)
{
    // Matching is by address, so only the exact object the picture holds is removed.
    const auto it =
        std::find_if(m_hotspots.begin(), m_hotspots.end(), [hotspot](const auto& h) { return h.get() == hotspot; });
    if (hotspot == nullptr || it == m_hotspots.end())
        return nullptr;
    std::unique_ptr<CHotspot> removed = std::move(*it);
    m_hotspots.erase(it);
    return removed;
}

CHotspot* CPicture::GetHotSpot(const std::string& id, int subId) const
{
    for (const auto& h : m_hotspots)
        if (h->id == id && h->subId == subId)
            return h.get();
    return nullptr;
}

gdi::Rect CPicture::GetHotspotPosition(const std::string& id) const
{
    for (const auto& h : m_hotspots)
        if (h->id == id)
            return h->rect;
    return {-1, -1, -1, -1};
}

CHotspot* CPicture::HotspotHit(gdi::Point point) const
{
    // Walking backwards gives the last-added hotspot priority, which matches PaintHotspots drawing
    // in list order with later ones on top; inactive hotspots never match.
    for (auto it = m_hotspots.rbegin(); it != m_hotspots.rend(); ++it) {
        const CHotspot& h = **it;
        if (h.state != kHotspotInactive && h.Contains(point))
            return it->get();
    }
    return nullptr;
}

void CPicture::PaintHotspots(gdi::Dc& dc, gdi::Point offset, const CHotspot* hotspot) const
{
    if (hotspot) {
        hotspot->Paint(dc, offset);
        return;
    }
    for (const auto& h : m_hotspots)
        h->Paint(dc, offset);
}

std::string CPicture::ReadImagePaths()
{
    static constexpr const char* kKey = "Software\\Vantor\\WidgetSet";
    // The current user's value wins over the machine-wide one. Any exception from the registry
    // reader gives an empty text, the same result as when neither value exists.
    try {
        if (auto value = registry::readString(HKEY_CURRENT_USER, kKey, "Image Paths"))
            return *value;
        if (auto value = registry::readString(HKEY_LOCAL_MACHINE, kKey, "Image Paths"))
            return *value;
    } catch (const std::exception&) {
    }
    return {};
}

std::string CPicture::LocateImageFile(const std::string& name, const std::string& sub)
{
    // The widget set's base folder is empty, so the second and fourth candidates start at the root.
    const std::string base;
    // The first readable candidate wins, so a name that resolves as given is never searched for
    // further.
    if (fileStatusReadable(name))
        return name;
    if (const std::string c = base + "\\" + name; fileStatusReadable(c))
        return c;
    const CFieldListString folders(ReadImagePaths(), ';');
    for (const std::string& folder : folders.m_fields) {
        if (folder.empty())
            continue;
        std::string c = folder;
        // A separator is added only when it is missing, so "pics" and "pics\" both give
        // "pics\name".
        if (c.back() != '\\')
            c += '\\';
        c += name;
        if (fileStatusReadable(c))
            return c;
    }
    if (const std::string c = base + "\\" + sub + "\\" + name; fileStatusReadable(c))
        return c;
    return {};
}

// --- CICON_picture ---

CICON_picture::CICON_picture(const QImage& icon) : m_icon(icon)
{
    m_type = PIC_ICON;
    // Every icon gets a 16 by 16 position, whatever its real size.
    m_position = {0, 0, 16, 16};
    // m_image is the address of this picture's own copy, so it is meaningful only while the
    // picture lives; it is 0 for a null image.
    m_image = m_icon.isNull() ? 0 : reinterpret_cast<std::intptr_t>(&m_icon);
}

void CICON_picture::Paint(gdi::Dc& dc, const gdi::Rect& destination, const gdi::Rect&)
{
    // The source is ignored and the whole icon is stretched; CPicture::Paint is not called, so no
    // overlays are drawn.
    if (!m_icon.isNull())
        dc.stretchBlt(destination, m_icon, m_icon.rect());
}

// --- CRESBMP_picture ---

CRESBMP_picture::CRESBMP_picture(const QImage& bitmap) : m_bitmap(bitmap)
{
    m_type = PIC_RESBMP;
    m_image = m_bitmap.isNull() ? 0 : reinterpret_cast<std::intptr_t>(&m_bitmap);
    // A null bitmap sets error 1 and leaves the position empty and the raster operation 0.
    if (m_bitmap.isNull()) {
        m_error = 1;
        return;
    }
    m_position = {0, 0, m_bitmap.width(), m_bitmap.height()};
    m_rop = gdi::SRCCOPY;
}

void CRESBMP_picture::Paint(gdi::Dc& dc, const gdi::Rect& destination, const gdi::Rect& source)
{
    if (!m_bitmap.isNull()) {
        const CDIB dib(m_bitmap, nullptr);
        dib.Paint(dc, destination, source);
    }
    CPicture::Paint(dc, destination, source);
}

// --- CFILEBMP_picture ---

CFILEBMP_picture::CFILEBMP_picture(HDIB dib) : m_dib(std::move(dib))
{
    m_type = PIC_FILEBMP;
    // A block made elsewhere than by ReadDIBFile passes the same size limits before it is measured.
    if (m_dib && !dibDimensionsAcceptable(*m_dib))
        m_dib.reset();
    m_image = reinterpret_cast<std::intptr_t>(m_dib.get());
    if (!m_dib)
        return;
    auto palette = std::make_shared<CPalette>();
    // The palette is kept only when one could be created; otherwise m_palette stays null.
    if (CDIB::CreateDIBPalette(m_dib, *palette))
        m_palette = std::move(palette);
    // A DIB's height is negative for a top-down bitmap, so its magnitude is used.
    m_position = {0, 0, CDIB::DIBWidth(*m_dib), std::abs(CDIB::DIBHeight(*m_dib))};
}

void CFILEBMP_picture::Paint(gdi::Dc& dc, const gdi::Rect& destination, const gdi::Rect& source)
{
    CDIB::PaintDIB(dc, m_dib, m_palette.get(), destination, source);
    CPicture::Paint(dc, destination, source);
}

// --- CTIFF_picture ---

CTIFF_picture::CTIFF_picture(HIGEAR image)
{
    m_type = PIC_TIFF;
    // -1 means no kit image; the destructor and hasImage test for a positive handle, so a failed
    // load leaves nothing to delete.
    m_image = -1;
    if (image > 0 && IG_image_is_valid(image))
        Prepare(image);
}

CTIFF_picture::CTIFF_picture(std::span<const std::uint8_t> bytes, const gdi::Rect& rect)
{
    m_type = PIC_TIFF;
    m_image = -1;
    m_ownsImage = true;
    // Only data that begins with a TIFF byte-order mark is loaded; anything else, including fewer
    // than two bytes, leaves the picture empty.
    const bool tiff =
        bytes.size() >= 2 && ((bytes[0] == 'I' && bytes[1] == 'I') || (bytes[0] == 'M' && bytes[1] == 'M'));
    if (!tiff)
        return;
    HIGEAR image = 0;
    if (IG_load_mem(bytes.data(), bytes.size(), 1, 1, &image) != 0 || !IG_image_is_valid(image))
        return;
    Prepare(image);
    // The rectangle replaces the position only when both of its sides are non-zero; otherwise the
    // image's own size stays.
    if (rect.width() != 0 && rect.height() != 0)
        m_position = rect;
}

CTIFF_picture::CTIFF_picture(const std::string& fileName, const gdi::Rect& rect)
{
    m_type = PIC_TIFF;
    m_image = -1;
    m_ownsImage = true;
    // The position is set first, so a file that cannot be loaded still keeps the caller's
    // rectangle.
    m_position = rect;
    if (!fileStatusReadable(fileName))
        return;
    HIGEAR image = 0;
    if (ImageKitLoadFile(fileName, &image) != 0 || !IG_image_is_valid(image))
        return;
    Prepare(image);
    if (rect.width() != 0 && rect.height() != 0)
        m_position = rect;
}

CTIFF_picture::~CTIFF_picture()
{
    // Only images that are owned and loaded are deleted; a failure is reported through the queued
    // message box.
    if (m_ownsImage && m_image > 0 && IG_image_delete(HIGEAR(m_image)) != 0)
        queueErrorBox("Error, failed to delete Tiff memory image");
}

void CTIFF_picture::Prepare(HIGEAR image)
{
    m_type = PIC_TIFF;
    m_image = image;
    long width = 0, height = 0;
    std::uint32_t bits = 0;
    IG_image_dimensions_get(image, &width, &height, &bits);
    m_frameWidth = int(width);
    m_frameHeight = int(height);
    // One-bit images are converted to a DIB before the DIB pointer is fetched.
    if (bits == 1)
        IG_IP_convert_runs_to_DIB(image);
    IG_image_DIB_pntr_get(image, &m_bitmap);
    auto palette = std::make_shared<CPalette>();
    if (CDIB::CreateDIBPalette(m_bitmap, *palette))
        m_palette = std::move(palette);
    m_position = {0, 0, int(width), int(height)};
}

void CTIFF_picture::Paint(gdi::Dc& dc, const gdi::Rect& destination, const gdi::Rect& source)
{
    // An empty S falls back to the whole position, for the bitmap and for the overlays alike.
    const gdi::Rect s = source.isEmpty() ? m_position : source;
    if (m_bitmap)
        CDIB::PaintDIB(dc, m_bitmap, m_palette.get(), destination, bitmapSource(s));
    CPicture::Paint(dc, destination, s);
}

gdi::Rect CTIFF_picture::bitmapSource(const gdi::Rect& source) const
{
    // The kit reports a page at its own size; beyond its bound it holds a copy reduced by a whole
    // factor, whose pixels S is scaled to (outwards, so that every pixel S touches is drawn).
    const std::int64_t width = CDIB::DIBWidth(*m_bitmap), height = std::abs(CDIB::DIBHeight(*m_bitmap));
    // Nothing is scaled when the bitmap matches the frame, or when the frame size is not positive,
    // which also avoids a division by zero.
    if ((width == m_frameWidth && height == m_frameHeight) || m_frameWidth <= 0 || m_frameHeight <= 0)
        return source;
    // down scales by n/d rounding toward minus infinity, and up rounds toward plus infinity, in 64
    // bits: with a frame 1000 wide and a bitmap 500 wide, a left of 3 maps to 1 and a right of 7
    // maps to 4.
    auto down = [](std::int64_t v, std::int64_t n, std::int64_t d) {
        return int(v >= 0 ? v * n / d : -((-v * n + d - 1) / d));
    };
    auto up = [&](std::int64_t v, std::int64_t n, std::int64_t d) { return -down(-v, n, d); };
    return {down(source.left, width, m_frameWidth), down(source.top, height, m_frameHeight),
            up(source.right, width, m_frameWidth), up(source.bottom, height, m_frameHeight)};
}

void CTIFF_picture::PaintAsSubPicture(gdi::Dc& dc, const gdi::Rect& destination)
{
    // An embedded image lies at its own position inside the module picture, as an embedded
    // metafile does.
    Paint(dc, destination.offset(m_position.left, m_position.top), {0, 0, m_frameWidth, m_frameHeight});
}

// --- CEMF_picture ---

void CEMF_picture::SetMetafile(const gdi::Metafile& metafile)
{
    m_metafile = metafile;
    // m_image becomes a token taken from the metafile's identity, or 0 when no metafile is held.
    m_image = metafile ? reinterpret_cast<std::intptr_t>(metafile.identity()) : 0;
}

gdi::Rect CEMF_picture::frameAtTenths() const
{
    if (!m_metafile)
        return {};
    const gdi::Rect f = m_metafile.header().frame;
    // Each corner is scaled on its own and the result is normalised, so a frame whose right lies
    // left of its left still gives a non-negative width.
    return gdi::Rect{framePixels(f.left, m_scale.horizontal), framePixels(f.top, m_scale.vertical),
                     framePixels(f.right, m_scale.horizontal), framePixels(f.bottom, m_scale.vertical)}
        .normalized();
}

CEMF_picture::CEMF_picture(const gdi::Metafile& metafile)
{
    m_type = PIC_EMF;
    SetMetafile(metafile);
    if (!m_metafile)
        return;
    // Uses the current screen's hundredths scale rather than m_scale, and leaves the frame size 0.
    const PictureScale hundredths = screenHundredthsPerPixel();
    const gdi::Rect f = m_metafile.header().frame.normalized();
    // The extent is taken as a double so the subtraction cannot overflow int: a frame 10000 wide
    // at 31.25 per pixel gives 320.
    m_position = {0, 0, framePixels(double(f.right) - f.left, hundredths.horizontal),
                  framePixels(double(f.bottom) - f.top, hundredths.vertical)};
}

CEMF_picture::CEMF_picture(const gdi::Metafile& metafile, const gdi::Rect& rect)
{
    m_type = PIC_EMF;
    SetMetafile(metafile);
    const gdi::Rect f = frameAtTenths();
    m_position = {0, 0, f.width(), f.height()};
    m_frameWidth = f.width();
    m_frameHeight = f.height();
    if (!rect.isEmpty())
        m_position = rect;
}

CEMF_picture::CEMF_picture(const std::string& fileName, const gdi::Rect& rect)
{
    m_type = PIC_EMF;
    m_position = rect;
    if (fileStatusReadable(fileName))
        SetMetafile(gdi::LoadMetaFileAsEnh(fileName));
}

CEMF_picture::CEMF_picture(const std::string& fileName)
{
    m_type = PIC_EMF;
    if (fileStatusReadable(fileName))
        SetMetafile(gdi::LoadMetaFileAsEnh(fileName));
    // With no metafile loaded, frameAtTenths is empty, so the position and the frame size are
    // zero.
    m_position = frameAtTenths();
    m_frameWidth = m_position.width();
    m_frameHeight = m_position.height();
}

void CEMF_picture::Paint(gdi::Dc& dc, const gdi::Rect& destination, const gdi::Rect& source)
{
    // Moves the position by D's corner less S's corner: a position of (10, 10, 110, 60) with S at
    // (0, 0) and D at (200, 100) plays into (210, 110, 310, 160).
    gdi::Rect play = m_position.offset(-source.left, -source.top).offset(destination.left, destination.top);
    if (play.width() == 0)
        play.right = play.left + m_position.width();
    if (play.height() == 0)
        play.bottom = play.top + m_position.height();
    if (m_metafile)
        gdi::playEnhMetaFile(dc, m_metafile, play); // a metafile that cannot be played is skipped
    CPicture::Paint(dc, destination, source);
}

} // namespace vantor::viewer
