/*
 * Keeps result rows in chunks of kRowsPerChunk rows, each chunk owning its cells, its text blocks
 * and the values that set writes over cells. beginRow opens a chunk at every kRowsPerChunk-th row,
 * and the push calls append cells to the newest chunk. at splits a row number into a chunk and a
 * slot. Text and stored views from at point into their chunk, which releaseBefore or reset may
 * drop.
 */
#include "dao/row_cache.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace vantor::dao {

namespace {

// A chunk's first text block; each further one doubles, up to the largest.
constexpr std::size_t kFirstTextBlock = 4096;
constexpr std::size_t kLargestTextBlock = 64 * 1024;

} // namespace

struct RowCache::Chunk {
    std::vector<Cell> cells;
    std::vector<std::unique_ptr<char[]>> blocks;
    char* free = nullptr; // the rest of the newest block
    std::size_t left = 0;
    std::size_t nextBlock = kFirstTextBlock;
    std::vector<Value> stored; // cells replaced with values of their own

    // Returns a pointer to the copy, or null for empty text. Example on a fresh chunk (left 0,
    // nextBlock 4096): a 3000-byte text gets a block of its own because 3000 > 2048. A 1000-byte
    // text instead opens a 4096-byte block, leaving 3096 bytes, and nextBlock becomes 8192. When a
    // later text does not fit what is left of a block, that rest goes unused.
    const char* copyText(std::string_view text)
    {
        if (text.empty())
            return nullptr;
        if (text.size() > left) {
            // A text longer than a block gets a block of its own, and the current block stays
            // open for the texts that follow.
            if (text.size() > nextBlock / 2) {
                blocks.push_back(std::make_unique<char[]>(text.size()));
                std::memcpy(blocks.back().get(), text.data(), text.size());
                return blocks.back().get();
            }
            blocks.push_back(std::make_unique<char[]>(nextBlock));
            free = blocks.back().get();
            left = nextBlock;
            nextBlock = std::min(nextBlock * 2, kLargestTextBlock);
        }
        char* out = free;
        std::memcpy(out, text.data(), text.size());
        free += text.size();
        left -= text.size();
        return out;
    }
};

RowCache::RowCache() = default;
RowCache::~RowCache() = default;

Value RowCache::CellView::value() const
{
    switch (m_kind) {
    case Kind::Null: return Value();
    case Kind::Integer: return Value(m_integer);
    case Kind::Real: return Value(m_real);
    case Kind::Text: return Value(m_text);
    case Kind::Stored: return *m_stored;
    }
    return Value();
}

void RowCache::reset(std::size_t columns)
{
    m_chunks.clear();
    m_columns = columns;
    m_rows = 0;
    m_firstHeld = 0;
}

void RowCache::beginRow()
{
    // Rows 0, 256, 512 and so on open a new chunk. Reserving the chunk's full cell count keeps its
    // cells from moving while it fills.
    if (m_rows % kRowsPerChunk == 0) {
        auto chunk = std::make_unique<Chunk>();
        chunk->cells.reserve(kRowsPerChunk * m_columns);
        m_chunks.push_back(std::move(chunk));
    }
    ++m_rows;
}

RowCache::Cell& RowCache::nextCell()
{
    // Needs beginRow to have run since reset, because it appends to the last chunk.
    return m_chunks.back()->cells.emplace_back();
}

void RowCache::pushNull()
{
    Cell& c = nextCell();
    c.integer = 0;
    c.size = 0;
    c.kind = Kind::Null;
}

void RowCache::pushInteger(std::int64_t value)
{
    Cell& c = nextCell();
    c.integer = value;
    c.size = 0;
    c.kind = Kind::Integer;
}

void RowCache::pushReal(double value)
{
    Cell& c = nextCell();
    c.real = value;
    c.size = 0;
    c.kind = Kind::Real;
}

void RowCache::pushText(std::string_view text)
{
    Chunk& chunk = *m_chunks.back();
    const char* copy = chunk.copyText(text);
    Cell& c = chunk.cells.emplace_back();
    c.text = copy;
    c.size = static_cast<std::uint32_t>(text.size());
    c.kind = Kind::Text;
}

void RowCache::set(std::size_t row, std::size_t column, const Value& value)
{
    // Example with 4 columns: row 300, column 2 is chunk 1, cell 44 * 4 + 2 = 178. Each set
    // appends to stored, so earlier replaced values stay until the chunk is released.
    Chunk& chunk = *m_chunks.at(row / kRowsPerChunk);
    Cell& c = chunk.cells.at((row % kRowsPerChunk) * m_columns + column);
    chunk.stored.push_back(value);
    c.stored = chunk.stored.size() - 1;
    c.size = 0;
    c.kind = Kind::Stored;
}

const RowCache::Cell& RowCache::cellAt(std::size_t row, std::size_t column, const Chunk** chunk) const
{
    const auto& held = m_chunks.at(row / kRowsPerChunk);
    // A released chunk is null. A row past the last chunk, or past the cells pushed so far, also
    // throws std::out_of_range through vector::at.
    if (!held || column >= m_columns)
        throw std::out_of_range("RowCache: a row that is not held");
    *chunk = held.get();
    return held->cells.at((row % kRowsPerChunk) * m_columns + column);
}

RowCache::CellView RowCache::at(std::size_t row, std::size_t column) const
{
    const Chunk* chunk = nullptr;
    const Cell& c = cellAt(row, column, &chunk);
    CellView view;
    view.m_kind = c.kind;
    switch (c.kind) {
    case Kind::Null: break;
    case Kind::Integer: view.m_integer = c.integer; break;
    case Kind::Real: view.m_real = c.real; break;
    case Kind::Text: view.m_text = std::string_view(c.text, c.size); break;
    case Kind::Stored: view.m_stored = &chunk->stored[c.stored]; break;
    }
    return view;
}

void RowCache::releaseBefore(std::size_t row)
{
    // Only chunks wholly before row are dropped: row 600 gives end 2, which releases rows 0 to 511
    // and keeps the chunk of rows 512 to 767. m_firstHeld never goes back, so a smaller row
    // releases nothing.
    const std::size_t end = std::min(row / kRowsPerChunk, m_chunks.size());
    for (; m_firstHeld < end; ++m_firstHeld)
        m_chunks[m_firstHeld].reset();
}

std::size_t RowCache::heldChunks() const
{
    return m_chunks.size() - std::min(m_firstHeld, m_chunks.size());
}

} // namespace vantor::dao
