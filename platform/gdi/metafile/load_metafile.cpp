/*
 * Opens a picture file through a read-only memory mapping and turns it into an enhanced metafile.
 * Bytes with the EMF signature at offset 40 are parsed directly, and a placeable header leads to
 * converting the metafile behind it. Anything else must pass the plain Windows-metafile header and
 * size checks before it is converted. Each failure is recorded as a LoadFailure plus an error
 * code; loadFailureText turns that into one fixed message, and LoadMetaFileAsEnh shows it in a
 * box. The mapping lives only for the length of one load.
 */
#include "gdi/metafile/load_metafile.h"

#include "gdi/metafile/emf_records.h"
#include "gdi/metafile/wmf.h"
#include "messages/messages.h"
#include "path/path.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantor::gdi {

namespace {

constexpr long kErrorInvalidData = 13; // ERROR_INVALID_DATA, the code the conversion texts show

// The file mapped read-only for the length of a load.
class MappedFile {
public:
    // Unmaps and closes only what open got as far as creating, so a failure at any step of open
    // leaves a state this destructor can release.
    ~MappedFile()
    {
        if (m_data)
            ::munmap(m_data, m_size);
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // Fills `error` with an errno value on each failure and returns the step that failed: Open for
    // the open itself or a file that is not regular, Map for the stat, emptiness and size checks,
    // View for mmap.
    LoadFailure open(const std::string& path, long& error)
    {
        // O_NONBLOCK: a FIFO at the name (an illustration's external picture) does not hold the
        // open; a FIFO, device or socket is refused there (a folder fails at the mapping, as ever).
        m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (m_fd < 0) {
            error = errno;
            return LoadFailure::Open;
        }
        struct stat st {};
        if (::fstat(m_fd, &st) != 0) {
            error = errno;
            return LoadFailure::Map;
        }
        if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
            error = ENODEV;
            return LoadFailure::Open;
        }
        if (st.st_size <= 0) {
            error = EINVAL; // a file of no bytes cannot be mapped
            return LoadFailure::Map;
        }
        // Files up to four times the metafile bound pass here; for a plain metafile, the size its
        // own header claims is later checked against kMaxWmfBytes.
        if (std::uint64_t(st.st_size) > kMaxWmfBytes * 4) {
            error = EFBIG;
            return LoadFailure::Map;
        }
        m_size = std::size_t(st.st_size);
        // PROT_READ with MAP_PRIVATE: the bytes are only read, and bytes() stays valid until this
        // object is destroyed.
        void* p = ::mmap(nullptr, m_size, PROT_READ, MAP_PRIVATE, m_fd, 0);
        if (p == MAP_FAILED) {
            error = errno;
            return LoadFailure::View;
        }
        m_data = static_cast<std::uint8_t*>(p);
        return LoadFailure::None;
    }
    std::span<const std::uint8_t> bytes() const { return {m_data, m_size}; }

private:
    int m_fd = -1;
    std::uint8_t* m_data = nullptr;
    std::size_t m_size = 0;
};

// Starts after the header, whose size in words is at byte 2 (9 words put the first record at byte
// 18); each record's size is in words at its start. Stops at a size below 3 words or past the end.
// Unlike the conversion's walk, it counts the end record (function 0) before stopping.
std::size_t countWmfRecords(std::span<const std::uint8_t> bits)
{
    const emf::ByteReader r(bits);
    std::size_t n = 0;
    std::uint64_t at = std::uint64_t(r.u16(2)) * 2;
    while (r.has(at, 6)) {
        const std::uint64_t size = std::uint64_t(r.u32(at)) * 2;
        if (size < 6 || !r.has(at, size))
            break;
        ++n;
        if (r.u16(at + 4) == 0)
            break;
        at += size;
    }
    return n;
}

} // namespace

