/*
 * Turns a compiled module's code area into a picture: sub-pictures (EMF, TIFF, nested modules,
 * placeholders), annotation boxes from parameter records, hotspots, an item count and an overall
 * position. Decode holds the code span only while DecodeQZM walks the main stream. An extended
 * record hands its body to DecodeNTQZM, and a call record re-enters DecodeQZM at its target with
 * the call's point added as an offset. Each walk narrows m_end to its own stream or block and
 * restores it on return. Loops are stopped by m_callChain, which holds the call targets in
 * progress, and by t_openModules, which holds the module files being opened on this thread.
 */
#include "viewer/qzm_picture.h"

#include "viewer/picture_records.h"

#include "base/format.h"
#include "base/text.h"
#include "gdi/dc.h"
#include "gdi/metafile/rtemf.h"
#include "path/path.h"
#include "trevane/qzm.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

namespace vantor::viewer {

using records::be16;
using records::be32;
using records::le16;
using records::le32;
using records::sbe16;
using records::sle32;

namespace {

// Coordinates from records are kept within this many pixels, so that sums, widths and offsets of
// damaged records cannot overflow.
constexpr double kCoordinateLimit = double(1 << 26);

// Tenths of a millimetre are divided by the tenths per pixel and truncated toward zero. For
// example, 125 tenths at a factor of 2.5 gives 50 pixels, and -7 at 2 gives -3.5, which truncates
// to -3. The result is then clamped to the limit above.
int toPixels(double tenths, float factor)
{
    const double v = std::trunc(tenths / double(factor));
    return int(std::clamp(v, -kCoordinateLimit, kCoordinateLimit));
}

// The zero-terminated text at `p` within `n` bytes; `next` gets the position after its terminator.
// False when no terminator comes within the bytes.
bool terminatedText(const std::uint8_t* p, std::size_t n, std::string& text, std::size_t& next)
{
    // memchr searches only the n bytes, so the search never runs past the record. For "ab\0", text
    // becomes "ab" and next becomes 3, which counts the terminator.
    const auto* end = static_cast<const std::uint8_t*>(std::memchr(p, 0, n));
    if (!end)
        return false;
    text.assign(reinterpret_cast<const char*>(p), std::size_t(end - p));
    next = std::size_t(end - p) + 1;
    return true;
}

bool isSeparator(char c)
{
    return c == '\\' || c == '/';
}

// A name from picture data that may name a file: one component, no drive, no "." or "..".
bool safeFileName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    // Rejecting separators and ':' keeps the name to a single component in the folder it is looked
    // up in.
    return std::none_of(name.begin(), name.end(), [](char c) { return isSeparator(c) || c == ':'; });
}

// A sub-folder from picture data: relative components, none of them "..".
bool safeSubFolder(const std::string& sub)
{
    // An empty sub-folder is accepted and means that no sub-folder is given.
    if (sub.empty())
        return true;
    // A leading separator (an absolute path) or any ':' (a drive or stream name) is refused before
    // the components are checked for "..".
    if (isSeparator(sub.front()) || sub.find(':') != std::string::npos)
        return false;
    for (const std::string& part : pathComponents(sub))
        if (part == "..")
            return false;
    return true;
}

// Module files being decoded on this thread (native paths), to stop pictures naming each other.
thread_local std::vector<std::string> t_openModules;

// Gives each module one spelling, so the same file reached through different paths compares equal
// in t_openModules. It falls back to the native path on a filesystem error, and to the path as
// given if mapping throws.
std::string moduleKey(const std::string& path)
{
    try {
        std::error_code ec;
        const auto native = nativePath(path);
        const auto canonical = std::filesystem::weakly_canonical(native, ec);
        return (ec ? native : canonical).string();
    } catch (const std::exception&) {
        return path;
    }
}

} // namespace

// --- Construction and positions ---

