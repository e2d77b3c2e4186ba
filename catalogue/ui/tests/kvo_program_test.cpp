// KVO.EXE and YRN.EXE as programs, offscreen on the small sample: one instance per edition, the
// language bundle's fall-back and failure, the missing database, and kvoshot's start-up to ready.
#include "base/atomic_file.h"
#include "process/process.h"
#include "version/version.h"
#include "testing/child_process.h"
#include "testing/run_program.h"
#include "testing/sample_data.h"
#include "testing/test_prefix.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <tuple>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class KvoProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_sample = vantor::testing::installSmallSample();
        m_log = vantor::testing::prefix() / "messages.log";
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::setenv("VANTOR_MESSAGES", ("log:" + m_log.string()).c_str(), 1);
        // The start-up checks the hosted controls: the tests' recording viewer stands in for the
        // image viewer; the other three are registered by file from beside the programs.
        const auto lumen = vantor::testing::runProgram(
            program("regsvr32"), {"/s", (vantor::testing::buildDir() / "tests" / "RecordingLumen.OCX").string()});
        ASSERT_EQ(lumen.exit, 0) << lumen.err;
    }
    void TearDown() override { ::unsetenv("VANTOR_MESSAGES"); }
    std::string log() const
    {
        std::ifstream in(m_log);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // True once another process holds the edition's lock, seen in /proc/locks without taking it
    // (a probe that took the lock could make the program under test give up as a second instance).
    static bool held(const char* edition)
    {
        for (int i = 0; i < 600; ++i) {
            struct stat st {};
            if (::stat(vantor::process::instanceLockFile(edition).c_str(), &st) == 0) {
                std::ifstream locks("/proc/locks");
                const std::string inode = ":" + std::to_string(st.st_ino) + " ";
                for (std::string line; std::getline(locks, line);)
                    if (line.find("FLOCK") != std::string::npos && line.find(inode) != std::string::npos)
                        return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    static fs::path program(const char* name) { return vantor::testing::program(name); }
    // kvoshot run with `args`, its picture written to `png` and read back.
    static QImage kvoshot(std::vector<std::string> args, const fs::path& png)
    {
        args.insert(args.end(), {"-o", png.string()});
        const auto run = vantor::testing::runProgram(program("kvoshot"), args);
        EXPECT_EQ(run.exit, 0) << run.err;
        return QImage(QString::fromStdString(png.string())).convertToFormat(QImage::Format_RGB32);
    }
    static int countColour(const QImage& image, QColor colour)
    {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += image.pixelColor(x, y) == colour ? 1 : 0;
        return n;
    }

    vantor::testing::SamplePaths m_sample;
    fs::path m_log;
};

TEST_F(KvoProgram, TheProgramCarriesItsIconAndBothIconsLieInTheProgramFolders)
{
    const std::string kvoIcon = vantor::readWholeFile(program("kvoicon.ico"));
    EXPECT_EQ(vantor::version::readIcon(program("KVO.EXE")), kvoIcon);
    EXPECT_EQ(vantor::version::readIcon(program("YRN.EXE")), kvoIcon); // the same file
    for (const char* icon : {"kvoicon.ico", "yrnicon.ico"})
        EXPECT_EQ(vantor::readWholeFile(m_sample.appDir / icon), vantor::readWholeFile(program(icon))) << icon;
}

TEST_F(KvoProgram, OneInstancePerEditionAndTheLockDiesWithItsHolder)
{
    {
        vantor::testing::ChildProcess first({program("KVO.EXE").string()});
        ASSERT_TRUE(held("KVO"));

        const auto second = vantor::testing::runProgram(program("KVO.EXE"), {});
        EXPECT_EQ(second.exit, 0) << second.err;
        EXPECT_EQ(log(), "");

        vantor::testing::ChildProcess yrn({program("YRN.EXE").string()});
        EXPECT_TRUE(held("YRN"));
        first.signal(SIGKILL);
        first.finish();
    }
    vantor::testing::ChildProcess again({program("KVO.EXE").string()});
    EXPECT_TRUE(held("KVO"));
}

TEST_F(KvoProgram, KvoshotReachesReadyWithNoMessageAndRecordsTheVersions)
{
    const auto run = vantor::testing::runProgram(program("kvoshot"), {"--ready"});
    EXPECT_EQ(run.exit, 0) << run.err;
    EXPECT_EQ(log(), "");
    const auto query = vantor::testing::runProgram(program("vreg"), {"query", "HKLM\\Software\\Vantor\\KVO\\Settings"});
    EXPECT_NE(query.out.find("VersionVerify"), std::string::npos) << query.out << query.err;
    EXPECT_NE(query.out.find("MDB Date"), std::string::npos);
}

// The umask is never set once a second thread runs: a file that thread created in that instant
// would get the wrong permissions. The start-up to ready with the dealer's image viewer loads
// libraries after its threads have started; each reads the umask without setting it. The watch
// (umask_watch.so) logs every umask call of the program and of what it starts, with the threads
// alive then.
TEST_F(KvoProgram, NoUmaskCallOnceASecondThreadRuns)
{
    const auto reg = vantor::testing::runProgram(program("regsvr32"),
                                                 {"/s", (vantor::testing::buildDir() / "bin" / "Lumen.OCX").string()});
    ASSERT_EQ(reg.exit, 0) << reg.err;
    const fs::path watch = vantor::testing::prefix() / "umask.log";
    // A sanitizer's runtime would refuse to come after the preloaded watch.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const auto run = vantor::testing::runProgram(
        program("kvoshot"), {"--ready"},
        {"LD_PRELOAD=" + (vantor::testing::buildDir() / "tests" / "umask_watch.so").string(),
         "VANTOR_UMASK_WATCH=" + watch.string(),
         "ASAN_OPTIONS=" + std::string(asan ? asan : "") + ":verify_asan_link_order=0"});
    EXPECT_EQ(run.exit, 0) << run.err;
    EXPECT_EQ(log(), "");
    std::ifstream in(watch);
    int loaded = 0;
    for (std::string word, line; in >> word && std::getline(in, line);) {
        if (word == "loaded") {
            ++loaded;
            continue;
        }
        std::istringstream fields(line);
        long pid = 0;
        int threads = 0;
        fields >> pid >> threads;
        EXPECT_EQ(word, "umask");
        EXPECT_EQ(threads, 1) << "process " << pid << " set the umask with " << threads << " threads";
    }
    EXPECT_GE(loaded, 1) << "the watch was not loaded";
}

TEST_F(KvoProgram, KvoshotSavesTheFourDialogsOnTheSample)
{
    for (const char* dialog : {"chassis", "settings", "drivemarket", "feedback"}) {
        const fs::path png = vantor::testing::prefix() / (std::string(dialog) + ".png");
        const auto run = vantor::testing::runProgram(program("kvoshot"), {"--dialog", dialog, "-o", png.string()});
        EXPECT_EQ(run.exit, 0) << dialog << run.err;
        ASSERT_TRUE(fs::exists(png)) << dialog;
        EXPECT_GT(fs::file_size(png), 1000u) << dialog;
    }
    const auto unknown = vantor::testing::runProgram(program("kvoshot"), {"--dialog", "nothing"});
    EXPECT_NE(unknown.exit, 0);
}

TEST_F(KvoProgram, KvoshotSavesTheMainWindowAndWaitsIdleWithoutAStore)
{
    const fs::path png = vantor::testing::prefix() / "window.png";
    const auto run = vantor::testing::runProgram(program("kvoshot"), {"--window", "-o", png.string()});
    EXPECT_EQ(run.exit, 0) << run.err;
    EXPECT_EQ(log(), "");
    EXPECT_GT(fs::file_size(png), 1000u);

    // Without a value store the registration keeps waiting, at a pace that costs next to nothing:
    // the processor time over five seconds of waiting (the start-up left out) stays below 0.5 s.
    vantor::testing::ChildProcess kvo({program("KVO.EXE").string()});
    ASSERT_TRUE(held("KVO"));
    const auto cpuTicks = [&kvo] {
        std::ifstream stat("/proc/" + std::to_string(kvo.pid()) + "/stat");
        std::string text;
        std::getline(stat, text);
        std::istringstream fields(text.substr(text.rfind(')') + 2));
        std::string field;
        long ticks = 0;
        for (int i = 3; i <= 15 && fields >> field; ++i)
            if (i == 14 || i == 15)
                ticks += std::stol(field); // user and system time
        return ticks;
    };
    std::this_thread::sleep_for(std::chrono::seconds(2)); // the start-up's own work ends
    const long before = cpuTicks();
    std::this_thread::sleep_for(std::chrono::seconds(5)); // the interval measured
    const long spent = cpuTicks() - before;
    kvo.signal(SIGTERM);
    kvo.finish();
    EXPECT_LT(spent, ::sysconf(_SC_CLK_TCK) / 2) << spent;
}

TEST_F(KvoProgram, AControlThatCannotBeRegisteredEndsTheProgramWith1431)
{
    // A copy of the program in a folder without VIN.OCX and without regsvr32: the decoder is not
    // registered in this prefix and cannot be registered by file.
    const fs::path folder = vantor::testing::prefix() / "alone";
    fs::create_directories(folder);
    fs::copy_file(program("KVO.EXE"), folder / "KVO.EXE");
    const auto run = vantor::testing::runProgram(folder / "KVO.EXE", {});
    EXPECT_EQ(run.exit, 255) << run.err;
    const std::string messages = log();
    EXPECT_NE(messages.find("1431"), std::string::npos) << messages;
    EXPECT_NE(messages.find("VIN"), std::string::npos) << messages;
    EXPECT_NE(messages.find("80040154"), std::string::npos) << messages;
}

// A prefix folder that cannot be made: one line naming the folder and the reason, status 1.
TEST_F(KvoProgram, APrefixThatCannotBeMadeEndsWithOneLineNamingIt)
{
    const fs::path file = vantor::testing::prefix() / "a file";
    vantor::testing::writeFile(file, "x");
    for (const char* edition : {"KVO.EXE", "YRN.EXE"})
        for (const fs::path& bad : {file, file / "below"}) {
            const auto run = vantor::testing::runProgram(program(edition), {}, {"VANTOR_PREFIX=" + bad.string()});
            EXPECT_EQ(run.exit, 1) << edition << " " << bad;
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
            EXPECT_TRUE(run.err.starts_with(std::string(edition) + ": " + bad.string() + ": ")) << run.err;
            EXPECT_TRUE(run.err.find("not a folder") != std::string::npos ||
                        run.err.find("Not a directory") != std::string::npos)
                << run.err;
        }
}

TEST_F(KvoProgram, AMissingDatabaseEndsWithStatusOneAfterTheMessage)
{
    fs::remove(m_sample.catalogueFile);
    const auto run = vantor::testing::runProgram(program("KVO.EXE"), {});
    EXPECT_EQ(run.exit, 1);
    // The messages log writes a backslash as two.
    EXPECT_NE(log().find(R"(CONFIGURATION ERROR - Database file C:\\TOVI\\KVO\\DATA\\KVO-*.MDB not found.)"),
              std::string::npos)
        << log();
}

TEST_F(KvoProgram, NoBundleAtAllEndsAfterBothMessages)
{
    for (const char* name : {"KVO_xxx.json", "KVO_ENG.json"})
        fs::remove(m_sample.appDir / name);
    const auto run = vantor::testing::runProgram(program("KVO.EXE"), {});
    EXPECT_NE(run.exit, 0);
    const std::string text = log();
    const auto failed = text.find("Failed to load library ");
    const auto unable = text.find("Unable to load language support. Exiting KVO.");
    ASSERT_NE(failed, std::string::npos) << text;
    ASSERT_NE(unable, std::string::npos) << text;
    EXPECT_LT(failed, unable);
}

TEST_F(KvoProgram, ALanguageWithoutABundleTakesTheFallBackSilently)
{
    const auto set = vantor::testing::runProgram(
        program("vreg"), {"add", "HKLM\\Software\\Vantor\\KVO\\Settings", "/v", "Language", "/d", "../../x", "/f"});
    ASSERT_EQ(set.exit, 0) << set.err;
    const auto run = vantor::testing::runProgram(program("kvoshot"), {"--ready"});
    EXPECT_EQ(run.exit, 0) << run.err;
    EXPECT_EQ(log(), "");
}

TEST_F(KvoProgram, EmbeddingStartsWithoutSplashOrDocument)
{
    // Started by COM it waits for its client; the lock is taken and no database message appears
    // even without a database.
    fs::remove(m_sample.catalogueFile);
    vantor::testing::ChildProcess server({program("KVO.EXE").string(), "-Embedding"});
    EXPECT_TRUE(held("KVO"));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(log(), "");
}

TEST_F(KvoProgram, KvoshotShowsASectionWithACheckedLineAndTheMarkedNotesTab)
{
    const fs::path png = vantor::testing::prefix() / "section.png";
    const auto run =
        vantor::testing::runProgram(program("kvoshot"), {"--vehicle", "Arvo/1988", "--section", "5/1", "--check", "1",
                                                         "--pane", "notes", "-o", png.string()});
    ASSERT_EQ(run.exit, 0) << run.err;
    QImage image(QString::fromStdString(png.string()));
    ASSERT_FALSE(image.isNull());
    // The notes tab (the sample's part 9746686 has notes) is filled light green with dark green
    // text; the two tabs before it are not, so the fill lies right of the page's middle and is
    // no wider than one tab.
    QRect fill, text;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c == QColor(128, 255, 128))
                fill |= QRect(x, y, 1, 1);
            else if (c == QColor(0, 64, 0))
                text |= QRect(x, y, 1, 1);
        }
    ASSERT_FALSE(fill.isEmpty());
    EXPECT_GT(fill.left(), image.width() / 2);
    EXPECT_LT(fill.width(), 150);
    ASSERT_FALSE(text.isEmpty());
    EXPECT_TRUE(fill.contains(text)) << text.x() << "," << text.y();

    const auto bad = vantor::testing::runProgram(program("kvoshot"), {"--vehicle", "Arvo/1988", "--section", "5/99"});
    EXPECT_NE(bad.exit, 0);
}

