// The catalogue's printouts in this process on the small sample, printed with File Print into a
// PDF at 300 dpi on A4 without margins (2480 x 3508 device pixels), the print dialog answered as
// kvoshot answers it: the page geometry worked out by hand, the page breaks of the dry run and the
// real run, the texts of the PDF (pdftotext), the print dialog's choices per kind, ranges of
// sections, and the print commands with and without a printer.
#include "app/kvoshot_print.h"
#include "app/kvoshot_section.h"
#include "app/kvoshot_vehicle.h"
#include "page_fixture.h"
#include "ui_test_app.h"

#include "frame/app_value_store.h"
#include "framework/command_router.h"
#include "pages/illustration_page.h"
#include "frame/kvo_app.h"
#include "lists/list_ctrl.h"
#include "frame/main_frame.h"
#include "frame/parts_view.h"
#include "printing/print_dialog.h"
#include "printing/print_fonts.h"
#include "dialogs/price_text_dialog.h"
#include "pages/search_page.h"
#include "pages/admin_page.h"
#include "pages/picklist_page.h"
#include "lists/pick_ctrl.h"
#include "lists/note_ctrl.h"
#include "core/date_format.h"
#include "core/pick_list.h"
#include "core/notes.h"
#include "core/notes_database.h"

#include "base/atomic_file.h"
#include "base/format.h"
#include "core/catalogue_database.h"
#include "core/language_texts.h"
#include "core/parts_doc.h"
#include "core/settings.h"
#include "core/tests/fake_value_store.h"
#include "messages/testing/fake_message_service.h"
#include "qtui/testing/fake_services.h"
#include "qtui/testing/test_application.h"
#include "registry/registry.h"
#include "testing/run_program.h"
#include "testing/sample_data.h"
#include "testing/test_prefix.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinter>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace kvo::ui {
namespace {

namespace fs = std::filesystem;
using kvo::ui::testing::registerCatalogueControls;
using kvo::ui::testing::ViewerControls;
using vantor::messages::FakeMessageService;

enum : int { ID_FILE_PRINT = 0xE107, ID_FILE_PRINT_DIRECT = 0xE108, ID_FILE_PRINT_PREVIEW = 0xE109 };

// Worked out by hand from the page rectangle (0, 0, 2480, 3508): shrunk by 30 to 30..2450 (2420
// wide), the left edge moved right and the right edge left by 2420 / 13 = 186.
constexpr int kLeft = 216, kTop = 30, kRight = 2264, kBottom = 3478, kWidth = 2048;

struct LayoutLine {
    std::string pass;
    unsigned page = 0;
    std::string element;
    int left = 0, top = 0, right = 0, bottom = 0;
};

std::vector<LayoutLine> readLayout(const fs::path& file)
{
    std::vector<LayoutLine> lines;
    std::ifstream in(file);
    for (std::string text; std::getline(in, text);) {
        std::istringstream fields(text);
        LayoutLine line;
        std::string page, left, top, right, bottom;
        std::getline(fields, line.pass, '\t');
        std::getline(fields, page, '\t');
        std::getline(fields, line.element, '\t');
        fields >> line.left >> line.top >> line.right >> line.bottom;
        line.page = static_cast<unsigned>(std::stoul(page));
        lines.push_back(line);
    }
    return lines;
}

// A word of the printout and its box in points (pdftotext -bbox).
struct PdfWord {
    int page = 0;
    std::string text;
    double left = 0, top = 0, right = 0, bottom = 0;
};

// Device pixels of the 300-dpi printout in points.
constexpr double toPoints(int pixels)
{
    return pixels * 72.0 / 300.0;
}

bool isItem(const LayoutLine& line)
{
    return line.element.rfind("item:", 0) == 0;
}

int itemIndex(const LayoutLine& line)
{
    return std::stoi(line.element.substr(5));
}

class Printing : public ::testing::Test {
protected:
    void SetUp() override
    {
        vantor::qtui::testApplication().setQuitOnLastWindowClosed(false);
        sample = vantor::testing::installSmallSample();
        beforeStart();
        registerCatalogueControls(ViewerControls::Real);
        if (HasFatalFailure())
            return;
        previousMessages = vantor::messages::setMessageService(messages);
        previousDialogs = vantor::qtui::setDialogService(dialogs);
        CPartsView::ResetProgramState();
        ResetPriceFonts();
        AppValueStore::SetConnector([this](CKVOValueStoreClient& client) -> std::shared_ptr<void> {
            client.AttachStore(store);
            return store;
        });
        layoutFile = vantor::testing::prefix() / "layout.tsv";
        pdf = vantor::testing::prefix() / "printout.pdf";
        ::setenv("KVO_PRINT_LAYOUT", layoutFile.c_str(), 1);
        app = std::make_unique<CKVOApp>(sample.appDir / program(), std::vector<std::string>{});
        ASSERT_EQ(app->InitInstance().kind, StartResult::Ready);
        frame = app->GetMainFrame();
        doc = app->GetDocument();
        ASSERT_TRUE(frame && doc);
        view = frame->GetActiveView();
    }
    void TearDown() override
    {
        ::unsetenv("KVO_PRINT_LAYOUT");
        ::unsetenv("VANTOR_PRINTER");
        TemplateDialog::SetModalHook(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        app.reset();
        AppValueStore::SetConnector(nullptr);
        vantor::messages::setMessageService(previousMessages);
        vantor::qtui::setDialogService(previousDialogs);
        SetLanguageBundle(nullptr);
        SetDateLanguage(0);
    }

    // Runs after the sample was copied and before the catalogue starts on it.
    virtual void beforeStart() {}
    virtual const char* program() const { return "KVO.EXE"; }

    // Runs SQL on the sample's catalogue database (both editions' copies).
    void changeCatalogue(const std::string& sql) const
    {
        for (const fs::path& file : {sample.catalogueFile, sample.secondEditionCatalogueFile}) {
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
            char* error = nullptr;
            EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
            sqlite3_free(error);
            sqlite3_close(db);
        }
    }

    static void setDealer(const std::string& name, const std::string& address, const std::string& tel,
                          const std::string& fax)
    {
        for (const auto& [key, value] : {std::pair{"Dealer Name", name}, std::pair{"Dealer Address", address},
                                         std::pair{"Dealer Tel", tel}, std::pair{"Dealer Fax", fax}})
            ASSERT_TRUE(SetRegistryString(vantor::HKEY_LOCAL_MACHINE, kFirstEditionSettingsKey, key, value));
    }

    void showSection(const std::string& section, std::vector<int> checks = {})
    {
        SectionShot shot;
        shot.vehicle = "Arvo/1988";
        shot.section = section;
        shot.checks = std::move(checks);
        ASSERT_EQ(ShowSection(*app, shot), "");
    }

    // Prints the current page into `pdf`; the layout log holds this job only.
    std::string print(int kind = -1, const std::string& from = {}, const std::string& to = {})
    {
        fs::remove(layoutFile);
        PrintShot shot;
        shot.kind = kind;
        shot.from = from;
        shot.to = to;
        shot.output = pdf.string();
        return PrintCurrentPage(*app, shot);
    }

    std::vector<LayoutLine> layout(const std::string& pass = "print") const
    {
        std::vector<LayoutLine> lines;
        for (const LayoutLine& line : readLayout(layoutFile))
            if (line.pass == pass)
                lines.push_back(line);
        return lines;
    }
    static std::vector<LayoutLine> named(const std::vector<LayoutLine>& lines, const std::string& element,
                                         unsigned page = 0)
    {
        std::vector<LayoutLine> found;
        for (const LayoutLine& line : lines)
            if (line.element == element && (page == 0 || line.page == page))
                found.push_back(line);
        return found;
    }
    static unsigned pageCount(const std::vector<LayoutLine>& lines)
    {
        unsigned pages = 0;
        for (const LayoutLine& line : lines)
            pages = std::max(pages, line.page);
        return pages;
    }

    // The text of the printout (one page, or all with 0), laid out as printed.
    std::string pdfText(int page = 0) const
    {
        std::vector<std::string> args{"-layout"};
        if (page > 0)
            args.insert(args.end(), {"-f", std::to_string(page), "-l", std::to_string(page)});
        args.insert(args.end(), {pdf.string(), "-"});
        const auto run = vantor::testing::runProgram("/usr/bin/pdftotext", args);
        EXPECT_EQ(run.exit, 0) << run.err;
        return run.out;
    }

    // The words of the printout (every page, or one), in the order pdftotext reads them.
    std::vector<PdfWord> pdfWords(int page = 0) const
    {
        std::vector<std::string> args{"-bbox"};
        if (page > 0)
            args.insert(args.end(), {"-f", std::to_string(page), "-l", std::to_string(page)});
        args.insert(args.end(), {pdf.string(), "-"});
        const auto run = vantor::testing::runProgram("/usr/bin/pdftotext", args);
        EXPECT_EQ(run.exit, 0) << run.err;
        static const std::regex item(
            R"re(<page |<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
        std::vector<PdfWord> words;
        int number = page > 0 ? page - 1 : 0;
        for (auto it = std::sregex_iterator(run.out.begin(), run.out.end(), item); it != std::sregex_iterator(); ++it) {
            const std::smatch& m = *it;
            if (!m[1].matched) {
                ++number;
                continue;
            }
            words.push_back({number, m[5].str(), std::stod(m[1].str()), std::stod(m[2].str()), std::stod(m[3].str()),
                             std::stod(m[4].str())});
        }
        return words;
    }

    // The words of one page, grouped into text lines by their tops.
    std::vector<std::vector<PdfWord>> pdfLines(int page) const
    {
        std::map<long, std::vector<PdfWord>> byTop;
        for (const PdfWord& w : pdfWords(page))
            byTop[std::lround(w.top)].push_back(w);
        std::vector<std::vector<PdfWord>> lines;
        for (auto& [top, words] : byTop) {
            std::sort(words.begin(), words.end(), [](const PdfWord& a, const PdfWord& b) { return a.left < b.left; });
            lines.push_back(words);
        }
        return lines;
    }

    // The page as an image at `dpi`.
    QImage pdfPage(int page, int dpi) const
    {
        const fs::path stem = vantor::testing::prefix() / "page";
        const auto run = vantor::testing::runProgram(
            "/usr/bin/pdftoppm", {"-r", std::to_string(dpi), "-f", std::to_string(page), "-l", std::to_string(page),
                                  "-singlefile", "-png", pdf.string(), stem.string()});
        EXPECT_EQ(run.exit, 0) << run.err;
        return QImage(QString::fromStdString(stem.string() + ".png"));
    }

    // The printout's text boxes: every laid-out element and every printed word inside the page's
    // margins, the column headings one after the other, and no two words of a line overlapping
    // (words inside a picture, which draws its own labels, left aside).
    void checkTextBoxes()
    {
        const auto lines = layout();
        ASSERT_FALSE(lines.empty());
        std::map<unsigned, std::vector<LayoutLine>> headings, pictures;
        for (const LayoutLine& line : lines) {
            if (line.element == "page" || line.element == "rule")
                continue;
            EXPECT_GE(line.left, kLeft) << line.element << " on page " << line.page;
            EXPECT_LE(line.right, kRight) << line.element << " on page " << line.page;
            if (line.element.rfind("heading:", 0) == 0)
                headings[line.page].push_back(line);
            if (line.element == "picture")
                pictures[line.page].push_back(line);
        }
        for (auto& [page, onPage] : headings) {
            std::sort(onPage.begin(), onPage.end(), [](const auto& a, const auto& b) { return a.left < b.left; });
            for (std::size_t i = 1; i < onPage.size(); ++i)
                EXPECT_LT(onPage[i - 1].right, onPage[i].left)
                    << onPage[i - 1].element << " runs into " << onPage[i].element << " on page " << page;
        }
        std::map<int, std::vector<PdfWord>> words;
        for (const PdfWord& word : pdfWords()) {
            const auto inPicture = [&](const LayoutLine& p) {
                return word.left >= toPoints(p.left) - 0.5 && word.right <= toPoints(p.right) + 0.5 &&
                       word.top >= toPoints(p.top) - 0.5 && word.bottom <= toPoints(p.bottom) + 0.5;
            };
            const auto& onPage = pictures[static_cast<unsigned>(word.page)];
            if (std::none_of(onPage.begin(), onPage.end(), inPicture))
                words[word.page].push_back(word);
        }
        ASSERT_FALSE(words.empty()) << pdfText();
        for (const auto& [page, onPage] : words) {
            for (std::size_t i = 0; i < onPage.size(); ++i) {
                const PdfWord& a = onPage[i];
                EXPECT_GE(a.left, toPoints(kLeft) - 0.1) << a.text << " on page " << page;
                EXPECT_LE(a.right, toPoints(kRight) + 0.1) << a.text << " on page " << page;
                for (std::size_t j = i + 1; j < onPage.size(); ++j) {
                    const PdfWord& b = onPage[j];
                    const double across = std::min(a.right, b.right) - std::max(a.left, b.left);
                    const double down = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
                    const double lower = std::min(a.bottom - a.top, b.bottom - b.top);
                    EXPECT_FALSE(across > 0.01 && down > lower / 2)
                        << "\"" << a.text << "\" (" << a.left << ".." << a.right << ") and \"" << b.text << "\" ("
                        << b.left << ".." << b.right << ") overlap on page " << page;
                }
            }
        }
    }

    void storeSectionNote(const std::string& text, int catalogue = 1) const
    {
        kvo::ui::testing::storeSectionNote(*doc, text, catalogue);
    }

    // Checks a printout of a section note of `lines` lines "Note line NNNN ...": every line printed
    // whole once and in order, both passes laying the note out alike, and each of `follows` (the
    // picture, the first part line) after the note's last line.
    void checkNotePrintedWhole(int lines, const std::vector<std::string>& follows) const
    {
        const auto real = layout(), dry = layout("dry");
        const auto notes = named(real, "note");
        ASSERT_FALSE(notes.empty());
        const auto dryNotes = named(dry, "note");
        ASSERT_EQ(dryNotes.size(), notes.size());
        for (std::size_t i = 0; i < notes.size(); ++i)
            EXPECT_EQ(std::tie(dryNotes[i].page, dryNotes[i].top, dryNotes[i].bottom),
                      std::tie(notes[i].page, notes[i].top, notes[i].bottom));
        checkNumberedLinesOnce("Note line", lines);
        const LayoutLine& last = notes.back();
        for (const std::string& element : follows) {
            const auto after = named(real, element);
            ASSERT_FALSE(after.empty()) << element;
            EXPECT_TRUE(after[0].page > last.page || (after[0].page == last.page && after[0].top >= last.bottom))
                << element << " on page " << after[0].page << " at " << after[0].top << ", the note ends on page "
                << last.page << " at " << last.bottom;
        }
    }
    // "LABEL 0001 keeps its place" and so on, a line each.
    static std::string numberedLine(const char* label, int i)
    {
        char number[8];
        std::snprintf(number, sizeof number, "%04d", i);
        return std::string(label) + " " + number + " keeps its place";
    }
    static std::string numberedLines(const char* label, int lines)
    {
        std::string text;
        for (int i = 1; i <= lines; ++i)
            text += (i > 1 ? "\n" : "") + numberedLine(label, i);
        return text;
    }
    static std::string noteOfLines(int lines) { return numberedLines("Note line", lines); }
    // Every numbered line is in the printout's text once, whole, and in order.
    void checkNumberedLinesOnce(const char* label, int lines) const
    {
        const std::string text = pdfText();
        std::size_t at = 0;
        for (int i = 1; i <= lines; ++i) {
            const std::string line = numberedLine(label, i);
            const std::size_t found = text.find(line, at);
            ASSERT_NE(found, std::string::npos) << line << " (in order)";
            EXPECT_EQ(text.find(line, found + 1), std::string::npos) << line << " printed twice";
            at = found + line.size();
        }
    }

    // The dealer's note on part `partNo` of section 5/1 of `catalogue`.
    void storeDealerNote(const std::string& partNo, const std::string& text, int catalogue = 1) const
    {
        kvo::ui::testing::storeUserNote(*doc, partNo, text, catalogue);
    }

    // Whether a printed word belongs to a laid-out element: on its page, its middle inside the
    // element (a face that stands in for missing letters may reach higher and lower than the line).
    static bool wordWithin(const PdfWord& w, const LayoutLine& l)
    {
        const double middle = (w.top + w.bottom) / 2;
        return static_cast<unsigned>(w.page) == l.page && w.left >= toPoints(l.left) - 0.5 &&
               w.right <= toPoints(l.right) + 0.5 && middle >= toPoints(l.top) && middle <= toPoints(l.bottom);
    }
    // The printed words of the laid-out elements `within` (but not of those `except`), run together
    // without the blanks between them, in the order pdftotext reads them.
    std::string textWithin(const std::vector<LayoutLine>& within, const std::vector<LayoutLine>& except = {}) const
    {
        const auto inAny = [](const PdfWord& w, const std::vector<LayoutLine>& elements) {
            return std::any_of(elements.begin(), elements.end(), [&](const LayoutLine& l) { return wordWithin(w, l); });
        };
        std::string text;
        for (const PdfWord& w : pdfWords())
            if (inAny(w, within) && !inAny(w, except))
                text += w.text;
        return text;
    }
    static std::string withoutBlanks(const std::string& text)
    {
        std::string out;
        for (const char c : text)
            if (c != ' ' && c != '\n')
                out += c;
        return out;
    }

    CommandUi state(int id) const
    {
        CommandUi ui;
        ui.id = id;
        view->commands()->update(ui);
        return ui;
    }

    // Checks the page breaks of one pass: every item inside its page's printable height, and the
    // first item of a page of the same run would not have fitted on the page before.
    static void checkPageBreaks(const std::vector<LayoutLine>& lines)
    {
        std::map<unsigned, int> printableBottom;
        std::map<unsigned, std::vector<LayoutLine>> items;
        for (const LayoutLine& line : lines) {
            if (line.element == "page" && !printableBottom.count(line.page))
                printableBottom[line.page] = line.bottom;
            if (line.element == "pagenum")
                printableBottom[line.page] = line.bottom;
            if (isItem(line))
                items[line.page].push_back(line);
        }
        for (const auto& [page, onPage] : items) {
            SCOPED_TRACE("page " + std::to_string(page));
            for (const LayoutLine& item : onPage)
                EXPECT_LE(item.bottom, printableBottom[page]) << item.element;
            const auto next = items.find(page + 1);
            if (next == items.end() || itemIndex(next->second.front()) != itemIndex(onPage.back()) + 1)
                continue; // the next page starts another list (a new section)
            const LayoutLine& first = next->second.front();
            EXPECT_GT(onPage.back().bottom + (first.bottom - first.top), printableBottom[page]) << first.element;
        }
    }

    // Checks that the items of one pass (0 to count - 1 where `count` is given) are printed in
    // order, each once but for an item taller than a page, whose parts follow one another, each but
    // the first at the top of the list on the next page; and that no page has column headings over
    // no item.
    static void checkItemsInOrder(const std::vector<LayoutLine>& lines, int count = -1)
    {
        int expected = 0;
        const LayoutLine* previous = nullptr;
        std::map<unsigned, int> itemsOnPage;
        for (const LayoutLine& line : lines) {
            if (!isItem(line))
                continue;
            ++itemsOnPage[line.page];
            const int index = itemIndex(line);
            if (previous && index == itemIndex(*previous)) {
                // The next part of the same item: the first thing of the list on the next page.
                EXPECT_EQ(line.page, previous->page + 1) << line.element;
                EXPECT_EQ(itemsOnPage[line.page], 1) << line.element << " on page " << line.page;
            } else {
                EXPECT_EQ(index, expected) << "on page " << line.page;
                expected = index + 1;
            }
            previous = &line;
        }
        if (count >= 0) {
            EXPECT_EQ(expected, count);
        }
        for (const LayoutLine& line : lines)
            if (line.element == "rule" && line.page > 0) {
                const bool picture = !named(lines, "picture", line.page).empty();
                EXPECT_TRUE(picture || itemsOnPage[line.page] > 0 || !named(lines, "price:1", line.page).empty())
                    << "page " << line.page << " has headings over no item";
            }
    }

    // Whether an item of the pass was printed in parts, across pages.
    static bool anItemInParts(const std::vector<LayoutLine>& lines)
    {
        std::map<std::string, int> parts;
        for (const LayoutLine& line : lines)
            if (isItem(line) && ++parts[line.element] > 1)
                return true;
        return false;
    }

    vantor::testing::SamplePaths sample;
    std::shared_ptr<FakeMessageService> messages = std::make_shared<FakeMessageService>();
    std::shared_ptr<vantor::qtui::FakeDialogService> dialogs = std::make_shared<vantor::qtui::FakeDialogService>();
    std::shared_ptr<vantor::messages::MessageService> previousMessages;
    std::shared_ptr<vantor::qtui::DialogService> previousDialogs;
    std::shared_ptr<kvo::testing::FakeValueStore> store = std::make_shared<kvo::testing::FakeValueStore>();
    std::unique_ptr<CKVOApp> app;
    CMainFrame* frame = nullptr;
    CPartsDoc* doc = nullptr;
    CPartsView* view = nullptr;
    fs::path layoutFile, pdf;
};

// --- Geometry ---

TEST_F(Printing, ASectionWithItsPictureIsLaidOutAsWorkedOutByHand)
{
    setDealer("Dealer Name", "", "Dealer Tel", "");
    showSection("5/1");
    ASSERT_EQ(print(0), "");
    const auto lines = layout();
    const unsigned pages = pageCount(lines);
    ASSERT_GE(pages, 2u);
    for (unsigned p = 1; p <= pages; ++p) {
        SCOPED_TRACE("page " + std::to_string(p));
        const auto page = named(lines, "page", p);
        ASSERT_EQ(page.size(), 1u);
        EXPECT_EQ(page[0].left, kLeft);
        EXPECT_EQ(page[0].top, kTop);
        EXPECT_NEAR(page[0].right, kRight, 1);
        EXPECT_NEAR(page[0].bottom, kBottom, 1);
        // The dealer block starts 2/7 of the page width left of the right edge: 2264 - 585.
        const auto dealer = named(lines, "dealer", p);
        ASSERT_EQ(dealer.size(), 1u);
        EXPECT_NEAR(dealer[0].left, 1679, 1);
        EXPECT_EQ(dealer[0].top, kTop);
        // The title's right edge: 2264 - 2048 / 3.
        const auto title = named(lines, "title", p);
        ASSERT_EQ(title.size(), 1u);
        EXPECT_EQ(title[0].left, kLeft);
        EXPECT_EQ(title[0].top, kTop);
        EXPECT_NEAR(title[0].right, 1582, 1);
        EXPECT_EQ(named(lines, "rule", p).size(), 1u);
        EXPECT_EQ(named(lines, "pagenum", p).size(), 1u);
    }
    // Page 1 is the picture page: the picture below the rule, no column headings, no items.
    const auto picture = named(lines, "picture", 1);
    ASSERT_EQ(picture.size(), 1u);
    EXPECT_EQ(picture[0].left, kLeft);
    EXPECT_NEAR(picture[0].right, kLeft + kWidth, 1);
    EXPECT_EQ(picture[0].bottom, named(lines, "pagenum", 1)[0].bottom);
    for (const LayoutLine& line : lines) {
        if (line.page == 1) {
            EXPECT_NE(line.element.rfind("heading:", 0), 0u) << line.element;
            EXPECT_FALSE(isItem(line)) << line.element;
        }
    }
    // Page 2: the headings at 0, 12, 24, 65 and 95 % of 2048 (the description's moved right of
    // "Part number" where that is wider than its column), then the first lines.
    const std::map<std::string, int> headings{
        {"heading:1377", 216}, {"heading:1367", 461}, {"heading:1369", 1547}, {"heading:1378", 2161}};
    for (const auto& [element, x] : headings) {
        const auto found = named(lines, element, 2);
        ASSERT_EQ(found.size(), 1u) << element;
        EXPECT_NEAR(found[0].left, x, 1) << element;
    }
    ASSERT_EQ(named(lines, "heading:1368", 2).size(), 1u);
    EXPECT_GE(named(lines, "heading:1368", 2)[0].left, 707);
    EXPECT_GT(named(lines, "heading:1368", 2)[0].left, named(lines, "heading:1367", 2)[0].right);
    EXPECT_TRUE(named(lines, "picture", 2).empty());
    ASSERT_FALSE(named(lines, "item:0", 2).empty());
    // The print fonts at 300 dpi: bold 11 pt = 46 pixels.
    ASSERT_NE(view->GetBoldFont(), nullptr);
    EXPECT_EQ(view->GetBoldFont()->height, -46);
}

TEST_F(Printing, ThePicturePageShowsThePicture)
{
    showSection("5/1");
    ASSERT_EQ(print(0), "");
    const auto picture = named(layout(), "picture", 1);
    ASSERT_EQ(picture.size(), 1u);
    const QImage image = pdfPage(1, 50);
    ASSERT_FALSE(image.isNull());
    const double scale = 50.0 / 300.0;
    int coloured = 0;
    for (int y = int(picture[0].top * scale) + 1; y < int(picture[0].bottom * scale) - 1; ++y)
        for (int x = int(picture[0].left * scale) + 1; x < int(picture[0].right * scale) - 1; ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                ++coloured;
    EXPECT_GT(coloured, 100);
}

TEST_F(Printing, TheFontsFollowTheLanguage)
{
    // Before a job made them the list controls get no bold font, and no box says so.
    EXPECT_EQ(view->GetBoldFont(), nullptr);
    EXPECT_TRUE(messages->boxTexts().empty());

    struct Case {
        const char* code;
        int charSet;
        const char* face;
        const char* fixedFace;
    };
    const Case cases[] = {
        {"ENG", 1, "DejaVu Sans", "Terminal"}, {"JPN", 128, "", ""}, {"THA", 222, "Angsana New", "Angsana New"},
        {"RUS", 204, "Georgia", "Georgia"},    {"CHS", 136, "", ""}, {"CHT", 136, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const PrintFonts fonts = MakePrintFonts(c.code, "DejaVu Sans", 300);
        EXPECT_EQ(fonts.normal.height, -42);
        EXPECT_EQ(fonts.bold.height, -46);
        EXPECT_EQ(fonts.fixed.height, -42);
        EXPECT_EQ(std::tie(fonts.normal.weight, fonts.bold.weight, fonts.fixed.weight), std::make_tuple(400, 700, 700));
        EXPECT_EQ(fonts.normal.charSet, c.charSet);
        EXPECT_EQ(fonts.normal.faceName, c.face);
        EXPECT_EQ(fonts.bold.faceName, c.face);
        EXPECT_EQ(fonts.fixed.faceName, c.fixedFace);
        EXPECT_EQ(IsSpecialScriptLanguage(c.code), std::string(c.code) != "ENG");
    }
    ResetPriceFonts();
    const auto& price = PriceFonts("ENG", 300);
    EXPECT_EQ(std::tie(price[0].height, price[1].height, price[2].height), std::make_tuple(-150, -117, -117));
    EXPECT_EQ(price[0].faceName, "Arial");
    ResetPriceFonts();
}

// --- Page breaks ---

TEST_F(Printing, BothPassesBreakThePagesAlikeAndNoItemLeavesItsPage)
{
    showSection("5/1");
    ASSERT_EQ(print(2), "");
    const auto dry = layout("dry"), real = layout("print");
    auto itemsOf = [](const std::vector<LayoutLine>& lines) {
        std::vector<std::tuple<unsigned, std::string, int, int>> items;
        for (const LayoutLine& line : lines)
            if (isItem(line))
                items.emplace_back(line.page, line.element, line.top, line.bottom);
        return items;
    };
    EXPECT_EQ(itemsOf(dry), itemsOf(real));
    checkPageBreaks(dry);
    checkPageBreaks(real);
    // Every line of the section once, in order.
    int expected = 0;
    for (const LayoutLine& line : real) {
        if (isItem(line)) {
            EXPECT_EQ(itemIndex(line), expected++);
        }
    }
    EXPECT_EQ(expected, view->illustrationPage()->PartList()->Model().rowCount());
    EXPECT_EQ(view->PageStarts().size(), pageCount(real) + 1);
}

// --- Texts ---

TEST_F(Printing, TheHeaderNamesTheDealerAndTheSection)
{
    setDealer("Dealer Name", "", "Dealer Tel", "");
    showSection("5/1");
    ASSERT_EQ(print(0), "");
    const std::string text = pdfText(1);
    const std::size_t name = text.find("Dealer Name");
    const std::size_t tel = text.find("Dealer Tel (" + LoadString(19) + ")");
    ASSERT_NE(name, std::string::npos) << text;
    ASSERT_NE(tel, std::string::npos) << text;
    EXPECT_LT(name, tel);
    EXPECT_EQ(text.find(LoadString(18)), std::string::npos);
    // "<vehicle> / <group code without its leading 0> <group name>", then "<%04d section> <text>".
    std::string code = doc->GetGroupCode();
    if (!code.empty() && code[0] == '0')
        code.erase(0, 1);
    const std::string first = doc->GetVehicleText() + " / " + code + " " + doc->GetGroupName();
    const std::size_t at = text.find(first);
    ASSERT_NE(at, std::string::npos) << first << "\n" << text;
    EXPECT_NE(text.find("0001 ", at), std::string::npos) << text;
    EXPECT_NE(text.find(LoadString(1384)), std::string::npos);
    EXPECT_NE(text.find("Page 1"), std::string::npos);
}

TEST_F(Printing, ADealerLineWiderThanItsBlockStaysOnThePage)
{
    // The sample's address is wider in the bold print font than the block's 2/7 of the page.
    setDealer("Autohaus Beispiel", "Hauptstrasse 1, 12345 Musterstadt", "+49 30 1234567", "+49 30 1234568");
    showSection("5/1");
    ASSERT_EQ(print(2), "");
    const auto dealer = named(layout(), "dealer", 1);
    ASSERT_EQ(dealer.size(), 1u);
    EXPECT_NEAR(dealer[0].right, kRight, 1);
    // Never over the title, which ends a third of the page width left of the right edge.
    EXPECT_GE(dealer[0].left, kRight - kWidth / 3 - 1);
    EXPECT_LT(dealer[0].left, 1679);
    // The address prints whole, word-wrapped inside the block: each of its words on the page,
    // inside the right margin.
    const auto words = pdfWords(1);
    for (const std::string part : {"Autohaus", "Beispiel", "Hauptstrasse", "12345", "Musterstadt", "1234568"}) {
        const auto word = std::find_if(words.begin(), words.end(), [&](const PdfWord& w) {
            return w.text.find(part) != std::string::npos && w.left >= toPoints(dealer[0].left) - 0.5;
        });
        ASSERT_NE(word, words.end()) << part << "\n" << pdfText(1);
        EXPECT_LE(word->right, toPoints(kRight) + 0.1) << part;
    }
}

TEST_F(Printing, ADealerWordWiderThanItsBlockIsShortenedWithAnEllipsis)
{
    // One word of the name is wider in the bold print font than the last third of the page.
    setDealer("Kraftfahrzeugersatzteilgrosshandelsgesellschaft Schmidt", "Hauptstrasse 1", "+49 30 1234567", "");
    showSection("5/1");
    ASSERT_EQ(print(2), "");
    checkTextBoxes();
    const auto dealer = named(layout(), "dealer", 1);
    ASSERT_EQ(dealer.size(), 1u);
    const auto words = pdfWords(1);
    const auto inBlock = [&](const std::string& start) {
        return std::find_if(words.begin(), words.end(), [&](const PdfWord& w) {
            return w.text.rfind(start, 0) == 0 && w.left >= toPoints(dealer[0].left) - 0.5;
        });
    };
    const auto longWord = inBlock("Kraftfahrzeug");
    ASSERT_NE(longWord, words.end()) << pdfText(1);
    EXPECT_EQ(longWord->text.substr(longWord->text.size() - 3), "\xE2\x80\xA6") << longWord->text;
    EXPECT_LE(longWord->right, toPoints(kRight) + 0.1) << longWord->text;
    // The rest of the block stands whole on its lines.
    for (const std::string whole : {"Schmidt", "Hauptstrasse", "1234567"}) {
        const auto word = inBlock(whole);
        ASSERT_NE(word, words.end()) << whole << "\n" << pdfText(1);
        EXPECT_EQ(word->text.find("\xE2\x80\xA6"), std::string::npos) << word->text;
    }
}

// The dealer block, printed on every page, keeps to a quarter of the page; where its lines are left
// out, the last one printed ends in "…", also where the first line left out is a blank one.
TEST_F(Printing, ADealerBlockTallerThanAQuarterPageEndsInAnEllipsis)
{
    // Four settings of 150 characters (a setting holds no more than 199) in short words: some 28
    // lines in the last third of the page, where a quarter of it holds 15.
    auto words = [](const std::string& first, const char* word) {
        std::string text = first;
        for (int i = 1; text.size() < 150; ++i)
            text += " " + std::string(word) + std::to_string(i);
        return text;
    };
    // An address of 19 short lines with a blank line after each, one of them starting with one: the
    // line after the quarter is a blank one in either, whatever number of lines the quarter holds.
    auto spaced = [](const std::string& first) {
        std::string text = first;
        for (int i = 1; i < 20; ++i)
            text += "Hof" + std::to_string(i) + "\n\n";
        return text;
    };
    struct Case {
        std::string name, address, tel, fax;
    };
    for (const Case& c :
         {Case{words("Autohaus", "Name"), words("Hauptstrasse", "Hof"), words("+49", "Tel"), words("+49", "Fax")},
          Case{"Autohaus", spaced(""), "+49 30 1234567", ""}, Case{"Autohaus", spaced("\n"), "+49 30 1234567", ""}}) {
        SCOPED_TRACE(c.address.substr(0, 20));
        setDealer(c.name, c.address, c.tel, c.fax);
        showSection("5/1");
        ASSERT_EQ(print(2), "");
        checkTextBoxes();
        const auto dealer = named(layout(), "dealer", 1);
        ASSERT_EQ(dealer.size(), 1u);
        EXPECT_LE(dealer[0].bottom - dealer[0].top, (kBottom - kTop) / 4);
        std::vector<PdfWord> inBlock;
        for (const PdfWord& w : pdfWords(1))
            if (w.left >= toPoints(dealer[0].left) - 0.5 && w.bottom <= toPoints(dealer[0].bottom) + 0.5)
                inBlock.push_back(w);
        ASSERT_FALSE(inBlock.empty()) << pdfText(1);
        const PdfWord last = *std::max_element(inBlock.begin(), inBlock.end(), [](const PdfWord& a, const PdfWord& b) {
            return std::tie(a.top, a.left) < std::tie(b.top, b.left);
        });
        EXPECT_EQ(last.text.substr(last.text.size() - 3), "\xE2\x80\xA6") << last.text;
        EXPECT_EQ(inBlock.front().text, "Autohaus");
    }
}

TEST_F(Printing, WithoutADealerTheKindTitleStandsRight)
{
    setDealer("", "", "", "");
    showSection("5/1");
    ASSERT_EQ(print(0), "");
    const auto lines = layout();
    EXPECT_TRUE(named(lines, "dealer").empty());
    const auto kind = named(lines, "kindtitle", 1);
    ASSERT_EQ(kind.size(), 1u);
    EXPECT_NEAR(kind[0].right, kRight, 1);
    EXPECT_EQ(kind[0].top, kTop);
}

// --- The pick list, search results and notes ---

class ListPrinting : public Printing {
protected:
    // Puts `count` pick items of one look (part numbers 1000001 on) into the pick list and makes
    // the pick-list page current.
    void showPickList(int count)
    {
        app->GetPickList().RemoveAll();
        for (int i = 0; i < count; ++i) {
            CKVOTextline line;
            line.m_catalogue = 1;
            line.m_group = 5;
            line.m_section = 1;
            line.m_lineNo = static_cast<std::int16_t>(i + 1);
            line.m_position = "1";
            line.m_partNo = std::to_string(1000001 + i);
            line.m_description = "Brake disc";
            line.m_quantity = "1";
            line.m_orderQuantity = 1;
            app->GetPickList().AddItem(line);
        }
        view->sheet()->setActivePage(view->pickListPage());
        view->pickListPage()->RefreshList();
        ASSERT_EQ(view->pickListPage()->List()->Model().rowCount(), count);
    }
    // The administration page listing the part notes of ArvoJ's group 5, as the user lists them.
    void listGroupPartNotes()
    {
        ASSERT_TRUE(view->sheet()->setActivePage(view->adminPage()));
        CPartsPageAdmin* admin = view->adminPage();
        admin->controls().itemAs<QAbstractButton>(1206)->click();
        for (auto [id, index] : {std::pair{1054, 1}, std::pair{1059, 5}}) {
            auto* box = admin->controls().itemAs<QComboBox>(id);
            if (box->isEnabled() && box->count() > index) {
                box->setCurrentIndex(index);
                emit box->activated(index);
            }
        }
        admin->ListSince("", 1);
    }
    // The width of a text in the bold print font at 300 dpi.
    static int boldWidth(const std::string& text)
    {
        QFont bold(QString::fromStdString(LoadString(1345)));
        bold.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::PreferMatch));
        bold.setHintingPreference(QFont::PreferNoHinting);
        bold.setPixelSize(46);
        bold.setWeight(QFont::Bold);
        return QFontMetrics(bold).horizontalAdvance(QString::fromStdString(text));
    }
};

TEST_F(ListPrinting, APickListOfOnePageHasItsOrderQuantityHeadingAndNoPageNumber)
{
    showPickList(3);
    ASSERT_EQ(print(), "");
    const auto lines = layout();
    EXPECT_EQ(pageCount(lines), 1u);
    EXPECT_TRUE(named(lines, "pagenum").empty());
    EXPECT_TRUE(named(lines, "heading:1378").empty());
    const auto order = named(lines, "heading:1386");
    ASSERT_EQ(order.size(), 1u);
    // It ends at 95 % of the page width, where string 1385 would begin, inside the right margin.
    EXPECT_NEAR(order[0].right, 2161, 1);
    EXPECT_NEAR(order[0].left, 2161 - boldWidth(LoadString(1386)), 1);
    EXPECT_EQ(named(lines, "item:2").size(), 1u);
    const std::string text = pdfText();
    EXPECT_NE(text.find(LoadString(33)), std::string::npos) << text;
    EXPECT_EQ(text.find("Page"), std::string::npos) << text;
    EXPECT_EQ(view->DocumentTitle(), LoadString(1383));
}

TEST_F(ListPrinting, AListThatFitsOnlyWithoutTheFooterGetsTwoNumberedPages)
{
    // One item measures the page: where the items start, an item's height and the footer.
    showPickList(1);
    ASSERT_EQ(print(), "");
    const auto one = layout("dry");
    const auto item = named(one, "item:0");
    const auto footer = named(one, "pagenum");
    ASSERT_EQ(item.size(), 1u);
    ASSERT_EQ(footer.size(), 1u); // the dry run reserves the footer
    const int top = item[0].top, height = item[0].bottom - item[0].top;
    const int bottom = named(one, "page")[0].bottom, reserved = footer[0].bottom;
    // As many items as fit the page without the footer, more than fit above it.
    const int count = (bottom - top) / height;
    ASSERT_GT(top + count * height, reserved) << "an item is taller than the footer";
    showPickList(count);
    ASSERT_EQ(print(), "");
    const auto lines = layout();
    EXPECT_EQ(pageCount(lines), 2u);
    EXPECT_EQ(named(lines, "pagenum").size(), 2u);
    const std::string text = pdfText();
    EXPECT_NE(text.find("Page 1"), std::string::npos);
    EXPECT_NE(text.find("Page 2"), std::string::npos);
    checkPageBreaks(lines);
}

TEST_F(ListPrinting, SearchResultsPrintWithTheirTitle)
{
    view->sheet()->setActivePage(view->searchPage());
    ASSERT_TRUE(view->searchPage()->SearchFor(kSearchPartNumber, "9746686"));
    ASSERT_TRUE(view->searchPage()->CanPrint());
    ASSERT_EQ(print(), "");
    const auto lines = layout();
    EXPECT_FALSE(named(lines, "item:0").empty());
    EXPECT_EQ(named(lines, "heading:1378").size(), pageCount(lines));
    const std::string text = pdfText();
    EXPECT_NE(text.find(LoadString(36)), std::string::npos) << text;
    EXPECT_NE(text.find("97 46 686"), std::string::npos) << text;
    checkPageBreaks(lines);
}

TEST_F(ListPrinting, NotesPrintUnderTheAdministrationHeadings)
{
    // Sixty notes on parts of ArvoJ's group 5, listed as part notes of that group.
    CNotesDatabase* notes = doc->GetNotesDatabase();
    for (int i = 1; i <= 60; ++i) {
        CKVOUserNote note;
        note.m_catalogue = 1;
        note.m_group = 5;
        note.m_section = 1;
        note.m_partNo = "77" + std::to_string(100 + i);
        ASSERT_TRUE(notes->EditUserNote(&note));
        note.m_text = "note " + std::to_string(i);
        ASSERT_TRUE(notes->SaveUserNote(&note));
    }
    listGroupPartNotes();
    ASSERT_TRUE(view->adminPage()->CanPrint());
    ASSERT_EQ(print(), "");
    const auto lines = layout();
    // 0, 30, 41 and 56 % of 2048.
    const std::map<std::string, int> headings{
        {"heading:1372", 216}, {"heading:1367", 830}, {"heading:1373", 1055}, {"heading:1374", 1362}};
    for (const auto& [element, x] : headings) {
        const auto found = named(lines, element, 1);
        ASSERT_EQ(found.size(), 1u) << element;
        EXPECT_NEAR(found[0].left, x, 1) << element;
    }
    EXPECT_TRUE(named(lines, "heading:1368").empty());
    const auto items = std::count_if(lines.begin(), lines.end(), isItem);
    EXPECT_EQ(items, view->adminPage()->List()->Model().rowCount());
    EXPECT_NE(pdfText().find(LoadString(37)), std::string::npos);
    checkPageBreaks(lines);
}

// --- Every printout in both editions and languages ---

struct PrintoutCase {
    const char* program;
    const char* language;
};

class EveryPrintout : public ListPrinting, public ::testing::WithParamInterface<PrintoutCase> {
protected:
    const char* program() const override { return GetParam().program; }
    bool secondEdition() const { return std::string(GetParam().program) == "YRN.EXE"; }
    void SetUp() override
    {
        ListPrinting::SetUp();
        if (HasFatalFailure() || std::string(GetParam().language) == "ENG")
            return;
        ASSERT_TRUE(frame->SelectLanguage(GetParam().language, false));
        view = frame->GetActiveView();
        doc = app->GetDocument();
        ASSERT_EQ(doc->GetLanguageCode(), GetParam().language);
    }

    void showEditionSection(const std::string& pane = "lines")
    {
        SectionShot shot;
        shot.vehicle = secondEdition() ? "ACCE./1998" : "Arvo/1988";
        shot.section = "5/1";
        shot.pane = pane;
        ASSERT_EQ(ShowSection(*app, shot), "");
    }

    // The section with its first two parts picked, the pick pane shown.
    void showEditionSectionPicks()
    {
        showEditionSection();
        CPartsPageIllustration* page = view->illustrationPage();
        CKVOListCtrl* list = page->PartList();
        int picked = 0;
        // The second edition asks which of a part and its exchange part to pick: the first offered.
        TemplateDialog::SetModalHook([](TemplateDialog&) { return IDOK; });
        for (int i = 0; i < list->Model().rowCount() && picked < 2; ++i) {
            if (page->Line(i)->m_partNo.empty())
                continue;
            list->SetCurSel(i);
            list->SetCheck(i, true);
            list->SetItemHeight(i);
            page->OnCheckChanged(i);
            ++picked;
        }
        TemplateDialog::SetModalHook(nullptr);
        ASSERT_EQ(picked, 2);
        page->Tabs()->setCurrentIndex(1);
        QApplication::processEvents();
    }

    // The pick list of the lines below, made current: two screws whose dots show the indent, a
    // German compound and a run of part numbers too long for their columns, and a description
    // that wraps.
    void showTestPickList()
    {
        struct Pick {
            const char *position, *model, *dots, *description, *usage;
        };
        const Pick picks[] = {
            {"1", "V70", ".", "Screw", ""},
            {"2", "V70", "..", "Screw", ""},
            {"3", "", ".", "Zylinderkopfdichtungsverschraubungssatz Zylinderkopfdichtung",
             "NLS-USE 6743810,2668691,2668692,2668693,2668694,2668695"},
            {"4", "", "", "A description long enough to wrap in the printed column more than once as it keeps going",
             "LHD"},
        };
        app->GetPickList().RemoveAll();
        for (const Pick& pick : picks) {
            CKVOTextline line;
            line.m_catalogue = 1;
            line.m_group = 5;
            line.m_section = 1;
            line.m_lineNo = static_cast<std::int16_t>(std::stoi(pick.position));
            line.m_position = pick.position;
            line.m_model = pick.model;
            line.m_dots = pick.dots;
            line.m_partNo = std::to_string(1000000 + line.m_lineNo);
            line.m_description = pick.description;
            line.m_usage = pick.usage;
            line.m_quantity = "4";
            line.m_orderQuantity = 4;
            app->GetPickList().AddItem(line);
        }
        view->sheet()->setActivePage(view->pickListPage());
        view->pickListPage()->RefreshList();
        ASSERT_EQ(view->pickListPage()->List()->Model().rowCount(), 4);
    }
};

TEST_P(EveryPrintout, NoTextRunsIntoAnotherOrPastTheMargins)
{
    struct Kind {
        const char* name;
        std::function<void()> show;
        int kind;
    };
    const bool german = std::string(GetParam().language) == "DEU";
    const Kind kinds[] = {
        {"part lines", [&] { showEditionSection(); }, 2},
        {"picture and part lines", [&] { showEditionSection(); }, 0},
        {"the section's pick list", [&] { showEditionSectionPicks(); }, -1},
        {"the pick list", [&] { showTestPickList(); }, -1},
        {"search results",
         [&] {
             view->sheet()->setActivePage(view->searchPage());
             ASSERT_TRUE(view->searchPage()->SearchFor(kSearchKeyword, german ? "Brems" : "brake"));
         },
         -1},
        {"notes",
         [&] {
             CNotesDatabase* notes = doc->GetNotesDatabase();
             for (int i = 1; i <= 3; ++i) {
                 CKVOUserNote note;
                 note.m_catalogue = 1;
                 note.m_group = 5;
                 note.m_section = 1;
                 note.m_partNo = "77" + std::to_string(100 + i);
                 ASSERT_TRUE(notes->EditUserNote(&note));
                 note.m_text = "Zylinderkopfdichtungsverschraubungssatz note " + std::to_string(i);
                 ASSERT_TRUE(notes->SaveUserNote(&note));
             }
             listGroupPartNotes();
         },
         -1},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        // The notes are listed here as the first edition's administration page lists them.
        if (secondEdition() && std::string(kind.name) == "notes")
            continue;
        kind.show();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(state(ID_FILE_PRINT).enabled);
        ASSERT_EQ(print(kind.kind), "");
        checkTextBoxes();
    }
}

// A section note longer than a quarter of the page prints whole, across pages where it must, and
// the page's picture and lines follow it; a note of one word wider than the page prints that word
// shortened to the line with "…".
TEST_P(EveryPrintout, ASectionNotePrintsWholeAndWhatFollowsItComesAfterIt)
{
    struct Kind {
        const char* name;
        int kind;
        bool picks;
        std::vector<std::string> follows;
    };
    std::vector<Kind> kinds;
    if (secondEdition())
        kinds = {{"the sheet", -1, false, {"picture", "item:0"}},
                 {"the section's pick list", -1, true, {"picture", "item:0"}}};
    else
        kinds = {{"picture and part lines", 0, false, {"picture", "item:0"}},
                 {"picture only", 1, false, {"picture"}},
                 {"part lines", 2, false, {"item:0"}},
                 {"the section's pick list", -1, true, {"item:0"}}};
    const int catalogue = secondEdition() ? 5 : 1;
    // Longer than a quarter of the page, and longer than a whole page: the pages after the first
    // go on with the note below their header.
    for (const int noteLines : {40, 200}) {
        for (const Kind& kind : kinds) {
            SCOPED_TRACE(std::string(kind.name) + ", " + std::to_string(noteLines) + " lines");
            storeSectionNote(noteOfLines(noteLines), catalogue);
            if (kind.picks)
                showEditionSectionPicks();
            else
                showEditionSection();
            if (HasFatalFailure())
                return;
            ASSERT_EQ(print(kind.kind), "");
            checkNotePrintedWhole(noteLines, kind.follows);
            checkTextBoxes();
        }
    }

    // The word at the start of its line, and indented: the indentation does not push it past the edge.
    for (const std::string indent : {"", "      "}) {
        SCOPED_TRACE("indented by " + std::to_string(indent.size()));
        storeSectionNote(indent + std::string(20000, 'W'), catalogue);
        showEditionSection();
        ASSERT_EQ(print(secondEdition() ? -1 : 2), "");
        checkTextBoxes();
        const auto notes = named(layout(), "note");
        ASSERT_EQ(notes.size(), 1u);
        const auto words = pdfWords(static_cast<int>(notes[0].page));
        const auto word = std::find_if(words.begin(), words.end(),
                                       [](const PdfWord& w) { return w.text.rfind("WWWWWWWWWW", 0) == 0; });
        ASSERT_NE(word, words.end()) << pdfText(static_cast<int>(notes[0].page));
        EXPECT_EQ(word->text.substr(word->text.size() - 3), "\xE2\x80\xA6") << word->text;
        EXPECT_LE(word->right, toPoints(kRight) + 0.1);
        // The word takes one line below the note's caption, and nothing of it is printed again.
        EXPECT_EQ(std::count_if(words.begin(), words.end(), [](const PdfWord& w) { return w.text.find("WWW") == 0; }),
                  1);
        EXPECT_GE(word->top, toPoints(notes[0].top) - 0.5);
        EXPECT_LE(word->bottom, toPoints(notes[0].bottom) + 0.5);
    }
}

TEST_P(EveryPrintout, ThePartLinesTakeTheEditionsIndentAndPosition)
{
    // Every list takes the program's edition when it is built (a page builds its list when it is
    // first shown).
    for (CKVOPage* page : std::initializer_list<CKVOPage*>{view->pickListPage(), view->searchPage(), view->adminPage()})
        ASSERT_TRUE(view->sheet()->setActivePage(page));
    ASSERT_TRUE(view->pickListPage()->List() && view->searchPage()->Results() && view->adminPage()->List());
    EXPECT_EQ(view->pickListPage()->List()->SecondEdition(), secondEdition());
    EXPECT_EQ(view->searchPage()->Results()->SecondEdition(), secondEdition());
    EXPECT_EQ(view->adminPage()->List()->SecondEdition(), secondEdition());

    showTestPickList();
    ASSERT_EQ(print(), "");
    const auto words = pdfWords(1);
    auto find = [&](const std::string& text) {
        return std::find_if(words.begin(), words.end(), [&](const PdfWord& w) { return w.text == text; });
    };
    // The first edition: the position alone, the description one dots-width after the dots'
    // start; the second: the position followed by the model text, the description three
    // dots-widths on.
    EXPECT_EQ(find("1V70") != words.end(), secondEdition()) << pdfText(1);
    EXPECT_EQ(find("2V70") != words.end(), secondEdition()) << pdfText(1);
    const double widths = secondEdition() ? 3 : 1;
    int screws = 0;
    for (const PdfWord& word : words) {
        if (word.text == ".Screw" || word.text == "..Screw") {
            // Dots and description touching are one word: the first edition's single dots-width.
            EXPECT_FALSE(secondEdition()) << word.text;
            ++screws;
            continue;
        }
        if (word.text != "Screw")
            continue;
        // The dots stand raised by a third of their height, just left of the description.
        const PdfWord* dots = nullptr;
        for (const PdfWord& w : words)
            if ((w.text == "." || w.text == "..") && std::abs(w.top - word.top) < 8 && w.right <= word.left &&
                (!dots || w.right > dots->right))
                dots = &w;
        ASSERT_NE(dots, nullptr) << pdfText(1);
        // Each dots-width is whole device pixels (at most 0.24 pt more than the glyphs).
        EXPECT_NEAR(word.left - dots->left, widths * (dots->right - dots->left), widths * 0.25) << dots->text;
        ++screws;
    }
    EXPECT_EQ(screws, 2) << pdfText(1);
}

// A dealer's note of 200 lines on the section's first part, a list item taller than a page, in every
// printout that prints it (the administration page lists it as a part note; the pick list's line
// holds as many lines of notes): the item starts where it stands and goes on across the pages after it, cut between its
// lines, every line printed once, in order, inside the margins, and no page has column headings over
// nothing.
TEST_P(EveryPrintout, AnItemTallerThanAPageGoesOnAcrossThePagesWithEveryLineOnce)
{
    const std::string note = numberedLines("Dealer line", 200);
    showEditionSection();
    if (HasFatalFailure())
        return;
    std::string firstPart;
    for (int i = 0; firstPart.empty() && i < view->illustrationPage()->PartList()->Model().rowCount(); ++i)
        firstPart = view->illustrationPage()->Line(i)->m_partNo;
    ASSERT_FALSE(firstPart.empty());
    storeDealerNote(firstPart, note, secondEdition() ? 5 : 1);
    struct Kind {
        const char* name;
        std::function<void()> show;
        int kind;
    };
    const auto pickListWithNote = [&] {
        showTestPickList();
        // A pick list file holds a line's notes as they came.
        app->GetPickList().RemoveAll();
        CKVOTextline line;
        line.m_catalogue = 1;
        line.m_group = 5;
        line.m_section = 1;
        line.m_lineNo = 1;
        line.m_position = "1";
        line.m_partNo = "1000001";
        line.m_description = "Screw";
        line.m_allNotes = note;
        line.m_orderQuantity = 1;
        app->GetPickList().AddItem(line);
        view->pickListPage()->RefreshList();
    };
    std::vector<Kind> kinds;
    if (secondEdition())
        kinds = {{"the sheet", [&] { showEditionSection(); }, -1},
                 {"the section's pick list", [&] { showEditionSectionPicks(); }, -1},
                 {"the pick list", pickListWithNote, -1}};
    else
        kinds = {{"part lines", [&] { showEditionSection(); }, 2},
                 {"picture and part lines", [&] { showEditionSection(); }, 0},
                 {"the section's pick list", [&] { showEditionSectionPicks(); }, -1},
                 {"the pick list", pickListWithNote, -1},
                 {"notes", [&] { listGroupPartNotes(); }, -1}};
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        kind.show();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(print(kind.kind), "");
        checkNumberedLinesOnce("Dealer line", 200);
        checkTextBoxes();
        const auto real = layout(), dry = layout("dry");
        EXPECT_EQ(pageCount(dry), pageCount(real));
        checkPageBreaks(real);
        checkItemsInOrder(real);
        EXPECT_TRUE(anItemInParts(real));
    }
}

// The section's heading at the top left ran into the centred kind title beside it ("Arvo / 1988 /
// 1 Service and maintenanceParts catalogue"). Every model of the sample, in groups 1 and 7, whose
// names are the longest in English and in German, with the sample's dealer block.
TEST_P(EveryPrintout, NoSectionHeadingRunsIntoTheKindTitle)
{
    CCatalogueDatabase* catalogue = doc->GetCatalogueDatabase();
    std::vector<CModelRecord> models;
    ASSERT_TRUE(catalogue->FillModelList(false, models));
    ASSERT_EQ(models.size(), 7u);
    const std::string kindTitle = LoadString(secondEdition() ? 1393 : 1384);
    for (const CModelRecord& model : models) {
        for (const std::int16_t group : {1, 7}) {
            SCOPED_TRACE(model.m_name + " group " + std::to_string(group));
            // The section shown as a user shows it: the model (by its number, since one model's
            // name begins another's) in the first of its years that lists the section.
            CSectionRecord section;
            std::int16_t year = model.m_fromYear;
            for (;; ++year) {
                ASSERT_LE(year, model.m_fromYear + 20) << "no year lists section " << group << "/1";
                section = CSectionRecord();
                section.m_catalogue = model.m_modelNo;
                section.m_group = group;
                section.m_modelYear = year;
                section.m_section = 1;
                if (catalogue->FindSection(&section))
                    break;
            }
            doc->SetVehicle(model.m_modelNo, year, model.m_name, -1, "");
            catalogue->SetYear(year);
            std::string designation, description;
            catalogue->GetGroupName(model.m_modelNo, group, &designation, &description);
            std::string heading = section.m_heading1;
            if (!section.m_heading2.empty())
                heading += (heading.empty() ? "" : " - ") + section.m_heading2;
            doc->SetSection(group, description, designation, 1, section.m_imageNo, section.m_heading2, heading);
            view->sheet()->setActivePage(view->illustrationPage());
            view->sheet()->querySiblings(QS_SECTION_SELECTED);
            QApplication::processEvents();

            ASSERT_EQ(print(2), "");
            checkTextBoxes();
            // Two texts that touch read as one word: each word of the kind title and of the
            // heading's first line stands alone on the first page.
            std::string code = doc->GetGroupCode();
            if (!code.empty() && code[0] == '0')
                code.erase(0, 1);
            const auto words = pdfWords(1);
            std::istringstream expected(kindTitle + " " + doc->GetVehicleText() + " / " + code + " " +
                                        doc->GetGroupName());
            for (std::string word; expected >> word;)
                EXPECT_TRUE(std::any_of(words.begin(), words.end(), [&](const PdfWord& w) { return w.text == word; }))
                    << "\"" << word << "\" is not a word of its own:\n"
                    << pdfText(1);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EditionsAndLanguages, EveryPrintout,
                         ::testing::Values(PrintoutCase{"KVO.EXE", "ENG"}, PrintoutCase{"KVO.EXE", "DEU"},
                                           PrintoutCase{"YRN.EXE", "ENG"}, PrintoutCase{"YRN.EXE", "DEU"}),
                         [](const auto& test) {
                             return std::string(test.param.program).substr(0, 3) + test.param.language;
                         });

// --- Commands and printers ---

TEST_F(Printing, PrintAndPreviewFollowThePageAndPrintDirectStaysEnabled)
{
    view->sheet()->setActivePage(view->searchPage());
    ASSERT_FALSE(view->searchPage()->CanPrint());
    EXPECT_FALSE(state(ID_FILE_PRINT).enabled);
    EXPECT_FALSE(state(ID_FILE_PRINT_PREVIEW).enabled);
    EXPECT_TRUE(state(ID_FILE_PRINT_DIRECT).enabled);
    showSection("5/1");
    ASSERT_TRUE(view->illustrationPage()->CanPrint());
    EXPECT_TRUE(state(ID_FILE_PRINT).enabled);
    EXPECT_TRUE(state(ID_FILE_PRINT_PREVIEW).enabled);
}

TEST_F(Printing, OnlyTheMissingPrinterGivesMessage1126)
{
    showSection("5/1");
    auto printers = std::make_shared<vantor::qtui::FakePrinterService>(vantor::testing::prefix() / "jobs");
    printers->setHasDefaultPrinter(false);
    for (int i = 0; i < 3; ++i)
        messages->answer(vantor::messages::Answer::Ok);
    const auto previous = vantor::qtui::setPrinterService(printers);
    view->commands()->run(ID_FILE_PRINT_DIRECT);
    view->commands()->run(ID_FILE_PRINT_PREVIEW);
    EXPECT_EQ(messages->boxTexts(), (std::vector<std::string>{LoadString(1126), LoadString(1126)}));
    EXPECT_TRUE(printers->jobs().empty());
    // The Qt printers of a prefix told there is none.
    vantor::qtui::setPrinterService(nullptr);
    ::setenv("VANTOR_PRINTER", "none", 1);
    view->commands()->run(ID_FILE_PRINT_DIRECT);
    EXPECT_EQ(messages->boxTexts().size(), 3u);
    // Without a printer configured, the PDF printer stands in: the job's file is asked for.
    ::setenv("VANTOR_PRINTER", "pdf", 1);
    const fs::path file = vantor::testing::prefix() / "direct.pdf";
    dialogs->answer("save", file.string());
    view->commands()->run(ID_FILE_PRINT_DIRECT);
    EXPECT_EQ(messages->boxTexts().size(), 3u);
    EXPECT_TRUE(fs::exists(file));
    EXPECT_EQ(view->DocumentTitle(), LoadString(1384));
    vantor::qtui::setPrinterService(previous);
}

TEST_F(Printing, PreviewAndDirectPrintingAskNothingAndDrawEveryPage)
{
    showSection("5/1");
    auto printers = std::make_shared<vantor::qtui::FakePrinterService>(vantor::testing::prefix() / "jobs");
    const auto previous = vantor::qtui::setPrinterService(printers);
    bool asked = false;
    TemplateDialog::SetModalHook([&](TemplateDialog&) {
        asked = true;
        return IDCANCEL;
    });
    view->commands()->run(ID_FILE_PRINT_DIRECT);
    view->commands()->run(ID_FILE_PRINT_PREVIEW);
    vantor::qtui::setPrinterService(previous);
    EXPECT_FALSE(asked);
    const auto jobs = printers->jobs();
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[0].outcome, vantor::qtui::PrintOutcome::Printed);
    EXPECT_EQ(jobs[0].name, LoadString(1384));
    EXPECT_GE(jobs[0].pages, 2);
    EXPECT_TRUE(jobs[1].preview);
    EXPECT_EQ(jobs[1].pages, jobs[0].pages);
}

// --- The print dialog ---

struct DialogCase {
    int kind;
    std::array<bool, 4> enabled; // 1212, 1210, 1211, 1216
    int checked;                 // the checked radio, 0 for none
    bool priceShown;
};

TEST_F(Printing, ThePrintDialogOffersTheKindsOfThePage)
{
    const DialogCase cases[] = {
        {0, {true, true, true, false}, kPrintKindFirstRadio, false},
        {1, {true, true, true, false}, kPrintPictureOnlyRadio, false},
        {2, {false, false, true, true}, kPrintLinesOnlyRadio, false},
        {3, {false, false, false, true}, kPrintNotesRadio, false},
        {4, {false, false, false, false}, 0, true},
    };
    const int radios[] = {kPrintKindFirstRadio, kPrintPictureOnlyRadio, kPrintLinesOnlyRadio, kPrintNotesRadio};
    for (const DialogCase& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind));
        CKVOPrintDialog dialog;
        dialog.SetItemKind(c.kind);
        CKVOPrintDialog::SetSectionIndex({});
        ASSERT_TRUE(dialog.create());
        for (std::size_t i = 0; i < 4; ++i) {
            auto* radio = dialog.controls().itemAs<QAbstractButton>(radios[i]);
            ASSERT_NE(radio, nullptr);
            EXPECT_EQ(radio->isEnabled(), c.enabled[i]) << radios[i];
            EXPECT_EQ(radio->isChecked(), radios[i] == c.checked) << radios[i];
        }
        auto* price = dialog.controls().itemAs<QAbstractButton>(kPrintPriceCheck);
        ASSERT_NE(price, nullptr);
        EXPECT_EQ(!price->isHidden(), c.priceShown);
        EXPECT_EQ(price->text().toStdString(), LoadString(1447));
    }
}

TEST_F(Printing, ThePrintDialogOffersTheSectionIndexAndTakesTheRangeAtOK)
{
    struct Case {
        std::vector<std::string> index;
        bool enabled;
        int from, to; // chosen before OK (-2: left as opened)
        int wantFrom, wantTo;
        std::vector<std::string> shown = {}; // as the boxes show the entries, when not as given
    };
    const Case cases[] = {
        {{"first", "second", "third"}, true, 2, 0, 2, 0},
        // An index text of two lines is shown on one line of the single-line box.
        {{"0001 Cylinder head\r\nlower", "0002 Gasket\nupper"},
         true,
         -2,
         -2,
         0,
         1,
         {"0001 Cylinder head lower", "0002 Gasket upper"}},
        {{"first", "second", "third"}, true, -2, -2, 0, 2},
        {{"only"}, false, -2, -2, 0, 0},
        {{}, false, -2, -2, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.index.size()) + " entries");
        CKVOPrintDialog dialog;
        dialog.SetItemKind(0);
        CKVOPrintDialog::SetSectionIndex(c.index);
        ASSERT_TRUE(dialog.create());
        auto* from = dialog.controls().itemAs<QComboBox>(kPrintFromBox);
        auto* to = dialog.controls().itemAs<QComboBox>(kPrintToBox);
        ASSERT_TRUE(from && to);
        EXPECT_EQ(from->count(), static_cast<int>(c.index.size()));
        EXPECT_EQ(from->isEnabled(), c.enabled);
        EXPECT_EQ(to->isEnabled(), c.enabled);
        const std::vector<std::string>& shown = c.shown.empty() ? c.index : c.shown;
        if (!shown.empty()) {
            EXPECT_EQ(from->currentText().toStdString(), shown.front());
            EXPECT_EQ(to->currentText().toStdString(), shown.back());
        }
        if (c.from != -2) {
            from->setCurrentIndex(c.from);
            to->setCurrentIndex(c.to);
        }
        int before = 7, after = 7;
        CKVOPrintDialog::GetSectionRange(before, after);
        EXPECT_EQ(std::make_tuple(before, after), std::make_tuple(-1, -1));
        dialog.controls().itemAs<QAbstractButton>(IDOK)->click();
        CKVOPrintDialog::GetSectionRange(before, after);
        EXPECT_EQ(std::make_tuple(before, after), std::make_tuple(c.wantFrom, c.wantTo));
    }
}

