// A record set walked once from first to last row over 10,000 to 400,000 rows of a table shaped
// like a search hit (two numbers, a part number and two descriptions of 20 to 60 letters): time
// per row should stay flat as the result grows. The database is a temporary file of its own.
// The walk runs on a scrollable set, which keeps every row it read, and on a forward-only one,
// which lets go of the rows behind the current one: held_KB is the heap the set still holds at
// its last row (malloc's count of bytes in use, less what was in use before it opened), which for
// a forward-only set should stay the same whatever the number of rows.
#include "dao/dao.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

class HitSet : public vantor::dao::CDaoRecordset {
public:
    using CDaoRecordset::CDaoRecordset;
    void DoFieldExchange(vantor::dao::CDaoFieldExchange* pFX) override
    {
        pFX->SetFieldType(vantor::dao::CDaoFieldExchange::outputColumn);
        vantor::dao::DFX_Long(pFX, "[SECT_NO]", m_section);
        vantor::dao::DFX_Short(pFX, "[LINE_NO]", m_line);
        vantor::dao::DFX_Text(pFX, "[PART_NO]", m_partNo);
        vantor::dao::DFX_Text(pFX, "[DESCR]", m_descr);
        vantor::dao::DFX_Text(pFX, "[REMARK]", m_remark);
    }
    std::int32_t m_section = 0;
    short m_line = 0;
    std::string m_partNo, m_descr, m_remark;
};

std::filesystem::path g_file;

void makeDatabase(const std::filesystem::path& file, int rows)
{
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_exec(db,
                 "CREATE TABLE HITS (SECT_NO INTEGER, LINE_NO INTEGER, PART_NO TEXT, DESCR TEXT, REMARK TEXT);"
                 "BEGIN",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO HITS VALUES (?, ?, ?, ?, ?)", -1, &insert, nullptr);
    for (int i = 0; i < rows; ++i) {
        const std::string partNo = std::to_string(9000000 + i);
        const std::string descr = "Brake disc, front, ventilated " + std::string(static_cast<std::size_t>(i % 30), 'x');
        const std::string remark = "Replaces " + std::to_string(i) + " from model year 1998";
        sqlite3_bind_int(insert, 1, i / 40);
        sqlite3_bind_int(insert, 2, i % 40);
        sqlite3_bind_text(insert, 3, partNo.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 4, descr.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 5, remark.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT; CREATE INDEX HITS_SECT ON HITS (SECT_NO)", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

void BM_WalkOnce(benchmark::State& state)
{
    const long rows = state.range(0);
    const bool forwardOnly = state.range(1) != 0;
    vantor::dao::CDaoDatabase database;
    database.Open(g_file.string(), false, true);
    const std::string sql =
        "SELECT SECT_NO, LINE_NO, PART_NO, DESCR, REMARK FROM HITS WHERE SECT_NO < " + std::to_string(rows / 40);
    std::size_t letters = 0;
    double heldBytes = 0;
    for (auto _ : state) {
        const std::size_t before = mallinfo2().uordblks;
        HitSet set(&database);
        set.Open(vantor::dao::dbOpenSnapshot, sql, forwardOnly ? vantor::dao::dbForwardOnly : 0);
        for (long n = 1; !set.IsEOF(); ++n) {
            letters += set.m_descr.size();
            if (n == rows) {
                state.PauseTiming();
                heldBytes = double(mallinfo2().uordblks) - double(before);
                state.ResumeTiming();
            }
            set.MoveNext();
        }
    }
    benchmark::DoNotOptimize(letters);
    state.SetItemsProcessed(state.iterations() * rows);
    state.counters["held_KB"] = heldBytes / 1024;
    state.counters["held_B_per_row"] = heldBytes / double(rows);
    state.counters["ns_per_row"] = benchmark::Counter(static_cast<double>(state.iterations() * rows),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_WalkOnce)
    ->ArgNames({"rows", "forward_only"})
    ->ArgsProduct({{10000, 100000, 400000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    char folder[] = "/tmp/bench_dao_recordset.XXXXXX";
    if (!::mkdtemp(folder))
        return 1;
    g_file = std::filesystem::path(folder) / "hits.db";
    makeDatabase(g_file, 400000);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(folder);
    return 0;
}
