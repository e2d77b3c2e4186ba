// The unzip library's operations on libzip.
#include "viewer/unzip.h"

#include "base/error.h"
#include "base/fd_io.h"
#include "path/path.h"

#include <zip.h>

#include <cerrno>
#include <dlfcn.h>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <type_traits>
#include <utility>
#include <unistd.h>
#include <vector>

namespace vantor::viewer {

namespace {

// libzip's functions, bound when the first archive is opened. Linked, libzip and the libcrypto
// behind it were loaded and relocated with the viewer control, a tenth of the catalogue's
// start-up, for the few pictures that come zipped.
struct ZipLibrary {
    decltype(&zip_open) open = nullptr;
    decltype(&zip_discard) discard = nullptr;
    decltype(&zip_name_locate) nameLocate = nullptr;
    decltype(&zip_file_get_external_attributes) externalAttributes = nullptr;
    decltype(&zip_stat_init) statInit = nullptr;
    decltype(&zip_stat_index) statIndex = nullptr;
    decltype(&zip_get_error) archiveError = nullptr;
    decltype(&zip_error_code_zip) errorCode = nullptr;
    decltype(&zip_fopen_index) openIndex = nullptr;
    decltype(&zip_fread) read = nullptr;
    decltype(&zip_file_get_error) memberError = nullptr;
    decltype(&zip_fclose) close = nullptr;
};

// The file name libzip is loaded from, and the library once loaded with every function. A load
// that fails is not kept: the next extraction tries again, as a library installed meanwhile should
// be found.
std::string g_libraryName = VANTOR_LIBZIP_SONAME;
std::optional<ZipLibrary> g_library;
void* g_libraryHandle = nullptr;

// The library, or null when it cannot be loaded or lacks a function.
const ZipLibrary* zipLibrary()
{
    if (g_library)
        return &*g_library;
    void* handle = ::dlopen(g_libraryName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return nullptr;
    ZipLibrary zip;
    bool complete = true;
    auto bind = [&](auto& function, const char* name) {
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(::dlsym(handle, name));
        complete = complete && function;
    };
    bind(zip.open, "zip_open");
    bind(zip.discard, "zip_discard");
    bind(zip.nameLocate, "zip_name_locate");
    bind(zip.externalAttributes, "zip_file_get_external_attributes");
    bind(zip.statInit, "zip_stat_init");
    bind(zip.statIndex, "zip_stat_index");
    bind(zip.archiveError, "zip_get_error");
    bind(zip.errorCode, "zip_error_code_zip");
    bind(zip.openIndex, "zip_fopen_index");
    bind(zip.read, "zip_fread");
    bind(zip.memberError, "zip_file_get_error");
    bind(zip.close, "zip_fclose");
    if (!complete) {
        ::dlclose(handle);
        return nullptr;
    }
    // The handle is kept while the library is in use, as a linked library's would be.
    g_libraryHandle = handle;
    g_library = zip;
    return &*g_library;
}

struct UnzipSettings {
    std::string archive;
    std::vector<std::string> members;
    std::string destination;
    std::uint16_t lastError = 0;
};

UnzipSettings g_unzip;

// Archives and members exist only once the library is loaded.
struct ArchiveCloser {
    void operator()(zip_t* archive) const { zipLibrary()->discard(archive); }
};
struct MemberCloser {
    void operator()(zip_file_t* file) const { zipLibrary()->close(file); }
};

bool isPlainMemberName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    return name.find_first_of(std::string("/\\\0", 3)) == std::string::npos && name.find("..") == std::string::npos;
}

// Extracts one member; 0 or the error code.
std::uint16_t extractMember(const ZipLibrary& zip, zip_t* archive, const std::string& member,
                            const std::string& destination)
{
    if (!isPlainMemberName(member))
        return kUnzipBadMemberName;
    zip_int64_t index = zip.nameLocate(archive, member.c_str(), 0);
    if (index < 0)
        index = zip.nameLocate(archive, member.c_str(), ZIP_FL_NOCASE);
    if (index < 0)
        return ZIP_ER_NOENT;

    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip.externalAttributes(archive, zip_uint64_t(index), 0, &system, &attributes) == 0 &&
        system == ZIP_OPSYS_UNIX && S_ISLNK(attributes >> 16))
        return kUnzipMemberIsLink;
    zip_stat_t st;
    zip.statInit(&st);
    if (zip.statIndex(archive, zip_uint64_t(index), 0, &st) != 0)
        return std::uint16_t(zip.errorCode(zip.archiveError(archive)));
    if ((st.valid & ZIP_STAT_SIZE) == 0 || st.size > kMaxMemberSize)
        return kUnzipMemberTooLarge;

