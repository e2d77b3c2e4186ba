// Printing ranges of sections of the large sample catalogue into a PDF (300 dpi, A4), as File
// Print does from the vehicle page with the range chosen in the print dialog (picture and part
// lines; the tests' recording viewer stands in for the image viewer, the large sample has no
// pictures):
//   OneGroup: the 420 sections of group 1 of the first model.
//   WholeModel: every section of the first model (about 4,200).
//   SectionNoteOfOneLongWord/N: section 1/1 of the first model printed picture only from the
//     illustration page, its section note one word of N characters (shortened to its line with an
//     ellipsis, in the dry run and again in the real one); goal for 20,000: under a second. word_s:
//     what the word adds to the same job with a note of one character (short_note_s); it should
//     grow about as N does.
//   SectionNoteOfManyLines/N: the same with a note of N lines, run on across pages; its time
//     should grow about as N does.
//   SectionNoteWithoutBlanks/N: the same with a Japanese note of N characters and no blank, broken
//     into lines between its characters; its time should grow about as N does.
//   DealerNoteOfManyLines/N: the part lines of section 1/1 of the first model, whose first part
//     has a dealer's note of N lines: a line taller than a page, run on across pages; its time
//     should grow about as N does.
// Counters: pages, pages per second (goal: at least 5), and memory in MB: the resident memory
// before and after the job and its peak during the job (VmRSS, VmHWM started afresh with the
// job), the heap in use after the job and, of it, SQLite's page caches. A job of ten times the
// pages should not need more memory: the heap may rise only as far as the catalogue's page cache
// fills (bounded by its cache size, whatever the page count); the heap without it stays level.
#include "app/kvoshot_print.h"
#include "app/kvoshot_section.h"
#include "app/kvoshot_vehicle.h"
#include "large_installation.h"
#include "large_sample.h"

#include "frame/app_value_store.h"
#include "frame/kvo_app.h"
#include "frame/main_frame.h"
#include "frame/parts_view.h"
#include "lists/list_ctrl.h"
#include "pages/illustration_page.h"

#include "core/catalogue_database.h"
#include "core/notes.h"
#include "core/notes_database.h"
#include "core/parts_doc.h"
#include "core/settings.h"
#include "core/tests/fake_value_store.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kBuild = VANTOR_DEFAULT_BUILD_DIR;

// A field of /proc/self/status in MB ("VmRSS", "VmHWM").
double statusMb(const std::string& field)
{
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(field + ":", 0) == 0)
            return std::stod(line.substr(field.size() + 1)) / 1024.0;
    return 0;
}