TEST_F(Printing, ThePrintDialogOffersThePrintersAndCopiesOnlyWhereThePrinterMakesThem)
{
    auto printers = std::make_shared<vantor::qtui::FakePrinterService>(vantor::testing::prefix() / "jobs");
    printers->setPrinters({{vantor::qtui::kPdfPrinterName, false}, {"Laser", true}});
    const auto previous = vantor::qtui::setPrinterService(printers);
    struct Case {
        std::vector<std::pair<int, std::string>> steps; // printer chosen, then the copies typed ("": none)
        bool copiesEnabled;                             // after the last step
        std::string wantPrinter;
        int wantCopies;
    };
    const Case cases[] = {
        {{}, false, vantor::qtui::kPdfPrinterName, 1},
        {{{1, "3"}}, true, "Laser", 3},
        {{{1, ""}}, true, "Laser", 1},
        {{{1, "12000"}}, true, "Laser", 9999},
        {{{1, "4"}, {0, ""}}, false, vantor::qtui::kPdfPrinterName, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wantPrinter + " x" + std::to_string(c.wantCopies));
        CKVOPrintDialog dialog;
        dialog.SetItemKind(0);
        CKVOPrintDialog::SetSectionIndex({});
        ASSERT_TRUE(dialog.create());
        auto* printer = dialog.controls().itemAs<QComboBox>(kPrintPrinterBox);
        auto* copies = dialog.controls().itemAs<QLineEdit>(kPrintCopiesEdit);
        ASSERT_TRUE(printer && copies);
        ASSERT_EQ(printer->count(), 2);
        EXPECT_EQ(printer->itemText(1).toStdString(), "Laser");
        EXPECT_EQ(printer->currentIndex(), 0);
        EXPECT_EQ(copies->text().toStdString(), "1");
        for (const auto& [index, typed] : c.steps) {
            printer->setCurrentIndex(index);
            if (!typed.empty())
                copies->setText(QString::fromStdString(typed));
        }
        EXPECT_EQ(copies->isEnabled(), c.copiesEnabled);
        dialog.controls().itemAs<QAbstractButton>(IDOK)->click();
        EXPECT_EQ(dialog.PrinterName(), c.wantPrinter);
        EXPECT_EQ(dialog.Copies(), c.wantCopies);
    }
    vantor::qtui::setPrinterService(previous);
}

