// libFuzzer target over the Windows-metafile conversion: any bytes are a placeable or plain metafile;
// the converted picture is played into a small image.
#include "gdi/dc.h"
#include "gdi/metafile/diagnostics.h"
#include "gdi/metafile/emf_player.h"
#include "gdi/metafile/wmf.h"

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
    const std::span<const std::uint8_t> file(data, size);
    const auto placeable = readPlaceableHeader(file);
    const WmfConversion c = convertWmf(placeable ? placeableBits(file) : file, placeable);
    if (!c.metafile)
        return 0;
    QImage image(48, 48, QImage::Format_RGB32);
    image.fill(Qt::white);
    Dc dc(image);
    playEnhMetaFile(dc, c.metafile, {0, 0, 48, 48});
    return 0;
}
