#include "version/version.h"

#include "base/text.h"

#include <cerrno>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantor::version {

namespace {

constexpr std::uint32_t kSectionNote = 7; // SHT_NOTE
constexpr std::uint32_t kSegmentNote = 4; // PT_NOTE
constexpr std::string_view kNoteOwner{"VANTOR\0", 7};
constexpr std::uint32_t kNoteType = 1;
constexpr std::uint32_t kIconNoteType = 2;
constexpr std::uint32_t kRecordFormat = 1;
constexpr std::size_t kRecordHeader = 24;
// Note regions are small; a larger one is taken as damage rather than read into memory.
constexpr std::uint64_t kMaxNoteRegion = 16u << 20;

// An open file whose reads are all checked against its size.
class BoundedFile {
public:
    explicit BoundedFile(const std::filesystem::path& file)
    {
        // O_NONBLOCK: opening a FIFO must not wait for a writer; only regular files are read.
        m_fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        struct stat st {};
        if (m_fd >= 0 && ::fstat(m_fd, &st) == 0 && S_ISREG(st.st_mode))
            m_size = static_cast<std::uint64_t>(st.st_size);
    }
    BoundedFile(const BoundedFile&) = delete;
    BoundedFile& operator=(const BoundedFile&) = delete;
    ~BoundedFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    bool read(std::uint64_t offset, std::uint64_t length, std::string& out) const
    {
        if (m_fd < 0 || offset > m_size || length > m_size - offset)
            return false;
        out.resize(static_cast<std::size_t>(length));
        std::size_t done = 0;
        while (done < out.size()) {
            ssize_t n = ::pread(m_fd, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            done += static_cast<std::size_t>(n);
        }
        return true;
    }

    std::uint64_t size() const { return m_size; }

private:
    int m_fd = -1;
    std::uint64_t m_size = 0;
};

// Integer fields of a buffer in the file's byte order; a read past the end gives std::nullopt.
class Fields {
public:
    Fields(std::string_view bytes, bool bigEndian) : m_bytes(bytes), m_bigEndian(bigEndian) {}

    std::optional<std::uint64_t> get(std::size_t offset, std::size_t width) const
    {
        if (offset > m_bytes.size() || width > m_bytes.size() - offset)
            return std::nullopt;
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < width; ++i) {
            std::size_t at = m_bigEndian ? offset + i : offset + width - 1 - i;
            value = (value << 8) | static_cast<unsigned char>(m_bytes[at]);
        }
        return value;
    }
    std::optional<std::uint32_t> u32(std::size_t offset) const
    {
        auto v = get(offset, 4);
        return v ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(*v)) : std::nullopt;
    }

private:
    std::string_view m_bytes;
    bool m_bigEndian;
};

std::uint64_t alignUp(std::uint64_t value, std::uint64_t alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}

// The record held in one note's description, when it is well formed.
std::optional<VersionRecord> parseDescription(std::string_view desc, bool bigEndian)
{
    Fields f(desc, bigEndian);
    auto format = f.u32(0), fms = f.u32(4), fls = f.u32(8), pms = f.u32(12), pls = f.u32(16), table = f.u32(20);
    if (!table || *format != kRecordFormat || *table > desc.size() - kRecordHeader)
        return std::nullopt;
    VersionRecord record;
    record.fixed = FixedFileInfo{*fms, *fls, *pms, *pls};
    std::string_view rest = desc.substr(kRecordHeader, *table);
    while (!rest.empty()) {
        std::size_t nameEnd = rest.find('\0');
        if (nameEnd == std::string_view::npos || nameEnd == 0)
            return std::nullopt;
        std::size_t valueEnd = rest.find('\0', nameEnd + 1);
        if (valueEnd == std::string_view::npos)
            return std::nullopt;
        record.strings.emplace_back(std::string(rest.substr(0, nameEnd)),
                                    std::string(rest.substr(nameEnd + 1, valueEnd - nameEnd - 1)));
        rest.remove_prefix(valueEnd + 1);
    }
    return record;
}

// A note's description as one of the readers takes it, or nothing when it is not well formed.
template <typename T>
using NoteParser = std::optional<T> (*)(std::string_view desc, bool bigEndian);

// Walks the notes of one region for the first of the owner with the type; alignment is that of
// the section or segment (4, or 8 for the notes that 64-bit links align so).
template <typename T>
std::optional<T> findInNotes(std::string_view region, bool bigEndian, std::uint64_t alignment, std::uint32_t wanted,
                             NoteParser<T> parse)
{
    if (alignment != 8)
        alignment = 4;
    Fields f(region, bigEndian);
    std::uint64_t pos = 0;
    while (pos + 12 <= region.size()) {
        std::uint64_t nameSize = *f.u32(pos), descSize = *f.u32(pos + 4), type = *f.u32(pos + 8);
        std::uint64_t nameAt = pos + 12;
        std::uint64_t descAt = alignUp(nameAt + nameSize, alignment);
        std::uint64_t next = alignUp(descAt + descSize, alignment);
        if (descAt + descSize > region.size())
            return std::nullopt;
        if (type == wanted && region.substr(nameAt, nameSize) == kNoteOwner)
            return parse(region.substr(descAt, descSize), bigEndian);
        pos = next;
    }
    return std::nullopt;
}

std::optional<std::string> iconDescription(std::string_view desc, bool)
{
    if (desc.empty())
        return std::nullopt;
    return std::string(desc);
}

struct ElfLayout {
    bool is64 = false;
    bool bigEndian = false;
};

bool tableFits(const BoundedFile& file, std::uint64_t at, std::uint64_t count, std::uint64_t entrySize)
{
    if (at == 0 || count == 0)
        return true;
    return at <= file.size() && count * entrySize <= file.size() - at;
}

