// Picture modules end to end: record lists written by qzmpic into modules, read back by lumenview --info
// as the viewer decodes them (golden texts worked out by hand at 3.125 tenths of a millimetre per
// pixel), printed back by qzmpic --print into record lists that write the same code, and rendered by
// lumenview -o (the PNG is kept as an artefact under build/artefacts/lumenview).
#include "picture_fixtures.h"

#include "gdi/testing/gdi_test_support.h"
#include "testing/run_program.h"
#include "testing/test_prefix.h"

#include <gtest/gtest.h>

#include <QImage>

#include <fstream>

namespace vantor::viewer {
namespace {

using vantor::testing::prefix;
using vantor::testing::program;
using vantor::testing::runProgram;
using vantor::testing::writeFile;

// 3200 tenths across 1024 pixels gives 3.125 tenths a pixel, the scale the golden texts are worked
// out at.
const std::vector<std::string> kScreen = {"VANTOR_SCREEN=320x240mm@1024x768"};

class QzmpicTest : public ::testing::Test {
protected:
    // Writes the two fixture images under the test prefix so record lists can name them as data
    // files.
    QzmpicTest()
    {
        const std::vector<std::uint8_t> emf = testing::redSquareEmf(), tiff = testing::twoColourTiff();
        writeFile(prefix() / "square.emf", std::string(emf.begin(), emf.end()));
        writeFile(prefix() / "two.tif", std::string(tiff.begin(), tiff.end()));
    }

    // Writes the record list and the module; the module's path.
    std::string module(const std::string& name, const std::string& records)
    {
        writeFile(prefix() / (name + ".json"), records);
        const std::string out = (prefix() / (name + ".QZM")).string();
        // Turns the record list into a module; a failed run is reported, but the path is returned
        // either way.
        const auto run = runProgram(program("qzmpic"), {(prefix() / (name + ".json")).string(), "-o", out});
        EXPECT_EQ(run.exit, 0) << run.err;
        return out;
    }

