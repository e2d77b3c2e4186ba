// The searches as the search page runs them, on the large sample catalogue: an exact part-number
// search over every catalogue, a "*word*" description search over the whole catalogue, and the
// keyword and part-number completion that runs on every typed character, keyword completion beside
// one plain SQLite statement asking the same. The large catalogue is
// generated into build/fixtures/sample-large on first use, or taken from VANTOR_BENCH_CATALOGUE.
//
// The first "*brake*" search of a process is measured in fresh processes, each child running one
// measurement: the search as the search page runs it, the replay of the statements it ran (recorded
// once in this process, replayed as a careful hand-written SQLite program would), and its one
// query alone, all on the same file; the replay also on a connection set up as the catalogue
// sets up its own. Each reports its time, its peak memory (its own high-water mark, VmHWM) and
// the rise of that peak over the child's set-up, and per hit, on catalogues of four sizes (size 0 the
// small sample, 1 a quarter of the large one, 2 a half, 3 the large one).
#include "core/catalogue_database.h"
#include "core/search_records.h"
#include "fresh_process.h"
#include "large_sample.h"
#include "recording_file.h"
#include "sample_generator.h"

#include "dao/statement_recording.h"

#include "messages/messages.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using bench::largeCatalogue;

// Part numbers spread over the catalogue, read with plain SQLite so that the searches find them.
std::vector<std::string> samplePartNumbers(const std::filesystem::path& file)
{
    std::vector<std::string> out;
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT PART_NO FROM PARTNO WHERE rowid % 997 = 1 ORDER BY rowid LIMIT 64", -1, &stmt,
                       nullptr);
    while (stmt && sqlite3_step(stmt) == SQLITE_ROW)
        out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return out;
}

kvo::CCatalogueDatabase& manager()
{
    static kvo::CCatalogueDatabase* instance = [] {
        auto* m = new kvo::CCatalogueDatabase;
        if (!m->OpenCatalogue(largeCatalogue().string(), 2)) {
            std::fprintf(stderr, "cannot open the large catalogue\n");
            std::exit(1);
        }
        return m;
    }();
    return *instance;
}

// One exact part-number search over every catalogue, every hit read.
void BM_PartNumberSearch(benchmark::State& state)
{
    auto& m = manager();
    const auto parts = samplePartNumbers(largeCatalogue());
    std::size_t i = 0;
    long hits = 0;
    for (auto _ : state) {
        kvo::CKVOTextline line;
        for (bool more = m.SearchByPartNumber(&line, -1, -1, -1, parts[i++ % parts.size()], false); more;
             more = m.GetNextSearchResult(&line))
            ++hits;
    }
    state.counters["hits/search"] = benchmark::Counter(double(hits) / double(state.iterations()));
}
BENCHMARK(BM_PartNumberSearch)->Unit(benchmark::kMillisecond);

// A "*word*" description search over the whole catalogue: the first page of hits (as the result
// list shows them while the rest is read) and every hit.
void BM_DescriptionSearch(benchmark::State& state)
{
    auto& m = manager();
    const long wanted = state.range(0);
    long hits = 0;
    for (auto _ : state) {
        kvo::CKVOTextline line;
        long n = 0;
        for (bool more = m.SearchByDescription(&line, -1, -1, -1, "brake", true); more && (wanted == 0 || n < wanted);
             more = m.GetNextSearchResult(&line))
            ++n;
        hits += n;
    }
    state.counters["hits/search"] = benchmark::Counter(double(hits) / double(state.iterations()));
}
BENCHMARK(BM_DescriptionSearch)->Arg(50)->Arg(0)->Unit(benchmark::kMillisecond);

// Keyword completion as typed: every keyword that begins with the text, all read.
void BM_KeywordCompletion(benchmark::State& state)
{
    auto& m = manager();
    const char* const typed[] = {"Bra", "Whe", "Sea", "Fil", "Pum", "Scr"};
    std::size_t i = 0;
    long hits = 0;
    for (auto _ : state) {
        kvo::CKeywordRecord record;
        record.m_keyword = typed[i++ % std::size(typed)];
        for (bool more = m.FindFirstKeyword(&record, true); more; more = m.FindNextKeyword(&record))
            ++hits;
    }
    state.counters["hits/search"] = benchmark::Counter(double(hits) / double(state.iterations()));
}
BENCHMARK(BM_KeywordCompletion)->Unit(benchmark::kMicrosecond);

