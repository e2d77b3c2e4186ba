// Mapping a file and reading a compiled module's header, symbols and frames from the mapping.
#include "viewer/module_file.h"

#include "base/byte_order.h"
#include "base/error.h"
#include "path/path.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantor::viewer {

namespace {

// Module header fields (big-endian).
constexpr std::size_t kMagicField = 0;
// Offsets of the big-endian header fields; all are read as 4-byte values except the code offset,
// of which CheckHeader and CodeStart take only the byte at kCodeOffsetField + 3.
constexpr std::size_t kVersionField = 4;
constexpr std::size_t kFlagsField = 78;
constexpr std::size_t kCodeOffsetField = 82;
constexpr std::size_t kCodeSizeField = 86;
constexpr std::size_t kSymbolOffsetField = 106;
constexpr std::size_t kSymbolCountField = 110;
constexpr std::size_t kFrameOffsetField = 114;
constexpr std::size_t kFrameCountField = 118;

// Symbol entry: value (4), short value (2), length (1), kind (1), name.
constexpr std::size_t kSymbolHead = 8;
// Only EnumSymbols checks the kind, so entries of this kind are skipped there but still found by
// FindSymbol.
constexpr int kHiddenSymbolKind = 2;
// Frame record: name in the 32 bytes at its start, four shorts at 32..38, then 70-byte items.
constexpr std::size_t kFrameHead = 40;
// A frame record spans 40 + 70 × items bytes, items being the signed short at offset 38; e.g. 3
// items make a 250-byte record.
constexpr std::size_t kFrameItem = 70;

// Access exactly GENERIC_READ opens read-only, any other value read-write; OPEN_EXISTING and
// unknown creation values add no flag, so the file must already exist.
int openFlags(DWORD access, DWORD creation)
{
    int flags = O_CLOEXEC | (access == GENERIC_READ ? O_RDONLY : O_RDWR);
    switch (creation) {
    case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: flags |= O_CREAT | O_TRUNC; break;
    case OPEN_ALWAYS: flags |= O_CREAT; break;
    case TRUNCATE_EXISTING: flags |= O_TRUNC; break;
    default: break;
    }
    return flags;
}

} // namespace

// Close(0) flushes the whole view before unmapping it.
CMappedFile::~CMappedFile()
{
    if (m_view)
        Close(0);
}

// Each failing step closes the descriptor before returning, so a failed Open leaves the object
// unopened; a second Open while a view is mapped returns EBUSY.
int CMappedFile::Open(const std::string& fileName, DWORD access, DWORD, DWORD creation, DWORD, const void*, const void*,
                      DWORD maximumSizeHigh, DWORD maximumSizeLow, const char*, DWORD offsetHigh, DWORD offsetLow,
                      std::size_t viewSize)
{
    if (m_view)
        return EBUSY;
    std::string native;
    try {
        native = nativePath(fileName).string();
    } catch (const Error& e) {
        // A path error that carries no code of its own becomes EINVAL.
        return e.code() ? e.code() : EINVAL;
    }
    // O_NONBLOCK: a FIFO at the name does not hold the open; only a regular file is mapped.
    const int fd = ::open(native.c_str(), openFlags(access, creation) | O_NONBLOCK, 0644);
    if (fd < 0)
        return errno;
    const bool readOnly = access == GENERIC_READ;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        return error;
    }
    // Directories give EISDIR; any other non-regular file, such as a FIFO or device, gives ENODEV.
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return S_ISDIR(st.st_mode) ? EISDIR : ENODEV;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // The mapping: its size is the maximum size when given (growing a writable file), else the file's.
    std::uint64_t mappingSize = std::uint64_t(maximumSizeHigh) << 32 | maximumSizeLow;
    if (mappingSize == 0)
        mappingSize = std::uint64_t(st.st_size);
    // A mapping larger than the file extends it with ftruncate, e.g. 8192 requested on a 100-byte
    // writable file makes it 8192 bytes; a read-only open cannot grow the file and returns EACCES.
    if (mappingSize > std::uint64_t(st.st_size)) {
        if (readOnly || ::ftruncate(fd, off_t(mappingSize)) != 0) {
            const int error = readOnly ? EACCES : errno;
            ::close(fd);
            return error;
        }
    }
    const std::uint64_t offset = std::uint64_t(offsetHigh) << 32 | offsetLow;
    // mmap needs a page-aligned offset: with 4096-byte pages, offset 4096 passes and 100 gives
    // EINVAL, as do an empty file and an offset at or past the end.
    if (mappingSize == 0 || offset >= mappingSize || offset % std::uint64_t(::sysconf(_SC_PAGESIZE)) != 0) {
        ::close(fd);
        return EINVAL;
    }
    // viewSize 0 maps from the offset to the end; an explicit size larger than what remains is
    // refused.
    const std::uint64_t length = viewSize ? viewSize : mappingSize - offset;
    if (length > mappingSize - offset) {
        ::close(fd);
        return EINVAL;
    }
    void* view = ::mmap(nullptr, std::size_t(length), readOnly ? PROT_READ : PROT_READ | PROT_WRITE,
                        readOnly ? MAP_SHARED : MAP_PRIVATE, fd, off_t(offset));
    if (view == MAP_FAILED) {
        const int error = errno;
        ::close(fd);
        return error;
    }
    // The state is recorded only once every step has succeeded.
    m_access = access;
    m_fd = fd;
    m_view = static_cast<BYTE*>(view);
    m_viewSize = std::size_t(length);
    return 0;
}

