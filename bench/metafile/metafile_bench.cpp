// Metafile speed: playing a 100,000-record EMF into a 1024 x 768 image (goal: under 300 ms) and
// parsing a 10 MB EMF (goal: under 100 ms).
#include "gdi/dc.h"
#include "gdi/metafile/emf_player.h"
#include "gdi/metafile/emf_writer.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace {

using namespace vantor::gdi;

// A drawing of `records` records: mostly lines, rectangles and polygons in changing colours, with
// pen and brush changes, as a parts illustration has them.
Metafile drawing(int records)
{
    EmfRecorder recorder;
    Dc dc(recorder);
    int written = 0;
    for (int i = 0; written < records; ++i) {
        const int x = (i * 37) % 1000, y = (i * 53) % 740;
        switch (i % 5) {
        case 0:
            dc.selectPen({PS_SOLID, 1 + i % 3, rgb(i % 256, 0, 0)}); // create, select, delete
            written += 3;
            break;
        case 1:
            dc.moveTo(x, y);
            dc.lineTo(x + 20, y + 15);
            written += 2;
            break;
        case 2:
            dc.rectangle(x, y, x + 24, y + 18);
            ++written;
            break;
        case 3: {
            const Point tri[] = {{x, y}, {x + 20, y + 5}, {x + 8, y + 22}};
            dc.polygon(tri);
            ++written;
            break;
        }
        default:
            dc.selectBrush(Brush::solid(rgb(0, i % 256, 128)));
            written += 3;
            break;
        }
    }
    return recorder.writer().finish(DeviceMetrics{}, std::nullopt, {});
}

void BM_Play100kRecords(benchmark::State& state)
{
    const Metafile m = drawing(100000);
    QImage image(1024, 768, QImage::Format_RGB32);
    for (auto _ : state) {
        image.fill(Qt::white);
        Dc dc(image);
        playEnhMetaFile(dc, m, {0, 0, 1024, 768});
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["records"] = double(m.recordCount());
}
BENCHMARK(BM_Play100kRecords)->Unit(benchmark::kMillisecond);

void BM_Parse10MB(benchmark::State& state)
{
    Metafile m = drawing(1);
    while (m.bytes().size() < 10 * 1024 * 1024)
        m = drawing(int(m.recordCount()) * 4);
    const std::vector<std::uint8_t> bytes(m.bytes().begin(), m.bytes().end());
    for (auto _ : state) {
        Metafile parsed = Metafile::fromBytes(bytes);
        benchmark::DoNotOptimize(parsed.recordCount());
    }
    state.counters["MB"] = double(bytes.size()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_Parse10MB)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