TEST_F(KvoProgram, KvoshotShowsTheVehicleAndContentPagesOfAChosenVehicle)
{
    for (const char* page : {"vehicle", "content"}) {
        const fs::path png = vantor::testing::prefix() / (std::string(page) + ".png");
        const auto run = vantor::testing::runProgram(program("kvoshot"),
                                                     {"--vehicle", "Arvo/1988", "--page", page, "-o", png.string()});
        EXPECT_EQ(run.exit, 0) << page << run.err;
        ASSERT_TRUE(fs::exists(png)) << page;
        EXPECT_GT(fs::file_size(png), 1000u) << page;
    }
    const fs::path chassis = vantor::testing::prefix() / "chassis.png";
    // "A" stands for 1980 and 2010: Corvo (Q20) lists only 2010.
    for (const char* number : {"J1000001", "A3000001"}) {
        const auto decoded = vantor::testing::runProgram(
            program("kvoshot"), {"--chassis", number, "--page", "content", "-o", chassis.string()});
        EXPECT_EQ(decoded.exit, 0) << number << decoded.err;
    }
    // Nothing to apply: no such model, no such year, a chassis number of no listed model, one with
    // a "~", and a Corvo in the second edition, which lists none.
    struct Bad {
        std::vector<std::string> args;
        const char* reason;
    };
    const Bad bads[] = {
        {{"--vehicle", "Nomodel/1988", "--page", "vehicle"}, "no model begins with Nomodel"},
        {{"--vehicle", "Arvo/1970", "--page", "vehicle"}, "the model has no year 1970"},
        {{"--chassis", "X1000001", "--page", "content"}, "names no model the catalogue lists in 1999"},
        {{"--chassis", "J2~00001", "--page", "content"}, "holds a \"~\" or a control character"},
        {{"--edition", "YRN", "--chassis", "A3000001", "--page", "content"},
         "names no model the catalogue lists in 1980"},
    };
    for (const Bad& bad : bads) {
        const auto run = vantor::testing::runProgram(program("kvoshot"), bad.args);
        EXPECT_NE(run.exit, 0) << bad.reason;
        EXPECT_NE(run.err.find(bad.reason), std::string::npos) << run.err;
    }
    EXPECT_EQ(log(), "");
}