TEST_F(Printing, TheJobGoesToThePrinterAndCopiesChosenInTheDialog)
{
    showSection("5/1");
    auto printers = std::make_shared<vantor::qtui::FakePrinterService>(vantor::testing::prefix() / "jobs");
    printers->setPrinters({{vantor::qtui::kPdfPrinterName, false}, {"Laser", true}});
    const auto previous = vantor::qtui::setPrinterService(printers);
    TemplateDialog::SetModalHook([](TemplateDialog& dialog) {
        dialog.controls().itemAs<QComboBox>(kPrintPrinterBox)->setCurrentIndex(1);
        dialog.controls().itemAs<QLineEdit>(kPrintCopiesEdit)->setText("2");
        dialog.controls().itemAs<QAbstractButton>(IDOK)->click();
        return IDOK;
    });
    view->commands()->run(ID_FILE_PRINT);
    TemplateDialog::SetModalHook(nullptr);
    // Printing directly takes the default printer and one copy.
    view->commands()->run(ID_FILE_PRINT_DIRECT);
    vantor::qtui::setPrinterService(previous);
    const auto jobs = printers->jobs();
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(std::make_pair(jobs[0].printer, jobs[0].copies), std::make_pair(std::string("Laser"), 2));
    EXPECT_EQ(std::make_pair(jobs[1].printer, jobs[1].copies), std::make_pair(std::string(), 1));
    EXPECT_EQ(jobs[0].outcome, vantor::qtui::PrintOutcome::Printed);
}

