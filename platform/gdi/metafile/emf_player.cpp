/*
 * Plays an enhanced metafile's records onto a Dc. playEnhMetaFile builds a Player. Its run maps
 * the header's frame onto the destination, saves the context and resets it to a fresh state, then
 * walks the records until EMR_EOF, sorting each with handlingOf. play decodes played records from
 * fixed byte offsets, keeps created pens, brushes and fonts in its own handle-indexed table, and
 * hands drawing to the Dc. Bitmaps are rebuilt as BMP files for Qt to decode. Afterwards run
 * restores the context, and playEnhMetaFile turns the report's counts into diagnostic lines.
 */
#include "gdi/metafile/emf_player.h"

#include "gdi/metafile/diagnostics.h"
#include "gdi/metafile/emf_records.h"

#include <QByteArray>

#include <algorithm>
#include <cmath>
#include <limits>
#include <variant>
#include <vector>

namespace vantor::gdi {

using namespace emf;

namespace {

// --- Record types and coordinates ---

enum class Handling { Played, Ignored, Skipped };

// Ignored records change nothing a true-colour, left-to-right rendering shows (palettes, colour
// management, mapper flags, comments such as EMF+ records); skipped ones would, and get a note.
Handling handlingOf(std::uint32_t type)
{
    // Every Played type reaches play except EMR_HEADER, which run leaves out. EMR_EOF ends the
    // walk before this is consulted.
    switch (type) {
    case EMR_HEADER:
    case EMR_EOF:
    case EMR_POLYBEZIER:
    case EMR_POLYGON:
    case EMR_POLYLINE:
    case EMR_POLYBEZIERTO:
    case EMR_POLYLINETO:
    case EMR_POLYPOLYLINE:
    case EMR_POLYPOLYGON:
    case EMR_SETWINDOWEXTEX:
    case EMR_SETWINDOWORGEX:
    case EMR_SETVIEWPORTEXTEX:
    case EMR_SETVIEWPORTORGEX:
    case EMR_SETPIXELV:
    case EMR_SETMAPMODE:
    case EMR_SETBKMODE:
    case EMR_SETPOLYFILLMODE:
    case EMR_SETROP2:
    case EMR_SETSTRETCHBLTMODE:
    case EMR_SETTEXTALIGN:
    case EMR_SETTEXTCOLOR:
    case EMR_SETBKCOLOR:
    case EMR_OFFSETCLIPRGN:
    case EMR_MOVETOEX:
    case EMR_EXCLUDECLIPRECT:
    case EMR_INTERSECTCLIPRECT:
    case EMR_SCALEVIEWPORTEXTEX:
    case EMR_SCALEWINDOWEXTEX:
    case EMR_SAVEDC:
    case EMR_RESTOREDC:
    case EMR_SETWORLDTRANSFORM:
    case EMR_MODIFYWORLDTRANSFORM:
    case EMR_SELECTOBJECT:
    case EMR_CREATEPEN:
    case EMR_CREATEBRUSHINDIRECT:
    case EMR_DELETEOBJECT:
    case EMR_ELLIPSE:
    case EMR_RECTANGLE:
    case EMR_ROUNDRECT:
    case EMR_ARC:
    case EMR_CHORD:
    case EMR_PIE:
    case EMR_ARCTO:
    case EMR_SETARCDIRECTION:
    case EMR_LINETO:
    case EMR_BEGINPATH:
    case EMR_ENDPATH:
    case EMR_CLOSEFIGURE:
    case EMR_FILLPATH:
    case EMR_STROKEANDFILLPATH:
    case EMR_STROKEPATH:
    case EMR_SELECTCLIPPATH:
    case EMR_ABORTPATH:
    case EMR_FILLRGN:
    case EMR_PAINTRGN:
    case EMR_EXTSELECTCLIPRGN:
    case EMR_BITBLT:
    case EMR_STRETCHBLT:
    case EMR_SETDIBITSTODEVICE:
    case EMR_STRETCHDIBITS:
    case EMR_EXTCREATEFONTINDIRECTW:
    case EMR_EXTTEXTOUTA:
    case EMR_EXTTEXTOUTW:
    case EMR_POLYBEZIER16:
    case EMR_POLYGON16:
    case EMR_POLYLINE16:
    case EMR_POLYBEZIERTO16:
    case EMR_POLYLINETO16:
    case EMR_POLYPOLYLINE16:
    case EMR_POLYPOLYGON16:
    case EMR_CREATEMONOBRUSH:
    case EMR_CREATEDIBPATTERNBRUSHPT:
    case EMR_EXTCREATEPEN: return Handling::Played;
    case EMR_SETBRUSHORGEX:
    case EMR_SETMAPPERFLAGS:
    case EMR_SETCOLORADJUSTMENT:
    case EMR_SETMETARGN:
    case EMR_SELECTPALETTE:
    case EMR_CREATEPALETTE:
    case EMR_SETPALETTEENTRIES:
    case EMR_RESIZEPALETTE:
    case EMR_REALIZEPALETTE:
    case EMR_SETMITERLIMIT:
    case EMR_FLATTENPATH:
    case EMR_WIDENPATH:
    case EMR_GDICOMMENT:
    case EMR_SETICMMODE:
    case EMR_CREATECOLORSPACE:
    case EMR_SETCOLORSPACE:
    case EMR_DELETECOLORSPACE:
    case EMR_SETLAYOUT: return Handling::Ignored;
    // Skipped types are counted per type in the report and named in a diagnostic when a source
    // name is given.
    default: return Handling::Skipped;
    }
}

// decodeDib refuses larger bitmaps. Example: 4096 × 4096 is exactly 16,777,216 and passes, while
// 4097 × 4096 is refused.
constexpr std::int64_t kMaxDibPixels = 16 * 1024 * 1024;
constexpr std::uint32_t BLACKNESS = 0x00000042;
constexpr std::uint32_t WHITENESS = 0x00FF0062;
constexpr std::uint32_t DSTCOPY = 0x00AA0029; // leaves the destination as it is
constexpr unsigned ETO_GLYPH_INDEX = 0x10;

// Coordinates and sizes read from a file, kept within +-2^26 so that sums of two stay within int.
int bounded(std::int64_t v)
{
    // 2^26 is 67,108,864, and twice that is still far below the int maximum of 2,147,483,647.
    constexpr std::int64_t kLimit = std::int64_t(1) << 26;
    return int(std::clamp(v, -kLimit, kLimit));
}

// Records give a destination as an origin plus a size; this turns it into edges. Example: x 10 and
// cx 20 give left 10 and right 30.
Rect spanRect(std::int32_t x, std::int32_t y, std::int32_t cx, std::int32_t cy)
{
    const int l = bounded(x), t = bounded(y);
    return {l, t, l + bounded(cx), t + bounded(cy)};
}

// Unlike spanRect, this stays in origin-and-size form because QRect takes that form.
QRect sourceRect(std::int64_t x, std::int64_t y, std::int64_t cx, std::int64_t cy)
{
    return QRect(bounded(x), bounded(y), bounded(cx), bounded(cy));
}

bool isBitmapRop(std::uint32_t rop)
{
    // Only these four operations are drawn with a source bitmap; blit skips and counts any other.
    return rop == SRCCOPY || rop == SRCAND || rop == SRCPAINT || rop == SRCINVERT;
}
constexpr unsigned ETO_PDY = 0x2000;

} // namespace

// --- Played record types, and bitmaps in records ---

bool isPlayedRecordType(std::uint32_t type)
{
    // Ignored types count as played here, since leaving them out changes nothing shown.
    return handlingOf(type) != Handling::Skipped;
}

// Returns the byte length of header, masks and colour table, or 0 when the header is unknown or
// the total does not fit in dib. Example: a 40-byte header, 8 bits per pixel and used 0 gives 40 +
// 256 × 4 = 1064.
std::size_t dibInfoSize(std::span<const std::uint8_t> dib)
{
    const ByteReader r(dib);
    const std::uint32_t headerSize = r.u32(0);
    if (headerSize == 12) {
        const std::uint32_t bitCount = r.u16(10);
        // A 12-byte header has 3-byte table entries and no used-colours field. Example: 4 bits per
        // pixel gives 12 + 16 × 3 = 60.
        const std::uint64_t size = 12 + (bitCount <= 8 ? (std::uint64_t(1) << bitCount) * 3 : 0);
        return size <= dib.size() ? std::size_t(size) : 0;
    }
    if (headerSize < 40 || !r.has(0, headerSize))
        return 0;
    const std::uint32_t bitCount = r.u16(14), compression = r.u32(16), used = r.u32(32);
    // A nonzero used-colours field wins over the count implied by the bit depth.
    std::uint64_t colors = used ? used : (bitCount <= 8 ? (std::uint64_t(1) << bitCount) : 0);
    if (bitCount <= 8 && colors > 256)
        colors = 256;
    // Only a 40-byte header is followed by separate masks: 12 bytes for compression 3 and 16 for
    // compression 6.
    const std::uint64_t masks = headerSize == 40 ? (compression == 3 ? 12 : compression == 6 ? 16 : 0) : 0;
    const std::uint64_t size = headerSize + masks + colors * 4;
    return size <= dib.size() ? std::size_t(size) : 0;
}

// Qt's readers keep a bitmap's own colour table, which may hold fewer colours than its pixels'
// indexes reach; painting such an image reads past the table. Indexes past it are black, as in a
// bitmap file the viewer shows.
QImage withWholeColourTable(QImage image)
{
    // 8-bit images need 256 entries and mono images 2; other formats have no table. Example: an
    // 8-bit image with 16 colours gets 240 black entries appended.
    const QImage::Format format = image.format();
    const int needed = format == QImage::Format_Indexed8                                   ? 256
                       : format == QImage::Format_Mono || format == QImage::Format_MonoLSB ? 2
                                                                                           : 0;
    if (image.colorCount() < needed) {
        QList<QRgb> table = image.colorTable();
        table.resize(needed, qRgb(0, 0, 0));
        image.setColorTable(table);
    }
    return image;
}

// Builds an in-memory BMP file for Qt to decode: a 14-byte file header, then exactly the canonical
// length of the info block, then the bits.
QImage decodeDib(std::span<const std::uint8_t> info, std::span<const std::uint8_t> bits)
{
    const ByteReader r(info);
    if (!r.has(0, 12))
        return {};
    const std::uint32_t headerSize = r.u32(0);
    std::int64_t width = 0, height = 0;
    std::uint32_t bitCount = 0, compression = 0, colorsUsed = 0;
    if (headerSize == 12) {
        // The 12-byte header stores width and height as unsigned 16-bit values, so the height is
        // never negative and rows always run bottom-up.
        width = r.u16(4);
        height = r.u16(6);
        bitCount = r.u16(10);
    } else if (headerSize >= 40 && r.has(0, headerSize)) {
        width = r.i32(4);
        height = r.i32(8);
        bitCount = r.u16(14);
        compression = r.u32(16);
        colorsUsed = r.u32(32);
    } else {
        return {};
    }
    // These bits are a complete image file of their own, so they go to Qt without the size and
    // depth checks below.
    if (compression == 4 || compression == 5) { // BI_JPEG, BI_PNG
        return withWholeColourTable(QImage::fromData(
            QByteArray::fromRawData(reinterpret_cast<const char*>(bits.data()), qsizetype(bits.size()))));
    }
    const std::int64_t absHeight = height < 0 ? -height : height;
    // A negative height marks top-down rows; the size limits use its absolute value.
    if (width <= 0 || absHeight == 0 || width > 65535 || absHeight > 65535 || width * absHeight > kMaxDibPixels)
        return {};
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
        return {};
    // A shift of at most 8 here, since larger depths take the 0 branch.
    std::uint64_t colors = colorsUsed ? colorsUsed : (bitCount <= 8 ? (1u << bitCount) : 0);
    if (colors > 256 && bitCount <= 8)
        colors = 256;
    std::uint64_t masks = 0;
    if (headerSize == 40 && compression == 3)
        masks = 12;
    else if (headerSize == 40 && compression == 6)
        masks = 16;
    // Only this many info bytes are copied, so extra data after the table cannot shift where the
    // bits begin. Example: a 40-byte header with 4 bits per pixel gives 40 + 16 × 4 = 104.
    const std::uint64_t canonical = headerSize + masks + colors * (headerSize == 12 ? 3 : 4);
    if (canonical > info.size())
        return {};
    std::uint64_t bitsNeeded = bits.size();
    // Uncompressed rows are padded to 4 bytes. Example: width 10 at 24 bits is 240 bits, rounded
    // to 8 words, so 32 bytes per row; height 5 needs 160 bytes. For other compressions the given
    // byte count is used.
    if (compression == 0 || compression == 3 || compression == 6) {
        const std::uint64_t stride = ((std::uint64_t(width) * bitCount + 31) / 32) * 4;
        bitsNeeded = stride * std::uint64_t(absHeight);
    }
    QByteArray file;
    file.reserve(qsizetype(14 + canonical + std::max<std::uint64_t>(bitsNeeded, bits.size())));
    ByteWriter h;
    h.u8('B');
    h.u8('M');
    // The file-size field covers the larger of the needed and supplied bit counts. The offset
    // field written next points just past the info block.
    h.u32(std::uint32_t(14 + canonical + std::max<std::uint64_t>(bitsNeeded, bits.size())));
    h.u32(0);
    h.u32(std::uint32_t(14 + canonical));
    file.append(reinterpret_cast<const char*>(h.data().data()), qsizetype(h.size()));
    file.append(reinterpret_cast<const char*>(info.data()), qsizetype(canonical));
    file.append(reinterpret_cast<const char*>(bits.data()), qsizetype(bits.size()));
    // Zero-filling up to the computed size keeps Qt from refusing a bitmap whose bits are short.
    if (bitsNeeded > bits.size())
        file.append(qsizetype(bitsNeeded - bits.size()), '\0'); // short bits: the rest reads as zero
    return withWholeColourTable(QImage::fromData(file, "BMP"));
}

namespace {

// --- The player: objects, regions, text and bitmaps ---

using Object = std::variant<std::monostate, Pen, Brush, LogFont>;

// One Player serves one playback: it borrows the context, the metafile and the report, and owns
// the table of created objects.
class Player {
public:
    Player(Dc& dc, const Metafile& mf, PlayReport& report) : m_dc(dc), m_mf(mf), m_report(report)
    {
        // At least one slot, although slot refuses index 0, so that the table is never empty.
        m_objects.resize(std::max<std::size_t>(mf.header().handles, 1));
    }

