// libFuzzer target over the enhanced-metafile reader and player: any bytes are a metafile; one that
// parses is played into an image, so that a read or write outside memory shows under
// AddressSanitizer. The image is 48 x 48 pixels, or EMF_FUZZ_WIDTH x EMF_FUZZ_HEIGHT where a
// target defines them (emf_tall_fuzz.cpp: 256 x 4096, where a clip of a band a row is as complex as
// Qt's raster engine can be asked to hold).
#include "gdi/dc.h"
#include "gdi/metafile/diagnostics.h"
#include "gdi/metafile/emf_player.h"

#include <QGuiApplication>

#include <cstdlib>

#ifndef EMF_FUZZ_WIDTH
#define EMF_FUZZ_WIDTH 48
#define EMF_FUZZ_HEIGHT 48
#endif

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
    static QImage image(EMF_FUZZ_WIDTH, EMF_FUZZ_HEIGHT, QImage::Format_RGB32);
    image.fill(Qt::white);
    Dc dc(image);
    playEnhMetaFile(dc, m, {0, 0, EMF_FUZZ_WIDTH, EMF_FUZZ_HEIGHT}, nullptr, "fuzz");
    return 0;
}