// In German the print dialog lists the PDF printer under its German name and the job, still
// naming it by its own name, asks for the file under the German caption.
TEST_F(Printing, TheGermanPrintDialogNamesThePdfPrinterAndItsFileChoiceInGerman)
{
    showSection("5/1");
    const fs::path file = vantor::testing::buildDir() / "bin" / "KVO_DEU.json";
    SetLanguageBundle(std::make_shared<const vantor::resources::Bundle>(
        vantor::resources::Bundle::parse(vantor::readWholeFile(file), file)));
    auto printers = std::make_shared<vantor::qtui::FakePrinterService>(vantor::testing::prefix() / "jobs");
    printers->setPrinters({{vantor::qtui::kPdfPrinterName, false}, {"Laser", true}});
    const auto previous = vantor::qtui::setPrinterService(printers);
    std::vector<std::string> listed;
    TemplateDialog::SetModalHook([&listed](TemplateDialog& dialog) {
        auto* box = dialog.controls().itemAs<QComboBox>(kPrintPrinterBox);
        for (int i = 0; i < box->count(); ++i)
            listed.push_back(box->itemText(i).toStdString());
        dialog.controls().itemAs<QAbstractButton>(IDOK)->click();
        return IDOK;
    });
    view->commands()->run(ID_FILE_PRINT);
    TemplateDialog::SetModalHook(nullptr);
    vantor::qtui::setPrinterService(previous);
    EXPECT_EQ(listed, (std::vector<std::string>{"PDF-Datei", "Laser"}));
    const auto jobs = printers->jobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].printer, vantor::qtui::kPdfPrinterName);
    EXPECT_EQ(jobs[0].fileCaption, "In Datei drucken");
}

