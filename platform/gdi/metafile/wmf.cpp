/*
 * Converts a Windows metafile into an enhanced one in two passes over the same records. The first
 * pass (scan) collects the first window origin, window extent and map mode, and the extent of what
 * the records draw. It measures text with the font selected at that point, for which it mirrors
 * the object table. convertWmf then picks the window and the frame in hundredths of a millimetre
 * from, in this order, the placeable header, a metric or English map mode, the window extent or
 * the drawn extent, and may recentre the window. The Converter replays each record as EmfWriter
 * calls, keeping WMF object index i in EMF slot i + 1, and counts each record it cannot carry over
 * in the conversion's skipped map.
 */
#include "gdi/metafile/wmf.h"

#include "gdi/dc.h"
#include "gdi/metafile/emf_player.h"
#include "gdi/metafile/emf_records.h"
#include "gdi/metafile/emf_writer.h"

#include <QGuiApplication>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace vantor::gdi {

using emf::ByteReader;

namespace {

// --- Records and fonts ---

// WMF functions (META_*).
enum : std::uint16_t {
    META_EOF = 0x0000,
    META_SETBKCOLOR = 0x0201,
    META_SETBKMODE = 0x0102,
    META_SETMAPMODE = 0x0103,
    META_SETROP2 = 0x0104,
    META_SETRELABS = 0x0105,
    META_SETPOLYFILLMODE = 0x0106,
    META_SETSTRETCHBLTMODE = 0x0107,
    META_SETTEXTCHAREXTRA = 0x0108,
    META_SETTEXTCOLOR = 0x0209,
    META_SETTEXTJUSTIFICATION = 0x020A,
    META_SETWINDOWORG = 0x020B,
    META_SETWINDOWEXT = 0x020C,
    META_SETVIEWPORTORG = 0x020D,
    META_SETVIEWPORTEXT = 0x020E,
    META_OFFSETWINDOWORG = 0x020F,
    META_SCALEWINDOWEXT = 0x0410,
    META_OFFSETVIEWPORTORG = 0x0211,
    META_SCALEVIEWPORTEXT = 0x0412,
    META_LINETO = 0x0213,
    META_MOVETO = 0x0214,
    META_EXCLUDECLIPRECT = 0x0415,
    META_INTERSECTCLIPRECT = 0x0416,
    META_ARC = 0x0817,
    META_ELLIPSE = 0x0418,
    META_FLOODFILL = 0x0419,
    META_PIE = 0x081A,
    META_RECTANGLE = 0x041B,
    META_ROUNDRECT = 0x061C,
    META_PATBLT = 0x061D,
    META_SAVEDC = 0x001E,
    META_SETPIXEL = 0x041F,
    META_OFFSETCLIPRGN = 0x0220,
    META_TEXTOUT = 0x0521,
    META_BITBLT = 0x0922,
    META_STRETCHBLT = 0x0B23,
    META_POLYGON = 0x0324,
    META_POLYLINE = 0x0325,
    META_ESCAPE = 0x0626,
    META_RESTOREDC = 0x0127,
    META_FILLREGION = 0x0228,
    META_FRAMEREGION = 0x0429,
    META_INVERTREGION = 0x012A,
    META_PAINTREGION = 0x012B,
    META_SELECTCLIPREGION = 0x012C,
    META_SELECTOBJECT = 0x012D,
    META_SETTEXTALIGN = 0x012E,
    META_CHORD = 0x0830,
    META_SETMAPPERFLAGS = 0x0231,
    META_EXTTEXTOUT = 0x0A32,
    META_SETDIBTODEV = 0x0D33,
    META_SELECTPALETTE = 0x0234,
    META_REALIZEPALETTE = 0x0035,
    META_ANIMATEPALETTE = 0x0436,
    META_SETPALENTRIES = 0x0037,
    META_POLYPOLYGON = 0x0538,
    META_RESIZEPALETTE = 0x0139,
    META_DIBBITBLT = 0x0940,
    META_DIBSTRETCHBLT = 0x0B41,
    META_DIBCREATEPATTERNBRUSH = 0x0142,
    META_STRETCHDIB = 0x0F43,
    META_EXTFLOODFILL = 0x0548,
    META_SETLAYOUT = 0x0149,
    META_DELETEOBJECT = 0x01F0,
    META_CREATEPALETTE = 0x00F7,
    META_CREATEPATTERNBRUSH = 0x01F9,
    META_CREATEPENINDIRECT = 0x02FA,
    META_CREATEFONTINDIRECT = 0x02FB,
    META_CREATEBRUSHINDIRECT = 0x02FC,
    META_CREATEREGION = 0x06FF,
};

// Neither pass gives out an object index at or past this count, so objects created beyond it get
// no slot.
constexpr std::size_t kMaxWmfObjects = 65535;
// The farthest a window origin moved by offsets is kept from 0, so that sums of two stay in an int.
constexpr std::int64_t kFarthest = std::int64_t(1) << 26;
// The farthest a text's box reaches in the bounds: twice the 16-bit range of the file's coordinates.
constexpr std::int64_t kTextReach = 65536;

// One record: its function and parameter words (bounds-checked).
struct WmfRecord {
    std::uint16_t function = 0;
    ByteReader r{std::span<const std::uint8_t>{}};
    std::uint64_t words = 0; // parameter words

