// Rows of spans gathered into bands of equal rows, each band's spans one rectangle: the form QRegion
// keeps (sorted by y, then x; one height to a band; spans neither touching nor overlapping; equal
// neighbouring rows merged).
#pragma once

#include <QRect>
#include <QRegion>

#include <cstdint>
#include <utility>
#include <vector>

namespace vantor::gdi {

class BandBuilder {
public:
    using Spans = std::vector<std::pair<std::int64_t, std::int64_t>>; // [left, right), sorted, apart

    // The spans of row `y`, each row one below the one before.
    void row(std::int64_t y, const Spans& spans)
    {
        if (m_rows > 0 && spans == m_spans) {
            ++m_rows;
            return;
        }
        flush();
        m_spans = spans;
        m_top = y;
        m_rows = spans.empty() ? 0 : 1;
    }

    std::vector<QRect> takeRects()
    {
        flush();
        return std::move(m_rects);
    }

    QRegion region()
    {
        const std::vector<QRect> rects = takeRects();
        QRegion region;
        if (!rects.empty())
            region.setRects(rects.data(), int(rects.size()));
        return region;
    }

private:
    void flush()
    {
        for (const auto& [left, right] : m_spans)
            if (m_rows > 0)
                m_rects.emplace_back(int(left), int(m_top), int(right - left), int(m_rows));
        m_spans.clear();
        m_rows = 0;
    }

    Spans m_spans;
    std::int64_t m_top = 0;
    std::int64_t m_rows = 0;
    std::vector<QRect> m_rects;
};

} // namespace vantor::gdi
