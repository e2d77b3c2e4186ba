// Metafiles whose drawing cost could grow faster than the file: clips of a band a row over a tall
// picture (Qt's span table for them overflowed), polygons and clip paths of many near-upright edges
// zigzagging between the top and bottom rows (filled, or a polyline under a wide pen), clip paths of
// curves bulging far off the picture, and a costly clip moved and used over and over (each fill
// through a clip of millions of rectangles costs what Qt takes to clip to them, about a fifth of a
// second at this size). Each metafile is written once, then loaded and played at its own size
// (4096 x 4096 pixels) into an image, as `lumenview -o` paints it. Reports the time of one opening
// and the process's peak resident size while opening it ("peak_MB", reset before each case; the
// picture alone is 64 MB).
#include "gdi/metafile/emf_writer.h"
#include "metafile_opening.h"
#include "file_benchmarks_main.h"

#include <benchmark/benchmark.h>


#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace vantor::gdi;

constexpr int kSide = 4096;
std::filesystem::path g_folder;

// POLYGON16 or POLYBEZIERTO16 and the like: 16-bit points.
void poly16(EmfWriter& w, std::uint32_t type, const std::vector<Point>& points)
{
    emf::ByteWriter b;
    for (int i = 0; i < 4; ++i)
        b.i32(0);
    b.u32(std::uint32_t(points.size()));
    for (const Point& p : points) {
        b.u16(std::uint16_t(std::int16_t(p.x)));
        b.u16(std::uint16_t(std::int16_t(p.y)));
    }
    w.record(type, b.data());
}

// `n` points from the top left to the right side, alternately on the top and the bottom row.
std::vector<Point> zigzag(int n)
{
    std::vector<Point> points;
    for (int i = 0; i < n; ++i)
        points.push_back({int(std::int64_t(i) * (kSide - 1) / (n - 1)), i % 2 ? kSide - 1 : 0});
    return points;
}

void clipPathOf(EmfWriter& w, const std::function<void(EmfWriter&)>& figure)
{
    w.recordInts(emf::EMR_BEGINPATH, {});
    figure(w);
    w.recordInts(emf::EMR_ENDPATH, {});
    w.recordInts(emf::EMR_SELECTCLIPPATH, {RGN_COPY});
}

// A path of an n-point zigzag filled with the stock black brush (FILLPATH: no pen).
void fillPathOfZigzag(EmfWriter& w, int n)
{
    w.selectObject(emf::kStockObject | 4);
    w.recordInts(emf::EMR_BEGINPATH, {});
    poly16(w, emf::EMR_POLYGON16, zigzag(n));
    w.recordInts(emf::EMR_ENDPATH, {});
    w.recordInts(emf::EMR_FILLPATH, {0, 0, 0, 0});
}

// The stock black brush and pen over the whole picture.
void fillPicture(EmfWriter& w)
{
    w.selectObject(emf::kStockObject | 4);
    w.rectangle({0, 0, kSide, kSide});
}

struct Costly {
    const char* name;
    std::function<void(EmfWriter&)> draw;
};

const std::vector<Costly>& costlyFiles()
{
    static const std::vector<Costly> files = {
        {"clip_path_zigzag_200",
         [](EmfWriter& w) {
             clipPathOf(w, [](EmfWriter& p) { poly16(p, emf::EMR_POLYGON16, zigzag(200)); });
             fillPicture(w);
         }},
        {"clip_path_130_slanted_strips",
         [](EmfWriter& w) {
             clipPathOf(w, [](EmfWriter& p) {
                 for (int i = 0; i < 130; ++i)
                     poly16(p, emf::EMR_POLYGON16,
                            {{4 * i, 0}, {4 * i + 2, 0}, {4 * i + 2 + kSide, kSide}, {4 * i + kSide, kSide}});
             });
             fillPicture(w);
         }},
        {"clip_region_1200128_rects_2048_rows",
         [](EmfWriter& w) {
             std::vector<Rect> rects;
             for (int y = 0; y < 2048; ++y)
                 for (int k = 0; k < 586; ++k)
                     rects.push_back({3 * k, y, 3 * k + 2, y + 1});
             w.selectClipRects(rects, RGN_COPY);
             fillPicture(w);
         }},
        {"polygon16_zigzag_3000",
         [](EmfWriter& w) {
             w.selectObject(emf::kStockObject | 4);
             poly16(w, emf::EMR_POLYGON16, zigzag(3000));
         }},
        {"polyline16_zigzag_3000_pen_3",
         [](EmfWriter& w) {
             w.createPen(1, Pen{PS_SOLID, 3, 0});
             w.selectObject(1);
             poly16(w, emf::EMR_POLYLINE16, zigzag(3000));
         }},
        {"fill_path_zigzag_10000", [](EmfWriter& w) { fillPathOfZigzag(w, 10000); }},
        {"fill_path_zigzag_100000", [](EmfWriter& w) { fillPathOfZigzag(w, 100000); }},
        {"clip_path_zigzag_100000",
         [](EmfWriter& w) {
             clipPathOf(w, [](EmfWriter& p) { poly16(p, emf::EMR_POLYGON16, zigzag(100000)); });
             fillPicture(w);
         }},
        // Right of the middle a line down across the picture, then 60,000 curves up and down beside
        // it, each over all its rows, its control points a million pixels to the right and left.
        {"clip_path_60000_far_curves",
         [](EmfWriter& w) {
             constexpr int kFar = 1000000, kTall = 1 << 20;
             clipPathOf(w, [](EmfWriter& p) {
                 p.moveTo({kSide / 2, -kTall});
                 p.lineTo({kSide / 2, kTall});
                 p.lineTo({-1000, kTall});
                 std::vector<Point> curves;
                 for (int i = 1; i <= 60000; ++i) {
                     const int from = i % 2 ? kTall : -kTall;
                     curves.insert(curves.end(), {{kFar, from}, {-kFar, -from}, {-1000, -from}});
                 }
                 p.poly(emf::EMR_POLYBEZIERTO, curves);
                 p.recordInts(emf::EMR_CLOSEFIGURE, {});
             });
             fillPicture(w);
         }},
        // The 100,000-point clip path, then 20 times a move by a pixel and a fill through it.
        {"clip_path_zigzag_100000_moved_20_times",
         [](EmfWriter& w) {
             clipPathOf(w, [](EmfWriter& p) { poly16(p, emf::EMR_POLYGON16, zigzag(100000)); });
             w.selectObject(emf::kStockObject | 4);
             for (int i = 0; i < 20; ++i) {
                 w.offsetClipRgn({1, 0});
                 w.rectangle({0, 0, kSide, kSide});
             }
         }},
    };
    return files;
}

void BM_OpenCostlyMetafile(benchmark::State& state)
{
    const Costly& costly = costlyFiles()[std::size_t(state.range(0))];
    state.SetLabel(costly.name);
    EmfWriter w;
    costly.draw(w);
    // The frame: 4096 pixels of the reference screen (320 x 240 mm at 1024 x 768) a side.
    const Metafile m = w.finish(DeviceMetrics{}, Rect{0, 0, kSide * 3125 / 100, kSide * 3125 / 100}, {});
    vantor::bench::benchmarkMetafileOpening(state, g_folder / (std::string(costly.name) + ".emf"), m, kSide, kSide);
}
BENCHMARK(BM_OpenCostlyMetafile)->DenseRange(0, 9)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    return bench::runFileBenchmarks(argc, argv, "metafiles", g_folder);
}