    // Parameter i sits at byte 6 + 2i, after the 32-bit size and the 16-bit function; records read
    // points in reverse word order, as x = p(1), y = p(0).
    std::int16_t p(std::uint64_t i) const { return r.i16(6 + i * 2); }
    std::uint16_t u(std::uint64_t i) const { return r.u16(6 + i * 2); }
    std::uint32_t u32at(std::uint64_t i) const { return r.u32(6 + i * 2); }
    // A record 10 words long in all has 7 parameter words.
    bool hasWords(std::uint64_t n) const { return words >= n; }
};

// Walks the records after the header; stops at EOF, at a size below 3 words or past the end.
template <typename Visit>
void forEachWmfRecord(std::span<const std::uint8_t> bits, Visit visit)
{
    const ByteReader all(bits);
    // The header's size in words is at byte 2, so a standard 9-word header starts the records at
    // byte 18.
    std::uint64_t at = std::uint64_t(all.u16(2)) * 2;
    while (all.has(at, 6)) {
        const std::uint64_t size = std::uint64_t(all.u32(at)) * 2;
        if (size < 6 || !all.has(at, size))
            break;
        WmfRecord rec;
        rec.function = all.u16(at + 4);
        rec.r = ByteReader(all.sub(at, size));
        // The size counts the 3-word head too: 10 words (20 bytes) leave (20 - 6) / 2 = 7
        // parameter words.
        rec.words = (size - 6) / 2;
        // The end record is never passed to the visitor, and nothing after it is read.
        if (rec.function == META_EOF)
            break;
        if (!visit(rec))
            break;
        at += size;
    }
}

// Each byte becomes the code unit of the same value, which reads the text as Latin-1; reading
// stops at the record's end even when count claims more.
QString ansiText(const ByteReader& r, std::uint64_t offset, std::uint64_t count)
{
    QString text;
    for (std::uint64_t i = 0; i < count && r.has(offset + i, 1); ++i)
        text.append(QChar(char16_t(r.u8(offset + i))));
    return text;
}

// Height, width, escapement, orientation and weight are the first five signed words. Italic,
// underline, strike-out and charset are single bytes at 16 to 19. The face name is up to 32 bytes
// from byte 24, cut at the first NUL.
LogFont wmfFont(const WmfRecord& rec)
{
    LogFont f;
    f.height = rec.p(0);
    f.width = rec.p(1);
    f.escapement = rec.p(2);
    f.orientation = rec.p(3);
    f.weight = rec.p(4);
    f.italic = rec.r.u8(16);
    f.underline = rec.r.u8(17);
    f.strikeOut = rec.r.u8(18);
    f.charSet = rec.r.u8(19);
    std::string face;
    for (std::uint64_t i = 24; i < 24 + 32 && rec.r.has(i, 1); ++i) {
        const char c = char(rec.r.u8(i));
        if (c == 0)
            break;
        face.push_back(c);
    }
    f.faceName = QString::fromLatin1(face.data(), qsizetype(face.size())).toStdString();
    return f;
}

// --- The bounds pre-pass ---

// The extent of the drawing records, for plain files without a window extent.
class BoundsScan {
public:
    // Min and max start at the int extremes, so rect() means something only once any() is true;
    // box stores both corners, so reversed corners give the same extent.
    void point(int x, int y)
    {
        m_minX = std::min(m_minX, x), m_maxX = std::max(m_maxX, x);
        m_minY = std::min(m_minY, y), m_maxY = std::max(m_maxY, y);
        m_any = true;
    }
    void box(int l, int t, int r, int b) { point(l, t), point(r, b); }
    bool any() const { return m_any; }
    Rect rect() const { return {m_minX, m_minY, m_maxX, m_maxY}; }

private:
    int m_minX = std::numeric_limits<int>::max(), m_minY = std::numeric_limits<int>::max();
    int m_maxX = std::numeric_limits<int>::min(), m_maxY = std::numeric_limits<int>::min();
    bool m_any = false;
};

// The first three fields each keep the first valid value the records set; later values do not
// replace it.
struct PrePass {
    std::optional<Point> windowOrg;
    std::optional<Size> windowExt;
    int mapMode = 0;
    BoundsScan bounds;
};

// Text extent in logical units with the font in use: measured where a Qt application gives fonts,
// else estimated from the font height.
Size measureText(const LogFont& font, const QString& text)
{
    // A Dc measures only when the application object is a QGuiApplication; in any other process
    // the estimate below applies.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        Dc dc;
        dc.selectFont(font);
        return dc.getTextExtent(text);
    }
    // A zero height counts as 16. For example, 10 characters at height -20 give 10 * 20 * 3 / 5 =
    // 120 units wide and 20 high.
    const int h = std::abs(font.height ? font.height : 16);
    // 65535 characters of a font 32768 units high overflow an int.
    const std::int64_t width = std::int64_t(text.size()) * h * 3 / 5;
    return {int(std::min<std::int64_t>(width, std::numeric_limits<int>::max())), h};
}

