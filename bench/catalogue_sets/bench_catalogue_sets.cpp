// Walking a section's part lines on the large sample catalogue: through the part-line record set
// (stored query, parameter binding, translation, field exchange) against the same SQL in raw
// SQLite. The large catalogue is generated into build/fixtures/sample-large on first use, or
// taken from VANTOR_BENCH_CATALOGUE.
#include "core/catalogue_sets.h"
#include "large_sample.h"

#include "dao/dao.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

using bench::largeCatalogue;

// The sections walked in turn, spread over the catalogue so that no cache favours one.
struct Section {
    short catalogue, group, section;
};
const std::vector<Section>& sections()
{
    static const std::vector<Section> list = [] {
        std::vector<Section> out;
        for (short c : {1, 2, 3, 4, 5, 10})
            for (short g = 1; g <= 10; ++g)
                out.push_back({c, g, short(1 + (c * 37 + g * 53) % 400)});
        return out;
    }();
    return list;
}

struct Catalogue {
    Catalogue()
    {
        db.Open(largeCatalogue().string(), true, true);
        lines = std::make_unique<kvo::CTextlineSet>(&db);
        lines->m_LANGNOParam = 2;
        lines->Open();
    }
    vantor::dao::CDaoDatabase db;
    std::unique_ptr<kvo::CTextlineSet> lines;
};

Catalogue& catalogue()
{
    static Catalogue c;
    return c;
}

void BM_OpenCatalogueAndTextlineSet(benchmark::State& state)
{
    const std::string file = largeCatalogue().string();
    for (auto _ : state) {
        vantor::dao::CDaoDatabase db;
        db.Open(file, true, true);
        kvo::CTextlineSet lines(&db);
        lines.m_LANGNOParam = 2;
        lines.Open();
        benchmark::DoNotOptimize(lines.IsEOF());
    }
}
BENCHMARK(BM_OpenCatalogueAndTextlineSet)->Unit(benchmark::kMillisecond);

void BM_WalkSectionThroughRecordset(benchmark::State& state)
{
    kvo::CTextlineSet& set = *catalogue().lines;
    std::size_t next = 0;
    long rows = 0;
    for (auto _ : state) {
        const Section& s = sections()[next++ % sections().size()];
        set.m_CATNOParam = s.catalogue;
        set.m_GRPNOParam = s.group;
        set.m_SECTNOParam = s.section;
        set.Requery();
        for (; !set.IsEOF(); set.MoveNext()) {
            benchmark::DoNotOptimize(set.m_PART_NO.data());
            benchmark::DoNotOptimize(set.m_LINE_NO);
            ++rows;
        }
    }
    state.counters["lines"] = benchmark::Counter(double(rows), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_WalkSectionThroughRecordset)->Unit(benchmark::kMicrosecond);

// The same SQLite statement the record set runs, prepared once, bound and stepped by hand, every
// column read as the field exchange reads it.
void BM_WalkSectionRawSqlite(benchmark::State& state)
{
    sqlite3* db = catalogue().db.handle();
    const std::string sql = catalogue().lines->GetSQL();
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        state.SkipWithError(sqlite3_errmsg(db));
        return;
    }
    const int params = sqlite3_bind_parameter_count(stmt);
    std::size_t next = 0;
    long rows = 0;
    for (auto _ : state) {
        const Section& s = sections()[next++ % sections().size()];
        // The record set binds the declared parameters by position: CATNO, GRPNO, SECTNO, LANGNO.
        const int values[] = {s.catalogue, s.group, s.section, 2};
        for (int i = 1; i <= params && i <= 4; ++i)
            sqlite3_bind_int(stmt, i, values[i - 1]);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                if (sqlite3_column_type(stmt, c) == SQLITE_TEXT)
                    benchmark::DoNotOptimize(sqlite3_column_text(stmt, c));
                else
                    benchmark::DoNotOptimize(sqlite3_column_int(stmt, c));
            }
            ++rows;
        }
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    state.counters["lines"] = benchmark::Counter(double(rows), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_WalkSectionRawSqlite)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