CQZM_picture::CQZM_picture(std::span<const std::uint8_t> code)
{
    m_type = PIC_QZM;
    // The code address is kept as an integer in m_image. A null span decodes nothing and leaves
    // the picture empty.
    m_image = reinterpret_cast<std::intptr_t>(code.data());
    if (code.data())
        Decode(code);
}

CQZM_picture::CQZM_picture(const std::string& fileName, const gdi::Rect&)
{
    m_type = PIC_QZM;
    const std::string key = moduleKey(fileName);
    // At the depth limit, or when this module is already being decoded on this thread, the picture
    // stays empty and no error is set.
    if (t_openModules.size() >= std::size_t(kMaxModuleDepth) ||
        std::find(t_openModules.begin(), t_openModules.end(), key) != t_openModules.end())
        return;
    // The run-time library opens native paths; a path from data (a drive letter, "\") is mapped
    // first. A name that does not map is handed on as it stands for its "QzmInclude" search.
    std::string native = fileName;
    // nativePath may throw. The name is then passed on unchanged, as the comment above describes.
    try {
        native = nativePath(fileName).string();
    } catch (const std::exception&) {
    }
    QzmModule* module = nullptr;
    // A nonzero status or a null module returns an empty picture.
    if (QZM_OpenModule(&module, native.c_str()) != 0 || !module)
        return;
    const std::uint8_t* code = QZM_CodeAddress(module);
    m_image = reinterpret_cast<std::intptr_t>(code);
    if (code) {
        // The key is listed only while this module decodes, so modules it names can see it and
        // refuse to reopen it.
        t_openModules.push_back(key);
        Decode({code, QZM_CodeSize(module)});
        t_openModules.pop_back();
    }
    // Closing comes after Decode because the code span points into the open module.
    QZM_CloseModule(module, 0, 1);
}

void CQZM_picture::Decode(std::span<const std::uint8_t> code)
{
    // m_code is valid only during this call. m_end and the call chain are reset afterwards so that
    // a later Decode starts clean.
    m_code = code;
    DecodeQZM(nullptr, {0, 0});
    m_code = {};
    m_end = nullptr;
    m_callChain.clear();
}

gdi::Rect CQZM_picture::RecordRect(double x, double y, double width, double height, gdi::Point offset) const
{
    // Each edge is converted and truncated separately, so the width in pixels is the difference of
    // two truncated edges. For example, x=19 and width=2 at factor 10 give left 1 and right
    // trunc(2.1)=2.
    return gdi::Rect{toPixels(x, m_scale.horizontal), toPixels(y, m_scale.vertical),
                     toPixels(x + width, m_scale.horizontal), toPixels(y + height, m_scale.vertical)}
        .offset(offset.x, offset.y);
}

// An empty rectangle is ignored, and the first non-empty one replaces the position instead of
// being unioned with it.
void CQZM_picture::UnionPosition(const gdi::Rect& r)
{
    // UnionRect: an empty rectangle adds nothing.
    if (r.isEmpty())
        return;
    if (m_position.isEmpty()) {
        m_position = r;
        return;
    }
    m_position = {std::min(m_position.left, r.left), std::min(m_position.top, r.top),
                  std::max(m_position.right, r.right), std::max(m_position.bottom, r.bottom)};
}

void CQZM_picture::SpanPosition(const gdi::Rect& r)
{
    // Unlike UnionPosition, this normalizes both rectangles and always merges them. A rectangle
    // with swapped edges, or one of zero size, still widens the position.
    const gdi::Rect a = m_position.normalized(), b = r.normalized();
    m_position = {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                  std::max(a.bottom, b.bottom)};
}

bool CQZM_picture::AddSubPicture(std::unique_ptr<CPicture> picture)
{
    // Once the cap is reached, the picture is refused and destroyed when its unique_ptr goes out
    // of scope.
    if (m_subPictures.size() >= kMaxSubPictures)
        return false;
    m_subPictures.push_back(std::move(picture));
    return true;
}

