// The automation object "KVO.AppAutomation" of a running catalogue, offscreen on the small sample:
//   LanguageRoundTrip: one read of the Language property, from the client's call to its answer,
//     through the catalogue's endpoint and its event loop. Reports the median and the 99th
//     percentile (p50_us, p99_us). Goal: median under 1 ms.
// Runs in a private prefix: the sample copied there, the hosted controls registered (the tests'
// recording viewer stands in for the image viewer), KAPLO and the catalogue registered as the class's
// program, which activation starts with "-Embedding"; Stop ends it.
#include "private_prefix.h"

#include "com/client.h"
#include "com/guid.h"
#include "com/wire.h"
#include "core/app_settings.h"
#include "process/process.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kBuild = VANTOR_DEFAULT_BUILD_DIR;

bool run(const fs::path& program, std::vector<std::string> args)
{
    vantor::process::Command command;
    command.program = program;
    command.arguments = std::move(args);
    const auto result = vantor::process::runAndWait(command, std::chrono::seconds(60));
    return result.outcome == vantor::process::Outcome::Exited && result.exitCode == 0;
}

bool prepare(const bench::PrivatePrefix& prefix)
{
    const fs::path sample = kBuild / "fixtures" / "sample-small";
    std::error_code error;
    fs::copy(sample, prefix.path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing, error);
    if (error) {
        std::fprintf(stderr, "no small sample: build the sample_small target first (%s)\n", error.message().c_str());
        return false;
    }
    ::setenv("VANTOR_APPDIR", (prefix.path() / "drive_c" / "TOVI" / "KVO").c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const fs::path regsvr32 = kBuild / "bin" / "regsvr32";
    return run(regsvr32, {"/s", (kBuild / "tests" / "RecordingLumen.OCX").string()}) &&
           run(kBuild / "bin" / "KAPLO.EXE", {"/RegServer"}) && kvo::RegisterProgramClasses(kBuild / "bin" / "KVO.EXE");
}

void BM_LanguageRoundTrip(benchmark::State& state)
{
    bench::PrivatePrefix prefix;
    if (!prefix.made() || !prepare(prefix)) {
        state.SkipWithError("cannot prepare the prefix");
        return;
    }
    vantor::com::ActivationOptions options;
    options.serverName = "kvo-automation-KVO";
    options.classId = *vantor::com::Guid::parse(kvo::kAutomationClassId);
    options.serverPath = kBuild / "bin" / "KVO.EXE";
    options.startTimeout = std::chrono::seconds(30);
    vantor::com::ObjectRef object;
    if (vantor::com::createInstance(options, *vantor::com::Guid::parse("{6814E7CA-0EC1-11D4-8952-00C04F9D7066}"),
                                    object) != vantor::com::S_OK) {
        state.SkipWithError("the catalogue did not start");
        return;
    }
    std::int32_t language = 0, start = 0, stop = 0;
    object.idOfName("Language", language);
    object.idOfName("Start", start);
    object.idOfName("Stop", stop);
    if (object.invoke(start, vantor::com::wire::kMethod, {}).hr != vantor::com::S_OK) {
        state.SkipWithError("Start failed");
        return;
    }
    std::vector<double> micros;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        const vantor::com::CallResult result = object.invoke(language, vantor::com::wire::kPropertyGet, {});
        const auto end = std::chrono::steady_clock::now();
        if (result.hr != vantor::com::S_OK || result.out.empty() || result.out[0].bstr() != "ENG") {
            state.SkipWithError("Language did not answer ENG");
            break;
        }
        micros.push_back(std::chrono::duration<double, std::micro>(end - begin).count());
    }
    object.invoke(stop, vantor::com::wire::kMethod, {});
    object = {};
    std::sort(micros.begin(), micros.end());
    if (!micros.empty()) {
        state.counters["p50_us"] = micros[micros.size() / 2];
        state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
    }
}

BENCHMARK(BM_LanguageRoundTrip)->UseRealTime()->Iterations(20000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
