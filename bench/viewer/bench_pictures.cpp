// Module pictures: decoding the record stream of a module of 20,000 records, 2,000 of them hotspots
// (the rest drawing primitives, parameters, calls of a shared stretch and embedded metafiles), as
// the viewer decodes a catalogue illustration when it is loaded; once from the code area in memory
// and once with opening the module file.
#include "viewer/module_file.h"
#include "viewer/picture_records.h"
#include "viewer/qzm_picture.h"

#include "gdi/metafile/rtemf.h"

#include "private_prefix.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

using namespace vantor;
using namespace vantor::viewer;

std::string g_module;

// The illustration, whose calls go to a shared stretch (two primitives) after the main end record
// at `shared`.
records::Bytes illustration(const std::vector<std::uint8_t>& emf, std::size_t shared)
{
    records::StreamWriter w;
    for (int i = 0; i < 15000; ++i) {
        switch (i % 10) {
        case 0: w.parameter(0, std::int16_t(i), std::int16_t(i % 3000), 100, 30, 30); break;
        case 1: w.callTo(std::int16_t(i % 500), 0, shared); break;
        case 2: w.fixed(0x06); break;
        case 3: w.fixed(0x07); break;
        case 4:
            if (i % 1000 == 4)
                w.embedded(records::kEmf, 0, 0, 300, 300, emf);
            else
                w.fixed(0x02);
            break;
        default: w.fixed(0x01); break;
        }
    }
    w.beginBlock();
    for (int i = 0; i < 2000; ++i) {
        records::HotspotRecord h;
        h.left = (i % 50) * 60;
        h.top = (i / 50) * 60;
        h.width = h.height = 50;
        h.id = std::to_string(i % 700);
        h.displayText = h.id;
        h.selectedFont = h.deselectedFont = "Arial";
        w.hotspot(h);
    }
    for (int i = 0; i < 2997; ++i)
        w.parameter(0, 0, std::int16_t(i), std::int16_t(i), 0, 0);
    w.endBlock();
    w.end();
    // 15,000 + 2,000 + 2,997 records, the block header and its end, the end record: 20,000.
    w.fixed(0x01);
    w.fixed(0x04);
    w.end();
    return w.bytes();
}

records::Bytes illustration()
{
    gdi::CRTEMF recorder;
    recorder.dc()->rectangle(0, 0, 40, 40);
    const gdi::Metafile square = recorder.GetPicture();
    const std::vector<std::uint8_t> emf(square.bytes().begin(), square.bytes().end());
    const std::size_t mainLength = illustration(emf, 0).size() - 25; // the shared stretch is 25 bytes
    return illustration(emf, mainLength);
}

void BM_DecodePicture(benchmark::State& state)
{
    CModuleFile module;
    if (module.Open(g_module, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr, nullptr, 0,
                    0, nullptr, 0, 0, 0) != 0) {
        state.SkipWithError("cannot open the module");
        return;
    }
    for (auto _ : state) {
        CQZM_picture picture(module.CodeArea());
        if (picture.hotspots().size() != 2000 || picture.ImageHasErrors() != 0 || picture.subPictures().size() != 15)
            state.SkipWithError("the picture did not decode");
        benchmark::DoNotOptimize(picture.itemCount());
    }
}
BENCHMARK(BM_DecodePicture)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_OpenAndDecodePicture(benchmark::State& state)
{
    for (auto _ : state) {
        CModuleFile module;
        module.Open(g_module, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr, nullptr, 0,
                    0, nullptr, 0, 0, 0);
        CQZM_picture picture(module.CodeArea());
        module.Close(0);
        benchmark::DoNotOptimize(picture.itemCount());
    }
}
BENCHMARK(BM_OpenAndDecodePicture)->Unit(benchmark::kMillisecond)->MinTime(2);

} // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    bench::PrivatePrefix prefix;
    g_module = (prefix.path() / "illustration.qzm").string();
    if (records::writePictureModule(g_module, illustration()) != 0)
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
