// The catalogue database manager on the large sample: opening, all sections of one vehicle with
// the filter on, and all part lines of the 20 largest sections. Each is measured against raw
// SQLite running the very statements, with the same parameter values, that the manager ran, as a
// careful hand-written program would: they are recorded once (text, bound values, rows stepped)
// and replayed with one prepared statement per distinct text, reset and rebound per execution,
// stepped as far as the manager stepped, every column read. The raw rows report project/raw,
// the ratio of the project's median time to the replay's. The difference is what the record sets,
// the filter and the assembly cost.
#include "large_sample.h"

#include "core/catalogue_database.h"

#include "dao/database.h"
#include "dao/jet_functions.h"
#include "dao/statement_recording.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int kEnglish = 2;

struct Section {
    short catalogue, group, section;
};

// The 20 sections with the most part lines.
const std::vector<Section>& largestSections()
{
    static const std::vector<Section> sections = [] {
        std::vector<Section> out;
        sqlite3* db = nullptr;
        sqlite3_open_v2(bench::largeCatalogue().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT CATALOGUE_NO, GROUP_NO, SECTION_NO FROM TEXTLINE GROUP BY 1, 2, 3 "
                           "ORDER BY COUNT(*) DESC, 1, 2, 3 LIMIT 20",
                           -1, &stmt, nullptr);
        while (sqlite3_step(stmt) == SQLITE_ROW)
            out.push_back({short(sqlite3_column_int(stmt, 0)), short(sqlite3_column_int(stmt, 1)),
                           short(sqlite3_column_int(stmt, 2))});
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        return out;
    }();
    return sections;
}

void chooseVehicle(kvo::CCatalogueDatabase& manager)
{
    manager.m_filterOn = 1;
    manager.SetYear(1988);
    manager.SetGearboxFilter(2);
    manager.SetMarketFilter(99);
    manager.SetDriveFilter("LHD");
    manager.SetEngineFilter("B230F, Catalyst");
}

long walkVehicleSections(kvo::CCatalogueDatabase& manager)
{
    chooseVehicle(manager);
    long count = 0;
    for (short group = 1; group <= 10; ++group) {
        kvo::CSectionRecord section;
        section.m_catalogue = 1;
        section.m_group = group;
        section.m_modelYear = 1988;
        for (bool more = manager.GetFirstSection(&section); more; more = manager.GetNextSection(&section))
            ++count;
    }
    return count;
}

long walkLargestSections(kvo::CCatalogueDatabase& manager)
{
    manager.m_filterOn = 0;
    manager.SetYear(0);
    long count = 0;
    for (const Section& s : largestSections()) {
        kvo::CKVOTextline line;
        line.m_catalogue = s.catalogue;
        line.m_group = s.group;
        line.m_section = s.section;
        for (bool more = manager.GetFirstLine(&line); more; more = manager.GetNextLine(&line))
            ++count;
    }
    return count;
}

// Records what `work` asks of SQLite on an open manager: each execution's statement text, bound
// values and the rows the manager stepped; with includeOpen, also the open's, from the first
// statement after the database file itself is open.
vantor::dao::StatementRecording recordStatements(const std::function<void(kvo::CCatalogueDatabase&)>& work,
                                                 bool includeOpen)
{
    kvo::CCatalogueDatabase manager;
    std::optional<vantor::dao::StatementRecorder> recorder;
    auto install = [&] {
        sqlite3* handle = manager.GetDatabase() ? manager.GetDatabase()->handle() : nullptr;
        if (!recorder && handle)
            recorder.emplace(handle);
    };
    manager.OpenCatalogue(bench::largeCatalogue().string(), kEnglish,
                          includeOpen ? kvo::CCatalogueDatabase::ProgressCallback([&](int) { install(); })
                                      : kvo::CCatalogueDatabase::ProgressCallback());
    if (!includeOpen)
        install();
    work(manager);
    return recorder ? recorder->take() : vantor::dao::StatementRecording{};
}

sqlite3* openRaw()
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(bench::largeCatalogue().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    vantor::dao::registerJetFunctions(db);
    return db;
}