    std::string info(const std::string& file)
    {
        // Runs lumenview with kScreen in its environment, so the scale matches the golden texts.
        const auto run = runProgram(program("lumenview"), {"--info", file}, kScreen);
        EXPECT_EQ(run.exit, 0) << run.err;
        return run.out;
    }
};

const std::string kHead0 = "items\t0\nposition\t0 0 0 0\n";

TEST_F(QzmpicTest, StreamTableThroughTheViewer)
{
    const struct Case {
        const char* name;
        const char* records;
        std::string expected;
    } cases[] = {
        {"end", R"([{"type": "end"}])", kHead0 + "error\t0\n"},
        {"0x12", R"([{"type": 1}, {"raw": "12"}, {"type": "end"}])", "items\t1\nposition\t0 0 0 0\nerror\t4\n"},
        {"0x0C", R"([{"raw": "0c"}, {"type": 11}])", kHead0 + "error\t4\n"},
        {"version 1", R"([{"type": "extended block", "version": 1}, {"type": "block end"}, {"type": "end"}])",
         kHead0 + "error\t8\n"},
        {"0x69", R"([{"type": "extended block"}, {"raw": "69 00 00 00"}, {"type": "block end"}, {"type": "end"}])",
         kHead0 + "error\t7\n"},
        {"call 0", R"([{"type": "call", "dx": 100, "dy": 200, "target": 0}, {"type": 2}, {"type": "end"}])",
         "items\t1\nposition\t0 0 0 0\nerror\t0\nsub\tplaceholder\t32 64 132 164\tWID_PIC_13\n"},
        {"self call", R"([{"type": "call", "target record": 0}, {"type": 3}, {"type": "end"}])",
         "items\t1\nposition\t0 0 0 0\nerror\t0\nsub\tplaceholder\t0 0 100 100\tWID_PIC_14\n"},
        {"two points",
         R"([{"type": "parameter", "left": 100, "top": 200}, {"type": "parameter", "left": 300, "top": 400},
             {"type": "end"}])",
         "items\t2\nposition\t0 0 96 128\nerror\t0\nannotation\tpoint\t32 64 32 64\nannotation\tpoint\t96 128 96 "
         "128\n"},
        {"parameter box",
         R"([{"type": "parameter", "left": 100, "top": 200, "width": 300, "height": 400}, {"type": "end"}])",
         "items\t1\nposition\t0 0 128 192\nerror\t0\nannotation\tbox\t32 64 128 192\n"},
        {"embedded metafile",
         R"([{"type": "emf", "x": 100, "y": 200, "width": 300, "height": 400, "data": {"file": "square.emf"}},
             {"type": "end"}])",
         "items\t1\nposition\t32 64 128 192\nerror\t0\nsub\temf\t32 64 128 192\n"},
        {"external image",
         R"([{"type": "extended block"}, {"type": "external image", "x": 5, "y": 5, "width": 5, "height": 5,
              "file name": "gone.tif", "sub-folder": ""}, {"type": "block end"}, {"type": "end"}])",
         "items\t1\nposition\t0 0 2 2\nerror\t0\nsub\tplaceholder\t0 0 2 2\tgone.tif\n"},
        {"TIFF without II or MM",
         R"([{"type": "tiff", "x": 0, "y": 0, "width": 100, "height": 100, "data": {"hex": "4749463839"}},
             {"type": "end"}])",
         "items\t1\nposition\t0 0 32 32\nerror\t0\nsub\ttiff\t0 0 0 0\n"},
        {"block end of 0x64 and seven zeros",
         R"([{"type": "extended block"}, {"type": "block end"}, {"type": "parameter"}, {"type": "end"}])",
         "items\t1\nposition\t0 0 0 0\nerror\t0\nannotation\tpoint\t0 0 0 0\n"},
        {"hotspots in both looks",
         R"([{"type": "extended block"},
             {"type": "hotspot", "SubID": 0, "shape": 2, "left": 100, "top": 200, "width": 300, "height": 400,
              "selected look": {"text style": 5, "text size": 50}, "ID": "12", "display text": "12"},
             {"type": "hotspot", "SubID": 1, "left": 0, "top": 0, "width": 31, "height": 31, "ID": "12"},
             {"type": "block end"}, {"type": "end"}])",
         "items\t2\nposition\t0 0 0 0\nerror\t0\nhotspot\t12\t0\t32 64 128 192\t1\nhotspot\t12\t1\t0 0 9 9\t1\n"},
    };
    // Each case gets its own record list and module, named after the case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(info(module(c.name, c.records)), c.expected);
    }
}