// The checks run in a fixed order (EMF signature, placeable key, plain header), and the first
// match decides the kind even when its later checks fail.
LoadedMetafile loadMetafileFile(std::string_view path)
{
    LoadedMetafile out;
    std::string native;
    try {
        // nativePath can throw for a path it cannot map; that is reported as an open failure with
        // ENOENT.
        native = nativePath(path).string();
    } catch (const std::exception&) {
        out.failure = LoadFailure::Open;
        out.systemError = ENOENT;
        return out;
    }
    MappedFile file;
    out.failure = file.open(native, out.systemError);
    if (out.failure != LoadFailure::None)
        return out;
    const auto bytes = file.bytes();
    const emf::ByteReader r(bytes);

    if (r.has(40, 4) && r.u32(40) == emf::kEmfSignature) {
        out.kind = MetafileKind::Emf;
        // The vector copies the mapped bytes, because the mapping ends when `file` is destroyed on
        // return.
        out.metafile = Metafile::fromBytes(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        if (!out.metafile)
            out.failure = LoadFailure::NotEmf;
        else
            out.sourceRecords = out.metafile.recordCount();
        return out;
    }
    out.kind = MetafileKind::Wmf;
    if (const auto placeable = readPlaceableHeader(bytes)) {
        const auto bits = placeableBits(bytes);
        WmfConversion c = convertWmf(bits, placeable);
        // A placeable file that does not convert reports the invalid-data code; the plain path's
        // size failures below leave systemError at 0.
        if (!c.metafile) {
            out.failure = LoadFailure::Placeable;
            out.systemError = kErrorInvalidData;
            return out;
        }
        out.metafile = c.metafile;
        out.wmfSkipped = std::move(c.skipped);
        out.sourceRecords = countWmfRecords(bits);
        return out;
    }
    if (!isWmfHeader(bytes)) {
        out.failure = LoadFailure::WmfOpen;
        out.systemError = kErrorInvalidData;
        return out;
    }
    // A value of 500 at byte 6 means 1000 bytes; that must cover at least the 18-byte header, stay
    // within kMaxWmfBytes and stay within the file.
    const std::uint64_t size = std::uint64_t(r.u32(6)) * 2; // the header's size, in words
    if (size < 18) {
        out.failure = LoadFailure::WmfSize;
        return out;
    }
    if (size > kMaxWmfBytes) {
        out.failure = LoadFailure::WmfMemory;
        return out;
    }
    if (size > bytes.size()) {
        out.failure = LoadFailure::WmfBits;
        return out;
    }
    // Bytes past the size the header claims are not passed to the conversion or to the record
    // count.
    const auto bits = bytes.subspan(0, std::size_t(size));
    WmfConversion c = convertWmf(bits, std::nullopt);
    if (!c.metafile) {
        out.failure = LoadFailure::WmfConvert;
        return out;
    }
    out.metafile = c.metafile;
    out.wmfSkipped = std::move(c.skipped);
    out.sourceRecords = countWmfRecords(bits);
    return out;
}

// Formats into a 128-byte buffer, which snprintf truncates and terminates. The three size failures
// use constant texts, and the silent kinds return an empty string, so no box follows.
std::string loadFailureText(const LoadedMetafile& loaded)
{
    char text[128] = {};
    switch (loaded.failure) {
    case LoadFailure::Open: std::snprintf(text, sizeof text, "Fail in load EMF file! %ld\n", loaded.systemError); break;
    case LoadFailure::Map:
        std::snprintf(text, sizeof text, "Fail in creating map file! Error %ld\\n", loaded.systemError);
        break;
    case LoadFailure::View:
        std::snprintf(text, sizeof text, "Fail in mapping view of the Map File object! Error %ld\\n",
                      loaded.systemError);
        break;
    case LoadFailure::Placeable:
        std::snprintf(text, sizeof text, "SetWinMetaFileBits failed, %lx", loaded.systemError);
        break;
    case LoadFailure::WmfOpen: std::snprintf(text, sizeof text, "GetMetaFile failed, %lx", loaded.systemError); break;
    case LoadFailure::WmfSize: return "Fail in 1st GetMetaFileBitsEx!";
    case LoadFailure::WmfMemory: return "Fail in Memory Allocation!";
    case LoadFailure::WmfBits: return "Fail in 2nd GetMetaFileBitsEx!";
    case LoadFailure::None:
    case LoadFailure::NotEmf:
    case LoadFailure::WmfConvert: return {};
    }
    return text;
}

// After any failure the returned metafile is none (false), whether or not a box was shown.
Metafile LoadMetaFileAsEnh(std::string_view path)
{
    const LoadedMetafile loaded = loadMetafileFile(path);
    const std::string text = loadFailureText(loaded);
    if (!text.empty())
        messages::messageBox(text, "ERROR!");
    return loaded.metafile;
}

} // namespace vantor::gdi