// Walks the records once without writing anything, so convertWmf can pick the window and frame
// before the converter writes a record.
PrePass scan(std::span<const std::uint8_t> bits)
{
    PrePass pre;
    std::vector<std::optional<LogFont>> fonts;
    std::vector<bool> used;
    LogFont font;
    unsigned align = 0;
    // Hands out object indices exactly as Converter::createSlot does (lowest free index, none from
    // kMaxWmfObjects on), so a later SELECTOBJECT index names the same object in both passes; only
    // fonts keep a value.
    const auto takeSlot = [&](std::optional<LogFont> f) {
        auto it = std::find(used.begin(), used.end(), false);
        const std::size_t i = std::size_t(it - used.begin());
        if (i >= kMaxWmfObjects)
            return;
        if (it == used.end()) {
            used.push_back(true);
            fonts.push_back(std::move(f));
        } else {
            used[i] = true;
            fonts[i] = std::move(f);
        }
    };
    // A text's box in 64 bits, kept within kTextReach: a long text in a large font can measure more
    // than an int, and no frame reaches beyond the file's 16-bit coordinates.
    const auto textBox = [&](int x, int y, const QString& text) {
        const Size ext = measureText(font, text);
        std::int64_t left = x;
        // For those alignments the reference point is the right edge or the centre: x = 100 with a
        // 120-wide centred text gives a left of 40.
        if ((align & TA_HORZ_MASK) == TA_RIGHT)
            left = std::int64_t(x) - ext.cx;
        else if ((align & TA_HORZ_MASK) == TA_CENTER)
            left = std::int64_t(x) - ext.cx / 2;
        std::int64_t top = y;
        // For a baseline the reference is taken as four fifths of the height below the top.
        if ((align & TA_VERT_MASK) == TA_BOTTOM)
            top = std::int64_t(y) - ext.cy;
        else if ((align & TA_VERT_MASK) == TA_BASELINE)
            top = std::int64_t(y) - std::int64_t(ext.cy) * 4 / 5;
        const auto within = [](std::int64_t v) { return int(std::clamp(v, -kTextReach, kTextReach)); };
        pre.bounds.box(within(left), within(top), within(left + ext.cx), within(top + ext.cy));
    };
    forEachWmfRecord(bits, [&](const WmfRecord& rec) {
        switch (rec.function) {
        // Only the first window origin, window extent and map mode count; later changes in the
        // file do not move the frame.
        case META_SETWINDOWORG:
            if (!pre.windowOrg && rec.hasWords(2))
                pre.windowOrg = Point{rec.p(1), rec.p(0)};
            break;
        case META_SETWINDOWEXT:
            // A zero extent on either axis is ignored, so a later non-zero one can still be taken.
            if (!pre.windowExt && rec.hasWords(2) && rec.p(0) != 0 && rec.p(1) != 0)
                pre.windowExt = Size{rec.p(1), rec.p(0)};
            break;
        case META_SETMAPMODE:
            if (!pre.mapMode && rec.hasWords(1))
                pre.mapMode = rec.p(0);
            break;
        case META_SETTEXTALIGN:
            if (rec.hasWords(1))
                align = rec.u(0);
            break;
        case META_MOVETO:
        case META_LINETO:
            if (rec.hasWords(2))
                pre.bounds.point(rec.p(1), rec.p(0));
            break;
        case META_RECTANGLE:
        case META_ELLIPSE:
        // Clip rectangles share this case but add nothing to the drawn extent.
        case META_INTERSECTCLIPRECT:
            if (rec.function != META_INTERSECTCLIPRECT && rec.hasWords(4))
                pre.bounds.box(rec.p(3), rec.p(2), rec.p(1), rec.p(0));
            break;
        case META_ROUNDRECT:
            if (rec.hasWords(6))
                pre.bounds.box(rec.p(5), rec.p(4), rec.p(3), rec.p(2));
            break;
        case META_ARC:
        case META_PIE:
        case META_CHORD:
            if (rec.hasWords(8))
                pre.bounds.box(rec.p(7), rec.p(6), rec.p(5), rec.p(4));
            break;
        case META_POLYGON:
        case META_POLYLINE:
            // Points come as x, y pairs after the count in u(0); the loop ends at the record's end
            // when the count claims more.
            for (std::uint64_t i = 0; i < std::uint64_t(rec.u(0)) && rec.hasWords(1 + 2 * i + 2); ++i)
                pre.bounds.point(rec.p(1 + 2 * i), rec.p(2 + 2 * i));
            break;
        // The per-polygon counts come first and then all points; counts past the record's end are
        // not added, and the point loop stops at the end.
        case META_POLYPOLYGON: {
            const std::uint64_t polys = rec.u(0);
            std::uint64_t total = 0;
            for (std::uint64_t i = 0; i < polys && rec.hasWords(1 + i + 1); ++i)
                total += rec.u(1 + i);
            const std::uint64_t first = 1 + polys;
            for (std::uint64_t i = 0; i < total && rec.hasWords(first + 2 * i + 2); ++i)
                pre.bounds.point(rec.p(first + 2 * i), rec.p(first + 2 * i + 1));
            break;
        }
        case META_TEXTOUT: {
            const std::uint64_t count = rec.u(0);
            // The string starts at byte 8 and is padded to whole words, then come y and x: a count
            // of 5 gives after = 4, so y is p(4) and x is p(5).
            const std::uint64_t after = 1 + (count + 1) / 2;
            if (rec.hasWords(after + 2))
                textBox(rec.p(after + 1), rec.p(after), ansiText(rec.r, 8, count));
            break;
        }
        case META_EXTTEXTOUT:
            if (rec.hasWords(4)) {
                const std::uint64_t count = rec.u(2);
                // With ETO_OPAQUE or ETO_CLIPPED a 4-word rectangle comes before the string, which
                // moves it from byte 14 to byte 22.
                const std::uint64_t at = (rec.u(3) & (ETO_OPAQUE | ETO_CLIPPED)) ? 22 : 14;
                textBox(rec.p(1), rec.p(0), ansiText(rec.r, at, count));
            }
            break;
        case META_STRETCHDIB:
            // The destination is x p(10), y p(9), width p(8), height p(7); a negative width or
            // height still gives the right extent, since box goes through min and max.
            if (rec.hasWords(11))
                pre.bounds.box(rec.p(10), rec.p(9), rec.p(10) + rec.p(8), rec.p(9) + rec.p(7));
            break;
        // Every creating record takes a slot, fonts or not, so indices stay in step with the
        // converter.
        case META_CREATEFONTINDIRECT: takeSlot(wmfFont(rec)); break;
        case META_CREATEPENINDIRECT:
        case META_CREATEBRUSHINDIRECT:
        case META_CREATEPALETTE:
        case META_CREATEPATTERNBRUSH:
        case META_DIBCREATEPATTERNBRUSH:
        case META_CREATEREGION: takeSlot(std::nullopt); break;
        case META_SELECTOBJECT:
            // Only a live slot that holds a font changes the font used for measuring; selecting
            // any other object keeps the current font.
            if (rec.hasWords(1) && rec.u(0) < used.size() && used[rec.u(0)] && fonts[rec.u(0)])
                font = *fonts[rec.u(0)];
            break;
        case META_DELETEOBJECT:
            // Freeing the index lets the next creating record reuse it, as in the converter.
            if (rec.hasWords(1) && rec.u(0) < used.size())
                used[rec.u(0)] = false;
            break;
        default: break;
        }
        return true;
    });
    return pre;
}

