// Switching between two running programs through the toolbar: the time from a request written to
// "Wexo/Action/ChangeToApp" until the target announces itself in "Wexo/Action/AppInFocus". The
// toolbar (WEXOBAR.EXE), the two programs (fakeapp) and KAPLO are real processes in a private
// prefix, on an X server of the benchmark's own (Xvfb) so that the programs count as running.
// The 50 ms by which the toolbar defers every click is part of the figure.
#include "base/prefix.h"
#include "private_prefix.h"
#include "process/process.h"
#include "valuestore/client/value_store_client.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace vantor;
using namespace vantor::valuestore;
using Clock = std::chrono::steady_clock;

namespace {

// Receives the store's notifications. It keeps the last text announced under
// Wexo/Action/AppInFocus and the connection id that later reads and writes use; id stays 0 until
// connected arrives.
class FocusWatcher final : public ValueStoreEvents {
public:
    void valueChanged(const std::string& name, const com::Variant& value, Status) override
    {
        if (name == "Wexo/Action/AppInFocus")
            focus = com::toText(value);
    }
    void connected(std::int32_t value) override { id = value; }
    std::string focus;
    std::int32_t id = 0;
};

// Set by main while the store and watcher exist, and cleared before they go out of scope. The
// benchmark, text() and pumpUntil use them unchecked, so they must only run inside that window.
ValueStore* g_store = nullptr;
FocusWatcher* g_watcher = nullptr;
// Each switch's time in milliseconds, kept for main's median, minimum and maximum line.
std::vector<double> g_samples;

// Reads a key as text under the watcher's connection id. A negative result gives an empty string,
// so a missing key simply compares unequal to "True".
std::string text(const std::string& key)
{
    com::Variant value;
    if (g_store->value(g_watcher->id, key, value) < 0)
        return {};
    return com::toText(value);
}

// Pumps store events in 5 ms slices until done() holds, and returns false once the bound has
// passed. done is tested before each pump, so a condition already true returns at once; with a
// condition that is never true, the call just pumps for the whole bound.
bool pumpUntil(std::chrono::milliseconds bound, const std::function<bool()>& done)
{
    const auto end = Clock::now() + bound;
    while (!done()) {
        if (Clock::now() > end)
            return false;
        g_store->session()->pumpEvents(std::chrono::milliseconds(5));
    }
    return true;
}

void BM_SwitchBetweenRunningPrograms(benchmark::State& state)
{
    // The value written is "from~to": "A~B" on even turns and "B~A" on odd ones.
    const char* keys[] = {"A", "B"};
    int turn = 0;
    for (auto _ : state) {
        const std::string from = keys[turn % 2];
        const std::string to = keys[(turn + 1) % 2];
        ++turn;
        const auto start = Clock::now();
        g_store->putValue(g_watcher->id, "Wexo/Action/ChangeToApp", com::Variant::fromBstr(from + "~" + to));
        // Waits up to 15 s for the watcher to see the target's key. On timeout the iteration is
        // reported as an error and the loop ends.
        if (!pumpUntil(std::chrono::seconds(15), [&] { return g_watcher->focus == to; })) {
            state.SkipWithError("the target never announced its focus");
            break;
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        // With UseManualTime this span, from just before the write to the announcement, is the
        // iteration's time, so the 100 ms settling pump below is not counted.
        state.SetIterationTime(seconds);
        g_samples.push_back(seconds * 1000);
        // Let the toolbar's switch end (its focus wait sees the announcement within 50 ms).
        pumpUntil(std::chrono::milliseconds(100), [] { return false; });
    }
}
// Forty fixed iterations give twenty switches in each direction.
BENCHMARK(BM_SwitchBetweenRunningPrograms)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

// Xvfb on a free display, its number read from -displayfd.
pid_t startXvfb(std::string& display)
{
    // Xvfb writes the display number it picked to the descriptor named by -displayfd. The child's
    // stdout becomes the pipe's write end, so the parent reads the number from the read end.
    int fds[2];
    if (::pipe(fds) != 0)
        return -1;
    // Taken before fork so the child can tell whether the parent already exited before
    // PR_SET_PDEATHSIG took effect. In that case getppid differs and the child quits.
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The server ends with the benchmark, however the benchmark ends.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent)
            ::_exit(127);
        ::dup2(fds[1], 1);
        ::close(fds[0]);
        ::execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1024x768x24",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    // A single read takes up to 31 bytes, and the zeroed buffer keeps a terminator. Zero or an
    // error means no display, and -1 is returned.
    char buffer[32] = {};
    const ssize_t n = ::read(fds[0], buffer, sizeof buffer - 1);
    ::close(fds[0]);
    if (n <= 0)
        return -1;
    // Trailing newlines are stripped, so a written "7\n" becomes ":7".
    display = ":" + std::string(buffer, static_cast<std::size_t>(n));
    while (!display.empty() && display.back() == '\n')
        display.pop_back();
    return pid;
}

// Sends SIGTERM, then polls up to 100 times at 50 ms (about 5 s) while the process still exists,
// reaping it without blocking. A final SIGKILL and reap follow in every case. Zero or negative
// pids, which failed starts yield through value_or(-1), are ignored.
void stop(pid_t pid)
{
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    for (int i = 0; i < 100 && ::kill(pid, 0) == 0; ++i) {
        ::waitpid(pid, nullptr, WNOHANG);
        ::usleep(50000);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, WNOHANG);
}

} // namespace

