// kvoshot's lists on the small sample: --widget draws the part-line list of a section on its own,
// with a part number beginning with "X", the price server's answers from a file, one checked line,
// and the pixels that tell each of them, and the pick and note lists of the same section; the
// pick-list, search and administration pages with their lists filled.
#include "core/pick_list.h"
#include "core/pick_list_file.h"
#include "core/textline.h"
#include "testing/run_program.h"
#include "testing/sample_data.h"
#include "testing/test_prefix.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <sqlite3.h>

namespace fs = std::filesystem;

namespace {

struct Item {
    int line = 0;
    QRect rect;
};

class KvoshotLists : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_sample = vantor::testing::installSmallSample();
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        const auto lumen = vantor::testing::runProgram(
            vantor::testing::program("regsvr32"),
            {"/s", (vantor::testing::buildDir() / "tests" / "RecordingLumen.OCX").string()});
        ASSERT_EQ(lumen.exit, 0) << lumen.err;
    }

    void sql(const std::string& statement)
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(m_sample.catalogueFile.c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, statement.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << statement;
        sqlite3_close(db);
    }
    // The line numbers of section 1/5/1 that the query's first column gives.
    std::set<int> lines(const std::string& query)
    {
        std::set<int> found;
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open(m_sample.catalogueFile.c_str(), &db), SQLITE_OK);
        sqlite3_stmt* statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, query.c_str(), -1, &statement, nullptr), SQLITE_OK) << query;
        while (sqlite3_step(statement) == SQLITE_ROW)
            found.insert(sqlite3_column_int(statement, 0));
        sqlite3_finalize(statement);
        sqlite3_close(db);
        return found;
    }

    // Runs kvoshot; the picture and its items ("item LINE TOP HEIGHT" lines).
    QImage shot(const std::vector<std::string>& args, std::vector<Item>& items)
    {
        const fs::path png = vantor::testing::prefix() / "widget.png";
        std::vector<std::string> all = args;
        all.insert(all.end(), {"-o", png.string()});
        const auto run = vantor::testing::runProgram(vantor::testing::program("kvoshot"), all);
        EXPECT_EQ(run.exit, 0) << run.err;
        std::istringstream out(run.out);
        for (std::string word; out >> word;) {
            if (word != "item")
                continue;
            Item item;
            int top = 0, height = 0;
            out >> item.line >> top >> height;
            item.rect = QRect(0, top, 10000, height);
            items.push_back(item);
        }
        QImage image(QString::fromStdString(png.string()));
        for (Item& item : items)
            item.rect.setWidth(image.width());
        return image.convertToFormat(QImage::Format_RGB32);
    }

    static int count(const QImage& image, const QRect& area, const QColor& colour)
    {
        int n = 0;
        const QRect inside = area.intersected(image.rect());
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            for (int x = inside.left(); x <= inside.right(); ++x)
                n += image.pixelColor(x, y) == colour;
        return n;
    }
    // The lines whose items hold the colour.
    static std::set<int> linesWith(const QImage& image, const std::vector<Item>& items, const QColor& colour)
    {
        std::set<int> found;
        for (const Item& item : items)
            if (count(image, item.rect, colour) > 0)
                found.insert(item.line);
        return found;
    }
    static QRect boundsOf(const QImage& image, const QRect& area, const QColor& colour)
    {
        QRect bounds;
        const QRect inside = area.intersected(image.rect());
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            for (int x = inside.left(); x <= inside.right(); ++x)
                if (image.pixelColor(x, y) == colour)
                    bounds |= QRect(x, y, 1, 1);
        return bounds;
    }
    static bool dark(const QColor& c) { return c.red() < 100 && c.green() < 100 && c.blue() < 100; }

    vantor::testing::SamplePaths m_sample;
};

