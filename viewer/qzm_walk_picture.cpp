/*
 * Keeps a private copy of a module's picture record stream and walks it again for each task: its
 * size when the picture is made, its drawing at each paint, its hotspots once, and its annotation
 * boxes on request. Every walk but the annotation one runs through walkRecords, which sizes each
 * record with step (recordSize plus the extended-header version check) and hands it to a lambda
 * that keeps only what that walk needs. Calls and extended blocks open nested walks that share one
 * Chain, so a failure at any depth stops every level, and the first error code set is the one that
 * stays.
 */
#include "viewer/qzm_walk_picture.h"

#include "viewer/picture_records.h"
#include "viewer/qzm_picture.h"
#include "viewer/queued_message.h"

#include "base/text.h"
#include "gdi/dc.h"
#include "gdi/metafile/emf_player.h"
#include "gdi/metafile/load_metafile.h"
#include "path/path.h"
#include "registry/registry.h"
#include "common/field_list_string.h"

#include <QString>

#include <algorithm>
#include <filesystem>
#include <new>

namespace vantor::viewer {

using records::be16;
using records::be32;
using records::le16;
using records::le32;
using records::sbe16;
using records::sle32;

namespace {

// Primitives have no meaning for these walks; recordSize gives each of them a fixed 4 bytes so the
// walks can step over them.
bool isPrimitive(std::uint8_t op)
{
    return (op >= 0x01 && op <= 0x04) || op == 0x06 || op == 0x07 || op == 0x09 || op == 0x0A ||
           (op >= 0x0C && op <= 0x12);
}

bool isEmpty(const gdi::Rect& r)
{
    return r.right <= r.left || r.bottom <= r.top;
}

// The size of the record at p, with n bytes left, for a walk at `level`; 0 when there are no bytes
// left, when the opcode has no place at that level or when the record runs past the bytes.
//   Stream: a stream's own records; an extended block counts whole (the walk enters it itself).
//   Block: the records inside an extended block; no start records or primitives.
//   Flat: every record, the extended block's header alone (its records follow as the walk's own).
std::size_t recordSize(const std::uint8_t* p, std::size_t n, RecordLevel level)
{
    if (n == 0)
        return 0;
    const std::uint8_t op = *p;
    std::size_t size = 0;
    // The start record and the primitives belong only to a stream. Inside a block they size as 0,
    // so a block walk stops with its misfit error.
    if (op == 0x00 || isPrimitive(op)) {
        if (level == RecordLevel::Block)
            return 0;
        size = op == 0x00 ? 2 : 4;
    } else if (op == records::kCall) {
        size = 10;
    } else if (op == records::kParameter) {
        size = 18;
    } else if (op == records::kEmf || op == records::kTiff) {
        size = n >= 13 ? 13 + std::size_t(be32(p + 9)) : 13;
    } else if (op == records::kExtended) {
        // At Stream level the whole block is one record, so the stream walk lands after it. At
        // Block and Flat level only the 24-byte header is counted, and the block's records are
        // then read as the walk's own.
        size = level == RecordLevel::Stream && n >= 24 ? 24 + std::size_t(be32(p + 20)) : 24;
    } else if (level == RecordLevel::Stream) {
        return 0;
    } else if (op == records::kBlockEnd) {
        size = 8;
    } else if (op == records::kBlockEmf || op == records::kBlockTiff || op == records::kExternalImage) {
        size = n >= 24 ? 24 + std::size_t(le32(p + 20)) : 24;
    } else if (op == records::kHotspot) {
        size = n >= 104 ? 104 + std::size_t(le32(p + 100)) : 104;
    } else {
        return 0;
    }
    // Also catches the short cases: with fewer than 13 or 24 bytes left, the bare header size is
    // already more than n.
    return size <= n ? size : 0;
}

gdi::Rect normalised(const gdi::Rect& r)
{
    // Swaps reversed edges, so {10, 0, 0, 5} becomes {0, 0, 10, 5}.
    return {std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right), std::max(r.top, r.bottom)};
}

// The ordinary union: an empty rectangle adds nothing.
gdi::Rect unite(const gdi::Rect& a, const gdi::Rect& b)
{
    if (isEmpty(b))
        return a;
    if (isEmpty(a))
        return b;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

// Both normalised; an empty rectangle counts as its corner point.
gdi::Rect span(const gdi::Rect& a, const gdi::Rect& b)
{
    // Unlike unite, an empty rectangle still pulls the result out to its corner. span({0,0,0,0},
    // {10,10,20,20}) is {0,0,20,20}, where unite gives {10,10,20,20}.
    const gdi::Rect x = normalised(a), y = normalised(b);
    return {std::min(x.left, y.left), std::min(x.top, y.top), std::max(x.right, y.right), std::max(x.bottom, y.bottom)};
}

gdi::Rect moved(gdi::Rect r, int dx, int dy)
{
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
    return r;
}

// Texts ended by a zero byte inside `n` bytes; false when the text runs past them.
bool readText(const std::uint8_t* p, std::size_t n, std::size_t& at, std::string& text)
{
    // Reads from `at` up to the next zero byte and moves `at` past it. With "AB\0C\0" and n 5, the
    // first call gives "AB" and `at` 3, the next gives "C" and `at` 5. A third call finds no zero
    // and returns false with `text` unchanged.
    const auto* begin = p + at;
    const auto* end = p + n;
    const auto* zero = std::find(begin, end, std::uint8_t(0));
    if (zero == end)
        return false;
    text.assign(begin, zero);
    at = std::size_t(zero - p) + 1;
    return true;
}

// A name a picture may give for an external image: one file name, and a folder of relative
// components without "..", so that a picture cannot reach files elsewhere on the machine.
bool safeName(const std::string& name, bool folder)
{
    // An empty file name is refused, but an empty folder is accepted, since it only adds nothing
    // to the last candidate path.
    if (name.empty())
        return !folder ? false : true;
    if (name.front() == '\\' || name.front() == '/' || name.find(':') != std::string::npos)
        return false;
    if (!folder && (name.find('\\') != std::string::npos || name.find('/') != std::string::npos))
        return false;
    std::size_t start = 0;
    // Using `<=` also checks the part after the last separator, including an empty one. "sub/../x"
    // is refused at its middle component, while "sub/..x" passes.
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("\\/", start);
        if (end == std::string::npos)
            end = name.size();
        if (name.compare(start, end - start, "..") == 0 && end - start == 2)
            return false;
        start = end + 1;
    }
    return true;
}

bool statusReadable(const std::string& path)
{
    try {
        // A failed existence test and a thrown error both count as not readable, so the caller
        // draws the placeholder box.
        return !path.empty() && pathExists(path);
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

// `streams` holds the callers of the stream being walked now, for cycle and depth checks.
// `stopped` is shared by every nested walk, so one failed record ends the walk at all levels.
struct CQZMWalkPicture::Chain {
    std::vector<const std::uint8_t*> streams;
    bool stopped = false;
};

CQZMWalkPicture::CQZMWalkPicture(std::span<const std::uint8_t> code) : CQZMWalkPicture(code, 0.0f) {}

CQZMWalkPicture::CQZMWalkPicture(std::span<const std::uint8_t> code, float scale)
{
    m_type = PIC_QZM;
    // A scale of 0 or less falls back to the screen's tenths per pixel, so sx and sy never divide
    // by a non-positive value.
    m_scale = scale > 0.0f ? PictureScale{scale, scale} : screenTenthsPerPixel();
    if (code.empty() || !code.data())
        return;
    // The copy is shared by const pointer, so every later walk reads these bytes and never the
    // caller's span, which may be gone by then.
    m_code = std::make_shared<const std::vector<std::uint8_t>>(code.begin(), code.end());
    m_image = reinterpret_cast<std::intptr_t>(m_code->data());
    // The size walk runs before the hotspot walk. Both use the same error slot, so an error in the
    // size walk is the one that stays.
    m_position = ImageSize(m_code->data());
    InitialiseHotSpots(m_code->data());
}

std::size_t CQZMWalkPicture::left(const std::uint8_t* p) const
{
    if (!m_code)
        return 0;
    const std::uint8_t* end = m_code->data() + m_code->size();
    // Pointers outside the copy, including ones into the caller's original span, give 0 bytes
    // left, so walks from them stop at once.
    return p >= m_code->data() && p < end ? std::size_t(end - p) : 0;
}

int CQZMWalkPicture::sx(double c) const
{
    // Rounds half up for positive values: at 2.5 tenths per pixel, 10 gives 4 and 12.5 gives 5.
    // int() truncates toward zero, so -10 gives -3.
    return int(c / double(m_scale.horizontal) + 0.5);
}
int CQZMWalkPicture::sy(double c) const
{
    return int(c / double(m_scale.vertical) + 0.5);
}

gdi::Rect CQZMWalkPicture::box(double x, double y, double width, double height) const
{
    return {sx(x), sy(y), sx(x + width), sy(y + height)};
}

const std::uint8_t* CQZMWalkPicture::callTarget(const std::uint8_t* record, const std::uint8_t* stream,
                                                const Chain& chain, int invalid, int self)
{
    // The displacement is counted from its own field at offset 6. A call record at offset 100 with
    // displacement 50 reaches offset 156.
    const std::int32_t relative = std::int32_t(be32(record + 6));
    const std::int64_t at = std::int64_t(record + 6 - m_code->data()) + relative;
    // A displacement of 0 would point back at the field itself. The target must leave 10 bytes
    // before the end of the code area.
    if (relative == 0 || at < 0 || at + 10 > std::int64_t(m_code->size())) {
        SetError(invalid);
        return nullptr;
    }
    const std::uint8_t* target = m_code->data() + at;
    // Refuses a target that is the calling stream, any stream already on the chain, or a call once
    // kMaxCallDepth callers are stacked.
    if (target == stream || std::ranges::find(chain.streams, target) != chain.streams.end() ||
        chain.streams.size() >= std::size_t(kMaxCallDepth)) {
        SetError(self);
        return nullptr;
    }
    return target;
}

std::size_t CQZMWalkPicture::step(const std::uint8_t* p, std::size_t n, RecordLevel level, int misfit)
{
    const std::size_t size = recordSize(p, n, level);
    // recordSize has returned a non-zero size, so for an extended header all 24 bytes are known to
    // be there when the version at offset 2 is read.
    if (size == 0)
        SetError(misfit);
    else if (*p == records::kExtended && be16(p + 2) != 2)
        SetError(8);
    else
        return size;
    return 0;
}

// --- The loop the walks share: each walk keeps only what it does with a record. ---

template <class Enter>
void CQZMWalkPicture::enterCall(const std::uint8_t* record, const std::uint8_t* stream, Chain& chain, int invalid,
                                int self, Enter&& enter)
{
    // The caller is pushed only around `enter`, so streams entered one after another do not count
    // as nesting, and the chain is back to its old depth after each call.
    const std::uint8_t* target = callTarget(record, stream, chain, invalid, self);
    if (!target) {
        chain.stopped = true;
        return;
    }
    chain.streams.push_back(stream);
    enter(target);
    chain.streams.pop_back();
}

template <class Visit>
bool CQZMWalkPicture::walkStream(const std::uint8_t* stream, RecordLevel level, int misfit, Chain& chain, Visit&& visit)
{
    return walkRecords(stream, nullptr, level, misfit, chain, visit);
}

// A block's records follow its 24-byte header, up to its length cut at the end of the code area.
template <class Visit>
int CQZMWalkPicture::walkBlock(const std::uint8_t* header, int misfit, Chain& chain, Visit&& visit)
{
    const std::size_t available = left(header);
    if (available < 24)
        return -1;
    // The declared length is cut to what the copy holds: with 100 bytes after the header and a
    // declared 200, the walk stops at the end of the copy.
    const std::uint8_t* end = header + 24 + std::min<std::size_t>(be32(header + 20), available - 24);
    return walkRecords(header + 24, end, RecordLevel::Block, misfit, chain, visit) ? 0 : -1;
}

// A stream (no block end) ends at its end record, and running out of bytes is a record that does not
// fit; a block ends at its block end or its last byte.
template <class Visit>
bool CQZMWalkPicture::walkRecords(const std::uint8_t* p, const std::uint8_t* blockEnd, RecordLevel level, int misfit,
                                  Chain& chain, Visit&& visit)
{
    while (!chain.stopped) {
        const std::size_t n = blockEnd ? std::size_t(blockEnd - p) : left(p);
        // A stream ends only at its end record; reaching the end of the copy goes on to step,
        // which sizes it as 0 and sets the misfit error. A block also ends cleanly when it runs
        // out of bytes, and its 8-byte block-end record is never visited.
        if (blockEnd ? n == 0 || *p == records::kBlockEnd : n != 0 && *p == records::kEnd)
            return true;
        const std::size_t size = step(p, n, level, misfit);
        if (size == 0)
            break;
        visit(p);
        p += size;
    }
    // Reached after a record that did not fit or after a nested walk stopped the chain. Either
    // way, every outer loop sharing this chain stops too.
    chain.stopped = true;
    return false;
}

// --- Size walks ---

gdi::Rect CQZMWalkPicture::ImageSize(const std::uint8_t* stream)
{
    Chain chain;
    return imageSize(stream, chain);
}

gdi::Rect CQZMWalkPicture::imageSize(const std::uint8_t* stream, Chain& chain)
{
    gdi::Rect r{0, 0, 0, 0};
    // Error codes 4, 13 and 14 belong to the size walk.
    walkStream(stream, RecordLevel::Stream, 4, chain, [&](const std::uint8_t* p) {
        switch (*p) {
        case records::kCall:
            enterCall(p, stream, chain, 13, 14, [&](const std::uint8_t* target) {
                // The called stream's size is found from (0, 0) and moved by the call's scaled
                // offset. span keeps the call point even when the called picture is empty.
                r = span(r, moved(imageSize(target, chain), sx(sbe16(p + 2)), sy(sbe16(p + 4))));
            });
            break;
        case records::kParameter: r = span(r, box(sbe16(p + 6), sbe16(p + 8), sbe16(p + 10), sbe16(p + 12))); break;
        case records::kEmf:
        case records::kTiff: r = unite(r, box(sbe16(p + 1), sbe16(p + 3), sbe16(p + 5), sbe16(p + 7))); break;
        // ntPictureRect grows `r` in place. The Stream-level record size then carries this walk
        // past the whole block.
        case records::kExtended: // a block that cannot be sized has stopped the chain
            ntPictureRect(p, &r, chain);
            break;
        default: // start records and primitives take no room
            break;
        }
    });
    return r;
}

int CQZMWalkPicture::GetNTPictureRect(const std::uint8_t* header, gdi::Rect* rect)
{
    Chain chain;
    return ntPictureRect(header, rect, chain);
}

int CQZMWalkPicture::ntPictureRect(const std::uint8_t* header, gdi::Rect* rect, Chain& chain)
{
    // Returns walkBlock's result: 0 at the block's end, -1 once the chain has stopped.
    return walkBlock(header, 7, chain, [&](const std::uint8_t* p) {
        switch (*p) {
        case records::kCall:
            enterCall(p, header, chain, 17, 18, [&](const std::uint8_t* target) {
                *rect = span(*rect, moved(imageSize(target, chain), sx(sbe16(p + 2)), sy(sbe16(p + 4))));
            });
            break;
        case records::kParameter:
            *rect = span(*rect, box(sbe16(p + 6), sbe16(p + 8), sbe16(p + 10), sbe16(p + 12)));
            break;
        case records::kEmf: *rect = unite(*rect, box(sbe16(p + 1), sbe16(p + 3), sbe16(p + 5), sbe16(p + 7))); break;
        case records::kExtended: // a nested header only: the records after it are this block's
            break;
        case records::kBlockEmf:
        case records::kBlockTiff:
        case records::kExternalImage: {
            const double x = sle32(p + 4), y = sle32(p + 8), w = sle32(p + 12), h = sle32(p + 16);
            // Here the width and height are rounded on their own and added to the rounded corner.
            // At 2 units per pixel, x 1 and w 1 give a right edge of 2, where box would give 1.
            if (*p == records::kExternalImage)
                *rect = span(*rect, gdi::Rect{sx(x), sy(y), sx(x) + sx(w), sy(y) + sy(h)});
            else
                *rect = unite(*rect, box(x, y, w, h));
            break;
        }
        case records::kHotspot:
            *rect = span(*rect, box(sle32(p + 16), sle32(p + 12), sle32(p + 24), sle32(p + 20)));
            break;
        // recordSize still sizes a picture TIFF record at Block level, so it reaches this walk and
        // stops it with error 7.
        default: // a picture's TIFF record has no place in the size of a block
            SetError(7);
            chain.stopped = true;
            break;
        }
    });
}

// --- Draw walks ---

void CQZMWalkPicture::Paint(gdi::Dc& dc, const gdi::Rect& destination, const gdi::Rect& source)
{
    if (!m_code) {
        // A picture made from an empty span has no copy, so nothing can be walked.
        dc.textOut(0, 0, QStringLiteral("?"));
        return;
    }
    LoadDisplayImage(dc, m_code->data(), destination, 0, 0);
    // Hotspots are drawn after the image, shifted by how far the source's corner sits from the
    // destination's corner.
    PaintHotspots(dc, {destination.left - source.left, destination.top - source.top});
}

void CQZMWalkPicture::LoadDisplayImage(gdi::Dc& dc, const std::uint8_t* stream, const gdi::Rect& destination,
                                       int offsetX, int offsetY)
{
    Chain chain;
    displayImage(dc, stream, destination, {offsetX, offsetY}, chain);
}

void CQZMWalkPicture::displayImage(gdi::Dc& dc, const std::uint8_t* stream, const gdi::Rect& destination,
                                   gdi::Point offset, Chain& chain)
{
    // Error codes 6, 15 and 16 belong to the draw walk.
    const bool ended = walkStream(stream, RecordLevel::Stream, 6, chain, [&](const std::uint8_t* p) {
        switch (*p) {
        case records::kCall:
            enterCall(p, stream, chain, 15, 16, [&](const std::uint8_t* target) {
                const int x = destination.left + sx(sbe16(p + 2)), y = destination.top + sy(sbe16(p + 4));
                // The called stream gets an empty destination at the call point, so
                // drawImageRecord places each of its EMFs in its own box instead of stretching it.
                displayImage(dc, target, gdi::Rect{x, y, x, y}, offset, chain);
            });
            break;
        case records::kEmf:
        case records::kTiff: drawImageRecord(dc, p, destination, offset); break;
        case records::kExtended: // a block that cannot be drawn has stopped the chain
            displayNT(dc, p, destination, offset, chain);
            break;
        default: // start records, primitives and parameters draw nothing
            break;
        }
    });
    // A palette is made only after a complete walk and only if no TIFF has already set one.
    if (ended && !m_palette)
        m_palette = std::make_shared<CPalette>();
}

// An EMF stretched into the destination (or, for an empty one, its own box at the destination's
// corner), a TIFF always in its own box at the corner.
void CQZMWalkPicture::drawImageRecord(gdi::Dc& dc, const std::uint8_t* p, const gdi::Rect& destination,
                                      gdi::Point offset)
{
    // Reads the record's box, which is scaled to pixels and moved to the destination's corner.
    const records::EmbeddedPicture picture = records::readEmbeddedPicture(p, false);
    const std::span<const std::uint8_t> data(picture.data, picture.length);
    const gdi::Rect scaled = box(picture.x, picture.y, picture.width, picture.height);
    const gdi::Rect atCorner = moved(scaled, destination.left, destination.top);
    // A non-empty destination stretches the EMF over the whole destination, while a TIFF always
    // keeps its own box at the corner.
    if (*p == records::kEmf)
        drawEmf(dc, data, moved(isEmpty(destination) ? atCorner : destination, offset.x, offset.y));
    else
        drawTiff(dc, data, moved(atCorner, offset.x, offset.y));
}

int CQZMWalkPicture::DisplayNTPicture(gdi::Dc& dc, const std::uint8_t* header, const gdi::Rect& destination,
                                      int offsetX, int offsetY)
{
    Chain chain;
    return displayNT(dc, header, destination, {offsetX, offsetY}, chain);
}

int CQZMWalkPicture::displayNT(gdi::Dc& dc, const std::uint8_t* header, const gdi::Rect& destination, gdi::Point offset,
                               Chain& chain)
{
    // Block images are placed relative to this corner, which already includes the offset.
    const int cornerX = destination.left + offset.x, cornerY = destination.top + offset.y;
    return walkBlock(header, 6, chain, [&](const std::uint8_t* p) {
        switch (*p) {
        case records::kCall:
            enterCall(p, header, chain, 19, 20, [&](const std::uint8_t* target) {
                const int x = destination.left + sx(sbe16(p + 2)), y = destination.top + sy(sbe16(p + 4));
                displayImage(dc, target, gdi::Rect{x, y, x, y}, offset, chain);
            });
            break;
        case records::kEmf:
        case records::kTiff: drawImageRecord(dc, p, destination, offset); break;
        case records::kBlockEmf:
        case records::kBlockTiff:
        case records::kExternalImage: {
            const records::EmbeddedPicture picture = records::readEmbeddedPicture(p, true);
            const std::span<const std::uint8_t> data(picture.data, picture.length);
            // Block images are always drawn in their own box, never stretched over the
            // destination.
            const gdi::Rect target = moved(box(picture.x, picture.y, picture.width, picture.height), cornerX, cornerY);
            if (*p == records::kBlockEmf)
                drawEmf(dc, data, target);
            else if (*p == records::kBlockTiff)
                drawTiff(dc, data, target);
            else
                drawExternal(dc, data.data(), data.size(), target);
            break;
        }
        default: // parameters, nested headers and hotspots draw nothing here
            break;
        }
    });
}

void CQZMWalkPicture::drawEmf(gdi::Dc& dc, std::span<const std::uint8_t> data, const gdi::Rect& target)
{
    // The bytes are copied into the metafile. Data the metafile cannot read draws nothing.
    const gdi::Metafile metafile = gdi::Metafile::fromBytes(std::vector<std::uint8_t>(data.begin(), data.end()));
    if (metafile)
        gdi::playEnhMetaFile(dc, metafile, target);
}

void CQZMWalkPicture::tiffMessage(int which, const char* text)
{
    // `which` is a bit of m_tiffMessages. A bit already set means this message was queued before,
    // so repeated paints do not queue it again.
    if (m_tiffMessages & which)
        return;
    m_tiffMessages |= which;
    queueErrorBox(text, "Error");
}

void CQZMWalkPicture::drawTiff(gdi::Dc& dc, std::span<const std::uint8_t> data, const gdi::Rect& target)
{
    // The kit reads the image from a block 10,000 bytes larger than the data.
    std::vector<std::uint8_t> block;
    try {
        // Resize can throw on a huge data length. Catching it turns that into a single message box
        // instead of an exception thrown out of a paint.
        block.resize(data.size() + 10000);
    } catch (const std::bad_alloc&) {
        tiffMessage(1, "QZM TIFF memory allocation failed");
        return;
    }
    std::copy(data.begin(), data.end(), block.begin());
    HIGEAR image = 0;
    // A non-zero status, a handle of 0 or less, or an invalid image means nothing is drawn.
    if (IG_load_mem(block.data(), block.size(), 1, 1, &image) != 0 || image <= 0 || !IG_image_is_valid(image)) {
        tiffMessage(2, "QZM TIFF unable to decompress TIFF");
        return;
    }
    {
        // The scope makes sure `tiff` is gone before its image handle is deleted below.
        CTIFF_picture tiff(image);
        if (!m_palette)
            m_palette = tiff.GetPalette();
        tiff.Draw(dc, target);
    }
    IG_image_delete(image);
}

void CQZMWalkPicture::drawExternal(gdi::Dc& dc, const std::uint8_t* names, std::size_t length, const gdi::Rect& target)
{
    std::string name, folder;
    std::size_t at = 0;
    // A name with no zero byte takes the whole data, and then there is no folder.
    if (!readText(names, length, at, name))
        name.assign(names, names + length);
    else
        readText(names, length, at, folder);
    std::string path;
    // Only safe names are searched for. Otherwise, and when the search fails, the bare name is
    // used only as the text shown in the placeholder.
    const bool safe = safeName(name, false) && safeName(folder, true);
    if (safe)
        path = LoacteImageFile(name, folder);
    if (path.empty())
        path = name;
    // Upper-casing lets the extension checks below match ".tif" and ".TIF" alike.
    path = toUpperAscii(path);

    // The placeholder is an outline in the stock black pen with a null brush, with the path drawn
    // inside. Each selection is put back in reverse order.
    if (!safe || !statusReadable(path)) {
        const gdi::Pen oldPen = dc.selectPen(gdi::stockBlackPen());
        const gdi::Brush oldBrush = dc.selectBrush(gdi::Brush::null());
        dc.rectangle(target.left, target.top, target.right, target.bottom);
        gdi::LogFont font;
        font.height = 15;
        font.weight = 400;
        font.faceName = "Times New Roman";
        const gdi::LogFont oldFont = dc.selectFont(font);
        gdi::Rect text = target;
        dc.drawText(QString::fromStdString(path), text, 0);
        dc.selectFont(oldFont);
        dc.selectBrush(oldBrush);
        dc.selectPen(oldPen);
        return;
    }
    // A path with any other extension draws nothing.
    const auto endsWith = [&path](const char* extension) {
        const std::string e(extension);
        return path.size() >= e.size() && path.compare(path.size() - e.size(), e.size(), e) == 0;
    };
    if (endsWith(".WMF") || endsWith(".EMF")) {
        const gdi::Metafile metafile = gdi::LoadMetaFileAsEnh(path);
        if (metafile)
            gdi::playEnhMetaFile(dc, metafile, target);
    } else if (endsWith(".TIF")) {
        HIGEAR image = 0;
        if (IG_load_file(path.c_str(), &image) == 0 && image > 0) {
            {
                CTIFF_picture tiff(image);
                tiff.Draw(dc, target);
            }
            IG_image_delete(image);
        }
    } else if (endsWith(".BMP")) {
        const HDIB dib = CDIB::ReadDIBFile(path);
        if (CDIB::IsBitmap(dib))
            CFILEBMP_picture(dib).Draw(dc, target);
    }
}

// --- Hotspot and annotation walks: every record stepped by its size, blocks entered (flat). ---

void CQZMWalkPicture::InitialiseHotSpots(const std::uint8_t* stream)
{
    Chain chain; // a flat walk enters no call: its chain only ends the loop
    walkStream(stream, RecordLevel::Flat, 6, chain, [&](const std::uint8_t* p) {
        // Only hotspot records are read. Once kMaxHotspots are kept, further ones are stepped over
        // without being read.
        if (*p != records::kHotspot || m_hotspots.size() >= kMaxHotspots)
            return;
        auto h = std::make_unique<CHotspot>();
        h->subId = std::int16_t(p[1]);
        h->type = le32(p + 4);
        h->shape = le32(p + 8);
        // The record holds x at offset 16, y at 12, width at 24 and height at 20.
        h->rect = box(sle32(p + 16), sle32(p + 12), sle32(p + 24), sle32(p + 20));
        // Each look is 36 bytes: the selected one at offset 28 and the deselected one at 64,
        // ending at the text length at 100. The text size is scaled vertically.
        const auto look = [this](const std::uint8_t* q, HotspotLook& to) {
            to.textStyle = std::int16_t(le16(q));
            to.brush = {sle32(q + 2), le32(q + 6), sle32(q + 10)};
            to.textSize = std::int16_t(sy(std::int16_t(le16(q + 14))));
            to.pen = {sle32(q + 16), sle32(q + 20), sle32(q + 24), le32(q + 28)};
            to.textColour = le32(q + 32);
        };
        look(p + 28, h->selected);
        look(p + 64, h->deselected);
        const std::size_t textLength = le32(p + 100);
        std::size_t at = 0;
        // The four texts share the record's text bytes in this order. recordSize has already
        // checked that 104 plus the text length fits. A text with no zero byte leaves it and all
        // later texts empty.
        for (std::string* text : {&h->selected.fontName, &h->deselected.fontName, &h->displayText, &h->id})
            if (!readText(p + 104, textLength, at, *text))
                break;
        m_hotspots.push_back(std::move(h));
    });
}

void CQZMWalkPicture::GetAnnotationObjs(std::vector<CAnnotation>& list)
{
    if (!m_code)
        return;
    const std::uint8_t* start = m_code->data();
    const std::uint8_t* p = start;
    // This walk has no chain and no visit lambda, so that a start record can restart it.
    // `restarted` allows only one restart.
    bool restarted = false;
    std::size_t added = 0;
    for (;;) {
        const std::size_t n = left(p);
        if (n != 0 && *p == records::kEnd)
            return;
        if (n != 0 && *p == 0x00) {
            // A start record restarts the walk just after the stream's own start record, once; a
            // second one ends it.
            if (restarted)
                return;
            restarted = true;
            // The walk goes back to just after the stream's own 2-byte start record. If the stream
            // does not begin with one, it steps forward from the start by up to 2 bytes.
            p = start + (start[0] == 0x00 && m_code->size() >= 2 ? 2 : 0);
            if (p == start)
                p += std::min<std::size_t>(2, n);
            continue;
        }
        // Uses misfit 5. An unknown opcode or a record past the copy ends the walk and keeps the
        // annotations already added.
        const std::size_t size = step(p, n, RecordLevel::Flat, 5);
        if (size == 0)
            return;
        if (*p == records::kParameter && added < kMaxAnnotations) {
            const std::int16_t width = sbe16(p + 10), height = sbe16(p + 12);
            // A parameter with both width and height 0 is a point and gets no box.
            if (width != 0 || height != 0) {
                CAnnotation a;
                a.left = sx(sbe16(p + 6));
                a.top = sy(sbe16(p + 8));
                a.width = sx(width);
                a.height = sy(height);
                // Integer halving: a left of 10 with a width of 5 gives a centre of 12.
                a.centreX = a.left + a.width / 2;
                a.centreY = a.top + a.height / 2;
                list.push_back(std::move(a));
                ++added;
            }
        }
        p += size;
    }
}

// --- External image files ---

std::string CQZMWalkPicture::GetRegImagePath()
{
    try {
        // A missing value or a registry error gives an empty string, so LoacteImageFile then tries
        // no registry entries.
        if (auto value = registry::readString(HKEY_LOCAL_MACHINE, "Software\\Vantor\\WidgetSet", "Image Paths"))
            return *value;
    } catch (const std::exception&) {
    }
    return {};
}

std::string CQZMWalkPicture::LoacteImageFile(const std::string& name, const std::string& folder)
{
    std::string current;
    try {
        current = std::filesystem::current_path().string();
    } catch (const std::exception&) {
    }
    // If the current folder cannot be read, `current` is empty and the candidates begin with a
    // bare "\".
    if (const std::string c = current + "\\" + name; statusReadable(c))
        return c;
    // The value is split at ';'. Empty entries are skipped rather than becoming "\name".
    const CFieldListString entries(GetRegImagePath(), ';');
    for (const std::string& entry : entries.m_fields) {
        if (const std::string c = entry + "\\" + name; !entry.empty() && statusReadable(c))
            return c;
    }
    if (const std::string c = current + "\\" + folder + "\\" + name; statusReadable(c))
        return c;
    return {};
}

} // namespace vantor::viewer