// "Dalen" (1992-1998) is listed after "Dalen J" (1986-1993): each of kvoshot's paths takes the model
// of that name, so a year only Dalen has is found, as is Dalen's chassis number T2043210 (1996). The
// second edition's accessories catalogue "ACCE. Accessories" (1997 on), which its vehicle page does
// not list, is taken by every path as the section shot takes it.
TEST_F(KvoProgram, KvoshotTakesAModelByItsOwnNameOnEveryPath)
{
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--vehicle", "Dalen/1995", "--section", "1/1"},
          std::vector<std::string>{"--vehicle", "dalen/1998", "--page", "content"},
          std::vector<std::string>{"--chassis", "T2043210", "--page", "content"},
          std::vector<std::string>{"--edition", "YRN", "--vehicle", "Dalen/1997", "--page", "content"},
          std::vector<std::string>{"--edition", "YRN", "--vehicle", "ACCE./1998", "--section", "5/1"},
          std::vector<std::string>{"--edition", "YRN", "--vehicle", "ACCE./1998", "--page", "content"},
          std::vector<std::string>{"--edition", "YRN", "--vehicle", "ACCE./1998", "--page", "vehicle"},
          std::vector<std::string>{"--edition", "YRN", "--vehicle", "ACCE./1998", "--admin", "2000-01-01"}}) {
        std::vector<std::string> all = args;
        all.insert(all.end(), {"-o", (vantor::testing::prefix() / "dalen.png").string()});
        const auto run = vantor::testing::runProgram(program("kvoshot"), all);
        std::string named;
        for (const std::string& arg : args)
            named += arg + " ";
        EXPECT_EQ(run.exit, 0) << named << run.err;
    }
    // A year before the accessories catalogue's first, and a variant the vehicle page cannot show.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--edition", "YRN", "--vehicle", "ACCE./1996", "--page", "content"},
          std::vector<std::string>{"--edition", "YRN", "--vehicle", "ACCE./1998/2", "--page", "vehicle"}}) {
        const auto run = vantor::testing::runProgram(program("kvoshot"), args);
        EXPECT_EQ(run.exit, 1) << args[3];
        EXPECT_NE(run.err.find("kvoshot: "), std::string::npos) << run.err;
    }
    EXPECT_EQ(log(), "");
}