int CMappedFile::Close(std::size_t bytesToFlush)
{
    if (m_view) {
        // 0 or a count above the view flushes the whole view; e.g. 10000 on a 4096-byte view
        // flushes 4096.
        const std::size_t flush = bytesToFlush == 0 || bytesToFlush > m_viewSize ? m_viewSize : bytesToFlush;
        if (::msync(m_view, flush, MS_SYNC) != 0)
            return errno;
        // A failing msync or munmap returns with the view still recorded and the file open, so
        // Close can be called again.
        if (::munmap(m_view, m_viewSize) != 0)
            return errno;
        m_view = nullptr;
        m_viewSize = 0;
    }
    if (m_fd >= 0) {
        // The descriptor is cleared before close so a failing close leaves nothing to close twice.
        const int fd = m_fd;
        m_fd = -1;
        if (::close(fd) != 0)
            return errno;
    }
    return 0;
}

int CModuleFile::Open(const std::string& fileName, DWORD access, DWORD shareMode, DWORD creation, DWORD attributes,
                      const void* templateFile, const void* security, DWORD maximumSizeHigh, DWORD maximumSizeLow,
                      const char* mappingName, DWORD offsetHigh, DWORD offsetLow, std::size_t viewSize)
{
    // Cleared first so any failure leaves the accessors returning null or nothing; after a header
    // failure the file stays mapped and only m_base is null.
    m_base = nullptr;
    if (const int error =
            CMappedFile::Open(fileName, access, shareMode, creation, attributes, templateFile, security,
                              maximumSizeHigh, maximumSizeLow, mappingName, offsetHigh, offsetLow, viewSize))
        return error;
    if (const int result = CheckHeader(view()))
        return result;
    m_base = ViewAddress();
    return 0;
}

// Checks size, magic, version, flags and code bounds in that order and returns the first failure.
int CModuleFile::CheckHeader(std::span<const BYTE> image)
{
    // Nothing is read from a file shorter than the header.
    if (image.size() < kModuleHeaderSize)
        return kModuleNotModule;
    const BYTE* h = image.data();
    if (std::memcmp(h + kMagicField, "QZM\0", 4) != 0)
        return kModuleNotModule;
    const std::uint32_t version = be32(h + kVersionField);
    if (version < kModuleVersion)
        return kModuleTooOld;
    if (version > kModuleVersion)
        return kModuleTooNew;
    if (be32(h + kFlagsField) & kRefusedModuleFlag)
        return kModuleRefusedByFlags;
    // The code area is handed on with its length, so it must lie inside the file.
    const std::uint64_t codeStart = h[kCodeOffsetField + 3];
    if (codeStart + be32(h + kCodeSizeField) > image.size())
        return kModuleNotModule;
    return kModuleGood;
}

const BYTE* CModuleFile::CodeStart() const
{
    if (!m_base || !isOpen())
        return nullptr;
    // The same byte CheckHeader bounded, so the area found here lies inside the view.
    return m_base + m_base[kCodeOffsetField + 3];
}

