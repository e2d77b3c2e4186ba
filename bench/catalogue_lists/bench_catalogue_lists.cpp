// The illustration page's part-line list on one long section, offscreen:
//   FillAndFirstPaint: the 2,000 lines of the section read from the catalogue, added to the list
//     (each measured) with their part requests, then the list laid out and painted once.
//     Goal: under 150 ms.
//   PriceAnswers: a price answer for every line of the filled list, one at a time as the price
//     server gives them (each shown price re-measures its line), then the layout and one paint.
//     Goal: under 500 ms.
// The catalogue is the small sample written into a private prefix, with one section added whose
// 2,000 lines repeat the lines of the sample's longest section (their descriptions, supplementary
// descriptions, notes and years) under part numbers of their own; the sample's own sections hold
// about 50 lines at most.
#include "private_prefix.h"
#include "sample_generator.h"

#include "lists/list_ctrl.h"
#include "lists/list_text.h"

#include "core/catalogue_database.h"
#include "core/textline.h"

#include <QApplication>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <sqlite3.h>

namespace fs = std::filesystem;

namespace {

constexpr int kEnglish = 2;
constexpr int kLines = 2000;
constexpr short kLongSection = 999;

struct Section {
    int catalogue = 0, group = 0, section = 0;
};

bool exec(sqlite3* db, const std::string& sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) == SQLITE_OK)
        return true;
    std::fprintf(stderr, "%s: %s\n", sql.c_str(), error ? error : "?");
    sqlite3_free(error);
    return false;
}

// Adds section kLongSection beside the longest section of the catalogue: its lines repeated to
// kLines, with their sub-rows; a line with a part number gets a part number of its own.
Section addLongSection(const fs::path& file)
{
    Section found;
    sqlite3* db = nullptr;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        return found;
    }
    sqlite3_stmt* statement = nullptr;
    const char* longest = "SELECT CATALOGUE_NO, GROUP_NO, SECTION_NO FROM TEXTLINE "
                          "GROUP BY CATALOGUE_NO, GROUP_NO, SECTION_NO ORDER BY COUNT(*) DESC LIMIT 1";
    if (sqlite3_prepare_v2(db, longest, -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW)
        found = {sqlite3_column_int(statement, 0), sqlite3_column_int(statement, 1), sqlite3_column_int(statement, 2)};
    sqlite3_finalize(statement);
    const std::string where = " CATALOGUE_NO = " + std::to_string(found.catalogue) +
                              " AND GROUP_NO = " + std::to_string(found.group) +
                              " AND SECTION_NO = " + std::to_string(found.section);
    const std::string section = std::to_string(kLongSection);
    // LINE_MAP: the new line number and the template line it repeats.
    const bool ok =
        exec(db, "BEGIN") &&
        exec(db, "CREATE TEMP TABLE TEMPLATE AS SELECT LINE_NO, ROW_NUMBER() OVER (ORDER BY LINE_NO) - 1 AS K "
                 "FROM TEXTLINE WHERE" +
                     where) &&
        exec(db, "CREATE TEMP TABLE LINE_MAP AS WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N "
                 "WHERE I < " +
                     std::to_string(kLines) +
                     ") SELECT N.I AS NEW_LINE, T.LINE_NO AS OLD_LINE FROM N "
                     "JOIN TEMPLATE T ON T.K = (N.I - 1) % (SELECT COUNT(*) FROM TEMPLATE)") &&
        exec(db,
             "INSERT INTO TEXTLINE SELECT CATALOGUE_NO, GROUP_NO, " + section +
                 ", M.NEW_LINE, POSITION, "
                 "CASE WHEN PART_NO = '' THEN '' ELSE PART_NO || printf('%04d', M.NEW_LINE) END, QUANTITY, DOTS, "
                 "DESCRIPTION_NO, NOTES, REFERENCE_GROUP, REFERENCE_SECTION, GEARBOX, BODY_STYLE, LHD_RHD, "
                 "MARKET_CODE, ENGINE_TYPE, FORMAT, CHASSIS_NUMBER, MARK_NEW_ARTICLE, 900000000 + M.NEW_LINE, MODEL "
                 "FROM TEXTLINE JOIN LINE_MAP M ON LINE_NO = M.OLD_LINE WHERE" +
                 where) &&
        exec(db, "INSERT INTO TEXTLINE_DESCRIPTION SELECT CATALOGUE_NO, GROUP_NO, " + section +
                     ", M.NEW_LINE, "
                     "SEQUENCE_NO, SUPP_LINE_NO, DESCRIPTION_NO FROM TEXTLINE_DESCRIPTION JOIN LINE_MAP M "
                     "ON LINE_NO = M.OLD_LINE WHERE" +
                     where) &&
        exec(db, "INSERT INTO TEXTLINE_FOOTNOTE SELECT CATALOGUE_NO, GROUP_NO, " + section +
                     ", M.NEW_LINE, "
                     "SEQUENCE_NO, FOOTNOTE_NO FROM TEXTLINE_FOOTNOTE JOIN LINE_MAP M ON LINE_NO = M.OLD_LINE WHERE" +
                     where) &&
        exec(db, "INSERT INTO TEXTLINE_YEAR SELECT CATALOGUE_NO, GROUP_NO, " + section +
                     ", M.NEW_LINE, "
                     "SEQUENCE_NO, FROM_YEAR, TO_YEAR, MODEL_YEAR FROM TEXTLINE_YEAR JOIN LINE_MAP M "
                     "ON LINE_NO = M.OLD_LINE WHERE" +
                     where) &&
        exec(db, "COMMIT");
    sqlite3_close(db);
    if (!ok)
        return {};
    found.section = kLongSection;
    return found;
}