TEST_F(KvoProgram, KvoshotShowsTheSamplePicturesThroughTheRealViewer)
{
    // The real viewer control under the image viewer's class id, in place of the recording one.
    const auto reg = vantor::testing::runProgram(program("regsvr32"),
                                                 {"/s", (vantor::testing::buildDir() / "bin" / "Lumen.OCX").string()});
    ASSERT_EQ(reg.exit, 0) << reg.err;
    auto shot = [](const std::vector<std::string>& args, const char* name) {
        return kvoshot(args, vantor::testing::prefix() / name);
    };
    const auto count = countColour;
    // Brisa 1/3 is the sample's RGB TIFF: its housing is light blue-grey (200, 215, 235).
    const QImage tiff = shot({"--vehicle", "Brisa/1996", "--section", "1/3"}, "tiff.png");
    EXPECT_GT(count(tiff, QColor(200, 215, 235)), 1000);
    // Arvo 5/1 is a module picture: its first call-out has the fill (255, 200, 40); touching
    // call-out 2 turns it red, and the second call-out's own fill (253, 200, 77) is gone.
    const QImage module = shot({"--vehicle", "Arvo/1988", "--section", "5/1"}, "module.png");
    EXPECT_GT(count(module, QColor(255, 200, 40)), 50);
    EXPECT_GT(count(module, QColor(253, 200, 77)), 50);
    const QImage touched = shot({"--vehicle", "Arvo/1988", "--section", "5/1", "--touch", "2"}, "touched.png");
    EXPECT_EQ(count(touched, QColor(253, 200, 77)), 0);
    EXPECT_GT(count(touched, QColor(255, 0, 0)), 50);
}

