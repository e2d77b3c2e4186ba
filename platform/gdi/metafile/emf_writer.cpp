/*
 * Serialises drawing calls into enhanced-metafile records: EmfWriter appends each record's bytes
 * to one body buffer, counting records, tracking the highest object slot and gathering device
 * bounds, and finish prepends the header record and appends the EOF record to build the Metafile.
 * EmfRecorder sits on top of a writer: it hands out object slots, creates and selects pens,
 * brushes and fonts, and deletes an object once it is replaced, unless a saved DC level still
 * holds it. All drawing records must be written before finish, since finish takes the counts and
 * bounds as they stand then.
 */
#include "gdi/metafile/emf_writer.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vantor::gdi {

using emf::ByteWriter;

EmfWriter::EmfWriter() = default;

void EmfWriter::record(std::uint32_t type, std::span<const std::uint8_t> payload)
{
    // The size field counts the 8-byte type and size words plus the payload rounded up to 4; a
    // 10-byte payload becomes 12, giving size 20.
    const std::size_t padded = (payload.size() + 3) & ~std::size_t(3);
    m_body.u32(type);
    m_body.u32(std::uint32_t(8 + padded));
    m_body.bytes(payload);
    m_body.pad4();
    ++m_records;
}

void EmfWriter::recordInts(std::uint32_t type, std::initializer_list<std::int32_t> values)
{
    ByteWriter w;
    for (std::int32_t v : values)
        w.i32(v);
    record(type, w.data());
}

// The six floats follow the XFORM order; values are narrowed from double to float. Mode 0 writes a
// set record, any other mode is appended as the modify mode.
void EmfWriter::worldTransform(const QTransform& t, int mode)
{
    ByteWriter w;
    for (double v : {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()})
        w.f32(float(v));
    if (mode == 0) {
        record(emf::EMR_SETWORLDTRANSFORM, w.data());
    } else {
        w.u32(std::uint32_t(mode));
        record(emf::EMR_MODIFYWORLDTRANSFORM, w.data());
    }
}

void EmfWriter::createPen(std::uint32_t slot, const Pen& pen)
{
    // The highest slot feeds the handle count that finish writes into the header.
    m_maxSlot = std::max(m_maxSlot, slot);
    // The width is a point whose x is the pen width and whose y is 0.
    recordInts(emf::EMR_CREATEPEN, {std::int32_t(slot), pen.style, pen.width, 0, std::int32_t(pen.color)});
}

void EmfWriter::createBrush(std::uint32_t slot, const Brush& brush)
{
    m_maxSlot = std::max(m_maxSlot, slot);
    // Only null and hatched styles pass through; every other style is written as solid, and
    // pattern brushes go through createDibPatternBrush.
    const int style = (brush.style == BS_NULL || brush.style == BS_HATCHED) ? brush.style : BS_SOLID;
    recordInts(emf::EMR_CREATEBRUSHINDIRECT, {std::int32_t(slot), style, std::int32_t(brush.color), brush.hatch});
}

void EmfWriter::createFont(std::uint32_t slot, const LogFont& font)
{
    m_maxSlot = std::max(m_maxSlot, slot);
    ByteWriter w;
    w.u32(slot);
    w.i32(font.height);
    w.i32(font.width);
    w.i32(font.escapement);
    w.i32(font.orientation);
    w.i32(font.weight);
    w.u8(font.italic);
    w.u8(font.underline);
    w.u8(font.strikeOut);
    w.u8(std::uint8_t(font.charSet));
    w.u32(0); // precisions, quality, pitch and family
    // The face field holds 32 UTF-16 units; truncating to 31 keeps at least one terminating zero,
    // and unused units are zero-filled by the loop.
    const std::u16string face = QString::fromStdString(font.faceName).left(31).toStdU16String();
    for (int i = 0; i < 32; ++i)
        w.u16(std::size_t(i) < face.size() ? std::uint16_t(face[std::size_t(i)]) : 0);
    record(emf::EMR_EXTCREATEFONTINDIRECTW, w.data());
}

