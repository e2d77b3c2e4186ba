// Rebuilding the toolbar with ten programs, as every registration, removal and icon-size change
// does: the core's ShowToolBar (vanished programs, the published lists) and the window's side with
// every picture read anew from its icon file. Goal: under 20 ms. Runs offscreen on the store engine
// in this process, in a private prefix.
#include "private_prefix.h"
#include "toolbar/app/qt_scheduler.h"
#include "toolbar/window/toolbar_window.h"
#include "toolbar/app/wexobar_host.h"

#include "toolbar/core/engine_store.h"
#include "path/path.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

namespace {

// No other program's window exists here.
class NoWindows final : public wexo::WindowOps {
public:
    // Every window and program is reported absent, and restore and raise requests do nothing, so
    // the benchmark needs no real windows. The toolbar's own window is the fixed handle 1.
    bool windowExists(std::int32_t) override { return false; }
    bool programRunning(std::int32_t) override { return false; }
    void restoreAndRaise(std::int32_t) override {}
    void raiseOwnWindow() override {}
    std::int32_t ownWindow() override { return 1; }
};

// Pumps the Qt event loop in slices of up to 20 ms until done() holds or 10 seconds have passed.
// It returns nothing, so callers check the outcome themselves, as the button count check after the
// registrations does.
void waitUntil(const std::function<bool()>& done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Builds the scheduler, window, host and in-process store hub, starts the toolbar, registers ten
// programs one at a time through the store, and only then times ShowToolBar.
void ShowToolBarTenPrograms(benchmark::State& state)
{
    wexo::QtScheduler scheduler;
    wexo::ToolbarWindow window;
    NoWindows windows;
    wexo::WexobarHost programs;
    wexo::ToolbarWindowHost host(programs, window);
    wexo::EngineStoreHub hub(scheduler);
    // The Windows-style folder name goes through nativePath and is created, so the INI file, the
    // log book and the program and icon files can be written there.
    const auto folder = std::filesystem::path(vantor::nativePath("C:\\BENCH"));
    std::filesystem::create_directories(folder);
    wexo::ToolbarConfig config;
    config.iniPath = (folder / "WexoBar.INI").string();
    config.logBook = folder / "LOGBOOK.TXT";
    config.appPath = "C:\\BENCH\\WEXOBAR.EXE";
    wexo::Toolbar toolbar(config, scheduler, windows, host, hub.factory());
    window.attach(toolbar, scheduler);
    // The start callback always answers false, and the event loop is pumped until started()
    // reports true or the 10-second bound passes.
    toolbar.start([] { return false; });
    waitUntil([&] { return toolbar.started(); });

    for (int i = 0; i < 10; ++i) {
        const std::string key = "P" + std::to_string(i);
        const auto exe = folder / (key + ".EXE");
        // Each program gets an executable file holding a shell header with owner permissions, and
        // a 32x32 icon filled with its own hue of i*36 degrees, so P0 to P9 span 0 to 324 degrees.
        std::ofstream(exe) << "#!/bin/sh\n";
        std::filesystem::permissions(exe, std::filesystem::perms::owner_all);
        QImage icon(32, 32, QImage::Format_ARGB32);
        icon.fill(QColor::fromHsv(i * 36, 200, 200));
        icon.save(QString::fromStdString((folder / (key + ".ico")).string()), "ico");
        // The About keys are written before the ClientRegister action, so path, icon, kind and
        // order are already in the store when the registration names the key. i % 10 is just i
        // here.
        hub.write(key + "/About/AppPath", wexo::Variant::fromBstr("C:\\BENCH\\" + key + ".EXE"));
        hub.write(key + "/About/IconPath", wexo::Variant::fromBstr("C:\\BENCH\\" + key + ".ico"));
        hub.write(key + "/About/IsServer", wexo::Variant::fromBstr("App"));
        hub.write(key + "/About/ToolBarOrder", wexo::Variant::fromBstr(std::to_string(i % 10)));
        hub.write("Wexo/Action/ClientRegister", wexo::Variant::fromBstr(key));
        // The wait expects i + 4 buttons after program i registers: 4 after P0 and 13 after P9.
        waitUntil([&] { return toolbar.buttons().size() == static_cast<std::size_t>(i + 4); });
    }
    // If any wait timed out, the count falls short of 13 and the run is skipped rather than timing
    // a partial toolbar.
    if (toolbar.buttons().size() != 13) {
        state.SkipWithError("the ten programs did not register");
        return;
    }
    // Only ShowToolBar is inside the timed loop; setup and unload stay outside it.
    for (auto _ : state)
        toolbar.ShowToolBar();
    toolbar.unload();
}
BENCHMARK(ShowToolBarTenPrograms)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // A platform already chosen in the environment is kept; otherwise Qt runs offscreen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The prefix lives until main returns, so QApplication and every benchmark run inside it.
    bench::PrivatePrefix prefix;
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
