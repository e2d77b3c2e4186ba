// The catalogue's main window in this process, offscreen, on the large sample catalogue:
//   StartUntilVehiclePage: the whole start-up until the suite registration made the vehicle page
//     current (an in-memory store that connects at once stands in for KAPLO). Goal: under 700 ms.
//   LanguageSwitch: English to German and back (the view built anew, the catalogue reopened in
//     the other language, the state restored). Goal: under 500 ms per switch.
//   PageSwitch: one page to the next, round the six pages. Goal: under 50 ms.
// Runs in a private prefix with the hosted controls registered there (the tests' recording viewer
// stands in for the image viewer) and a program folder holding the bundles (German as a copy of
// the English bundle).
#include "large_sample.h"
#include "private_prefix.h"

#include "ui/app_value_store.h"
#include "ui/kvo_app.h"
#include "ui/main_frame.h"
#include "ui/parts_view.h"

#include "base/atomic_file.h"
#include "base/prefix.h"
#include "core/parts_doc.h"
#include "core/settings.h"
#include "core/tests/fake_value_store.h"
#include "process/process.h"

#include <QApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <regex>

namespace fs = std::filesystem;

namespace {

const char* kKey = "Software\\Vantor\\KVO\\Settings";
const fs::path kBuild = VANTOR_DEFAULT_BUILD_DIR;

bool run(const fs::path& program, std::vector<std::string> args)
{
    vantor::process::Command command;
    command.program = program;
    command.arguments = std::move(args);
    const auto result = vantor::process::runAndWait(command, std::chrono::seconds(60));
    return result.outcome == vantor::process::Outcome::Exited && result.exitCode == 0;
}

bool prepare(const bench::PrivatePrefix& prefix)
{
    const fs::path catalogue = bench::largeCatalogue();
    const fs::path notes = prefix.path() / "notes";
    const fs::path appDir = prefix.path() / "program";
    fs::create_directories(notes);
    fs::create_directories(appDir);
    std::error_code error;
    fs::copy_file(kBuild / "fixtures/sample-small/drive_c/TOVI/KVO/NOTES/KVONOTES.MDB", notes / "KVONOTES.MDB",
                  fs::copy_options::overwrite_existing, error);
    if (error) {
        std::fprintf(stderr, "no notes database: build the sample_small target first (%s)\n", error.message().c_str());
        return false;
    }
    for (const auto& entry : fs::directory_iterator(kBuild / "bin"))
        if (entry.path().extension() == ".json" || entry.path().extension() == ".png")
            fs::copy_file(entry.path(), appDir / entry.path().filename(), fs::copy_options::overwrite_existing);
    std::string german = vantor::readWholeFile(appDir / "KVO_ENG.json");
    german = std::regex_replace(german, std::regex("\"language\": \"ENG\""), "\"language\": \"DEU\"");
    vantor::writeFileAtomically(appDir / "KVO_DEU.json", german);
    ::setenv("VANTOR_APPDIR", appDir.c_str(), 1);

    const fs::path regsvr32 = kBuild / "bin" / "regsvr32";
    return run(regsvr32, {"/s", (kBuild / "tests" / "RecordingLumen.OCX").string()}) &&
           run(regsvr32, {"/s", (kBuild / "bin" / "VIN.OCX").string()}) &&
           run(regsvr32, {"/s", (kBuild / "bin" / "MSMASK32.OCX").string()}) &&
           run(regsvr32, {"/s", (kBuild / "bin" / "Tesmark.OCX").string()}) &&
           kvo::SetRegistryString(vantor::HKEY_LOCAL_MACHINE, kKey, "Data Path", catalogue.parent_path().string()) &&
           kvo::SetRegistryString(vantor::HKEY_LOCAL_MACHINE, kKey, "Notes Path", notes.string()) &&
           kvo::SetRegistryString(vantor::HKEY_LOCAL_MACHINE, kKey, "Language", "ENG");
}

// A store that is connected as soon as the client attaches to it.
void connectAtOnce()
{
    kvo::ui::AppValueStore::SetConnector([](kvo::CKVOValueStoreClient& client) -> std::shared_ptr<void> {
        auto store = std::make_shared<kvo::testing::FakeValueStore>();
        client.AttachStore(store);
        client.OnConnected(1);
        return store;
    });
}

bool waitRegistered()
{
    QElapsedTimer clock;
    clock.start();
    while (kvo::ui::CPartsView::RegistrationPending()) {
        if (clock.elapsed() > 10000)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

const fs::path& program()
{
    static const fs::path path = kBuild / "bin" / "KVO.EXE";
    return path;
}

void StartUntilVehiclePage(benchmark::State& state)
{
    for (auto _ : state) {
        kvo::ui::CPartsView::ResetProgramState();
        kvo::ui::CKVOApp app(program(), {});
        if (app.InitInstance().kind != kvo::ui::StartResult::Ready || !waitRegistered()) {
            state.SkipWithError("start-up failed");
            break;
        }
        state.PauseTiming();
        app.ExitInstance(0);
        state.ResumeTiming();
    }
}
BENCHMARK(StartUntilVehiclePage)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void LanguageSwitch(benchmark::State& state)
{
    kvo::ui::CPartsView::ResetProgramState();
    kvo::ui::CKVOApp app(program(), {});
    if (app.InitInstance().kind != kvo::ui::StartResult::Ready || !waitRegistered()) {
        state.SkipWithError("start-up failed");
        return;
    }
    bool german = false;
    for (auto _ : state) {
        german = !german;
        app.GetMainFrame()->SelectLanguage(german ? "DEU" : "ENG", true);
        if (app.GetDocument()->GetLanguageCode() != (german ? "DEU" : "ENG")) {
            state.SkipWithError("the language did not change");
            break;
        }
        QApplication::processEvents();
    }
    app.ExitInstance(0);
}
BENCHMARK(LanguageSwitch)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(3)->ReportAggregatesOnly(true);

void PageSwitch(benchmark::State& state)
{
    kvo::ui::CPartsView::ResetProgramState();
    kvo::ui::CKVOApp app(program(), {});
    if (app.InitInstance().kind != kvo::ui::StartResult::Ready || !waitRegistered()) {
        state.SkipWithError("start-up failed");
        return;
    }
    kvo::ui::CKVOSheet* sheet = app.GetMainFrame()->GetActiveView()->sheet();
    for (auto _ : state) {
        sheet->setActivePage((sheet->activeIndex() + 1) % sheet->pageCount());
        QApplication::processEvents();
    }
    app.ExitInstance(0);
}
BENCHMARK(PageSwitch)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("VANTOR_MESSAGES", "stderr");
    bench::PrivatePrefix prefix;
    if (!prefix.made() || !prepare(prefix))
        return 1;
    connectAtOnce();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
