// lumenview on generated fixtures, offscreen: --info, -o (the PNGs are kept as artefacts under
// build/artefacts/lumenview) and --extract.
#include "dib_fixtures.h"
#include "tiff_writer.h"

#include "testing/test_prefix.h"

#include <gtest/gtest.h>
#include <tiffio.h>
#include <zip.h>

#include <QImage>

#include <fcntl.h>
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
};

// Runs lumenview with its standard output into a file of the prefix.
ToolRun lumenview(std::vector<std::string> args)
{
    const auto outFile = vantor::testing::prefix() / "lumenview.out";
    const std::string program = vantor::testing::program("lumenview").string();
    args.insert(args.begin(), program);
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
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
    const std::string bmp = bmpFile(infoHeader(3, 2, 24)
                                    + std::string("\xff\xff\xff\x00\x00\x00\x80\x80\x80\x00\x00\x00"
                                                  "\x00\x00\xff\x00\xff\x00\xff\x00\x00\x00\x00\x00",
                                                  24));
    const auto bmpPath = vantor::testing::prefix() / "fixture.BMP";
    vantor::testing::writeFile(bmpPath, bmp);
    const auto tifPath = vantor::testing::prefix() / "fixture.tif";
    vantor::testing::writeFile(
        tifPath, writeTiff({120, 80, 1, COMPRESSION_CCITTFAX4, PHOTOMETRIC_MINISWHITE, false, 80, 1, 1, false, checker}));

    ToolRun run = lumenview({"--info", bmpPath.string()});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "file: " + bmpPath.string() + "\nkind: bitmap\nwidth: 3\nheight: 2\nbits: 24\ncolours: 0\nbytes: "
                           + std::to_string(bmp.size()) + "\n");
    run = lumenview({"--info", tifPath.string()});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "file: " + tifPath.string() + "\nkind: tiff\nwidth: 120\nheight: 80\nbits: 1\ncolours: 2\nbytes: "
                           + std::to_string(48 + 16 * 80) + "\n");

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
        EXPECT_EQ(tifImage.pixel(x, y), checker(std::uint32_t(x), std::uint32_t(y)).r ? qRgb(255, 255, 255) : qRgb(0, 0, 0))
            << x << "," << y;
}

TEST(Lumenview, RefusesWhatItCannotRead)
{
    const auto pcx = vantor::testing::prefix() / "picture.pcx";
    vantor::testing::writeFile(pcx, "\x0a\x05\x01\x01");
    EXPECT_EQ(lumenview({"--info", pcx.string()}).exitCode, 1);
    const auto cut = vantor::testing::prefix() / "cut.TIF";
    vantor::testing::writeFile(cut, "II*\0");
    EXPECT_EQ(lumenview({"-o", (vantor::testing::prefix() / "x.png").string(), cut.string()}).exitCode, 1);
    EXPECT_FALSE(std::filesystem::exists(vantor::testing::prefix() / "x.png"));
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
    EXPECT_EQ(run.out, "archive " + (folder / "0A.zip").string() + ": missing\narchive " + (folder / "img12.zip").string()
                           + "\nmember XYZ12345.CGM: not extracted (error 9)\nmember XYZ12345.TIF: extracted to "
                           + extracted + "\nextracted: " + extracted + "\n");
    EXPECT_FALSE(std::filesystem::exists(extracted));
}

} // namespace
} // namespace vantor::viewer