int main(int argc, char** argv)
{
    // Everything that follows needs the prefix; if it could not be made, the run ends with status
    // 1.
    const bench::PrivatePrefix prefix;
    if (!prefix.made())
        return 1;
    // Helper programs are looked up beside this benchmark's own executable.
    const auto bin = executablePath().parent_path();
    std::string display;
    const pid_t xvfb = startXvfb(display);
    if (xvfb <= 0) {
        std::fprintf(stderr, "cannot start Xvfb\n");
        return 1;
    }
    ::setenv("DISPLAY", display.c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    ::setenv("VANTOR_APPDIR", prefix.path().c_str(), 1);
    // KAPLO is run with /RegServer and waited on for up to 20 s before the benchmark starts.
    process::runAndWait(process::Command(bin / "KAPLO.EXE", {"/RegServer"}), std::chrono::seconds(20));

    benchmark::Initialize(&argc, argv);
    std::vector<pid_t> programs;
    int status = 0;
    {
        // The store and watcher live in this block, so they are destroyed before
        // benchmark::Shutdown and before Xvfb is stopped.
        ValueStore store;
        FocusWatcher watcher;
        std::uint32_t cookie = 0;
        // If the store cannot be created or advised, Xvfb is stopped before returning.
        if (ValueStore::create(store) != com::S_OK || store.advise(watcher, cookie) != com::S_OK) {
            std::fprintf(stderr, "cannot reach the value store\n");
            stop(xvfb);
            return 1;
        }
        g_store = &store;
        g_watcher = &watcher;
        // Every later read and write carries watcher.id, so this waits for connected() to hand one
        // out.
        pumpUntil(std::chrono::seconds(10), [&] { return watcher.id > 0; });
        programs.push_back(process::startDetached(process::Command(bin / "WEXOBAR.EXE")).value_or(-1));
        const bool toolbarReady =
            pumpUntil(std::chrono::seconds(20), [] { return text("Wexo/About/AppReady") == "True"; });
        // Focus notifications are requested only after the toolbar has reported ready, or after
        // that wait timed out.
        store.setupAdvise(watcher.id, "Wexo/Action/AppInFocus", 3);
        for (const char* key : {"A", "B"})
            programs.push_back(process::startDetached(process::Command(bin / "fakeapp", {"--key", key, "--order",
                                                                                         key[0] == 'A' ? "1" : "2"}))
                                   .value_or(-1));
        // Both programs must be listed, as exactly "A,B", and each must report AppReady before
        // anything is timed.
        const bool clientsReady = pumpUntil(std::chrono::seconds(20), [] {
            return text("Wexo/About/InstalledApps") == "A,B" && text("A/About/AppReady") == "True" &&
                   text("B/About/AppReady") == "True";
        });
        if (toolbarReady && clientsReady) {
            benchmark::RunSpecifiedBenchmarks();
            // After sorting, index size/2 is the median (for 40 samples, the 21st value), and the
            // two ends are the minimum and maximum.
            std::sort(g_samples.begin(), g_samples.end());
            if (!g_samples.empty())
                std::printf(
                    "switch request to AppInFocus: median %.1f ms, min %.1f ms, max %.1f ms over %zu switches\n",
                    g_samples[g_samples.size() / 2], g_samples.front(), g_samples.back(), g_samples.size());
        } else {
            std::fprintf(stderr, "the toolbar or its programs did not come up\n");
            status = 1;
        }
        // Cleared before the store and watcher are destroyed at the end of the block.
        g_store = nullptr;
        g_watcher = nullptr;
        // Stopped in reverse start order: the two programs first, the toolbar last.
        for (auto it = programs.rbegin(); it != programs.rend(); ++it)
            stop(*it);
    }
    benchmark::Shutdown();
    stop(xvfb);
    return status;
}