// --- Ranges of sections ---

class SectionsPrinting : public Printing {
protected:
    // Sections mode starts from the vehicle page with the model chosen.
    void chooseVehicle(const std::string& vehicle = "Arvo/1988")
    {
        setDealer("", "", "", "");
        VehicleShot shot;
        shot.vehicle = vehicle;
        shot.page = "vehicle";
        ASSERT_EQ(ShowVehicleChoice(*app, shot), "");
    }
    // The (group, section) of each page, read from the titles of the printout, in page order.
    std::vector<std::pair<int, int>> pagePlaces() const
    {
        std::vector<std::pair<int, int>> places;
        const std::string text = pdfText();
        // The group designation's leading digits ("3A" gives 3), as the index keys are read below.
        const std::regex title(R"(/ (\d+)[A-Z]* [^\n]*\n\s*(\d{4}) )");
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find('\f', start);
            if (end == std::string::npos)
                end = text.size();
            const std::string page = text.substr(start, end - start);
            std::smatch match;
            if (std::regex_search(page, match, title))
                places.emplace_back(std::stoi(match[1].str()), std::stoi(match[2].str()));
            else if (!page.empty())
                places.emplace_back(-1, -1);
            start = end + 1;
        }
        return places;
    }
    // The places of the index's sections that have part lines, as the keys name them (by the
    // designation's leading digits).
    std::vector<std::pair<int, int>> indexPlaces() const
    {
        std::vector<std::pair<int, int>> places;
        CCatalogueDatabase* db = doc->GetCatalogueDatabase();
        const auto& keys = db->GetIndexKeys();
        for (std::size_t i = 0; i < keys.size(); ++i) {
            CKVOTextline line;
            if (db->GetFirstIndexedLine(static_cast<int>(i), &line))
                places.emplace_back(std::stoi(keys[i].substr(0, keys[i].find('/'))),
                                    std::stoi(keys[i].substr(keys[i].find('/') + 1)));
        }
        return places;
    }
    static std::vector<std::pair<int, int>> collapsed(std::vector<std::pair<int, int>> places)
    {
        places.erase(std::unique(places.begin(), places.end()), places.end());
        return places;
    }
    // The picture area of a page at 50 dpi.
    QImage pictureArea(unsigned page) const
    {
        const auto picture = named(layout(), "picture", page);
        if (picture.size() != 1)
            return {};
        const double scale = 50.0 / 300.0;
        return pdfPage(static_cast<int>(page), 50)
            .copy(QRect(QPoint(int(picture[0].left * scale), int(picture[0].top * scale)),
                        QPoint(int(picture[0].right * scale) - 1, int(picture[0].bottom * scale) - 1)));
    }
    // How many pixels of a page's picture area are not white (at 50 dpi).
    int colouredPixels(unsigned page) const
    {
        const auto picture = named(layout(), "picture", page);
        if (picture.size() != 1)
            return -1;
        const QImage image = pdfPage(static_cast<int>(page), 50);
        const double scale = 50.0 / 300.0;
        int coloured = 0;
        for (int y = int(picture[0].top * scale) + 1; y < int(picture[0].bottom * scale) - 1; ++y)
            for (int x = int(picture[0].left * scale) + 1; x < int(picture[0].right * scale) - 1; ++x)
                if (image.pixel(x, y) != qRgb(255, 255, 255))
                    ++coloured;
        return coloured;
    }
};

TEST_F(SectionsPrinting, EverySectionOfTheModelPrintsInIndexOrder)
{
    chooseVehicle();
    ASSERT_EQ(print(2), "");
    const auto index = indexPlaces();
    ASSERT_GT(index.size(), 10u);
    EXPECT_EQ(collapsed(pagePlaces()), index);
    const auto dry = layout("dry"), real = layout("print");
    EXPECT_EQ(pageCount(dry), pageCount(real));
    checkPageBreaks(dry);
    checkPageBreaks(real);
    // Each section's lines run from 0 without a gap.
    int expected = 0;
    for (const LayoutLine& line : real) {
        if (!isItem(line))
            continue;
        if (itemIndex(line) == 0)
            expected = 0;
        EXPECT_EQ(itemIndex(line), expected++) << "page " << line.page;
    }
}

TEST_F(SectionsPrinting, PictureOnlyGivesOnePagePerSectionAndFromAfterToIsSwapped)
{
    chooseVehicle();
    ASSERT_EQ(print(1, "5/3", "5/1"), "");
    const std::vector<std::pair<int, int>> want{{5, 1}, {5, 2}, {5, 3}};
    EXPECT_EQ(pagePlaces(), want);
    const auto lines = layout();
    ASSERT_EQ(pageCount(lines), 3u);
    for (unsigned p = 1; p <= 3; ++p) {
        EXPECT_EQ(named(lines, "picture", p).size(), 1u) << p;
        EXPECT_GT(colouredPixels(p), 100) << p;
    }
    for (const LayoutLine& line : lines)
        EXPECT_FALSE(isItem(line)) << line.element;
}

TEST_F(SectionsPrinting, TiffPicturesPrintAndTheShownSectionComesBack)
{
    setDealer("", "", "", "");
    showSection("5/1");
    ASSERT_EQ(print(1), "");
    const QImage before = pictureArea(1);
    ASSERT_FALSE(before.isNull());
    // The sample's TIFF pictures are those of Brisa's group 1.
    chooseVehicle("Brisa/1996");
    ASSERT_EQ(print(1, "1/1", "1/3"), "");
    EXPECT_EQ(pagePlaces(), (std::vector<std::pair<int, int>>{{1, 1}, {1, 2}, {1, 3}}));
    for (unsigned p = 1; p <= 3; ++p)
        EXPECT_GT(colouredPixels(p), 100) << p;
    // The illustration page shows its own section's picture again.
    view->sheet()->setActivePage(view->illustrationPage());
    ASSERT_EQ(print(1), "");
    EXPECT_EQ(pictureArea(1), before);
}