TEST_F(KvoshotLists, ThePartListShowsPricesNotesTheMarkerAndTheCheckedLineInTheirColours)
{
    // Section 1/5/1 of the sample (the brake discs): line 2's part number gets an "X"; line 1
    // (9746686) and line 6 (5406997) have prices, 7464684 (lines 3 and 29) the answer "0".
    sql("UPDATE TEXTLINE SET PART_NO = 'X' || PART_NO WHERE CATALOGUE_NO = 1 AND GROUP_NO = 5 AND SECTION_NO = 1 "
        "AND LINE_NO = 2");
    const fs::path prices = vantor::testing::prefix() / "prices.txt";
    std::ofstream(prices) << "9746686\t12,50 EUR\n7464684\t0\n5406997\t7,00 EUR\n";
    std::vector<Item> items;
    const QImage image = shot(
        {"--widget", "partlist", "--section", "1/5/1", "--width", "900", "--check", "4", "--prices", prices.string()},
        items);
    ASSERT_FALSE(image.isNull());
    ASSERT_GE(items.size(), 6u);
    std::map<int, QRect> byLine;
    for (const Item& item : items)
        byLine[item.line] = item.rect;
    for (int line : {1, 2, 3, 4, 6})
        ASSERT_TRUE(byLine.count(line)) << "line " << line << " shown";

    // Red: the two prices other than "0", and the checked line's order quantity.
    EXPECT_EQ(linesWith(image, items, QColor(255, 0, 0)), (std::set<int>{1, 4, 6}));
    // The checked line: the order quantity in red on a line of its own below the first, with the
    // label in black before it; its check box lies in the item's first 25 pixels.
    const QRect checked = byLine[4];
    const QRect quantity = boundsOf(image, checked, QColor(255, 0, 0));
    EXPECT_GE(quantity.top(), checked.top() + 18);
    int label = 0;
    for (int y = quantity.top(); y <= quantity.bottom(); ++y)
        for (int x = 100; x < quantity.left(); ++x)
            label += dark(image.pixelColor(x, y));
    EXPECT_GT(label, 0) << "the label before the order quantity";
    int boxBelow = 0, boxAbove = 0;
    for (int y = checked.top(); y <= checked.bottom(); ++y)
        for (int x = 1; x < 16; ++x)
            (y < checked.top() + 25 ? boxAbove : boxBelow) += dark(image.pixelColor(x, y));
    EXPECT_GT(boxAbove, 0) << "the check mark";
    EXPECT_EQ(boxBelow, 0) << "nothing of the box below the item's first 25 pixels";

    // The green marker on the "X" line only.
    EXPECT_EQ(linesWith(image, items, QColor(0, 192, 0)), (std::set<int>{2}));

    // Navy note text on exactly the shown lines with notes: footnotes or serial-number ranges.
    const std::string where = " WHERE CATALOGUE_NO = 1 AND GROUP_NO = 5 AND SECTION_NO = 1";
    std::set<int> noted = lines("SELECT LINE_NO FROM TEXTLINE_FOOTNOTE" + where +
                                " UNION SELECT LINE_NO FROM TEXTLINE_SERIAL_NUMBER" + where);
    std::set<int> shownNoted;
    for (int line : noted)
        if (byLine.count(line))
            shownNoted.insert(line);
    ASSERT_FALSE(shownNoted.empty()) << "the sample's section has a line with notes";
    EXPECT_EQ(linesWith(image, items, QColor(0, 0, 128)), shownNoted);

    // The items follow each other without gaps, and nothing is drawn below the last.
    for (std::size_t i = 1; i < items.size(); ++i)
        EXPECT_EQ(items[i].rect.top(), items[i - 1].rect.bottom() + 1) << "item " << i;
    int below = 0;
    for (int y = items.back().rect.bottom() + 1; y < image.height() - 2; ++y)
        for (int x = 2; x < image.width() - 2; ++x)
            below += dark(image.pixelColor(x, y));
    EXPECT_EQ(below, 0);
}

