// Text streams, file status and file names.
#include "trevane/f.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "path/path.h"
#include "file_path.h"

namespace {

// kModes is indexed by the mode value. Only the write and append modes use it; the read mode goes
// through a descriptor instead.
int openStream(FILE** stream, const char* path, int mode)
{
    static const char* const kModes[] = {"r", "w", "a"};
    if (mode < F_MODE_READ || mode > F_MODE_APPEND)
        return F_ERR_MODE;
    const auto host = trevane::hostPath(path);
    if (!host)
        return F_ERR_OPEN;
    FILE* f = nullptr;
    if (mode == F_MODE_READ) {
        // A stream is read from a regular file only: a FIFO or device is refused at once rather
        // than waited on or read without end.
        const int fd = ::open(host->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        struct stat st {};
        if (fd < 0)
            return F_ERR_OPEN;
        // Once the descriptor is known to be a regular file, O_NONBLOCK is cleared again before
        // the stream is made, so later reads block as normal. On any failure here the descriptor
        // is closed, since no stream owns it yet.
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0 || (f = ::fdopen(fd, "r")) == nullptr) {
            ::close(fd);
            return F_ERR_OPEN;
        }
    } else if ((f = std::fopen(host->c_str(), kModes[mode])) == nullptr)
        return F_ERR_OPEN;
    *stream = f;
    return F_OK;
}

// Copies text into out when it fits a buffer of `size` bytes.
bool fits(char* out, const std::string& text, size_t size)
{
    // size counts the terminator, so a 5-byte text needs size 6. With out null, only the length is
    // checked.
    if (text.size() >= size)
        return false;
    if (out != nullptr)
        std::memcpy(out, text.c_str(), text.size() + 1);
    return true;
}

// Adds ".extension" when the extension is non-empty, then the suffix; for example, extension "txt"
// and suffix "%" append ".txt%". A result that does not fit F_PATH_SIZE empties out and gives
// nullptr, so out must not be null.
char* makeFilename(char* out, const char* directory, const char* name, const char* extension, const char* suffix)
{
    std::string path = vantor::pathJoin(directory != nullptr ? directory : "", name != nullptr ? name : "", '/');
    if (extension != nullptr && *extension != '\0') {
        path += '.';
        path += extension;
    }
    path += suffix;
    if (!fits(out, path, F_PATH_SIZE)) {
        out[0] = '\0';
        return nullptr;
    }
    return out;
}

} // namespace