    bool run(const Rect& dest);

private:
    void play(std::uint32_t type, const ByteReader& r);
    std::vector<Point> points32(const ByteReader& r, std::uint64_t offset, std::uint64_t count) const;
    std::vector<Point> points16(const ByteReader& r, std::uint64_t offset, std::uint64_t count) const;
    void polyPoly(const ByteReader& r, bool wide, bool polygon);
    void poly(std::uint32_t type, const std::vector<Point>& pts);
    Object* slot(std::uint32_t index);
    void selectObject(std::uint32_t index);
    void selectStock(std::uint32_t n);
    std::vector<QRect> deviceRects(const ByteReader& r, std::uint64_t offset, std::uint64_t size) const;
    std::vector<Rect> regionRects(const ByteReader& r, std::uint64_t offset, std::uint64_t size) const;
    void text(const ByteReader& r, bool wide);
    void blit(std::uint32_t type, const ByteReader& r);
    QImage dibAt(const ByteReader& r, std::uint64_t offBmiField) const;
    void skip(std::uint32_t type) { ++m_report.skipped[type]; }
    void arcTo(const Rect& box, Point start, Point end);

    static constexpr int kCounterClockwise = 1, kClockwise = 2; // AD_COUNTERCLOCKWISE, AD_CLOCKWISE
    static constexpr int kCopyPen = 13;                         // R2_COPYPEN