TEST_F(QzmpicTest, PrintedRecordListsWriteTheSameCode)
{
    // Covers each record kind with non-default fields, and ends with raw bytes after the end
    // record.
    const std::string records = R"([
      {"type": "nop"}, {"type": 4, "bytes": "0102030405060708090a0b0c0d"},
      {"type": "call", "dx": -5, "dy": 7, "target record": 9},
      {"type": "parameter", "parameter type": 3, "parameter data": -2, "left": 1, "top": 2, "width": 3,
       "height": 4, "unused 1": 5},
      {"type": "short parameter", "parameter type": 1, "parameter data": 2},
      {"type": "emf", "x": 1, "y": 2, "width": 3, "height": 4, "data": {"file": "square.emf"}},
      {"type": "extended block", "unused": [1, 2, 3, 4]},
      {"type": "nested header", "version": 2, "length": 9},
      {"type": "block tiff", "x": -1, "y": 2, "width": 300, "height": 400, "data": {"file": "two.tif"}},
      {"type": "external image", "x": 1, "y": 1, "width": 1, "height": 1, "file name": "a.tif",
       "sub-folder": "pics"},
      {"type": "hotspot", "SubID": 4, "hotspot type": 7, "shape": 1, "left": 1, "top": 2, "width": 3,
       "height": 4, "selected look": {"text style": 1, "fill brush": {"style": 2, "colour": 255, "hatch": 3},
       "text size": 40, "border pen": {"style": 0, "width": 2, "second width": 9, "colour": 65280},
       "text colour": 16711680}, "selected font name": "Arial", "deselected font name": "Courier New",
       "display text": "A", "ID": "a"},
      {"type": "block end"},
      {"type": "end"},
      {"raw": "0c 99 ff"}
    ])";
    const std::string first = module("first", records);
    // The module printed back as a record list, which must hold the fixed record's bytes, the
    // external name and the trailing raw bytes.
    const auto printed = runProgram(program("qzmpic"), {"--print", first});
    ASSERT_EQ(printed.exit, 0) << printed.err;
    EXPECT_NE(printed.out.find(R"({"bytes":"0102030405060708090a0b0c0d","type":4})"), std::string::npos) << printed.out;
    EXPECT_NE(printed.out.find(R"("file name":"a.tif")"), std::string::npos);
    EXPECT_NE(printed.out.find(R"({"raw":"0c 99 ff"})"), std::string::npos);
    // The printed list, written again and printed again, must match exactly, so one round trip
    // loses nothing.
    const std::string second = module("second", printed.out);
    const auto again = runProgram(program("qzmpic"), {"--print", second});
    EXPECT_EQ(again.out, printed.out);

    // A damaged stream prints as raw bytes where its records stop making sense.
    const std::string damaged =
        module("damaged", R"([{"type": "extended block", "length": 4}, {"raw": "68 00 00"}, {"type": "end"}])");
    const auto raw = runProgram(program("qzmpic"), {"--print", damaged});
    EXPECT_EQ(raw.out,
              "[\n  {\"length\":4,\"type\":\"extended block\",\"version\":2},\n  {\"raw\":\"68 00 00 0b\"}\n]\n");
}

TEST_F(QzmpicTest, RefusesWhatItCannotUse)
{
    // A record list that is an object instead of an array, an unknown type name, fixed type 12,
    // and an emf whose data file is missing; a list file that does not exist is tried too.
    writeFile(prefix() / "object.json", R"({"type": "end"})");
    writeFile(prefix() / "unknown.json", R"([{"type": "circle"}])");
    writeFile(prefix() / "fixed.json", R"([{"type": 12}])");
    writeFile(prefix() / "nofile.json", R"([{"type": "emf", "data": {"file": "none.emf"}}])");
    for (const char* file : {"object.json", "unknown.json", "fixed.json", "nofile.json", "missing.json"}) {
        const auto run =
            runProgram(program("qzmpic"), {(prefix() / file).string(), "-o", (prefix() / "x.QZM").string()});
        EXPECT_EQ(run.exit, 1) << file;
        EXPECT_NE(run.err.find("qzmpic: "), std::string::npos) << file;
    }
    // None of the failed runs may leave an output module behind.
    EXPECT_FALSE(std::filesystem::exists(prefix() / "x.QZM"));
    writeFile(prefix() / "plain.QZM", "not a module at all");
    // A file that is not a module fails with exit 1 in both programs; --print with no file gives
    // exit 2.
    EXPECT_EQ(runProgram(program("qzmpic"), {"--print", (prefix() / "plain.QZM").string()}).exit, 1);
    EXPECT_EQ(runProgram(program("lumenview"), {"--info", (prefix() / "plain.QZM").string()}).exit, 1);
    EXPECT_EQ(runProgram(program("qzmpic"), {"--print"}).exit, 2);
}