// The peer of keyword completion: one statement prepared once on a plain connection, asking the
// same of the same file (keywords in the typed range, their English descriptions in use), every
// column of every row read.
void BM_KeywordCompletionOneQuery(benchmark::State& state)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(largeCatalogue().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    // Held as the catalogue holds its file, so that no statement takes and drops a file lock.
    sqlite3_exec(db, "PRAGMA locking_mode=EXCLUSIVE", nullptr, nullptr, nullptr);
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(
            db,
            "SELECT K.DESCRIPTION_NO, K.KEYWORD, D.DESCRIPTION_TEXT, D.IN_USE FROM ENGLISH_KEYWORDS AS K "
            "JOIN DESCR AS D ON D.DESCRIPTION_NO = K.DESCRIPTION_NO AND D.LANGUAGE_CODE = 2 "
            "WHERE K.KEYWORD >= ?1 COLLATE NOCASE AND K.KEYWORD < ?2 COLLATE NOCASE AND (D.IN_USE & 4) <> 0",
            -1, &stmt, nullptr) != SQLITE_OK) {
        state.SkipWithError(sqlite3_errmsg(db));
        sqlite3_close(db);
        return;
    }
    const char* const ranges[][2] = {{"Bra", "Brb"}, {"Whe", "Whf"}, {"Sea", "Seb"},
                                     {"Fil", "Fim"}, {"Pum", "Pun"}, {"Scr", "Scs"}};
    std::size_t i = 0;
    long hits = 0;
    long long bytes = 0;
    for (auto _ : state) {
        const auto& range = ranges[i++ % std::size(ranges)];
        sqlite3_reset(stmt);
        sqlite3_bind_text(stmt, 1, range[0], -1, SQLITE_STATIC);
        sqlite3_bind_text(stmt, 2, range[1], -1, SQLITE_STATIC);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            ++hits;
            for (int c = 0; c < 4; ++c)
                bytes += sqlite3_column_bytes(stmt, c);
        }
    }
    benchmark::DoNotOptimize(bytes);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    state.counters["hits/search"] = benchmark::Counter(double(hits) / double(state.iterations()));
}
BENCHMARK(BM_KeywordCompletionOneQuery)->Unit(benchmark::kMicrosecond);

// Part-number completion from five typed characters, every match read.
void BM_PartNumberCompletion(benchmark::State& state)
{
    auto& m = manager();
    const auto parts = samplePartNumbers(largeCatalogue());
    std::size_t i = 0;
    long hits = 0;
    for (auto _ : state) {
        kvo::CPartNumberRecord record;
        record.m_partNo = parts[i++ % parts.size()].substr(0, 5);
        for (bool more = m.FindPartNumber(&record); more; more = m.FindNextPartNumber(&record))
            ++hits;
    }
    state.counters["hits/search"] = benchmark::Counter(double(hits) / double(state.iterations()));
}
BENCHMARK(BM_PartNumberCompletion)->Unit(benchmark::kMicrosecond);

