// The search page in this process, offscreen, on the large sample catalogue:
//   PageDescriptionSearch: "*brake*" over the whole catalogue through the page (headings built,
//     every hit put into the outline, the messages pumped after each hit). Goal: within 1.5 times
//     the core search of the same words (bench_catalogue_search's BM_DescriptionSearch/0).
//   CoreDescriptionSearch: the same search read through the database manager alone, for the ratio.
//   StopLatency: from a click on Stop during that search until the search returned. Goal: 100 ms.
//   IllustrationLoadSection: the illustration page loads the catalogue's largest section (its
//     lines, the picture search, the pick pane with every tenth line picked), with the recording
//     viewer control. Goal: 300 ms.
//   VehicleApplyAndContent: the vehicle page's Apply of a model and year, then the content page's
//     group list and the section tree of its largest group. Goal: 300 ms.
// Runs in a private prefix holding a catalogue installation over the large sample
// (bench::prepareLargeInstallation).
#include "large_installation.h"
#include "large_sample.h"
#include "private_prefix.h"

#include "pages/content_page.h"
#include "framework/control_helpers.h"
#include "pages/illustration_page.h"
#include "pages/vehicle_page.h"
#include "lists/list_ctrl.h"
#include "lists/pick_ctrl.h"
#include "pages/search_page.h"

#include "core/catalogue_database.h"
#include "core/language_library.h"
#include "core/model_map.h"
#include "core/parts_doc.h"
#include "core/pick_list.h"
#include "core/settings.h"
#include "core/textline.h"

#include <QAbstractButton>
#include <QApplication>
#include <QListWidget>
#include <QTreeWidget>
#include <QElapsedTimer>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace fs = std::filesystem;

