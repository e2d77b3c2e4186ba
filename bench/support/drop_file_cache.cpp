// drop_file_cache FILE...: asks the kernel to forget the cached pages of each file (and of its
// SQLite "-wal" and "-shm" companions when present), so that the next run reads them from the disk:
// the cold figures of the side-by-side benchmarks. Missing files are passed over.
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>

int main(int argc, char** argv)
{
    int status = 0;
    for (int i = 1; i < argc; ++i)
        for (const char* suffix : {"", "-wal", "-shm"}) {
            const std::string file = std::string(argv[i]) + suffix;
            const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                continue;
            if (::fdatasync(fd) != 0 || ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) != 0) {
                std::perror(file.c_str());
                status = 1;
            }
            ::close(fd);
        }
    return status;
}