namespace {
// An empty rectangle is written as (0,0,-1,-1); otherwise QRect's inclusive right and bottom are
// written. Record methods pass an empty rectangle, so only the header carries real bounds.
void writeBounds(ByteWriter& w, const QRect& r)
{
    if (r.isEmpty()) {
        w.i32(0), w.i32(0), w.i32(-1), w.i32(-1);
        return;
    }
    w.i32(r.left()), w.i32(r.top()), w.i32(r.right()), w.i32(r.bottom());
}
} // namespace

// Suits the 32-bit point records; the 16-bit variants use a different point size.
void EmfWriter::poly(std::uint32_t type, std::span<const Point> points)
{
    ByteWriter w;
    writeBounds(w, {});
    w.u32(std::uint32_t(points.size()));
    for (const Point& p : points)
        w.i32(p.x), w.i32(p.y);
    record(type, w.data());
}

// The counts should add up to points.size(); nothing here checks that.
void EmfWriter::polyPoly(std::uint32_t type, std::span<const Point> points, std::span<const int> counts)
{
    ByteWriter w;
    writeBounds(w, {});
    w.u32(std::uint32_t(counts.size()));
    w.u32(std::uint32_t(points.size()));
    for (int c : counts)
        w.i32(c);
    for (const Point& p : points)
        w.i32(p.x), w.i32(p.y);
    record(type, w.data());
}

void EmfWriter::extTextOut(Point p, unsigned options, const Rect* rect, const QString& text, std::span<const int> dx)
{
    const std::u16string chars = text.toStdU16String();
    // 8 bytes of type and size, 28 of bounds, mode and scales, and 40 of text fields (reference
    // point, count, string offset, options, rectangle, dx offset) put the string at byte 76 of the
    // record.
    const std::uint32_t stringOffset = 76;
    // Rounded up to 4: three characters take 6 bytes, stored as 8.
    const std::uint32_t stringBytes = std::uint32_t((chars.size() * 2 + 3) & ~std::size_t(3));
    ByteWriter w;
    writeBounds(w, {});
    w.u32(1); // GM_COMPATIBLE
    w.f32(0); // scales: unused in compatible mode
    w.f32(0);
    w.i32(p.x);
    w.i32(p.y);
    w.u32(std::uint32_t(chars.size()));
    w.u32(stringOffset);
    // Options are dropped without a rectangle, since the rectangle is then written as zeros.
    w.u32(rect ? options : 0);
    const Rect r = rect ? *rect : Rect{};
    w.i32(r.left), w.i32(r.top), w.i32(r.right), w.i32(r.bottom);
    // Spacing is written only when it covers every character; 5 characters with 4 advances get a
    // dx offset of 0 and no array.
    const bool withDx = dx.size() >= chars.size() && !chars.empty();
    w.u32(withDx ? stringOffset + stringBytes : 0);
    for (char16_t c : chars)
        w.u16(std::uint16_t(c));
    w.pad4();
    if (withDx)
        for (std::size_t i = 0; i < chars.size(); ++i)
            w.i32(dx[i]);
    record(emf::EMR_EXTTEXTOUTW, w.data());
}