// --- Decoding streams, blocks and calls ---

int CQZM_picture::DecodeQZM(const std::uint8_t* start, gdi::Point offset)
{
    // A null start means the start of the code. An empty code area fails without setting an error.
    if (!start)
        start = m_code.data();
    if (!start || m_code.empty())
        return -1;
    // The guard puts m_end back on every return. When a call inside a block jumps here, its target
    // is bounded by the whole code area, and the caller's block bound comes back afterwards.
    const std::uint8_t* const savedEnd = m_end;
    m_end = m_code.data() + m_code.size();
    struct Restore {
        const std::uint8_t*& end;
        const std::uint8_t* saved;
        ~Restore() { end = saved; }
    } restore{m_end, savedEnd};

    const std::uint8_t* p = start;
    for (;;) {
        const std::size_t left = Left(p);
        if (left == 0) {
            SetError(kErrorInvalidOpcode); // the stream ends without its end record
            return -1;
        }
        const std::uint8_t op = *p;
        // m_itemCount is never reset here, so a nested call also returns the running total for the
        // whole picture.
        if (op == records::kEnd)
            return m_itemCount;
        int size = 0;
        switch (op) {
        // These are records whose size is fixed. fixedMainSize gives 0 for any of them without a
        // fixed size, and the size < 1 check below then rejects it.
        case 0x00:
        case 0x01:
        case 0x02:
        case 0x03:
        case 0x04:
        case 0x06:
        case 0x07:
        case 0x09:
        case 0x0A:
        case 0x0D:
        case 0x0E:
        case 0x0F:
        case 0x10:
        case 0x11: {
            size = int(records::fixedMainSize(op));
            if (std::size_t(size) > left) {
                SetError(kErrorInvalidOpcode);
                return -1;
            }
            // Only these opcodes count as drawn items. Nops and the other fixed records are
            // skipped without counting.
            if ((op >= 0x01 && op <= 0x04) || op == 0x06 || op == 0x07)
                ++m_itemCount;
            break;
        }
        case records::kCall: size = DecodeQZP_Call(p, offset); break;
        case records::kParameter:
            size = DecodeQZP_Parameter(p, offset);
            if (size > 0)
                ++m_itemCount;
            break;
        case records::kEmf:
        case records::kTiff:
            size = op == records::kEmf ? DecodeQZP_EMF(p, offset) : DecodeQZP_TIFF(p, offset);
            if (size > 0)
                ++m_itemCount;
            break;
        case records::kExtended: {
            // The 24-byte extended header holds a big-endian version at 2, which must be 2, and a
            // big-endian body length at 20.
            if (left < 24) {
                SetError(kErrorInvalidOpcode);
                return -1;
            }
            if (be16(p + 2) != 2) {
                SetError(kErrorBlockVersion);
                return -1;
            }
            const std::uint64_t length = be32(p + 20);
            if (length > left - 24 || DecodeNTQZM(p, offset) < 0) {
                SetError(kErrorBlockFailed);
                return -1;
            }
            // The walk resumes after the header and the stated body length, whatever the block
            // decoder found inside. For example, a length of 40 advances 64 bytes.
            size = int(24 + length);
            break;
        }
        default: // 0x0C, 0x12 and 0x16 upwards
            SetError(kErrorInvalidOpcode);
            return -1;
        }
        // A record decoder returns -1 (or a non-positive size) when its record does not fit, and
        // that ends the whole walk.
        if (size < 1) {
            SetError(kErrorInvalidOpcode); // a record that runs past the code area
            return -1;
        }
        p += size;
    }
}

