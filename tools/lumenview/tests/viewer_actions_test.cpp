// lumenview's viewer actions on a picture module written by qzmpic: a red metafile filling a
// 1000 x 400 pixel picture with one hotspot, shown in a 400 x 320 window (window extent (100, 40),
// viewport (40, 32) made isotropic: 0.4 device pixels per unit, the window 1000 x 800 units, level 0
// origin (0, 200)). The hotspot (400, 160) - (600, 240) lies around the picture's centre
// (500, 200), which every zoom step keeps at the window centre (200, 160). The PNGs and the
// printed pages are kept under build/artefacts/lumenview.
#include "gdi/dc.h"
#include "gdi/metafile/rtemf.h"
#include "gdi/testing/gdi_test_support.h"
#include "testing/run_program.h"
#include "testing/test_prefix.h"

#include <QImage>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using vantor::gdi::testing::pixel;
using vantor::testing::prefix;
using vantor::testing::program;
using vantor::testing::runProgram;
using vantor::testing::writeFile;

// 3.125 tenths of a millimetre per pixel: record units are pixels x 3.125.
const std::vector<std::string> kScreen = {"VANTOR_SCREEN=320x240mm@1024x768"};

const QColor kRed(255, 0, 0);
const QColor kWhite(255, 255, 255);
const QColor kBlue(0, 0, 255);  // the deselected outline
const QColor kGreen(0, 255, 0); // the selected fill

fs::path artefact(const std::string& name)
{
    const fs::path folder = vantor::testing::buildDir() / "artefacts" / "lumenview";
    fs::create_directories(folder);
    return folder / name;
}

class ViewerActionsTest : public ::testing::Test {
protected:
    ViewerActionsTest()
    {
        vantor::gdi::CRTEMF recorder;
        vantor::gdi::Dc& dc = *recorder.dc();
        dc.selectBrush(vantor::gdi::Brush::solid(vantor::gdi::rgb(255, 0, 0)));
        dc.selectPen(vantor::gdi::Pen{vantor::gdi::PS_SOLID, 1, vantor::gdi::rgb(255, 0, 0)});
        dc.rectangle(0, 0, 40, 40);
        const auto& bytes = recorder.GetPicture().bytes();
        writeFile(prefix() / "red.emf", std::string(bytes.begin(), bytes.end()));
        // The metafile fills (0, 0) - (1000, 400); the hotspot is (400, 160) - (600, 240): COLORREF
        // 0xFF0000 is blue, 0x00FF00 green.
        writeFile(prefix() / "picture.json", R"([
          {"type": "emf", "x": 0, "y": 0, "width": 3125, "height": 1250, "data": {"file": "red.emf"}},
          {"type": "extended block"},
          {"type": "hotspot", "SubID": 0, "left": 1250, "top": 500, "width": 625, "height": 250, "ID": "H7",
           "deselected look": {"fill brush": {"style": 1}, "border pen": {"colour": 16711680}},
           "selected look": {"fill brush": {"style": 0, "colour": 65280}, "border pen": {"colour": 65280}}},
          {"type": "block end"},
          {"type": "end"}])");
        m_module = (prefix() / "PICTURE.QZM").string();
        const auto run = runProgram(program("qzmpic"), {(prefix() / "picture.json").string(), "-o", m_module});
        EXPECT_EQ(run.exit, 0) << run.err;
    }

    vantor::testing::ProgramRun lumenview(std::vector<std::string> actions, const std::string& out = {})
    {
        std::vector<std::string> args{m_module, "--size", "400x320"};
        args.insert(args.end(), actions.begin(), actions.end());
        if (!out.empty()) {
            args.push_back("-o");
            args.push_back(out);
        }
        return runProgram(program("lumenview"), args, kScreen);
    }

    QImage render(const std::vector<std::string>& actions, const std::string& name)
    {
        const fs::path png = artefact(name);
        const auto run = lumenview(actions, png.string());
        EXPECT_EQ(run.exit, 0) << run.err;
        return QImage(QString::fromStdString(png.string()));
    }

    std::string m_module;
};

struct Sample {
    int x, y;
    QColor colour;
};