// A folder of this run's own files, removed when the program ends.
const std::filesystem::path& scratchFolder()
{
    static const struct Folder {
        std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("vantor-bench-search-" + std::to_string(::getpid()));
        Folder() { std::filesystem::create_directories(path); }
        ~Folder()
        {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    } folder;
    return folder.path;
}

// The catalogues the first search is measured on: the small sample, a quarter and a half of the
// large one (fewer sections per group) and the large one itself. All but the large one are
// written into this run's folder when first asked for.
enum CatalogueSize { kSmall, kQuarter, kHalf, kFull };

std::filesystem::path catalogueOfSize(long size)
{
    if (size == kFull)
        return largeCatalogue();
    static std::filesystem::path written[3];
    auto& file = written[size];
    if (file.empty()) {
        const char* const names[] = {"small", "quarter", "half"};
        file = scratchFolder() / names[size] / "KVO-01-00.MDB";
        std::filesystem::create_directories(file.parent_path());
        sampledata::SampleOptions options;
        options.large = size != kSmall;
        options.largeSectionsPerGroup = size == kQuarter ? 105 : 210;
        sampledata::writeCatalogue(file, options);
    }
    return file;
}

// The statements the first "*brake*" search runs on `catalogue`, and its largest one alone, in
// two files for the replaying children.
struct SearchRecordings {
    std::filesystem::path all, query;
};

SearchRecordings recordSearch(const std::filesystem::path& catalogue, const std::string& name)
{
    kvo::CCatalogueDatabase m;
    if (!m.OpenCatalogue(catalogue.string(), 2))
        return {};
    vantor::dao::StatementRecording recording;
    {
        vantor::dao::StatementRecorder recorder(m.GetDatabase()->handle());
        kvo::CKVOTextline line;
        for (bool more = m.SearchByDescription(&line, -1, -1, -1, "brake", true); more;
             more = m.GetNextSearchResult(&line)) {
        }
        recording = recorder.take();
    }
    SearchRecordings files{scratchFolder() / (name + ".all"), scratchFolder() / (name + ".query")};
    bench::saveRecording(files.all, recording);
    bench::saveRecording(files.query, bench::largestExecution(recording));
    return files;
}

double medianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// The first search in a fresh process beside its replayed statements and its one query, children
// taking turns. The iteration time is the search's; the counters give the medians of all three.
void BM_FirstDescriptionSearchFreshProcess(benchmark::State& state)
{
    const long size = state.range(0);
    const auto catalogue = catalogueOfSize(size);
    const SearchRecordings recordings = recordSearch(catalogue, "size" + std::to_string(size));
    if (recordings.all.empty()) {
        state.SkipWithError("cannot open the catalogue");
        return;
    }
    struct Side {
        std::vector<double> ms, peakMb, riseMb;
        long hits = 0;
    } search, replay, query, replayAsCatalogue;
    auto add = [](Side& side, const bench::ChildRun& run) {
        side.ms.push_back(run.seconds * 1e3);
        side.peakMb.push_back(double(run.peakKb) / 1024);
        side.riseMb.push_back(double(run.riseKb) / 1024);
        side.hits = run.hits;
    };
    for (auto _ : state) {
        const auto s = bench::runFreshChild({"search", catalogue.string()});
        const auto r = bench::runFreshChild({"replay", catalogue.string(), recordings.all.string()});
        const auto q = bench::runFreshChild({"replay", catalogue.string(), recordings.query.string()});
        const auto c = bench::runFreshChild({"replay-as-catalogue", catalogue.string(), recordings.all.string()});
        if (!s.ok || !r.ok || !q.ok || !c.ok) {
            state.SkipWithError("a child failed");
            return;
        }
        state.SetIterationTime(s.seconds);
        add(search, s);
        add(replay, r);
        add(query, q);
        add(replayAsCatalogue, c);
    }
    const double hits = double(std::max(search.hits, 1L));
    state.counters["hits"] = double(search.hits);
    state.counters["query_hits"] = double(query.hits);
    state.counters["search_ms"] = medianOf(search.ms);
    state.counters["replay_ms"] = medianOf(replay.ms);
    state.counters["query_ms"] = medianOf(query.ms);
    state.counters["search/replay"] = medianOf(search.ms) / medianOf(replay.ms);
    state.counters["search/query"] = medianOf(search.ms) / medianOf(query.ms);
    state.counters["search_peak_MB"] = medianOf(search.peakMb);
    state.counters["replay_peak_MB"] = medianOf(replay.peakMb);
    state.counters["query_peak_MB"] = medianOf(query.peakMb);
    state.counters["peak/replay"] = medianOf(search.peakMb) / medianOf(replay.peakMb);
    state.counters["search_rise_MB"] = medianOf(search.riseMb);
    state.counters["replay_rise_MB"] = medianOf(replay.riseMb);
    // The replay on a connection set up as the catalogue's: what its page cache costs.
    state.counters["replay32_ms"] = medianOf(replayAsCatalogue.ms);
    state.counters["replay32_peak_MB"] = medianOf(replayAsCatalogue.peakMb);
    state.counters["replay32_rise_MB"] = medianOf(replayAsCatalogue.riseMb);
    state.counters["us/hit"] = medianOf(search.ms) * 1e3 / hits;
    state.counters["KB/hit"] = medianOf(search.riseMb) * 1024 / hits;
}
BENCHMARK(BM_FirstDescriptionSearchFreshProcess)
    ->ArgName("size")
    ->DenseRange(kSmall, kFull)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Messages go to stderr, never to a window.
    setenv("VANTOR_MESSAGES", "stderr", 0);
    if (const int status = bench::runChildWork(argc, argv); status >= 0)
        return status;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
