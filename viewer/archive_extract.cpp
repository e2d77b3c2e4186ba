// Finding an image's archive and unpacking the image into the private extraction folder.
#include "viewer/archive_extract.h"

#include "viewer/unzip.h"

#include "base/error.h"
#include "base/prefix.h"
#include "base/text.h"
#include "messages/messages.h"
#include "path/path.h"

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace vantor::viewer {

namespace {

// Whether the extraction folder has been emptied since the library last loaded. It is reset
// whenever loading fails, so the next successful load empties the folder again.
bool g_unzipBound = false;

// Binds the unzip library, preparing (and emptying) the extraction folder when it is first bound.
// A library that cannot be loaded is looked for again at the next call.
bool bindUnzip()
{
    if (!loadUnzipLibrary()) {
        g_unzipBound = false;
        return false;
    }
    if (g_unzipBound)
        return true;
    // extractionFolder can throw Error, which the caller catches. Removal errors are absorbed by
    // ec, so an entry that cannot be removed does not stop the bind.
    const std::filesystem::path folder = extractionFolder();
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        std::filesystem::remove_all(entry.path(), ec);
    g_unzipBound = true;
    return true;
}

// The two digits of the "img" archive: from the file name without its first three characters,
// padded on the left with "0" until a "." within its first five characters stands at index 5.
std::string fallbackDigits(std::string_view fileName)
{
    // Example: "abc1234.tif" leaves "1234.tif", whose dot at index 4 gets one "0" in front, giving
    // "01234.tif" and the digits "01". "abc12345.tif" needs no padding and gives "12".
    std::string rest(fileName.size() > 3 ? fileName.substr(3) : std::string_view());
    if (const auto dot = rest.find('.'); dot != std::string::npos && dot < 5)
        rest.insert(0, 5 - dot, '0');
    return rest.substr(0, 2);
}

} // namespace

int ArchiveHash(std::string_view name)
{
    int sum = 0;
    // Only the part before the first dot counts, and a name with no dot is summed whole. Example:
    // "AB" gives 65 + 66 = 131, and 131 & 15 = 3.
    for (const char c : name.substr(0, name.find('.')))
        sum += static_cast<signed char>(c);
    return sum & 15;
}

std::filesystem::path extractionFolder()
{
    const std::filesystem::path folder = runtimeDir() / "temp";
    // EEXIST is accepted so an existing folder is reused. lstat then requires a real directory,
    // not a symlink, owned by this user and with no group or other permission bits.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        throwErrno("cannot create the extraction folder", folder.string());
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0)
        throwErrno("cannot inspect the extraction folder", folder.string());
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0)
        throw Error(EPERM, "the extraction folder is not private to this user", folder.string());
    return folder;
}

std::string ExtractFromArchive(const std::string& path, const ExtractTrace& trace)
{
    auto note = [&](const std::string& line) {
        if (trace)
            trace(line);
    };
    try {
        if (!bindUnzip()) {
            messages::messageBox("PCD Error: Failed to load Unzip DLL.");
            return {};
        }
    } catch (const Error& e) {
        note(std::string("extraction folder: ") + e.what());
        return {};
    }
    // Either separator is accepted, and the one found is reused when the archive path is joined.
    const auto slash = path.find_last_of("\\/");
    if (slash == std::string::npos)
        return {};
    const char separator = path[slash];
    const std::string folder = path.substr(0, slash);
    const std::string fileName = path.substr(slash + 1);

    std::string name = fileName;
    std::string extension = "CGM";
    // The search starts at index 1, so a leading dot is not taken as the extension. A name with no
    // later dot keeps the default CGM.
    if (const auto dot = fileName.find('.', 1); dot != std::string::npos) {
        extension = toUpperAscii(fileName.substr(dot + 1));
        name = fileName.substr(0, dot);
    }

    char hashed[8];
    // The hash lies in 0..15, so the text is two hex digits plus ".zip" and fits the eight bytes
    // with its terminator; 3 gives "03.zip".
    std::snprintf(hashed, sizeof hashed, "%02X.zip", unsigned(ArchiveHash(name)));
    std::string archive = pathJoin(folder, hashed, separator);
    // The fall-back name is used without checking that it exists, so a missing fall-back archive
    // shows up as a failed extraction.
    if (!pathExists(archive)) {
        note("archive " + archive + ": missing");
        archive = pathJoin(folder, "img" + fallbackDigits(fileName) + ".zip", separator);
    }
    note("archive " + archive);

    std::filesystem::path destination;
    try {
        destination = extractionFolder();
    } catch (const Error& e) {
        note(std::string("extraction folder: ") + e.what());
        return {};
    }
    for (;;) {
        const std::string member = name + "." + extension;
        const std::filesystem::path result = destination / member;
        int extracted = 0;
        try {
            addUNZIP_Initialise();
            addUNZIP_ArchiveName(archive.c_str());
            addUNZIP_Include(member.c_str());
            addUNZIP_ExtractTo(destination.c_str());
            ::unlink(result.c_str());
            extracted = addUNZIP();
        } catch (const std::exception&) {
            extracted = 0;
        }
        if (extracted == 1) {
            note("member " + member + ": extracted to " + result.string());
            return result.string();
        }
        note("member " + member + ": not extracted (error " + std::to_string(addUNZIP_GetLastError()) + ")");
        // A CGM member that fails is retried once as TIF, and the TIF attempt ends the loop
        // whatever its outcome.
        if (extension == "CGM") {
            extension = "TIF";
            continue;
        }
        return extracted > 1 ? result.string() : std::string();
    }
}

ExtractedCopy::~ExtractedCopy()
{
    // An empty path owns nothing, so nothing is deleted.
    if (!m_path.empty())
        ::unlink(m_path.c_str());
}

} // namespace vantor::viewer