struct Bench {
    bench::PrivatePrefix prefix;
    kvo::CCatalogueDatabase catalogue;
    Section section;
    std::unique_ptr<QWidget> host;
    kvo::ui::CKVOListCtrl* list = nullptr;
    std::vector<std::unique_ptr<kvo::CKVOTextline>> lines;
    bool asked = false;

    // Empties the list, then reads the section's lines into it with their part requests.
    void fill()
    {
        list->ResetContent();
        list->ClearPartRequests();
        lines.clear();
        auto next = std::make_unique<kvo::CKVOTextline>();
        auto prepare = [this](kvo::CKVOTextline& line) {
            line.m_catalogue = static_cast<std::int16_t>(section.catalogue);
            line.m_group = static_cast<std::int16_t>(section.group);
            line.m_section = static_cast<std::int16_t>(section.section);
        };
        prepare(*next);
        list->setUpdatesEnabled(false);
        for (bool more = catalogue.GetFirstLine(next.get()); more; more = catalogue.GetNextLine(next.get())) {
            const int index = list->AddItem(next.get());
            list->AddPartRequest(kvo::ui::PartKey(next->m_partNo), index);
            lines.push_back(std::move(next));
            next = std::make_unique<kvo::CKVOTextline>();
            prepare(*next);
        }
        list->setUpdatesEnabled(true);
    }

    // Lets the posted layout run and paints the list's visible items.
    void layOutAndPaint()
    {
        QApplication::processEvents();
        list->viewport()->repaint();
    }

    // True when the view's layout has every item at its measured height.
    bool laidOutAsMeasured() const
    {
        const auto& model = list->Model();
        const int rows = model.rowCount();
        long total = 0;
        for (int i = 0; i < rows; ++i)
            total += list->GetItemHeight(i);
        if (rows == 0)
            return true;
        const QRect first = list->visualRect(model.index(0));
        const QRect last = list->visualRect(model.index(rows - 1));
        return last.bottom() + 1 - first.top() == total;
    }
};

Bench* setUp()
{
    static Bench* made = [] {
        auto* b = new Bench;
        const fs::path file = b->prefix.path() / "KVO-01-00.MDB";
        sampledata::SampleOptions options;
        sampledata::writeCatalogue(file, options);
        b->section = addLongSection(file);
        if (b->section.catalogue == 0 || !b->catalogue.OpenCatalogue(file.string(), kEnglish)) {
            std::fprintf(stderr, "cannot write or open the catalogue with the long section\n");
            std::exit(1);
        }
        b->host = std::make_unique<QWidget>();
        b->host->resize(1000, 700);
        b->list = new kvo::ui::CKVOListCtrl(b->host.get());
        b->list->setGeometry(10, 40, 980, 640);
        b->list->CreateHeader();
        const int widths[] = {80, 400, 200, 60, 200};
        for (int c = 0; c < 5; ++c)
            b->list->AddColumn(c, QString::number(c), widths[c]);
        // The benchmark answers every price question itself, as soon as it is asked.
        b->list->SetRequestSenders([](const std::string&) {}, [b](const std::string&) { b->asked = true; });
        b->host->show();
        QApplication::processEvents();
        return b;
    }();
    return made;
}

void FillAndFirstPaint(benchmark::State& state)
{
    Bench* b = setUp();
    for (auto _ : state) {
        b->fill();
        b->layOutAndPaint();
    }
    state.counters["lines"] = b->list->Model().rowCount();
    if (b->list->Model().rowCount() != kLines)
        state.SkipWithError("the section does not hold the lines written");
    else if (!b->laidOutAsMeasured())
        state.SkipWithError("the layout does not follow the measured heights");
}
BENCHMARK(FillAndFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3)->ReportAggregatesOnly(true);

void PriceAnswers(benchmark::State& state)
{
    Bench* b = setUp();
    long shown = 0;
    for (auto _ : state) {
        state.PauseTiming();
        b->fill();
        b->layOutAndPaint();
        state.ResumeTiming();
        b->asked = false;
        b->list->SendNextPriceRequest(true);
        while (b->asked) {
            b->asked = false;
            b->list->OnPriceAnswer("1234,50 EUR");
        }
        b->layOutAndPaint();
    }
    for (const auto& request : b->list->PartRequests())
        shown += request.priceText.empty() ? 0 : 1;
    state.counters["prices"] = static_cast<double>(shown);
    if (!b->laidOutAsMeasured())
        state.SkipWithError("the layout does not follow the heights the prices added");
}
BENCHMARK(PriceAnswers)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