int CQZM_picture::DecodeNTQZM(const std::uint8_t* header, gdi::Point offset)
{
    // The header is checked again here so that this function does not depend on its caller's
    // checks.
    if (!header || Left(header) < 24)
        return -1;
    const std::uint64_t length = be32(header + 20);
    if (length > Left(header) - 24)
        return -1;
    const std::uint8_t* const savedEnd = m_end;
    // Records in the block are bounded by the block's end, not by the end of the code area.
    m_end = header + 24 + length;
    struct Restore {
        const std::uint8_t*& end;
        const std::uint8_t* saved;
        ~Restore() { end = saved; }
    } restore{m_end, savedEnd};

    const std::uint8_t* p = header + 24;
    for (;;) {
        const std::size_t left = Left(p);
        if (left == 0) {
            SetError(kErrorInvalidBlockOpcode); // the block ends without its end record
            return -1;
        }
        const std::uint8_t op = *p;
        int size = -1;
        switch (op) {
        // Reaching the block end returns 0, not the item count. Callers test only for a negative
        // result.
        case records::kBlockEnd: return 0;
        case records::kCall: size = DecodeQZP_Call(p, offset); break;
        case records::kParameter:
            size = DecodeQZP_Parameter(p, offset);
            if (size > 0)
                ++m_itemCount;
            break;
        case records::kExtended:
            // A nested extended header is only stepped over (24 bytes), and its body is not
            // entered. The version is checked only when all 24 bytes are present.
            if (left >= 24 && be16(p + 2) != 2) {
                SetError(kErrorBlockVersion);
                return -1;
            }
            size = left >= 24 ? 24 : -1;
            break;
        case records::kBlockEmf:
        case records::kBlockTiff:
        case records::kExternalImage:
        case records::kHotspot:
            size = op == records::kBlockEmf    ? DecodeNT_QZP_EMF(p, offset)
                   : op == records::kBlockTiff ? DecodeNT_QZP_TIFF(p, offset)
                   : op == records::kHotspot   ? DecodeNT_QZP_Hotspots(p, offset)
                                               : DecodeNT_QZP_EXTERNAL_IMAGE(p, offset);
            if (size > 0)
                ++m_itemCount;
            break;
        default: SetError(kErrorInvalidBlockOpcode); return -1;
        }
        if (size < 1) {
            SetError(kErrorInvalidBlockOpcode); // a record that runs past its block
            return -1;
        }
        p += size;
    }
}

int CQZM_picture::DecodeQZP_Call(const std::uint8_t* r, gdi::Point offset)
{
    if (Left(r) < 10)
        return -1;
    const int x = offset.x + toPixels(sbe16(r + 2), m_scale.horizontal);
    const int y = offset.y + toPixels(sbe16(r + 4), m_scale.vertical);
    // A call record is 10 bytes: big-endian dx at 2 and dy at 4, and a signed offset at 6 measured
    // from that field. For example, a call at offset 100 with a field of 40 targets offset 146. A
    // field of 0, or a target without 10 readable bytes, becomes a WID_PIC_13 placeholder.
    const std::int32_t field = std::int32_t(be32(r + 6));
    const std::int64_t target = std::int64_t(r - m_code.data()) + 6 + field;
    const bool readable = field != 0 && target >= 0 && std::uint64_t(target) + 10 <= m_code.size();
    if (!readable) {
        AddCallPlaceholder(x, y, "WID_PIC_13");
        return 10;
    }
    const std::uint8_t* t = m_code.data() + target;
    // A target at the code start, a target already in the chain, or a chain at the depth limit
    // becomes a WID_PIC_14 placeholder instead of recursing.
    if (t == m_code.data() || int(m_callChain.size()) >= kMaxCallDepth ||
        std::find(m_callChain.begin(), m_callChain.end(), t) != m_callChain.end()) {
        AddCallPlaceholder(x, y, "WID_PIC_14");
        return 10;
    }
    m_callChain.push_back(t);
    // The callee's result is ignored, so a damaged callee sets its error but the caller still
    // consumes its 10 bytes and continues. The offset accumulates through nested calls because x
    // and y already include it.
    DecodeQZM(t, {x, y});
    m_callChain.pop_back();
    return 10;
}

