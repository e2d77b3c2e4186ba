// The value store's speed against the machine's limit and a peer, all in one run: (a) synchronous
// writes per second from one client; (b) notices per second delivered to 1 and to 10 advised
// clients, every notice acknowledged by its sink; (c) write-to-notice latency, median and 99th
// percentile; (d) a raw ping-pong of 32-byte messages over a Unix socket pair between two
// processes, the physical limit for (a); (e) writes per second from 10 clients at once; (f) a raw
// fan-out: 32-byte messages written to 10 processes over socket pairs in windows of 64 and
// acknowledged by each, the physical limit for (b). The server is the real KAPLO.EXE in a private prefix; the clients of
// (b), (c) and (e) are processes of their own. When a redis-server is on the PATH, the same run
// also measures Redis publish to 10 subscribers and SET from 10 clients as peers of (b) and (e): a
// private server on a Unix socket in the benchmark's own prefix, without persistence, ended with
// the run.
#include "base/fd_io.h"
#include "base/prefix.h"
#include "private_prefix.h"
#include "redis_peer.h"
#include "timed_processes.h"
#include "valuestore/client/value_store_client.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace vantor;
using namespace vantor::valuestore;
using Clock = std::chrono::steady_clock;

namespace {

std::filesystem::path g_kaplo;
ValueStore* g_store = nullptr;

// (d) The physical limit: one 32-byte message each way per round trip.
void BM_RawPingPong(benchmark::State& state)
{
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        state.SkipWithError("socketpair");
        return;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pair[0]);
        char buffer[32];
        while (readWhole(pair[1], buffer, sizeof buffer) && writeWhole(pair[1], {buffer, sizeof buffer})) {
        }
        ::_exit(0);
    }
    ::close(pair[1]);
    char message[32] = {};
    for (auto _ : state) {
        writeWhole(pair[0], {message, sizeof message});
        readWhole(pair[0], message, sizeof message);
    }
    ::close(pair[0]);
    ::waitpid(child, nullptr, 0);
    state.SetItemsProcessed(state.iterations());
}