TEST_F(SectionsPrinting, PreviewAndDirectPrintingNeverPrintARange)
{
    chooseVehicle();
    auto printers = std::make_shared<vantor::qtui::FakePrinterService>(vantor::testing::prefix() / "jobs");
    const auto previous = vantor::qtui::setPrinterService(printers);
    fs::remove(layoutFile);
    view->commands()->run(ID_FILE_PRINT_DIRECT);
    view->commands()->run(ID_FILE_PRINT_PREVIEW);
    vantor::qtui::setPrinterService(previous);
    const auto jobs = printers->jobs();
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[0].pages, 1);
    EXPECT_EQ(jobs[1].pages, 1);
    EXPECT_TRUE(named(layout(), "picture").empty());
}

class EmptySectionPrinting : public SectionsPrinting {
protected:
    void beforeStart() override
    {
        changeCatalogue("DELETE FROM TEXTLINE WHERE CATALOGUE_NO = 1 AND GROUP_NO = 5 AND SECTION_NO = 2");
    }
};

TEST_F(EmptySectionPrinting, ASectionWithoutLinesIsLeftOutAndTheRangeEnds)
{
    chooseVehicle();
    ASSERT_EQ(print(1, "5/1", "5/3"), "");
    EXPECT_EQ(pagePlaces(), (std::vector<std::pair<int, int>>{{5, 1}, {5, 3}}));
    ASSERT_EQ(print(0, "5/1", "5/2"), "");
    EXPECT_EQ(collapsed(pagePlaces()), (std::vector<std::pair<int, int>>{{5, 1}}));
    EXPECT_EQ(pageCount(layout("dry")), pageCount(layout("print")));
}

// The first part of section 5/1 with a description of 400 numbered words: taller than a page.
class TallLinePrinting : public SectionsPrinting {
protected:
    void beforeStart() override
    {
        changeCatalogue("INSERT INTO DESCR SELECT 999999, 2, t, 1 FROM (WITH RECURSIVE w(i, t) AS (SELECT 1, 'd0001' "
                        "UNION ALL SELECT i + 1, t || printf(' d%04d', i + 1) FROM w WHERE i < 400) SELECT t FROM w "
                        "WHERE i = 400);"
                        "UPDATE TEXTLINE SET DESCRIPTION_NO = 999999 WHERE CATALOGUE_NO = 1 AND GROUP_NO = 5 AND "
                        "SECTION_NO = 1 AND PART_NO = '9746686';");
    }
};

// The line taller than a page in the printouts that read it from the catalogue: a range of sections
// (part lines, and picture and part lines) and the search results. It goes on across pages, every
// word of it printed once and in order.
TEST_F(TallLinePrinting, ALineTallerThanAPageGoesOnInARangeAndInTheSearchResults)
{
    struct Case {
        const char* name;
        std::function<void()> show;
        int kind;
        const char* from;
    };
    const Case cases[] = {
        {"a range of part lines", [&] { chooseVehicle(); }, 2, "5/1"},
        {"a range of pictures and part lines", [&] { chooseVehicle(); }, 0, "5/1"},
        {"search results",
         [&] {
             view->sheet()->setActivePage(view->searchPage());
             ASSERT_TRUE(view->searchPage()->SearchFor(kSearchPartNumber, "9746686"));
         },
         -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.show();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(print(c.kind, c.from, c.from), "");
        const std::string text = pdfText();
        std::size_t at = 0;
        for (int i = 1; i <= 400; ++i) {
            char word[8];
            std::snprintf(word, sizeof word, "d%04d", i);
            const std::size_t found = text.find(word, at);
            ASSERT_NE(found, std::string::npos) << word << " (in order)";
            EXPECT_EQ(text.find(word, found + 1), std::string::npos) << word << " printed twice";
            at = found;
        }
        checkTextBoxes();
        const auto real = layout();
        EXPECT_EQ(pageCount(layout("dry")), pageCount(real));
        checkPageBreaks(real);
        checkItemsInOrder(real);
        EXPECT_TRUE(anItemInParts(real));
    }
}

class CgmPrinting : public SectionsPrinting {
protected:
    void beforeStart() override
    {
        // Section 5/2 gets a CGM drawing of a red square, found before its module picture.
        const fs::path drawing = vantor::testing::prefix() / "square.txt";
        std::ofstream(drawing) << "picture 0 0 1000 1000 Square\ncolour fill 255 0 0\nfill solid\n"
                                  "rect 100 100 900 900\nendpicture\n";
        const fs::path cgm = sample.appDir / "IMAGES" / "KVO" / "I0" / "I0105002.CGM";
        const auto run = vantor::testing::runProgram(vantor::testing::program("cgmtool"),
                                                     {"write", drawing.string(), "-o", cgm.string()});
        ASSERT_EQ(run.exit, 0) << run.err;
    }
};

TEST_F(CgmPrinting, ACgmSectionPrintsItsDrawing)
{
    chooseVehicle();
    ASSERT_EQ(print(1, "5/2", "5/2"), "");
    const QImage area = pictureArea(1);
    ASSERT_FALSE(area.isNull());
    int red = 0;
    for (int y = 0; y < area.height(); ++y)
        for (int x = 0; x < area.width(); ++x)
            if (area.pixel(x, y) == qRgb(255, 0, 0))
                ++red;
    // The square covers most of the picture area's width.
    EXPECT_GT(red, area.width() * area.width() / 4);
}

class ReferencePrinting : public SectionsPrinting {
protected:
    void beforeStart() override
    {
        // The usage text: the gearbox's name, then the notes column.
        changeCatalogue("UPDATE TEXTLINE SET NOTES = '<1,<1,3', GEARBOX = '01|', BODY_STYLE = '', LHD_RHD = '', "
                        "MARKET_CODE = '', ENGINE_TYPE = '', CHASSIS_NUMBER = '', REFERENCE_GROUP = 5, "
                        "REFERENCE_SECTION = 12 WHERE CATALOGUE_NO = 1 AND GROUP_NO = 3 AND SECTION_NO = 1 AND "
                        "LINE_NO = (SELECT MIN(LINE_NO) FROM TEXTLINE WHERE CATALOGUE_NO = 1 AND GROUP_NO = 3 "
                        "AND SECTION_NO = 1)");
    }
};

TEST_F(ReferencePrinting, AReferenceAndTheFirstLessThanOneArePrintedAsTheRulesSay)
{
    chooseVehicle();
    ASSERT_EQ(print(2, "3/1", "3/1"), "");
    const std::string text = pdfText();
    EXPECT_NE(text.find(vantor::formatText(LoadString(1387), {"5", 12})), std::string::npos) << text;
    EXPECT_NE(text.find("\xC3\x98"
                        "1, <1, 3"),
              std::string::npos)
        << text;
}

// --- The second edition ---

class SecondEditionPrinting : public Printing {
protected:
    const char* program() const override { return "YRN.EXE"; }
    void showAccessoriesSection()
    {
        SectionShot shot;
        shot.vehicle = "ACCE./1998"; // the second edition's catalogue 5
        shot.section = "5/1";
        ASSERT_EQ(ShowSection(*app, shot), "");
    }
    // File Print with the print dialog's price check box as given and the price texts typed into
    // their dialog, which is left with Cancel (it keeps the texts as OK does).
    void printWithPrices(bool prices, const std::array<std::string, 3>& texts, bool chooseFirstFont = false)
    {
        fs::remove(layoutFile);
        TemplateDialog::SetModalHook([&](TemplateDialog& dialog) {
            const ControlMap& c = dialog.controls();
            if (dynamic_cast<CKVOPrintDialog*>(&dialog)) {
                if (prices)
                    c.itemAs<QAbstractButton>(kPrintPriceCheck)->click();
                c.itemAs<QAbstractButton>(IDOK)->click();
                return IDOK;
            }
            ++priceDialogs;
            const int edits[] = {kPriceEdit1, kPriceEdit2, kPriceEdit3};
            EXPECT_EQ(dialog.windowTitle().toStdString(), LoadString(1447));
            for (int i = 0; i < 3; ++i) {
                auto* edit = c.item(edits[i]);
                if (auto* plain = qobject_cast<QPlainTextEdit*>(edit))
                    plain->setPlainText(QString::fromStdString(texts[static_cast<std::size_t>(i)]));
                else if (auto* line = qobject_cast<QLineEdit*>(edit))
                    line->setText(QString::fromStdString(texts[static_cast<std::size_t>(i)]));
            }
            if (chooseFirstFont)
                c.itemAs<QAbstractButton>(kPriceFontButton1)->click();
            c.itemAs<QAbstractButton>(IDCANCEL)->click();
            return IDCANCEL;
        });
        const auto printers = std::make_shared<vantor::qtui::PdfFilePrinterService>(pdf);
        const auto previous = vantor::qtui::setPrinterService(printers);
        view->OnFilePrint(CPartsView::PrintMode::Dialog);
        vantor::qtui::setPrinterService(previous);
        TemplateDialog::SetModalHook(nullptr);
    }
    int priceDialogs = 0;
};

TEST_F(SecondEditionPrinting, TheLogoHeadingsAndPictureShareTheFirstPage)
{
    showAccessoriesSection();
    printWithPrices(false, {});
    const auto lines = layout();
    ASSERT_GE(pageCount(lines), 1u);
    // The logo: right edge 2264 - 2048 / 12 = 2094, width (2094 - 216) * 2 / 7 = 536.
    const auto logo = named(lines, "logo", 1);
    ASSERT_EQ(logo.size(), 1u);
    EXPECT_NEAR(logo[0].right, 2094, 1);
    EXPECT_NEAR(logo[0].left, 1558, 1);
    EXPECT_EQ(logo[0].top, kTop);
    EXPECT_GT(logo[0].bottom, logo[0].top);
    EXPECT_TRUE(named(lines, "dealer").empty());
    // The picture fills the top third of the height between its top and the page's bottom.
    const auto picture = named(lines, "picture", 1);
    ASSERT_EQ(picture.size(), 1u);
    EXPECT_GE(picture[0].top, logo[0].bottom);
    EXPECT_NEAR(picture[0].bottom - picture[0].top, (named(lines, "page", 1)[0].bottom - picture[0].top) / 3, 1);
    // Headings on every page, the first page too, and the lines below the picture on page 1.
    for (unsigned p = 1; p <= pageCount(lines); ++p)
        EXPECT_EQ(named(lines, "heading:1367", p).size(), 1u) << p;
    const auto first = named(lines, "item:0", 1);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_GT(first[0].top, picture[0].bottom);
    EXPECT_NE(pdfText(1).find(LoadString(1393)), std::string::npos);
}

TEST_F(SecondEditionPrinting, PriceTextsReplaceTheFirstPartAndEndTheJob)
{
    showAccessoriesSection();
    printWithPrices(true, {"Total 100", "VAT 19", "Sum 119"});
    EXPECT_EQ(priceDialogs, 1);
    const auto lines = layout();
    EXPECT_EQ(pageCount(lines), 1u);
    std::array<int, 3> heights{};
    for (int i = 0; i < 3; ++i) {
        const auto price = named(lines, "price:" + std::to_string(i + 1), 1);
        ASSERT_EQ(price.size(), 1u) << i;
        EXPECT_EQ(price[0].left, kLeft);
        heights[static_cast<std::size_t>(i)] = price[0].bottom - price[0].top;
        if (i > 0) {
            EXPECT_EQ(price[0].top, named(lines, "price:" + std::to_string(i), 1)[0].bottom);
        }
    }
    // 36, 28 and 28 points.
    EXPECT_NEAR(double(heights[0]) / heights[1], 36.0 / 28.0, 0.1);
    EXPECT_EQ(heights[1], heights[2]);
    const std::string text = pdfText();
    for (const char* typed : {"Total 100", "VAT 19", "Sum 119"})
        EXPECT_NE(text.find(typed), std::string::npos) << typed << "\n" << text;
}

TEST_F(SecondEditionPrinting, APreviewNeverAsksForPriceTexts)
{
    showAccessoriesSection();
    auto printers = std::make_shared<vantor::qtui::FakePrinterService>(vantor::testing::prefix() / "jobs");
    const auto previous = vantor::qtui::setPrinterService(printers);
    TemplateDialog::SetModalHook([&](TemplateDialog&) {
        ++priceDialogs;
        return IDOK;
    });
    view->commands()->run(ID_FILE_PRINT_PREVIEW);
    vantor::qtui::setPrinterService(previous);
    EXPECT_EQ(priceDialogs, 0);
    ASSERT_EQ(printers->jobs().size(), 1u);
    EXPECT_TRUE(named(layout(), "price:1").empty());
}

TEST_F(SecondEditionPrinting, AFontChosenForThePriceTextIsPrintedAtThePrintersResolution)
{
    showAccessoriesSection();
    // The dialog offers price font 1 at its size in points (36) and takes 48.
    dialogs->answer("font", std::string("Arial,48"));
    printWithPrices(true, {"Total 100", "VAT 19", "Sum 119"}, true);
    const auto records = dialogs->records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].detail, "Arial,36");
    const auto lines = layout();
    const auto first = named(lines, "price:1", 1), second = named(lines, "price:2", 1);
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_NEAR(double(first[0].bottom - first[0].top) / (second[0].bottom - second[0].top), 48.0 / 28.0, 0.12);
    ResetPriceFonts();
}

// --- Bad input ---

// A printer that takes no page after its first: a printer failing in the middle of a job.
class FailingPrinter : public QPrinter {
public:
    using QPrinter::QPrinter;
    bool newPage() override { return false; }
};

class FailingPrinterService : public vantor::qtui::PrinterService {
public:
    explicit FailingPrinterService(fs::path file) : m_file(std::move(file)) {}
    bool hasDefaultPrinter() override { return true; }
    vantor::qtui::PrintOutcome print(const vantor::qtui::PrintJob& job) override
    {
        FailingPrinter printer(QPrinter::HighResolution);
        vantor::qtui::PdfFilePrinterService::setUp(printer, 300);
        printer.setOutputFileName(QString::fromStdString(m_file.string()));
        return vantor::qtui::renderJob(job, printer);
    }
    vantor::qtui::PrintOutcome preview(const vantor::qtui::PrintJob& job) override { return print(job); }

private:
    fs::path m_file;
};

TEST_F(Printing, APrinterFailingInTheMiddleEndsTheJobWithAMessageAndPrintingGoesOn)
{
    showSection("5/1");
    const auto failing = std::make_shared<FailingPrinterService>(vantor::testing::prefix() / "failed.pdf");
    const auto previous = vantor::qtui::setPrinterService(failing);
    messages->answer(vantor::messages::Answer::Ok);
    fs::remove(layoutFile);
    view->commands()->run(ID_FILE_PRINT_DIRECT);
    vantor::qtui::setPrinterService(previous);
    ASSERT_EQ(messages->boxTexts().size(), 1u);
    // The job stopped after its first page.
    EXPECT_EQ(pageCount(layout("dry")), 2u);
    EXPECT_EQ(pageCount(layout()), 1u);
    // The next job prints as usual.
    ASSERT_EQ(print(0), "");
    EXPECT_GE(pageCount(layout()), 2u);
    EXPECT_EQ(messages->boxTexts().size(), 1u);
}

