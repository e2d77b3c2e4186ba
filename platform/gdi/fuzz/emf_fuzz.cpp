// libFuzzer target over the enhanced-metafile reader and player: any bytes are a metafile; one that
// parses is played into a small image, so that a read outside a record shows under AddressSanitizer.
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
    QImage image(48, 48, QImage::Format_RGB32);
    image.fill(Qt::white);
    Dc dc(image);
    playEnhMetaFile(dc, m, {0, 0, 48, 48}, nullptr, "fuzz");
    return 0;
}