// --- Conversion to EMF records ---

// Hundredths of a millimetre per logical unit of the metric and English modes.
double hundredthsPerUnit(int mapMode)
{
    // MM_LOMETRIC units are tenths of a millimetre, 10 hundredths each, and MM_TWIPS units are
    // 1/1440 inch, about 1.764 hundredths. Any other mode gives 0, which convertWmf takes as no
    // fixed unit.
    switch (mapMode) {
    case MM_LOMETRIC: return 10.0;
    case MM_HIMETRIC: return 1.0;
    case MM_LOENGLISH: return 25.4;
    case MM_HIENGLISH: return 2.54;
    case MM_TWIPS: return 2540.0 / 1440.0;
    default: return 0;
    }
}

// Rounds to the nearest integer, with halves away from zero, as lround does.
int roundHundredths(double v)
{
    return int(std::lround(v));
}

// Replays records one at a time into its own EmfWriter and counts each record it drops in the
// output it holds by reference.
class Converter {
public:
    Converter(std::span<const std::uint8_t> bits, WmfConversion& out) : m_bits(bits), m_out(out) {}
    void record(const WmfRecord& rec);
    EmfWriter& writer() { return m_writer; }
    void setFixedMode(bool fixed) { m_fixedMode = fixed; }
    // Added to every window origin the file sets (see the recentring in convertWmf).
    void setOriginShift(Point shift) { m_originShift = shift; }

private:
    std::optional<std::uint32_t> createSlot();
    bool live(std::uint32_t index) const { return index < m_used.size() && m_used[index]; }
    void skip(std::uint16_t function) { ++m_out.skipped[function]; }
    void dib(const WmfRecord& rec, std::uint64_t dibOffset, std::uint32_t type, const Rect& dest, const QRect& source,
             std::uint32_t rop);

    std::span<const std::uint8_t> m_bits;
    WmfConversion& m_out;
    EmfWriter m_writer;
    // Indexed by WMF object index, true while that object exists; the EMF slot is the index plus
    // one, since slot 0 is the metafile itself.
    std::vector<bool> m_used;
    // The window origin as the file sets it, without the shift, so that offset records add to the
    // file's own value.
    Point m_windowOrg;
    Point m_originShift;
    // True when convertWmf took the window from the drawn extent in a metric or English mode;
    // window records are then dropped.
    bool m_fixedMode = false;
};

// Takes the lowest free index, so {used, free, used} gives 1. From kMaxWmfObjects on there is no
// slot, and the creating record writes nothing.
std::optional<std::uint32_t> Converter::createSlot()
{
    auto it = std::find(m_used.begin(), m_used.end(), false);
    const std::size_t i = std::size_t(it - m_used.begin());
    if (i >= kMaxWmfObjects)
        return std::nullopt;
    if (it == m_used.end())
        m_used.push_back(true);
    else
        *it = true;
    return std::uint32_t(i);
}

// The DIB runs from dibOffset to the record's end. dibInfoSize gives the length of its BITMAPINFO,
// and 0 means the record is skipped; the bytes after the info are passed as the bits.
void Converter::dib(const WmfRecord& rec, std::uint64_t dibOffset, std::uint32_t type, const Rect& dest,
                    const QRect& source, std::uint32_t rop)
{
    const auto dibBytes = rec.r.sub(dibOffset, rec.r.size() > dibOffset ? rec.r.size() - dibOffset : 0);
    const std::size_t infoSize = dibInfoSize(dibBytes);
    if (infoSize == 0) {
        skip(rec.function);
        return;
    }
    m_writer.dibBlit(type, dest, source, dibBytes.subspan(0, infoSize), dibBytes.subspan(infoSize), rop);
}

