/*
 * Measures work in a fresh copy of this program. runFreshChild starts /proc/self/exe again with
 * "--child" and the work's arguments, pipes the child's standard output back, waits for it, and
 * parses the one line it printed. In the child, runChildWork picks childSearch or childReplay.
 * Each does its set-up untimed and hands only the work to reportWork. reportWork prints seconds,
 * hits, peak KB and rise KB in the order runFreshChild's sscanf reads them. Any failure in the
 * child shows up as a nonzero exit, which leaves ChildRun::ok false.
 */
#include "fresh_process.h"

#include "recording_file.h"

#include "core/catalogue_database.h"
#include "dao/jet_functions.h"

#include <sqlite3.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>

extern char** environ;

namespace bench {

namespace {

constexpr int kEnglish = 2;

// The process's peak resident memory so far, in KB (VmHWM).
long peakResidentKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    // The line looks like "VmHWM:   51200 kB". strtol skips the spaces after the colon and stops
    // at " kB", so this returns 51200.
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    // The result is 0 when the status file cannot be read or has no VmHWM line.
    return 0;
}

int reportWork(const std::function<long()>& work)
{
    // This is taken after the caller's set-up, so peak - before is what the work alone added.
    // VmHWM never falls, so the rise is never negative.
    const long before = peakResidentKb();
    const auto start = std::chrono::steady_clock::now();
    const long hits = work();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long peak = peakResidentKb();
    std::printf("%.9f %ld %ld %ld\n", seconds, hits, peak, peak - before);
    // The line is printed even when hits is negative. The exit status of 1 is what makes
    // runFreshChild discard it.
    return hits >= 0 ? 0 : 1;
}

// The search as the search page runs it: every hit of "*brake*" among the parts in use.
int childSearch(const char* catalogue)
{
    kvo::CCatalogueDatabase manager;
    if (!manager.OpenCatalogue(catalogue, kEnglish))
        return 1;
    return reportWork([&] {
        kvo::CKVOTextline line;
        long n = 0;
        // SearchByDescription reports whether there is a first hit, and GetNextSearchResult
        // reports whether there is another. n counts each hit.
        for (bool more = manager.SearchByDescription(&line, -1, -1, -1, "brake", true); more;
             more = manager.GetNextSearchResult(&line))
            ++n;
        return n;
    });
}

// A recording replayed on a plain connection, or on one set up as the catalogue sets up its own
// (the file held exclusively, a page cache of 32 MB); the hits are the rows of its largest
// execution.
int childReplay(const char* catalogue, const char* recordingFile, bool catalogueConnection)
{
    const auto recording = loadRecording(recordingFile);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(catalogue, &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return 1;
    vantor::dao::registerJetFunctions(db);
    // The SELECT on sqlite_master makes the connection read the file now. The exclusive lock and
    // the schema are then in place before the timed replay.
    if (catalogueConnection)
        sqlite3_exec(db, "PRAGMA locking_mode=EXCLUSIVE; PRAGMA cache_size=-32768; SELECT count(*) FROM sqlite_master",
                     nullptr, nullptr, nullptr);
    // The hits come from the recorded row count, read before timing. at(0) throws
    // std::out_of_range for an empty recording, and runChildWork turns that into exit status 2.
    const long hits = largestExecution(recording).executions.at(0).rows;
    const int status = reportWork([&] { return vantor::dao::replayRecording(db, recording).bytes >= 0 ? hits : -1; });
    sqlite3_close(db);
    return status;
}

} // namespace

int runChildWork(int argc, char** argv)
{
    // -1 tells the caller this is an ordinary run, not a child.
    if (argc < 2 || std::strcmp(argv[1], "--child") != 0)
        return -1;
    try {
        if (argc == 4 && std::strcmp(argv[2], "search") == 0)
            return childSearch(argv[3]);
        if (argc == 5 && std::strcmp(argv[2], "replay") == 0)
            return childReplay(argv[3], argv[4], false);
        if (argc == 5 && std::strcmp(argv[2], "replay-as-catalogue") == 0)
            return childReplay(argv[3], argv[4], true);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
    // Exit status 2 covers an unknown work name, a wrong argument count, or an exception whose
    // message went to stderr.
    return 2;
}

ChildRun runFreshChild(const std::vector<std::string>& args)
{
    ChildRun run;
    std::vector<std::string> all = {"/proc/self/exe", "--child"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all)
        argv.push_back(a.data());
    // posix_spawn needs a null-terminated argv. These pointers point into `all`, which outlives
    // the spawn.
    argv.push_back(nullptr);

    int out[2];
    if (::pipe(out) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string text;
    char buffer[256];
    for (ssize_t n; spawned == 0 && (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(out[0]);
    if (spawned != 0)
        return run;
    int status = 0;
    // A signal, a nonzero exit or a failed wait leaves ok false.
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return run;
    // For example, "0.012345678 42 51200 300" gives seconds 0.012345678, hits 42, peakKb 51200 and
    // riseKb 300. Fewer than four fields leaves ok false.
    run.ok = std::sscanf(text.c_str(), "%lf %ld %ld %ld", &run.seconds, &run.hits, &run.peakKb, &run.riseKb) == 4;
    return run;
}

} // namespace bench
