/*
 * Reads the part-number file through a POSIX descriptor in 64 KiB chunks. The constructor checks
 * and opens the path and loads the first line. NextLine builds each LF-ended line from the chunk
 * buffer, refilling it through fillBuffer, and NextNumber hands out the current line's digit runs
 * in order. m_bufferPos and m_bufferEnd mark the unread part of the buffer. m_eof, once set by end
 * of file or a Ctrl-Z, stops further reads. Open and read failures become CFileException, with a
 * cause from fileExceptionCause.
 */
#include "number_file.h"

#include "base/error.h"
#include "path/path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>

namespace equivalents {

namespace {

constexpr std::size_t kReadChunk = 64 * 1024;
constexpr char kEndOfText = '\x1A'; // Ctrl-Z

// Only the ASCII digits count, whatever the locale: a byte such as 0xB2 never starts a number.
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

CFileException::CFileException(int cause, std::string fileName, const std::string& detail)
    : std::runtime_error(fileName + ": " + detail), m_cause(cause), m_strFileName(std::move(fileName))
{}

// Maps errno values the open, stat and read calls can set onto the cause numbers; any other value
// becomes genericException.
int fileExceptionCause(int errnoValue)
{
    switch (errnoValue) {
    case ENOENT: return CFileException::fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
    case EINVAL: return CFileException::badPath;
    case EMFILE:
    case ENFILE: return CFileException::tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS: return CFileException::accessDenied;
    case ENOSPC:
    case EDQUOT: return CFileException::diskFull;
    case EIO: return CFileException::hardIO;
    default: return CFileException::genericException;
    }
}

CNumberFile::CNumberFile(const std::string& fileName) : m_fileName(fileName)
{
    std::filesystem::path native;
    try {
        native = vantor::nativePath(fileName);
    } catch (const vantor::Error& e) {
        throw CFileException(CFileException::badPath, fileName, e.message());
    }
    struct stat st {};
    if (::stat(native.c_str(), &st) != 0)
        throw CFileException(fileExceptionCause(errno), fileName, std::strerror(errno));
    // Folders and devices are refused here, before any open is attempted.
    if (!S_ISREG(st.st_mode))
        throw CFileException(CFileException::accessDenied, fileName, "not a regular file");
    // O_NONBLOCK keeps a FIFO swapped in after the check from blocking the open.
    m_fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (m_fd < 0)
        throw CFileException(fileExceptionCause(errno), fileName, std::strerror(errno));
    // Checks the opened descriptor itself, so a path swapped between the stat and the open is
    // still refused when it is not a regular file.
    if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(m_fd);
        m_fd = -1;
        throw CFileException(CFileException::accessDenied, fileName, "not a regular file");
    }
    if (std::uintmax_t(st.st_size) > kMaxNumberFileBytes) {
        ::close(m_fd);
        m_fd = -1;
        throw CFileException(CFileException::invalidFile, fileName,
                             "larger than " + std::to_string(kMaxNumberFileBytes) + " bytes");
    }
    m_buffer.resize(kReadChunk);
    // A throwing constructor runs no destructor, so the descriptor is closed here by hand before
    // the exception goes on.
    try {
        NextLine();
    } catch (...) {
        ::close(m_fd);
        m_fd = -1;
        throw;
    }
}

CNumberFile::~CNumberFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool CNumberFile::fillBuffer()
{
    if (m_eof)
        return false;
    // Retries a read interrupted by a signal (EINTR); any other error throws.
    for (;;) {
        const ssize_t n = ::read(m_fd, m_buffer.data(), m_buffer.size());
        if (n > 0) {
            m_bufferPos = 0;
            m_bufferEnd = static_cast<std::size_t>(n);
            // A DOS text file ends at Ctrl-Z, as a text-mode read ends it: what follows is not read.
            if (const void* end = std::memchr(m_buffer.data(), kEndOfText, m_bufferEnd)) {
                m_bufferEnd = static_cast<std::size_t>(static_cast<const char*>(end) - m_buffer.data());
                m_eof = true;
            }
            return m_bufferEnd > 0;
        }
        if (n == 0) {
            m_eof = true;
            return false;
        }
        if (errno != EINTR) {
            const int cause = errno == EIO ? CFileException::hardIO : fileExceptionCause(errno);
            throw CFileException(cause, m_fileName, std::string("read: ") + std::strerror(errno));
        }
    }
}

bool CNumberFile::NextLine()
{
    m_line.clear();
    m_linePos = 0;
    bool any = false;
    // A line longer than one chunk is appended piece by piece. Example: "123 45" closing one chunk
    // and "6\n" opening the next give the line "123 456".
    for (;;) {
        if (m_bufferPos == m_bufferEnd && !fillBuffer())
            return any;
        // Any byte read makes this a line, so a last line without an LF still returns true.
        any = true;
        const char* begin = m_buffer.data() + m_bufferPos;
        const std::size_t available = m_bufferEnd - m_bufferPos;
        const void* lf = std::memchr(begin, '\n', available);
        if (lf) {
            const std::size_t length = static_cast<std::size_t>(static_cast<const char*>(lf) - begin);
            m_line.append(begin, length);
            // Steps past the LF, which is not kept; a CR before it stays in the line.
            m_bufferPos += length + 1;
            return true;
        }
        m_line.append(begin, available);
        m_bufferPos = m_bufferEnd;
    }
}

// Example: for the line "A-12, 345\r" the first call returns 2 with "12" and m_linePos 4, the
// second returns 3 with "345", and the third returns 0 with `out` empty.
std::size_t CNumberFile::NextNumber(std::string& out)
{
    std::size_t start = m_linePos;
    while (start < m_line.size() && !isDigit(m_line[start]))
        ++start;
    std::size_t end = start;
    while (end < m_line.size() && isDigit(m_line[end]))
        ++end;
    out.assign(m_line, start, end - start);
    m_linePos = end;
    return end - start;
}

} // namespace equivalents