// (a) One client's synchronous writes: each returns once the server has taken it.
void BM_SyncWrites(benchmark::State& state)
{
    std::int32_t i = 0;
    for (auto _ : state) {
        if (g_store->putValue(0, "bench/write", Variant::fromI4(++i)) != com::S_OK) {
            state.SkipWithError("write failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

// A client process advised on `key` (continuous, on write). It reports once on `ready` when
// advised, then on every notice (when `each`) or once after `expected` notices, on `done`.
pid_t startListener(const std::string& key, long expected, bool each, int ready, int done)
{
    const pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    // Everything of the parent's sessions stays untouched here: this process makes its own.
    struct Sink : ValueStoreEvents {
        void valueChanged(const std::string&, const Variant&, Status) override
        {
            ++count;
            if (each)
                writeWhole(done, {"n", 1});
        }
        void connected(std::int32_t connectedId) override { id = connectedId; }
        std::int32_t id = -1;
        long count = 0;
        bool each = false;
        int done = -1;
    } sink;
    sink.each = each;
    sink.done = done;
    std::shared_ptr<com::Session> session;
    com::ObjectRef ref;
    if (com::Session::connect(activationOptions(CLSID_ValueStoreAsync, g_kaplo), session) != com::S_OK ||
        session->createInstance(CLSID_ValueStoreAsync, IID_IValueStoreAsync, ref) != com::S_OK)
        ::_exit(1);
    ValueStore store(ref);
    std::uint32_t cookie = 0;
    store.advise(sink, cookie);
    while (sink.id <= 0 && session->eventsConnected())
        session->pumpEvents(std::chrono::milliseconds(100));
    if (store.setupAdvise(sink.id, key, vsAdviseContinuous | vsAdviseOnWrite) != com::S_OK)
        ::_exit(2);
    writeWhole(ready, {"r", 1});
    while (sink.count < expected && session->eventsConnected())
        session->pumpEvents(std::chrono::milliseconds(100));
    if (!each)
        writeWhole(done, {"d", 1});
    ::_exit(0);
}

// (b) Notices per second to `clients` advised processes: a burst of writes, timed until every
// client has had every notice.
void BM_Notices(benchmark::State& state)
{
    const int clients = static_cast<int>(state.range(0));
    const long writes = 20000 / clients;
    const std::string key = "bench/notice" + std::to_string(clients);
    g_store->putValue(0, key, Variant::fromI4(0));
    for (auto _ : state) {
        int ready[2], done[2];
        if (::pipe(ready) != 0 || ::pipe(done) != 0) {
            state.SkipWithError("pipe");
            return;
        }
        std::vector<pid_t> children;
        for (int c = 0; c < clients; ++c)
            children.push_back(startListener(key, writes, false, ready[1], done[1]));
        char byte;
        for (int c = 0; c < clients; ++c)
            readWhole(ready[0], &byte, 1);
        const auto start = Clock::now();
        for (long i = 1; i <= writes; ++i)
            g_store->putValue(0, key, Variant::fromI4(static_cast<std::int32_t>(i)));
        for (int c = 0; c < clients; ++c)
            readWhole(done[0], &byte, 1);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        for (pid_t child : children)
            ::waitpid(child, nullptr, 0);
        for (int fd : {ready[0], ready[1], done[0], done[1]})
            ::close(fd);
        state.counters["notices_per_s"] = benchmark::Counter(static_cast<double>(writes * clients) / seconds);
    }
}

// (c) From the start of a write to its notice in another process.
void BM_WriteToNoticeLatency(benchmark::State& state)
{
    const long writes = 2000;
    int ready[2], done[2];
    if (::pipe(ready) != 0 || ::pipe(done) != 0) {
        state.SkipWithError("pipe");
        return;
    }
    g_store->putValue(0, "bench/latency", Variant::fromI4(0));
    const pid_t child = startListener("bench/latency", writes, true, ready[1], done[1]);
    char byte;
    readWhole(ready[0], &byte, 1);
    std::vector<double> micros;
    std::int32_t i = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        g_store->putValue(0, "bench/latency", Variant::fromI4(++i));
        readWhole(done[0], &byte, 1);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        micros.push_back(seconds * 1e6);
    }
    // Let the listener finish its count, then collect it.
    while (i < writes) {
        g_store->putValue(0, "bench/latency", Variant::fromI4(++i));
        readWhole(done[0], &byte, 1);
    }
    ::waitpid(child, nullptr, 0);
    for (int fd : {ready[0], ready[1], done[0], done[1]})
        ::close(fd);
    std::sort(micros.begin(), micros.end());
    if (!micros.empty()) {
        state.counters["p50_us"] = micros[micros.size() / 2];
        state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
    }
}

// (e) `clients` processes writing at once, each with a session of its own and a key of its own.
void BM_ParallelWrites(benchmark::State& state)
{
    const int clients = static_cast<int>(state.range(0));
    const long each = 20000 / clients;
    for (auto _ : state) {
        const double seconds = bench::timedProcesses(clients, [&](int index, int ready, int go) {
            std::shared_ptr<com::Session> session;
            com::ObjectRef ref;
            if (com::Session::connect(activationOptions(CLSID_ValueStoreAsync, g_kaplo), session) != com::S_OK ||
                session->createInstance(CLSID_ValueStoreAsync, IID_IValueStoreAsync, ref) != com::S_OK)
                return false;
            ValueStore store(ref);
            const std::string key = "bench/writer" + std::to_string(index);
            writeWhole(ready, {"r", 1});
            char byte;
            if (!readWhole(go, &byte, 1))
                return false;
            for (long i = 0; i < each; ++i)
                if (store.putValue(0, key, Variant::fromI4(static_cast<std::int32_t>(i))) != com::S_OK)
                    return false;
            return true;
        });
        if (seconds <= 0) {
            state.SkipWithError("a writer failed");
            return;
        }
        state.SetIterationTime(seconds);
        state.counters["writes_per_s"] = benchmark::Counter(static_cast<double>(each * clients) / seconds);
    }
}

// (f) The physical limit of acknowledged fan-out: 32-byte messages written to each of `clients`
// processes in rounds of a window, each process answering what it read in one write of 32 bytes
// per message, the writer collecting every answer of a round before the next.
void BM_RawFanOut(benchmark::State& state)
{
    const int clients = static_cast<int>(state.range(0));
    const long messages = 20000 / clients;
    constexpr long kWindow = 64;
    for (auto _ : state) {
        std::vector<int> sockets;
        std::vector<pid_t> children;
        for (int c = 0; c < clients; ++c) {
            int pair[2];
            if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
                state.SkipWithError("socketpair");
                return;
            }
            const pid_t child = ::fork();
            if (child == 0) {
                ::close(pair[0]);
                char buffer[kWindow * 32];
                for (;;) {
                    const ssize_t n = ::read(pair[1], buffer, sizeof buffer);
                    if (n <= 0)
                        break;
                    // Whole messages only: finish one cut by the read.
                    std::size_t have = static_cast<std::size_t>(n);
                    if (have % 32 && !readWhole(pair[1], buffer + have, 32 - have % 32))
                        break;
                    have += (32 - have % 32) % 32;
                    writeWhole(pair[1], {buffer, have});
                }
                ::_exit(0);
            }
            ::close(pair[1]);
            sockets.push_back(pair[0]);
            children.push_back(child);
        }
        char window[kWindow * 32] = {};
        const auto start = Clock::now();
        for (long sent = 0; sent < messages; sent += kWindow) {
            const std::size_t bytes = static_cast<std::size_t>(std::min(kWindow, messages - sent)) * 32;
            for (int fd : sockets)
                writeWhole(fd, {window, bytes});
            for (int fd : sockets)
                readWhole(fd, window, bytes);
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        for (int fd : sockets)
            ::close(fd);
        for (pid_t child : children)
            ::waitpid(child, nullptr, 0);
        state.counters["notices_per_s"] = benchmark::Counter(static_cast<double>(messages * clients) / seconds);
    }
}

BENCHMARK(BM_RawPingPong)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_SyncWrites)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_Notices)->Arg(1)->Arg(10)->UseManualTime()->Iterations(3);
BENCHMARK(BM_WriteToNoticeLatency)->UseManualTime()->Iterations(2000);
BENCHMARK(BM_ParallelWrites)->Arg(10)->UseManualTime()->Iterations(3);
BENCHMARK(BM_RawFanOut)->Arg(10)->UseManualTime()->Iterations(3);

// Prints the ratios of the closing note next to Google Benchmark's own table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const auto& run : runs) {
            const std::string name = run.benchmark_name();
            double rate = 0;
            if (auto it = run.counters.find("items_per_second"); it != run.counters.end())
                rate = it->second;
            if (auto it = run.counters.find("notices_per_s"); it != run.counters.end())
                rate = it->second;
            if (auto it = run.counters.find("writes_per_s"); it != run.counters.end())
                rate = it->second;
            m_rates[name] = rate;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const double d = m_rates["BM_RawPingPong/min_time:2.000/real_time"];
        if (d <= 0)
            return;
        std::printf("\n(d) raw ping-pong: %.0f round trips/s\n", d);
        for (const auto& [name, rate] : m_rates)
            if (name != "BM_RawPingPong/min_time:2.000/real_time" && rate > 0)
                std::printf("%-55s %10.0f /s  = %5.1f %% of (d)\n", name.c_str(), rate, 100.0 * rate / d);
    }

    double rate(const std::string& prefix) const
    {
        for (const auto& [name, value] : m_rates)
            if (name.rfind(prefix, 0) == 0)
                return value;
        return 0;
    }