void EmfWriter::stretchDIBits(const Rect& dest, const QImage& image, const QRect& source)
{
    // 32-bit bottom-up DIB; transparent pixels are laid on white, since GDI ignores the alpha byte.
    QImage part(source.size(), QImage::Format_RGB32);
    part.fill(Qt::white);
    {
        QPainter p(&part);
        p.drawImage(QPoint(0, 0), image, source);
    }
    const int w = part.width(), h = part.height();
    // 32-bit rows need no padding, so a 3 by 2 part takes 24 bytes.
    const std::uint32_t bitsSize = std::uint32_t(w) * std::uint32_t(h) * 4;
    ByteWriter r;
    writeBounds(r, {});
    r.i32(dest.left);
    r.i32(dest.top);
    r.i32(0), r.i32(0), r.i32(w), r.i32(h); // source rectangle: the whole DIB
    // 72 bytes of fixed fields after the 8-byte type and size put the BITMAPINFO at 80, and its
    // 40-byte header puts the bits at 120.
    r.u32(80);                              // BITMAPINFO offset and size
    r.u32(40);
    r.u32(120); // bits offset and size
    r.u32(bitsSize);
    r.u32(0); // DIB_RGB_COLORS
    r.u32(SRCCOPY);
    r.i32(dest.right - dest.left);
    r.i32(dest.bottom - dest.top);
    // BITMAPINFOHEADER
    r.u32(40);
    r.i32(w);
    // A positive height marks a bottom-up DIB, hence the loop below starts at the last row.
    r.i32(h);
    r.u16(1);
    r.u16(32);
    r.u32(0);
    r.u32(bitsSize);
    r.i32(0), r.i32(0), r.u32(0), r.u32(0);
    for (int y = h - 1; y >= 0; --y) {
        const auto* line = reinterpret_cast<const QRgb*>(part.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            r.u8(std::uint8_t(qBlue(line[x])));
            r.u8(std::uint8_t(qGreen(line[x])));
            r.u8(std::uint8_t(qRed(line[x])));
            // Pixels go out blue, green, red, then a zero reserved byte.
            r.u8(0);
        }
    }
    record(emf::EMR_STRETCHDIBITS, r.data());
}

// Written as a BITBLT record with no source bitmap: zero offsets and sizes, an identity transform
// and a zero colour.
void EmfWriter::patBlt(const Rect& dest, std::uint32_t rop)
{
    ByteWriter w;
    writeBounds(w, {});
    w.i32(dest.left), w.i32(dest.top), w.i32(dest.right - dest.left), w.i32(dest.bottom - dest.top);
    w.u32(rop);
    w.i32(0), w.i32(0); // source origin
    w.f32(1), w.f32(0), w.f32(0), w.f32(1), w.f32(0), w.f32(0);
    w.u32(0), w.u32(0);                     // background colour, usage
    w.u32(0), w.u32(0), w.u32(0), w.u32(0); // no bitmap
    record(emf::EMR_BITBLT, w.data());
}

void EmfWriter::dibBlit(std::uint32_t type, const Rect& dest, const QRect& source, std::span<const std::uint8_t> info,
                        std::span<const std::uint8_t> bits, std::uint32_t rop)
{
    ByteWriter w;
    writeBounds(w, {});
    // STRETCHDIBITS keeps the 80-byte fixed part used by stretchDIBits; any other type is written
    // as STRETCHBLT, whose fixed part is 108 bytes. The BITMAPINFO is padded to 4 before the bits,
    // so with 42 info bytes the bits start at 80 + 44 = 124.
    if (type == emf::EMR_STRETCHDIBITS) {
        const std::uint32_t offBmi = 80, offBits = std::uint32_t(80 + ((info.size() + 3) & ~std::size_t(3)));
        w.i32(dest.left), w.i32(dest.top);
        w.i32(source.x()), w.i32(source.y()), w.i32(source.width()), w.i32(source.height());
        w.u32(offBmi), w.u32(std::uint32_t(info.size())), w.u32(offBits), w.u32(std::uint32_t(bits.size()));
        w.u32(0);
        w.u32(rop);
        w.i32(dest.right - dest.left), w.i32(dest.bottom - dest.top);
    } else {
        const std::uint32_t offBmi = 108, offBits = std::uint32_t(108 + ((info.size() + 3) & ~std::size_t(3)));
        w.i32(dest.left), w.i32(dest.top), w.i32(dest.right - dest.left), w.i32(dest.bottom - dest.top);
        w.u32(rop);
        w.i32(source.x()), w.i32(source.y());
        w.f32(1), w.f32(0), w.f32(0), w.f32(1), w.f32(0), w.f32(0);
        w.u32(0), w.u32(0);
        w.u32(offBmi), w.u32(std::uint32_t(info.size())), w.u32(offBits), w.u32(std::uint32_t(bits.size()));
        w.i32(source.width()), w.i32(source.height());
        type = emf::EMR_STRETCHBLT;
    }
    w.bytes(info);
    w.pad4();
    w.bytes(bits);
    record(type, w.data());
}