extern "C" {

int F_OpenFile(FILE** stream, const char* path, int mode) noexcept
{
    return openStream(stream, path, mode);
}

int F_OpenContextFile(FILE** stream, const char* variable, const char* name, int mode) noexcept
{
    const char* list = variable != nullptr ? std::getenv(variable) : nullptr;
    if (list == nullptr)
        return openStream(stream, name, mode);
    return openStream(stream, trevane::searchPathCandidate(list, name).c_str(), mode);
}

int F_CloseFile(FILE* stream) noexcept
{
    return std::fclose(stream) == 0 ? F_OK : F_ERR_CLOSE;
}

// Reads at most size - 1 bytes and stops after the first line end, which is kept in the buffer.
// Returns the count stored, or -1 when end of file comes before any byte; a longer line comes back
// in pieces over several calls.
int F_GetString(FILE* stream, char* buffer, int size) noexcept
{
    if (size < 2)
        return 0;
    int stored = 0;
    int c = EOF;
    while (stored < size - 1 && (c = std::fgetc(stream)) != EOF) {
        // A CR followed by LF is stored as a single '\n'. A lone CR is stored as '\r' and also
        // ends the line, and the byte after it is pushed back for the next read. For example,
        // "ab\r\ncd" gives "ab\n" and 3.
        if (c == '\r') {
            // CR LF, as written on Windows, is one line end.
            const int next = std::fgetc(stream);
            if (next == '\n')
                c = '\n';
            else if (next != EOF)
                std::ungetc(next, stream);
        }
        buffer[stored++] = static_cast<char>(c);
        if (c == '\r' || c == '\n')
            break;
    }
    buffer[stored] = '\0';
    return stored == 0 && c == EOF ? -1 : stored;
}

int F_FileSize(const char* path, long* size) noexcept
{
    const auto host = trevane::hostPath(path);
    struct stat st {};
    if (!host || stat(host->c_str(), &st) != 0)
        return F_ERR_NOT_EXIST;
    *size = static_cast<long>(st.st_size);
    return F_OK;
}

// The time is the last modification time, in whole seconds as stat reports it.
int F_FileUpdateTime(const char* path, long* time) noexcept
{
    const auto host = trevane::hostPath(path);
    struct stat st {};
    if (!host || stat(host->c_str(), &st) != 0)
        return F_ERR_NOT_EXIST;
    *time = static_cast<long>(st.st_mtime);
    return F_OK;
}

int F_RenameFile(const char* old_path, const char* new_path) noexcept
{
    const auto from = trevane::hostPath(old_path);
    const auto to = trevane::hostPath(new_path);
    if (!from || !to || std::rename(from->c_str(), to->c_str()) != 0)
        return F_ERR_RENAME;
    return F_OK;
}

int F_DeleteFile(const char* path) noexcept
{
    const auto host = trevane::hostPath(path);
    if (!host || std::remove(host->c_str()) != 0)
        return F_ERR_DELETE;
    return F_OK;
}

int F_CopyFile(const char*, const char*) noexcept
{
    return F_ERR_FAILURE;
}

int F_Chdir(const char* path) noexcept
{
    const auto host = trevane::hostPath(path);
    if (!host || chdir(host->c_str()) != 0)
        return F_ERR_FAILURE;
    return F_OK;
}

int F_CheckAccess(const char* path, int mode) noexcept
{
    int how = 0;
    switch (mode) {
    case F_ACCESS_READ: how = R_OK; break;
    case F_ACCESS_WRITE: how = W_OK; break;
    case F_ACCESS_EXISTS: how = F_OK; break;
    default: return F_ERR_MODE;
    }
    const auto host = trevane::hostPath(path);
    if (!host || access(host->c_str(), how) != 0)
        return F_ERR_ACCESS;
    return F_OK;
}

// Calls back for each entry whose name matches the pattern and does not start with a dot, which
// also leaves out "." and "..". Returns 0 when at least one entry matched, else -1, including when
// the folder cannot be opened; a null callback only tests for matches.
int F_AllDirFiles(const char* directory, const char* pattern, F_DirCallback callback, void* context) noexcept
{
    // The pattern may carry folders of its own: split the joined name again.
    const std::string joined =
        vantor::pathJoin(directory != nullptr ? directory : "", pattern != nullptr ? pattern : "*", '/');
    const size_t slash = joined.find_last_of("/\\");
    std::string folder = slash == std::string::npos ? "." : joined.substr(0, slash + 1);
    const std::string namePattern = slash == std::string::npos ? joined : joined.substr(slash + 1);
    const auto host = trevane::hostPath(folder.c_str());
    DIR* dir = host ? opendir(host->c_str()) : nullptr;
    if (dir == nullptr)
        return -1;
    bool matched = false;
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.' || !vantor::matchesPattern(namePattern, entry->d_name))
            continue;
        matched = true;
        if (callback == nullptr)
            continue;
        struct stat st {};
        const std::string full = *host + "/" + entry->d_name;
        // Whether an entry is a folder comes from stat on the full host path; an entry that stat
        // cannot read is passed as not a folder.
        const int isDirectory = stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? 1 : 0;
        // The callback gets the directory as the caller gave it, not the folder split from the
        // pattern.
        callback(context, directory != nullptr ? directory : "", entry->d_name, isDirectory);
    }
    closedir(dir);
    return matched ? 0 : -1;
}

// Splits at the last "/" or "\", else at the last ":", drops everything from the first ";" of the
// rest, and splits that at its last dot. For example, "C:\dir\a.b.txt;2" gives "C:\dir\", "a.b"
// and "txt". If any part is too long, every given output is emptied and F_ERR_OPEN is returned.
int F_ParseFilename(const char* path, char* directory, char* name, char* extension) noexcept
{
    const std::string text(path != nullptr ? path : "");
    size_t split = text.find_last_of("/\\");
    if (split == std::string::npos)
        split = text.find_last_of(':');
    const size_t restStart = split == std::string::npos ? 0 : split + 1;
    std::string rest = text.substr(restStart);
    rest = rest.substr(0, rest.find(';'));
    const size_t dot = rest.find_last_of('.');
    const std::string base = rest.substr(0, dot);
    const std::string ext = dot == std::string::npos ? "" : rest.substr(dot + 1);
    const std::string dir = text.substr(0, restStart);
    if (dir.size() >= F_PATH_SIZE || base.size() >= F_NAME_SIZE || ext.size() >= F_NAME_SIZE) {
        for (char* out : {directory, name, extension}) {
            if (out != nullptr)
                out[0] = '\0';
        }
        return F_ERR_OPEN;
    }
    fits(directory, dir, F_PATH_SIZE);
    fits(name, base, F_NAME_SIZE);
    fits(extension, ext, F_NAME_SIZE);
    return F_OK;
}

char* F_MakeFilename(char* out, const char* directory, const char* name, const char* extension) noexcept
{
    return makeFilename(out, directory, name, extension, "");
}

char* F_MakeBackupFilename(char* out, const char* directory, const char* name, const char* extension) noexcept
{
    return makeFilename(out, directory, name, extension, "%");
}

const char* F_Message(int code) noexcept
{
    static const char* const kTexts[] = {
        "Successful",
        "Invalid file access mode",
        "Unable to open file in requested mode",
        "Unable to rename",
        "Unable to delete",
        "No access to file",
        "File does not exist",
        "File is locked by another user",
        "Failed to close the file",
        "Unspecified Failure",
    };
    // As in BF_Message, a code is an index into kTexts, and anything outside the table gets a
    // default text.
    if (code < 0 || code >= static_cast<int>(sizeof kTexts / sizeof kTexts[0]))
        return "Invalid reply code";
    return kTexts[code];
}

} // extern "C"
