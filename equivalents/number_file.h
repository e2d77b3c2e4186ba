// The input file of an equivalents import: a text file of part-number pairs, read line by line.
// Lines end at LF; every other byte (CR included) belongs to the line. A line holds its numbers
// as runs of the ASCII digits "0123456789"; everything else only separates them.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace equivalents {

// A file that could not be opened or read, with the framework's cause numbers, which the user
// sees in "CFile Exception: %d".
class CFileException : public std::runtime_error {
public:
    enum Cause : int {
        none = 0,
        genericException = 1,
        fileNotFound = 2,
        badPath = 3,
        tooManyOpenFiles = 4,
        accessDenied = 5,
        invalidFile = 6,
        hardIO = 10,
        sharingViolation = 11,
        diskFull = 13,
    };

    CFileException(int cause, std::string fileName, const std::string& detail);

    int m_cause;
    std::string m_strFileName;
};

// The cause number for an errno value of an open, read or write.
int fileExceptionCause(int errnoValue);

// The largest input read: a file of part-number pairs of a few million lines stays well below. It
// bounds a line too (a line is kept whole, numbers of any length), and so the time between two
// looks at a cancel.
inline constexpr std::size_t kMaxNumberFileBytes = std::size_t(256) << 20;

class CNumberFile {
public:
    // Opens the file (a path from data, Windows form or native) and reads its first line. Throws
    // CFileException: fileNotFound when it does not exist, badPath for a malformed path or one
    // through a file, accessDenied when it may not be read or is no regular file (a folder or a
    // FIFO is never opened, so a FIFO cannot block); invalidFile when it is larger than
    // kMaxNumberFileBytes.
    explicit CNumberFile(const std::string& fileName);
    ~CNumberFile();
    CNumberFile(const CNumberFile&) = delete;
    CNumberFile& operator=(const CNumberFile&) = delete;

    // Reads the next line into the buffer; false at the end of the file (the buffer is then
    // empty). The file ends at its first Ctrl-Z (0x1A), as a DOS text file does. A read error throws CFileException (hardIO or the errno's cause).
    bool NextLine();

    // Skips every byte that is not a digit, takes the digits that follow into `out` and removes
    // both from the line. Returns the number of digits, 0 when the line holds no more digits.
    std::size_t NextNumber(std::string& out);

    const std::string& fileName() const { return m_fileName; }

private:
    bool fillBuffer();

    std::string m_fileName;
    int m_fd = -1;
    std::string m_line;
    std::size_t m_linePos = 0; // bytes of m_line already taken by NextNumber
    std::vector<char> m_buffer;
    std::size_t m_bufferPos = 0;
    std::size_t m_bufferEnd = 0;
    bool m_eof = false;
};

} // namespace equivalents