// --- Parameters ---

void CQZM_picture::ParameterPosition(std::span<const std::uint8_t> r, int* left, int* top, int* width, int* height)
{
    // This uses the screen's tenths per pixel rather than the picture's m_scale. A record that is
    // too short, or that is not a parameter, yields zeros, and null output pointers are skipped.
    int l = 0, t = 0, w = 0, h = 0;
    if (r.size() >= 14 && r[0] == records::kParameter) {
        const PictureScale s = screenTenthsPerPixel();
        l = toPixels(sbe16(&r[6]), s.horizontal);
        t = toPixels(sbe16(&r[8]), s.vertical);
        w = toPixels(sbe16(&r[10]), s.horizontal);
        h = toPixels(sbe16(&r[12]), s.vertical);
    }
    if (left)
        *left = l;
    if (top)
        *top = t;
    if (width)
        *width = w;
    if (height)
        *height = h;
}

int CQZM_picture::ParameterType(std::span<const std::uint8_t> r)
{
    // The result is -1 for a short record or a record of another type; otherwise it is the stored
    // short, sign-extended.
    if (r.size() < 4 || (r[0] != records::kParameter && r[0] != records::kShortParameter))
        return -1;
    return std::int16_t(le16(&r[2]));
}

int CQZM_picture::ParameterData(std::span<const std::uint8_t> r)
{
    // For a record of the wrong kind the result is 0, which cannot be told apart from stored data
    // of 0.
    if (r.size() < 6 || (r[0] != records::kParameter && r[0] != records::kShortParameter))
        return 0;
    return sbe16(&r[4]);
}

int CQZM_picture::DecodeQZP_Parameter(const std::uint8_t* r, gdi::Point offset)
{
    // A parameter record is 18 bytes, with its box stored as big-endian tenths at 6, 8, 10 and 12.
    if (Left(r) < 18)
        return -1;
    int l = toPixels(sbe16(r + 6), m_scale.horizontal), t = toPixels(sbe16(r + 8), m_scale.vertical);
    const int w = toPixels(sbe16(r + 10), m_scale.horizontal), h = toPixels(sbe16(r + 12), m_scale.vertical);
    l += offset.x;
    t += offset.y;
    // Annotations stop at the cap, but the position below is still widened. The centre uses
    // integer halves, so a width of 5 puts centreX at l+2.
    if (m_annotations.size() < kMaxAnnotations) {
        CAnnotation a;
        a.left = l;
        a.top = t;
        a.width = w;
        a.height = h;
        a.centreX = l + w / 2;
        a.centreY = t + h / 2;
        m_annotations.push_back(std::move(a));
    }
    // SpanPosition is used instead of UnionPosition so that zero-size parameter points still
    // extend the picture.
    SpanPosition({l, t, l + w, t + h});
    return 18;
}

const std::uint8_t* CQZM_picture::DrawParameter(gdi::Dc& dc, const std::uint8_t* record, int x, int y) const
{
    // The outline is drawn only in parameter test mode. A zero-size point is grown by one pixel on
    // each side so that it shows. In every mode the caller steps over the 18 bytes.
    if (m_paramTest == 1) {
        int l = 0, t = 0, w = 0, h = 0;
        ParameterPosition({record, 18}, &l, &t, &w, &h);
        gdi::Rect r = gdi::Rect{l, t, l + w, t + h}.offset(x, y);
        if (w == 0 && h == 0)
            r = {r.left - 1, r.top - 1, r.right + 1, r.bottom + 1};
        const gdi::Pen old = dc.selectPen(gdi::Pen{gdi::PS_SOLID, 1, gdi::rgb(255, 0, 0)});
        dc.rectangle(r.left, r.top, r.right, r.bottom);
        dc.selectPen(old);
    }
    return record + 18;
}