class LongSectionPrinting : public Printing {
protected:
    void beforeStart() override
    {
        // Section 5/1 of the first catalogue copied 202 times over (over 5,000 lines pass the vehicle
        // filter), with a description of 2,000 characters for its first line and its heading.
        changeCatalogue(
            "CREATE TEMP TABLE one AS SELECT * FROM TEXTLINE WHERE CATALOGUE_NO = 1 AND GROUP_NO = 5 AND SECTION_NO = "
            "1;"
            "INSERT INTO TEXTLINE WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < 201) "
            "SELECT CATALOGUE_NO, GROUP_NO, SECTION_NO, LINE_NO + k * 100, POSITION, PART_NO, QUANTITY, DOTS, "
            "DESCRIPTION_NO, NOTES, REFERENCE_GROUP, REFERENCE_SECTION, GEARBOX, BODY_STYLE, LHD_RHD, MARKET_CODE, "
            "ENGINE_TYPE, FORMAT, CHASSIS_NUMBER, MARK_NEW_ARTICLE, UNIQUE_LINE_ID, MODEL FROM one, n;"
            "INSERT INTO DESCR SELECT 999999, 2, substr(t, 1, 2000), 1 FROM (WITH RECURSIVE w(i, t) AS (SELECT 1, "
            "'Brake ' UNION ALL SELECT i + 1, t || 'Brake ' FROM w WHERE i < 334) SELECT t FROM w WHERE i = 334);"
            "UPDATE TEXTLINE SET DESCRIPTION_NO = 999999 WHERE CATALOGUE_NO = 1 AND GROUP_NO = 5 AND SECTION_NO = 1 "
            "AND LINE_NO = (SELECT MIN(LINE_NO) FROM one);"
            "UPDATE SECTION SET HEADING_1_NO = 999999 WHERE CATALOGUE_NO = 1 AND GROUP_NO = 5 AND SECTION_NO = 1;");
        // A face that no machine has: the printout falls back to another.
        const fs::path bundle = sample.appDir / "KVO_ENG.json";
        std::ifstream in(bundle);
        std::stringstream read;
        read << in.rdbuf();
        std::string text = read.str();
        const std::string face = "\"1345\": \"Arial\"";
        const std::size_t at = text.find(face);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, face.size(), "\"1345\": \"No Such Face 9\"");
        std::ofstream(bundle, std::ios::trunc) << text;
    }
};

TEST_F(LongSectionPrinting, FiveThousandLinesLongTextsAndAMissingFacePrintWithinThePages)
{
    showSection("5/1");
    const int rows = view->illustrationPage()->PartList()->Model().rowCount();
    ASSERT_GE(rows, 5000);
    ASSERT_EQ(print(2), "");
    const auto dry = layout("dry"), real = layout("print");
    EXPECT_GT(pageCount(real), 100u);
    EXPECT_EQ(pageCount(dry), pageCount(real));
    checkPageBreaks(real);
    checkItemsInOrder(real, rows);
    // The long description wraps inside its column: the first line is many lines high, taller than
    // the room a whole page gives the list (from below the rule to the page number). It starts
    // below the section's note on the first page and goes on at the top of the second.
    const auto first = named(real, "item:0");
    ASSERT_EQ(first.size(), 2u);
    const auto note = named(real, "note", 1);
    ASSERT_EQ(note.size(), 1u);
    EXPECT_EQ(first[0].page, 1u);
    EXPECT_GT(first[0].top, note[0].bottom);
    EXPECT_EQ(first[1].page, 2u);
    EXPECT_GT(first[0].bottom - first[0].top + first[1].bottom - first[1].top,
              named(real, "pagenum", 2).at(0).bottom - named(real, "rule", 2).at(0).bottom);
    // The long title is cut at a quarter of the page, leaving the page to the lines; its last line
    // printed ends in "…".
    for (const LayoutLine& title : named(real, "title"))
        EXPECT_LE(title.bottom - title.top, (kBottom - kTop) / 4) << "page " << title.page;
    const auto title = named(real, "title", 1);
    ASSERT_EQ(title.size(), 1u);
    std::vector<PdfWord> inTitle;
    for (const PdfWord& w : pdfWords(1))
        if (w.right <= toPoints(title[0].right) + 0.5 && w.bottom <= toPoints(title[0].bottom) + 0.5)
            inTitle.push_back(w);
    ASSERT_FALSE(inTitle.empty());
    const PdfWord last = *std::max_element(inTitle.begin(), inTitle.end(), [](const PdfWord& a, const PdfWord& b) {
        return std::tie(a.top, a.left) < std::tie(b.top, b.left);
    });
    EXPECT_EQ(last.text.substr(last.text.size() - 3), "\xE2\x80\xA6") << last.text;
    EXPECT_TRUE(messages->boxTexts().empty());
}

// Section notes of no line (the note removed), one line and 4,000 lines (some 70 pages of note)
// before the section's part lines.
TEST_F(Printing, NotesOfNoLineOneLineAndThousandsOfLinesPrintWhole)
{
    struct Case {
        int lines;
        unsigned linesPage; // the page the first part line is on; 0: after the note's last
    };
    for (const Case c : {Case{0, 1}, Case{1, 1}, Case{4000, 0}}) {
        SCOPED_TRACE(std::to_string(c.lines) + " lines");
        storeSectionNote(noteOfLines(c.lines));
        showSection("5/1");
        ASSERT_EQ(print(2), "");
        const auto lines = layout();
        if (c.lines == 0) {
            EXPECT_TRUE(named(lines, "note").empty());
        } else {
            checkNotePrintedWhole(c.lines, {"item:0"});
            checkTextBoxes();
        }
        checkPageBreaks(lines);
        if (c.linesPage > 0) {
            ASSERT_FALSE(named(lines, "item:0").empty());
            EXPECT_EQ(named(lines, "item:0")[0].page, c.linesPage);
        }
        // Every note line stays above the page number.
        for (const LayoutLine& note : named(lines, "note")) {
            const auto number = named(lines, "pagenum", note.page);
            EXPECT_LE(note.bottom, number.empty() ? kBottom : number[0].bottom) << "page " << note.page;
        }
        EXPECT_EQ(pageCount(layout("dry")), pageCount(lines));
    }
}

// A section note of 20 lines, and a dealer's note of 45 lines on the first part: the part's line no
// longer fits below the note, but a page of its own holds it whole. The first page holds the note
// and no column headings; the second begins with the headings and the whole line.
TEST_F(Printing, ALineThatDoesNotFitBelowTheSectionNoteTakesTheHeadingsToTheNextPage)
{
    storeSectionNote(noteOfLines(20));
    storeDealerNote("9746686", numberedLines("Dealer line", 45));
    showSection("5/1");
    ASSERT_EQ(print(2), "");
    checkNumberedLinesOnce("Note line", 20);
    checkNumberedLinesOnce("Dealer line", 45);
    checkTextBoxes();
    for (const std::string pass : {"dry", "print"}) {
        SCOPED_TRACE(pass);
        const auto lines = layout(pass);
        EXPECT_EQ(named(lines, "note", 1).size(), 1u);
        // The headings stand over the rule (the dry run lays out the rule only).
        EXPECT_TRUE(named(lines, "rule", 1).empty());
        const auto first = named(lines, "item:0");
        ASSERT_EQ(first.size(), 1u);
        EXPECT_EQ(first[0].page, 2u);
        EXPECT_EQ(named(lines, "rule", 2).size(), 1u);
        checkPageBreaks(lines);
        checkItemsInOrder(lines, view->illustrationPage()->PartList()->Model().rowCount());
    }
    EXPECT_TRUE(named(layout(), "heading:1368", 1).empty());
    EXPECT_EQ(named(layout(), "heading:1368", 2).size(), 1u);
}

// Texts of the scripts the catalogue's languages write in, with and without blanks between words,
// each repeated to some 350 characters.
struct ScriptText {
    const char* name;
    const char* text;
    bool ownScript; // no letter of it is Latin
};
const ScriptText kScriptTexts[] = {
    {"Japanese", "今日は良い天気ですね。明日も晴れるでしょう。私たちは部品の番号を確かめました。", true},
    {"Japanese with blanks", "部品 番号 を 確認 して ください。 ", true},
    {"Chinese", "我们今天去公园散步吧，天气很好。明天也会是晴天。请检查零件号码。", true},
    {"Traditional Chinese", "我們今天去公園散步吧，天氣很好。請檢查零件號碼。", true},
    {"Thai", "สวัสดีครับวันนี้อากาศดีมากเราจะไปเที่ยวทะเลกัน", true},
    {"Thai with blanks", "สวัสดีครับ วันนี้อากาศดี มาก ", true},
    {"German", "Die Bremsscheibe vorn links wird mit neuen Schrauben und dem Radlager gewechselt. ", false},
    {"German without blanks", "Bremsscheibe/Bremsbelag-Satz/Radlager-Lagerschale/Zylinderkopf-Dichtung/", false},
    {"English", "The front left brake disc is changed with new screws and the wheel bearing. ", false},
    {"English without blanks", "brake-disc/brake-pad/wheel-bearing/cylinder-head/", false},
};

std::string repeatedTo(const char* text, std::size_t characters)
{
    const QString once = QString::fromUtf8(text);
    std::string out;
    for (qsizetype n = 0; n < static_cast<qsizetype>(characters); n += once.size())
        out += text;
    return out;
}

// A section note, the dealer's address and a dealer's note of each script print every character
// once: lines break where the language allows, not only at blanks, and no text is shortened.
TEST_F(Printing, NotesAndTheDealerBlockOfEveryScriptPrintEveryCharacterOnce)
{
    for (const ScriptText& script : kScriptTexts) {
        SCOPED_TRACE(script.name);
        const std::string note = repeatedTo(script.text, 350);
        storeSectionNote(note);
        storeDealerNote("9746686", note);
        setDealer("Autohaus Beispiel", script.text, "", "");
        showSection("5/1");
        ASSERT_EQ(print(2), "");
        const auto lines = layout();
        const std::string expected = withoutBlanks(note);
        // The note's caption, then the note.
        const std::string printedNote = textWithin(named(lines, "note"));
        EXPECT_TRUE(printedNote.size() >= expected.size() &&
                    printedNote.compare(printedNote.size() - expected.size(), expected.size(), expected) == 0)
            << printedNote;
        const std::string dealer = textWithin(named(lines, "dealer", 1));
        EXPECT_NE(dealer.find(withoutBlanks(script.text)), std::string::npos) << dealer;
        if (script.ownScript) {
            // The dealer's note below the first part's description: its words of the script.
            std::string printed;
            const auto items = named(lines, "item:0");
            for (const PdfWord& w : pdfWords())
                if (static_cast<unsigned char>(w.text[0]) >= 0x80 &&
                    std::any_of(items.begin(), items.end(), [&](const LayoutLine& l) { return wordWithin(w, l); }))
                    printed += w.text;
            EXPECT_EQ(printed, expected);
        }
        EXPECT_EQ(pdfText().find("\xE2\x80\xA6"), std::string::npos) << "a text was shortened";
        checkTextBoxes();
    }
}

// Group 7's name in Japanese and in Thai, without blanks and wider than the heading's place.
class ScriptHeadingPrinting : public Printing {
protected:
    static std::string groupName(int group)
    {
        return repeatedTo(group == 7 ? kScriptTexts[0].text : kScriptTexts[4].text, 70);
    }
    void beforeStart() override
    {
        for (const int group : {7, 5})
            changeCatalogue("UPDATE DESCR SET DESCRIPTION_TEXT = '" + groupName(group) +
                            "' WHERE DESCRIPTION_NO = (SELECT DESCRIPTION_NO FROM CATALOGUE_GROUP WHERE CATALOGUE_NO "
                            "= 1 AND GROUP_NO = " +
                            std::to_string(group) + ");");
    }
};

// The section's heading runs on over the lines of its place where the language allows, whole.
TEST_F(ScriptHeadingPrinting, AHeadingWithoutBlanksBreaksWhereItsLanguageAllows)
{
    for (const int group : {7, 5}) {
        SCOPED_TRACE(group);
        showSection(std::to_string(group) + "/1");
        ASSERT_EQ(print(2), "");
        const auto title = named(layout(), "title", 1);
        ASSERT_EQ(title.size(), 1u);
        // The kind title stands on the heading's first line.
        const std::string printed = textWithin(title, named(layout(), "kindtitle", 1));
        const std::string name = withoutBlanks(groupName(group));
        const std::size_t at = printed.find(name);
        ASSERT_NE(at, std::string::npos) << printed;
        EXPECT_EQ(printed.find(name, at + 1), std::string::npos) << printed;
        EXPECT_EQ(printed.find("\xE2\x80\xA6"), std::string::npos) << printed;
        checkTextBoxes();
    }
}

// A model name and a group name each one word wider than the heading's whole place, with the
// sample's dealer block beside it.
class LongHeadingPrinting : public Printing {
protected:
    void beforeStart() override
    {
        changeCatalogue("UPDATE CATALOGUE_MODEL SET TYPE_OF_CAR = 'Arvo' || printf('%.90c', 'o') WHERE MODEL_NO = 1;"
                        "UPDATE DESCR SET DESCRIPTION_TEXT = 'Radaufhaengungsunddaempfungssystemsbestandteileund"
                        "zubehoerteilesammlungfuerallemodelle und Raeder' WHERE DESCRIPTION_NO = (SELECT "
                        "DESCRIPTION_NO FROM CATALOGUE_GROUP WHERE CATALOGUE_NO = 1 AND GROUP_NO = 7);");
    }
};

TEST_F(LongHeadingPrinting, AWordTooWideForTheHeadingIsShortenedWithAnEllipsis)
{
    setDealer("Autohaus Beispiel", "Hauptstrasse 1, 12345 Musterstadt", "+49 30 1234567", "+49 30 1234568");
    SectionShot shot;
    shot.vehicle = "Arvo/1988";
    shot.section = "7/1";
    ASSERT_EQ(ShowSection(*app, shot), "");
    ASSERT_EQ(print(2), "");
    checkTextBoxes();
    const auto words = pdfWords(1);
    auto wordBeginning = [&](const std::string& start) {
        return std::find_if(words.begin(), words.end(), [&](const PdfWord& w) { return w.text.rfind(start, 0) == 0; });
    };
    // Each long word keeps its beginning and ends in "…" inside the heading's place, a blank's
    // width (at least 10 pixels at 300 dpi) before the dealer block.
    const auto dealer = named(layout(), "dealer", 1);
    ASSERT_EQ(dealer.size(), 1u);
    for (const std::string start : {"Arvooooo", "Radaufhaengungsunddaempfungs"}) {
        const auto word = wordBeginning(start);
        ASSERT_NE(word, words.end()) << start << "\n" << pdfText(1);
        EXPECT_EQ(word->text.substr(word->text.size() - 3), "\xE2\x80\xA6") << word->text;
        EXPECT_LT(word->right, toPoints(dealer[0].left - 10)) << word->text;
    }
    // The rest of the heading follows on its lines, and the header's other texts stand whole.
    for (const std::string whole : {"1988", "Raeder", "Parts", "catalogue", "Autohaus", "Hauptstrasse"})
        EXPECT_NE(wordBeginning(whole), words.end()) << whole << "\n" << pdfText(1);
}

// --- kvoshot ---

class WidePartNumberPrinting : public Printing {
protected:
    void beforeStart() override
    {
        // The first part of section 5/1 gets a part number of nine digits, the longest the sample
        // holds ("998 877 665" as printed).
        changeCatalogue("CREATE TEMP TABLE first_part AS SELECT PART_NO AS p FROM TEXTLINE WHERE CATALOGUE_NO = 1 AND "
                        "GROUP_NO = 5 AND SECTION_NO = 1 AND PART_NO <> '' ORDER BY LINE_NO LIMIT 1;"
                        "UPDATE PARTNO SET PART_NO = '998877665' WHERE PART_NO = (SELECT p FROM first_part);"
                        "UPDATE TEXTLINE SET PART_NO = '998877665' WHERE PART_NO = (SELECT p FROM first_part);");
    }
};