    std::unique_ptr<zip_file_t, MemberCloser> file(zip.openIndex(archive, zip_uint64_t(index), 0));
    if (!file)
        return std::uint16_t(zip.errorCode(zip.archiveError(archive)));
    const std::string target = pathJoin(destination, member, '/');
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return kUnzipWriteFailed;
    std::uint16_t error = 0;
    std::uint64_t total = 0;
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        const zip_int64_t n = zip.read(file.get(), buffer.data(), buffer.size());
        if (n < 0) {
            error = std::uint16_t(zip.errorCode(zip.memberError(file.get())));
            break;
        }
        if (n == 0)
            break;
        total += std::uint64_t(n);
        // The stored size may lie; the cap holds for what is actually inflated.
        if (total > kMaxMemberSize) {
            error = kUnzipMemberTooLarge;
            break;
        }
        if (!writeWhole(fd, std::string_view(buffer.data(), std::size_t(n)))) {
            error = kUnzipWriteFailed;
            break;
        }
    }
    if (::close(fd) != 0 && error == 0)
        error = kUnzipWriteFailed;
    if (error != 0)
        ::unlink(target.c_str());
    return error;
}

} // namespace

bool loadUnzipLibrary()
{
    return zipLibrary() != nullptr;
}

void setUnzipLibraryName(const std::string& fileName)
{
    const std::string name = fileName.empty() ? std::string(VANTOR_LIBZIP_SONAME) : fileName;
    if (name == g_libraryName)
        return;
    g_libraryName = name;
    // No archive outlives an extraction, so nothing refers to the library any more.
    g_library.reset();
    if (g_libraryHandle)
        ::dlclose(std::exchange(g_libraryHandle, nullptr));
}

void addUNZIP_Initialise()
{
    g_unzip = UnzipSettings{};
}

void addUNZIP_ArchiveName(const char* archive)
{
    g_unzip.archive = archive ? archive : "";
}

void addUNZIP_Include(const char* member)
{
    g_unzip.members.clear();
    if (member)
        g_unzip.members.emplace_back(member);
}

void addUNZIP_ExtractTo(const char* folder)
{
    g_unzip.destination = folder ? folder : "";
}

void addUNZIP_IncludeListFile(const char* listFile)
{
    if (!listFile)
        return;
    std::ifstream in(nativePath(listFile));
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            g_unzip.members.push_back(line);
    }
}

int addUNZIP()
{
    if (g_unzip.archive.empty() || g_unzip.members.empty() || g_unzip.destination.empty()) {
        g_unzip.lastError = kUnzipNotSet;
        return 0;
    }
    std::string archivePath;
    try {
        archivePath = nativePath(g_unzip.archive).string();
    } catch (const Error&) {
        g_unzip.lastError = ZIP_ER_OPEN;
        return 0;
    }
    const ZipLibrary* zip = zipLibrary();
    if (!zip) {
        g_unzip.lastError = kUnzipNoLibrary;
        return 0;
    }
    int openError = 0;
    std::unique_ptr<zip_t, ArchiveCloser> archive(zip->open(archivePath.c_str(), ZIP_RDONLY, &openError));
    if (!archive) {
        g_unzip.lastError = std::uint16_t(openError);
        return 0;
    }
    int extracted = 0;
    for (const std::string& member : g_unzip.members) {
        if (const std::uint16_t error = extractMember(*zip, archive.get(), member, g_unzip.destination); error != 0) {
            g_unzip.lastError = error;
            return 0;
        }
        ++extracted;
    }
    g_unzip.lastError = 0;
    return extracted;
}

std::uint16_t addUNZIP_GetLastError()
{
    return g_unzip.lastError;
}

} // namespace vantor::viewer
