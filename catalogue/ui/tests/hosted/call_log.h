// The call log of the recording controls: one line per call appended to the file a variable of
// the environment names (nothing when it is unset). Each line is written whole with one write to
// a file opened for appending, so that controls in several processes can share one log.
#pragma once

#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace recording {

inline void appendCallLine(const char* logVariable, std::string line)
{
    const char* file = std::getenv(logVariable);
    if (!file || !*file)
        return;
    line += '\n';
    const int fd = ::open(file, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    if (::write(fd, line.data(), line.size()) < 0) {
        // A test reading the log sees the missing line.
    }
    ::close(fd);
}

} // namespace recording