double millisecondsOf(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The median of five runs of the project's side, for the ratio in the raw row.
double projectMilliseconds(const std::function<void()>& work)
{
    std::vector<double> times;
    for (int i = 0; i < 5; ++i)
        times.push_back(millisecondsOf(work));
    std::sort(times.begin(), times.end());
    return times[2];
}

// The raw side as a careful hand-written SQLite program: one prepared statement per distinct
// text, reset and rebound for each execution, stepped as far as the manager stepped. Reports the
// ratio of the project's time to its own.
void reportRaw(benchmark::State& state, const vantor::dao::StatementRecording& recording, double rawMs,
               double projectMs)
{
    state.counters["statements"] = double(recording.executions.size());
    state.counters["texts"] = double(recording.texts.size());
    state.counters["project/raw"] = projectMs / (rawMs / double(state.iterations()));
}

void BM_ManagerOpen(benchmark::State& state)
{
    const std::string file = bench::largeCatalogue().string();
    for (auto _ : state) {
        kvo::CCatalogueDatabase manager;
        if (!manager.OpenCatalogue(file, kEnglish))
            state.SkipWithError("open failed");
    }
}

void BM_RawOpen(benchmark::State& state)
{
    const auto recording = recordStatements([](kvo::CCatalogueDatabase&) {}, true);
    const std::string file = bench::largeCatalogue().string();
    const double projectMs = projectMilliseconds([&] {
        kvo::CCatalogueDatabase manager;
        manager.OpenCatalogue(file, kEnglish);
    });
    double rawMs = 0;
    for (auto _ : state)
        rawMs += millisecondsOf([&] {
            sqlite3* db = openRaw();
            benchmark::DoNotOptimize(vantor::dao::replayRecording(db, recording).bytes);
            sqlite3_close(db);
        });
    reportRaw(state, recording, rawMs, projectMs);
}

void BM_ManagerVehicleSections(benchmark::State& state)
{
    kvo::CCatalogueDatabase manager;
    manager.OpenCatalogue(bench::largeCatalogue().string(), kEnglish);
    long sections = 0;
    for (auto _ : state)
        sections = walkVehicleSections(manager);
    state.counters["sections"] = double(sections);
}

void BM_RawVehicleSections(benchmark::State& state)
{
    const auto recording = recordStatements([](kvo::CCatalogueDatabase& m) { walkVehicleSections(m); }, false);
    kvo::CCatalogueDatabase manager;
    manager.OpenCatalogue(bench::largeCatalogue().string(), kEnglish);
    const double projectMs = projectMilliseconds([&] { walkVehicleSections(manager); });
    sqlite3* db = openRaw();
    double rawMs = 0;
    for (auto _ : state)
        rawMs += millisecondsOf([&] { benchmark::DoNotOptimize(vantor::dao::replayRecording(db, recording).bytes); });
    sqlite3_close(db);
    reportRaw(state, recording, rawMs, projectMs);
}

void BM_ManagerLargestSectionsLines(benchmark::State& state)
{
    kvo::CCatalogueDatabase manager;
    manager.OpenCatalogue(bench::largeCatalogue().string(), kEnglish);
    long lines = 0;
    for (auto _ : state)
        lines = walkLargestSections(manager);
    state.counters["lines"] = double(lines);
}

void BM_RawLargestSectionsLines(benchmark::State& state)
{
    const auto recording = recordStatements([](kvo::CCatalogueDatabase& m) { walkLargestSections(m); }, false);
    kvo::CCatalogueDatabase manager;
    manager.OpenCatalogue(bench::largeCatalogue().string(), kEnglish);
    const double projectMs = projectMilliseconds([&] { walkLargestSections(manager); });
    sqlite3* db = openRaw();
    double rawMs = 0;
    for (auto _ : state)
        rawMs += millisecondsOf([&] { benchmark::DoNotOptimize(vantor::dao::replayRecording(db, recording).bytes); });
    sqlite3_close(db);
    reportRaw(state, recording, rawMs, projectMs);
}

BENCHMARK(BM_ManagerOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManagerVehicleSections)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawVehicleSections)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManagerLargestSectionsLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawLargestSectionsLines)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