// --- Embedded and external images ---

// The four embedded-picture records differ only in their layout (readEmbeddedPicture) and in
// which picture they add.
int CQZM_picture::DecodeQZP_EMF(const std::uint8_t* r, gdi::Point offset)
{
    return decodeEmbedded(r, offset, false, false);
}
int CQZM_picture::DecodeQZP_TIFF(const std::uint8_t* r, gdi::Point offset)
{
    return decodeEmbedded(r, offset, false, true);
}
int CQZM_picture::DecodeNT_QZP_EMF(const std::uint8_t* r, gdi::Point offset)
{
    return decodeEmbedded(r, offset, true, false);
}
int CQZM_picture::DecodeNT_QZP_TIFF(const std::uint8_t* r, gdi::Point offset)
{
    return decodeEmbedded(r, offset, true, true);
}

int CQZM_picture::decodeEmbedded(const std::uint8_t* r, gdi::Point offset, bool extended, bool tiff)
{
    // The head must fit first, and then the stated data length is checked against what is left
    // after the head.
    if (Left(r) < (extended ? records::kBlockEmbeddedHead : records::kEmbeddedHead))
        return -1;
    const records::EmbeddedPicture picture = records::readEmbeddedPicture(r, extended);
    if (picture.length > Left(r) - picture.head)
        return -1;
    const gdi::Rect rect = RecordRect(picture.x, picture.y, picture.width, picture.height, offset);
    if (tiff) {
        // The extended form always gives the picture the TIFF's palette, the main-stream form only
        // when it has none yet.
        DecodeEmbeddedTiff(picture.data, picture.length, rect, extended);
    } else {
        // The position is unioned even when the sub-picture cap is reached. The data is copied
        // into a vector to build the metafile.
        UnionPosition(rect);
        if (m_subPictures.size() < kMaxSubPictures)
            AddSubPicture(std::make_unique<CEMF_picture>(
                gdi::Metafile::fromBytes(std::vector<std::uint8_t>(picture.data, picture.data + picture.length)),
                rect));
    }
    // The size consumed is the head plus the data. For example, a main-stream EMF with 100 data
    // bytes advances 113.
    return int(picture.head + picture.length);
}

int CQZM_picture::DecodeEmbeddedTiff(const std::uint8_t* data, std::size_t length, const gdi::Rect& rect,
                                     bool alwaysPalette)
{
    // The position grows even when the cap refuses the TIFF, and the result is always 0.
    UnionPosition(rect);
    if (m_subPictures.size() >= kMaxSubPictures)
        return 0;
    auto tiff = std::make_unique<CTIFF_picture>(std::span<const std::uint8_t>(data, length), rect);
    if (alwaysPalette || !m_palette)
        m_palette = tiff->GetPalette();
    AddSubPicture(std::move(tiff));
    return 0;
}

void CQZM_picture::AddCallPlaceholder(int x, int y, const std::string& text)
{
    // The placeholder is an error icon with the text 32 pixels to its right, on a fixed 100 by 100
    // box at the call point. If the recorder has no dc, the placeholder is still added, without
    // content.
    if (m_subPictures.size() >= kMaxSubPictures)
        return;
    gdi::CRTEMF recorder;
    if (gdi::Dc* dc = recorder.dc()) {
        dc->drawErrorIcon(x, y);
        dc->setTextAlign(gdi::TA_LEFT | gdi::TA_TOP);
        dc->textOut(x + 32, y, QString::fromStdString(text));
    }
    auto picture = std::make_unique<CEMF_picture>(recorder.GetPicture(), gdi::Rect{x, y, x + 100, y + 100});
    picture->setPlaceholderText(text);
    AddSubPicture(std::move(picture));
}