std::span<const BYTE> CModuleFile::CodeArea() const
{
    const BYTE* start = CodeStart();
    if (!start)
        return {};
    return {start, be32(m_base + kCodeSizeField)};
}

template <typename Visit>
void CModuleFile::walkSymbols(Visit visit) const
{
    if (!m_base || !isOpen())
        return;
    const std::span<const BYTE> image = view();
    // Position kept in 64 bits so adding entry lengths to a large table offset cannot wrap.
    std::uint64_t at = be32(m_base + kSymbolOffsetField);
    const std::uint32_t count = be32(m_base + kSymbolCountField);
    for (std::uint32_t i = 0; i < count; ++i) {
        // The 8-byte head must end before the view does; the length at byte 6 must exceed it and
        // fit. E.g. an entry at 100 of length 16 in a 200-byte view passes (108 < 200, 116 ≤ 200),
        // its name in bytes 108 to 115.
        if (at + kSymbolHead >= image.size())
            return;
        const BYTE* entry = m_base + at;
        const std::size_t length = entry[6];
        if (length <= kSymbolHead || at + length > image.size())
            return;
        // The name must end inside the entry.
        if (!std::memchr(entry + kSymbolHead, 0, length - kSymbolHead))
            return;
        // A true return from visit stops the walk at this entry.
        if (visit(entry))
            return;
        at += length;
    }
}

const BYTE* CModuleFile::FindSymbol(const char* name) const
{
    const BYTE* found = nullptr;
    if (!name)
        return nullptr;
    walkSymbols([&](const BYTE* entry) {
        if (std::strcmp(EntryName(entry), name) != 0)
            return false;
        found = entry;
        return true;
    });
    return found;
}

int CModuleFile::EnumSymbols(void* context, SymbolCallback callback, void* argument) const
{
    // -1 only for a zero count; a table whose first entry is malformed still returns 0 with no
    // callbacks.
    if (!m_base || !isOpen() || be32(m_base + kSymbolCountField) == 0)
        return -1;
    walkSymbols([&](const BYTE* entry) {
        // With a null callback the table is walked without calling anything.
        if (EntryKind(entry) != kHiddenSymbolKind && callback)
            callback(context, argument, entry, EntryName(entry));
        return false;
    });
    return 0;
}

int CModuleFile::FindFrame(const char* name, std::int16_t* first, std::int16_t* second, std::int16_t* third,
                           std::int16_t* fourth) const
{
    if (!m_base || !isOpen() || !name)
        return 0;
    const std::span<const BYTE> image = view();
    std::uint64_t at = be32(m_base + kFrameOffsetField);
    const std::uint32_t count = be32(m_base + kFrameCountField);
    for (std::uint32_t i = 0; i < count; ++i) {
        // Only the 40-byte head is checked here; the items of a record are skipped over, and the
        // next record's head is checked in turn.
        if (at + kFrameHead > image.size())
            return 0;
        const BYTE* record = m_base + at;
        // The item count is read before the name test, both as the fourth output and to step to
        // the next record.
        const auto items = std::int16_t(be16(record + 38));
        // The name must end within its 32 bytes before it is compared.
        if (std::memchr(record, 0, 32) && std::strcmp(reinterpret_cast<const char*>(record), name) == 0) {
            if (first)
                *first = std::int16_t(be16(record + 32));
            if (second)
                *second = std::int16_t(be16(record + 34));
            if (third)
                *third = std::int16_t(be16(record + 36));
            if (fourth)
                *fourth = items;
            return 1;
        }
        // A negative count would step backwards, so the search ends there.
        if (items < 0)
            return 0;
        at += kFrameHead + kFrameItem * std::uint64_t(items);
    }
    return 0;
}

const char* CModuleFile::EntryName(const BYTE* entry)
{
    return reinterpret_cast<const char*>(entry + kSymbolHead);
}

int CModuleFile::EntryKind(const BYTE* entry)
{
    // The kind byte is sign-extended, so 0xFF reads as -1.
    return static_cast<signed char>(entry[7]);
}

std::uint16_t CModuleFile::EntryShortValue(const BYTE* entry)
{
    return be16(entry + 4);
}

std::uint32_t CModuleFile::EntryValue(const BYTE* entry)
{
    return be32(entry);
}

} // namespace vantor::viewer
