// Rows of spans from the edges of filled figures, row by row over a rectangle.
//
// Each edge on a row stands as a change of the count in the column it crosses (a crossing at or
// left of the first column in that column), moved as the crossing moves: a shallow edge is followed
// every row, a steep one only on the rows where its crossing changes, so that a tall figure of many
// near-upright edges costs its edges and its rows, not the two multiplied. A row is read in the
// words of a bit per column that has a change, then in its changes, not column by column.
#pragma once

#include "gdi/band_builder.h"

#include <QRect>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <span>
#include <utility>
#include <vector>

namespace vantor::gdi {

// The count's changes along a row, per column.
class ColumnChanges {
public:
    explicit ColumnChanges(std::size_t width) : m_change(width + 1, 0), m_bits(width / 64 + 1, 0) {}

    // Column `width` stands for crossings right of the row, which change none of its pixels.
    void add(std::size_t column, int change)
    {
        if (column + 1 >= m_change.size() || change == 0)
            return;
        int& c = m_change[column];
        c += change;
        if (c != 0)
            m_bits[column / 64] |= std::uint64_t(1) << (column % 64);
        else
            m_bits[column / 64] &= ~(std::uint64_t(1) << (column % 64));
    }
    // Calls visit(column, change) for each column with a change, from left to right.
    template <class Visit>
    void forEach(Visit&& visit) const
    {
        for (std::size_t w = 0; w < m_bits.size(); ++w) {
            for (std::uint64_t bits = m_bits[w]; bits != 0; bits &= bits - 1) {
                const std::size_t column = w * 64 + std::size_t(std::countr_zero(bits));
                visit(column, m_change[column]);
            }
        }
    }

private:
    std::vector<int> m_change;
    std::vector<std::uint64_t> m_bits;
};

// The rows of `bounds` as spans into `bands`. An edge gives:
//   firstRow(), endRow()  the rows it crosses, endRow() excluded;
//   crossing(row)         the column from which on it counts on that row;
//   steep()               whether its crossing stays put for rows on end;
//   nextChange(row, x)    for a steep edge, the first row after `row` whose crossing differs from x
//                         (endRow() or beyond when none does);
//   change                what it adds to the count.
// besideChanges holds, per row of the bounds (and one past), the change of a count that edges left
// of the bounds add to every pixel of the row (empty: none); inside(count) tells a pixel's state.
// Returns the steps it took: edges placed and moved, and per row its words and changes read.
template <class Edge, class Inside>
std::int64_t sweepRows(std::span<const Edge> edges, const QRect& bounds, std::span<const int> besideChanges,
                       Inside inside, BandBuilder& bands)
{
    if (bounds.isEmpty())
        return 0;
    std::int64_t steps = std::int64_t(edges.size());
    const std::int64_t left = bounds.left(), right = std::int64_t(bounds.right()) + 1;
    const std::int64_t first = bounds.top(), end = std::int64_t(bounds.bottom()) + 1;
    const std::size_t width = std::size_t(right - left), rows = std::size_t(end - first);
    const auto columnOf = [&](std::int64_t at) { return std::size_t(std::clamp(at, left, right) - left); };

    // Per row, the edges that start there, and the steep edges whose crossing changes there (or
    // that end there): lists linked through `link`.
    constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
    std::vector<std::size_t> starting(rows, kNone), changing(rows, kNone), link(edges.size(), kNone);
    std::vector<std::size_t> column(edges.size(), 0);
    for (std::size_t i = 0; i < edges.size(); ++i) {
        const Edge& e = edges[i];
        if (e.firstRow() < end && e.endRow() > first && e.firstRow() < e.endRow()) {
            const std::size_t row = std::size_t(std::max(e.firstRow(), first) - first);
            link[i] = std::exchange(starting[row], i);
        }
    }
    std::vector<std::size_t> shallow;
    ColumnChanges changes(width);
    const auto place = [&](std::size_t i, std::int64_t at) {
        ++steps;
        const std::size_t c = columnOf(at);
        if (c != column[i]) {
            changes.add(column[i], -edges[i].change);
            changes.add(c, edges[i].change);
            column[i] = c;
        }
    };
    // A steep edge waits for its next change, unless that lies past the bounds.
    const auto schedule = [&](std::size_t i, std::int64_t row, std::int64_t at) {
        const std::int64_t next = std::min(edges[i].nextChange(row, at), edges[i].endRow());
        if (next < end)
            link[i] = std::exchange(changing[std::size_t(next - first)], i);
    };

    BandBuilder::Spans spans;
    int besideCount = 0;
    for (std::int64_t y = first; y < end; ++y) {
        const std::size_t row = std::size_t(y - first);
        if (!besideChanges.empty())
            besideCount += besideChanges[row];
        std::size_t kept = 0;
        for (std::size_t n = 0; n < shallow.size(); ++n) {
            const std::size_t i = shallow[n];
            if (edges[i].endRow() <= y) {
                changes.add(column[i], -edges[i].change);
                continue;
            }
            place(i, edges[i].crossing(y));
            shallow[kept++] = i;
        }
        shallow.resize(kept);
        for (std::size_t i = std::exchange(changing[row], kNone); i != kNone;) {
            const std::size_t following = link[i];
            if (edges[i].endRow() <= y) {
                changes.add(column[i], -edges[i].change);
            } else {
                const std::int64_t at = edges[i].crossing(y);
                place(i, at);
                schedule(i, y, at);
            }
            i = following;
        }
        for (std::size_t i = std::exchange(starting[row], kNone); i != kNone;) {
            const std::size_t following = link[i];
            const std::int64_t at = edges[i].crossing(y);
            column[i] = columnOf(at);
            changes.add(column[i], edges[i].change);
            if (edges[i].steep())
                schedule(i, y, at);
            else
                shallow.push_back(i);
            i = following;
        }
        // A row may end inside, up to the bounds' edge.
        spans.clear();
        int count = besideCount;
        std::int64_t start = left;
        const auto addSpan = [&](std::int64_t from, std::int64_t to) {
            if (from >= to)
                return;
            if (!spans.empty() && spans.back().second == from)
                spans.back().second = to;
            else
                spans.emplace_back(from, to);
        };
        steps += std::int64_t(width / 64 + 1);
        changes.forEach([&](std::size_t c, int change) {
            ++steps;
            const bool wasInside = inside(count);
            count += change;
            if (!wasInside && inside(count))
                start = left + std::int64_t(c);
            else if (wasInside && !inside(count))
                addSpan(start, left + std::int64_t(c));
        });
        if (inside(count))
            addSpan(start, right);
        bands.row(y, spans);
    }
    return steps;
}

} // namespace vantor::gdi
