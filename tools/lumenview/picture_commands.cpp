/*
 * Opens a compiled module as the viewer does, decodes its picture records, and either describes
 * them or paints them onto white for a PNG. openPicture checks the file with readableFile, opens
 * it through CModuleFile and decodes the code area before closing the module; modulePictureInfo
 * and modulePictureImage both start from it. readableFile and writePng are shared with the bitmap
 * and metafile commands. They catch vantor::Error, print it with the "lumenview: " prefix and
 * return false.
 */
#include "picture_commands.h"

#include "base/checked_file.h"
#include "base/error.h"
#include "qtui/image_file.h"

#include "viewer/module_file.h"
#include "viewer/picture_info.h"
#include "viewer/qzm_picture.h"

#include "base/text.h"
#include "gdi/dc.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <cstring>
#include <iostream>
#include <memory>
#include <unistd.h>

namespace lumenview {

using namespace vantor;
using namespace vantor::viewer;

namespace {

// The module opened as the control opens it, and its decoded picture (null when it cannot be read).
std::unique_ptr<CQZM_picture> openPicture(const std::string& file)
{
    if (!readableFile(file))
        return nullptr;
    CModuleFile module;
    const int result = module.Open(file, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr,
                                   nullptr, 0, 0, nullptr, 0, 0, 0);
    // A positive result is an errno value, named through strerror. Any other nonzero result is
    // reported only as not a module.
    if (result != 0) {
        std::cerr << "lumenview: " << file
                  << ": not a module the viewer opens: " << (result > 0 ? std::strerror(result) : "not a module")
                  << " (result " << result << ")\n";
        return nullptr;
    }
    auto picture = std::make_unique<CQZM_picture>(module.CodeArea());
    // The picture is decoded from the code area before the module is closed.
    module.Close(0);
    return picture;
}

} // namespace

bool readableFile(const std::string& file)
{
    try {
        ::close(vantor::openRegularFile(file));
        return true;
    } catch (const vantor::Error& e) {
        std::cerr << "lumenview: " << e.what() << "\n";
        return false;
    }
}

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
    // In 64 bits: a hotspot's edge may lie at the largest int.
    const gdi::Rect position = picture->GetPosition();
    std::int64_t right = position.right, bottom = position.bottom;
    for (const auto& h : picture->hotspots()) {
        // The +1 is added in 64 bits, so a hotspot edge at INT_MAX gives 2^31 without overflowing.
        right = std::max(right, std::int64_t(h->rect.right) + 1);
        bottom = std::max(bottom, std::int64_t(h->rect.bottom) + 1);
    }
    // A hotspot or record far out (a hostile 0x7fffffff) must not make an image of gigabytes: a
    // picture larger than kMaxRenderSide on a side is drawn scaled down to fit.
    constexpr int kMaxRenderSide = 4096;
    const auto limit = std::int64_t(std::numeric_limits<int>::max());
    const int fullWidth = int(std::clamp<std::int64_t>(right, 1, limit));
    const int fullHeight = int(std::clamp<std::int64_t>(bottom, 1, limit));
    // The longer side is scaled to at most 4096. For example, 10000 x 2000 gives scale 0.4096 and
    // an image of 4096 x 819. For 2147483647 x 1 the height becomes int(1.9e-6) = 0, which the
    // clamp raises to 1.
    const double scale = std::min(1.0, double(kMaxRenderSide) / double(std::max(fullWidth, fullHeight)));
    const int width = std::clamp(int(fullWidth * scale), 1, kMaxRenderSide);
    const int height = std::clamp(int(fullHeight * scale), 1, kMaxRenderSide);
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    gdi::Dc dc(image);
    // The whole full-size rectangle is mapped onto the reduced image, so the drawing shrinks
    // instead of being cut.
    picture->Paint(dc, {0, 0, width, height}, {0, 0, fullWidth, fullHeight});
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
    // This note covers the case where no module picture is read, which openPicture has already
    // explained.
    if (image.isNull()) {
        std::cerr << "lumenview: cannot paint " << file << " into " << out << "\n";
        return 1;
    }
    return writePng(image, out) ? 0 : 1;
}

} // namespace lumenview
