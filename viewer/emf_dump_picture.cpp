#include "viewer/emf_dump_picture.h"

#include "viewer/archive_extract.h"

#include <cstdio>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace vantor::viewer {

namespace {

// Writes the bytes to a new file of the private folder (exclusive, never through a link) and
// renames it over the dump, so no one else's file is ever written or followed.
void writeDump(std::span<const std::uint8_t> bytes)
{
    try {
        const std::filesystem::path target = CEMFDumpPicture::dumpPath();
        std::string pattern = (target.parent_path() / "tmp.emf.XXXXXX").string();
        const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd < 0)
            return;
        bool written = true;
        std::size_t at = 0;
        while (at < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
            if (n <= 0) {
                written = false;
                break;
            }
            at += std::size_t(n);
        }
        written = ::close(fd) == 0 && written;
        if (!written || std::rename(pattern.c_str(), target.c_str()) != 0)
            ::unlink(pattern.c_str());
    } catch (const std::exception&) {
        // No private folder: the paint goes on without the copy.
    }
}

} // namespace

CEMFDumpPicture::CEMFDumpPicture(const gdi::Metafile& metafile) : CEMF_picture(metafile)
{
    if (!this->metafile())
        return;
    const PictureScale hundredths = screenHundredthsPerPixel();
    const gdi::Rect f = this->metafile().header().frame.normalized();
    m_position = {0, 0, int(float(f.width()) / hundredths.horizontal + 0.5f),
                  int(float(f.height()) / hundredths.vertical + 0.5f)};
}

std::filesystem::path CEMFDumpPicture::dumpPath() { return extractionFolder() / "tmp.emf"; }

void CEMFDumpPicture::Paint(gdi::Dc& dc, const gdi::Rect& destination, const gdi::Rect& source)
{
    if (metafile())
        writeDump(metafile().bytes());
    CEMF_picture::Paint(dc, destination, source);
}

} // namespace vantor::viewer
