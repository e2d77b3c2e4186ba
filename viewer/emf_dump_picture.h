// The enhanced-metafile picture of the lumendax build: it shares the host's metafile (no copy, the
// same token from GetImage), is sized from the frame with rounding (frame / screen hundredths of a
// millimetre per pixel + 0.5), and before every paint writes the metafile to "tmp.emf" in the
// user's private temporary folder, replacing it. A failed write leaves the paint going on.
#pragma once

#include "viewer/picture.h"

#include <filesystem>

namespace vantor::viewer {

class CEMFDumpPicture : public CEMF_picture {
public:
    explicit CEMFDumpPicture(const gdi::Metafile& metafile);
    void Paint(gdi::Dc& dc, const gdi::Rect& destination, const gdi::Rect& source) override;

    // Where every paint writes the metafile.
    static std::filesystem::path dumpPath();
};

} // namespace vantor::viewer