template <typename T>
std::optional<T> findInTable(const BoundedFile& file, const ElfLayout& elf, std::uint64_t tableAt, std::uint64_t count,
                             std::uint64_t entrySize, bool sections, std::uint32_t type, NoteParser<T> parse)
{
    // Offsets of type, file offset, size and alignment within a section or program header.
    struct Layout {
        std::size_t type, offset, size, align, width, minEntry;
    };
    const Layout layout = sections ? (elf.is64 ? Layout{4, 24, 32, 48, 8, 64} : Layout{4, 16, 20, 32, 4, 40})
                                   : (elf.is64 ? Layout{0, 8, 32, 48, 8, 56} : Layout{0, 4, 16, 28, 4, 32});
    if (tableAt == 0 || count == 0 || entrySize < layout.minEntry)
        return std::nullopt;
    std::string entry, region;
    for (std::uint64_t i = 0; i < count; ++i) {
        if (tableAt > UINT64_MAX - i * entrySize || !file.read(tableAt + i * entrySize, layout.minEntry, entry))
            return std::nullopt;
        Fields f(entry, elf.bigEndian);
        if (*f.u32(layout.type) != (sections ? kSectionNote : kSegmentNote))
            continue;
        std::uint64_t offset = *f.get(layout.offset, layout.width);
        std::uint64_t size = *f.get(layout.size, layout.width);
        std::uint64_t align = *f.get(layout.align, layout.width);
        if (size > kMaxNoteRegion || !file.read(offset, size, region))
            continue;
        if (auto record = findInNotes(region, elf.bigEndian, align, type, parse))
            return record;
    }
    return std::nullopt;
}

} // namespace

const std::string* VersionRecord::findString(std::string_view name) const
{
    for (const auto& [key, value] : strings)
        if (iequalsAscii(key, name))
            return &value;
    return nullptr;
}

std::string formatVersion(std::uint32_t ms, std::uint32_t ls)
{
    return std::to_string(ms >> 16) + "." + std::to_string(ms & 0xFFFF) + "." + std::to_string(ls >> 16) + "." +
           std::to_string(ls & 0xFFFF);
}

namespace {

// The first note of the owner with the type in the file: in the note sections, or through the
// note segments of a file stripped of its section headers.
template <typename T>
std::optional<T> readNote(const std::filesystem::path& path, std::uint32_t type, NoteParser<T> parse)
{
    BoundedFile file(path);
    std::string header;
    if (!file.read(0, 52, header) || header.compare(0, 4,
                                                    "\x7f"
                                                    "ELF") != 0)
        return std::nullopt;
    ElfLayout elf;
    if (header[4] != 1 && header[4] != 2)
        return std::nullopt;
    if (header[5] != 1 && header[5] != 2)
        return std::nullopt;
    elf.is64 = header[4] == 2;
    elf.bigEndian = header[5] == 2;
    if (elf.is64 && !file.read(0, 64, header))
        return std::nullopt;
    Fields f(header, elf.bigEndian);
    std::uint64_t phoff, shoff, phentsize, phnum, shentsize, shnum;
    if (elf.is64) {
        phoff = *f.get(32, 8), shoff = *f.get(40, 8);
        phentsize = *f.get(54, 2), phnum = *f.get(56, 2), shentsize = *f.get(58, 2), shnum = *f.get(60, 2);
    } else {
        phoff = *f.get(28, 4), shoff = *f.get(32, 4);
        phentsize = *f.get(42, 2), phnum = *f.get(44, 2), shentsize = *f.get(46, 2), shnum = *f.get(48, 2);
    }
    // Header tables that do not fit in the file mean a cut or damaged file, even when the note
    // itself happens to lie in what is left.
    if (!tableFits(file, shoff, shnum, shentsize) || !tableFits(file, phoff, phnum, phentsize))
        return std::nullopt;
    if (auto record = findInTable(file, elf, shoff, shnum, shentsize, true, type, parse))
        return record;
    // Stripped of its section headers, the note is still found through the note segments.
    return findInTable(file, elf, phoff, phnum, phentsize, false, type, parse);
}

} // namespace

std::optional<VersionRecord> readVersionRecord(const std::filesystem::path& path)
{
    return readNote<VersionRecord>(path, kNoteType, parseDescription);
}

std::optional<std::string> readIcon(const std::filesystem::path& path)
{
    return readNote<std::string>(path, kIconNoteType, iconDescription);
}

std::optional<VersionRecord> readOwnVersionRecord()
{
    return readVersionRecord("/proc/self/exe");
}

namespace {

struct ModuleSearch {
    std::uintptr_t address = 0;
    bool found = false;
    bool mainProgram = false;
    std::string path;
};

int visitModule(dl_phdr_info* info, std::size_t, void* data)
{
    auto* search = static_cast<ModuleSearch*>(data);
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_LOAD)
            continue;
        std::uintptr_t start = info->dlpi_addr + ph.p_vaddr;
        if (search->address >= start && search->address - start < ph.p_memsz) {
            search->found = true;
            search->mainProgram = info->dlpi_name == nullptr || info->dlpi_name[0] == '\0';
            if (!search->mainProgram)
                search->path = info->dlpi_name;
            return 1;
        }
    }
    return 0;
}

} // namespace

std::optional<VersionRecord> readVersionRecordOfModule(const void* address)
{
    ModuleSearch search;
    search.address = reinterpret_cast<std::uintptr_t>(address);
    ::dl_iterate_phdr(visitModule, &search);
    if (!search.found)
        return std::nullopt;
    return search.mainProgram ? readOwnVersionRecord() : readVersionRecord(search.path);
}

} // namespace vantor::version
