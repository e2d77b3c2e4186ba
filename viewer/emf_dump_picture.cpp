#include "viewer/emf_dump_picture.h"

#include "viewer/archive_extract.h"

#include "base/atomic_file.h"

#include <string_view>

namespace vantor::viewer {

namespace {

// Puts the bytes in place as the dump of the private folder through the checked writer, so that no
// one else's file is ever written or followed.
void writeDump(std::span<const std::uint8_t> bytes)
{
    try {
        vantor::writeFileAtomically(CEMFDumpPicture::dumpPath(),
                                    std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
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

std::filesystem::path CEMFDumpPicture::dumpPath()
{
    return extractionFolder() / "tmp.emf";
}

void CEMFDumpPicture::Paint(gdi::Dc& dc, const gdi::Rect& destination, const gdi::Rect& source)
{
    if (metafile())
        writeDump(metafile().bytes());
    CEMF_picture::Paint(dc, destination, source);
}

} // namespace vantor::viewer