// A hotspot far out (a mutated module) gives no image of gigabytes: the picture is drawn scaled to
// at most 4096 pixels a side.
TEST_F(QzmpicTest, AHotspotFarOutIsDrawnWithinTheBound)
{
    // The hotspot's left and top lie close to the largest int.
    const std::string file = module("far", R"([
      {"type": "extended block"},
      {"type": "hotspot", "left": 2147483000, "top": 2147483000, "width": 312, "height": 312, "ID": "1"},
      {"type": "block end"},
      {"type": "end"}])");
    const std::string png = (prefix() / "far.png").string();
    const auto run = runProgram(program("lumenview"), {"-o", png, file}, kScreen);
    ASSERT_EQ(run.exit, 0) << run.err;
    const QImage image(QString::fromStdString(png));
    ASSERT_FALSE(image.isNull());
    EXPECT_LE(std::max(image.width(), image.height()), 4096);
}

TEST_F(QzmpicTest, RendersEmbeddedPicturesAndHotspots)
{
    // Two embedded images and two hotspots, one with each shape, laid out so their pixels can be
    // checked separately.
    const std::string file = module("render", R"([
      {"type": "emf", "x": 100, "y": 200, "width": 300, "height": 400, "data": {"file": "square.emf"}},
      {"type": "tiff", "x": 500, "y": 0, "width": 625, "height": 312, "data": {"file": "two.tif"}},
      {"type": "extended block"},
      {"type": "hotspot", "left": 1250, "top": 625, "width": 312, "height": 312, "ID": "1",
       "deselected look": {"fill brush": {"style": 1}, "border pen": {"colour": 16711680}}},
      {"type": "hotspot", "shape": 1, "left": 0, "top": 625, "width": 312, "height": 312, "ID": "2",
       "deselected look": {"fill brush": {"style": 1}, "border pen": {"colour": 255}}},
      {"type": "block end"},
      {"type": "end"}])");
    // The rendered PNG is kept under the build folder so it can be looked at after the run.
    const auto folder = vantor::testing::buildDir() / "artefacts" / "lumenview";
    std::filesystem::create_directories(folder);
    const std::string png = (folder / "module-picture.png").string();
    const auto run = runProgram(program("lumenview"), {"-o", png, file}, kScreen);
    ASSERT_EQ(run.exit, 0) << run.err;
    const QImage image(QString::fromStdString(png));
    ASSERT_FALSE(image.isNull());
    using gdi::testing::pixel;
    // 1250 tenths is 400 pixels and 625 is 200, and 312 is 99, so the hotspot ends at (499, 299)
    // and the image is 500 x 300.
    EXPECT_EQ(image.size(), QSize(500, 300));            // the hotspot (400, 200, 499, 299) reaches furthest
    EXPECT_EQ(pixel(image, 80, 128), QColor(255, 0, 0)); // the metafile inside (32, 64, 128, 192)
    EXPECT_EQ(pixel(image, 170, 50), QColor(0, 0, 255)); // the TIFF at (160, 0, 360, 99)
    // The right half of the TIFF is green.
    EXPECT_EQ(pixel(image, 350, 50), QColor(0, 255, 0));
    // Hotspot 1: a blue rectangle (400, 200, 499, 299), edges at 400 and 498.
    EXPECT_EQ(pixel(image, 400, 250), QColor(0, 0, 255));
    EXPECT_EQ(pixel(image, 498, 250), QColor(0, 0, 255));
    EXPECT_EQ(pixel(image, 450, 200), QColor(0, 0, 255));
    EXPECT_EQ(pixel(image, 450, 298), QColor(0, 0, 255));
    // The middle stays white with this fill brush style.
    EXPECT_EQ(pixel(image, 450, 250), QColor(255, 255, 255));
    // Hotspot 2: a red ellipse in (0, 200, 99, 299): the middle of its left side, not the corner.
    EXPECT_EQ(pixel(image, 0, 249), QColor(255, 0, 0));
    // Near the corner of its box the ellipse leaves the image white.
    EXPECT_EQ(pixel(image, 1, 201), QColor(255, 255, 255));
}

} // namespace
} // namespace vantor::viewer