TEST_F(KvoshotLists, ThePickAndNoteListsOfASection)
{
    const fs::path prices = vantor::testing::prefix() / "prices.txt";
    std::ofstream(prices) << "9746686\t12,50 EUR\n";
    std::vector<Item> picks;
    const QImage pickImage = shot({"--widget", "picklist", "--section", "1/5/1", "--prices", prices.string()}, picks);
    ASSERT_FALSE(pickImage.isNull());
    ASSERT_FALSE(picks.empty());
    for (const Item& item : picks)
        EXPECT_EQ(item.rect.height(), 25) << "line " << item.line;
    EXPECT_EQ(linesWith(pickImage, picks, QColor(255, 0, 0)), (std::set<int>{1})) << "the price in red";
    // Entries without supplementary description show the placeholder in grey.
    EXPECT_FALSE(linesWith(pickImage, picks, QColor(128, 128, 128)).empty());

    std::vector<Item> notes;
    const QImage noteImage = shot({"--widget", "notes", "--section", "1/5/1"}, notes);
    ASSERT_FALSE(noteImage.isNull());
    ASSERT_FALSE(notes.empty()) << "the sample's notes database has notes on section 1/5/1";
    for (const Item& item : notes)
        EXPECT_GE(item.rect.height(), 27);

    const auto bad =
        vantor::testing::runProgram(vantor::testing::program("kvoshot"), {"--widget", "partlist", "--section", "1/5"});
    EXPECT_NE(bad.exit, 0);
    EXPECT_NE(bad.err.find("CATALOGUE/GROUP/SECTION"), std::string::npos) << bad.err;
}

TEST_F(KvoshotLists, ThePickListSearchAndAdministrationPagesWithTheirListsFilled)
{
    // A pick list of three lines of section 1/5/1.
    kvo::CKVOPickList pickList;
    const char* partNumbers[] = {"9746686", "7464684", "6426472"};
    const int lineNumbers[] = {1, 3, 5};
    for (int i = 0; i < 3; ++i) {
        kvo::CKVOTextline line;
        line.m_catalogue = 1;
        line.m_group = 5;
        line.m_groupName = "5";
        line.m_section = 1;
        line.m_lineNo = static_cast<std::int16_t>(lineNumbers[i]);
        line.m_partNo = partNumbers[i];
        line.m_orderQuantity = i + 1;
        pickList.AddItem(line);
    }
    const fs::path epl = vantor::testing::prefix() / "three.epl";
    ASSERT_TRUE(kvo::SavePickListFile(epl, pickList, "ENG"));
    const fs::path png = vantor::testing::prefix() / "page.png";
    const auto picks = vantor::testing::runProgram(vantor::testing::program("kvoshot"),
                                                   {"--picklist", epl.string(), "-o", png.string()});
    EXPECT_EQ(picks.exit, 0) << picks.err;
    EXPECT_FALSE(QImage(QString::fromStdString(png.string())).isNull());
    std::ofstream(vantor::testing::prefix() / "bad.epl") << "not a pick list";
    const auto bad = vantor::testing::runProgram(vantor::testing::program("kvoshot"),
                                                 {"--picklist", (vantor::testing::prefix() / "bad.epl").string()});
    EXPECT_NE(bad.exit, 0);

    // Keyword hits under a model heading (green) and group and section headings (blue).
    const auto search = vantor::testing::runProgram(vantor::testing::program("kvoshot"),
                                                    {"--search", "keyword:Brake disc", "-o", png.string()});
    EXPECT_EQ(search.exit, 0) << search.err;
    EXPECT_EQ(search.out.rfind("Search complete: ", 0), 0u) << search.out;
    const QImage results = QImage(QString::fromStdString(png.string())).convertToFormat(QImage::Format_RGB32);
    EXPECT_GT(count(results, results.rect(), QColor(0, 128, 0)), 0) << "the model heading";
    EXPECT_GT(count(results, results.rect(), QColor(0, 0, 192)), 0) << "group and section headings";

    const auto admin =
        vantor::testing::runProgram(vantor::testing::program("kvoshot"), {"--vehicle", "Arvo/1988", "--group", "5",
                                                                          "--admin", "2000-01-01", "-o", png.string()});
    EXPECT_EQ(admin.exit, 0) << admin.err;
    EXPECT_NE(admin.out.find(" listed."), std::string::npos) << admin.out;
}

} // namespace