private:
    std::map<std::string, double> m_rates;
};

} // namespace

int main(int argc, char** argv)
{
    const bench::PrivatePrefix prefix;
    if (!prefix.made())
        return 1;
    g_kaplo = executablePath().parent_path() / "KAPLO.EXE";

    benchmark::Initialize(&argc, argv);
    {
        ValueStore store;
        if (ValueStore::create(store, g_kaplo) != com::S_OK) {
            std::fprintf(stderr, "cannot start %s\n", g_kaplo.c_str());
            return 1;
        }
        g_store = &store;
        RatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        g_store = nullptr;

        const double fanOut = reporter.rate("BM_Notices/10/");
        const double writers = reporter.rate("BM_ParallelWrites/10/");
        const double rawFanOut = reporter.rate("BM_RawFanOut/10/");
        if (fanOut > 0 && rawFanOut > 0)
            std::printf("\n(b) 10 clients %.0f notices/s = %.2fx (f) raw fan-out %.0f/s\n", fanOut, fanOut / rawFanOut,
                        rawFanOut);
        if (auto redis = bench::RedisPeer::start(prefix.path())) {
            const double redisFanOut = redis->fanOut(10, 2000);
            const double redisSets = redis->parallelSets(10, 2000);
            if (fanOut > 0 && redisFanOut > 0)
                std::printf("(b) 10 clients %.0f notices/s = %.2fx Redis publish to 10 subscribers %.0f/s\n", fanOut,
                            fanOut / redisFanOut, redisFanOut);
            if (writers > 0 && redisSets > 0)
                std::printf("(e) 10 writers %.0f writes/s = %.2fx Redis SET from 10 clients %.0f/s\n", writers,
                            writers / redisSets, redisSets);
        } else {
            std::printf("Redis peer skipped: no redis-server on the PATH, or it did not start (it is optional; "
                        "scripts/install-deps installs it).\n");
        }
    }
    benchmark::Shutdown();
    return 0;
}
