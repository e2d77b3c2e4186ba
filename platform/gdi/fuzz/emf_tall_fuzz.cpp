// libFuzzer target over the enhanced-metafile player on a device of 4096 rows, where a clip of a band
// a row is as complex as Qt's raster engine can be asked to hold: any bytes that parse as a
// metafile are played into a 256 x 4096 image, so that a write outside memory shows under
// AddressSanitizer. Seeded with clips of that kind (tall_seeds).
#include "gdi/dc.h"
#include "gdi/metafile/diagnostics.h"
#include "gdi/metafile/emf_player.h"

#include <QGuiApplication>

#include <cstdlib>

// Qt's font database keeps fontconfig's patterns for the life of the process.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig\n";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication app(*argc, *argv);
    vantor::gdi::setDiagnosticSink([](std::string_view) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace vantor::gdi;
    const Metafile m = Metafile::fromBytes(std::vector<std::uint8_t>(data, data + size));
    if (!m)
        return 0;
    constexpr int kWidth = 256, kRows = 4096;
    static QImage image(kWidth, kRows, QImage::Format_RGB32);
    image.fill(Qt::white);
    Dc dc(image);
    playEnhMetaFile(dc, m, {0, 0, kWidth, kRows}, nullptr, "fuzz");
    return 0;
}