void EmfWriter::createDibPatternBrush(std::uint32_t slot, std::span<const std::uint8_t> info,
                                      std::span<const std::uint8_t> bits)
{
    m_maxSlot = std::max(m_maxSlot, slot);
    ByteWriter w;
    // The record's 8-byte type and size plus six 4-byte fields put the BITMAPINFO at 32.
    const std::uint32_t offBmi = 32, offBits = std::uint32_t(32 + ((info.size() + 3) & ~std::size_t(3)));
    w.u32(slot), w.u32(0), w.u32(offBmi), w.u32(std::uint32_t(info.size())), w.u32(offBits),
        w.u32(std::uint32_t(bits.size()));
    w.bytes(info);
    w.pad4();
    w.bytes(bits);
    record(emf::EMR_CREATEDIBPATTERNBRUSHPT, w.data());
}

void EmfWriter::selectClipRects(std::span<const Rect> rects, int mode)
{
    ByteWriter w;
    // A zero-sized region with RGN_COPY resets clipping to none.
    if (rects.empty() && mode == RGN_COPY) {
        w.u32(0);
        w.u32(std::uint32_t(mode));
        record(emf::EMR_EXTSELECTCLIPRGN, w.data());
        return;
    }
    // The union skips empty rectangles, so they leave the bound unchanged.
    QRect bound;
    for (const Rect& r : rects)
        bound |= r.toQRect();
    // Region data is a 32-byte header (size, type 1 for rectangles, count, rectangle bytes, bound)
    // then 16 bytes per rectangle; two rectangles give 64.
    w.u32(std::uint32_t(32 + 16 * rects.size()));
    w.u32(std::uint32_t(mode));
    w.u32(32);
    w.u32(1);
    w.u32(std::uint32_t(rects.size()));
    w.u32(std::uint32_t(16 * rects.size()));
    const Rect b = Rect::fromQRect(bound);
    w.i32(b.left), w.i32(b.top), w.i32(b.right), w.i32(b.bottom);
    for (const Rect& r : rects)
        w.i32(r.left), w.i32(r.top), w.i32(r.right), w.i32(r.bottom);
    record(emf::EMR_EXTSELECTCLIPRGN, w.data());
}

void EmfWriter::addBounds(const QRect& deviceBox)
{
    // Only boxes passed here reach the header bounds; empty boxes are ignored.
    if (!deviceBox.isEmpty())
        m_bounds |= deviceBox;
}

Metafile EmfWriter::finish(const DeviceMetrics& reference, const std::optional<Rect>& frame,
                           const std::u16string& description)
{
    constexpr std::uint32_t kHeaderSize = 108;
    const std::uint32_t descriptionBytes = std::uint32_t((description.size() * 2 + 3) & ~std::size_t(3));
    const std::uint32_t headerRecord = kHeaderSize + descriptionBytes;
    const std::uint32_t eofSize = 20;
    // The header record is 108 fixed bytes plus the UTF-16 description rounded to 4; the total
    // adds the body and the 20-byte EOF record.
    const std::uint32_t total = headerRecord + std::uint32_t(m_body.size()) + eofSize;

    Rect f;
    // Without a frame, the device bounds are scaled by millimetres per pixel times 100. With 320
    // mm over 1280 pixels, fx is 0.25, so bounds 100..199 become 25..50, the +1 undoing QRect's
    // inclusive edge. With neither a frame nor bounds, the frame stays a default Rect.
    if (frame) {
        f = *frame;
    } else if (!m_bounds.isEmpty()) {
        const double fx = reference.horzSize * 100.0 / reference.horzRes;
        const double fy = reference.vertSize * 100.0 / reference.vertRes;
        f = {int(std::lround(m_bounds.left() * fx)), int(std::lround(m_bounds.top() * fy)),
             int(std::lround((m_bounds.right() + 1) * fx)), int(std::lround((m_bounds.bottom() + 1) * fy))};
    }

    ByteWriter h;
    h.u32(emf::EMR_HEADER);
    h.u32(headerRecord);
    writeBounds(h, m_bounds);
    h.i32(f.left), h.i32(f.top), h.i32(f.right), h.i32(f.bottom);
    h.u32(emf::kEmfSignature);
    h.u32(0x10000);
    h.u32(total);
    // Two extra records: the header and the EOF record.
    h.u32(std::uint32_t(m_records + 2));
    // Handles count slots 0 up to the highest used, capped to fit 16 bits.
    h.u16(std::uint16_t(std::min<std::uint32_t>(m_maxSlot + 1, 0xFFFF)));
    h.u16(0);
    h.u32(std::uint32_t(description.size()));
    h.u32(description.empty() ? 0 : kHeaderSize);
    h.u32(0); // palette entries
    h.i32(reference.horzRes);
    h.i32(reference.vertRes);
    h.i32(reference.horzSize);
    h.i32(reference.vertSize);
    h.u32(0), h.u32(0), h.u32(0); // no pixel format, no OpenGL
    // Millimetres times 1000, giving micrometres.
    h.i32(reference.horzSize * 1000);
    h.i32(reference.vertSize * 1000);
    for (char16_t c : description)
        h.u16(std::uint16_t(c));
    h.pad4();
    h.bytes(m_body.data());
    h.u32(emf::EMR_EOF);
    h.u32(eofSize);
    // EOF fields: no palette entries, palette offset 16, and the final size repeating the record
    // size.
    h.u32(0);
    h.u32(16);
    h.u32(eofSize);
    return Metafile::fromBytes(std::move(h.data()));
}