void CQZM_picture::AddExternalPlaceholder(const gdi::Rect& rect, const std::string& text)
{
    if (m_subPictures.size() >= kMaxSubPictures)
        return;
    // The icon and text are centred on the whole current position, not on the record's rectangle;
    // only the rectangle's outline is drawn.
    const int w = m_position.width(), h = m_position.height();
    gdi::CRTEMF recorder;
    if (gdi::Dc* dc = recorder.dc()) {
        dc->rectangle(rect.left, rect.top, rect.right, rect.bottom);
        dc->drawErrorIcon(w / 2 - 16, h / 2 - 42);
        dc->setTextAlign(gdi::TA_CENTER | gdi::TA_TOP);
        dc->textOut(w / 2, h / 2 + 10, QString::fromStdString(text));
    }
    // The placeholder covers m_position, so it uses the position as it stands when the placeholder
    // is made.
    auto picture = std::make_unique<CEMF_picture>(recorder.GetPicture(), m_position);
    picture->setPlaceholderText(text);
    AddSubPicture(std::move(picture));
}

void CQZM_picture::AddExternalImage(const std::string& name, const std::string& sub, const gdi::Rect& rect)
{
    // A refused name is shown as it stands in the placeholder and is never looked up.
    if (!safeFileName(name) || !safeSubFolder(sub)) {
        AddExternalPlaceholder(rect, name);
        return;
    }
    std::string located = LocateImageFile(name, sub);
    // When no file is located, the name as given is tried.
    if (located.empty())
        located = name;
    if (!pathExists(located)) {
        AddExternalPlaceholder(rect, located);
        return;
    }
    // The type is chosen by a substring anywhere in the upper-cased path, tested in this order.
    // For example, "A.EMF.TIF" is taken as an EMF.
    const std::string upper = toUpperAscii(located);
    const auto has = [&upper](const char* part) { return upper.find(part) != std::string::npos; };
    if (has(".WMF") || has(".EMF")) {
        AddSubPicture(std::make_unique<CEMF_picture>(located, rect));
    } else if (has(".TIF")) {
        auto tiff = std::make_unique<CTIFF_picture>(located, rect);
        if (!m_palette)
            m_palette = tiff->GetPalette();
        AddSubPicture(std::move(tiff));
    } else if (has(".QZM")) {
        const std::string key = moduleKey(located);
        // This is the same loop and depth check as in the constructor, repeated here so that a
        // refused module shows a WID_PIC_14 placeholder instead of an empty picture.
        if (t_openModules.size() >= std::size_t(kMaxModuleDepth) ||
            std::find(t_openModules.begin(), t_openModules.end(), key) != t_openModules.end()) {
            AddExternalPlaceholder(rect, "WID_PIC_14");
            return;
        }
        AddSubPicture(std::make_unique<CQZM_picture>(located, rect));
    } else {
        AddExternalPlaceholder(rect, formatText("File type not supported(%s)", {located}));
    }
}

int CQZM_picture::DecodeNT_QZP_EXTERNAL_IMAGE(const std::uint8_t* r, gdi::Point offset)
{
    if (Left(r) < 24)
        return -1;
    // The record has a 24-byte head with little-endian box longs at 4 to 16, followed by n bytes
    // of names.
    const std::uint64_t n = le32(r + 20);
    if (n > Left(r) - 24)
        return -1;
    const int left = toPixels(sle32(r + 4), m_scale.horizontal);
    const int top = toPixels(sle32(r + 8), m_scale.vertical);
    // The far edges add the width's fraction to the truncated near edge.
    const int right = int(std::clamp(std::trunc(double(left) + double(sle32(r + 12)) / m_scale.horizontal),
                                     -kCoordinateLimit, kCoordinateLimit));
    const int bottom = int(std::clamp(std::trunc(double(top) + double(sle32(r + 16)) / m_scale.vertical),
                                      -kCoordinateLimit, kCoordinateLimit));
    const gdi::Rect rect = gdi::Rect{left, top, right, bottom}.offset(offset.x, offset.y);
    // The position is widened before the names are checked, so refused or missing images still
    // count toward it.
    SpanPosition(rect);

    std::string name, sub;
    std::size_t used = 0, more = 0;
    const bool named = terminatedText(r + 24, n, name, used);
    // The sub-folder is read only if bytes remain after the name. Without a terminator it stays
    // empty.
    if (named && used < n)
        terminatedText(r + 24 + used, n - used, sub, more);
    if (!named) {
        // A name without its terminator is refused; the placeholder shows what there is of it.
        name.assign(reinterpret_cast<const char*>(r + 24), std::size_t(std::min<std::uint64_t>(n, 260)));
        AddExternalPlaceholder(rect, name);
        return int(24 + n);
    }
    // At the cap the image is skipped, but the record is still consumed.
    if (m_subPictures.size() < kMaxSubPictures)
        AddExternalImage(name, sub, rect);
    return int(24 + n);
}