namespace {

// Runs the catalogue's search, illustration, vehicle and content pages inside one offscreen Qt
// application and times them with Google Benchmark. setUp builds a single Bench on its first call
// and every benchmark reuses it: the installation, the English bundle, an opened document, and one
// property sheet holding all four pages, each given the document with its catalogue and notes
// databases. The QApplication in main must exist before any benchmark calls setUp, since setUp
// creates widgets. kBuild is the build tree that the vehicle page's model text files are copied
// from.
const fs::path kBuild = VANTOR_DEFAULT_BUILD_DIR;

// Lets OnNewDocument open the catalogue with every progress text, position and end call dropped.
class QuietProgress : public kvo::OpeningProgress {
public:
    void setText(std::uint32_t, int) override {}
    void setPosition(int) override {}
    void end() override {}
};

// Shared state of all benchmarks; the page pointers are only used to reach the pages after they
// join the sheet, and nothing here deletes them.
struct Bench {
    bench::PrivatePrefix prefix;
    std::unique_ptr<kvo::CPartsDoc> doc;
    std::unique_ptr<kvo::ui::PropertySheet> sheet;
    kvo::ui::CPartsPageSearch* page = nullptr;
    kvo::CKVOPickList pickList;
    kvo::ui::CPartsPageIllustration* illustration = nullptr;
    kvo::ui::CPartsPageVehicle* vehicle = nullptr;
    kvo::ui::CPartsPageContent* content = nullptr;
};

Bench* setUp()
{
    // Built once by a static local; the Bench is never freed, so the pick list the illustration
    // page points at stays valid until the process ends. Any failed step exits with status 1,
    // because no benchmark can run without the opened catalogue.
    static Bench* made = [] {
        auto* b = new Bench;
        const auto installed = bench::prepareLargeInstallation(b->prefix);
        if (!installed)
            std::exit(1);
        const fs::path appDir = *installed;
        // The language library is pointed at the installation folder before LoadLanguageLibrary,
        // so the "ENG" bundle is looked for there.
        kvo::LanguageLibraryHooks hooks;
        hooks.folder = appDir;
        kvo::SetLanguageLibraryHooks(hooks);
        if (!kvo::LoadLanguageLibrary("ENG")) {
            std::fprintf(stderr, "cannot load the English bundle\n");
            std::exit(1);
        }
        b->doc = std::make_unique<kvo::CPartsDoc>(kvo::Edition::First, appDir);
        QuietProgress progress;
        if (b->doc->OnNewDocument(progress) != kvo::OpeningResult::Opened) {
            std::fprintf(stderr, "cannot open the large catalogue\n");
            std::exit(1);
        }
        b->sheet = std::make_unique<kvo::ui::PropertySheet>();
        b->sheet->resize(1000, 700);
        b->page = new kvo::ui::CPartsPageSearch;
        b->page->SetContext(b->doc.get(), b->doc->GetCatalogueDatabase(), b->doc->GetNotesDatabase());
        b->sheet->addPage(b->page);
        b->sheet->setActivePage(b->page);
        b->illustration = new kvo::ui::CPartsPageIllustration;
        // The page's host refers to the Bench's pick list, so what IllustrationLoadSection adds to
        // pickList is what the page's pick pane shows.
        kvo::ui::CPartsPageIllustration::Host host;
        host.pickList = &b->pickList;
        b->illustration->SetHost(std::move(host));
        b->illustration->SetContext(b->doc.get(), b->doc->GetCatalogueDatabase(), b->doc->GetNotesDatabase());
        b->sheet->addPage(b->illustration);
        // The ENG and DEU model texts are copied into the installation before the vehicle page
        // exists; a failed copy only sets `error`, which is not checked, so a missing fixture does
        // not stop set-up.
        for (const char* language : {"ENG", "DEU"}) {
            const std::string name = std::string("ModelInfo_") + language + ".rtf";
            std::error_code error;
            fs::copy_file(kBuild / "fixtures/sample-small/drive_c/TOVI/KVO" / name, appDir / name,
                          fs::copy_options::overwrite_existing, error);
        }
        b->vehicle = new kvo::ui::CPartsPageVehicle;
        b->content = new kvo::ui::CPartsPageContent;
        // Each page is made active as it is added, so the content page is the active one when
        // set-up ends.
        for (kvo::ui::CKVOPage* page :
             {static_cast<kvo::ui::CKVOPage*>(b->vehicle), static_cast<kvo::ui::CKVOPage*>(b->content)}) {
            page->SetContext(b->doc.get(), b->doc->GetCatalogueDatabase(), b->doc->GetNotesDatabase());
            b->sheet->addPage(page);
            b->sheet->setActivePage(page);
        }
        b->sheet->show();
        return b;
    }();
    return made;
}

void PageDescriptionSearch(benchmark::State& state)
{
    Bench* b = setUp();
    // A false SearchFor means the page did not start the search; the benchmark stops with an error
    // instead of timing nothing.
    for (auto _ : state) {
        if (!b->page->SearchFor(kvo::ui::kSearchKeywordInUse, "*brake*")) {
            state.SkipWithError("the search was not offered");
            break;
        }
    }
    // Read after the loop, so the counter is the last search's hit count.
    state.counters["hits"] = b->page->HitCount();
}
BENCHMARK(PageDescriptionSearch)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void CoreDescriptionSearch(benchmark::State& state)
{
    Bench* b = setUp();
    kvo::CCatalogueDatabase& db = *b->doc->GetCatalogueDatabase();
    long hits = 0;
    // hits starts at zero each round, so the counter is one search's hits, comparable with the
    // page's count for the same "*brake*".
    for (auto _ : state) {
        kvo::CKVOTextline line;
        hits = 0;
        for (bool more = db.SearchByDescription(&line, -1, -1, -1, "*brake*", true); more;
             more = db.GetNextSearchResult(&line))
            ++hits;
    }
    state.counters["hits"] = static_cast<double>(hits);
}
BENCHMARK(CoreDescriptionSearch)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void StopLatency(benchmark::State& state)
{
    Bench* b = setUp();
    auto* stop = b->page->controls().itemAs<QAbstractButton>(1099);
    for (auto _ : state) {
        QElapsedTimer clock;
        // The timer can fire only when the event loop runs, which SearchFor does while it pumps
        // messages; it starts the clock just before the click, so the time runs from the click
        // until SearchFor returns. If the search ends before 30 ms, the clock was never started
        // and the round counts as 0.
        QTimer::singleShot(30, [&] {
            clock.start();
            stop->click();
        });
        b->page->SearchFor(kvo::ui::kSearchKeywordInUse, "*brake*");
        state.SetIterationTime(clock.isValid() ? static_cast<double>(clock.nsecsElapsed()) / 1e9 : 0.0);
    }
}
// UseManualTime makes the time set by SetIterationTime the only time reported, not the whole
// SearchFor.
BENCHMARK(StopLatency)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

void IllustrationLoadSection(benchmark::State& state)
{
    Bench* b = setUp();
    // Found once per process for this benchmark; lines == 0 means the sample held no section, and
    // the benchmark is skipped.
    static const bench::LargestSection largest = bench::findLargestSection(bench::largeCatalogue());
    if (largest.lines == 0) {
        state.SkipWithError("no section found");
        return;
    }
    kvo::CPartsDoc& doc = *b->doc;
    kvo::CCatalogueDatabase& db = *doc.GetCatalogueDatabase();
    const std::string model = db.GetModelName(static_cast<short>(largest.catalogue));
    // The vehicle, the year and the section are put into the document and the database directly,
    // the largest section's numbers narrowed to 16 bits.
    doc.SetVehicle(static_cast<std::int16_t>(largest.catalogue), static_cast<std::int16_t>(largest.year), model, -1,
                   "");
    db.SetYear(static_cast<short>(largest.year));
    std::string designation, description;
    db.GetGroupName(static_cast<short>(largest.catalogue), static_cast<short>(largest.group), &designation,
                    &description);
    doc.SetSection(static_cast<std::int16_t>(largest.group), description, designation,
                   static_cast<std::int16_t>(largest.section), largest.image, "Largest", "The largest section");
    b->sheet->setActivePage(b->illustration);
    // Every tenth line picked, so that the pick pane has entries to match.
    b->illustration->LoadSection();
    b->pickList.Clear();
    for (int i = 0; i < b->illustration->PartList()->Model().rowCount(); i += 10)
        if (const kvo::CKVOTextline* line = b->illustration->Line(i); line && !line->m_partNo.empty())
            b->pickList.AddItem(*line);
    // Each timed round reloads the same section with the picks in place.
    for (auto _ : state)
        b->illustration->LoadSection();
    state.counters["lines"] = b->illustration->PartList()->Model().rowCount();
    // A page without a pick pane reports 0 picked.
    state.counters["picked"] = b->illustration->PickPane() ? b->illustration->PickPane()->Model().rowCount() : 0;
}
BENCHMARK(IllustrationLoadSection)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

void VehicleApplyAndContent(benchmark::State& state)
{
    Bench* b = setUp();
    static const bench::LargestSection largest = bench::findLargestSection(bench::largeCatalogue());
    if (largest.lines == 0) {
        state.SkipWithError("no section found");
        return;
    }
    kvo::CCatalogueDatabase& db = *b->doc->GetCatalogueDatabase();
    // The model name and VIN year are turned into the texts the two lists show, so ListFindString
    // can find their rows.
    const QString model = QString::fromStdString(db.GetModelName(static_cast<short>(largest.catalogue)));
    const QString year = QString::fromStdString(kvo::FormatVinYear(largest.year));
    long groups = 0, sections = 0;
    for (auto _ : state) {
        b->sheet->setActivePage(b->vehicle);
        b->vehicle->SetChangeConfirmed(true); // no reset question between the rounds
        QListWidget* models = b->vehicle->ModelList();
        // Clearing the row first makes picking the model a change even when the previous round
        // picked the same one.
        models->setCurrentRow(-1);
        models->setCurrentRow(kvo::ui::ListFindString(models, -1, model));
        b->vehicle->YearList()->setCurrentRow(kvo::ui::ListFindString(b->vehicle->YearList(), -1, year));
        b->vehicle->OnApply();
        // Both the group selection and the section tree must succeed, or the round stops with an
        // error.
        if (!b->content->SelectGroupByNumber(static_cast<short>(largest.group)) || !b->content->FillSectionTree()) {
            state.SkipWithError("the group was not shown");
            break;
        }
        // Taken from the last round only.
        groups = b->content->GroupList()->count();
        sections = b->content->SectionTreeCtrl()->topLevelItemCount();
    }
    state.counters["groups"] = static_cast<double>(groups);
    state.counters["roots"] = static_cast<double>(sections);
}
BENCHMARK(VehicleApplyAndContent)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Qt receives argc and argv first and removes the options it recognises, and Google Benchmark
    // then parses what remains.
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