    Dc& m_dc;
    const Metafile& m_mf;
    PlayReport& m_report;
    std::vector<Object> m_objects;
    // The save level returned by run's saveDC. RESTOREDC records are kept from going below it, so
    // a file cannot pop the caller's own saved states.
    int m_baseLevel = 0;
    // The direction arcs are drawn in from their start to their end; the context draws them
    // counter-clockwise, so a clockwise arc is the counter-clockwise one from its end to its start.
    int m_arcDirection = kCounterClockwise;
};

bool Player::run(const Rect& dest)
{
    const EmfHeader& h = m_mf.header();
    // Frame (hundredths of a millimetre) in reference-device pixels, mapped onto the destination.
    const double ppx = double(h.device.cx) / (h.millimeters.cx * 100.0);
    const double ppy = double(h.device.cy) / (h.millimeters.cy * 100.0);
    double fx0 = h.frame.left * ppx, fx1 = h.frame.right * ppx;
    double fy0 = h.frame.top * ppy, fy1 = h.frame.bottom * ppy;
    // Some writers put the frame at (0, 0) while the drawing lies elsewhere (its bounds tell). When
    // most of the bounds lie outside the frame, the frame keeps its size and moves to the bounds.
    const Rect b = h.bounds;
    // Bounds are inclusive, hence the +1 on width and height below. Bounds with right below left,
    // or the form left 0, top 0, right -1, are not used for the move.
    if (b.right >= b.left && b.bottom >= b.top && !(b.left == 0 && b.top == 0 && b.right == -1)) {
        const QRectF boundsBox(b.left, b.top, double(b.right) - b.left + 1.0, double(b.bottom) - b.top + 1.0);
        const QRectF frameBox(QPointF(fx0, fy0), QPointF(fx1, fy1));
        const QRectF inside = boundsBox.intersected(frameBox.normalized());
        const double area = boundsBox.width() * boundsBox.height();
        // Example: bounds 1000..1999 on both axes with a frame 0..1000 overlap in far less than
        // half the area, so the frame moves its top-left corner to (1000, 1000) and keeps its
        // size.
        if (area > 0 && inside.width() * inside.height() < area / 2) {
            fx1 += b.left - fx0;
            fy1 += b.top - fy0;
            fx0 = b.left;
            fy0 = b.top;
        }
    }
    // A zero-sized frame or destination would divide by zero below. The check returns before the
    // context is touched.
    if (fx1 == fx0 || fy1 == fy0 || dest.right == dest.left || dest.bottom == dest.top)
        return false;
    // Example: destination 0..640 over frame 0..1280 gives sx 0.5.
    const double sx = (double(dest.right) - dest.left) / (fx1 - fx0);
    const double sy = (double(dest.bottom) - dest.top) / (fy1 - fy0);
    // The frame mapping comes first and the caller's device transform after it, because Qt
    // multiplies row vectors from the left.
    const QTransform frameMap(sx, 0, 0, sy, dest.left - fx0 * sx, dest.top - fy0 * sy);

    const QTransform caller = m_dc.deviceTransform();
    const std::optional<QRegion> previousMeta = m_dc.metaRegion();
    // The caller's clip, intersected with any meta region already set, becomes the meta region
    // during playback; the previous meta region is put back at the end.
    std::optional<QRegion> meta = m_dc.clipRegion();
    if (previousMeta)
        meta = meta ? (*meta & *previousMeta) : *previousMeta;
    // A zero level means the save failed, so nothing is changed and nothing needs restoring.
    m_baseLevel = m_dc.saveDC();
    if (m_baseLevel == 0)
        return false;

    // The file's own device is used so that its metric map modes convert millimetres the way the
    // device it was recorded on did.
    DeviceMetrics reference;
    reference.horzRes = h.device.cx;
    reference.vertRes = h.device.cy;
    reference.horzSize = h.millimeters.cx;
    reference.vertSize = h.millimeters.cy;
    m_dc.setMappingDevice(reference);
    // These calls give the records the state a fresh context starts with, whatever state the
    // caller left.
    m_dc.setMapMode(MM_TEXT);
    m_dc.setWindowOrg(0, 0);
    m_dc.setViewportOrg(0, 0);
    m_dc.modifyWorldTransform(QTransform(), MWT_IDENTITY);
    m_dc.setBaseTransform(frameMap * caller);
    m_dc.selectPen(stockBlackPen());
    m_dc.selectBrush(stockWhiteBrush());
    m_dc.selectFont(LogFont{});
    m_dc.setTextColor(0);
    m_dc.setBkColor(rgb(255, 255, 255));
    m_dc.setBkMode(OPAQUE);
    m_dc.setTextAlign(0);
    m_dc.setPolyFillMode(ALTERNATE);
    m_dc.moveTo(0, 0);
    m_dc.selectClipRegion(nullptr, RGN_COPY);
    m_dc.setMetaRegion(meta);
    m_dc.abortPath();

    // Returning false stops the walk at EMR_EOF; true continues to the next record.
    m_mf.forEachRecord([&](const Metafile::Record& rec) {
        if (rec.type == EMR_EOF)
            return false;
        const Handling handling = handlingOf(rec.type);
        if (handling == Handling::Skipped) {
            skip(rec.type);
            return true;
        }
        // Ignored records and the header are neither drawn nor counted as played.
        if (handling == Handling::Played && rec.type != EMR_HEADER) {
            play(rec.type, ByteReader(rec.bytes));
            ++m_report.played;
        }
        return true;
    });

    // Drops any path the file left open. Restoring to the base level also pops states the file
    // saved but did not restore.
    m_dc.abortPath();
    m_dc.restoreDC(m_baseLevel);
    m_dc.setMetaRegion(previousMeta);
    return true;
}

std::vector<Point> Player::points32(const ByteReader& r, std::uint64_t offset, std::uint64_t count) const
{
    std::vector<Point> pts;
    // The count comes from a 32-bit field, so count × 8 fits in 64 bits. A count that does not fit
    // in the record yields no points, which poly ignores.
    if (!r.has(offset, count * 8))
        return pts;
    pts.reserve(count);
    for (std::uint64_t i = 0; i < count; ++i)
        pts.push_back({r.i32(offset + i * 8), r.i32(offset + i * 8 + 4)});
    return pts;
}

std::vector<Point> Player::points16(const ByteReader& r, std::uint64_t offset, std::uint64_t count) const
{
    std::vector<Point> pts;
    if (!r.has(offset, count * 4))
        return pts;
    pts.reserve(count);
    for (std::uint64_t i = 0; i < count; ++i)
        pts.push_back({r.i16(offset + i * 4), r.i16(offset + i * 4 + 2)});
    return pts;
}

void Player::poly(std::uint32_t type, const std::vector<Point>& pts)
{
    // Empty when the count was zero or the points did not fit in the record.
    if (pts.empty())
        return;
    switch (type) {
    case EMR_POLYGON:
    case EMR_POLYGON16: m_dc.polygon(pts); break;
    case EMR_POLYLINE:
    case EMR_POLYLINE16: m_dc.polyline(pts); break;
    case EMR_POLYLINETO:
    case EMR_POLYLINETO16: m_dc.polylineTo(pts); break;
    case EMR_POLYBEZIER:
    case EMR_POLYBEZIER16: m_dc.polyBezier(pts); break;
    case EMR_POLYBEZIERTO:
    case EMR_POLYBEZIERTO16: m_dc.polyBezierTo(pts); break;
    default: break;
    }
}

void Player::polyPoly(const ByteReader& r, bool wide, bool polygon)
{
    // The polygon count is at 24 and the total point count at 28; per-polygon counts start at 32
    // and the points follow them. Example: 2 polygons put the points at 32 + 8 = 40.
    const std::uint64_t polys = r.u32(24), count = r.u32(28);
    if (!r.has(32, polys * 4))
        return;
    std::vector<int> counts;
    counts.reserve(polys);
    std::uint64_t total = 0;
    for (std::uint64_t i = 0; i < polys; ++i) {
        const std::uint32_t c = r.u32(32 + i * 4);
        total += c;
        counts.push_back(int(std::min<std::uint32_t>(c, 0x7FFFFFFF)));
    }
    // The sum is taken in 64 bits and may not exceed the stated total. A smaller sum is accepted,
    // and the counts are passed on as they are.
    if (total > count)
        return;
    const std::uint64_t at = 32 + polys * 4;
    const std::vector<Point> pts = wide ? points32(r, at, count) : points16(r, at, count);
    // A size mismatch means the points did not fit in the record.
    if (pts.size() != count)
        return;
    if (polygon)
        m_dc.polyPolygon(pts, counts);
    else
        m_dc.polyPolyline(pts, counts);
}

// The object table has the header's size; files that undercount get it grown, up to a bound.
Object* Player::slot(std::uint32_t index)
{
    constexpr std::uint32_t kMaxObjects = 65536;
    if (index == 0 || index >= kMaxObjects)
        return nullptr;
    // Indexes at or above the bound get nullptr, so create, select and delete records naming them
    // do nothing.
    if (index >= m_objects.size())
        m_objects.resize(std::size_t(index) + 1);
    return &m_objects[index];
}

void Player::selectStock(std::uint32_t n)
{
    // Numbers without a case, such as 9 and 15, select nothing.
    switch (n) {
    case 0: m_dc.selectBrush(stockWhiteBrush()); break;
    case 1: m_dc.selectBrush(Brush::solid(rgb(192, 192, 192))); break;
    case 2: m_dc.selectBrush(Brush::solid(rgb(128, 128, 128))); break;
    case 3: m_dc.selectBrush(Brush::solid(rgb(64, 64, 64))); break;
    case 4: m_dc.selectBrush(stockBlackBrush()); break;
    case 5: m_dc.selectBrush(Brush::null()); break;
    case 6: m_dc.selectPen(stockWhitePen()); break;
    case 7: m_dc.selectPen(stockBlackPen()); break;
    case 8: m_dc.selectPen(Pen::null()); break;
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
    case 16:
    case 17: m_dc.selectFont(LogFont{}); break;
    case 18: m_dc.selectBrush(stockWhiteBrush()); break; // DC brush: white until set
    case 19: m_dc.selectPen(stockBlackPen()); break;     // DC pen: black until set
    default: break;
    }
}

void Player::selectObject(std::uint32_t index)
{
    // Handles carrying kStockObject name stock objects, not slots in the table.
    if (index & kStockObject) {
        selectStock(index & ~kStockObject);
        return;
    }
    Object* o = slot(index);
    if (!o)
        return;
    // An empty or deleted slot selects nothing, leaving the current pen, brush and font as they
    // are.
    if (const Pen* p = std::get_if<Pen>(o))
        m_dc.selectPen(*p);
    else if (const Brush* b = std::get_if<Brush>(o))
        m_dc.selectBrush(*b);
    else if (const LogFont* f = std::get_if<LogFont>(o))
        m_dc.selectFont(*f);
}

std::vector<Rect> Player::regionRects(const ByteReader& r, std::uint64_t offset, std::uint64_t size) const
{
    // RGNDATAHEADER: size (32), type, count, bytes, bounds; then the rectangles.
    std::vector<Rect> rects;
    // size must at least cover the 32-byte header and lie within the record.
    if (size < 32 || !r.has(offset, size))
        return rects;
    const std::uint64_t headerSize = r.u32(offset), count = r.u32(offset + 8);
    if (headerSize < 32 || headerSize > size)
        return rects;
    // The count is capped by what fits. Example: size 96 with a 32-byte header gives 4 rectangles
    // even if the count says 10.
    const std::uint64_t available = (size - headerSize) / 16;
    const std::uint64_t n = std::min(count, available);
    rects.reserve(n);
    for (std::uint64_t i = 0; i < n; ++i) {
        const std::uint64_t at = offset + headerSize + i * 16;
        rects.push_back({r.i32(at), r.i32(at + 4), r.i32(at + 8), r.i32(at + 12)});
    }
    return rects;
}

std::vector<QRect> Player::deviceRects(const ByteReader& r, std::uint64_t offset, std::uint64_t size) const
{
    // Clip regions are in the reference device's pixels: through the frame mapping only.
    const QTransform base = m_dc.baseTransform();
    std::vector<QRect> device;
    for (const Rect& rect : regionRects(r, offset, size)) {
        const QRectF mapped = base.mapRect(
            QRectF(QPointF(bounded(rect.left), bounded(rect.top)), QPointF(bounded(rect.right), bounded(rect.bottom))));
        // The -1 is needed because QRect's two-point form is inclusive. Example: mapped edges 10
        // and 20 become pixels 10..19, a width of 10.
        device.emplace_back(QPoint(bounded(gdiRound(mapped.left())), bounded(gdiRound(mapped.top()))),
                            QPoint(bounded(gdiRound(mapped.right())) - 1, bounded(gdiRound(mapped.bottom())) - 1));
    }
    return device;
}

void Player::text(const ByteReader& r, bool wide)
{
    // Field offsets: reference point at 36 and 40, character count at 44, string offset at 48,
    // options at 52, rectangle at 56 to 68, spacing offset at 72.
    const Point ref{r.i32(36), r.i32(40)};
    const std::uint64_t chars = r.u32(44), offString = r.u32(48);
    const unsigned options = r.u32(52);
    const Rect rect{r.i32(56), r.i32(60), r.i32(64), r.i32(68)};
    const std::uint64_t offDx = r.u32(72);
    if (options & ETO_GLYPH_INDEX) {
        skip(wide ? EMR_EXTTEXTOUTW : EMR_EXTTEXTOUTA); // glyph numbers of a font we do not have
        return;
    }
    // The whole string must fit in the record; a zero count draws nothing.
    if (chars == 0 || !r.has(offString, chars * (wide ? 2 : 1)))
        return;
    QString text;
    text.reserve(qsizetype(chars));
    for (std::uint64_t i = 0; i < chars; ++i)
        text.append(wide ? QChar(r.u16(offString + i * 2)) : QChar(char16_t(r.u8(offString + i))));
    std::vector<int> dx;
    // With ETO_PDY each spacing entry is an x,y pair, so the stride is 8 and only the x value is
    // read.
    const std::uint64_t step = (options & ETO_PDY) ? 8 : 4;
    // Spacing is all or nothing: if the array does not fit, dx stays empty.
    if (offDx && r.has(offDx, chars * step)) {
        dx.reserve(chars);
        for (std::uint64_t i = 0; i < chars; ++i)
            dx.push_back(r.i32(offDx + i * step));
    }
    const bool withRect = options & (ETO_OPAQUE | ETO_CLIPPED);
    // Only the opaque and clipped bits are passed on, and the rectangle only when one of them is
    // set.
    m_dc.extTextOut(ref.x, ref.y, options & (ETO_OPAQUE | ETO_CLIPPED), withRect ? &rect : nullptr, text, dx);
}

QImage Player::dibAt(const ByteReader& r, std::uint64_t offBmiField) const
{
    // Four 32-bit fields follow one another: offset and size of the info block, then offset and
    // size of the bits. An info size of 0 means there is no bitmap.
    const std::uint64_t offBmi = r.u32(offBmiField), cbBmi = r.u32(offBmiField + 4);
    const std::uint64_t offBits = r.u32(offBmiField + 8), cbBits = r.u32(offBmiField + 12);
    if (cbBmi == 0 || !r.has(offBmi, cbBmi) || !r.has(offBits, cbBits))
        return {};
    return decodeDib(r.sub(offBmi, cbBmi), r.sub(offBits, cbBits));
}

void Player::blit(std::uint32_t type, const ByteReader& r)
{
    switch (type) {
    case EMR_BITBLT:
    case EMR_STRETCHBLT: {
        const int x = r.i32(24), y = r.i32(28), cx = r.i32(32), cy = r.i32(36);
        const std::uint32_t rop = r.u32(40);
        const Rect dest = spanRect(x, y, cx, cy);
        // This operation leaves the destination as it is, so there is nothing to draw.
        if (rop == DSTCOPY)
            return;
        // This is the source info size, the same field dibAt reads from 84 + 4.
        if (r.u32(88) == 0) { // no source bitmap: a pattern operation
            if (rop == PATCOPY)
                m_dc.fillRect(dest, m_dc.brush());
            else if (rop == BLACKNESS)
                m_dc.fillRect(dest, stockBlackBrush());
            else if (rop == WHITENESS)
                m_dc.fillRect(dest, stockWhiteBrush());
            else
                skip(type);
            return;
        }
        if (!isBitmapRop(rop)) {
            skip(type);
            return;
        }
        const QImage image = dibAt(r, 84);
        if (image.isNull())
            return;
        const int sx = r.i32(44), sy = r.i32(48);
        // BITBLT has no source size, so the source is the destination's size and nothing is
        // stretched.
        const int scx = type == EMR_STRETCHBLT ? r.i32(100) : cx;
        const int scy = type == EMR_STRETCHBLT ? r.i32(104) : cy;
        m_dc.stretchBlt(dest, image, sourceRect(sx, sy, scx, scy), rop);
        return;
    }
    case EMR_STRETCHDIBITS:
    case EMR_SETDIBITSTODEVICE: {
        const int x = r.i32(24), y = r.i32(28), sx = r.i32(32), sy = r.i32(36);
        const int scx = r.i32(40), scy = r.i32(44);
        const std::uint32_t rop = type == EMR_STRETCHDIBITS ? r.u32(68) : SRCCOPY;
        if (rop == DSTCOPY)
            return;
        if (!isBitmapRop(rop)) {
            skip(type);
            return;
        }
        const QImage image = dibAt(r, 48);
        if (image.isNull())
            return;
        const int cx = type == EMR_STRETCHDIBITS ? r.i32(72) : scx;
        const int cy = type == EMR_STRETCHDIBITS ? r.i32(76) : scy;
        // Source rows count from the bottom of a bottom-up DIB.
        const std::uint64_t offBmi = r.u32(48);
        // A 12-byte header is always bottom-up. Otherwise a positive height at offset 8 of the
        // info block means bottom-up.
        const bool bottomUp = r.u32(offBmi) == 12 ? true : r.i32(offBmi + 8) > 0;
        // Example: image height 100, sy 10 and scy 20 in a bottom-up bitmap give top row 100 − 10
        // − 20 = 70 in Qt's top-down rows.
        const std::int64_t top = bottomUp ? std::int64_t(image.height()) - sy - scy : std::int64_t(sy);
        m_dc.stretchBlt(spanRect(x, y, cx, cy), image, sourceRect(sx, top, scx, scy), rop);
        return;
    }
    default: return;
    }
}

// --- Records ---

void Player::play(std::uint32_t type, const ByteReader& r)
{
    switch (type) {
    case EMR_POLYBEZIER:
    case EMR_POLYGON:
    case EMR_POLYLINE:
    case EMR_POLYBEZIERTO:
    // The point count is at 24 and the points start at 28, with 8 bytes per point here and 4 in
    // the 16-bit forms.
    case EMR_POLYLINETO: poly(type, points32(r, 28, r.u32(24))); break;
    case EMR_POLYBEZIER16:
    case EMR_POLYGON16:
    case EMR_POLYLINE16:
    case EMR_POLYBEZIERTO16:
    case EMR_POLYLINETO16: poly(type, points16(r, 28, r.u32(24))); break;
    case EMR_POLYPOLYLINE: polyPoly(r, true, false); break;
    case EMR_POLYPOLYGON: polyPoly(r, true, true); break;
    case EMR_POLYPOLYLINE16: polyPoly(r, false, false); break;
    case EMR_POLYPOLYGON16: polyPoly(r, false, true); break;
    case EMR_SETWINDOWEXTEX: m_dc.setWindowExt(r.i32(8), r.i32(12)); break;
    case EMR_SETWINDOWORGEX: m_dc.setWindowOrg(r.i32(8), r.i32(12)); break;
    case EMR_SETVIEWPORTEXTEX: m_dc.setViewportExt(r.i32(8), r.i32(12)); break;
    case EMR_SETVIEWPORTORGEX: m_dc.setViewportOrg(r.i32(8), r.i32(12)); break;
    case EMR_SCALEVIEWPORTEXTEX: m_dc.scaleViewportExt(r.i32(8), r.i32(12), r.i32(16), r.i32(20)); break;
    case EMR_SCALEWINDOWEXTEX: m_dc.scaleWindowExt(r.i32(8), r.i32(12), r.i32(16), r.i32(20)); break;
    case EMR_SETPIXELV: m_dc.setPixel(r.i32(8), r.i32(12), r.u32(16)); break;
    case EMR_SETMAPMODE: m_dc.setMapMode(r.i32(8)); break;
    case EMR_SETBKMODE: m_dc.setBkMode(r.i32(8)); break;
    case EMR_SETPOLYFILLMODE: m_dc.setPolyFillMode(r.i32(8)); break;
    case EMR_SETROP2: {
        const int mode = r.i32(8);
        m_dc.setROP2(mode);
        // Counted per mode so that playEnhMetaFile can report each mode once.
        if (mode != kCopyPen)
            ++m_report.penModesAsCopy[mode]; // the context draws every pen as copy
        break;
    }
    case EMR_SETARCDIRECTION:
        // Any other value is ignored and the direction stays unchanged.
        if (const int direction = r.i32(8); direction == kCounterClockwise || direction == kClockwise)
            m_arcDirection = direction;
        break;
    case EMR_SETSTRETCHBLTMODE: m_dc.setStretchBltMode(r.i32(8)); break;
    case EMR_SETTEXTALIGN: m_dc.setTextAlign(r.u32(8)); break;
    // The top byte of the colour value is masked off.
    case EMR_SETTEXTCOLOR: m_dc.setTextColor(r.u32(8) & 0xFFFFFF); break;
    case EMR_SETBKCOLOR: m_dc.setBkColor(r.u32(8) & 0xFFFFFF); break;
    case EMR_OFFSETCLIPRGN: m_dc.offsetClipRegion(r.i32(8), r.i32(12)); break;
    case EMR_MOVETOEX: m_dc.moveTo(r.i32(8), r.i32(12)); break;
    case EMR_LINETO: m_dc.lineTo(r.i32(8), r.i32(12)); break;
    case EMR_EXCLUDECLIPRECT: m_dc.excludeClipRect(r.i32(8), r.i32(12), r.i32(16), r.i32(20)); break;
    case EMR_INTERSECTCLIPRECT: m_dc.intersectClipRect(r.i32(8), r.i32(12), r.i32(16), r.i32(20)); break;
    case EMR_SAVEDC: m_dc.saveDC(); break;
    case EMR_RESTOREDC: {
        const int relative = r.i32(8);
        // Only relative restores are played, and only down to the base level. Example: level 3
        // with base 2 accepts -1 but refuses -2. Positive levels are ignored.
        if (relative < 0 && m_dc.saveLevel() + relative >= m_baseLevel)
            m_dc.restoreDC(relative);
        break;
    }
    case EMR_SETWORLDTRANSFORM:
    case EMR_MODIFYWORLDTRANSFORM: {
        const double v[6] = {r.f32(8), r.f32(12), r.f32(16), r.f32(20), r.f32(24), r.f32(28)};
        // One non-finite value drops the whole record.
        for (double d : v)
            if (!std::isfinite(d))
                return;
        const QTransform t(v[0], v[1], v[2], v[3], v[4], v[5]);
        // SETWORLDTRANSFORM has no mode field. It takes 4, which the next line treats as a plain
        // set, the same as a MODIFYWORLDTRANSFORM record that gives 4.
        const int mode = type == EMR_SETWORLDTRANSFORM ? 4 : r.i32(32);
        if (mode == 4)
            m_dc.setWorldTransform(t);
        else
            m_dc.modifyWorldTransform(t, mode);
        break;
    }
    case EMR_SELECTOBJECT: selectObject(r.u32(8)); break;
    case EMR_DELETEOBJECT:
        // The cleared slot selects nothing if a later record names it.
        if (Object* o = slot(r.u32(8)))
            *o = std::monostate{};
        break;
    case EMR_CREATEPEN:
        if (Object* o = slot(r.u32(8)))
            *o = Pen{r.i32(12) & 0xFF, r.i32(16), r.u32(24) & 0xFFFFFF};
        break;
    case EMR_EXTCREATEPEN:
        if (Object* o = slot(r.u32(8))) {
            const std::uint32_t style = r.u32(28);
            // Only pens with bit 0x10000 set read their width from 32; other pens are 1 wide.
            const bool geometric = style & 0x10000;
            Pen pen{int(style & PS_STYLE_MASK), geometric ? r.i32(32) : 1, r.u32(40) & 0xFFFFFF};
            // A null brush style at 36 makes the pen draw nothing.
            if (r.u32(36) == std::uint32_t(BS_NULL))
                pen.style = PS_NULL;
            if (pen.style > PS_INSIDEFRAME)
                pen.style = PS_SOLID; // user-defined and alternate styles draw solid
            *o = pen;
        }
        break;
    case EMR_CREATEBRUSHINDIRECT:
        if (Object* o = slot(r.u32(8))) {
            const std::uint32_t style = r.u32(12);
            const ColorRef color = r.u32(16) & 0xFFFFFF;
            if (style == std::uint32_t(BS_NULL))
                *o = Brush::null();
            else if (style == std::uint32_t(BS_HATCHED))
                *o = Brush::hatched(int(r.u32(20)), color);
            else
                *o = Brush::solid(color);
        }
        break;
    case EMR_CREATEMONOBRUSH:
    case EMR_CREATEDIBPATTERNBRUSHPT:
        if (Object* o = slot(r.u32(8))) {
            // Both record types take their pattern through dibAt at 16. A failed decode leaves a
            // null image in the brush.
            Brush b{BS_DIBPATTERNPT, 0, 0, {}};
            b.pattern = dibAt(r, 16);
            *o = b;
        }
        break;
    case EMR_EXTCREATEFONTINDIRECTW:
        // The face name is 32 UTF-16 units, 64 bytes from offset 40, checked before reading; a
        // zero unit ends it early.
        if (Object* o = slot(r.u32(8)); o && r.has(40, 64)) {
            LogFont f;
            f.height = r.i32(12);
            f.width = r.i32(16);
            f.escapement = r.i32(20);
            f.orientation = r.i32(24);
            f.weight = r.i32(28);
            f.italic = r.u8(32);
            f.underline = r.u8(33);
            f.strikeOut = r.u8(34);
            f.charSet = r.u8(35);
            std::u16string face;
            for (int i = 0; i < 32; ++i) {
                const char16_t c = char16_t(r.u16(40 + std::uint64_t(i) * 2));
                if (c == 0)
                    break;
                face.push_back(c);
            }
            f.faceName = QString::fromStdU16String(face).toStdString();
            *o = f;
        }
        break;
    case EMR_RECTANGLE: m_dc.rectangle(r.i32(8), r.i32(12), r.i32(16), r.i32(20)); break;
    case EMR_ELLIPSE: m_dc.ellipse(r.i32(8), r.i32(12), r.i32(16), r.i32(20)); break;
    case EMR_ROUNDRECT: m_dc.roundRect(r.i32(8), r.i32(12), r.i32(16), r.i32(20), r.i32(24), r.i32(28)); break;
    case EMR_ARC:
    case EMR_CHORD:
    case EMR_PIE: {
        const Rect box{r.i32(8), r.i32(12), r.i32(16), r.i32(20)};
        Point s{r.i32(24), r.i32(28)}, e{r.i32(32), r.i32(36)};
        if (m_arcDirection == kClockwise)
            std::swap(s, e);
        if (type == EMR_ARC)
            m_dc.arc(box, s, e);
        else if (type == EMR_CHORD)
            m_dc.chord(box, s, e);
        else
            m_dc.pie(box, s, e);
        break;
    }
    case EMR_ARCTO:
        arcTo(Rect{r.i32(8), r.i32(12), r.i32(16), r.i32(20)}, Point{r.i32(24), r.i32(28)},
              Point{r.i32(32), r.i32(36)});
        break;
    case EMR_BEGINPATH: m_dc.beginPath(); break;
    case EMR_ENDPATH: m_dc.endPath(); break;
    case EMR_CLOSEFIGURE: m_dc.closeFigure(); break;
    case EMR_FILLPATH: m_dc.fillPath(); break;
    case EMR_STROKEPATH: m_dc.strokePath(); break;
    case EMR_STROKEANDFILLPATH: m_dc.strokeAndFillPath(); break;
    case EMR_ABORTPATH: m_dc.abortPath(); break;
    case EMR_SELECTCLIPPATH: m_dc.selectClipPath(r.i32(8)); break;
    case EMR_FILLRGN:
    case EMR_PAINTRGN: {
        const bool fill = type == EMR_FILLRGN;
        Brush brush = m_dc.brush();
        if (fill) {
            // FILLRGN names its brush by index at 28. A stock handle, an empty slot or a non-brush
            // object makes slot or get_if fail, and the record is dropped.
            const Object* o = slot(r.u32(28));
            const Brush* b = o ? std::get_if<Brush>(o) : nullptr;
            if (!b)
                break;
            brush = *b;
        }
        // Region data starts at 32 after FILLRGN's brush index, or at 28 for PAINTRGN; its size is
        // at 24. These rectangles are filled through the normal mapping, unlike clip rectangles.
        for (const Rect& rect : regionRects(r, fill ? 32 : 28, r.u32(24)))
            m_dc.fillRect(rect, brush);
        break;
    }
    case EMR_EXTSELECTCLIPRGN: {
        const std::uint32_t size = r.u32(8);
        const int mode = r.i32(12);
        // With no region data, RGN_COPY removes the clip; every other mode does nothing.
        if (size == 0) {
            if (mode == RGN_COPY)
                m_dc.selectClipRegion(nullptr, RGN_COPY);
            break;
        }
        // Clip rectangles go through deviceRects because they are in reference-device pixels.
        m_dc.selectClipRects(deviceRects(r, 16, size), mode);
        break;
    }
    case EMR_BITBLT:
    case EMR_STRETCHBLT:
    case EMR_STRETCHDIBITS:
    case EMR_SETDIBITSTODEVICE: blit(type, r); break;
    case EMR_EXTTEXTOUTW: text(r, true); break;
    case EMR_EXTTEXTOUTA: text(r, false); break;
    default: break;
    }
}

// ArcTo: a line from the current position to where the start radial meets the ellipse, the arc in
// the current direction, and the current position left where the end radial meets it. The box
// comes from the file: its sums and differences are taken in double, where any two 32-bit values
// fit, and the points on the ellipse, which lie within the box, are clamped to int before rounding.
void Player::arcTo(const Rect& box, Point start, Point end)
{
    // Example: box 0,0,100,50 gives centre (50, 25) and semi-axes 50 and 25.
    const double cx = (double(box.left) + box.right) / 2.0, cy = (double(box.top) + box.bottom) / 2.0;
    const double a = std::abs(double(box.right) - box.left) / 2.0, b = std::abs(double(box.bottom) - box.top) / 2.0;
    auto onEllipse = [&](Point radial) {
        const double dx = radial.x - cx, dy = radial.y - cy;
        // k scales the radial so it ends on the ellipse. Example: radial (150, 25) gives dx 100,
        // dy 0, k = 1 / sqrt(4) = 0.5, so the point is (100, 25). A flat box or a radial at the
        // centre gives k 0, which is the centre.
        const double k =
            a > 0 && b > 0 && (dx != 0 || dy != 0) ? 1 / std::sqrt(dx * dx / (a * a) + dy * dy / (b * b)) : 0;
        const auto toInt = [](double v) {
            constexpr double kLow = std::numeric_limits<int>::min(), kHigh = std::numeric_limits<int>::max();
            return int(std::lround(std::clamp(v, kLow, kHigh)));
        };
        return Point{toInt(cx + dx * k), toInt(cy + dy * k)};
    };
    const Point from = onEllipse(start), to = onEllipse(end);
    // The line comes first so the figure continues from the current position; the moveTo
    // afterwards leaves the position at the arc's end.
    m_dc.lineTo(from.x, from.y);
    if (m_arcDirection == kClockwise)
        m_dc.arc(box, end, start);
    else
        m_dc.arc(box, start, end);
    m_dc.moveTo(to.x, to.y);
}

} // namespace

// --- Playing a metafile ---

bool playEnhMetaFile(Dc& dc, const Metafile& metafile, const Rect& dest, PlayReport* report,
                     const std::string& sourceName)
{
    // An invalid metafile returns false before the context is touched.
    if (!metafile)
        return false;
    PlayReport local;
    // Without a caller's report, a local one still collects the counts the diagnostics below need.
    PlayReport& rep = report ? *report : local;
    Player player(dc, metafile, rep);
    const bool ok = player.run(dest);
    // Diagnostics are written only when a source name is given, also after a failed run. One line
    // is written per type or mode, for example "a.emf: EMF record type 100 skipped (2 records)".
    if (!sourceName.empty()) {
        for (const auto& [type, count] : rep.skipped)
            diagnostic(sourceName + ": EMF record type " + std::to_string(type) + " skipped (" + std::to_string(count) +
                       (count == 1 ? " record)" : " records)"));
        for (const auto& [mode, count] : rep.penModesAsCopy)
            diagnostic(sourceName + ": pen mix mode " + std::to_string(mode) + " drawn as copy (" +
                       std::to_string(count) + (count == 1 ? " record)" : " records)"));
        // The truncation note comes from the metafile, not from the report, so it is written even
        // when no record was skipped.
        if (metafile.truncated())
            diagnostic(sourceName + ": records after a damaged record size were left out");
    }
    return ok;
}

} // namespace vantor::gdi
