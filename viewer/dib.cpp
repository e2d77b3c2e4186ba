// Packed DIBs: reading and writing bitmap files and measuring blocks.
#include "viewer/dib.h"

#include "viewer/image_file_limit.h"
#include "viewer/message_box.h"

#include "base/checked_file.h"
#include "base/error.h"
#include "base/format.h"
#include "path/path.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantor::viewer {

namespace {

DWORD le32(const BYTE* p)
{
    // Little-endian assembly, e.g. bytes 28 00 00 00 give 40.
    return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24;
}

WORD le16(const BYTE* p)
{
    return WORD(p[0] | p[1] << 8);
}

// Writes the least significant byte first, the inverse of le32.
void put32(BYTE* p, DWORD v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = BYTE(v >> (8 * i));
}

void put16(BYTE* p, WORD v)
{
    p[0] = BYTE(v);
    p[1] = BYTE(v >> 8);
}

// Bits per pixel of either header kind; 0 when the block holds neither.
WORD dibBitCount(std::span<const BYTE> dib)
{
    // The bit count sits at offset 14 in a 40-byte header and at offset 10 in a 12-byte header.
    const DWORD size = dibHeaderSize(dib);
    if (size == kInfoHeaderSize && dib.size() >= kInfoHeaderSize)
        return le16(dib.data() + 14);
    if (size == kCoreHeaderSize && dib.size() >= kCoreHeaderSize)
        return le16(dib.data() + 10);
    return 0;
}

// Reads up to `count` bytes; -1 on a read error, else the count read (short only at the end).
long long readFully(int fd, BYTE* to, std::size_t count)
{
    std::size_t done = 0;
    while (done < count) {
        // Retries on EINTR; a zero return means end of file and ends the loop with a short count.
        const ssize_t n = ::read(fd, to + done, count - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            break;
        done += std::size_t(n);
    }
    return static_cast<long long>(done);
}

// Closes the descriptor on every return path of ReadDIBFile once it has been opened.
class FdCloser {
public:
    explicit FdCloser(int fd) : m_fd(fd) {}
    FdCloser(const FdCloser&) = delete;
    FdCloser& operator=(const FdCloser&) = delete;
    ~FdCloser() { ::close(m_fd); }

private:
    int m_fd;
};

// A bitmap file larger than this is not read: no packed DIB the viewer can paint comes near it,
// and the block is allocated whole before reading.
constexpr std::uint64_t kMaxBitmapFileSize = std::uint64_t(1) << 30;

// Blocks of at least this many bytes are mapped on their own (and so start as the zero pages);
// smaller ones come from the heap, zeroed.
constexpr std::size_t kMappedBlockBytes = std::size_t(1) << 20;

std::size_t mappedLength(std::size_t bytes)
{
    const auto page = std::size_t(::sysconf(_SC_PAGESIZE));
    // Rounds up to whole pages, e.g. with 4096-byte pages 1048577 bytes map 1052672.
    return (bytes + page - 1) / page * page;
}

} // namespace

DibBlock::DibBlock(std::size_t size) : m_size(size)
{
    // A zero size allocates nothing; every other size gets zero-filled storage or throws
    // std::bad_alloc.
    if (size == 0)
        return;
    if (size >= kMappedBlockBytes) {
        void* block = ::mmap(nullptr, mappedLength(size), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block == MAP_FAILED)
            throw std::bad_alloc();
        m_bytes = static_cast<BYTE*>(block);
        return;
    }
    m_bytes = static_cast<BYTE*>(std::calloc(size, 1));
    if (!m_bytes)
        throw std::bad_alloc();
}

DibBlock::DibBlock(std::size_t size, BYTE value) : DibBlock(size)
{
    // Both allocation paths already yield zeros, so only a non-zero fill needs memset.
    if (value != 0)
        std::memset(m_bytes, value, size);
}

DibBlock::DibBlock(const DibBlock& other) : DibBlock(other.m_size)
{
    if (m_size)
        std::memcpy(m_bytes, other.m_bytes, m_size);
    // The known-zero ranges travel with the copied bytes.
    m_zero = other.m_zero;
}

DibBlock& DibBlock::operator=(const DibBlock& other)
{
    // Builds a full copy first and then move-assigns it, which swaps; the old storage is freed
    // when the temporary dies.
    if (this != &other)
        *this = DibBlock(other);
    return *this;
}

DibBlock::DibBlock(DibBlock&& other) noexcept
    : m_bytes(std::exchange(other.m_bytes, nullptr)), m_size(std::exchange(other.m_size, 0)),
      m_zero(std::move(other.m_zero))
{}

DibBlock& DibBlock::operator=(DibBlock&& other) noexcept
{
    // Swapping hands the former storage to other, whose destructor releases it.
    std::swap(m_bytes, other.m_bytes);
    std::swap(m_size, other.m_size);
    std::swap(m_zero, other.m_zero);
    return *this;
}

bool DibBlock::knownZero(std::size_t offset, std::size_t length) const
{
    // The last range that starts at or before `offset`.
    auto after =
        std::upper_bound(m_zero.begin(), m_zero.end(), offset,
                         [](std::size_t o, const std::pair<std::size_t, std::size_t>& r) { return o < r.first; });
    // Ranges are (start, end) pairs sorted by start, with end exclusive. Example: ranges (0,100)
    // and (200,300): offset 250 with length 40 gives 290 ≤ 300, true; offset 150 finds (0,100) and
    // fails.
    return after != m_zero.begin() && offset + length <= std::prev(after)->second;
}

void DibBlock::discard(std::size_t offset, std::size_t length)
{
    // An offset past the block is ignored, and the length is clipped to the block's end.
    if (offset >= m_size)
        return;
    length = std::min(length, m_size - offset);
    if (m_size >= kMappedBlockBytes) {
        const auto page = std::size_t(::sysconf(_SC_PAGESIZE));
        // Example with 4096-byte pages: offset 100, length 10000 gives first 4096 and last 8192.
        // The middle page is dropped with MADV_DONTNEED, so it reads back as zero in a private
        // anonymous mapping, and memset clears 100–4096 and 8192–10100.
        const std::size_t first = (offset + page - 1) / page * page, last = (offset + length) / page * page;
        if (first < last && ::madvise(m_bytes + first, last - first, MADV_DONTNEED) == 0) {
            std::memset(m_bytes + offset, 0, first - offset);
            std::memset(m_bytes + last, 0, offset + length - last);
            return;
        }
    }
    // Heap blocks, ranges holding no whole page, and a failed madvise are all cleared byte by
    // byte.
    std::memset(m_bytes + offset, 0, length);
}

DibBlock::~DibBlock()
{
    // A null pointer means a zero-size or moved-from block.
    if (!m_bytes)
        return;
    // The same size threshold as the constructor picks the matching release, munmap or free.
    if (m_size >= kMappedBlockBytes)
        ::munmap(m_bytes, mappedLength(m_size));
    else
        std::free(m_bytes);
}

void storeInfoHeader(const BITMAPINFOHEADER& h, BYTE* to)
{
    // Lays out the 40-byte header little-endian; signed fields are stored as their
    // two's-complement bits, and loadInfoHeader reverses this.
    put32(to, h.biSize);
    put32(to + 4, DWORD(h.biWidth));
    put32(to + 8, DWORD(h.biHeight));
    put16(to + 12, h.biPlanes);
    put16(to + 14, h.biBitCount);
    put32(to + 16, h.biCompression);
    put32(to + 20, h.biSizeImage);
    put32(to + 24, DWORD(h.biXPelsPerMeter));
    put32(to + 28, DWORD(h.biYPelsPerMeter));
    put32(to + 32, h.biClrUsed);
    put32(to + 36, h.biClrImportant);
}

BITMAPINFOHEADER loadInfoHeader(const BYTE* from)
{
    BITMAPINFOHEADER h;
    h.biSize = le32(from);
    h.biWidth = LONG(le32(from + 4));
    h.biHeight = LONG(le32(from + 8));
    h.biPlanes = le16(from + 12);
    h.biBitCount = le16(from + 14);
    h.biCompression = le32(from + 16);
    h.biSizeImage = le32(from + 20);
    h.biXPelsPerMeter = LONG(le32(from + 24));
    h.biYPelsPerMeter = LONG(le32(from + 28));
    h.biClrUsed = le32(from + 32);
    h.biClrImportant = le32(from + 36);
    return h;
}

DWORD dibHeaderSize(std::span<const BYTE> dib)
{
    // Every DIB header starts with its own size; a block shorter than four bytes gives 0, which
    // matches neither header kind.
    return dib.size() >= 4 ? le32(dib.data()) : 0;
}

std::uint64_t dibStride(std::uint64_t width, unsigned bits)
{
    // Rows are padded to four bytes: width 3 at 24 bits gives (72 + 31) / 32 × 4 = 12; a stride
    // beyond 32 bits gives 0.
    const std::uint64_t stride = (width * bits + 31) / 32 * 4;
    return stride > 0xFFFFFFFFu ? 0 : stride;
}

bool dibDimensionsAcceptable(std::span<const BYTE> dib)
{
    const DWORD size = dibHeaderSize(dib);
    // Headers of other sizes are not judged here and pass.
    if (size != kInfoHeaderSize && size != kCoreHeaderSize)
        return true;
    if (dib.size() < size)
        return false;
    // Read as 64-bit numbers: the 32-bit fields may hold -2^31, which has no positive counterpart.
    const std::int64_t width = size == kInfoHeaderSize ? std::int32_t(le32(dib.data() + 4)) : le16(dib.data() + 4);
    const std::int64_t signedHeight =
        size == kInfoHeaderSize ? std::int32_t(le32(dib.data() + 8)) : le16(dib.data() + 6);
    // A negative height marks top-down rows; only its magnitude is limited.
    const std::int64_t height = signedHeight < 0 ? -signedHeight : signedHeight;
    const std::int64_t most = dibBitCount(dib) == 1 ? kMaxBilevelDibPixels : kMaxDibPixels;
    return width > 0 && height > 0 && width <= kMaxDibSide && height <= kMaxDibSide && width * height <= most;
}

std::string dibSizeLimitText(std::span<const BYTE> dib)
{
    return dibBitCount(dib) == 1 ? "65536 a side or 2^31 in all at 1 bit a pixel" : "65536 a side or 2^28 in all";
}

std::string dibFileProblem(std::span<const BYTE> file)
{
    // Checks run in order, so the message names the first problem found.
    if (file.size() < kFileHeaderSize)
        return "shorter than a bitmap file header (" + std::to_string(file.size()) + " bytes)";
    if (le16(file.data()) != kBitmapFileType)
        return "no \"BM\" file header";
    const std::span<const BYTE> dib = file.subspan(kFileHeaderSize);
    const DWORD size = dibHeaderSize(dib);
    if (dib.size() < 4)
        return "no bitmap header after the file header";
    if (size != kInfoHeaderSize && size != kCoreHeaderSize)
        return "a bitmap header of " + std::to_string(size) + " bytes (only 40 and 12 are read)";
    if (dib.size() < size)
        return "the bitmap header is cut short";
    const bool info = size == kInfoHeaderSize;
    const std::int64_t width = info ? std::int32_t(le32(dib.data() + 4)) : le16(dib.data() + 4);
    const std::int64_t height = info ? std::int32_t(le32(dib.data() + 8)) : le16(dib.data() + 6);
    // A negative height is allowed here; zero or negative widths and a zero height are reported
    // before the size limits.
    if (width <= 0 || height == 0)
        return "the header claims " + std::to_string(width) + " x " + std::to_string(height) + " pixels";
    if (!dibDimensionsAcceptable(dib))
        return "the header claims " + std::to_string(width) + " x " + std::to_string(height < 0 ? -height : height) +
               " pixels, more than " + dibSizeLimitText(dib);
    // An empty string means no problem was found.
    return {};
}

void CPalette::Attach(std::vector<PaletteEntry> entries)
{
    m_entries = std::move(entries);
    m_attached = true;
}

void CPalette::DeleteObject()
{
    m_entries.clear();
    m_attached = false;
}

std::vector<PaletteEntry> CPalette::halftoneEntries()
{
    std::vector<PaletteEntry> entries;
    entries.reserve(256);
    // 216 colours of a six-level cube whose channels step 0, 51, 102, 153, 204, 255; with the 40
    // greys below, the palette holds 256 entries.
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                entries.push_back({BYTE(r * 51), BYTE(g * 51), BYTE(b * 51), 0});
    // 40 greys between the cube's own grey steps: 5, 11, ..., 239 (none is a multiple of 51).
    for (int i = 0; i < 40; ++i) {
        const BYTE level = BYTE(5 + 6 * i);
        entries.push_back({level, level, level, 0});
    }
    return entries;
}

CDIB::CDIB(const std::string& fileName) : m_bitmap(ReadDIBFile(fileName)) {}

CDIB::~CDIB()
{
    // A palette is emptied only when this object does not borrow it.
    if (m_palette && !m_paletteBorrowed)
        m_palette->DeleteObject();
}

std::pair<LONG, LONG> CDIB::Dimensions() const
{
    if (!m_bitmap)
        return {0, 0};
    // The height may be negative for top-down rows.
    return {DIBWidth(*m_bitmap), DIBHeight(*m_bitmap)};
}

int CDIB::Save(const std::string& fileName) const
{
    // Written beside the file and put in its place whole. A name that is not a regular file this
    // process may replace (a device, link, folder or read-only file) is refused as a file that
    // cannot be created is.
    std::optional<FileReplacement> replacement;
    std::FILE* file = nullptr;
    try {
        replacement.emplace(nativePath(fileName));
        // The duplicate is what fclose closes, leaving the replacement's own descriptor to the
        // replacement.
        const int fd = ::dup(replacement->descriptor());
        file = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
        if (!file && fd >= 0)
            ::close(fd);
    } catch (const Error&) {
        file = nullptr;
    }
    if (!file) {
        WidWarningBox(formatText("WID-DIB-5 %s ", {fileName}));
        // Returns 4 when no file could be opened, 1 when written and committed, and 0 when
        // writing, closing or committing failed.
        return 4;
    }
    const int written = WriteDIB(m_bitmap, file);
    // The stream is closed, flushing its buffer, before the replacement is committed.
    bool saved = std::fclose(file) == 0 && written == 1;
    if (saved) {
        try {
            replacement->commit();
        } catch (const Error&) {
            saved = false;
        }
    }
    return saved ? 1 : 0;
}

HDIB CDIB::ReadDIBFile(const std::string& fileName)
{
    int fd = -1;
    try {
        fd = openRegularFile(nativePath(fileName), kMaxImageFileBytes);
    } catch (const Error&) {
        fd = -1; // missing, not a regular file (never waited on) or too large
    }
    if (fd < 0) {
        WidWarningBox(formatText("WID-DIB-7 %s ", {fileName}));
        return nullptr;
    }
    FdCloser closer(fd);

    BYTE fileHeader[kFileHeaderSize];
    const long long got = readFully(fd, fileHeader, sizeof fileHeader);
    if (got < 0) {
        WidWarningBox(formatText("WID-DIB-9 %s", {fileName}));
        return nullptr;
    }
    // A file shorter than the file header is refused without a warning, unlike a read error.
    if (got < static_cast<long long>(kFileHeaderSize))
        return nullptr;
    if (le16(fileHeader) != kBitmapFileType) {
        WidWarningBox("WID-DIB-8");
        return nullptr;
    }

    struct stat st {};
    // A second cap, besides the one given to openRegularFile, bounds the single allocation below.
    if (::fstat(fd, &st) != 0 || st.st_size < static_cast<off_t>(kFileHeaderSize) ||
        std::uint64_t(st.st_size) > kMaxBitmapFileSize)
        return nullptr;
    // A block of the file's length; the bytes after the file header fill it from the start.
    auto block = std::make_shared<DibBlock>(std::size_t(st.st_size), BYTE(0));
    const std::size_t wanted = std::size_t(st.st_size) - kFileHeaderSize;
    const long long read = readFully(fd, block->data(), wanted);
    if (read < 0) {
        WidWarningBox(formatText("WID-DIB-9 %s", {fileName}));
        return nullptr;
    }
    // A file that yields fewer bytes than its stat length is refused; the returned block begins at
    // the bitmap header, not the file header.
    if (std::size_t(read) != wanted)
        return nullptr;
    // A header whose size cannot be drawn is refused like a short file.
    if (!dibDimensionsAcceptable(*block))
        return nullptr;
    return block;
}

bool CDIB::IsBitmap(const HDIB& block)
{
    if (!block)
        return false;
    const DWORD size = dibHeaderSize(*block);
    if (size == kInfoHeaderSize || size == kCoreHeaderSize)
        return true;
    WidWarningBox("WID-dib-1");
    return false;
}

void CDIB::CloseDIBFile(HDIB& block)
{
    block.reset();
}

bool CDIB::CreateDIBPalette(const HDIB& block, CPalette& palette)
{
    if (!block)
        return false;
    const std::span<const BYTE> dib(*block);
    const DWORD headerSize = dibHeaderSize(dib);
    if (headerSize != kInfoHeaderSize && headerSize != kCoreHeaderSize)
        return false;
    // Blocks with no colour table, such as 24-bit ones, get the halftone palette.
    const DWORD colours = DIBNumColors(dib);
    if (colours == 0) {
        palette.Attach(CPalette::halftoneEntries());
        return true;
    }
    const std::size_t entrySize = headerSize == kInfoHeaderSize ? 4 : 3;
    // The colour table must lie wholly inside the block, with 4-byte entries after an info header
    // and 3-byte entries after a core header.
    if (headerSize + std::uint64_t(colours) * entrySize > dib.size())
        return false;
    std::vector<PaletteEntry> entries;
    entries.reserve(colours);
    const BYTE* table = dib.data() + headerSize;
    for (DWORD i = 0; i < colours; ++i) {
        const BYTE* quad = table + i * entrySize; // blue, green, red[, reserved]
        entries.push_back({quad[2], quad[1], quad[0], 0});
    }
    palette.Attach(std::move(entries));
    return true;
}

const BYTE* CDIB::FindDIBBits(std::span<const BYTE> dib)
{
    // Bits follow the header and colour table, e.g. 8-bit with a 40-byte header: 40 + 256 × 4 =
    // 1064.
    const std::uint64_t offset = std::uint64_t(dibHeaderSize(dib)) + PaletteSize(dib);
    if (dib.size() < 4 || offset > dib.size())
        return nullptr;
    return dib.data() + offset;
}

LONG CDIB::DIBWidth(std::span<const BYTE> dib)
{
    const DWORD size = dibHeaderSize(dib);
    if (size == kInfoHeaderSize && dib.size() >= kInfoHeaderSize)
        return LONG(le32(dib.data() + 4));
    if (size == kCoreHeaderSize && dib.size() >= kCoreHeaderSize)
        return le16(dib.data() + 4);
    return 0;
}

LONG CDIB::DIBHeight(std::span<const BYTE> dib)
{
    const DWORD size = dibHeaderSize(dib);
    if (size == kInfoHeaderSize && dib.size() >= kInfoHeaderSize)
        return LONG(le32(dib.data() + 8));
    if (size == kCoreHeaderSize && dib.size() >= kCoreHeaderSize)
        return le16(dib.data() + 6);
    return 0;
}

std::size_t CDIB::PaletteSize(std::span<const BYTE> dib)
{
    const DWORD size = dibHeaderSize(dib);
    const std::size_t colours = DIBNumColors(dib);
    if (size == kInfoHeaderSize)
        return colours * 4;
    if (size == kCoreHeaderSize)
        return colours * 3;
    return 0;
}

DWORD CDIB::DIBNumColors(std::span<const BYTE> dib)
{
    if (dibHeaderSize(dib) == kInfoHeaderSize && dib.size() >= kInfoHeaderSize) {
        // A non-zero colours-used field at offset 32 overrides the count implied by the bit depth.
        if (const DWORD used = le32(dib.data() + 32); used != 0)
            return used;
    }
    switch (dibBitCount(dib)) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
    }
}

