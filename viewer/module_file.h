// Compiled modules read by the viewer itself: a read-only memory-mapped file (CMappedFile) and the
// module reader on it (CModuleFile), which checks the module header and hands out the code area,
// where the picture records lie, plus the symbol and frame tables.
//
// Every read is bounded by the mapped length: a module shorter than its 162-byte header, or whose
// code area, symbol entries or frame records run past the end of the file, is refused (header
// result 1) or ends the walk, never read outside the mapping.
#pragma once

#include "base/win32_types.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace vantor::viewer {

// Access and creation values as the Windows file functions take them.
inline constexpr DWORD GENERIC_READ = 0x80000000;
inline constexpr DWORD GENERIC_WRITE = 0x40000000;
inline constexpr DWORD FILE_SHARE_READ = 1;
inline constexpr DWORD CREATE_NEW = 1;
inline constexpr DWORD CREATE_ALWAYS = 2;
inline constexpr DWORD OPEN_EXISTING = 3;
inline constexpr DWORD OPEN_ALWAYS = 4;
inline constexpr DWORD TRUNCATE_EXISTING = 5;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;

// A file mapped into memory. Opened read-only (access exactly GENERIC_READ) the view is shared and
// read-only; any other access maps a private copy-on-write view of a file opened for writing too.
// System errors are errno values.
class CMappedFile {
public:
    CMappedFile() = default;
    CMappedFile(const CMappedFile&) = delete;
    CMappedFile& operator=(const CMappedFile&) = delete;
    virtual ~CMappedFile();

    // 0, or the system error. `shareMode`, `attributes`, `templateFile`, `security` and
    // `mappingName` have no meaning here and are ignored. The maximum size (high, low) grows a file
    // opened for writing; 0 maps the file's size. `viewSize` 0 maps from the offset to the end.
    int Open(const std::string& fileName, DWORD access, DWORD shareMode, DWORD creation, DWORD attributes,
             const void* templateFile, const void* security, DWORD maximumSizeHigh, DWORD maximumSizeLow,
             const char* mappingName, DWORD offsetHigh, DWORD offsetLow, std::size_t viewSize);
    const BYTE* ViewAddress() const { return m_view; }
    std::size_t ViewSize() const { return m_viewSize; }
    // Flushes `bytesToFlush` bytes of the view (0: all), unmaps it and closes the file; 0 or the
    // first failing step's system error.
    int Close(std::size_t bytesToFlush);
    bool isOpen() const { return m_view != nullptr; }

protected:
    std::span<const BYTE> view() const { return {m_view, m_viewSize}; }

private:
    DWORD m_access = 0;
    int m_fd = -1;
    BYTE* m_view = nullptr;
    std::size_t m_viewSize = 0;
};

// Header check results of CModuleFile::Open.
inline constexpr int kModuleGood = 0;
inline constexpr int kModuleNotModule = 1;
inline constexpr int kModuleTooOld = 2;
inline constexpr int kModuleTooNew = 9;
inline constexpr int kModuleRefusedByFlags = 100;

inline constexpr std::size_t kModuleHeaderSize = 162;
inline constexpr std::uint32_t kModuleVersion = 25;
inline constexpr std::uint32_t kRefusedModuleFlag = 0x10000000;

class CModuleFile : public CMappedFile {
public:
    using SymbolCallback = void (*)(void* context, void* argument, const BYTE* entry, const char* name);

    // 0 when mapped and the header passes; else the mapping error or the header result.
    int Open(const std::string& fileName, DWORD access, DWORD shareMode, DWORD creation, DWORD attributes,
             const void* templateFile, const void* security, DWORD maximumSizeHigh, DWORD maximumSizeLow,
             const char* mappingName, DWORD offsetHigh, DWORD offsetLow, std::size_t viewSize);
    // The header result for a module image of `image.size()` bytes (0, 1, 2, 9 or 100).
    static int CheckHeader(std::span<const BYTE> image);

    const BYTE* base() const { return m_base; }
    // Base + the low-order byte of the code-area offset; null before a good Open.
    virtual const BYTE* CodeStart() const;
    // The code area as a bounded span (its size from the header); empty before a good Open.
    std::span<const BYTE> CodeArea() const;
    // The first symbol entry of that name (exact comparison), or null.
    virtual const BYTE* FindSymbol(const char* name) const;
    // -1 when there are no entries; else 0 after calling back for every entry whose kind is not 2.
    virtual int EnumSymbols(void* context, SymbolCallback callback, void* argument) const;
    // 1 with the four values of the first frame record of that name (each output may be null), 0
    // when there is none.
    int FindFrame(const char* name, std::int16_t* first, std::int16_t* second, std::int16_t* third,
                  std::int16_t* fourth) const;

    // Accessors of an entry returned by FindSymbol or EnumSymbols.
    static const char* EntryName(const BYTE* entry);
    static int EntryKind(const BYTE* entry);
    static std::uint16_t EntryShortValue(const BYTE* entry);
    static std::uint32_t EntryValue(const BYTE* entry);

private:
    // Calls `visit(entry)` for each well-formed symbol entry in table order until it returns true;
    // a malformed entry ends the walk.
    template <typename Visit>
    void walkSymbols(Visit visit) const;

    const BYTE* m_base = nullptr;
};

} // namespace vantor::viewer
