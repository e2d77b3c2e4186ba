// Metafiles of a few kilobytes whose clip paths and clip regions reach far beyond any device: each is
// loaded and played at its own size (800 x 600 pixels) into an image, as the viewer opens it, with a
// fill through the clip. Reports the time of one opening and the process's peak resident size while
// opening it (the counter "peak_MB", the peak reset before each case).
#include "gdi/metafile/emf_writer.h"
#include "metafile_opening.h"
#include "file_benchmarks_main.h"

#include <benchmark/benchmark.h>


#include <climits>
#include <string>
#include <vector>

namespace {

using namespace vantor::gdi;

std::filesystem::path g_folder;

constexpr int kWidth = 800, kHeight = 600;

struct Forged {
    const char* name;
    Rect ellipse; // each clip path's shape; an empty box for the region case
    int paths;
    int farCurves = 0; // instead: one clip path whose left side is this many curves far off the picture
};

const std::vector<Forged>& forgedFiles()
{
    static const std::vector<Forged> files = {
        {"clip_ellipse_2^16", {0, 0, 1 << 16, 1 << 16}, 1},
        {"clip_ellipse_2^16_x1000", {0, 0, 1 << 16, 1 << 16}, 1000},
        {"clip_ellipse_98304", {0, 0, 98304, 98304}, 1},
        {"clip_ellipse_2^17", {0, 0, 1 << 17, 1 << 17}, 1},
        {"clip_ellipse_2^17_x1000", {0, 0, 1 << 17, 1 << 17}, 1000},
        {"clip_ellipse_INT_MIN_INT_MAX", {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, 1},
        {"clip_ellipse_INT_MIN_INT_MAX_x1000", {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, 1000},
        {"clip_region_60000_rects", {}, 0},
        {"clip_path_101_far_curves", {}, 0, 101},
        {"clip_path_100001_far_curves", {}, 0, 100001},
    };
    return files;
}

// The records, then the stock black brush filling the picture through the clip; the frame is the
// picture's 800 x 600 pixels of the reference screen (320 x 240 mm at 1024 x 768).
Metafile forgedMetafile(const Forged& forged)
{
    EmfWriter w;
    for (int i = 0; i < forged.paths; ++i) {
        w.recordInts(emf::EMR_BEGINPATH, {});
        w.ellipse(forged.ellipse);
        w.recordInts(emf::EMR_ENDPATH, {});
        w.recordInts(emf::EMR_SELECTCLIPPATH, {i == 0 ? RGN_COPY : RGN_AND});
    }
    if (forged.farCurves > 0) {
        // Right of the middle a line down across the picture, then curves up and down beside it, each
        // over all its rows and bulging 10^6 pixels out to the left; an odd number ends at the top.
        constexpr int kFar = 1000000, kTall = 1 << 20;
        w.recordInts(emf::EMR_BEGINPATH, {});
        w.moveTo({kWidth / 2, -kTall});
        w.lineTo({kWidth / 2, kTall});
        w.lineTo({-1000, kTall});
        std::vector<Point> curves;
        for (int i = 1; i <= forged.farCurves; ++i) {
            const int from = i % 2 ? kTall : -kTall;
            curves.insert(curves.end(), {{-kFar, from}, {-kFar, -from}, {-1000, -from}});
        }
        w.poly(emf::EMR_POLYBEZIERTO, curves);
        w.recordInts(emf::EMR_CLOSEFIGURE, {});
        w.recordInts(emf::EMR_ENDPATH, {});
        w.recordInts(emf::EMR_SELECTCLIPPATH, {RGN_COPY});
    } else if (forged.paths == 0) {
        // Rectangles scattered far outside the picture in no order, and one a row over its left half.
        std::vector<Rect> rects;
        for (int i = 0; i < 60000; ++i) {
            const int x = 1000 + (i * 7919) % 60000, y = -5000 - (i * 3571) % 60000;
            rects.push_back({x, y, x + 3, y + 2});
        }
        for (int y = kHeight - 1; y >= 0; --y)
            rects.push_back({0, y, kWidth / 2, y + 1});
        w.selectClipRects(rects, RGN_COPY);
    }
    w.selectObject(emf::kStockObject | 4);
    w.rectangle({0, 0, kWidth, kHeight});
    DeviceMetrics reference;
    return w.finish(reference, Rect{0, 0, kWidth * 3125 / 100, kHeight * 3125 / 100}, {});
}

void BM_OpenForgedMetafile(benchmark::State& state)
{
    const Forged& forged = forgedFiles()[std::size_t(state.range(0))];
    state.SetLabel(forged.name);
    vantor::bench::benchmarkMetafileOpening(state, g_folder / (std::string(forged.name) + ".emf"),
                                            forgedMetafile(forged), kWidth, kHeight);
}
BENCHMARK(BM_OpenForgedMetafile)->DenseRange(0, 9)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return bench::runFileBenchmarks(argc, argv, "metafiles", g_folder);
}
