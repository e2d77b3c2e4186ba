// The viewer widget in a 1000 x 800 window, offscreen:
//   - one 10-pixel pan step (the pointer move that scrolls the window content and the paint of the
//     uncovered strip; goal under 2 ms);
//   - re-rendering the snapshot of a large bilevel TIFF (4,000 x 3,000, CCITT G4, through the imaging
//     kit) after a zoom change (goal under 100 ms).
#include "viewer/image_kit.h"
#include "viewer/widgets/root_widget.h"
#include "viewer/widgets/viewer_widget.h"
#include "viewer/widgets/widget_set.h"

#include "private_prefix.h"

#include <QApplication>
#include <QImage>
#include <QWidget>

#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

using namespace vantor::viewer;

constexpr std::uint32_t kWidth = 4000, kHeight = 3000;
std::filesystem::path g_page;

// A drawing-like page: a 100-pixel grid and diagonal strokes.
void writePage(const std::filesystem::path& path)
{
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kWidth);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kHeight);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 256);
    std::vector<std::uint8_t> row((kWidth + 7) / 8);
    auto set = [&](std::uint32_t x) { row[x / 8] |= std::uint8_t(0x80 >> (x % 8)); };
    for (std::uint32_t y = 0; y < kHeight; ++y) {
        std::fill(row.begin(), row.end(), 0);
        if (y % 100 < 2) {
            std::fill(row.begin(), row.end(), 0xFF);
        } else {
            for (std::uint32_t x = 0; x < kWidth; x += 100)
                set(x), set(x + 1);
            for (std::uint32_t k = 0; k < kWidth; k += 700)
                set((y + k) % kWidth);
        }
        TIFFWriteScanline(tif, row.data(), y, 0);
    }
    TIFFClose(tif);
}

struct ViewerTree {
    GWR_CRootWidget* root = nullptr;
    GWV_CViewerWidget* viewer = nullptr;
    QImage window{1000, 800, QImage::Format_RGB32};

    ViewerTree()
    {
        root = new GWR_CRootWidget(nullptr);
        const AttrPair pairs[] = {{attr::kLeft, 0}, {attr::kTop, 0}, {attr::kWidth, 1000}, {attr::kHeight, 800}};
        root->Realize(pairs, 4);
        viewer = new GWV_CViewerWidget(root);
        viewer->Realize(pairs, 4);
        HIGEAR image = 0;
        if (ImageKitLoadFile(g_page.string(), &image) == 0)
            viewer->SetValue(0x136, image, 1);
        viewer->SetValue(gwv::kZoomLevel, 2, 1);
        paint();
    }
    ~ViewerTree() { delete root; }
    void paint() { root->window()->render(&window); }
    // Whether the last paint showed the page's strokes (black pixels).
    bool inked() const
    {
        for (int y = 0; y < window.height(); y += 3)
            for (int x = 0; x < window.width(); x += 3)
                if (window.pixel(x, y) == qRgb(0, 0, 0))
                    return true;
        return false;
    }
};

void BM_PanStepOfTenPixels(benchmark::State& state)
{
    ViewerTree tree;
    if (!tree.viewer->picture()) {
        state.SkipWithError("no picture");
        return;
    }
    GWV_CViewerWidget* v = tree.viewer;
    int x = 500;
    int direction = 10;
    v->mousePress(x, 400);
    v->mouseMove(x + 5, 400); // the pan starts
    x += 5;
    for (auto _ : state) {
        if (x > 800 || x < 200)
            direction = -direction;
        x += direction;
        v->mouseMove(x, 400);
        tree.paint();
    }
    v->mouseRelease(x, 400);
    state.counters["renders"] = v->renderCount();
}
BENCHMARK(BM_PanStepOfTenPixels)->Unit(benchmark::kMillisecond);

void BM_SnapshotAfterZoom(benchmark::State& state)
{
    ViewerTree tree;
    if (!tree.viewer->picture()) {
        state.SkipWithError("no picture");
        return;
    }
    GWV_CViewerWidget* v = tree.viewer;
    int level = 2;
    for (auto _ : state) {
        level = level == 2 ? 1 : 2;
        v->SetValue(gwv::kZoomLevel, level, 1);
        tree.paint();
    }
    state.counters["renders"] = v->renderCount();
    if (!tree.inked())
        state.SkipWithError("the page did not paint");
}
BENCHMARK(BM_SnapshotAfterZoom)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    bench::PrivatePrefix prefix;
    if (!prefix.made())
        return 1;
    std::filesystem::create_directories(prefix.path() / "images");
    g_page = prefix.path() / "images" / "page.tif";
    writePage(g_page);
    QApplication app(argc, argv);
    InitWidgetSet();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ExitWidgetSet();
    return 0;
}
