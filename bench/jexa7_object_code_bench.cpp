// Object code for 100,000 instructions with 10,000 fixups: emitting them into psects (jumps between
// 1,000 psects, string and symbol references, static offsets) and laying them out into a QZM
// module written to a temporary file. Goal: under 100 ms.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "trevane/eep.h"
#include "trevane/j7c.h"
#include "trevane/j7e.h"
#include "trevane/j7p.h"
#include "trevane/qzm.h"

namespace {

constexpr int kPSects = 1000;
// Every tenth instruction, i = 0, 10, …, 90, is a fixup.
constexpr int kInstructionsPerPSect = 100; // 100,000 in all
constexpr int kFixupEvery = 10;            // 10,000 fixups

void emit(J7C_Stream* s)
{
    // All psects exist before any is filled, so a jump can name a psect not yet emitted.
    std::vector<J7C_PSect*> psects;
    for (int p = 0; p < kPSects; ++p)
        psects.push_back(J7C_NewPSect(s));
    for (int p = 0; p < kPSects; ++p) {
        J7C_SetPSect(s, psects[std::size_t(p)]);
        for (int i = 0; i < kInstructionsPerPSect; ++i) {
            if (i % kFixupEvery != 0) {
                J7C_Literal(s, i);
                continue;
            }
            // The fixup kinds cycle by i / 10: jumps at i = 0, 40 and 80, strings at 10, 50 and
            // 90, globals at 20 and 60, calls at 30 and 70.
            switch ((i / kFixupEvery) % 4) {
            case 0: // a jump to a near psect (16-bit displacements stay in range)
                J7C_PCode(s, EEP_JZ);
                // Jumps three psects ahead; where that wraps, as for p = 998 giving 1, the psect
                // jumps to itself instead.
                J7C_Jump(s, psects[std::size_t((p + 3) % kPSects > p ? (p + 3) % kPSects : p)]);
                break;
            case 1:
                J7C_PCode(s, EEP_LCA);
                J7C_String(s, ("text " + std::to_string(i)).c_str());
                break;
            case 2: J7C_LoadGlobalAddress(s, 4, i, -1, 0); break;
            default:
                J7C_PCode(s, EEP_CALL);
                // The names repeat LIB.F0 to LIB.F49.
                J7C_NameSymbol(s, QZM_EXTERNAL, nullptr, ("LIB.F" + std::to_string(i % 50)).c_str());
                break;
            }
        }
    }
}

void objectCode(benchmark::State& state)
{
    J7E_Initialise();
    J7C_Initialise();
    J7P_Module* module = J7P_NewModule("bench", nullptr);
    std::string path =
        (std::filesystem::temp_directory_path() / ("jexa7_bench_" + std::to_string(::getpid()) + ".qzm")).string();
    int errors = 0;
    for (auto _ : state) {
        // Each pass builds a new stream and writer over the same module and overwrites the same
        // file.
        J7C_Stream* s = J7C_NewStream(module, 0);
        emit(s);
        QzmModule* writer = nullptr;
        QZM_NewNameModule(&writer, path.c_str(), QZM_TOOL_JEXA7, "1", "BENCH");
        QZM_SetStaticSize(writer, 1u << 16);
        // Errors add up over all passes, so one failing pass skips the result.
        errors += J7C_GenerateObjectCode(s, writer);
        QZM_CloseModule(writer, 0, 1);
        J7C_DelStream(s);
    }
    std::remove(path.c_str());
    J7P_DelModule(module);
    if (errors != 0)
        state.SkipWithError("the emitted code had errors");
    // 1000 psects times 100 instructions: 100,000 items a pass.
    state.SetItemsProcessed(int64_t(state.iterations()) * kPSects * kInstructionsPerPSect);
}
BENCHMARK(objectCode)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
