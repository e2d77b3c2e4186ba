// The pick list with its value-store mirror against a real KAPLO.EXE in a private prefix:
// publishing N new lines one after another, and opening an N-line pick-list file (with a reloader
// that finds no line, so every line is published), at N = 100, 250 and 500. Every store call the
// client makes goes through a counting decorator; "calls_per_line" is the store calls of one run
// divided by N and must not grow with N (a look-up that reads the mirror entry by entry would make
// it grow linearly, and the file open quadratic in time).
#include "base/prefix.h"
#include "core/kaplo_value_store.h"
#include "core/kvo_value_store_client.h"
#include "core/pick_list.h"
#include "core/pick_list_file.h"
#include "private_prefix.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>

using namespace kvo;

namespace {

// Counts every call the client makes on its store.
class CountingStore final : public IValueStoreBackend {
public:
    explicit CountingStore(std::shared_ptr<IValueStoreBackend> inner) : m_inner(std::move(inner)) {}

    HRESULT typeOf(const std::string& name, std::int16_t& type) override
    {
        ++calls;
        return m_inner->typeOf(name, type);
    }
    HRESULT value(std::int32_t id, const std::string& name, Variant& out) override
    {
        ++calls;
        return m_inner->value(id, name, out);
    }
    HRESULT putValue(std::int32_t id, const std::string& name, const Variant& value, const Variant& category) override
    {
        ++calls;
        return m_inner->putValue(id, name, value, category);
    }
    HRESULT deleteValue(const std::string& name) override
    {
        ++calls;
        return m_inner->deleteValue(name);
    }
    HRESULT setupAdvise(std::int32_t id, const std::string& name, std::int32_t flags) override
    {
        ++calls;
        return m_inner->setupAdvise(id, name, flags);
    }
    HRESULT removeAdviseOnChange(std::int32_t id, const std::string& name) override
    {
        ++calls;
        return m_inner->removeAdviseOnChange(id, name);
    }
    void detach() override { m_inner->detach(); }

    long calls = 0;

private:
    std::shared_ptr<IValueStoreBackend> m_inner;
};

class NoLineReloader : public ITextlineReloader {
public:
    bool ReloadTextline(CKVOTextline*) override { return false; }
};

CKVOValueStoreClient* g_client = nullptr;
CountingStore* g_counter = nullptr;
std::filesystem::path g_folder;

CKVOTextline lineOf(int i)
{
    CKVOTextline line;
    line.m_catalogue = 1;
    line.m_group = static_cast<std::int16_t>(1 + i / 100);
    line.m_groupName = "Engine";
    line.m_section = static_cast<std::int16_t>(10 + i / 20);
    line.m_lineNo = static_cast<std::int16_t>(1 + i % 20);
    line.m_position = std::to_string(1 + i % 20);
    line.m_partNo = "PN-" + std::to_string(100000 + i);
    line.m_quantity = "1";
    line.m_description = "Part number " + std::to_string(i);
    line.m_orderQuantity = 1;
    return line;
}

// Empties the list and its mirror, outside the timed part.
void reset(benchmark::State& state, CKVOPickList& list)
{
    state.PauseTiming();
    list.Clear();
    g_counter->calls = 0;
    state.ResumeTiming();
}

void report(benchmark::State& state, long calls, long runs)
{
    const double lines = static_cast<double>(state.range(0)) * static_cast<double>(runs);
    state.counters["calls_per_line"] = static_cast<double>(calls) / lines;
    state.counters["lines_per_s"] = benchmark::Counter(lines, benchmark::Counter::kIsRate);
}

void BM_PublishLines(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    CKVOPickList list(g_client);
    long calls = 0;
    long runs = 0;
    for (auto _ : state) {
        reset(state, list);
        for (int i = 0; i < n; ++i)
            list.PublishItem(lineOf(i));
        calls += g_counter->calls;
        ++runs;
    }
    if (list.GetStoreLength() != n)
        state.SkipWithError("the mirror does not hold one entry per line");
    report(state, calls, runs);
}

void BM_OpenPickListFile(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const auto file = g_folder / ("lines-" + std::to_string(n) + ".epl");
    {
        CKVOPickList source;
        for (int i = 0; i < n; ++i)
            source.AddItem(lineOf(i));
        std::string error;
        if (!SavePickListFile(file, source, "ENG", &error)) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    CKVOPickList list(g_client);
    NoLineReloader reloader;
    long calls = 0;
    long runs = 0;
    for (auto _ : state) {
        reset(state, list);
        std::string error;
        if (!OpenPickListFile(file, list, &reloader, &error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        calls += g_counter->calls;
        ++runs;
    }
    if (list.GetCount() != static_cast<std::size_t>(n) || list.GetStoreLength() != n)
        state.SkipWithError("the opened list or its mirror is incomplete");
    report(state, calls, runs);
}

BENCHMARK(BM_PublishLines)->Arg(100)->Arg(250)->Arg(500)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenPickListFile)->Arg(100)->Arg(250)->Arg(500)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    const bench::PrivatePrefix prefix;
    if (!prefix.made())
        return 1;
    g_folder = prefix.path();
    benchmark::Initialize(&argc, argv);
    int status = 0;
    {
        CKVOValueStoreClient client("KVO");
        std::shared_ptr<KaploValueStore> kaplo;
        KaploConnectOptions options;
        options.serverPath = vantor::executablePath().parent_path() / "KAPLO.EXE";
        if (KaploValueStore::connect(client, options, kaplo) != vantor::com::S_OK) {
            std::fprintf(stderr, "cannot start or connect to %s\n", options.serverPath->c_str());
            status = 1;
        } else {
            // The pick list needs no events, so the decorator may take the store over from the
            // event sink.
            auto counter = std::make_shared<CountingStore>(kaplo);
            client.AttachStore(counter);
            g_client = &client;
            g_counter = counter.get();
            benchmark::RunSpecifiedBenchmarks();
            g_client = nullptr;
            g_counter = nullptr;
        }
    }
    benchmark::Shutdown();
    return status;
}
