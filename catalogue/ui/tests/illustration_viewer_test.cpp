// The illustration page with the real image viewer control on the small sample's pictures: every
// section shows its picture (or none for "BLANK" and the missing one) without a box; a module
// picture's call-outs are found on the screen by their own fill colours, a click on one selects its
// part lines and a selected line lights its call-out, in a module picture and in a CGM drawing; a
// TIFF section and the module picture with
// external images show their ink. The grabs are kept in the build's artefacts folder.
#include "page_fixture.h"

#include "pages/illustration_page.h"
#include "lists/list_ctrl.h"

#include "core/kvo_value_store_client.h"
#include "core/tests/fake_value_store.h"
#include "testing/run_program.h"
#include "testing/test_prefix.h"

#include <QTest>

#include <sqlite3.h>

#include <map>
#include <set>

namespace kvo::ui {
namespace {

namespace fs = std::filesystem;

struct SectionRow {
    int catalogue = 0, group = 0, section = 0, year = 0;
    std::string image;
};

class IllustrationWithViewer : public testing::PageFixture {
protected:
    void beforeOpen() override
    {
        for (const char* control : {"Lumen.OCX", "CGMVIEW.OCX"}) {
            const auto result = vantor::testing::runProgram(
                vantor::testing::program("regsvr32"), {"/s", (vantor::testing::buildDir() / "bin" / control).string()});
            ASSERT_EQ(result.exit, 0) << result.err;
        }
    }
    void SetUp() override
    {
        PageFixture::SetUp();
        store = std::make_shared<kvo::testing::FakeValueStore>();
        client = std::make_unique<CKVOValueStoreClient>("KVO");
        client->AttachStore(store);
        page = new CPartsPageIllustration;
        CPartsPageIllustration::Host host;
        host.pickList = &pickList;
        host.valueStore = [this] { return client.get(); };
        page->SetHost(std::move(host));
        addPage(page);
        ASSERT_NE(page->Viewer().widget(), nullptr);
    }
    void TearDown() override
    {
        PageFixture::TearDown();
        client.reset();
    }

    std::vector<SectionRow> sections() const
    {
        std::vector<SectionRow> rows;
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open_v2(sample.catalogueFile.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt* q = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db,
                                     "SELECT s.CATALOGUE_NO, s.GROUP_NO, s.SECTION_NO, m.FROM_MODEL_YEAR, s.IMAGE_NO "
                                     "FROM SECTION s JOIN CATALOGUE_MODEL m ON m.MODEL_NO = s.CATALOGUE_NO "
                                     "ORDER BY s.CATALOGUE_NO, s.GROUP_NO, s.SECTION_NO",
                                     -1, &q, nullptr),
                  SQLITE_OK);
        while (sqlite3_step(q) == SQLITE_ROW)
            rows.push_back({sqlite3_column_int(q, 0), sqlite3_column_int(q, 1), sqlite3_column_int(q, 2),
                            sqlite3_column_int(q, 3), reinterpret_cast<const char*>(sqlite3_column_text(q, 4))});
        sqlite3_finalize(q);
        sqlite3_close(db);
        return rows;
    }

    void show(const SectionRow& row)
    {
        doc->SetVehicle(std::int16_t(row.catalogue), std::int16_t(row.year), "TOVI sample", -1, "");
        doc->SetSection(std::int16_t(row.group), "group", "", std::int16_t(row.section), row.image, "heading 2",
                        row.image + " - heading 2");
        page->LoadSection();
        QCoreApplication::processEvents();
    }
    void show(int catalogue, int group, int section)
    {
        for (const SectionRow& row : sections())
            if (row.catalogue == catalogue && row.group == group && row.section == section)
                return show(row);
        FAIL() << "no section " << catalogue << "/" << group << "/" << section;
    }

    QImage grab(const char* artefact = nullptr) const
    {
        QImage image = page->Viewer().widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        if (artefact) {
            const fs::path folder = vantor::testing::buildDir() / "artefacts" / "illustration";
            fs::create_directories(folder);
            image.save(QString::fromStdString((folder / artefact).string()));
        }
        return image;
    }

    // The pixels of exactly one colour: their count and centre.
    static std::pair<int, QPoint> find(const QImage& image, QRgb colour)
    {
        long sx = 0, sy = 0;
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if ((image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF))
                    sx += x, sy += y, ++n;
        return {n, n ? QPoint(int(sx / n), int(sy / n)) : QPoint()};
    }
    static int inked(const QImage& image, std::function<bool(QRgb)> ink)
    {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += ink(image.pixel(x, y)) ? 1 : 0;
        return n;
    }

    // The fill of the n-th call-out of a sample picture (as the generator gives it).
    static QRgb calloutFill(std::size_t n) { return qRgb(255 - int(n % 100) * 2, 200, 40 + int(n * 37 % 160)); }

    // A left click on the deepest window under `at` (viewer coordinates).
    void click(QPoint at) const
    {
        QWidget* top = page->Viewer().widget();
        QWidget* target = top->childAt(at);
        if (!target)
            target = top;
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(top, at));
        QCoreApplication::processEvents();
    }

    std::shared_ptr<kvo::testing::FakeValueStore> store;
    std::unique_ptr<CKVOValueStoreClient> client;
    CPartsPageIllustration* page = nullptr;
};

TEST_F(IllustrationWithViewer, EverySectionShowsItsPictureWithoutABox)
{
    int shown = 0;
    for (const SectionRow& row : sections()) {
        SCOPED_TRACE(row.image);
        show(row);
        const bool none = row.image == "BLANK" || row.image == "I0310001";
        EXPECT_EQ(page->PictureLoaded(), !none);
        EXPECT_TRUE(boxIds().empty());
        if (!none) {
            // Some ink that is not the viewer's white.
            EXPECT_GT(inked(grab(), [](QRgb p) { return qGray(p) < 128; }), 20);
            ++shown;
        }
    }
    EXPECT_EQ(shown, 164); // 166 sections less "BLANK" and the missing one
}

