// The rows a record set has read, kept in chunks of a fixed number of rows: reading more rows
// adds chunks and never moves the rows already stored, so a large result is not copied again
// each time it grows, and the memory of each chunk is taken once.
#pragma once

#include "dao/value.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace vantor::dao {

class RowCache {
public:
    // Empties the cache for rows of `columns` cells.
    void reset(std::size_t columns)
    {
        m_chunks.clear();
        m_columns = columns;
        m_rows = 0;
    }

    // Appends one row; `cellOf(i)` gives the cell of column i.
    template <typename CellOf>
    void appendRow(CellOf cellOf)
    {
        if (m_rows % kRowsPerChunk == 0) {
            m_chunks.emplace_back();
            m_chunks.back().reserve(kRowsPerChunk * m_columns);
        }
        std::vector<Value>& chunk = m_chunks.back();
        for (std::size_t i = 0; i < m_columns; ++i)
            chunk.push_back(cellOf(static_cast<int>(i)));
        ++m_rows;
    }

    const Value& at(std::size_t row, std::size_t column) const
    {
        return m_chunks[row / kRowsPerChunk][(row % kRowsPerChunk) * m_columns + column];
    }
    Value& at(std::size_t row, std::size_t column)
    {
        return m_chunks[row / kRowsPerChunk][(row % kRowsPerChunk) * m_columns + column];
    }
    std::size_t rows() const { return m_rows; }

private:
    static constexpr std::size_t kRowsPerChunk = 256;

    std::vector<std::vector<Value>> m_chunks;
    std::size_t m_columns = 0;
    std::size_t m_rows = 0;
};

} // namespace vantor::dao
