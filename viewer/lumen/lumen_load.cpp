// LoadImageFile: the file's last three characters choose the picture source the viewer is given;
// the control then works out the scale factors, the picture's size in host units and the
// fail-draw message.
#include "viewer/lumen/lumen_ctrl.h"

#include "viewer/message_box.h"
#include "viewer/module_file.h"
#include "viewer/pcd.h"
#include "viewer/widgets/viewer_widget.h"

#include "base/text.h"
#include "gdi/metafile/load_metafile.h"
#include "gdi/metrics.h"
#include "path/path.h"

#include <cstdio>
#include <span>
#include <sys/stat.h>

namespace vantor::viewer {

namespace {

// The name names an existing entry that is no regular file or folder (a FIFO, socket or device):
// opening it could block, so no loader is given it.
bool namesSpecialFile(const std::string& name)
{
    std::string native;
    try {
        native = nativePath(name).string();
    } catch (const std::exception&) {
        return false; // a malformed name: the loaders refuse it themselves
    }
    struct stat status {};
    if (::stat(native.c_str(), &status) != 0)
        return false;
    return !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode);
}

// The box texts, with the file name as an argument only.
std::string failedText(const std::string& name, const char* kitText, int code)
{
    std::string text = "Failed to load " + name + kitText;
    char number[16];
    std::snprintf(number, sizeof number, "%d", code);
    return text + number;
}

} // namespace

void CLumenCtrl::freeLoad()
{
    m_metafile = gdi::Metafile();
    CDIB::CloseDIBFile(m_dib);
    m_dib.reset();
    if (m_kitImage > 0)
        IG_image_delete(m_kitImage);
    m_kitImage = 0;
}

std::int16_t CLumenCtrl::LoadImageFile(const std::string& fileName, const std::string& message)
{
    const std::string extension = toUpperAscii(fileName.size() >= 3 ? fileName.substr(fileName.size() - 3) : fileName);
    freeLoad();
    const bool special = namesSpecialFile(fileName);
    if (fileName.empty()) {
        setOnViewer(kSourceDib, 0, 1);
    } else if (extension == "EMF" || extension == "WMF") {
        if (!special)
            m_metafile = gdi::LoadMetaFileAsEnh(fileName);
        setOnViewer(kSourceMetafile, ptrValue(&m_metafile), 1);
    } else if (extension == "BMP" || extension == "DIB") {
        if (!special)
            m_dib = CDIB::ReadDIBFile(fileName);
        setOnViewer(kSourceDib, ptrValue(&m_dib), 1);
    } else if (extension == "TIF") {
        HIGEAR image = 0;
        const int result = special ? kKitNotFound : IG_load_file(fileName.c_str(), &image);
        if (result < 0) {
            WidErrorBox(failedText(fileName, m_profile.kitFailureText, result));
            return 1;
        }
        m_kitImage = image;
        setOnViewer(kSourceKitImage, m_kitImage, 1);
    } else if (extension == "QZM") {
        CModuleFile module;
        if (!special && module.Open(fileName, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                    nullptr, nullptr, 0, 0, nullptr, 0, 0, 0) == 0) {
            // The viewer decodes the picture at once; the mapping is not needed after that.
            const std::span<const std::uint8_t> code = module.CodeArea();
            setOnViewer(kSourceModule, ptrValue(&code), 1);
            module.Close(0);
        }
    } else if (extension == "CGM" && m_profile.cgm) {
        setOnViewer(kSourceCgmFile, ptrValue(fileName.c_str()), 1);
    } else {
        WidErrorBox("Failed to load " + fileName + "\nImage type not supported");
        return 1;
    }

    if (!viewerAlive()) {
        m_horizontalFactor = m_verticalFactor = 1.0f;
        m_imageWidth = m_imageHeight = 0;
        return 0;
    }
    CPCD* holder = m_viewer->holder();
    if (holder && holder->IsVector()) {
        const gdi::DeviceMetrics screen = gdi::screenMetrics();
        m_horizontalFactor = screen.hundredthsPerPixelX();
        m_verticalFactor = screen.hundredthsPerPixelY();
    } else {
        m_horizontalFactor = m_verticalFactor = 1.0f;
    }
    m_imageWidth = toHostUnits(word32(m_viewer->GetValueOf(gwv::kImageWidth)), m_horizontalFactor);
    m_imageHeight = toHostUnits(word32(m_viewer->GetValueOf(gwv::kImageHeight)), m_verticalFactor);
    if (holder) {
        holder->SetFailDrawMessage(message);
        if (!holder->GetPictureObj())
            m_viewer->Refresh(true);
    }
    return 0;
}

} // namespace vantor::viewer
