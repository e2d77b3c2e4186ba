// The Jet like function against SQLite's built-in LIKE on the same rows: a description search
// ("*word*") and a part-number prefix ("12*") over 200,000 texts in memory. The Jet side runs
// through a connection with the Jet functions; the built-in side through a plain one.
#include "dao/jet_functions.h"
#include "dao/jet_like.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 200000;

// Seeded with a fixed 42, so both the Jet and the built-in databases get the same rows; each text
// is 2 to 5 words (2 plus random() % 4) followed by a number below 10,000,000.
std::vector<std::string> texts()
{
    static const char* const words[] = {
        "Brake",           "disc",       "Oil",  "filter", "Screw",   "Bolt", "washer", "Gasket",
        "\xC3\x96lfilter", "Bromsskiva", "hose", "clamp",  "Bracket", "seal"};
    std::mt19937 random(42);
    std::vector<std::string> out;
    out.reserve(kRows);
    for (int i = 0; i < kRows; ++i) {
        std::string text;
        const int n = 2 + static_cast<int>(random() % 4);
        for (int w = 0; w < n; ++w)
            text += std::string(w ? " " : "") + words[random() % std::size(words)];
        out.push_back(text + " " + std::to_string(random() % 10000000));
    }
    return out;
}

sqlite3* database(bool jet)
{
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    if (jet)
        vantor::dao::registerJetFunctions(db);
    // BEGIN here and the COMMIT after the loop put all 200,000 inserts in one transaction rather
    // than one commit per row.
    sqlite3_exec(db, "CREATE TABLE D(T TEXT); BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO D VALUES (?1)", -1, &insert, nullptr);
    for (const auto& text : texts()) {
        // SQLITE_TRANSIENT makes SQLite copy the text, so the binding does not depend on how long
        // the string lives.
        sqlite3_bind_text(insert, 1, text.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(insert);
        // Reset lets the one prepared insert run again with the next row's binding.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    return db;
}

// Builds the database and prepares the query before the loop, so only the count(*) scan itself is
// timed.
void countMatches(benchmark::State& state, bool jet, const char* pattern)
{
    sqlite3* db = database(jet);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT count(*) FROM D WHERE T LIKE ?1", -1, &stmt, nullptr);
    // SQLITE_STATIC is enough here because every pattern passed in is a string literal that
    // outlives the statement.
    sqlite3_bind_text(stmt, 1, pattern, -1, SQLITE_STATIC);
    long matches = 0;
    for (auto _ : state) {
        sqlite3_step(stmt);
        matches = sqlite3_column_int(stmt, 0);
        sqlite3_reset(stmt);
    }
    state.counters["matches"] = static_cast<double>(matches);
    // 200,000 rows per iteration, so the reported rate is rows scanned per second.
    state.SetItemsProcessed(state.iterations() * kRows);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}

void BM_JetLikeContains(benchmark::State& state)
{
    countMatches(state, true, "*filter*");
}
void BM_BuiltinLikeContains(benchmark::State& state)
{
    countMatches(state, false, "%filter%");
}
void BM_JetLikePrefix(benchmark::State& state)
{
    // SQLite's built-in LIKE ignores ASCII case, so its "bolt%" also matches the texts' "Bolt".
    countMatches(state, true, "bolt*");
}
void BM_BuiltinLikePrefix(benchmark::State& state)
{
    countMatches(state, false, "bolt%");
}

// Compiling a pattern, which the like function does once per statement, not once per row.
void BM_CompilePattern(benchmark::State& state)
{
    // DoNotOptimize keeps the compiled pattern from being discarded as unused.
    for (auto _ : state)
        benchmark::DoNotOptimize(vantor::dao::JetLikePattern("*[!a-c]ilter#*"));
}

BENCHMARK(BM_JetLikeContains)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuiltinLikeContains)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JetLikePrefix)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuiltinLikePrefix)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompilePattern);

} // namespace

BENCHMARK_MAIN();
