// lumenview's metafile commands: the picture loaded as the viewer loads it (LoadMetaFileAsEnh), played
// through the device context.
#include "metafile_commands.h"
#include "drawn_size.h"
#include "picture_commands.h"

#include "gdi/dc.h"
#include "gdi/metafile/emf_player.h"
#include "gdi/metafile/load_metafile.h"
#include "gdi/metrics.h"

#include <QImage>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>

using namespace vantor::gdi;

namespace lumenview {

// Compares the last three characters upper-cased, byte by byte through unsigned char so that bytes
// above 127 are passed to toupper in its range. Names shorter than three characters are refused
// before substr is reached.
bool isMetafileName(const std::string& file)
{
    if (file.size() < 3)
        return false;
    std::string ext = file.substr(file.size() - 3);
    for (char& c : ext)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return ext == "EMF" || ext == "WMF";
}

namespace {

// Scales the metafile's size by the screen's hundredths of a millimetre per pixel. Each side is
// raised to at least 1 because metafileImage divides by both sides and drawnSize needs at least 1
// x 1.
Size pictureSize(const Metafile& mf)
{
    const DeviceMetrics screen = screenMetrics();
    const Size s = mf.pixelSize(screen.hundredthsPerPixelX(), screen.hundredthsPerPixelY());
    return {std::max(1, s.cx), std::max(1, s.cy)};
}

} // namespace

int metafileInfo(const std::string& fileName)
{
    const char* file = fileName.c_str();
    if (!readableFile(fileName))
        return 1;
    // Loads through loadMetafileFile rather than LoadMetaFileAsEnh, since only this loader reports
    // the kind, the count of source records and the WMF functions it skipped.
    const LoadedMetafile loaded = loadMetafileFile(file);
    if (!loaded.metafile) {
        const std::string why = loadFailureText(loaded);
        std::fprintf(stderr, "lumenview: %s: no picture%s%s\n", file, why.empty() ? "" : ": ", why.c_str());
        return 1;
    }
    const Rect f = loaded.metafile.header().frame;
    const Size px = pictureSize(loaded.metafile);
    std::printf("type\t%s\n", loaded.kind == MetafileKind::Emf ? "EMF" : "WMF");
    std::printf("frame\t%d %d %d %d\n", f.left, f.top, f.right, f.bottom);
    std::printf("pixels\t%d %d\n", px.cx, px.cy);
    std::printf("records\t%zu\n", loaded.sourceRecords);
    if (loaded.kind == MetafileKind::Wmf) {
        for (const auto& [function, count] : loaded.wmfSkipped)
            std::printf("skipped\t%u\t%d\n", unsigned(function), count);
    }
    // A dry run on a context that draws nothing finds the records the player leaves out.
    Dc dry;
    PlayReport report;
    // The dry run is played into the picture's own pixel rectangle. Its report is printed only for
    // an EMF, because a WMF's skipped functions were already listed from the loader.
    playEnhMetaFile(dry, loaded.metafile, {0, 0, px.cx, px.cy}, &report);
    if (loaded.kind == MetafileKind::Emf)
        for (const auto& [type, count] : report.skipped)
            std::printf("skipped\t%u\t%d\n", type, count);
    return 0;
}

QImage metafileImage(const std::string& fileName, int width, int height)
{
    const char* file = fileName.c_str();
    if (!readableFile(fileName))
        return {};
    const Metafile mf = LoadMetaFileAsEnh(file);
    if (!mf) {
        std::fprintf(stderr, "lumenview: %s: no picture\n", file);
        return {};
    }
    const Size own = pictureSize(mf);
    // A width of 0 means no size was asked for, and height is then replaced as well. The picture's
    // own size is reduced by drawnSize, and a note is printed only when the reduction changed a
    // side.
    if (width == 0) {
        const Size drawn = drawnSize(own);
        if (drawn.cx != own.cx || drawn.cy != own.cy)
            std::fprintf(stderr, "lumenview: %s: %d x %d pixels, drawn at %d x %d\n", file, own.cx, own.cy, drawn.cx,
                         drawn.cy);
        width = drawn.cx;
        height = drawn.cy;
    }
    // The product is taken in 64 bits because two ints of up to 65536 can exceed INT_MAX. The cap
    // is 16384 x 16384 = 268,435,456 pixels.
    if (std::int64_t(width) * height > 16384 * 16384) {
        std::fprintf(stderr, "lumenview: %s: picture too large (%d x %d)\n", file, width, height);
        return {};
    }
    // Fitted as the viewer fits: the same scale on both axes, centred.
    const double scale = std::min(double(width) / own.cx, double(height) / own.cy);
    // The result is rounded to the nearest pixel and kept at least 1. For example, a picture of
    // 300 x 200 fitted into 200 x 200 gets scale = min(0.667, 1.0); w = 200, h = int(133.3 + 0.5)
    // = 133, x = 0, y = (200 - 133) / 2 = 33.
    const int w = std::max(1, int(own.cx * scale + 0.5)), h = std::max(1, int(own.cy * scale + 0.5));
    const int x = (width - w) / 2, y = (height - h) / 2;
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        Dc dc(image);
        playEnhMetaFile(dc, mf, {x, y, x + w, y + h}, nullptr, file);
    }
    return image;
}

int renderMetafile(const std::string& file, const std::string& out, int width, int height)
{
    // Any failure was already reported by metafileImage, so a null image only sets the exit code.
    const QImage image = metafileImage(file, width, height);
    if (image.isNull())
        return 1;
    return writePng(image, out) ? 0 : 1;
}

} // namespace lumenview
