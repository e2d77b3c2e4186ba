// Name domains of libtrevane with a million names: insert and look-up, with the names arriving in
// sorted order (as a compiler's symbols often do, the worst case of a plain search tree) and in
// random order. The "per_name" counter is the time per insert or look-up; the median of three runs
// counts, as the first run of a process also pays for fresh heap pages.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "trevane/as.h"
#include "trevane/hs.h"

namespace {

constexpr int kNames = 1'000'000;

const std::vector<std::string>& names(bool sorted)
{
    static const std::vector<std::string> inOrder = [] {
        std::vector<std::string> v;
        v.reserve(kNames);
        char text[32];
        for (int i = 0; i < kNames; ++i) {
            std::snprintf(text, sizeof text, "SYMBOL_%07d", i);
            v.emplace_back(text);
        }
        return v;
    }();
    static const std::vector<std::string> shuffled = [] {
        std::vector<std::string> v = inOrder;
        std::shuffle(v.begin(), v.end(), std::mt19937(12345));
        return v;
    }();
    return sorted ? inOrder : shuffled;
}

void perName(benchmark::State& state)
{
    state.counters["per_name"] =
        benchmark::Counter(kNames, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

template <typename Domain, Domain* (*New)(), const char* (*Add)(Domain*, const char*, TRV_Value), void (*Del)(Domain*)>
void insertNames(benchmark::State& state)
{
    const auto& list = names(state.range(0) != 0);
    for (auto _ : state) {
        Domain* d = New();
        for (int i = 0; i < kNames; ++i)
            benchmark::DoNotOptimize(Add(d, list[i].c_str(), i));
        state.PauseTiming();
        Del(d);
        state.ResumeTiming();
    }
    perName(state);
}

template <typename Domain, Domain* (*New)(), const char* (*Add)(Domain*, const char*, TRV_Value), void (*Del)(Domain*),
          int (*Find)(Domain*, const char*, TRV_Value*)>
void findNames(benchmark::State& state)
{
    const auto& list = names(state.range(0) != 0);
    Domain* d = New();
    for (int i = 0; i < kNames; ++i)
        Add(d, names(true)[i].c_str(), i);
    for (auto _ : state) {
        TRV_Value sum = 0;
        for (int i = 0; i < kNames; ++i) {
            TRV_Value v = 0;
            Find(d, list[i].c_str(), &v);
            sum += v;
        }
        benchmark::DoNotOptimize(sum);
    }
    Del(d);
    perName(state);
}

void delAs(AS_Domain* d)
{
    AS_DelDomain(d, nullptr);
}

void BM_HashInsert(benchmark::State& state)
{
    insertNames<HS_Domain, HS_NewDomain, HS_NewName, HS_DelDomain>(state);
}
void BM_HashFind(benchmark::State& state)
{
    findNames<HS_Domain, HS_NewDomain, HS_NewName, HS_DelDomain, HS_FindName>(state);
}
void BM_OrderedInsert(benchmark::State& state)
{
    insertNames<AS_Domain, AS_NewDomain, AS_NewName, delAs>(state);
}
void BM_OrderedFind(benchmark::State& state)
{
    findNames<AS_Domain, AS_NewDomain, AS_NewName, delAs, AS_FindName>(state);
}

// Argument 1: names in sorted order; 0: in random order.
BENCHMARK(BM_HashInsert)
    ->ArgName("sorted")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_HashFind)
    ->ArgName("sorted")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_OrderedInsert)
    ->ArgName("sorted")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_OrderedFind)
    ->ArgName("sorted")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

} // namespace
