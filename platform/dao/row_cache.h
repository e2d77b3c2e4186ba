// The rows a record set has read, kept in chunks of a fixed number of rows. Reading more rows adds
// chunks and never moves the rows already stored, so a large result is not copied again each time
// it grows. A cell is a small fixed-size record; the text of a chunk's cells lies in the chunk's
// own arena, taken in a few large blocks rather than one allocation per cell. A set that only moves
// forward releases whole chunks it has passed, so walking a large result keeps only the chunk of
// the current row and those after it.
#pragma once

#include "dao/value.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace vantor::dao {

class RowCache {
    struct Chunk;

public:
    enum class Kind : std::uint8_t { Null, Integer, Real, Text, Stored };

    // One stored cell, valid while its row is held.
    class CellView {
    public:
        Kind kind() const { return m_kind; }
        std::int64_t integer() const { return m_integer; }
        double real() const { return m_real; }
        std::string_view text() const { return m_text; }
        // The cell as a value of its own (a copy of the text).
        Value value() const;

    private:
        friend class RowCache;
        Kind m_kind = Kind::Null;
        std::int64_t m_integer = 0;
        double m_real = 0;
        std::string_view m_text;
        const Value* m_stored = nullptr;
    };

    RowCache();
    ~RowCache();
    RowCache(const RowCache&) = delete;
    RowCache& operator=(const RowCache&) = delete;

    // Empties the cache (releasing every chunk) for rows of `columns` cells.
    void reset(std::size_t columns);

    // Starts a row; then each of its cells, in column order, with one push call.
    void beginRow();
    void pushNull();
    void pushInteger(std::int64_t value);
    void pushReal(double value);
    void pushText(std::string_view text);

    // Replaces a held cell (a row written back after an edit).
    void set(std::size_t row, std::size_t column, const Value& value);

    CellView at(std::size_t row, std::size_t column) const;

    std::size_t rows() const { return m_rows; }
    // Releases every chunk whose rows all come before `row`.
    void releaseBefore(std::size_t row);
    // The chunks held now, for a caller that checks how far memory is bounded.
    std::size_t heldChunks() const;

    static constexpr std::size_t kRowsPerChunk = 256;

private:
    struct Cell {
        union {
            std::int64_t integer;
            double real;
            const char* text;
            std::size_t stored; // index into the chunk's stored values
        };
        std::uint32_t size;
        Kind kind;
    };

    Cell& nextCell();
    const Cell& cellAt(std::size_t row, std::size_t column, const Chunk** chunk) const;

    std::vector<std::unique_ptr<Chunk>> m_chunks; // released chunks are null
    std::size_t m_columns = 0;
    std::size_t m_rows = 0;
    std::size_t m_firstHeld = 0; // chunks before it are released
};

} // namespace vantor::dao
