#include "gdi/device_clip.h"

#include "gdi/clip_region.h"
#include "gdi/gdi_types.h"

#include <algorithm>
#include <optional>

namespace vantor::gdi {

namespace {

// Rectangles joined into one region, while they stay this few.
constexpr int kMostJoinedRects = 4096;

} // namespace

struct DeviceClip::Piece {
    enum Kind { kRegion, kRects, kPath };
    Kind kind = kRegion;
    QRegion region;
    std::vector<QRect> rects;
    QPainterPath path;
    QRectF extent;         // where its pixels can lie
    std::int64_t cost = 0; // the steps its first building took (clip_region.h)

    // Its pixels wherever they lie, when it is rectangles few enough to hold whole.
    std::optional<QRegion> whole() const
    {
        if (kind == kRegion)
            return region;
        if (kind == kRects && rects.size() <= std::size_t(kMostJoinedRects)) {
            // The rectangles lie within 2^26 pixels (as the context keeps them).
            constexpr int kFar = 1 << 27;
            return boundedRectsRegion(rects, QRect(QPoint(-kFar, -kFar), QPoint(kFar, kFar)));
        }
        return std::nullopt;
    }

    // Its part within the bounds; adds the steps that took to *work.
    QRegion within(const QRect& bounds, std::int64_t* work) const
    {
        switch (kind) {
        case kRegion: *work += region.rectCount() + 1; return region & bounds;
        case kRects: return boundedRectsRegion(rects, bounds, work);
        case kPath: return boundedPathRegion(path, bounds, work);
        }
        return {};
    }
};

namespace {

QRegion combined(const QRegion& a, const QRegion& b, int mode)
{
    switch (mode) {
    case RGN_AND: return a & b;
    case RGN_OR: return a | b;
    case RGN_XOR: return a ^ b;
    case RGN_DIFF: return a - b;
    default: return b;
    }
}

// Offsets add up within 2^28 pixels: any clip of the device's shapes (within 2^26) is then off every
// device, and the sums stay within int.
int boundedShift(std::int64_t v)
{
    constexpr std::int64_t kFarthestShift = std::int64_t(1) << 28;
    return int(std::clamp(v, -kFarthestShift, kFarthestShift));
}

} // namespace

DeviceClip DeviceClip::of(std::shared_ptr<Piece> piece, const QRect& device, ClipWork& work)
{
    DeviceClip clip;
    clip.m_onDevice = piece->within(device, &piece->cost);
    work.built += piece->cost;
    clip.m_builtFor = device;
    clip.m_steps.push_back({RGN_COPY, std::move(piece), {}});
    return clip;
}

std::shared_ptr<DeviceClip::Piece> DeviceClip::regionPiece(const QRegion& region)
{
    auto piece = std::make_shared<Piece>();
    piece->kind = Piece::kRegion;
    piece->region = region;
    piece->extent = region.boundingRect();
    piece->cost = region.rectCount() + 1;
    return piece;
}

DeviceClip DeviceClip::region(const QRegion& region, const QRect& device, ClipWork& work)
{
    auto piece = regionPiece(region);
    piece->cost = 0; // counted as it is built
    return of(std::move(piece), device, work);
}

DeviceClip DeviceClip::rects(std::vector<QRect> rects, const QRect& device, ClipWork& work)
{
    auto piece = std::make_shared<Piece>();
    piece->kind = Piece::kRects;
    std::erase_if(rects, [](const QRect& r) { return r.isEmpty(); });
    QRect extent;
    for (const QRect& r : rects)
        extent |= r;
    piece->extent = extent;
    piece->rects = std::move(rects);
    return of(std::move(piece), device, work);
}

DeviceClip DeviceClip::path(const QPainterPath& path, const QRect& device, ClipWork& work)
{
    auto piece = std::make_shared<Piece>();
    piece->kind = Piece::kPath;
    piece->path = path;
    // A pixel whose point lies within a pixel of the shape may be inside it.
    piece->extent = path.controlPointRect().adjusted(-1, -1, 1, 1);
    return of(std::move(piece), device, work);
}

void DeviceClip::combine(int mode, const DeviceClip& other, const QRect& device, ClipWork& work)
{
    const QRegion current = onDevice(device, work);
    m_onDevice = combined(current, other.m_onDevice, mode);
    // Rectangles join whole while they stay few: clips of rectangles (intersected, excluded or
    // selected one by one) keep everything, in one step. So do rectangles joined one after another
    // in one mode to a clip of other shapes (a clip path, then rectangles added one by one):
    // (X - A) - B is X - (A | B), and each other mode is its own join.
    const Step& last = m_steps.back();
    const bool first = m_steps.size() == 1;
    if (other.m_steps.size() == 1 && (first || last.mode == mode)) {
        const std::optional<QRegion> lastRegion = last.piece->whole(),
                                     nextRegion = other.m_steps.front().piece->whole();
        if (lastRegion && nextRegion) {
            const int join = first ? mode : (mode == RGN_DIFF ? RGN_OR : mode);
            const QRegion joined = combined(lastRegion->translated(m_shift - last.shiftWhenMade), *nextRegion, join);
            if (joined.rectCount() <= kMostJoinedRects) {
                m_steps.back() = Step{first ? RGN_COPY : mode, regionPiece(joined), m_shift};
                return;
            }
        }
    }
    for (const Step& step : other.m_steps)
        m_steps.push_back({mode, step.piece, m_shift});
    // A clip wholly on the device is its part there, whatever moves it later: one step will do.
    if (allOnDevice(device)) {
        keepOnDevice();
    } else if (m_steps.size() > kMaxSteps) {
        // Too many steps to build again at each move: a clip whose shapes lie within four times
        // the device's area (or 2^22 pixels) is built whole, once, over their reach (a region of at
        // most a rectangle every other pixel there, 16 bytes each: a few times the memory of the
        // device's pixels, 32 MB at most for a small device); one reaching farther keeps its part
        // on the device.
        const QRect reach = reachOfSteps();
        if (std::int64_t(reach.width()) * reach.height() <=
            std::max(kNearDevice * std::int64_t(device.width()) * device.height(), kNearDeviceFloor)) {
            m_steps.assign(1, Step{RGN_COPY, regionPiece(build(reach, work.built)), m_shift});
        } else {
            keepOnDevice();
        }
    }
}

void DeviceClip::offset(int dx, int dy)
{
    m_shift = QPoint(boundedShift(std::int64_t(m_shift.x()) + dx), boundedShift(std::int64_t(m_shift.y()) + dy));
}

const QRegion& DeviceClip::onDevice(const QRect& device, ClipWork& work) const
{
    if (m_builtAt == m_shift && m_builtFor == device)
        return m_onDevice;
    if (work.mayRebuild(rebuildCost())) {
        m_onDevice = QRegion(); // held once: the region may hold millions of rectangles
        m_onDevice = build(device, work.rebuilt);
    } else {
        m_onDevice = m_onDevice.translated(m_shift - m_builtAt) & device;
        m_builtAt = m_shift;
        keepOnDevice();
    }
    m_builtAt = m_shift;
    m_builtFor = device;
    return m_onDevice;
}

QRegion DeviceClip::build(const QRect& device, std::int64_t& work) const
{
    QRegion region;
    for (const Step& step : m_steps) {
        const QPoint moved = m_shift - step.shiftWhenMade;
        const QRegion part = step.piece->within(device.translated(-moved), &work).translated(moved);
        region = step.mode == RGN_COPY ? part : combined(region, part, step.mode);
    }
    return region;
}

std::int64_t DeviceClip::rebuildCost() const
{
    std::int64_t cost = 0;
    for (const Step& step : m_steps)
        cost += step.piece->cost;
    return cost;
}

void DeviceClip::keepOnDevice() const
{
    m_steps.assign(1, Step{RGN_COPY, regionPiece(m_onDevice), m_builtAt});
}

QRect DeviceClip::reachOfSteps() const
{
    QRectF reach;
    for (const Step& step : m_steps)
        reach |= step.piece->extent.translated(m_shift - step.shiftWhenMade);
    return reach.toAlignedRect();
}

bool DeviceClip::allOnDevice(const QRect& device) const
{
    const QRectF within(device);
    return std::all_of(m_steps.begin(), m_steps.end(), [&](const Step& step) {
        const QRectF extent = step.piece->extent.translated(m_shift - step.shiftWhenMade);
        return extent.isEmpty() || within.contains(extent);
    });
}

} // namespace vantor::gdi