TEST_F(KvoProgram, KvoshotShowsTheSampleDrawingsPlainAndZippedThroughTheCgmControl)
{
    for (const char* control : {"Lumen.OCX", "CGMVIEW.OCX"}) {
        const auto reg = vantor::testing::runProgram(program("regsvr32"),
                                                     {"/s", (vantor::testing::buildDir() / "bin" / control).string()});
        ASSERT_EQ(reg.exit, 0) << reg.err;
    }
    const fs::path artefacts = vantor::testing::buildDir() / "artefacts" / "kvoshot";
    fs::create_directories(artefacts);
    auto shot = [&](const std::vector<std::string>& args, const char* name) { return kvoshot(args, artefacts / name); };
    const auto count = countColour;
    // The n-th call-out's fill: red 255 - 2n, green 200, blue 40 + 37n mod 160.
    const QColor first(255, 200, 40), second(253, 200, 77);
    // Arvo 2/2 is the sample's plain drawing; the Dalen J sections 2/1 and 2/2 are drawings zipped
    // in the archive named by their hash and in the "img" archive, beside empty files of their
    // names: only the archives' copies have call-outs to show.
    for (const auto& [vehicle, section, artefact] :
         {std::tuple{"Arvo/1988", "2/2", "cgm.png"}, std::tuple{"Dalen J/1988", "2/1", "cgm-hash-archive.png"},
          std::tuple{"Dalen J/1988", "2/2", "cgm-img-archive.png"}}) {
        SCOPED_TRACE(artefact);
        const QImage image = shot({"--vehicle", vehicle, "--section", section}, artefact);
        EXPECT_GT(count(image, first), 200);
        EXPECT_GT(count(image, second), 200);
    }
    // Touching the second call-out gives its group the chosen look of the first table (white):
    // its own fill is gone, the first call-out keeps its own.
    const QImage touched = shot({"--vehicle", "Arvo/1988", "--section", "2/2", "--touch", "2"}, "cgm-touched.png");
    EXPECT_EQ(count(touched, second), 0);
    EXPECT_GT(count(touched, first), 200);
    // Dalen J 3/2 names a drawing whose archive holds only a TIF of its name: the RGB TIFF's housing
    // (200, 215, 235) is shown.
    EXPECT_GT(
        count(shot({"--vehicle", "Dalen J/1988", "--section", "3/2"}, "tif-in-archive.png"), QColor(200, 215, 235)),
        1000);
}

} // namespace
