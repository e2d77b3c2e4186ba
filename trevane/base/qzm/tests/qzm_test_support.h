// Helpers for the module tests: spelling out expected module bytes field by field, and reading and
// writing files in the test's prefix.
#pragma once

#include "trevane/qzm.h"

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

namespace qzmtest {

using ByteVector = std::vector<std::uint8_t>;

// Expected bytes, built in the order the fields lie in the file.
class Bytes {
public:
    Bytes& be32(std::uint32_t v)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            m_bytes.push_back(std::uint8_t(v >> shift));
        return *this;
    }
    Bytes& be16(std::uint32_t v)
    {
        m_bytes.push_back(std::uint8_t(v >> 8));
        m_bytes.push_back(std::uint8_t(v));
        return *this;
    }
    Bytes& le32(std::uint32_t v)
    {
        for (int shift = 0; shift < 32; shift += 8)
            m_bytes.push_back(std::uint8_t(v >> shift));
        return *this;
    }
    Bytes& raw(std::initializer_list<std::uint8_t> bytes)
    {
        m_bytes.insert(m_bytes.end(), bytes);
        return *this;
    }
    Bytes& zeros(std::size_t n)
    {
        m_bytes.insert(m_bytes.end(), n, 0);
        return *this;
    }
    // A text in a field of `width` bytes, zero-filled.
    Bytes& text(const std::string& s, std::size_t width)
    {
        m_bytes.insert(m_bytes.end(), s.begin(), s.end());
        return zeros(width - s.size());
    }
    // A symbol record whose length the test states (worked out by hand).
    Bytes& symbol(std::uint32_t value, std::uint32_t type, std::uint8_t length, std::uint8_t symbolClass,
                  const std::string& name)
    {
        be32(value).be16(type).raw({length, symbolClass});
        return text(name, length - 8);
    }
    Bytes& frame(const std::string& name, int frameClass, int size, int line, int entries)
    {
        return text(name, 32).be16(frameClass).be16(size).be16(line).be16(entries);
    }
    Bytes& entry(const std::string& name, const std::string& type, int flags, int dimension, int offset)
    {
        return text(name, 32).text(type, 32).be16(flags).be16(dimension).be16(offset);
    }
    std::size_t size() const { return m_bytes.size(); }
    const ByteVector& bytes() const { return m_bytes; }

private:
    ByteVector m_bytes;
};

struct Header {
    std::string name = {};
    std::uint32_t time = 0;
    int tool = 0;
    std::string toolVersion = {};
    std::uint32_t flags = 0;
    std::uint32_t codeOffset = 0, codeSize = 0;
    std::uint32_t staticOffset = 0, staticCount = 0, staticSize = 0;
    std::uint32_t symbolOffset = 0, symbolCount = 0;
    std::uint32_t frameOffset = 0, frameCount = 0;
    std::uint32_t capacity = 524288, length = 162, lastFrame = 0;
};

inline Bytes header(const Header& h)
{
    Bytes b;
    b.raw({'Q', 'Z', 'M', 0})
        .be32(25)
        .text(h.name, 32)
        .be32(h.time)
        .be16(std::uint32_t(h.tool))
        .text(h.toolVersion, 32);
    b.be32(h.flags).be32(h.codeOffset).be32(h.codeSize).be32(0);
    b.be32(h.staticOffset).be32(h.staticCount).be32(h.staticSize);
    b.be32(h.symbolOffset).be32(h.symbolCount).be32(h.frameOffset).be32(h.frameCount).be32(0);
    b.le32(h.capacity).le32(h.length).le32(h.lastFrame).zeros(24);
    return b;
}

ByteVector readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const ByteVector& bytes);

// Offset of the first difference, or -1 when equal; for readable failure messages.
long firstDifference(const ByteVector& a, const ByteVector& b);

// Descriptors open in this process (to show that failures leave none behind).
int openDescriptorCount();

} // namespace qzmtest
