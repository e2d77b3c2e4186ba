// An object archive in memory with the byte layout of the classic MFC archive: integers
// little-endian in their own width, texts with a length prefix of 1, 3 or 7 bytes, element counts
// as 2 bytes or 0xFFFF and 4 bytes. The document state and the part lines are stored through it.
//
// Texts are UTF-8 in memory and stored as their bytes. On loading, a text in the wide-character
// form (marker 0xFF 0xFFFE) is converted from UTF-16, and bytes that are not valid UTF-8 are read
// as Windows-1252, so that archives written on Windows still load.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kvo {

class CArchive {
public:
    enum Mode { store, load };

    // An archive for storing into an empty buffer.
    CArchive();
    // An archive for loading the given bytes.
    explicit CArchive(std::string bytes);

    bool IsStoring() const { return m_mode == store; }
    bool IsLoading() const { return m_mode == load; }

    // The bytes stored so far (or the whole input, when loading).
    const std::string& GetBuffer() const { return m_bytes; }
    // Bytes not yet read, when loading.
    std::size_t Remaining() const { return m_bytes.size() - m_pos; }

    CArchive& operator<<(std::int8_t v);
    CArchive& operator<<(std::uint8_t v);
    CArchive& operator<<(std::int16_t v);
    CArchive& operator<<(std::uint16_t v);
    CArchive& operator<<(std::int32_t v);
    CArchive& operator<<(std::uint32_t v);
    CArchive& operator<<(double v);
    CArchive& operator<<(std::string_view text);
    CArchive& operator<<(const std::string& text) { return *this << std::string_view(text); }
    CArchive& operator<<(const char* text) { return *this << std::string_view(text); }

    // Loading throws vantor::Error when the archive ends early or is not loading.
    CArchive& operator>>(std::int8_t& v);
    CArchive& operator>>(std::uint8_t& v);
    CArchive& operator>>(std::int16_t& v);
    CArchive& operator>>(std::uint16_t& v);
    CArchive& operator>>(std::int32_t& v);
    CArchive& operator>>(std::uint32_t& v);
    CArchive& operator>>(double& v);
    CArchive& operator>>(std::string& text);

    void WriteCount(std::uint32_t count);
    std::uint32_t ReadCount();

private:
    void put(const void* data, std::size_t size);
    void get(void* data, std::size_t size);
    template <typename T>
    CArchive& putLittle(T v);
    template <typename T>
    CArchive& getLittle(T& v);

    Mode m_mode;
    std::string m_bytes;
    std::size_t m_pos = 0;
};

} // namespace kvo