void CDIB::InitBitmapInfoHeader(BITMAPINFOHEADER& header, DWORD width, DWORD height, int bits)
{
    header = BITMAPINFOHEADER{};
    header.biSize = kInfoHeaderSize;
    header.biWidth = LONG(width);
    header.biHeight = LONG(height);
    header.biPlanes = 1;
    // The depth is rounded up to 1, 4, 8 or 24, e.g. 2 becomes 4 and 16 becomes 24.
    header.biBitCount = WORD(bits <= 1 ? 1 : bits <= 4 ? 4 : bits <= 8 ? 8 : 24);
    header.biSizeImage = DWORD(dibStride(width, header.biBitCount) * height);
}

int CDIB::WriteDIB(const HDIB& block, std::FILE* file)
{
    // Only blocks with a 40-byte info header are written.
    if (!block || !file || block->size() < kInfoHeaderSize || dibHeaderSize(*block) != kInfoHeaderSize)
        return 0;
    DibBlock& dib = *block;
    BITMAPINFOHEADER header = loadInfoHeader(dib.data());
    // Except for RLE, the image size is recomputed and also written back into the block, e.g.
    // width 3, 24 bits, height 2 gives 24.
    if (header.biCompression != kCompressionRle8 && header.biCompression != kCompressionRle4) {
        const std::uint64_t height = header.biHeight < 0 ? -std::int64_t(header.biHeight) : header.biHeight;
        const std::uint64_t width = header.biWidth < 0 ? 0 : header.biWidth;
        const std::uint64_t size = dibStride(width, header.biBitCount) * height;
        if (size > 0xFFFFFFFFu)
            return 0;
        header.biSizeImage = DWORD(size);
        put32(dib.data() + 20, header.biSizeImage);
    }
    const std::uint64_t body = std::uint64_t(kInfoHeaderSize) + PaletteSize(dib) + header.biSizeImage;
    // The header, palette and image must fit in the block, and the file size must fit the header's
    // 32-bit field.
    if (body > dib.size() || body + kFileHeaderSize > 0xFFFFFFFFu)
        return 0;
    BYTE fileHeader[kFileHeaderSize] = {};
    put16(fileHeader, kBitmapFileType);
    // The file size goes at offset 2 and the bits offset at 10; the reserved fields stay zero.
    put32(fileHeader + 2, DWORD(kFileHeaderSize + body));
    put32(fileHeader + 10, DWORD(kFileHeaderSize + kInfoHeaderSize + PaletteSize(dib)));
    if (std::fwrite(fileHeader, 1, sizeof fileHeader, file) != sizeof fileHeader)
        return 0;
    if (std::fwrite(dib.data(), 1, std::size_t(body), file) != body)
        return 0;
    // Returns 1 on success and 0 on any refusal or short write.
    return 1;
}

} // namespace vantor::viewer
