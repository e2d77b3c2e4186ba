// A device context's clip region, kept as the shapes that made it.
//
// A clip is a set of device pixels that may reach far beyond the device (a clip path 2^26 pixels
// across, a region record of rectangles scattered over 2^26 pixels); only its part on the device is
// ever drawn through, and only that part is built (clip_region.h), at the cost of the device's rows.
// Moving the clip (OffsetClipRgn) brings parts from outside the device in: so each state keeps the
// steps that made its clip (a shape, and the mode that joined it), and a moved clip is built again
// from them, within the device, the next time it is used.
//
// Rebuilding costs what building cost; a picture that moves a costly clip over and over pays that
// each time it draws after a move. So that this stays in proportion to what the picture's clips
// cost to make, the rebuilding that a context does may add up to a few times the building (and a
// floor), counted in the builder's steps (ClipWork); past that the clip is kept as its part on the
// device, which a move then carries without what lay outside. A clip of more steps than kMaxSteps is
// built once into one region: whole when its shapes lie within four times the device's area (or
// 2^22 pixels, for a small device such as a window on a zoomed picture), else its part on the
// device.
#pragma once

#include <QPainterPath>
#include <QPoint>
#include <QRect>
#include <QRegion>

#include <cstdint>
#include <memory>
#include <vector>

namespace vantor::gdi {

// What a context's clips have cost to build, and to build again after moves.
struct ClipWork {
    std::int64_t built = 0;
    std::int64_t rebuilt = 0;
    // Rebuilding may take this many times the building, plus the floor.
    static constexpr std::int64_t kRebuildFactor = 8;
    static constexpr std::int64_t kRebuildFloor = std::int64_t(1) << 28;
    bool mayRebuild(std::int64_t work) const { return rebuilt + work <= kRebuildFactor * built + kRebuildFloor; }
};

class DeviceClip {
public:
    static constexpr std::size_t kMaxSteps = 64;
    // A clip of more steps whose shapes lie within this many times the device's area, or within
    // kNearDeviceFloor pixels, is built whole over them.
    static constexpr std::int64_t kNearDevice = 4;
    static constexpr std::int64_t kNearDeviceFloor = std::int64_t(1) << 22;

    // A clip of one shape in device pixels: a region (kept whole), rectangles (united within the
    // device when built) or a path (filled under its own fill rule).
    static DeviceClip region(const QRegion& region, const QRect& device, ClipWork& work);
    static DeviceClip rects(std::vector<QRect> rects, const QRect& device, ClipWork& work);
    static DeviceClip path(const QPainterPath& path, const QRect& device, ClipWork& work);

    // Joins `other`'s shapes (a clip of one step, as made above) with RGN_AND, RGN_OR, RGN_XOR or
    // RGN_DIFF.
    void combine(int mode, const DeviceClip& other, const QRect& device, ClipWork& work);
    // Moves the clip by (dx, dy) device pixels; the moved region is built when next asked for.
    void offset(int dx, int dy);
    // The clip's pixels on the device.
    const QRegion& onDevice(const QRect& device, ClipWork& work) const;

    std::size_t steps() const { return m_steps.size(); }
    // The region as last built, which the clip holds (possibly shared with its copies).
    const QRegion& held() const { return m_onDevice; }

private:
    struct Piece;
    struct Step {
        int mode = 0;
        std::shared_ptr<const Piece> piece;
        QPoint shiftWhenMade; // the piece lies moved by m_shift - shiftWhenMade
    };

    DeviceClip() = default;
    static DeviceClip of(std::shared_ptr<Piece> piece, const QRect& device, ClipWork& work);
    static std::shared_ptr<Piece> regionPiece(const QRegion& region);
    // Builds the clip within the device from its steps, adding the steps that took to `work`.
    QRegion build(const QRect& device, std::int64_t& work) const;
    // What building the clip again costs, as its pieces cost when first built.
    std::int64_t rebuildCost() const;
    // Keeps only the clip's part on the device, as one step.
    void keepOnDevice() const;
    bool allOnDevice(const QRect& device) const;
    // Where the pixels of the clip's shapes can lie.
    QRect reachOfSteps() const;

    mutable std::vector<Step> m_steps;
    QPoint m_shift;
    mutable QRegion m_onDevice;
    mutable QPoint m_builtAt; // the shift m_onDevice was built at
    mutable QRect m_builtFor; // the device it was built within
};

} // namespace vantor::gdi
