// libFuzzer target over the module picture decoder: any bytes are a code area. The picture is
// decoded from an exactly sized copy (so a read past the code shows under AddressSanitizer), then
// described and painted with its annotations on, which walks everything the decoder kept.
#include "viewer/picture_info.h"
#include "viewer/qzm_picture.h"

#include "gdi/dc.h"

#include <QApplication>

#include <cstdlib>
#include <vector>

// Qt's font database keeps fontconfig's patterns for the life of the process.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig\n";
}

// The application lives until the process ends and is never destroyed: libFuzzer ends a run with
// exit(), whose handlers first destroy the global statics Qt made during the run (the cache of
// hatch-brush patterns, made by the first picture with a hatched fill), after which an application
// destroyed among them would run its clean-ups on what they left (a null pointer).
QApplication* g_application = nullptr;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("VANTOR_SCREEN", "320x240mm@1024x768", 1);
    g_application = new QApplication(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace vantor;
    const std::vector<std::uint8_t> code(data, data + size);
    viewer::CQZM_picture picture(code);
    viewer::describePicture(picture);
    std::vector<viewer::CAnnotation> list;
    picture.GetAnnotationObjs(list);
    picture.GetAnnotationBoxes(list);
    picture.SetAnnotationTest(1);
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(Qt::white);
    gdi::Dc dc(image);
    picture.Paint(dc, {0, 0, 64, 64}, picture.GetPosition());
    return 0;
}
