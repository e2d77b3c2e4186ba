// The catalogue's main window in this process, offscreen, on the large sample catalogue:
//   StartUntilVehiclePage: the whole start-up until the suite registration made the vehicle page
//     current (an in-memory store that connects at once stands in for KAPLO). Goal: under 700 ms.
//   LanguageSwitch: English to German and back (the view built anew, the catalogue reopened in
//     the other language, the state restored). Goal: under 500 ms per switch.
//   PageSwitch: one page to the next, round the six pages. Goal: under 50 ms.
//   RecallStoredVehicle: the first stored vehicle, holding the catalogue's largest section, recalled
//     from the vehicle page through the menu command (the vehicle page selects model and year, the
//     content page group and section, the illustration page loads its lines and picture). Goal:
//     under 500 ms.
// Runs in a private prefix with the hosted controls registered there (the tests' recording viewer
// stands in for the image viewer) and a program folder holding the bundles (German as a copy of
// the English bundle).
#include "large_installation.h"
#include "large_sample.h"

#include "frame/app_value_store.h"
#include "framework/command_router.h"
#include "frame/kvo_app.h"
#include "lists/list_ctrl.h"
#include "frame/main_frame.h"
#include "frame/parts_view.h"

#include "base/atomic_file.h"
#include "base/prefix.h"
#include "core/catalogue_database.h"
#include "core/parts_doc.h"
#include "core/settings.h"
#include "core/tests/fake_value_store.h"

#include <QApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <regex>

namespace fs = std::filesystem;

namespace {

const fs::path kBuild = VANTOR_DEFAULT_BUILD_DIR;

// The large installation, with the model information the vehicle page shows and German as a copy
// of the English bundle.
bool prepare(const bench::PrivatePrefix& prefix)
{
    const auto appDir = bench::prepareLargeInstallation(prefix);
    if (!appDir)
        return false;
    std::error_code error;
    for (const char* language : {"ENG", "DEU"}) {
        const std::string name = std::string("ModelInfo_") + language + ".rtf";
        fs::copy_file(kBuild / "fixtures/sample-small/drive_c/TOVI/KVO" / name, *appDir / name,
                      fs::copy_options::overwrite_existing, error);
    }
    std::string german = vantor::readWholeFile(*appDir / "KVO_ENG.json");
    german = std::regex_replace(german, std::regex("\"language\": \"ENG\""), "\"language\": \"DEU\"");
    vantor::writeFileAtomically(*appDir / "KVO_DEU.json", german);
    return true;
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

// The menu commands that store the current place and recall the first stored one.
constexpr int kStoreVehicle = 32790, kRecallFirstVehicle = 32791;

void RecallStoredVehicle(benchmark::State& state)
{
    const bench::LargestSection largest = bench::findLargestSection(bench::largeCatalogue());
    kvo::ui::CPartsView::ResetProgramState();
    kvo::ui::CKVOApp app(program(), {});
    if (largest.lines == 0 || app.InitInstance().kind != kvo::ui::StartResult::Ready || !waitRegistered()) {
        state.SkipWithError("start-up failed");
        return;
    }
    kvo::ui::CMainFrame* frame = app.GetMainFrame();
    kvo::CPartsDoc* doc = app.GetDocument();
    kvo::CCatalogueDatabase* db = doc->GetCatalogueDatabase();
    frame->SetVehicleFilter(false); // every line of the section is shown
    std::string designation, description;
    db->GetGroupName(static_cast<short>(largest.catalogue), static_cast<short>(largest.group), &designation,
                     &description);
    const std::string location = db->GetModelName(static_cast<short>(largest.catalogue)) + "~" +
                                 std::to_string(largest.year) + "~" + designation + "~" +
                                 std::to_string(largest.section);
    kvo::ui::CPartsView* view = frame->GetActiveView();
    if (view->GotoPartLocation(location) != 0 || !frame->router()->route(kStoreVehicle) ||
        view->FindVehicleMemoryEntry(view->BuildVehicleCaption()) != kRecallFirstVehicle) {
        state.SkipWithError("the largest section could not be stored");
        return;
    }
    long lines = 0;
    for (auto _ : state) {
        state.PauseTiming();
        view->sheet()->setActivePage(view->vehiclePage());
        doc->ClearSection();
        QApplication::processEvents();
        state.ResumeTiming();
        frame->router()->route(kRecallFirstVehicle);
        if (doc->GetSection() != largest.section || view->sheet()->activePage() != view->illustrationPage()) {
            state.SkipWithError("the stored vehicle was not shown");
            break;
        }
        lines = view->illustrationPage()->PartList()->Model().rowCount();
    }
    state.counters["lines"] = static_cast<double>(lines);
    state.counters["sectionLines"] = static_cast<double>(largest.lines);
    app.ExitInstance(0);
}
BENCHMARK(RecallStoredVehicle)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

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
