// Binary files on descriptors, and mapped files held as private copies of their bytes.
#include "trevane/bf.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "file_path.h"
#include "trevane/sh.h"
#include "trevane/sm.h"

namespace {

// A mapped file. The bytes are read into memory of our own rather than mapped from the file:
// nothing here stops another process from shrinking the file, which would turn a read through
// a real mapping into SIGBUS. Writes through the copy stay private, as with a copy-on-write view.
struct MappedFile {
    // Set to kMappedTag while the record is live, so that mappedFile accepts a handle only when it
    // carries this tag.
    uint32_t tag;
    // The private copy of the file's bytes, owned by this record and freed by BF_UnmapFile.
    unsigned char* data;
    long size;
};

constexpr uint32_t kMappedTag = 0x4246'4D41; // "BFMA"

// A handle is either a MappedFile record or a descriptor. This returns the record only when the
// pointer is non-null and carries the tag, else nullptr.
MappedFile* mappedFile(BF_Handle handle)
{
    auto* m = reinterpret_cast<MappedFile*>(handle);
    return m != nullptr && m->tag == kMappedTag ? m : nullptr;
}

int fd(BF_Handle handle)
{
    return static_cast<int>(handle);
}

int mapFile(BF_Handle* handle, const std::string& path)
{
    // O_NONBLOCK: a FIFO is refused below rather than waited on.
    const int f = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (f < 0)
        return BF_ERR_ACCESS;
    struct stat st {};
    // Anything but a non-empty regular file is refused, so a zero-length file cannot be mapped.
    if (fstat(f, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) {
        close(f);
        return BF_ERR_ACCESS;
    }
    const auto size = static_cast<size_t>(st.st_size);
    auto* data = static_cast<unsigned char*>(SH_NameAllocate(size, "BF:MAPPED_FILE"));
    size_t done = 0;
    // Reads until the whole size is in. EINTR retries; an error or an early end of file leaves the
    // loop with done short of size.
    while (done < size) {
        const ssize_t n = read(f, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    close(f);
    // A file that shrank while it was read is refused rather than handed out short.
    if (done != size) {
        SH_Free(data);
        return BF_ERR_ACCESS;
    }
    auto* m = static_cast<MappedFile*>(SH_NameAllocate(sizeof(MappedFile), "BF:MAPPED_RECORD"));
    m->tag = kMappedTag;
    m->data = data;
    m->size = static_cast<long>(size);
    *handle = reinterpret_cast<BF_Handle>(m);
    return BF_OK;
}

int openFile(BF_Handle* handle, const char* path, int mode)
{
    if (mode < BF_MODE_READ || mode > BF_MODE_MAP)
        return BF_ERR_MODE;
    const auto host = trevane::hostPath(path);
    if (mode == BF_MODE_MAP)
        return host ? mapFile(handle, *host) : BF_ERR_ACCESS;
    if (!host)
        return BF_ERR_FAILURE;
    // Indexed by the mode value itself: read, write (created and truncated), read-write and
    // append. The map mode is handled above and never reaches this table.
    static const int kFlags[] = {O_RDONLY, O_WRONLY | O_CREAT | O_TRUNC, O_RDWR, O_RDWR | O_APPEND};
    const int f = open(host->c_str(), kFlags[mode] | O_CLOEXEC, 0666);
    // ENOENT and EACCES/EPERM get their own codes; any other errno is reported as a general
    // failure.
    if (f < 0) {
        if (errno == ENOENT)
            return BF_ERR_NOT_EXIST;
        if (errno == EACCES || errno == EPERM)
            return BF_ERR_ACCESS;
        return BF_ERR_FAILURE;
    }
    *handle = f;
    return BF_OK;
}

} // namespace

extern "C" {

int BF_OpenFile(BF_Handle* handle, const char* path, int mode) noexcept
{
    return openFile(handle, path, mode);
}

int BF_OpenContextFile(BF_Handle* handle, const char* variable, const char* name, int mode) noexcept
{
    // Without a variable, or when it is unset, the name is opened as given; otherwise the search
    // path held in the variable picks the candidate.
    const char* list = variable != nullptr ? std::getenv(variable) : nullptr;
    if (list == nullptr)
        return openFile(handle, name, mode);
    return openFile(handle, trevane::searchPathCandidate(list, name).c_str(), mode);
}

// *count holds the number of bytes wanted on entry and the number read on return, and a
// non-positive request reads nothing. For example, asking for 100 bytes with 40 left gives *count
// 40 and BF_ERR_SHORT_READ. On a read error the function returns at once and leaves *count
// unchanged.
int BF_Read(BF_Handle handle, void* buffer, long* count) noexcept
{
    const size_t wanted = *count > 0 ? static_cast<size_t>(*count) : 0;
    size_t done = 0;
    while (done < wanted) {
        const ssize_t n = read(fd(handle), static_cast<char*>(buffer) + done, wanted - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return BF_ERR_READ;
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    *count = static_cast<long>(done);
    return done == wanted ? BF_OK : BF_ERR_SHORT_READ;
}

int BF_Write(BF_Handle handle, const void* buffer, long count) noexcept
{
    const size_t wanted = count > 0 ? static_cast<size_t>(count) : 0;
    size_t done = 0;
    while (done < wanted) {
        const ssize_t n = write(fd(handle), static_cast<const char*>(buffer) + done, wanted - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A write that reports zero bytes counts as failure, since the loop would otherwise spin
        // without progress.
        if (n <= 0)
            return BF_ERR_WRITE;
        done += static_cast<size_t>(n);
    }
    return BF_OK;
}

int BF_Address(BF_Handle handle, long* position) noexcept
{
    const off_t at = lseek(fd(handle), 0, SEEK_CUR);
    if (at < 0)
        return BF_ERR_SEEK;
    *position = static_cast<long>(at);
    return BF_OK;
}

int BF_Seek(BF_Handle handle, long position) noexcept
{
    return lseek(fd(handle), static_cast<off_t>(position), SEEK_SET) < 0 ? BF_ERR_SEEK : BF_OK;
}

int BF_Align(BF_Handle handle) noexcept
{
    const off_t at = lseek(fd(handle), 0, SEEK_CUR);
    if (at < 0)
        return BF_ERR_SEEK;
    // Rounds the position up to the next multiple of 512: 1000 becomes 1024, while 512 and 0 stay
    // as they are.
    const off_t aligned = (at + 511) / 512 * 512;
    return lseek(fd(handle), aligned, SEEK_SET) < 0 ? BF_ERR_SEEK : BF_OK;
}

// Takes a path, unlike BF_FileSize, which asks the open descriptor; a path that hostPath rejects
// is reported as a size error.
int BF_Size(const char* path, long* size) noexcept
{
    const auto host = trevane::hostPath(path);
    struct stat st {};
    if (!host || stat(host->c_str(), &st) != 0)
        return BF_ERR_SIZE;
    *size = static_cast<long>(st.st_size);
    return BF_OK;
}

int BF_FileSize(BF_Handle handle, long* size) noexcept
{
    struct stat st {};
    if (fstat(fd(handle), &st) != 0)
        return BF_ERR_SIZE;
    *size = static_cast<long>(st.st_size);
    return BF_OK;
}

int BF_GetMappedAddress(BF_Handle mapped, void** address, long* size) noexcept
{
    MappedFile* m = mappedFile(mapped);
    if (m == nullptr)
        return BF_ERR_FAILURE;
    *address = m->data;
    // The size output is optional; the address output is not.
    if (size != nullptr)
        *size = m->size;
    return BF_OK;
}

int BF_CloseFile(BF_Handle handle) noexcept
{
    return close(fd(handle)) == 0 ? BF_OK : BF_ERR_CLOSE;
}

// Frees both the byte copy and the record. A handle that is not a mapped record is refused with
// BF_ERR_FAILURE.
int BF_UnmapFile(BF_Handle mapped) noexcept
{
    MappedFile* m = mappedFile(mapped);
    if (m == nullptr)
        return BF_ERR_FAILURE;
    m->tag = 0;
    SH_Free(m->data);
    SH_Free(m);
    return BF_OK;
}

const char* BF_Message(int code) noexcept
{
    static const char* const kTexts[] = {
        "Successful",
        "No access to file",
        "File doesn't exist",
        "File is locked by another user",
        "Bad mode parameter",
        "Bad seek",
        "Write failed",
        "Read failed",
        "Not enough data for read",
        "Unable to determine file size",
        "Unspecified failure",
        "Failed to close the file",
    };
    // Codes are indices into kTexts, so the texts must follow the order of the error code values;
    // any code outside the table gets a default text.
    if (code < 0 || code >= static_cast<int>(sizeof kTexts / sizeof kTexts[0]))
        return "Invalid reply code";
    return kTexts[code];
}

void BF_Initialise(void) noexcept
{
    SM_Initialise();
}

} // extern "C"