TEST_F(WidePartNumberPrinting, NoColumnRunsIntoTheNextAndTheHeadingsKeepTheirSpace)
{
    showSection("5/1");
    ASSERT_EQ(print(2), "");
    const auto lines = pdfLines(1);
    ASSERT_FALSE(lines.empty());
    auto lineHolding = [&](const std::vector<std::string>& texts) -> const std::vector<PdfWord>* {
        for (const auto& line : lines) {
            std::size_t found = 0;
            for (const std::string& text : texts)
                found += std::count_if(line.begin(), line.end(), [&](const PdfWord& w) { return w.text == text; });
            if (found == texts.size())
                return &line;
        }
        return nullptr;
    };
    // The headings are words of their own: "Part number" ends before "Description" begins.
    const auto* headings = lineHolding({"Pos.", "Part", "number", "Description", "Usage", "Qty"});
    ASSERT_NE(headings, nullptr) << pdfText(1);
    // The nine-digit part number stands apart from the description that follows it.
    const auto* wide = lineHolding({"998", "877", "665"});
    ASSERT_NE(wide, nullptr) << pdfText(1);
    const auto last = std::find_if(wide->begin(), wide->end(), [](const PdfWord& w) { return w.text == "665"; });
    ASSERT_TRUE(last != wide->end() && last + 1 != wide->end());
    EXPECT_GT((last + 1)->left, last->right);
    // No two words of a printed line overlap.
    for (const auto& line : lines)
        for (std::size_t i = 1; i < line.size(); ++i)
            EXPECT_LE(line[i - 1].right, line[i].left + 0.01) << line[i - 1].text << " / " << line[i].text;
    // The column headings keep a gap below the section's title above them.
    const auto layoutLines = layout();
    const auto title = named(layoutLines, "title", 1);
    const auto heading = named(layoutLines, "heading:1367", 1);
    ASSERT_EQ(title.size(), 1u);
    ASSERT_EQ(heading.size(), 1u);
    EXPECT_GT(heading[0].top, title[0].bottom);
    // The heading columns lie one after the other, each at its fixed place where the texts fit.
    const auto left = [&](const char* element) { return named(layoutLines, element, 1).at(0).left; };
    const auto right = [&](const char* element) { return named(layoutLines, element, 1).at(0).right; };
    EXPECT_EQ(left("heading:1377"), kLeft);
    EXPECT_NEAR(left("heading:1367"), 461, 1);
    EXPECT_GT(left("heading:1368"), right("heading:1367"));
    EXPECT_GE(left("heading:1368"), 707);
    EXPECT_NEAR(left("heading:1369"), 1547, 1);
    EXPECT_NEAR(left("heading:1378"), 2161, 1);
}

// The small sample, and the controls kvoshot's catalogue makes registered in the test's prefix.
void installSampleForKvoshot()
{
    vantor::testing::installSmallSample();
    const fs::path bin = vantor::testing::buildDir() / "bin";
    for (const char* file : {"Lumen.OCX", "VIN.OCX", "MSMASK32.OCX", "Tesmark.OCX"})
        ASSERT_EQ(vantor::testing::runProgram(vantor::testing::program("regsvr32"), {"/s", (bin / file).string()}).exit,
                  0);
}

TEST(KvoshotPrint, WritesTheRangeTheCommandLineNamesIntoThePdf)
{
    installSampleForKvoshot();
    if (HasFatalFailure())
        return;
    const fs::path pdf = vantor::testing::prefix() / "range.pdf";
    const fs::path log = vantor::testing::prefix() / "range.tsv";
    const auto run = vantor::testing::runProgram(vantor::testing::program("kvoshot"),
                                                 {"--vehicle", "Arvo/1988", "--print", "sections", "--from", "5/1",
                                                  "--to", "5/3", "--kind", "1", "-o", pdf.string()},
                                                 {"KVO_PRINT_LAYOUT=" + log.string()});
    ASSERT_EQ(run.exit, 0) << run.err;
    EXPECT_NE(run.out.find(pdf.string() + "\tprintout"), std::string::npos) << run.out;
    // Picture only: one page per section, each with its picture.
    const auto lines = readLayout(log);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const LayoutLine& l) { return l.element == "picture"; }), 6);
    const auto info = vantor::testing::runProgram("/usr/bin/pdfinfo", {pdf.string()});
    EXPECT_TRUE(std::regex_search(info.out, std::regex("Pages: +3\\n"))) << info.out;
    // Nothing to write to, or a section the index does not hold.
    EXPECT_EQ(vantor::testing::runProgram(vantor::testing::program("kvoshot"),
                                          {"--vehicle", "Arvo/1988", "--print", "sections"})
                  .exit,
              2);
    EXPECT_NE(vantor::testing::runProgram(
                  vantor::testing::program("kvoshot"),
                  {"--vehicle", "Arvo/1988", "--print", "sections", "--from", "5/9", "-o", pdf.string()})
                  .exit,
              0);
}

// kvoshot's printouts of a section note and of a dealer's note of 200 lines each: the notes printout
// of the administration page and the part lines of the section print every line once, in order,
// going on across pages.
TEST(KvoshotPrint, NotesOfTwoHundredLinesPrintWhole)
{
    installSampleForKvoshot();
    if (HasFatalFailure())
        return;
    const auto numbered = [](const char* label, int i) {
        char line[64];
        std::snprintf(line, sizeof line, "%s %04d keeps its place", label, i);
        return std::string(line);
    };
    std::string sectionNote, dealerNote;
    for (int i = 1; i <= 200; ++i) {
        sectionNote += (i > 1 ? "\n" : "") + numbered("Note line", i);
        dealerNote += (i > 1 ? "\n" : "") + numbered("Dealer line", i);
    }
    {
        sqlite3* db = nullptr;
        const fs::path notes = vantor::testing::prefix() / "drive_c" / "TOVI" / "KVO" / "NOTES" / "KVONOTES.MDB";
        ASSERT_EQ(sqlite3_open(notes.c_str(), &db), SQLITE_OK);
        // In place of the sample's notes of the section and the part.
        ASSERT_EQ(sqlite3_exec(db,
                               "DELETE FROM SECTION_NOTES WHERE CATALOGUE_NO = 1 AND GROUP_NO = 5 AND SECTION_NO = 1;"
                               "DELETE FROM USER_NOTES WHERE CATALOGUE_NO = 1 AND PART_NO = '9746686';",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_stmt* insert = nullptr;
        for (const auto& [sql, text] :
             {std::pair{"INSERT INTO SECTION_NOTES VALUES(1, 5, 1, '2024-01-01 00:00:00', ?)", sectionNote},
              std::pair{"INSERT INTO USER_NOTES VALUES(1, 5, 1, '9746686', '2024-01-01 00:00:00', ?)", dealerNote}}) {
            ASSERT_EQ(sqlite3_prepare_v2(db, sql, -1, &insert, nullptr), SQLITE_OK);
            sqlite3_bind_text(insert, 1, text.c_str(), -1, SQLITE_TRANSIENT);
            EXPECT_EQ(sqlite3_step(insert), SQLITE_DONE);
            sqlite3_finalize(insert);
        }
        sqlite3_close(db);
    }
    const fs::path pdf = vantor::testing::prefix() / "notes.pdf";
    struct Case {
        std::vector<std::string> args;
        const char* label;
    };
    const Case cases[] = {
        {{"--vehicle", "Arvo/1988", "--group", "5", "--admin", "2000-01-01", "--print", "notes"}, "Note line"},
        {{"--vehicle", "Arvo/1988", "--section", "5/1", "--print", "section", "--kind", "2"}, "Dealer line"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        SCOPED_TRACE(args[args.size() - 1]);
        args.insert(args.end(), {"-o", pdf.string()});
        const auto run = vantor::testing::runProgram(vantor::testing::program("kvoshot"), args);
        ASSERT_EQ(run.exit, 0) << run.err;
        const std::string text = vantor::testing::runProgram("/usr/bin/pdftotext", {pdf.string(), "-"}).out;
        std::size_t at = 0;
        for (int i = 1; i <= 200; ++i) {
            const std::string line = numbered(c.label, i);
            const std::size_t found = text.find(line, at);
            ASSERT_NE(found, std::string::npos) << line << " (in order)";
            EXPECT_EQ(text.find(line, found + 1), std::string::npos) << line << " printed twice";
            at = found + line.size();
        }
    }
}

// The window prints the sections of the group chosen on the content page; kvoshot's --group chooses it
// as the user does, on the content page whether or not the page is named. Arvo 1988's group 5
// (Brakes) lists sections 1 (1986-1990), 2 (1987-1992) and 3 (1985-1992): one page each.
TEST(KvoshotPrint, AGroupChosenOnTheContentPagePrintsOnlyItsSections)
{
    installSampleForKvoshot();
    if (HasFatalFailure())
        return;
    const fs::path pdf = vantor::testing::prefix() / "group.pdf";
    for (const std::vector<std::string>& page : {std::vector<std::string>{"--page", "content"}, {}}) {
        SCOPED_TRACE(page.empty() ? "no page named" : "the content page");
        std::vector<std::string> args{"--vehicle", "Arvo/1988"};
        args.insert(args.end(), page.begin(), page.end());
        args.insert(args.end(), {"--group", "5", "--print", "sections", "--kind", "1", "-o", pdf.string()});
        const auto run = vantor::testing::runProgram(vantor::testing::program("kvoshot"), args);
        ASSERT_EQ(run.exit, 0) << run.err;
        const auto info = vantor::testing::runProgram("/usr/bin/pdfinfo", {pdf.string()});
        EXPECT_TRUE(std::regex_search(info.out, std::regex("Pages: +3\\n"))) << info.out;
        const std::string text = vantor::testing::runProgram("/usr/bin/pdftotext", {"-layout", pdf.string(), "-"}).out;
        std::vector<std::string> sections;
        const std::regex title(R"(/ (\d+) Brakes[^\n]*\n\s*(\d{4}) )");
        for (auto it = std::sregex_iterator(text.begin(), text.end(), title); it != std::sregex_iterator(); ++it)
            sections.push_back((*it)[1].str() + "/" + (*it)[2].str());
        EXPECT_EQ(sections, (std::vector<std::string>{"5/0001", "5/0002", "5/0003"})) << text;
    }
}

// The content page prints the sections of the model whose groups it lists, also one the vehicle
// page does not list: the second edition's accessories catalogue, applied as a hand-over applies
// it. Its group 2 (Engine) holds sections 1 and 2, each printed with its lines over its pages.
TEST(KvoshotPrint, TheAccessoriesGroupOnTheContentPagePrintsItsSections)
{
    installSampleForKvoshot();
    if (HasFatalFailure())
        return;
    const fs::path pdf = vantor::testing::prefix() / "accessories.pdf";
    for (const std::vector<std::string>& page : {std::vector<std::string>{"--page", "content"}, {}}) {
        SCOPED_TRACE(page.empty() ? "no page named" : "the content page");
        std::vector<std::string> args{"--edition", "YRN", "--vehicle", "ACCE./1998"};
        args.insert(args.end(), page.begin(), page.end());
        args.insert(args.end(), {"--group", "2", "--print", "sections", "-o", pdf.string()});
        fs::remove(pdf);
        const auto run = vantor::testing::runProgram(vantor::testing::program("kvoshot"), args);
        ASSERT_EQ(run.exit, 0) << run.err;
        const std::string text = vantor::testing::runProgram("/usr/bin/pdftotext", {"-layout", pdf.string(), "-"}).out;
        // Each page's title names its group and section; a section's later pages repeat it.
        std::vector<std::string> sections;
        const std::regex title(R"((\d+) (\w+) *\n\s*(\d{4}) )");
        for (auto it = std::sregex_iterator(text.begin(), text.end(), title); it != std::sregex_iterator(); ++it) {
            const std::string place = (*it)[1].str() + " " + (*it)[2].str() + "/" + (*it)[3].str();
            if (sections.empty() || sections.back() != place)
                sections.push_back(place);
        }
        EXPECT_EQ(sections, (std::vector<std::string>{"2 Engine/0001", "2 Engine/0002"})) << text;
    }
}

// A group that is not a group number of the chosen model, or a model the vehicle page does not
// list and so cannot offer (the second edition's accessories catalogue), is refused with one line,
// and nothing is written, rather than printing every section of the model or a page of headings.
TEST(KvoshotPrint, AGroupOrVehicleWithoutSectionsToPrintIsRefused)
{
    installSampleForKvoshot();
    if (HasFatalFailure())
        return;
    const fs::path pdf = vantor::testing::prefix() / "refused.pdf";
    struct Case {
        std::vector<std::string> args;
        const char* error;
    };
    const Case cases[] = {
        {{"--vehicle", "Arvo/1988", "--group", "0"}, "kvoshot: no group 0\n"},
        {{"--vehicle", "Arvo/1988", "--group", "-5"}, "kvoshot: no group -5\n"},
        {{"--vehicle", "Arvo/1988", "--group", "Brakes"}, "kvoshot: no group Brakes\n"},
        {{"--vehicle", "Arvo/1988", "--group", "5x"}, "kvoshot: no group 5x\n"},
        {{"--vehicle", "Arvo/1988", "--group", "11"}, "kvoshot: no group 11\n"},
        {{"--edition", "YRN", "--vehicle", "ACCE./1998"}, "kvoshot: the vehicle page offers no section to print\n"},
        {{"--edition", "YRN", "--vehicle", "ACCE./1998", "--group", "11"}, "kvoshot: no group 11\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        SCOPED_TRACE(args.back());
        args.insert(args.end(), {"--print", "sections", "--kind", "1", "-o", pdf.string()});
        fs::remove(pdf);
        const auto run = vantor::testing::runProgram(vantor::testing::program("kvoshot"), args);
        EXPECT_EQ(run.exit, 1);
        EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(pdf));
    }
}

// --group chooses a group on the content or the administration page; anywhere else it would be
// dropped without a word, printing or showing another group than the one asked for, or sought on
// the vehicle page, which lists none: it is refused as a mistaken command line, before anything
// starts.
TEST(KvoshotPrint, AGroupWhereNoPageChoosesOneIsRefused)
{
    const fs::path out = vantor::testing::prefix() / "refused.pdf";
    const std::vector<std::string> cases[] = {
        {"--vehicle", "Arvo/1988", "--section", "5/1", "--print", "section", "--group", "2", "-o", out.string()},
        {"--vehicle", "Arvo/1988", "--group", "2", "--section", "5/1", "-o", out.string()},
        {"--search", "word:Brake", "--group", "5", "--print", "search", "-o", out.string()},
        {"--window", "--group", "5", "-o", out.string()},
        {"--page", "1", "--group", "5", "-o", out.string()},
        {"--vehicle", "Arvo/1988", "--page", "vehicle", "--group", "5", "--print", "sections", "-o", out.string()},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args[2]);
        const auto run = vantor::testing::runProgram(vantor::testing::program("kvoshot"), args);
        EXPECT_EQ(run.exit, 2);
        EXPECT_EQ(run.err.rfind("kvoshot: --group goes with --page content, --print sections or --admin (--section "
                                "names its own group)\nusage: kvoshot ",
                                0),
                  0u)
            << run.err;
        EXPECT_FALSE(fs::exists(out));
    }
}

} // namespace
} // namespace kvo::ui