// --- Hotspots and annotations ---

int CQZM_picture::DecodeNT_QZP_Hotspots(const std::uint8_t* r, gdi::Point offset)
{
    // The fixed head is 104 bytes, with the length of the texts stored little-endian at 100.
    if (Left(r) < 104)
        return -1;
    const std::uint64_t n = le32(r + 100);
    if (n > Left(r) - 104)
        return -1;
    // Once the hotspot cap is reached, further records are consumed without adding a hotspot.
    if (m_hotspots.size() >= kMaxHotspots)
        return int(104 + n);
    auto h = std::make_unique<CHotspot>();
    h->subId = std::int16_t(r[1]);
    h->type = le32(r + 4);
    h->shape = le32(r + 8);
    // The record stores top before left, and the arguments are reordered for RecordRect.
    const double top = sle32(r + 12), left = sle32(r + 16), height = sle32(r + 20), width = sle32(r + 24);
    h->rect = RecordRect(left, top, width, height, offset);
    // Each look takes 36 bytes, at 28 and at 64, which ends at the length field at 100. Only the
    // text size is scaled to pixels; pen widths are kept as stored.
    const auto look = [this](const std::uint8_t* p, HotspotLook& to) {
        to.textStyle = std::int16_t(le16(p));
        to.brush = {sle32(p + 2), le32(p + 6), sle32(p + 10)};
        to.textSize = std::int16_t(toPixels(std::int16_t(le16(p + 14)), m_scale.vertical));
        to.pen = {sle32(p + 16), sle32(p + 20), sle32(p + 24), le32(p + 28)};
        to.textColour = le32(p + 32);
    };
    look(r + 28, h->selected);
    look(r + 64, h->deselected);
    std::string* texts[] = {&h->selected.fontName, &h->deselected.fontName, &h->displayText, &h->id};
    std::size_t at = 0;
    // The four texts are read in order. The first one without a terminator stops the loop, and it
    // and the texts after it stay as constructed.
    for (std::string* text : texts) {
        std::size_t used = 0;
        if (at >= n || !terminatedText(r + 104 + at, n - at, *text, used))
            break;
        at += used;
    }
    m_hotspots.push_back(std::move(h));
    return int(104 + n);
}

void CQZM_picture::GetAnnotationObjs(std::vector<CAnnotation>& list) const
{
    // Only point annotations are collected here, and nested modules are not searched.
    // GetAnnotationBoxes below collects the non-point annotations and recurses into nested
    // modules.
    for (const CAnnotation& a : m_annotations)
        if (a.isPoint())
            list.push_back(a);
}

void CQZM_picture::GetAnnotationBoxes(std::vector<CAnnotation>& list) const
{
    for (const CAnnotation& a : m_annotations)
        if (!a.isPoint())
            list.push_back(a);
    for (const auto& sub : m_subPictures)
        if (const auto* module = dynamic_cast<const CQZM_picture*>(sub.get()))
            module->GetAnnotationBoxes(list);
}

} // namespace vantor::viewer