void Converter::record(const WmfRecord& rec)
{
    // A record with fewer parameter words than a case needs writes nothing and is counted once as
    // skipped.
    const auto need = [&](std::uint64_t words) {
        if (rec.hasWords(words))
            return true;
        skip(rec.function);
        return false;
    };
    switch (rec.function) {
    case META_SETBKCOLOR:
        // Only the low 24 bits of the colour are kept.
        if (need(2))
            m_writer.setBkColor(rec.u32at(0) & 0xFFFFFF);
        break;
    case META_SETBKMODE:
        if (need(1))
            m_writer.setBkMode(rec.p(0));
        break;
    case META_SETROP2:
        if (need(1))
            m_writer.setROP2(rec.p(0));
        break;
    case META_SETPOLYFILLMODE:
        if (need(1))
            m_writer.setPolyFillMode(rec.p(0));
        break;
    case META_SETSTRETCHBLTMODE:
        if (need(1))
            m_writer.setStretchBltMode(rec.p(0));
        break;
    case META_SETTEXTCOLOR:
        if (need(2))
            m_writer.setTextColor(rec.u32at(0) & 0xFFFFFF);
        break;
    case META_SETTEXTALIGN:
        if (need(1))
            m_writer.setTextAlign(rec.u(0));
        break;
    case META_SETWINDOWORG:
        // The shift from convertWmf is added to each origin the file sets, which keeps a recentred
        // drawing inside the window.
        if (need(2) && !m_fixedMode) {
            m_windowOrg = {rec.p(1), rec.p(0)};
            m_writer.setWindowOrg({m_windowOrg.x + m_originShift.x, m_windowOrg.y + m_originShift.y});
        }
        break;
    case META_SETWINDOWEXT:
        if (need(2) && !m_fixedMode)
            m_writer.setWindowExt({rec.p(1), rec.p(0)});
        break;
    case META_OFFSETWINDOWORG:
        if (need(2) && !m_fixedMode) {
            // Offsets add up over the records (a file of 65536 of them passes 2^31).
            m_windowOrg.x =
                int(std::clamp<std::int64_t>(std::int64_t(m_windowOrg.x) + rec.p(1), -kFarthest, kFarthest));
            m_windowOrg.y =
                int(std::clamp<std::int64_t>(std::int64_t(m_windowOrg.y) + rec.p(0), -kFarthest, kFarthest));
            m_writer.setWindowOrg({m_windowOrg.x + m_originShift.x, m_windowOrg.y + m_originShift.y});
        }
        break;
    case META_SCALEWINDOWEXT:
        // The x numerator and denominator are p(3) and p(2), the y ones p(1) and p(0).
        if (need(4) && !m_fixedMode)
            m_writer.scaleWindowExt(rec.p(3), rec.p(2), rec.p(1), rec.p(0));
        break;
    case META_LINETO:
        if (need(2))
            m_writer.lineTo({rec.p(1), rec.p(0)});
        break;
    case META_MOVETO:
        if (need(2))
            m_writer.moveTo({rec.p(1), rec.p(0)});
        break;
    case META_EXCLUDECLIPRECT:
        if (need(4))
            m_writer.excludeClipRect({rec.p(3), rec.p(2), rec.p(1), rec.p(0)});
        break;
    case META_INTERSECTCLIPRECT:
        if (need(4))
            m_writer.intersectClipRect({rec.p(3), rec.p(2), rec.p(1), rec.p(0)});
        break;
    case META_ARC:
    case META_PIE:
    case META_CHORD:
        if (need(8)) {
            const std::uint32_t type = rec.function == META_ARC   ? emf::EMR_ARC
                                       : rec.function == META_PIE ? emf::EMR_PIE
                                                                  : emf::EMR_CHORD;
            // The box is the last four words in reverse, the start point the middle two and the
            // end point the first two.
            m_writer.arc(type, {rec.p(7), rec.p(6), rec.p(5), rec.p(4)}, {rec.p(3), rec.p(2)}, {rec.p(1), rec.p(0)});
        }
        break;
    case META_ELLIPSE:
        if (need(4))
            m_writer.ellipse({rec.p(3), rec.p(2), rec.p(1), rec.p(0)});
        break;
    case META_RECTANGLE:
        if (need(4))
            m_writer.rectangle({rec.p(3), rec.p(2), rec.p(1), rec.p(0)});
        break;
    case META_ROUNDRECT:
        if (need(6))
            m_writer.roundRect({rec.p(5), rec.p(4), rec.p(3), rec.p(2)}, {rec.p(1), rec.p(0)});
        break;
    case META_PATBLT:
        if (need(6)) {
            const int x = rec.p(5), y = rec.p(4), w = rec.p(3), h = rec.p(2);
            // The raster operation is the 32-bit value of the first two words; width and height
            // become the far edges, so x 10 and w 20 give 10..30.
            m_writer.patBlt({x, y, x + w, y + h}, rec.u32at(0));
        }
        break;
    case META_SAVEDC: m_writer.saveDC(); break;
    case META_RESTOREDC:
        // Only a negative (relative) level is passed on; zero or a positive level becomes -1, the
        // most recently saved state.
        if (need(1))
            m_writer.restoreDC(rec.p(0) < 0 ? rec.p(0) : -1);
        break;
    case META_SETPIXEL:
        if (need(4))
            m_writer.setPixel({rec.p(3), rec.p(2)}, rec.u32at(0) & 0xFFFFFF);
        break;
    case META_OFFSETCLIPRGN:
        if (need(2))
            m_writer.offsetClipRgn({rec.p(1), rec.p(0)});
        break;
    case META_TEXTOUT: {
        if (!need(1))
            break;
        const std::uint64_t count = rec.u(0);
        const std::uint64_t after = 1 + (count + 1) / 2;
        if (!need(after + 2))
            break;
        // The text goes out with no options, no rectangle and no spacing.
        m_writer.extTextOut({rec.p(after + 1), rec.p(after)}, 0, nullptr, ansiText(rec.r, 8, count), {});
        break;
    }
    case META_EXTTEXTOUT: {
        if (!need(4))
            break;
        const std::uint64_t count = rec.u(2);
        const unsigned options = rec.u(3);
        const bool withRect = options & (ETO_OPAQUE | ETO_CLIPPED);
        const std::uint64_t stringAt = withRect ? 22 : 14;
        if (withRect && !need(8))
            break;
        // All count string bytes must lie inside the record here, unlike the scan, which reads
        // whatever is there.
        if (!rec.r.has(stringAt, count)) {
            skip(rec.function);
            break;
        }
        // The rectangle is words 4 to 7 as left, top, right, bottom, in file order rather than
        // reversed.
        const Rect rect{rec.p(4), rec.p(5), rec.p(6), rec.p(7)};
        const QString text = ansiText(rec.r, stringAt, count);
        std::vector<int> dx;
        // The spacing array follows the string padded to whole words, so with a rectangle and 5
        // characters it starts at byte 22 + 6 = 28. It is used only when all count values are
        // present; otherwise the text goes out without spacing.
        const std::uint64_t dxAt = stringAt + ((count + 1) & ~std::uint64_t(1));
        if (count && rec.r.has(dxAt, count * 2))
            for (std::uint64_t i = 0; i < count; ++i)
                dx.push_back(rec.r.i16(dxAt + i * 2));
        m_writer.extTextOut({rec.p(1), rec.p(0)}, options & (ETO_OPAQUE | ETO_CLIPPED), withRect ? &rect : nullptr,
                            text, dx);
        break;
    }
    case META_POLYGON:
    case META_POLYLINE: {
        if (!need(1))
            break;
        const std::uint64_t count = rec.u(0);
        // The count is checked against the record's words before reserving, so the reservation is
        // bounded by the record's size.
        if (!need(1 + 2 * count))
            break;
        std::vector<Point> pts;
        pts.reserve(count);
        for (std::uint64_t i = 0; i < count; ++i)
            pts.push_back({rec.p(1 + 2 * i), rec.p(2 + 2 * i)});
        m_writer.poly(rec.function == META_POLYGON ? emf::EMR_POLYGON : emf::EMR_POLYLINE, pts);
        break;
    }
    case META_POLYPOLYGON: {
        if (!need(1))
            break;
        const std::uint64_t polys = rec.u(0);
        if (!need(1 + polys))
            break;
        std::vector<int> counts;
        std::uint64_t total = 0;
        for (std::uint64_t i = 0; i < polys; ++i) {
            counts.push_back(rec.u(1 + i));
            total += rec.u(1 + i);
        }
        // Counts and points are both checked against the record's size before any point is read or
        // reserved.
        if (!need(1 + polys + 2 * total))
            break;
        std::vector<Point> pts;
        pts.reserve(total);
        for (std::uint64_t i = 0; i < total; ++i)
            pts.push_back({rec.p(1 + polys + 2 * i), rec.p(2 + polys + 2 * i)});
        m_writer.polyPoly(emf::EMR_POLYPOLYGON, pts, counts);
        break;
    }
    case META_SELECTOBJECT:
        // Selecting an index that was never created or is already deleted writes nothing.
        if (need(1) && live(rec.u(0)))
            m_writer.selectObject(std::uint32_t(rec.u(0)) + 1);
        break;
    case META_DELETEOBJECT:
        if (need(1) && live(rec.u(0))) {
            m_writer.deleteObject(std::uint32_t(rec.u(0)) + 1);
            m_used[rec.u(0)] = false;
        }
        break;
    case META_CREATEPENINDIRECT:
        // The slot is taken before the length check, so a short record still uses up its index, as
        // in the scan; the pen is built from words 0 and 1 and the colour in words 3 and 4.
        if (const auto slot = createSlot(); slot && need(5))
            m_writer.createPen(*slot + 1, {rec.p(0), rec.p(1), rec.u32at(3) & 0xFFFFFF});
        break;
    case META_CREATEBRUSHINDIRECT:
        if (const auto slot = createSlot(); slot && need(4)) {
            Brush b;
            b.style = rec.u(0);
            b.color = rec.u32at(1) & 0xFFFFFF;
            b.hatch = rec.u(3);
            // Styles other than null and hatched become solid in the given colour.
            if (b.style != BS_NULL && b.style != BS_HATCHED)
                b.style = BS_SOLID;
            m_writer.createBrush(*slot + 1, b);
        }
        break;
    case META_CREATEFONTINDIRECT:
        if (const auto slot = createSlot(); slot && need(9))
            m_writer.createFont(*slot + 1, wmfFont(rec));
        break;
    case META_DIBCREATEPATTERNBRUSH:
        if (const auto slot = createSlot()) {
            // The DIB follows the two words at bytes 6 to 9. When it cannot be read, the slot
            // still gets a grey brush so that later selections find an object.
            const auto dibBytes = rec.r.sub(10, rec.r.size() > 10 ? rec.r.size() - 10 : 0);
            const std::size_t infoSize = dibInfoSize(dibBytes);
            if (infoSize)
                m_writer.createDibPatternBrush(*slot + 1, dibBytes.subspan(0, infoSize), dibBytes.subspan(infoSize));
            else
                m_writer.createBrush(*slot + 1, Brush::solid(rgb(128, 128, 128)));
        }
        break;
    case META_CREATEPATTERNBRUSH:
        // A device-dependent bitmap brush: kept as its slot with a neutral grey.
        if (const auto slot = createSlot())
            m_writer.createBrush(*slot + 1, Brush::solid(rgb(128, 128, 128)));
        // Counted as skipped even though its slot is filled.
        skip(rec.function);
        break;
    case META_CREATEPALETTE:
    case META_CREATEREGION:
        createSlot(); // takes its slot; palettes and regions draw nothing here
        if (rec.function == META_CREATEREGION)
            skip(rec.function);
        break;
    case META_DIBBITBLT: {
        // When the parameter count equals the function's high byte (0x0940 >> 8 = 9), the record
        // carries no bitmap and is written as a pattern operation.
        const bool withBitmap = rec.words != std::uint64_t(rec.function >> 8);
        if (!withBitmap) {
            if (need(9)) {
                const int x = rec.p(8), y = rec.p(7), w = rec.p(6), h = rec.p(5);
                m_writer.patBlt({x, y, x + w, y + h}, rec.u32at(0));
            }
            break;
        }
        if (!need(8))
            break;
        const int x = rec.p(7), y = rec.p(6), w = rec.p(5), h = rec.p(4);
        // The DIB follows the 8 words at byte 22. The source has the destination's size, and
        // STRETCHBLT reads its rows from the top.
        dib(rec, 22, emf::EMR_STRETCHBLT, {x, y, x + w, y + h}, QRect(rec.p(3), rec.p(2), w, h), rec.u32at(0));
        break;
    }
    case META_DIBSTRETCHBLT: {
        const bool withBitmap = rec.words != std::uint64_t(rec.function >> 8);
        if (!withBitmap) {
            if (need(11)) {
                const int x = rec.p(10), y = rec.p(9), w = rec.p(8), h = rec.p(7);
                m_writer.patBlt({x, y, x + w, y + h}, rec.u32at(0));
            }
            break;
        }
        if (!need(10))
            break;
        const int x = rec.p(9), y = rec.p(8), w = rec.p(7), h = rec.p(6);
        // The source is x p(5), y p(4), width p(3), height p(2); the DIB follows the 10 words at
        // byte 26.
        dib(rec, 26, emf::EMR_STRETCHBLT, {x, y, x + w, y + h}, QRect(rec.p(5), rec.p(4), rec.p(3), rec.p(2)),
            rec.u32at(0));
        break;
    }
    case META_STRETCHDIB: {
        if (!need(11))
            break;
        const int x = rec.p(10), y = rec.p(9), w = rec.p(8), h = rec.p(7);
        // The DIB follows the 11 parameter words at byte 28, and STRETCHDIBITS reads its rows from
        // the bottom.
        dib(rec, 28, emf::EMR_STRETCHDIBITS, {x, y, x + w, y + h}, QRect(rec.p(6), rec.p(5), rec.p(4), rec.p(3)),
            rec.u32at(0));
        break;
    }
    case META_SETDIBTODEV: {
        if (!need(9))
            break;
        const int x = rec.p(8), y = rec.p(7), w = rec.p(6), h = rec.p(5);
        // Source and destination have the same size and the operation is always SRCCOPY; the DIB
        // follows the 9 words at byte 24.
        dib(rec, 24, emf::EMR_STRETCHDIBITS, {x, y, x + w, y + h}, QRect(rec.p(4), rec.p(3), w, h), SRCCOPY);
        break;
    }
    // State that changes nothing shown here, or that the conversion's own mapping replaces.
    case META_SETMAPMODE:
    case META_SETRELABS:
    case META_SETTEXTCHAREXTRA:
    case META_SETTEXTJUSTIFICATION:
    case META_SETMAPPERFLAGS:
    case META_SELECTPALETTE:
    case META_REALIZEPALETTE:
    case META_ANIMATEPALETTE:
    case META_SETPALENTRIES:
    case META_RESIZEPALETTE:
    case META_ESCAPE:
    case META_SETLAYOUT: break;
    // Any function not handled above is counted in skipped and writes nothing.
    default: skip(rec.function); break;
    }
}

} // namespace