// --- recorder ---

std::uint32_t EmfRecorder::takeSlot()
{
    // The lowest free index is reused, else a new one is appended: with {true, false, true} the
    // result is 1, with {true} it is 1 and the vector grows.
    const auto it = std::find(m_used.begin(), m_used.end(), false);
    const std::size_t slot = std::size_t(it - m_used.begin());
    if (it == m_used.end())
        m_used.push_back(true);
    else
        *it = true;
    return std::uint32_t(slot);
}

// Deletes `old` unless a saved level still has it selected.
void EmfRecorder::replace(Kind kind, std::uint32_t slot)
{
    const std::uint32_t old = m_selected[kind];
    m_selected[kind] = slot;
    // 0 counts as nothing selected, and reselecting the same slot deletes nothing. A slot held by
    // a saved level is kept, so that a later restoreDC can select it again.
    if (old == 0 || old == slot)
        return;
    for (const auto& saved : m_savedSelections)
        if (saved[std::size_t(kind)] == old)
            return;
    m_writer.deleteObject(old);
    m_used[old] = false;
}

void EmfRecorder::saveDC()
{
    // The three current selections are snapshotted, so the pairing restoreDC knows what becomes
    // selected again.
    m_savedSelections.push_back({m_selected[0], m_selected[1], m_selected[2]});
    m_writer.saveDC();
}

// The record is always written, but the bookkeeping changes only for a negative level within the
// saved depth. With three saved levels and -2, entry 1 becomes current and one level remains;
// replacing each kind may then delete objects that are no longer selected.
void EmfRecorder::restoreDC(int relative)
{
    m_writer.restoreDC(relative);
    const std::size_t levels = std::size_t(-relative);
    if (relative >= 0 || levels > m_savedSelections.size())
        return;
    const auto restored = m_savedSelections[m_savedSelections.size() - levels];
    m_savedSelections.resize(m_savedSelections.size() - levels);
    for (int k = 0; k < 3; ++k)
        replace(Kind(k), restored[std::size_t(k)]);
}

void EmfRecorder::pen(const Pen& pen)
{
    // Creating and selecting the new object before replace means the old one is never deleted
    // while still selected.
    const std::uint32_t slot = takeSlot();
    m_writer.createPen(slot, pen);
    m_writer.selectObject(slot);
    replace(kPen, slot);
}

void EmfRecorder::brush(const Brush& brush)
{
    const std::uint32_t slot = takeSlot();
    m_writer.createBrush(slot, brush);
    m_writer.selectObject(slot);
    replace(kBrush, slot);
}

void EmfRecorder::font(const LogFont& font)
{
    const std::uint32_t slot = takeSlot();
    m_writer.createFont(slot, font);
    m_writer.selectObject(slot);
    replace(kFont, slot);
}

} // namespace vantor::gdi