TEST_F(IllustrationWithViewer, CallOutAndPartLinesSelectEachOther)
{
    show(1, 5, 1);
    ASSERT_TRUE(page->PictureLoaded());
    const QImage before = grab("module.png");
    // The section's call-outs in line order, each position once.
    std::vector<std::string> positions;
    for (int i = 0; i < page->PartList()->Model().rowCount(); ++i)
        if (const CKVOTextline* line = page->Line(i);
            line && !line->m_position.empty() &&
            std::find(positions.begin(), positions.end(), line->m_position) == positions.end())
            positions.push_back(line->m_position);
    ASSERT_GE(positions.size(), 2u);

    // The second call-out, found by its fill, clicked: its line (or lines) get selected.
    const auto [count, centre] = find(before, calloutFill(1));
    ASSERT_GT(count, 20) << "the call-out's fill is not on the screen";
    click(centre);
    std::set<std::string> chosen;
    for (int i = 0; i < page->PartList()->Model().rowCount(); ++i)
        if (const CKVOTextline* line = page->Line(i); line && (i == page->SelectedLineIndex() || line->m_highlight))
            chosen.insert(line->m_position);
    EXPECT_EQ(chosen, std::set<std::string>{positions[1]});
    // The touched call-out shows the selected look: red fill, and its own fill is gone.
    const QImage touched = grab("module-touched.png");
    EXPECT_EQ(find(touched, calloutFill(1)).first, 0);
    EXPECT_EQ(touched.pixel(centre) & 0xFFFFFF, qRgb(255, 0, 0) & 0xFFFFFF);

    // Selecting the first call-out's line lights the first call-out instead.
    const auto [firstCount, firstCentre] = find(before, calloutFill(0));
    ASSERT_GT(firstCount, 20);
    for (int i = 0; i < page->PartList()->Model().rowCount(); ++i)
        if (page->Line(i) && page->Line(i)->m_position == positions[0]) {
            page->PartList()->SetCurSel(i);
            page->OnLineSelected();
            break;
        }
    QCoreApplication::processEvents();
    const QImage selected = grab("module-line-selected.png");
    EXPECT_EQ(selected.pixel(firstCentre) & 0xFFFFFF, qRgb(255, 0, 0) & 0xFFFFFF);
    EXPECT_EQ(selected.pixel(centre) & 0xFFFFFF, calloutFill(1) & 0xFFFFFF);
}

TEST_F(IllustrationWithViewer, ASelectedLineLightsItsCallOutInACgmDrawing)
{
    show(1, 2, 2); // the sample's plain drawing
    ASSERT_TRUE(page->PictureLoaded());
    const QImage before = grab("cgm.png");
    const auto [firstCount, firstCentre] = find(before, calloutFill(0));
    const auto [secondCount, secondCentre] = find(before, calloutFill(1));
    ASSERT_GT(firstCount, 100) << "the first call-out's fill is not on the screen";
    ASSERT_GT(secondCount, 100);
    // The first line with a position: its call-out takes the first table's chosen look, which the
    // drawing shows in the selection red (white would vanish on the sheet); the second call-out keeps
    // its fill.
    std::string position;
    for (int i = 0; i < page->PartList()->Model().rowCount() && position.empty(); ++i)
        if (const CKVOTextline* line = page->Line(i); line && !line->m_position.empty()) {
            position = line->m_position;
            page->PartList()->SetCurSel(i);
            page->OnLineSelected();
        }
    QCoreApplication::processEvents();
    const QImage selected = grab("cgm-line-selected.png");
    EXPECT_EQ(find(selected, calloutFill(0)).first, 0) << position;
    EXPECT_EQ(selected.pixel(firstCentre) & 0xFFFFFF, qRgb(255, 0, 0) & 0xFFFFFF);
    EXPECT_EQ(find(selected, calloutFill(1)).first, secondCount);
    EXPECT_TRUE(boxIds().empty());
}

TEST_F(IllustrationWithViewer, TiffSectionsAndExternalImagesShowTheirInk)
{
    // Catalogue 4, group 1: G4, palette LZW and RGB TIFFs.
    const struct {
        int section;
        const char* artefact;
        QRgb ink;
    } tiffs[] = {
        {1, "tiff-g4.png", qRgb(0, 0, 0)},
        {2, "tiff-palette.png", qRgb(200, 215, 235)},
        {3, "tiff-rgb.png", qRgb(200, 215, 235)},
    };
    for (const auto& t : tiffs) {
        SCOPED_TRACE(t.artefact);
        show(4, 1, t.section);
        ASSERT_TRUE(page->PictureLoaded());
        EXPECT_GT(find(grab(t.artefact), t.ink).first, 100);
    }
    // Catalogue 1, group 1, section 1: the sketch with its external EMF (green), module (purple)
    // and TIF (its housing's blue-grey).
    show(1, 1, 1);
    ASSERT_TRUE(page->PictureLoaded());
    const QImage image = grab("module-external.png");
    EXPECT_GT(find(image, qRgb(0, 160, 0)).first, 50);
    EXPECT_GT(find(image, qRgb(160, 0, 160)).first, 50);
    EXPECT_GT(find(image, qRgb(200, 215, 235)).first, 20);
    // The blank section shows no picture.
    show(3, 10, 2);
    EXPECT_FALSE(page->PictureLoaded());
    grab("blank.png");
}

} // namespace
} // namespace kvo::ui