// --- Entry points ---

std::optional<PlaceableHeader> readPlaceableHeader(std::span<const std::uint8_t> file)
{
    // Needs the whole 22-byte placeable header with the key at byte 0; the box is four signed
    // words at bytes 6 to 12 and the units per inch at byte 14.
    const ByteReader r(file);
    if (!r.has(0, 22) || r.u32(0) != kPlaceableKey)
        return std::nullopt;
    PlaceableHeader h;
    h.box = {r.i16(6), r.i16(8), r.i16(10), r.i16(12)};
    h.unitsPerInch = r.u16(14);
    return h;
}

// The Windows metafile starts after the 22-byte placeable header, and its own size in words is
// read at file byte 28 (22 + 6). For example, 1000 words claim 2000 bytes, cut to what the file
// holds.
std::span<const std::uint8_t> placeableBits(std::span<const std::uint8_t> file)
{
    if (file.size() <= 22)
        return {};
    const std::uint64_t claimed = std::uint64_t(ByteReader(file).u32(28)) * 2;
    return file.subspan(22, std::size_t(std::min<std::uint64_t>(claimed, file.size() - 22)));
}

// Requires a type of 1 or 2 at byte 0 and a header size of 9 words at byte 2.
bool isWmfHeader(std::span<const std::uint8_t> bits)
{
    const ByteReader r(bits);
    return r.has(0, 18) && (r.u16(0) == 1 || r.u16(0) == 2) && r.u16(2) == 9;
}

