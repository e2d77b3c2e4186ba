// Importing 100,000 equivalent pairs into the large sample catalogue (about 100,000 part numbers):
// the whole conversion as "Convert" runs it, from opening the pair file to the committed
// transaction and the setting. Each run starts from a fresh copy of the catalogue, copied while
// the clock is stopped.
#include "equivalents_import.h"
#include "large_sample.h"
#include "private_prefix.h"

#include "registry/registry.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace {

class NullSink : public equivalents::StatusSink {
public:
    void appendStatus(std::string_view) override {}
};

// The pair file: the first 100,000 part numbers of the catalogue in byte order, each with an
// equivalent.
std::filesystem::path writePairs(const std::filesystem::path& catalogue, const std::filesystem::path& file)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(catalogue.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot open " + catalogue.string());
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT PART_NO FROM PARTNO ORDER BY PART_NO COLLATE BINARY LIMIT 100000", -1, &stmt,
                       nullptr);
    std::ofstream out(file, std::ios::binary);
    int n = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        const std::string part = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        out << part << ' ' << (900000000 + n++) << '\n';
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return file;
}

void BM_Import100000Pairs(benchmark::State& state)
{
    bench::PrivatePrefix prefix;
    if (!prefix.made()) {
        state.SkipWithError("no private prefix");
        return;
    }
    const auto source = bench::largeCatalogue();
    const auto dataFolder = prefix.path() / "drive_c" / "DATA";
    std::filesystem::create_directories(dataFolder);
    vantor::registry::writeString(vantor::HKEY_LOCAL_MACHINE, equivalents::settingsKeyPath("KVO"), "Data Path",
                                  "C:\\DATA");
    const auto pairs = writePairs(source, prefix.path() / "pairs.txt");
    NullSink sink;
    std::atomic<bool> cancel{false};
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::copy_file(source, dataFolder / "KVO-01-00.MDB",
                                   std::filesystem::copy_options::overwrite_existing);
        state.ResumeTiming();
        const auto outcome = equivalents::RunConversion("KVO", pairs.string(), true, cancel, sink);
        if (outcome != equivalents::ConversionOutcome::Completed)
            state.SkipWithError("the import did not complete");
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_Import100000Pairs)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace
