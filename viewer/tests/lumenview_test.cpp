// lumenview on generated fixtures, offscreen: --info, -o (the PNGs are kept as artefacts under
// build/artefacts/lumenview) and --extract.
#include "dib_fixtures.h"
#include "tiff_writer.h"

#include "testing/test_prefix.h"

#include <gtest/gtest.h>
#include <tiffio.h>
#include <zip.h>

#include <QImage>

#include <climits>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>

extern char** environ;

namespace vantor::viewer {
namespace {

struct ToolRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs lumenview with its standard output and error into files of the prefix.
ToolRun lumenview(std::vector<std::string> args)
{
    const auto outFile = vantor::testing::prefix() / "lumenview.out";
    const auto errFile = vantor::testing::prefix() / "lumenview.err";
    const std::string program = vantor::testing::program("lumenview").string();
    args.insert(args.begin(), program);
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    ToolRun run;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    std::ifstream in(outFile);
    std::stringstream s;
    s << in.rdbuf();
    run.out = s.str();
    run.err = vantor::testing::readFile(errFile);
    return run;
}

std::filesystem::path artefact(const std::string& name)
{
    const auto folder = vantor::testing::buildDir() / "artefacts" / "lumenview";
    std::filesystem::create_directories(folder);
    return folder / name;
}

TEST(Lumenview, DescribesAndRendersTheFixtures)
{
    using namespace testing;
    // A 3 x 2 24-bit bitmap: red, green, blue over white, black, grey.
    const std::string bmp =
        bmpFile(infoHeader(3, 2, 24) + std::string("\xff\xff\xff\x00\x00\x00\x80\x80\x80\x00\x00\x00"
                                                   "\x00\x00\xff\x00\xff\x00\xff\x00\x00\x00\x00\x00",
                                                   24));
    const auto bmpPath = vantor::testing::prefix() / "fixture.BMP";
    vantor::testing::writeFile(bmpPath, bmp);
    const auto tifPath = vantor::testing::prefix() / "fixture.tif";
    vantor::testing::writeFile(tifPath, writeTiff({120, 80, 1, COMPRESSION_CCITTFAX4, PHOTOMETRIC_MINISWHITE, false, 80,
                                                   1, 1, false, checker}));

    ToolRun run = lumenview({"--info", bmpPath.string()});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "file: " + bmpPath.string() +
                           "\nkind: bitmap\nwidth: 3\nheight: 2\nbits: 24\ncolours: 0\nbytes: " +
                           std::to_string(bmp.size()) + "\n");
    run = lumenview({"--info", tifPath.string()});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "file: " + tifPath.string() +
                           "\nkind: tiff\nwidth: 120\nheight: 80\nbits: 1\ncolours: 2\nbytes: " +
                           std::to_string(48 + 16 * 80) + "\n");

    const auto bmpPng = artefact("fixture-bmp.png");
    ASSERT_EQ(lumenview({"-o", bmpPng.string(), bmpPath.string()}).exitCode, 0);
    const QImage bmpImage(QString::fromStdString(bmpPng.string()));
    ASSERT_EQ(bmpImage.size(), QSize(3, 2));
    EXPECT_EQ(bmpImage.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(bmpImage.pixel(2, 0), qRgb(0, 0, 255));
    EXPECT_EQ(bmpImage.pixel(1, 1), qRgb(0, 0, 0));

    const auto tifPng = artefact("fixture-tif.png");
    ASSERT_EQ(lumenview({"-o", tifPng.string(), tifPath.string()}).exitCode, 0);
    const QImage tifImage(QString::fromStdString(tifPng.string()));
    ASSERT_EQ(tifImage.size(), QSize(120, 80));
    for (const auto& [x, y] : {std::pair{0, 0}, {15, 3}, {55, 79}, {119, 0}})
        EXPECT_EQ(tifImage.pixel(x, y),
                  checker(std::uint32_t(x), std::uint32_t(y)).r ? qRgb(255, 255, 255) : qRgb(0, 0, 0))
            << x << "," << y;
}

// A 1-bit page is described at its own size: held whole up to 2^31 pixels (9000 x 9000 takes 1128
// bytes a row), and beyond (a page 70000 wide) as a copy reduced by 2 whose bytes the description
// gives. Drawn, the wide page's side is cut to 65536 (4 rows to 3.74, so 3): the black pixel at
// (40001, 2) covers the reduced pixel (20000, 1), page pixels 40000-40001 of rows 2-3, drawn over
// columns 37449.1 to 37451.0 of rows 1.5 to 3.
TEST(Lumenview, LargeBilevelPagesAreDescribedAtTheirOwnSize)
{
    struct Case {
        std::uint32_t width, height;
        std::size_t bytes; // of the kit's DIB
        QSize drawn;
        std::vector<QPoint> black, white;
    };
    const std::vector<Case> cases = {
        {9000, 9000, 48 + 1128 * 9000, {}, {}, {}},
        {70000, 4, 48 + 4376 * 2, {65536, 3}, {{37450, 2}}, {{37446, 2}, {37454, 2}, {37450, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        const auto path = vantor::testing::prefix() / "page.TIF";
        vantor::testing::writeFile(path, testing::bilevelTiff(c.width, c.height, COMPRESSION_CCITTFAX4,
                                                              [](std::uint32_t y, std::vector<std::uint8_t>& ink) {
                                                                  if (y == 2)
                                                                      ink[40001 / 8 % ink.size()] |=
                                                                          std::uint8_t(0x80 >> (40001 % 8));
                                                              }));
        const ToolRun run = lumenview({"--info", path.string()});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.out, "file: " + path.string() + "\nkind: tiff\nwidth: " + std::to_string(c.width) +
                               "\nheight: " + std::to_string(c.height) +
                               "\nbits: 1\ncolours: 2\nbytes: " + std::to_string(c.bytes) + "\n");
        if (c.black.empty())
            continue;
        const auto png = artefact("wide-page.png");
        ASSERT_EQ(lumenview({"-o", png.string(), path.string()}).exitCode, 0);
        const QImage image(QString::fromStdString(png.string()));
        ASSERT_EQ(image.size(), c.drawn);
        for (const QPoint& p : c.black)
            EXPECT_EQ(image.pixel(p), qRgb(0, 0, 0)) << p.x() << "," << p.y();
        for (const QPoint& p : c.white)
            EXPECT_EQ(image.pixel(p), qRgb(255, 255, 255)) << p.x() << "," << p.y();
    }
}

// A G4 page of 1 x (2^31 - 1) whose data holds its first rows (a black pixel on row 0), stored as it
// shows or turned on its side (2^31 - 1 x 1).
std::filesystem::path writeLongNarrowPage(std::uint16_t orientation)
{
    const auto path = vantor::testing::prefix() / "long.TIF";
    vantor::testing::writeFile(path, testing::bilevelTiff(
                                         1, 2147483647, COMPRESSION_CCITTFAX4,
                                         [](std::uint32_t y, std::vector<std::uint8_t>& ink) {
                                             if (y == 0)
                                                 ink[0] = 0x80;
                                         },
                                         orientation, 16));
    return path;
}

// The long narrow page is held reduced by 32768 to 65536 pixels long and painted with its longest
// side cut to 65536, which a PNG holds, its short side one pixel: the black pixel is the first, the
// rest white.
TEST(Lumenview, ALongNarrowPageIsPaintedWithItsLongestSideCut)
{
    for (const std::uint16_t orientation : {ORIENTATION_TOPLEFT, ORIENTATION_LEFTTOP}) {
        SCOPED_TRACE(orientation);
        const bool turned = orientation == ORIENTATION_LEFTTOP;
        const auto path = writeLongNarrowPage(orientation);
        const auto png = artefact(turned ? "long-page-turned.png" : "long-page.png");
        const ToolRun run = lumenview({"-o", png.string(), path.string()});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::string sizes =
            turned ? "2147483647 x 1 pixels, drawn at 65536 x 1" : "1 x 2147483647 pixels, drawn at 1 x 65536";
        EXPECT_NE(run.err.find("lumenview: " + path.string() + ": " + sizes + "\n"), std::string::npos) << run.err;
        const QImage image(QString::fromStdString(png.string()));
        ASSERT_EQ(image.size(), turned ? QSize(65536, 1) : QSize(1, 65536));
        const QPoint second = turned ? QPoint(1, 0) : QPoint(0, 1), last = turned ? QPoint(65535, 0) : QPoint(0, 65535);
        EXPECT_EQ(image.pixel(0, 0), qRgb(0, 0, 0));
        EXPECT_EQ(image.pixel(second), qRgb(255, 255, 255));
        EXPECT_EQ(image.pixel(last), qRgb(255, 255, 255));
    }
}

// The same page in the viewer, 800 x 600, painted at levels 0, 1 and 3 (panned towards its far
// end), and clicked at level 1 with its far end in view: its logical units reach the ends of int,
// and painting and the click stay within them. The mapping's
// window is a tenth of the page (1 x 214748364, or turned 214748364 x 1) and its viewport a tenth of
// the window (80 x 60) times 2 a level: the long side spans 600 device pixels (800 turned) at level
// 0, 1200 (1600) at level 1 and 4800 (6400) at level 3; the one-pixel side's viewport, made
// isotropic, would round to 0 and keeps 1: a pixel a unit.
TEST(Lumenview, ALongNarrowPageIsShownAtEachLevelAndPannedToItsEnd)
{
    struct Case {
        std::vector<std::string> actions;
        int level, longSide, longSideTurned;
    };
    const Case cases[] = {
        {{}, 0, 600, 800},
        {{"--zoom", "1"}, 1, 1200, 1600},
        {{"--zoom", "3", "--pan", "-300,-300"}, 3, 4800, 6400},
        // A click on the window's far corner with the page's end in view, past the page's end: no
        // hotspot, and the next zoom centres there.
        {{"--zoom", "1", "--pan", "-2000,-2000", "--click", "799,599", "--zoom", "2"}, 2, 2400, 3200},
    };
    for (const std::uint16_t orientation : {ORIENTATION_TOPLEFT, ORIENTATION_LEFTTOP}) {
        const bool turned = orientation == ORIENTATION_LEFTTOP;
        const auto path = writeLongNarrowPage(orientation);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(orientation) + " at level " + std::to_string(c.level));
            const auto png =
                artefact("long-page-" + std::to_string(orientation) + "-level-" + std::to_string(c.level) + ".png");
            std::vector<std::string> args{path.string(), "--size", "800x600"};
            args.insert(args.end(), c.actions.begin(), c.actions.end());
            args.insert(args.end(), {"--view", "-o", png.string()});
            const ToolRun run = lumenview(args);
            ASSERT_EQ(run.exitCode, 0) << run.err;
            EXPECT_EQ(run.err.find("runtime error"), std::string::npos) << run.err;
            const int side = turned ? c.longSideTurned : c.longSide;
            const std::string device =
                "device\t" + std::to_string(turned ? side : 1) + "\t" + std::to_string(turned ? 1 : side) + "\n";
            EXPECT_NE(run.out.find("level\t" + std::to_string(c.level) + "\n"), std::string::npos) << run.out;
            EXPECT_NE(run.out.find(device), std::string::npos) << run.out;
            EXPECT_EQ(QImage(QString::fromStdString(png.string())).size(), QSize(800, 600));
        }
    }
}

// Each refusal names its file and why.
TEST(Lumenview, RefusesWhatItCannotRead)
{
    const auto pcx = vantor::testing::prefix() / "picture.pcx";
    vantor::testing::writeFile(pcx, "\x0a\x05\x01\x01");
    ToolRun run = lumenview({"--info", pcx.string()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("lumenview: " + pcx.string() + ": image type not supported\n"), std::string::npos)
        << run.err;
    struct Case {
        const char* name;
        std::string file;
        std::string why;
    };
    const std::vector<Case> cases = {
        {"cut.TIF", std::string("II*\0", 4), "not a TIFF it can show: "},
        {"grey.TIF", testing::handMadeTiff(20000, 20000, 1, 8, 1, 1),
         "not a TIFF it can show: the header claims 20000 x 20000 pixels, more than 2^28 for a grey or colour image "
         "(the imaging kit gave -5)\n"},
        {"strip.TIF", testing::handMadeTiff(100000, 100000, 1, 1, 1, 0),
         "not a TIFF it can show: the header claims 100000 x 100000 pixels: 100000 rows of 12500 bytes to decode, more "
         "than 536870912 bytes (the imaging kit gave -5)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = vantor::testing::prefix() / c.name;
        vantor::testing::writeFile(path, c.file);
        const auto png = vantor::testing::prefix() / "x.png";
        run = lumenview({"-o", png.string(), path.string()});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.err.find("lumenview: " + path.string() + ": " + c.why), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists(png));
    }
}

// The tool reads bitmaps through the controls' checked load: a header longer than the file, or a
// size no picture can have, is refused at once, without reading past the block or allocating it;
// so is a header the decoder cannot draw. Each refusal names the check that failed.
TEST(Lumenview, RefusesBitmapHeadersBeyondTheFileOrTheLimits)
{
    using namespace testing;
    struct Case {
        const char* name;
        std::string file;
        std::string why; // the check that refused it, as lumenview says
    };
    const std::string limits = " pixels, more than 65536 a side or 2^28 in all";
    std::string noPlanes = infoHeader(4, 4, 24);
    noPlanes[12] = '\0';
    const std::vector<Case> cases = {
        {"cut.bmp", bmpFile(infoHeader(4, 4, 24).substr(0, 16)), "the bitmap header is cut short"},
        {"huge.bmp", bmpFile(infoHeader(100000, 100000, 24) + std::string(64, '\0')),
         "the header claims 100000 x 100000" + limits},
        {"os2.bmp", bmpFile(coreHeader(32767, 32767, 8) + std::string(768 + 8192, '\0')),
         "the header claims 32767 x 32767" + limits},
        {"min.bmp", bmpFile(infoHeader(1, INT32_MIN, 24) + std::string(4, '\0')),
         "the header claims 1 x 2147483648" + limits},
        {"zero.bmp", bmpFile(infoHeader(0, 5, 24) + std::string(4, '\0')), "the header claims 0 x 5 pixels"},
        {"v2.bmp", bmpFile(infoHeader(4, 4, 24, 0, 0, 52) + std::string(64, '\0')),
         "a bitmap header of 52 bytes (only 40 and 12 are read)"},
        // Headers the reader takes but the decoder does not.
        {"bits7.bmp", bmpFile(infoHeader(4, 4, 7) + std::string(64, '\0')),
         "a bit count of 7 (only 1, 4, 8, 16, 24 and 32 are read)"},
        {"compression9.bmp", bmpFile(infoHeader(4, 4, 24, 9) + std::string(64, '\0')),
         "compression 9 (only none, RLE8, RLE4 and bit fields are read)"},
        {"planes0.bmp", bmpFile(noPlanes + std::string(64, '\0')), "the header says 0 planes (only 1 is read)"},
        {"colours.bmp", bmpFile(infoHeader(4, 4, 8, 0, 0xFFFFFFFFu) + std::string(64, '\0')),
         "a colour table of 4294967295 colours runs past the end of the file"},
        {"rle8with4bits.bmp", bmpFile(infoHeader(4, 4, 4, 1) + std::string(64, '\0')),
         "compression 1 with 4 bits a pixel (RLE8 takes 8, RLE4 4, bit fields 16 or 32)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = vantor::testing::prefix() / c.name;
        vantor::testing::writeFile(path, c.file);
        ASSERT_EQ(c.file.size() == 30, std::string(c.name) == "cut.bmp");
        const ToolRun info = lumenview({"--info", path.string()});
        EXPECT_EQ(info.exitCode, 1);
        EXPECT_NE(info.err.find("lumenview: " + path.string() + ": not a bitmap it can show: " + c.why + "\n"),
                  std::string::npos)
            << info.err;
        const auto png = vantor::testing::prefix() / "out.png";
        EXPECT_EQ(lumenview({"-o", png.string(), path.string()}).exitCode, 1);
        EXPECT_FALSE(std::filesystem::exists(png));
    }
}

// The help says when a picture is painted reduced.
TEST(Lumenview, HelpSaysLargePicturesArePaintedReduced)
{
    const ToolRun run = lumenview({"--help"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(
        run.out.find("a bitmap, TIFF or metafile of more\n                     than 4096 x 4096 pixels is painted "
                     "reduced"),
        std::string::npos)
        << run.out;
}

// A 2000 x 2000 RLE8 file of 4.8 KB: 1900 stored rows of ends of line, then 50 black rows
// (7 x 255 + 215 pixels) each followed by a white one (an end of line): the picture's top 100 rows
// are stripes, its odd rows black, and all below is white (index 0).
TEST(Lumenview, RendersASparseRunLengthBitmapWhole)
{
    using namespace testing;
    std::string runs(1900 * 2, '\0');
    for (int i = 0; i < 50; ++i) {
        for (int j = 0; j < 7; ++j)
            runs += std::string("\xff\x01", 2);
        runs += std::string("\xd7\x01\0\0\0\0", 6);
    }
    runs += std::string("\0\x01", 2);
    const auto bmpPath = vantor::testing::prefix() / "stripes.bmp";
    vantor::testing::writeFile(
        bmpPath, bmpFile(infoHeader(2000, 2000, 8, 1, 2) + std::string("\xff\xff\xff\0\0\0\0\0", 8) + runs));
    const auto png = artefact("rle8-stripes.png");
    ASSERT_EQ(lumenview({"-o", png.string(), bmpPath.string()}).exitCode, 0);
    const QImage image = QImage(QString::fromStdString(png.string())).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(image.size(), QSize(2000, 2000));
    int wrong = 0;
    for (int y = 0; y < 2000; ++y)
        for (int x = 0; x < 2000; ++x)
            wrong += image.pixel(x, y) != (y < 100 && y % 2 == 1 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    EXPECT_EQ(wrong, 0);
}

// The run-length line drawing of 4240 x 4000 pixels (decoded into bands) in a viewer of 530 x 500:
// level 0 fits it at exactly 1/8 (window extent (424, 400), viewport (53, 50)), so its band (y
// 1000-1002) is row 125, its row (y 2001) row 250 and its column (x 2001, y 500-3499) column 250
// from row 62 to 437, each one dark pixel wide, the rows beside them white. The buttons lie in the
// lower right corner, below row 460.
TEST(Lumenview, ARunLengthDrawingShownAtAnEighthKeepsItsLines)
{
    using namespace testing;
    const auto bmpPath = vantor::testing::prefix() / "lines.bmp";
    vantor::testing::writeFile(bmpPath, bmpFile(runLengthLineDrawing(4240, 4000)));
    const auto png = artefact("rle8-lines-eighth.png");
    const ToolRun run = lumenview({bmpPath.string(), "--size", "530x500", "--view", "-o", png.string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "level\t0\npercent\t200\norigin\t0\t0\ndevice\t530\t500\nmarker\thidden\n");
    const QImage image = QImage(QString::fromStdString(png.string())).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(image.size(), QSize(530, 500));
    int faint = 0, smeared = 0;
    for (int x = 0; x < 530; ++x)
        for (const int y : {125, 250}) {
            faint += qGray(image.pixel(x, y)) > 64;
            if (x != 250) // the column crosses the rows beside them
                smeared += qGray(image.pixel(x, y - 1)) != 255 || qGray(image.pixel(x, y + 1)) != 255;
        }
    for (int y = 62; y <= 437; ++y) {
        faint += qGray(image.pixel(250, y)) > 64;
        if (y != 125 && y != 250)
            smeared += qGray(image.pixel(249, y)) != 255 || qGray(image.pixel(251, y)) != 255;
    }
    EXPECT_EQ(faint, 0);
    EXPECT_EQ(smeared, 0);
    EXPECT_EQ(qGray(image.pixel(250, 61)), 255);
    EXPECT_EQ(qGray(image.pixel(250, 438)), 255);
}

TEST(Lumenview, TracesAnExtraction)
{
    const auto folder = vantor::testing::prefix() / "img";
    std::filesystem::create_directories(folder);
    int error = 0;
    zip_t* archive = zip_open((folder / "img12.zip").c_str(), ZIP_CREATE, &error);
    ASSERT_TRUE(archive);
    const std::string content = "a drawing";
    zip_file_add(archive, "XYZ12345.TIF", zip_source_buffer(archive, content.data(), content.size(), 0), 0);
    ASSERT_EQ(zip_close(archive), 0);

    const ToolRun run = lumenview({"--extract", (folder / "XYZ12345.CGM").string()});
    EXPECT_EQ(run.exitCode, 0);
    const std::string extracted = (vantor::testing::prefix() / "run" / "temp" / "XYZ12345.TIF").string();
    EXPECT_EQ(run.out, "archive " + (folder / "0A.zip").string() + ": missing\narchive " +
                           (folder / "img12.zip").string() +
                           "\nmember XYZ12345.CGM: not extracted (error 9)\nmember XYZ12345.TIF: extracted to " +
                           extracted + "\nextracted: " + extracted + "\n");
    EXPECT_FALSE(std::filesystem::exists(extracted));
}

// The viewer actions on a 1000 x 500 grey 24-bit bitmap in a 400 x 320 window: window extent
// (100, 50), viewport (40, 32) made isotropic, 0.4 device pixels per unit, the window 1000 x 800
// units. Level 0 centres the picture: origin ((0 - 1000 + 1000) / 2, (0 - 500 + 800) / 2).
TEST(Lumenview, ViewerActionsFollowTheWorkedMapping)
{
    using namespace testing;
    const auto bmpPath = vantor::testing::prefix() / "grey.BMP";
    vantor::testing::writeFile(bmpPath, bmpFile(infoHeader(1000, 500, 24) + std::string(1000 * 500 * 3, '\x40')));
    const auto view = [](int level, int ox, int oy, int dw, int dh, const std::string& marker) {
        return "level\t" + std::to_string(level) + "\npercent\t200\norigin\t" + std::to_string(ox) + "\t" +
               std::to_string(oy) + "\ndevice\t" + std::to_string(dw) + "\t" + std::to_string(dh) + "\nmarker\t" +
               marker + "\n";
    };
    struct Case {
        const char* name;
        std::vector<std::string> actions;
        std::string expected;
    };
    const Case cases[] = {
        {"levels",
         {"--view", "--zoom", "1", "--view"},
         view(0, 0, 150, 400, 200, "hidden") + view(1, -250, -50, 800, 400, "hidden")},
        {"level 2", {"--zoom", "2", "--view"}, view(2, -375, -150, 1600, 800, "hidden")},
        {"level -1", {"--zoom", "-1", "--view"}, view(-1, 500, 550, 200, 100, "hidden")},
        // The move that starts the pan also moves it: 300 device pixels are 375 units at level 1.
        {"pan", {"--zoom", "1", "--pan", "300,0", "--view"}, view(1, 125, -50, 800, 400, "hidden")},
        // Device x 300 is clamped to 200 (half the width): the left edge stops at the middle.
        {"pan clamped", {"--zoom", "1", "--pan", "500,0", "--view"}, view(1, 250, -50, 800, 400, "hidden")},
        // The click's point (250, 50) becomes the zoom centre: (-250, -50) x 0.4 x 2 + (200, 160).
        {"click then zoom",
         {"--click", "100,80", "--view", "--zoom", "1", "--view", "--rclick", "5,6"},
         "none\n" + view(0, 0, 150, 400, 200, "94\t74") + view(1, 0, 150, 800, 400, "hidden") + "right\t5\t6\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args{bmpPath.string(), "--size", "400x320"};
        args.insert(args.end(), c.actions.begin(), c.actions.end());
        const ToolRun run = lumenview(args);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.out, c.expected);
    }

    // The marker after a click, in the rendered window.
    const auto png = artefact("viewer-click.png");
    ToolRun run = lumenview({bmpPath.string(), "--size", "400x320", "--click", "100,80", "-o", png.string()});
    ASSERT_EQ(run.exitCode, 0);
    const QImage image(QString::fromStdString(png.string()));
    ASSERT_EQ(image.size(), QSize(400, 320));
    EXPECT_EQ(QColor(image.pixel(100, 79)), QColor(0, 128, 255));
    EXPECT_EQ(QColor(image.pixel(100, 160)), QColor(0x40, 0x40, 0x40)); // the picture, rows 60 to 259
    EXPECT_EQ(QColor(image.pixel(100, 40)), QColor(255, 255, 255));

    // Printing into a PDF page; unusable actions are refused.
    const auto pdf = vantor::testing::prefix() / "print.pdf";
    run = lumenview({bmpPath.string(), "--size", "400x320", "--print-rect", "0,0,2000,1000", "-o", pdf.string()});
    EXPECT_EQ(run.exitCode, 0);
    std::ifstream in(pdf, std::ios::binary);
    std::string head(5, '\0');
    in.read(head.data(), 5);
    EXPECT_EQ(head, "%PDF-");
    EXPECT_EQ(lumenview({bmpPath.string(), "--size", "400x320", "--print-rect", "0,0", "-o", pdf.string()}).exitCode,
              2);
    EXPECT_EQ(lumenview({bmpPath.string(), "--size", "400x320", "--print-rect", "0,0,10,10"}).exitCode, 2);
    EXPECT_EQ(lumenview({bmpPath.string(), "--zoom", "1"}).exitCode, 2); // no size
}

} // namespace
} // namespace vantor::viewer
