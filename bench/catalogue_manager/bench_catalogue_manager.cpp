// The catalogue database manager on the large sample: opening, all sections of one vehicle with
// the filter on, and all part lines of the 20 largest sections. Each is measured against raw
// SQLite running the very statements, with the same parameter values, that the manager ran: they
// are recorded once through SQLite's statement trace and replayed (every row stepped, every column
// read). The difference is what the record sets, the filter and the assembly cost.
#include "large_sample.h"

#include "core/catalogue_database.h"

#include "dao/jet_functions.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <functional>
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

// Statements as SQLite ran them for the manager, parameters filled in.
std::vector<std::string> g_trace;

int recordStatement(unsigned, void*, void* statement, void*)
{
    if (char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(statement))) {
        g_trace.emplace_back(sql);
        sqlite3_free(sql);
    }
    return 0;
}

// Records the statements `work` runs on an open manager; with includeOpen, also those of the open
// from the first one after the database file itself is open.
std::vector<std::string> recordStatements(const std::function<void(kvo::CCatalogueDatabase&)>& work, bool includeOpen)
{
    kvo::CCatalogueDatabase manager;
    bool traced = false;
    auto install = [&] {
        sqlite3* handle = manager.GetDatabase() ? manager.GetDatabase()->handle() : nullptr;
        if (!traced && handle) {
            sqlite3_trace_v2(handle, SQLITE_TRACE_STMT, recordStatement, nullptr);
            traced = true;
        }
    };
    g_trace.clear();
    manager.OpenCatalogue(bench::largeCatalogue().string(), kEnglish,
                          includeOpen ? kvo::CCatalogueDatabase::ProgressCallback([&](int) { install(); })
                                      : kvo::CCatalogueDatabase::ProgressCallback());
    if (!includeOpen) {
        g_trace.clear();
        install();
    }
    work(manager);
    return std::move(g_trace);
}

long replay(sqlite3* db, const std::vector<std::string>& statements)
{
    long cells = 0;
    for (const std::string& sql : statements) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
            continue;
        const int columns = sqlite3_column_count(stmt);
        while (sqlite3_step(stmt) == SQLITE_ROW)
            for (int c = 0; c < columns; ++c)
                cells += sqlite3_column_bytes(stmt, c) + (sqlite3_column_text(stmt, c) != nullptr);
        sqlite3_finalize(stmt);
    }
    return cells;
}

sqlite3* openRaw()
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(bench::largeCatalogue().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    vantor::dao::registerJetFunctions(db);
    return db;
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
    const auto statements = recordStatements([](kvo::CCatalogueDatabase&) {}, true);
    state.counters["statements"] = double(statements.size());
    for (auto _ : state) {
        sqlite3* db = openRaw();
        benchmark::DoNotOptimize(replay(db, statements));
        sqlite3_close(db);
    }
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
    const auto statements = recordStatements([](kvo::CCatalogueDatabase& m) { walkVehicleSections(m); }, false);
    state.counters["statements"] = double(statements.size());
    sqlite3* db = openRaw();
    for (auto _ : state)
        benchmark::DoNotOptimize(replay(db, statements));
    sqlite3_close(db);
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
    const auto statements = recordStatements([](kvo::CCatalogueDatabase& m) { walkLargestSections(m); }, false);
    state.counters["statements"] = double(statements.size());
    sqlite3* db = openRaw();
    for (auto _ : state)
        benchmark::DoNotOptimize(replay(db, statements));
    sqlite3_close(db);
}

BENCHMARK(BM_ManagerOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManagerVehicleSections)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawVehicleSections)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManagerLargestSectionsLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawLargestSectionsLines)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
