// Rows of spans gathered into bands of equal rows, each band's spans one rectangle: the form QRegion
// keeps (sorted by y, then x; one height to a band; spans neither touching nor overlapping; equal
// neighbouring rows merged).
#pragma once

#include <QRect>
#include <QRegion>

#include <cstdint>
#include <functional>
#include <span>
#include <utility>
#include <vector>

namespace vantor::gdi {

class BandBuilder {
public:
    using Spans = std::vector<std::pair<std::int64_t, std::int64_t>>; // [left, right), sorted, apart
    using Sink = std::function<void(std::span<const QRect>)>;

    BandBuilder() = default;
    // Hands the finished rectangles to `sink` whenever `batch` of them have gathered, and the rest
    // at finish(), so that a fill of millions of spans holds a batch at a time.
    BandBuilder(Sink sink, std::size_t batch) : m_sink(std::move(sink)), m_batch(batch) {}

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

    // Hands what remains to the sink.
    void finish()
    {
        flush();
        if (m_sink && !m_rects.empty())
            m_sink(m_rects);
        m_rects.clear();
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
        if (m_sink && m_rects.size() >= m_batch) {
            m_sink(m_rects);
            m_rects.clear();
        }
    }

    Sink m_sink;
    std::size_t m_batch = 0;

    Spans m_spans;
    std::int64_t m_top = 0;
    std::int64_t m_rows = 0;
    std::vector<QRect> m_rects;
};

} // namespace vantor::gdi
