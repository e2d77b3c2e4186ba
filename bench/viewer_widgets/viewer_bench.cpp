// The viewer widget in a 1000 x 800 window, offscreen:
//   - one 10-pixel pan step (the pointer move that scrolls the window content and the paint of the
//     uncovered strip; goal under 2 ms);
//   - re-rendering the snapshot of a large bilevel TIFF (4,000 x 3,000, CCITT G4, through the imaging
//     kit) after a zoom change (goal under 100 ms);
//   - the largest bilevel TIFF of the test images (7,795 x 3,122, LZW) in an 800 x 600 window: the
//     snapshot at fit size, where the page is averaged down to a tenth (goal under 100 ms), and a
//     10-pixel pan step over it (goal under 2 ms).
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
    QImage window;

    explicit ViewerTree(const std::filesystem::path& page = g_page, int width = 1000, int height = 800, int level = 2)
        : window(width, height, QImage::Format_RGB32)
    {
        root = new GWR_CRootWidget(nullptr);
        const AttrPair pairs[] = {{attr::kLeft, 0}, {attr::kTop, 0}, {attr::kWidth, width}, {attr::kHeight, height}};
        root->Realize(pairs, 4);
        viewer = new GWV_CViewerWidget(root);
        viewer->Realize(pairs, 4);
        HIGEAR image = 0;
        if (ImageKitLoadFile(page.string(), &image) == 0)
            viewer->SetValue(0x136, image, 1);
        viewer->SetValue(gwv::kZoomLevel, level, 1);
        paint();
    }
    ~ViewerTree() { delete root; }
    void paint() { root->window()->render(&window); }
    // Whether the last paint showed the page's strokes (dark pixels: reduced, they are grey).
    bool inked() const
    {
        for (int y = 0; y < window.height(); y += 3)
            for (int x = 0; x < window.width(); x += 3)
                if (qGray(window.pixel(x, y)) < 160)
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

const std::filesystem::path kLargestBilevel =
    std::filesystem::path(VANTOR_VIEWER_TESTDATA) / "tiff" / "lzw-single-strip.tiff";

// Fit size (level 0) and the next level alternate, so every step renders the snapshot afresh; both
// reduce the page.
void BM_LargestBilevelTiffAtFitSize(benchmark::State& state)
{
    ViewerTree tree(kLargestBilevel, 800, 600, 0);
    if (!tree.viewer->picture()) {
        state.SkipWithError("no picture");
        return;
    }
    int level = 0;
    for (auto _ : state) {
        level = level == 0 ? 1 : 0;
        tree.viewer->SetValue(gwv::kZoomLevel, level, 1);
        tree.paint();
    }
    state.counters["renders"] = tree.viewer->renderCount();
    if (!tree.inked())
        state.SkipWithError("the page did not paint");
}
BENCHMARK(BM_LargestBilevelTiffAtFitSize)->Unit(benchmark::kMillisecond);

void BM_PanStepOverTheLargestBilevelTiff(benchmark::State& state)
{
    ViewerTree tree(kLargestBilevel, 800, 600, 1);
    if (!tree.viewer->picture()) {
        state.SkipWithError("no picture");
        return;
    }
    GWV_CViewerWidget* v = tree.viewer;
    int x = 400;
    int direction = 10;
    v->mousePress(x, 300);
    v->mouseMove(x + 5, 300);
    x += 5;
    for (auto _ : state) {
        if (x > 700 || x < 100)
            direction = -direction;
        x += direction;
        v->mouseMove(x, 300);
        tree.paint();
    }
    v->mouseRelease(x, 300);
    state.counters["renders"] = v->renderCount();
}
BENCHMARK(BM_PanStepOverTheLargestBilevelTiff)->Unit(benchmark::kMillisecond);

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
