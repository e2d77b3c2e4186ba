// The viewer control in a 1000 x 800 window, offscreen: LoadImageFile and the first paint of
//   - the largest TIFF (in pixels) of the real test images (copied under a ".TIF" name, as the catalogue names
//     its pictures), goal under 150 ms;
//   - a catalogue-sized module picture (a sketch metafile, 2,000 drawing records and 60 call-out
//     hotspots), goal under 150 ms;
// and one paint of lumendax's module picture, which walks its whole stream again (goal under 20 ms).
#include "viewer/lumen/lumen_component.h"
#include "viewer/lumen/lumen_ctrl.h"

#include "viewer/image_kit.h"
#include "viewer/pcd.h"
#include "viewer/picture_records.h"
#include "viewer/qzm_walk_picture.h"
#include "viewer/widgets/viewer_widget.h"

#include "gdi/dc.h"
#include "gdi/metafile/rtemf.h"
#include "private_prefix.h"

#include <QApplication>
#include <QImage>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

using namespace vantor;
using namespace vantor::viewer;
namespace fs = std::filesystem;

std::string g_tiff;
std::string g_module;

// The largest picture (in pixels) of the test images' tiff folder that the kit loads, copied as
// "largest.TIF".
std::string largestTiff(const fs::path& folder)
{
    fs::path best;
    long bestPixels = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(VANTOR_VIEWER_TESTDATA "/tiff", ec)) {
        HIGEAR image = 0;
        if (!entry.is_regular_file() || IG_load_file(entry.path().c_str(), &image) != 0)
            continue;
        long width = 0, height = 0;
        std::uint32_t bits = 0;
        IG_image_dimensions_get(image, &width, &height, &bits);
        IG_image_delete(image);
        if (width * height > bestPixels) {
            bestPixels = width * height;
            best = entry.path();
        }
    }
    if (best.empty())
        return {};
    const fs::path copy = folder / "largest.TIF";
    fs::copy_file(best, copy, fs::copy_options::overwrite_existing);
    return copy.string();
}

// The sketch both module pictures embed: 200 overlapping rectangles, as metafile bytes.
std::vector<std::uint8_t> sketchMetafile()
{
    gdi::CRTEMF recorder;
    gdi::Dc& dc = *recorder.dc();
    for (int i = 0; i < 200; ++i)
        dc.rectangle(i * 5, i * 3, i * 5 + 300, i * 3 + 200);
    const gdi::Metafile sketch = recorder.GetPicture();
    return {sketch.bytes().begin(), sketch.bytes().end()};
}

// A block of 60 call-out hotspots, "1" to "60", in ten columns and six rows over the sketch.
void writeCallOuts(records::StreamWriter& w)
{
    w.beginBlock();
    for (int i = 0; i < 60; ++i) {
        records::HotspotRecord h;
        h.left = (i % 10) * 180;
        h.top = (i / 10) * 200;
        h.width = h.height = 60;
        h.id = std::to_string(i + 1);
        h.displayText = h.id;
        h.selectedFont = h.deselectedFont = "Arial";
        w.hotspot(h);
    }
    w.endBlock();
}

std::string modulePicture(const fs::path& folder)
{
    const std::vector<std::uint8_t> emf = sketchMetafile();
    records::StreamWriter w;
    w.embedded(records::kEmf, 0, 0, 2000, 1500, emf);
    for (int i = 0; i < 2000; ++i) {
        if (i % 2 == 0)
            w.parameter(0, std::int16_t(i), std::int16_t(i % 1500), 100, 30, 30);
        else
            w.fixed(0x01);
    }
    writeCallOuts(w);
    w.end();
    const fs::path path = folder / "IMAGES" / "SKETCH.QZM";
    fs::create_directories(path.parent_path());
    if (records::writePictureModule(path.string(), w.bytes()) != 0)
        return {};
    return path.string();
}

struct HostedControl {
    QWidget host;
    std::unique_ptr<CLumenCtrl> control = std::make_unique<CLumenCtrl>();
    QImage screen{1000, 800, QImage::Format_RGB32};
    HostedControl()
    {
        host.resize(1000, 800);
        control->createWindow(&host, QRect(0, 0, 1000, 800), 1064);
        host.show();
        control->CreateViewer();
    }
    ~HostedControl() { control.reset(); }
    void paint() { host.render(&screen); }
};

void loadAndPaint(benchmark::State& state, const std::string& file)
{
    if (file.empty()) {
        state.SkipWithError("no picture file");
        return;
    }
    HostedControl hosted;
    for (auto _ : state) {
        if (hosted.control->LoadImageFile(file, "no picture") != 0 || !hosted.control->viewer()->picture()) {
            state.SkipWithError("the picture did not load");
            return;
        }
        hosted.paint();
    }
    state.counters["width"] = hosted.control->GetImageWidth();
    state.counters["height"] = hosted.control->GetImageHeight();
}

void BM_LoadLargestTiffAndPaint(benchmark::State& state)
{
    loadAndPaint(state, g_tiff);
}
BENCHMARK(BM_LoadLargestTiffAndPaint)->Unit(benchmark::kMillisecond);

void BM_LoadModulePictureAndPaint(benchmark::State& state)
{
    loadAndPaint(state, g_module);
}
BENCHMARK(BM_LoadModulePictureAndPaint)->Unit(benchmark::kMillisecond);

} // namespace

// lumendax's module picture walks its stream at every paint: one paint of a sample-sized picture
// (the sketch metafile, 1,000 parameters and 60 call-outs; no drawing primitives, whose sizes the
// two builds read differently) into a 1000 x 800 image.
void BM_LumendaxPaintModulePicture(benchmark::State& state)
{
    const std::vector<std::uint8_t> emf = sketchMetafile();
    records::StreamWriter w;
    w.nop();
    w.embedded(records::kEmf, 0, 0, 2000, 1500, emf);
    for (int i = 0; i < 1000; ++i)
        w.parameter(0, std::int16_t(i), std::int16_t(i % 1500), 100, 30, 30);
    writeCallOuts(w);
    w.end();
    CQZMWalkPicture picture(w.bytes());
    if (picture.ImageHasErrors() != 0) {
        state.SkipWithError("the picture has an error");
        return;
    }
    QImage image(1000, 800, QImage::Format_RGB32);
    const gdi::Rect position = picture.GetPosition();
    for (auto _ : state) {
        gdi::Dc dc(image);
        picture.Paint(dc, position, position);
    }
    state.counters["width"] = position.width();
    state.counters["height"] = position.height();
}
BENCHMARK(BM_LumendaxPaintModulePicture)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    bench::PrivatePrefix prefix;
    QApplication app(argc, argv);
    lumenModuleStartUp();
    const fs::path folder = prefix.made() ? prefix.path() : fs::temp_directory_path();
    g_tiff = largestTiff(folder);
    g_module = modulePicture(folder);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