WmfConversion convertWmf(std::span<const std::uint8_t> bits, const std::optional<PlaceableHeader>& placeable)
{
    WmfConversion out;
    if (!isWmfHeader(bits))
        return out;
    // The pre-pass covers the whole file first, so the window is fixed before any record is
    // written.
    const PrePass pre = scan(bits);

    // The window that the frame shows, and the frame's size in hundredths of a millimetre.
    Point windowOrg;
    Size windowExt;
    double hundredthsX = 0, hundredthsY = 0;
    bool fixedMode = false;
    // A placeable box 1440 units wide at 1440 units per inch gives a frame 2540 hundredths (one
    // inch) wide.
    if (placeable) {
        const Rect box = placeable->box.normalized();
        if (placeable->unitsPerInch <= 0 || box.isEmpty())
            return out;
        windowOrg = {box.left, box.top};
        windowExt = {box.width(), box.height()};
        hundredthsX = hundredthsY = 2540.0 / placeable->unitsPerInch;
    } else if (const double unit = hundredthsPerUnit(pre.mapMode); unit > 0) {
        if (!pre.bounds.any())
            return out;
        const Rect b = pre.bounds.rect();
        // Metric and English modes have y pointing up: the top of the frame is the largest y.
        windowOrg = {b.left, b.bottom};
        windowExt = {b.width(), -b.height()};
        hundredthsX = hundredthsY = unit;
        fixedMode = true;
    } else if (pre.windowExt) {
        windowOrg = pre.windowOrg.value_or(Point{});
        windowExt = *pre.windowExt;
        hundredthsX = hundredthsY = 2540.0 / 1440.0;
    } else {
        if (!pre.bounds.any())
            return out;
        const Rect b = pre.bounds.rect();
        windowOrg = {b.left, b.top};
        windowExt = {b.width(), b.height()};
        hundredthsX = hundredthsY = 2540.0 / 1440.0;
    }
    // A zero extent on either axis gives no metafile; a negative extent keeps its sign in the
    // window, while the frame uses its size.
    if (windowExt.cx == 0 || windowExt.cy == 0)
        return out;
    const int frameWidth = roundHundredths(std::abs(windowExt.cx) * hundredthsX);
    const int frameHeight = roundHundredths(std::abs(windowExt.cy) * hundredthsY);
    if (frameWidth <= 0 || frameHeight <= 0)
        return out;

    // A reference device of one pixel per hundredth of a millimetre: the frame is its own pixel box.
    DeviceMetrics reference;
    // 100000 pixels over 1000 mm is 100 pixels per millimetre, one per hundredth, so the frame
    // rectangle doubles as the device bounds.
    reference.horzRes = reference.vertRes = 100000;
    reference.horzSize = reference.vertSize = 1000;

    // A drawing that would fit its window but sticks out of it (by more than 5 % of the window on an
    // axis) is centred in it: its writer put the window in the wrong place, and clipping it would
    // lose part of the picture.
    Point shift;
    // Skipped in the fixed modes, whose window already is the drawn extent.
    if (!fixedMode && pre.bounds.any()) {
        const Rect b = pre.bounds.rect();
        // Take a window 0..1000 with a drawing at 2000..2800. The drawing fits (800 ≤ 1000), and
        // 1800 units lie outside, more than 5 %. The shift is 2400 - 500 = 1900, so the window
        // becomes 1900..2900.
        const auto recentre = [](int boundsLow, int boundsHigh, int org, int ext) {
            const int low = std::min(org, org + ext), high = std::max(org, org + ext);
            const int size = high - low;
            const int outside = std::max(0, low - boundsLow) + std::max(0, boundsHigh - high);
            // No shift when the drawing is larger than the window, or when no more than a
            // twentieth of the window's size lies outside.
            if (boundsHigh - boundsLow > size || outside * 20 <= size)
                return 0;
            return (boundsLow + boundsHigh) / 2 - (low + high) / 2;
        };
        shift = {recentre(b.left, b.right, windowOrg.x, windowExt.cx),
                 recentre(b.top, b.bottom, windowOrg.y, windowExt.cy)};
        windowOrg = {windowOrg.x + shift.x, windowOrg.y + shift.y};
    }

    Converter converter(bits, out);
    converter.setFixedMode(fixedMode);
    converter.setOriginShift(shift);
    EmfWriter& w = converter.writer();
    // These setup records come before any converted record; the viewport is the frame in
    // reference-device pixels, so the window maps onto the whole frame.
    w.setMapMode(MM_ANISOTROPIC);
    w.setWindowOrg(windowOrg);
    w.setWindowExt(windowExt);
    w.setViewportOrg({0, 0});
    w.setViewportExt({frameWidth, frameHeight});
    forEachWmfRecord(bits, [&](const WmfRecord& rec) {
        converter.record(rec);
        return true;
    });
    // The bounds are the whole frame rather than the drawn extent, and the description is empty.
    w.addBounds(QRect(0, 0, frameWidth, frameHeight));
    out.metafile = w.finish(reference, Rect{0, 0, frameWidth, frameHeight}, {});
    return out;
}

} // namespace vantor::gdi
