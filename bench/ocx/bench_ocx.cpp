// Hosted components: activating the chassis-number decoder VIN.OCX by class id (registry look-up,
// class object, new object; the library is loaded by the first activation and stays), and
// dispatch calls of GetItemName on it. Goals: under 20 ms per activation, under 2 us per call.
#include "ocx/activation.h"
#include "private_prefix.h"
#include "process/process.h"
#include "controls/vin_database.h"

#include "base/prefix.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

namespace {

using vantor::com::Variant;

// The class id that each activation looks up in the registry, so registerDecoder must have entered
// it into the prefix before any benchmark runs.
constexpr const char* kVinClassId = "{F07A9003-ED45-11D0-85D4-0000F800AFEF}";

bool registerDecoder()
{
    // regsvr32 and VIN.OCX are both taken from the folder of the running executable, not from the
    // search path.
    const auto folder = vantor::executablePath().parent_path();
    const auto run = vantor::process::runAndWait(
        vantor::process::Command(folder / "regsvr32", {"/s", (folder / "VIN.OCX").string()}), std::chrono::seconds(30));
    // Registration counts only when regsvr32 exits on its own with status 0 within 30 seconds; a
    // timeout or a signal counts as failure.
    return run.outcome == vantor::process::Outcome::Exited && run.exitCode == 0;
}

void BM_ActivateDecoderByClassId(benchmark::State& state)
{
    for (auto _ : state) {
        // A fresh object in each iteration, released at the end of the iteration, so each timed
        // iteration also includes the object's destruction.
        std::unique_ptr<vantor::ocx::Control> decoder;
        // A failed activation ends the whole case at its first iteration, and the error is shown
        // in place of a time.
        if (vantor::com::failed(vantor::ocx::createInstance(kVinClassId, decoder))) {
            state.SkipWithError("VIN.OCX cannot be activated");
            return;
        }
        benchmark::DoNotOptimize(decoder.get());
    }
}
BENCHMARK(BM_ActivateDecoderByClassId)->Unit(benchmark::kMicrosecond);

void BM_GetItemNameCalls(benchmark::State& state)
{
    std::unique_ptr<vantor::ocx::Control> decoder;
    if (vantor::com::failed(vantor::ocx::createInstance(kVinClassId, decoder))) {
        state.SkipWithError("VIN.OCX cannot be activated");
        return;
    }
    // An empty database is written into the prefix, and its path is put through property 1 before
    // timing starts; neither call's result is checked.
    const auto database = vantor::prefixDir() / "VIN.MDB";
    vin::writeVinDatabase(database, {});
    std::vector<Variant> path{Variant::fromBstr(database.string())};
    decoder->invoke(1, vantor::ocx::InvokeKind::PropertyPut, path, nullptr);
    std::vector<Variant> args(2);
    Variant result;
    for (auto _ : state) {
        for (int i = 0; i < 100000; ++i) {
            // The first argument cycles through 10, 11 and 12: i = 0 gives 10, i = 2 gives 12, and
            // i = 3 gives 10 again. The second argument stays empty.
            args[0] = Variant::fromI2(static_cast<std::int16_t>(10 + i % 3));
            decoder->invoke(11, vantor::ocx::InvokeKind::Method, args, &result);
        }
        benchmark::DoNotOptimize(result);
    }
    // Each iteration makes 100000 calls, so 5 iterations report 500000 items and the rate is per
    // call.
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_GetItemNameCalls)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    bench::PrivatePrefix prefix;
    if (!prefix.made() || !registerDecoder()) {
        std::fprintf(stderr, "bench_ocx: VIN.OCX cannot be registered in a private prefix\n");
        return 1;
    }
    // The first activation loads the library; measured apart from the steady state above.
    const auto start = std::chrono::steady_clock::now();
    std::unique_ptr<vantor::ocx::Control> first;
    // The status is printed in hex whether the activation succeeded or not; the object is then
    // released, and the benchmarks below measure with the library already loaded.
    const auto status = vantor::ocx::createInstance(kVinClassId, first);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("first activation (library load): %.2f ms, 0x%08X\n", ms, static_cast<unsigned>(status));
    first.reset();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
