#include "gdi/raster_clip_parts.h"

#include <algorithm>

namespace vantor::gdi {

std::int64_t rasterClipSpans(const QRegion& region)
{
    // One rectangle is clipped to as a rectangle, without a table of its own.
    const int rects = region.rectCount();
    return rects <= 1 ? 0 : std::int64_t(region.boundingRect().height()) * rects;
}

std::vector<QRegion> rasterClipParts(const QRegion& region, std::int64_t budget)
{
    if (rasterClipSpans(region) <= budget)
        return {region};
    budget = std::max<std::int64_t>(budget, 1);
    std::vector<QRegion> parts;
    std::vector<QRect> part;
    int partTop = 0;
    const auto flush = [&] {
        if (part.empty())
            return;
        QRegion r;
        r.setRects(part.data(), int(part.size()));
        parts.push_back(std::move(r));
        part.clear();
    };
    // QRegion keeps its rectangles in bands: rows of one top and height, sorted by x.
    const QRect* const end = region.end();
    for (const QRect* band = region.begin(); band != end;) {
        const QRect* bandEnd = band;
        while (bandEnd != end && bandEnd->top() == band->top())
            ++bandEnd;
        const std::int64_t count = bandEnd - band;
        const int top = band->top(), height = band->height();
        // A band whose rows alone exceed the budget goes in pieces of rows (at least one row each).
        const int piece = int(std::clamp<std::int64_t>(budget / count, 1, height));
        for (int y = top; y < top + height; y += piece) {
            const int rows = std::min(piece, top + height - y);
            if (!part.empty() && std::int64_t(y + rows - partTop) * std::int64_t(part.size() + count) > budget)
                flush();
            if (part.empty())
                partTop = y;
            for (const QRect* r = band; r != bandEnd; ++r)
                part.emplace_back(r->left(), y, r->width(), rows);
        }
        band = bandEnd;
    }
    flush();
    return parts;
}

} // namespace vantor::gdi
