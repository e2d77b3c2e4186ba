#include "picture_commands.h"

#include "base/error.h"
#include "qtui/image_file.h"

#include "viewer/module_file.h"
#include "viewer/picture_info.h"
#include "viewer/qzm_picture.h"

#include "base/text.h"
#include "gdi/dc.h"

#include <algorithm>
#include <iostream>
#include <memory>

namespace lumenview {

using namespace vantor;
using namespace vantor::viewer;

namespace {

// The module opened as the control opens it, and its decoded picture (null when it cannot be read).
std::unique_ptr<CQZM_picture> openPicture(const std::string& file)
{
    CModuleFile module;
    const int result = module.Open(file, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                   nullptr, nullptr, 0, 0, nullptr, 0, 0, 0);
    if (result != 0) {
        std::cerr << "lumenview: " << file << ": not a module the viewer opens (result " << result << ")\n";
        return nullptr;
    }
    auto picture = std::make_unique<CQZM_picture>(module.CodeArea());
    module.Close(0);
    return picture;
}

} // namespace

bool isModuleName(const std::string& file)
{
    return file.size() >= 3 && toUpperAscii(file.substr(file.size() - 3)) == "QZM";
}

int modulePictureInfo(const std::string& file)
{
    const auto picture = openPicture(file);
    if (!picture)
        return 1;
    std::cout << describePicture(*picture);
    return 0;
}

QImage modulePictureImage(const std::string& file)
{
    const auto picture = openPicture(file);
    if (!picture)
        return {};
    gdi::Rect extent = picture->GetPosition();
    for (const auto& h : picture->hotspots())
        extent = {0, 0, std::max(extent.right, h->rect.right + 1), std::max(extent.bottom, h->rect.bottom + 1)};
    const int width = std::clamp(extent.right, 1, 16384), height = std::clamp(extent.bottom, 1, 16384);
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    gdi::Dc dc(image);
    picture->Paint(dc, {0, 0, width, height}, {0, 0, width, height});
    return image;
}

bool writePng(const QImage& image, const std::string& out)
{
    try {
        vantor::qtui::writeImageFile(image, out, "PNG");
        return true;
    } catch (const vantor::Error& e) {
        std::cerr << "lumenview: " << e.what() << "\n";
        return false;
    }
}

int renderModulePicture(const std::string& file, const std::string& out)
{
    const QImage image = modulePictureImage(file);
    if (image.isNull()) {
        std::cerr << "lumenview: cannot paint " << file << " into " << out << "\n";
        return 1;
    }
    return writePng(image, out) ? 0 : 1;
}

} // namespace lumenview