// The heap in use (MB): small blocks and the large ones malloc maps on their own.
double heapMb()
{
    const struct mallinfo2 info = ::mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

// Starts the peak resident memory (VmHWM) afresh, so that it is the job's own peak.
void resetPeakRss()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The pages of a PDF Qt wrote ("/Type /Page" objects, not "/Type /Pages"), read a block at a time
// so that counting holds no more than a block of the file.
int pdfPages(const fs::path& pdf)
{
    static constexpr std::string_view kPage = "/Type /Page";
    std::ifstream in(pdf, std::ios::binary);
    std::string window;
    std::vector<char> block(1 << 20);
    int pages = 0;
    while (in) {
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        window.append(block.data(), static_cast<std::size_t>(in.gcount()));
        // A match needs the character after it; the tail that may hold a partial one waits.
        const std::size_t settled = window.size() > kPage.size() ? window.size() - kPage.size() : 0;
        std::size_t at = window.find(kPage);
        for (; at != std::string::npos && (at < settled || !in); at = window.find(kPage, at + 1))
            if (at + kPage.size() >= window.size() || window[at + kPage.size()] != 's')
                ++pages;
        window.erase(0, at == std::string::npos ? settled : at);
    }
    return pages;
}

// The catalogue, started once for all benchmarks (main ends it before the application object).
std::unique_ptr<kvo::ui::CKVOApp> app;

kvo::ui::CKVOApp* startApp()
{
    if (!app) {
        kvo::ui::AppValueStore::SetConnector([](kvo::CKVOValueStoreClient& client) -> std::shared_ptr<void> {
            auto store = std::make_shared<kvo::testing::FakeValueStore>();
            client.AttachStore(store);
            return store;
        });
        app = std::make_unique<kvo::ui::CKVOApp>(kBuild / "bin" / "KVO.EXE", std::vector<std::string>{});
        if (app->InitInstance().kind != kvo::ui::StartResult::Ready)
            return nullptr;
        QApplication::processEvents();
    }
    return app.get();
}

// The catalogue's first model, the catalogue started first; false, the benchmark skipped with the
// reason, when either is missing.
bool firstModel(benchmark::State& state, kvo::CModelRecord& first)
{
    kvo::ui::CKVOApp* started = startApp();
    if (!started) {
        state.SkipWithError("start-up failed");
        return false;
    }
    std::vector<kvo::CModelRecord> models;
    started->GetDocument()->GetCatalogueDatabase()->FillModelList(false, models);
    if (models.empty()) {
        state.SkipWithError("no model");
        return false;
    }
    first = models.front();
    return true;
}

// The print jobs of a benchmark, one an iteration: their pages, their time and the peak resident
// memory of any of them.
struct PrintRuns {
    int pages = 0;
    double seconds = 0, peakMb = 0;
};

PrintRuns runPrints(benchmark::State& state, const kvo::ui::PrintShot& shot)
{
    PrintRuns runs;
    for (auto _ : state) {
        resetPeakRss();
        const auto start = std::chrono::steady_clock::now();
        if (const std::string error = kvo::ui::PrintCurrentPage(*app, shot); !error.empty()) {
            state.SkipWithError(error.c_str());
            break;
        }
        runs.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        runs.peakMb = std::max(runs.peakMb, statusMb("VmHWM"));
        state.PauseTiming();
        runs.pages += pdfPages(shot.output);
        state.ResumeTiming();
    }
    return runs;
}

// Prints the range of the first model into a PDF and reports the counters.
void printRange(benchmark::State& state, const std::string& from, const std::string& to)
{
    kvo::CModelRecord model;
    if (!firstModel(state, model))
        return;
    kvo::ui::CKVOApp* started = app.get();
    kvo::ui::VehicleShot vehicle;
    vehicle.vehicle = model.m_name.substr(0, 4) + "/" + std::to_string(model.m_fromYear);
    if (const std::string error = kvo::ui::ShowVehicleChoice(*started, vehicle); !error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    const fs::path pdf = fs::temp_directory_path() / ("bench_catalogue_print_" + std::to_string(::getpid()) + ".pdf");
    kvo::ui::PrintShot shot;
    shot.what = "sections";
    shot.from = from;
    shot.to = to;
    shot.output = pdf.string();
    const double rssBefore = statusMb("VmRSS");
    const PrintRuns runs = runPrints(state, shot);
    state.counters["pages"] = benchmark::Counter(runs.pages, benchmark::Counter::kAvgIterations);
    state.counters["pages_per_s"] = runs.seconds > 0 ? runs.pages / runs.seconds : 0;
    state.counters["rss_before_mb"] = rssBefore;
    state.counters["rss_after_mb"] = statusMb("VmRSS");
    state.counters["peak_rss_mb"] = runs.peakMb;
    state.counters["heap_mb"] = heapMb();
    state.counters["sqlite_mb"] = double(sqlite3_memory_used()) / (1024.0 * 1024.0);
    fs::remove(pdf);
}

void OneGroup(benchmark::State& state)
{
    printRange(state, "1/1", "1/420");
}
BENCHMARK(OneGroup)->Unit(benchmark::kSecond)->Iterations(1);

void WholeModel(benchmark::State& state)
{
    printRange(state, "", "");
}
BENCHMARK(WholeModel)->Unit(benchmark::kSecond)->Iterations(1);

// Stores the section note of section 1/1 of `model` and shows the section; an error text, or "".
std::string showSectionWithNote(kvo::ui::CKVOApp& started, const kvo::CModelRecord& model, const std::string& text)
{
    kvo::CKVOSectionNote note;
    note.m_catalogue = model.m_modelNo;
    note.m_group = 1;
    note.m_section = 1;
    kvo::CNotesDatabase* notes = started.GetDocument()->GetNotesDatabase();
    if (!notes || !notes->EditSectionNote(&note))
        return "no section note to edit";
    note.m_text = text;
    if (!notes->SaveSectionNote(&note))
        return "the section note was not saved";
    kvo::ui::SectionShot section;
    section.vehicle = model.m_name + "/" + std::to_string(model.m_fromYear);
    section.section = "1/1";
    return kvo::ui::ShowSection(started, section);
}

// Prints section 1/1 of the first model, whose section note is one word of `length` characters.
// The job's time also holds what does not depend on the note: the print dialog's section index,
// which after the range benchmarks (a model chosen on the vehicle page, no section on the content
// page) is the whole model's. The same job with a note of one character is timed first, and
// word_s is what the long word adds to it.
void SectionNoteOfOneLongWord(benchmark::State& state)
{
    kvo::CModelRecord model;
    if (!firstModel(state, model))
        return;
    kvo::ui::CKVOApp* started = app.get();
    const fs::path pdf = fs::temp_directory_path() / ("bench_catalogue_note_" + std::to_string(::getpid()) + ".pdf");
    kvo::ui::PrintShot shot;
    shot.what = "section";
    shot.kind = 1;
    shot.output = pdf.string();
    // Prints the section as shown; its time in `seconds`.
    const auto printTimed = [&](double& seconds) {
        const auto start = std::chrono::steady_clock::now();
        std::string error = kvo::ui::PrintCurrentPage(*started, shot);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return error;
    };
    const std::string word(static_cast<std::size_t>(state.range(0)), 'W');
    double shortNote = 0, longWord = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::string error = showSectionWithNote(*started, model, "W");
        if (error.empty())
            error = printTimed(shortNote);
        if (error.empty())
            error = showSectionWithNote(*started, model, word);
        state.ResumeTiming();
        if (error.empty())
            error = printTimed(longWord);
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
    state.counters["pages"] = pdfPages(pdf);
    state.counters["short_note_s"] = shortNote;
    state.counters["word_s"] = longWord - shortNote;
    fs::remove(pdf);
}
BENCHMARK(SectionNoteOfOneLongWord)
    ->Arg(200)
    ->Arg(2000)
    ->Arg(20000)
    ->Arg(200000)
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

// Prints section 1/1 of the first model, whose section note has `lines` lines, picture only: the
// note runs on across pages, which should take time in proportion to its length.
void SectionNoteOfManyLines(benchmark::State& state)
{
    kvo::CModelRecord model;
    if (!firstModel(state, model))
        return;
    std::string note;
    for (int i = 1; i <= state.range(0); ++i)
        note += "Note line " + std::to_string(i) + " keeps its place\n";
    if (const std::string error = showSectionWithNote(*app, model, note); !error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    const fs::path pdf = fs::temp_directory_path() / ("bench_catalogue_lines_" + std::to_string(::getpid()) + ".pdf");
    kvo::ui::PrintShot shot;
    shot.what = "section";
    shot.kind = 1;
    shot.output = pdf.string();
    for (auto _ : state) {
        if (const std::string error = kvo::ui::PrintCurrentPage(*app, shot); !error.empty()) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
    state.counters["pages"] = pdfPages(pdf);
    fs::remove(pdf);
}
BENCHMARK(SectionNoteOfManyLines)->Arg(40)->Arg(4000)->Arg(40000)->Unit(benchmark::kSecond)->Iterations(1);

// Prints the shown section with `shot` and reports the counters.
void printShown(benchmark::State& state, kvo::ui::PrintShot shot, const char* name)
{
    const fs::path pdf = fs::temp_directory_path() / (name + std::to_string(::getpid()) + ".pdf");
    shot.what = "section";
    shot.output = pdf.string();
    const PrintRuns runs = runPrints(state, shot);
    state.counters["pages"] = runs.pages;
    state.counters["pages_per_s"] = runs.seconds > 0 ? runs.pages / runs.seconds : 0;
    state.counters["peak_rss_mb"] = runs.peakMb;
    fs::remove(pdf);
}

// Prints section 1/1 of the first model, picture only, whose section note is `characters`
// Japanese characters without a blank.
void SectionNoteWithoutBlanks(benchmark::State& state)
{
    kvo::CModelRecord model;
    if (!firstModel(state, model))
        return;
    const std::string sentence = "今日は良い天気ですね。明日も晴れるでしょう。私たちは部品の番号を確かめました。";
    std::string note;
    for (qsizetype n = 0; n < state.range(0); n += QString::fromStdString(sentence).size())
        note += sentence;
    if (const std::string error = showSectionWithNote(*app, model, note); !error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    kvo::ui::PrintShot shot;
    shot.kind = 1;
    printShown(state, shot, "bench_catalogue_blanks_");
}
BENCHMARK(SectionNoteWithoutBlanks)->Arg(350)->Arg(35000)->Arg(350000)->Unit(benchmark::kSecond)->Iterations(1);

// Prints the part lines of section 1/1 of the first model, whose first part has a dealer's note of
// `lines` lines (the section note is one line).
void DealerNoteOfManyLines(benchmark::State& state)
{
    kvo::CModelRecord model;
    if (!firstModel(state, model))
        return;
    if (const std::string error = showSectionWithNote(*app, model, "Section note"); !error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    kvo::ui::CPartsPageIllustration* page = app->GetMainFrame()->GetActiveView()->illustrationPage();
    std::string partNo;
    for (int i = 0; partNo.empty() && i < page->PartList()->Model().rowCount(); ++i)
        partNo = page->Line(i)->m_partNo;
    kvo::CKVOUserNote note;
    note.m_catalogue = model.m_modelNo;
    note.m_group = 1;
    note.m_section = 1;
    note.m_partNo = partNo;
    kvo::CNotesDatabase* notes = app->GetDocument()->GetNotesDatabase();
    if (partNo.empty() || !notes->EditUserNote(&note)) {
        state.SkipWithError("no part to note");
        return;
    }
    note.m_text.clear();
    for (int i = 1; i <= state.range(0); ++i)
        note.m_text += "Dealer line " + std::to_string(i) + " keeps its place\n";
    // Shown again, the section's lines carry the note.
    if (!notes->SaveUserNote(&note) || !showSectionWithNote(*app, model, "Section note").empty()) {
        state.SkipWithError("the dealer's note was not saved");
        return;
    }
    kvo::ui::PrintShot shot;
    shot.kind = 2;
    printShown(state, shot, "bench_catalogue_dealer_");
}
BENCHMARK(DealerNoteOfManyLines)->Arg(200)->Arg(2000)->Arg(20000)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("VANTOR_MESSAGES", "stderr");
    bench::PrivatePrefix prefix;
    if (!prefix.made() || !bench::prepareLargeInstallation(prefix))
        return 1;
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (app)
        app->ExitInstance(0);
    app.reset();
    return 0;
}
