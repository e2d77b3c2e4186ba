// The Jexa7 lexer over one megabyte of source: every line made a statement and read to its end.
// Goal: under 50 ms per megabyte. The lines mix keywords, names, numbers with units, strings,
// data literals, separators and comments, as real modules do.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "trevane/j7t.h"

namespace {

const std::vector<std::string>& megabyteOfLines()
{
    static const std::vector<std::string> lines = [] {
        const char* sample[] = {
            "CONST VOLTAGE VLOW = 11500mV, VHIGH = 14.8V ; the battery window",
            "  FOR i FROM 0 TO upb(hist)",
            "    IF InRange(v) AND count < MAXV",
            "      hist[i] = hist[i] + (v / 120R) * 3",
            "  Print(\"count=%d\\n\", count)",
            "DATA COMPONENT ECU",
            "  Name = \"Engine ECU\", Location = {ECU_LOC/PARAMETER}",
            "TYPEDEF RECORD READING ( VOLTAGE v, TIME t, STATE s )",
            "  last:t = 250ms",
            "  x = p->field << 2 >= 0x7F != 'A'",
        };
        std::vector<std::string> out;
        std::size_t total = 0;
        for (std::size_t i = 0; total < (1u << 20); ++i) {
            out.emplace_back(sample[i % std::size(sample)]);
            total += out.back().size() + 1;
        }
        return out;
    }();
    return lines;
}

void tokeniseMegabyte(benchmark::State& state)
{
    J7T_Initialise();
    const auto& lines = megabyteOfLines();
    std::size_t tokens = 0;
    for (auto _ : state) {
        J7T_ResetCounters();
        for (const std::string& line : lines) {
            J7T_Statement* s = J7T_NewStatement(line.c_str(), "bench.j7", 1, 1);
            char text[J7T_TEXT_SIZE];
            while (J7T_GetToken(s, text) != J7T_END_OF_LINE)
                ++tokens;
            J7T_DelStatement(s);
        }
    }
    benchmark::DoNotOptimize(tokens);
    state.SetBytesProcessed(int64_t(state.iterations()) * (1 << 20));
}
BENCHMARK(tokeniseMegabyte)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