TEST_F(ViewerActionsTest, ZoomLevelsAndASelectedHotspotRender)
{
    struct Case {
        const char* name;
        std::vector<std::string> actions;
        std::vector<Sample> samples;
    };
    const Case cases[] = {
        // Level 0: the picture on rows 80 to 239, the hotspot (160, 144) - (240, 176), outlined in blue.
        {"level 0",
         {"--view"},
         {{200, 40, kWhite}, {200, 100, kRed}, {200, 280, kWhite}, {160, 160, kBlue}, {200, 160, kRed}}},
        // Level 1: the picture from (-200, 0) at 0.8, the whole window; the hotspot (120, 128) - (280, 192).
        {"level 1",
         {"--zoom", "1"},
         {{200, 10, kRed}, {200, 310, kRed}, {120, 160, kBlue}, {160, 160, kRed}, {200, 160, kRed}}},
        // Level 2: from (-600, -160) at 1.6; the hotspot (40, 96) - (360, 224).
        {"level 2", {"--zoom", "2"}, {{20, 160, kRed}, {40, 160, kBlue}, {100, 160, kRed}, {200, 60, kRed}}},
        // Selected, the hotspot is filled with its selected colour; the view stays.
        {"selected", {"--select", "H7"}, {{200, 160, kGreen}, {170, 150, kGreen}, {150, 160, kRed}, {200, 100, kRed}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image = render(c.actions, std::string("module-") + c.name + ".png");
        ASSERT_EQ(image.size(), QSize(400, 320));
        for (const Sample& s : c.samples)
            EXPECT_EQ(pixel(image, s.x, s.y), s.colour) << s.x << "," << s.y;
    }
}

TEST_F(ViewerActionsTest, ClicksReportTheTouchedHotspot)
{
    const auto run = lumenview(
        {"--click", "200,160", "--zoom", "1", "--click", "270,185", "--click", "50,160", "--select", "H7", "--view"});
    EXPECT_EQ(run.exit, 0) << run.err;
    // The hotspot is touched at level 0 and, inside its corner (120, 128) - (280, 192), at level 1
    // (the first click made its own point, the picture's centre, the zoom centre). The click beside
    // it shows the marker around (50, 160); selecting the visible hotspot moves neither the view nor
    // the marker. Level 1: device origin (-200, 0) at 0.8 per unit.
    EXPECT_EQ(run.out, "touched\tH7\t0\ntouched\tH7\t0\nnone\n"
                       "level\t1\npercent\t200\norigin\t-250\t0\ndevice\t800\t320\nmarker\t44\t154\n");
}

TEST_F(ViewerActionsTest, PercentageStepsScaleThePicture)
{
    // 150 % per step: level 1 shows the picture at 0.6 device pixels per unit.
    const auto run = lumenview({"--percent", "150", "--zoom", "1", "--view", "--percent", "100", "--view"});
    EXPECT_EQ(run.exit, 0) << run.err;
    const std::string& out = run.out;
    ASSERT_NE(out.find("percent\t150\n"), std::string::npos) << out;
    EXPECT_NE(out.find("device\t600\t240\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("percent\t100\n"), std::string::npos) << out; // refused: not above 100
    EXPECT_NE(run.err.find("--percent 100 refused"), std::string::npos);
}

// Printed into a PDF page (A4 at 300 dots per inch: 2480 x 3508) and rasterised by pdftoppm at the
// same resolution. (With no action at all lumenview draws the plain picture, so "--view" asks for
// the viewer at level 0 above.)
TEST_F(ViewerActionsTest, PrintedPagesShowThePictureCentred)
{
    const QString pdftoppm = QStandardPaths::findExecutable("pdftoppm");
    ASSERT_FALSE(pdftoppm.isEmpty()) << "pdftoppm (poppler-utils) is needed";
    struct Case {
        const char* name;
        std::vector<std::string> actions;
        std::vector<Sample> samples;
    };
    const Case cases[] = {
        // 1000 x 400 fitted into 2000 x 1000: x 2, 2000 x 800 with 100-pixel bands above and below.
        {"rect",
         {"--print-rect", "0,0,2000,1000"},
         {{1000, 50, kWhite},
          {1000, 300, kRed},
          {1000, 950, kWhite},
          {30, 500, kRed},
          {1970, 500, kRed},
          {2100, 500, kWhite}}},
        // 100 x 50 mm: 2480 / 210 x 100 = 1180 by 3508 / 297 x 50 = 590 pixels; the picture 1180 x 472
        // with 59-pixel bands.
        {"mm",
         {"--print-mm", "0,0,100,50"},
         {{590, 30, kWhite},
          {590, 150, kRed},
          {590, 560, kWhite},
          {20, 295, kRed},
          {1160, 150, kRed},
          {1250, 295, kWhite}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path pdf = artefact(std::string("module-print-") + c.name + ".pdf");
        fs::remove(pdf);
        const auto run = lumenview(c.actions, pdf.string());
        ASSERT_EQ(run.exit, 0) << run.err;
        const fs::path stem = prefix() / (std::string("page-") + c.name);
        const auto raster =
            runProgram(pdftoppm.toStdString(), {"-r", "300", "-png", "-singlefile", pdf.string(), stem.string()});
        ASSERT_EQ(raster.exit, 0) << raster.err;
        const QImage page(QString::fromStdString(stem.string() + ".png"));
        ASSERT_EQ(page.width(), 2480);
        ASSERT_GE(page.height(), 3508); // 297 mm is 3507.9 pixels
        for (const Sample& s : c.samples)
            EXPECT_EQ(pixel(page, s.x, s.y), s.colour) << s.x << "," << s.y;
    }
}

} // namespace
